// Whole frames over scenes of many objects, each scene written as a scene
// file and read through the scene-file reader. Each benchmark iteration is
// one frame. Counters:
//   ns_per_obj_frame  wall time of the measured frames / (frames x objects)
//   ratio             ns_per_obj_frame over its bare loop in the same run
//                     (bench_support.h: plain structs stepping by a velocity,
//                     plain structs shaking by noise, or bare coroutines)
//   allocs_per_frame  global operator new calls per measured frame
//   load_ms           reading the file and building the scene, once
//   read_ms           the part of load_ms spent reading and validating the file
//   load_allocs_per_obj  global operator new calls of the load, per object
//   peak_rss_mib      the process's peak resident memory after the load

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/bench_support.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/scene_file.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/time.h"
#include "platform/framework/runtime.h"

namespace bench {

// A component that resumes one sequence every frame, moving its object.
class BenchSequenceWalker : public engine::Component {
 public:
  float speed = 1.f;
  void OnFirstTick() override { StartSequence(Walk()); }

 private:
  engine::Sequence Walk() {
    for (;;) {
      transform().localPosition.x += speed * engine::Time::DeltaTime();
      co_await engine::NextFrame();
    }
  }
};

// A component that steps its object by a velocity every frame: the engine's
// side of the bare move loop.
class BenchMover : public engine::Component {
 public:
  engine::Vector3 velocity{1.f, 0.5f, 0.f};
  void OnTick() override { transform().localPosition += velocity * engine::Time::DeltaTime(); }
};

VQ_COMPONENT(BenchSequenceWalker) { t.Field("speed", &BenchSequenceWalker::speed); }
VQ_COMPONENT(BenchMover) { t.Field("velocity", &BenchMover::velocity); }

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60;
constexpr int kObjects = 10000;

double MillisecondsSince(Clock::time_point start) {
  return double(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count()) / 1000.0;
}

// A scene file of `count` root objects, the i-th described by `object(i)`,
// after `prefix` objects (already joined with commas, or empty).
std::filesystem::path WriteScene(const std::string& name, int count, const std::function<std::string(int)>& object,
                                 const std::string& prefix = "") {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / fmt::format("vq_bench_{}.json", name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "{\"scene\": \"" << name << "\", \"objects\": [" << prefix;
  for (int i = 0; i < count; ++i) out << (i || !prefix.empty() ? ",\n" : "\n") << object(i);
  out << "\n]}\n";
  return path;
}

std::string Placed(int i, const std::string& components) {
  return fmt::format(R"({{"name": "O{}", "position": [{}, {}, 0], "components": [{}]}})", i, i % 100, i / 100,
                     components);
}

// The scene loaded into an engine of its own (or a runtime's, through the runner's path).
struct Loaded {
  std::unique_ptr<framework::Runtime> runtime;
  std::unique_ptr<engine::Engine> own;
  engine::Engine* engine = nullptr;
  double loadMs = 0.0;
  double readMs = 0.0;  // reading and validating the files; the rest is building the scene
  uint64_t loadAllocations = 0;
  std::function<void()> step;
};

bool Load(benchmark::State& state, const std::filesystem::path& path, bool throughRuntime, Loaded& out) {
  engine::Diagnostics errors;
  const uint64_t allocations = Allocations();
  const auto start = Clock::now();
  if (throughRuntime) {
    out.runtime = std::make_unique<framework::Runtime>();
    if (out.runtime->Load(path, errors)) {
      out.readMs = MillisecondsSince(start);
      out.runtime->Start();
    }
    out.engine = &out.runtime->engine();
    out.step = [r = out.runtime.get()] { r->Step(kFrame); };
  } else {
    out.own = std::make_unique<engine::Engine>();
    out.engine = out.own.get();
    if (auto game = engine::LoadGame(*out.engine, path, errors)) {
      out.readMs = MillisecondsSince(start);
      out.engine->LoadSceneNow(game->startScene);
    }
    out.step = [e = out.engine] { e->Step(kFrame); };
  }
  out.loadMs = MillisecondsSince(start);
  out.loadAllocations = Allocations() - allocations;
  if (!errors.empty()) {
    state.SkipWithError(errors.Text().c_str());
    return false;
  }
  return true;
}

// Runs the frames; `baseline` is the ns per item of the bare loop this case is compared with.
void MeasureFrames(benchmark::State& state, Loaded& loaded, int objects, double baseline) {
  for (int i = 0; i < 20; ++i) loaded.step();  // first ticks, pools and the log's kept lines reach their size
  uint64_t allocations = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    const uint64_t before = Allocations();
    loaded.step();
    allocations += Allocations() - before;
  }
  const double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
  const double frames = double(state.iterations());
  state.counters["ns_per_obj_frame"] = ns / (frames * objects);
  if (baseline > 0) state.counters["ratio"] = ns / (frames * objects) / baseline;
  state.counters["allocs_per_frame"] = double(allocations) / frames;
  state.counters["load_ms"] = loaded.loadMs;
  state.counters["read_ms"] = loaded.readMs;
  state.counters["load_allocs_per_obj"] = double(loaded.loadAllocations) / objects;
  state.counters["peak_rss_mib"] = PeakResidentMiB();
}

std::string ShakeObject(int i) {
  return Placed(i, R"({"type": "ImagePerlinShake", "fields": {"_shakeSpeed": 2, "_shakeAmount": 0.5}})");
}

// 10,000 objects, each moved every frame by its own shake component.
void ShakeScene(benchmark::State& state, bool throughRuntime) {
  Loaded loaded;
  if (!Load(state, WriteScene(throughRuntime ? "ShakeRuntime" : "Shake", kObjects, ShakeObject), throughRuntime, loaded))
    return;
  MeasureFrames(state, loaded, kObjects, BareShakeNsPerObject());
}
void BM_Shake(benchmark::State& state) { ShakeScene(state, false); }
void BM_ShakeThroughRuntime(benchmark::State& state) { ShakeScene(state, true); }
BENCHMARK(BM_Shake)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShakeThroughRuntime)->Unit(benchmark::kMicrosecond);

// 10,000 objects, each stepped every frame by its own mover component.
void BM_Move(benchmark::State& state) {
  Loaded loaded;
  const auto path = WriteScene("Move", kObjects, [](int i) {
    return Placed(i, R"({"type": "BenchMover", "fields": {"velocity": [1, 0.5, 0]}})");
  });
  if (!Load(state, path, false, loaded)) return;
  MeasureFrames(state, loaded, kObjects, BareMoveNsPerObject());
}
BENCHMARK(BM_Move)->Unit(benchmark::kMicrosecond);

// 10,000 objects that each follow one moving object.
void BM_Follow(benchmark::State& state) {
  Loaded loaded;
  const std::string dog = R"({"name": "Dog", "components": [{"type": "ImagePerlinShake", "fields": {"_shakeAmount": 3}}]})";
  const auto path = WriteScene(
      "Follow", kObjects, [](int i) { return Placed(i, R"({"type": "FreezeTransformPos", "fields": {"doggy": "Dog"}})"); },
      dog);
  if (!Load(state, path, false, loaded)) return;
  MeasureFrames(state, loaded, kObjects, BareMoveNsPerObject());
}
BENCHMARK(BM_Follow)->Unit(benchmark::kMicrosecond);

// 10,000 objects whose sine breathers move them and write a log line each, every frame.
void BM_Breather(benchmark::State& state) {
  Loaded loaded;
  const auto path = WriteScene("Breather", kObjects, [](int i) {
    return Placed(i, R"({"type": "SpriteSineBreather", "fields": {"_speed": 2, "_power": [1, 0.5]}})");
  });
  if (!Load(state, path, false, loaded)) return;
  MeasureFrames(state, loaded, kObjects, BareMoveNsPerObject());
}
BENCHMARK(BM_Breather)->Unit(benchmark::kMicrosecond);

// 10,000 objects, each with one sequence waiting on a long timer: nothing is due.
void BM_WaitingSequencePerObject(benchmark::State& state) {
  Loaded loaded;
  const auto path = WriteScene("Waiting", kObjects, [](int i) {
    return Placed(i, R"({"type": "TeleportToPositionAfterSeconds", "fields": {"_secondsUntilTeleport": 1e9, "_repeating": true}})");
  });
  if (!Load(state, path, false, loaded)) return;
  MeasureFrames(state, loaded, kObjects, BareCoroutineNsPerResume());
}
BENCHMARK(BM_WaitingSequencePerObject)->Unit(benchmark::kMicrosecond);

// 10,000 objects, each with one sequence resumed every frame that moves it.
void BM_ResumedSequencePerObject(benchmark::State& state) {
  Loaded loaded;
  const auto path = WriteScene("Resumed", kObjects, [](int i) {
    return Placed(i, R"({"type": "BenchSequenceWalker", "fields": {"speed": 2}})");
  });
  if (!Load(state, path, false, loaded)) return;
  MeasureFrames(state, loaded, kObjects, BareCoroutineNsPerResume());
}
BENCHMARK(BM_ResumedSequencePerObject)->Unit(benchmark::kMicrosecond);

// Bare objects (a name and a placement, no component): the load, and a frame over them.
void BM_BareObjects(benchmark::State& state) {
  const int count = int(state.range(0));
  Loaded loaded;
  const auto path = WriteScene(fmt::format("Bare{}", count), count, [](int i) {
    return fmt::format(R"({{"name": "O{}", "position": [{}, {}, 0]}})", i, i % 100, i / 100);
  });
  if (!Load(state, path, false, loaded)) return;
  MeasureFrames(state, loaded, count, 0.0);
}
BENCHMARK(BM_BareObjects)->Arg(kObjects)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The world's busiest scenes scaled to 10,000 live objects: a released flock
// whose birds move every frame and redraw their speed and flight style on
// timers; and a square of pigeons pecking about (walks every second or two,
// timers in between), each with the animator its states need.
constexpr const char* kBirdAnimators = R"({"type": "AnimatorController", "name": "BenchBird", "fields": {"layers": [{"defaultState": "IDLE", "states": [
  {"name": "IDLE", "loop": true}, {"name": "WALK", "length": 0.4, "transitions": [{"to": "IDLE", "hasExitTime": true, "exitTime": 1}]},
  {"name": "Fly", "loop": true}, {"name": "Soaring", "loop": true}]}]}})";

std::filesystem::path WriteWorldScene(const std::string& name, const std::function<std::string(int)>& object) {
  const std::filesystem::path path = WriteScene(name, kObjects, object);
  // The animator controller the birds share, as an asset of the same file.
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  text.insert(1, fmt::format(R"("assets": [{}], )", kBirdAnimators));
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return path;
}

void BM_WorldFlock(benchmark::State& state) {
  Loaded loaded;
  const auto path = WriteWorldScene("WorldFlock", [](int i) {
    return Placed(i, R"({"type": "Animator", "fields": {"controller": "BenchBird"}},
      {"type": "ZezaFlockMovement", "fields": {"_locallyReleasedBirda": true, "minimumSpeed": 2, "MaximumSpeed": 4, "_dir": 1, "_verticalSpeed": 0.2}})");
  });
  if (!Load(state, path, false, loaded)) return;
  MeasureFrames(state, loaded, kObjects, BareMoveNsPerObject());
}
BENCHMARK(BM_WorldFlock)->Unit(benchmark::kMicrosecond);

void BM_WorldPigeons(benchmark::State& state) {
  Loaded loaded;
  const auto path = WriteWorldScene("WorldPigeons", [](int i) {
    return fmt::format(R"({{"name": "P{}", "position": [{}, {}, 0], "components": [{{"type": "AI_Bird"}}],
      "children": [{{"name": "Art", "components": [{{"type": "Animator", "fields": {{"controller": "BenchBird"}}}}]}}]}})",
                       i, i % 100, i / 100);
  });
  if (!Load(state, path, false, loaded)) return;
  MeasureFrames(state, loaded, kObjects, BareMoveNsPerObject());
}
BENCHMARK(BM_WorldPigeons)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench
