// The scheduler's per-frame cost. Each benchmark iteration is one frame
// (physics pass, frame pass, late pass). Counters:
//   ns_per_seq_frame  wall time of the measured frames / (frames x sequences)
//   allocs_per_frame  global operator new calls per measured frame (counted
//                     by the replacement in bench_main.cpp)
//   ratio             ns_per_seq_frame over a bare coroutine resumed in a plain
//                     loop, measured in the same run (BM_BareCoroutineResume)

#include <benchmark/benchmark.h>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <vector>

#include "bench/bench_support.h"
#include "platform/engine/core/sequence.h"

namespace {

using engine::ObjectId;
using engine::Scheduler;
using engine::Sequence;
using engine::SequenceTag;

struct FrameLoop {
  Scheduler s;
  double time = 0.0;
  int64_t frame = 0;

  void Frame() {
    ++frame;
    time += 1.0 / 60;
    s.SetClocks(time, time, frame);
    s.RunPhysicsPass();
    s.RunFramePass();
    s.RunLatePass();
  }
};

// Times the benchmark loop by hand so the counters are per sequence.
template <class PerFrame>
void Measure(benchmark::State& state, FrameLoop& loop, int64_t sequencesPerFrame, PerFrame perFrame) {
  for (int k = 0; k < 5; ++k) perFrame();  // warm: queues, heaps and pools reach their size
  uint64_t allocations = 0;  // inside the frames only, not the benchmark library's own
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const uint64_t before = bench::Allocations();
    perFrame();
    allocations += bench::Allocations() - before;
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const double frames = double(state.iterations());
  state.counters["ns_per_seq_frame"] =
      double(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / (frames * double(sequencesPerFrame));
  state.counters["allocs_per_frame"] = double(allocations) / frames;
  state.counters["ratio"] = state.counters["ns_per_seq_frame"] / bench::BareCoroutineNsPerResume();
  state.counters["running"] = double(loop.s.RunningCount());
}

constexpr int kMany = 100000;

Sequence Sleeper(bool realClock) {
  if (realClock) {
    co_await engine::WaitRealSeconds(1e9);
  } else {
    co_await engine::WaitSeconds(1e9);
  }
}

// 100,000 sequences on long timers, half game clock, half real: nothing is due.
void BM_WaitingOnLongTimers(benchmark::State& state) {
  FrameLoop loop;
  for (int k = 0; k < kMany; ++k) loop.s.StartTied(Sleeper(k % 2 == 1), ObjectId{uint32_t(k % 1000 + 1), 1});
  Measure(state, loop, kMany, [&] { loop.Frame(); });
}
BENCHMARK(BM_WaitingOnLongTimers)->Unit(benchmark::kMicrosecond);

Sequence Spinner(int64_t& counter) {
  for (;;) {
    ++counter;
    co_await engine::NextFrame();
  }
}

// 100,000 sequences that all resume every frame.
void BM_ResumeEveryFrame(benchmark::State& state) {
  FrameLoop loop;
  int64_t counter = 0;
  for (int k = 0; k < kMany; ++k) loop.s.StartFree(Spinner(counter));
  Measure(state, loop, kMany, [&] { loop.Frame(); });
  benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_ResumeEveryFrame)->Unit(benchmark::kMicrosecond);

Sequence Poller(const bool& flag) { co_await engine::WaitUntil([&] { return flag; }); }

// 100,000 conditions polled every frame (the one kind of wait that is).
void BM_PolledConditions(benchmark::State& state) {
  FrameLoop loop;
  bool flag = false;
  for (int k = 0; k < kMany; ++k) loop.s.StartFree(Poller(flag));
  Measure(state, loop, kMany, [&] { loop.Frame(); });
}
BENCHMARK(BM_PolledConditions)->Unit(benchmark::kMicrosecond);

Sequence OneFrame() { co_await engine::NextFrame(); }

Sequence WithChild() {
  co_await OneFrame();  // a nested frame per start, from the same pool
}

// Each frame starts 1,000 new sequences (tied, owned, tagged with Replace, and
// with a nested child, spread over 100 objects); each waits for the frame pass
// and ends there. Once warm this makes no allocation.
void BM_StartAndFinishEachFrame(benchmark::State& state) {
  constexpr int kPerFrame = 1000;
  FrameLoop loop;
  Measure(state, loop, kPerFrame, [&] {
    for (int k = 0; k < kPerFrame; ++k) {
      const ObjectId object{uint32_t(k % 100 + 1), 1};
      switch (k % 4) {
        case 0: loop.s.StartTied(OneFrame(), object); break;
        case 1: loop.s.StartOwned(OneFrame(), ObjectId{uint32_t(k + 1000), 1}, object); break;
        case 2: loop.s.StartTagged(OneFrame(), SequenceTag::Int(k), engine::TagMode::Replace, object); break;
        default: loop.s.StartFree(WithChild()); break;
      }
    }
    loop.Frame();
  });
}
BENCHMARK(BM_StartAndFinishEachFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
