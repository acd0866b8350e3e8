// The replaced global allocator that counts every operator new of the
// vq_bench binary, and the benchmark main.

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "bench/bench_support.h"

namespace {
// Constant-initialised, so allocations made by static constructors before main are counted too.
uint64_t gAllocations = 0;

void* Allocate(std::size_t size) {
  ++gAllocations;
  // malloc may return null for zero bytes, so one byte is asked for instead and null can only mean
  // failure.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* AllocateAligned(std::size_t size, std::align_val_t align) {
  ++gAllocations;
  const std::size_t a = static_cast<std::size_t>(align);
  // The size is rounded up to a multiple of the alignment, as aligned_alloc traditionally
  // requires: 100 bytes at 64 become 128.
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
}  // namespace

// The library's default nothrow forms call these, so they are counted as well.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
// free accepts memory from both malloc and aligned_alloc, so every form of delete can ignore size
// and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace bench {

// The count is never reset; callers subtract two readings.
uint64_t Allocations() { return gAllocations; }

double PeakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // A high-water mark that does not fall when memory is freed, so later cases include earlier
  // peaks. 204,800 gives 200 MiB.
  return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace bench

int main(int argc, char** argv) {
  // Initialize removes the flags it knows from argv, so whatever is left is unknown and ends the
  // program with 1 before a benchmark runs.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
