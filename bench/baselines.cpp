// The bare loops: what the same work costs with no engine around it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <coroutine>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/bench_support.h"
#include "platform/engine/core/math.h"
#include "platform/engine/core/random.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// These counts are also the divisors of the per-item results, so a loop's container and the item
// count given with it have to change together.
constexpr int kStructs = 10000;
constexpr int kCoroutines = 100000;

struct Plain {
  engine::Vector3 start{0.f};
  engine::Vector3 position{0.f};
  float speed = 1.f;
  float amount = 1.f;
};

// Each struct steps its position by its velocity.
struct MoveLoop {
  struct Item {
    engine::Vector3 position{0.f};
    engine::Vector3 velocity{1.f, 0.5f, 0.f};
  };
  std::vector<Item> items = std::vector<Item>(kStructs);
  float delta = 1.f / 60;

  void Frame() {
    for (Item& p : items) p.position += p.velocity * delta;
    // The two calls make the compiler treat the positions as read and memory as touched, so each
    // frame's stores must really happen and frames cannot be merged or dropped.
    benchmark::DoNotOptimize(items.data());
    benchmark::ClobberMemory();
  }
};

// Each struct places itself by two noise samples, as the shake component does.
struct ShakeLoop {
  std::vector<Plain> items = std::vector<Plain>(kStructs);
  double time = 0.0;

  ShakeLoop() {
    for (int i = 0; i < kStructs; ++i) items[size_t(i)].start = {float(i), float(i % 7), 0.f};
  }
  void Frame() {
    time += 1.0 / 60;
    for (Plain& p : items) {
      // The offset is taken from start and not from the last position, so the struct never drifts.
      // A noise value of 0.5 leaves it at start, and 0 or 1 shifts it by minus or plus amount.
      const float t = float(time) * p.speed;
      p.position = {p.start.x + (2.f * engine::Noise(t, t + 3.f) - 1.f) * p.amount,
                    p.start.y + (2.f * engine::Noise(t + 1.f, t + 4.f) - 1.f) * p.amount, 0.f};
    }
    benchmark::DoNotOptimize(items.data());
    benchmark::ClobberMemory();
  }
};

// Each struct places itself by a sine and writes the offset as a text line
// into a ring of kept lines, as the breather does through the log.
struct BreatheLoop {
  struct Item {
    engine::Vector3 origin{0.f};
    engine::Vector3 position{0.f};
    engine::Vector2 power{1.f, 0.5f};
    float progress = 0.f;
    float speed = 2.f;
  };
  std::vector<Item> items = std::vector<Item>(kStructs);
  // Each line starts 96 characters long so that its storage already exists. A line such as "(0.84,
  // 0.42, 0.00)" has 18, and assigning it reuses that storage without an allocation.
  std::vector<std::string> ring = std::vector<std::string>(kStructs, std::string(96, ' '));
  fmt::memory_buffer line;
  size_t next = 0;
  float delta = 1.f / 60;

  void Frame() {
    for (Item& p : items) {
      const float s = std::sin(p.progress);
      const engine::Vector3 offset(s * p.power.x, s * p.power.y, 0.f);
      line.clear();
      fmt::format_to(fmt::appender(line), "({:.2f}, {:.2f}, {:.2f})", offset.x, offset.y, offset.z);
      ring[next].assign(line.data(), line.size());
      // The ring has as many lines as there are structs, so one frame overwrites each line once
      // and next is back at 0 when the frame ends.
      if (++next == ring.size()) next = 0;
      p.position = p.origin + offset;
      // Progress advances after the sine is taken, so the first frame has offset zero. With speed
      // 2 a frame adds 2/60, about 0.033 radians.
      p.progress += delta * p.speed;
    }
    benchmark::DoNotOptimize(items.data());
    benchmark::DoNotOptimize(ring.data());
    benchmark::ClobberMemory();
  }
};

// The smallest coroutine type: it suspends before its body runs and again at its end. It has no
// destructor, so whoever keeps the handle must destroy the coroutine frame.
struct Bare {
  struct promise_type {
    Bare get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() {}
  };
  std::coroutine_handle<promise_type> handle;
};

// Each resume adds one and suspends again, and the endless loop means a handle never becomes done.
// The coroutine keeps a reference, so the counter must outlive it.
Bare Spin(int64_t& counter) {
  for (;;) {
    ++counter;
    co_await std::suspend_always{};
  }
}

// The coroutines refer to this object's own counter and the handles are destroyed once, here, so
// the object has to stay where it was built and not be copied.
struct CoroutineLoop {
  std::vector<std::coroutine_handle<>> handles;
  int64_t counter = 0;

  CoroutineLoop() {
    handles.reserve(kCoroutines);
    // The temporary Bare goes away at once, while the coroutine lives on through the stored
    // handle.
    for (int i = 0; i < kCoroutines; ++i) handles.push_back(Spin(counter).handle);
  }
  ~CoroutineLoop() {
    for (auto h : handles) h.destroy();
  }
  void Frame() {
    for (auto h : handles) h.resume();
    benchmark::DoNotOptimize(counter);
  }
};

// Best of a few repeats of `frames` frames, in ns per item.
template <class Loop>
double BestNsPerItem(Loop& loop, int items, int frames) {
  // Ten untimed frames first, so that first-touch costs such as cold caches stay out of the
  // result.
  for (int i = 0; i < 10; ++i) loop.Frame();
  double best = 1e300;
  for (int repeat = 0; repeat < 5; ++repeat) {
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) loop.Frame();
    const double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
    // Other load on the machine can only add time, so the smallest repeat is kept. For 2,000
    // frames of 10,000 items, 40 ms is 40,000,000 ns over 20,000,000 updates, or 2 ns.
    best = std::min(best, ns / (double(frames) * items));
  }
  return best;
}

}  // namespace

double BareMoveNsPerObject() {
  MoveLoop loop;
  // The frame count is per repeat: with five repeats and the warm-up this runs 10,010 frames. The
  // costlier loops below use fewer to keep their runs short.
  return BestNsPerItem(loop, kStructs, 2000);
}

double BareShakeNsPerObject() {
  ShakeLoop loop;
  return BestNsPerItem(loop, kStructs, 200);
}

double BareBreatheNsPerObject() {
  BreatheLoop loop;
  return BestNsPerItem(loop, kStructs, 100);
}

double BareCoroutineNsPerResume() {
  CoroutineLoop loop;
  return BestNsPerItem(loop, kCoroutines, 20);
}

namespace {

// The baselines as cases of their own, so the table shows them next to the rest.
template <class Loop>
void BareStructs(benchmark::State& state) {
  // Loop must hold kStructs items, since the counter below divides by that number.
  Loop loop;
  for (int i = 0; i < 10; ++i) loop.Frame();
  const auto start = Clock::now();
  // The library picks the iteration count, and the counter is the mean over all of them, so it can
  // read higher than the best-of-five figure for the same loop.
  for (auto _ : state) loop.Frame();
  const double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
  state.counters["ns_per_obj_frame"] = ns / (double(state.iterations()) * kStructs);
}
void BM_BareStructMove(benchmark::State& state) { BareStructs<MoveLoop>(state); }
void BM_BareStructShake(benchmark::State& state) { BareStructs<ShakeLoop>(state); }
void BM_BareStructBreathe(benchmark::State& state) { BareStructs<BreatheLoop>(state); }
BENCHMARK(BM_BareStructMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareStructShake)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareStructBreathe)->Unit(benchmark::kMicrosecond);

// Kept apart from the struct cases because it divides by kCoroutines and reports under another
// counter name.
void BM_BareCoroutineResume(benchmark::State& state) {
  CoroutineLoop loop;
  for (int i = 0; i < 10; ++i) loop.Frame();
  const auto start = Clock::now();
  for (auto _ : state) loop.Frame();
  const double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
  state.counters["ns_per_resume"] = ns / (double(state.iterations()) * kCoroutines);
}
BENCHMARK(BM_BareCoroutineResume)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench
