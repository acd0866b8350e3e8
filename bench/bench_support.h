#pragma once
// What every benchmark file shares: the allocation count of the whole binary
// (global operator new is replaced once, in bench_main.cpp) and the process's
// peak resident memory.

#include <cstdint>

namespace bench {

// Calls of global operator new (every form) since the program started.
uint64_t Allocations();
// Peak resident set of the process so far, in MiB.
double PeakResidentMiB();

}  // namespace bench

namespace bench {

// The bare loops the engine's cases are compared with, each measured afresh
// whenever it is asked for (right after the case it is compared with, so a
// shared machine's changing load falls on both), best of five repeats: ns per struct for 10,000 plain structs that step
// themselves by a velocity, the same for structs that place themselves by
// the shake component's two noise samples, the same for structs that place
// themselves by a sine and keep a formatted text line each in a ring (the
// breather's work with a bare bounded log), and ns per resume for 100,000
// bare coroutines resumed in a plain loop.
double BareMoveNsPerObject();
double BareShakeNsPerObject();
double BareBreatheNsPerObject();
double BareCoroutineNsPerResume();

}  // namespace bench
