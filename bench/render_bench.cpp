// The software renderer's cost at 960x540, one frame per iteration:
//   BM_RenderDemoConversation  the demo's meadow during the choice: backdrop,
//     Tovelandra, the fox, the choice widget's canvas, the main camera and
//     both effect cameras (replacement shaders blending by "_Coconut" and
//     "_Banana", each with its image filters) and the post-processing
//     volume's grain and chromatic aberration.
//   BM_Render2000Sprites  2,000 sprite renderers of one picture, one camera.
// Counters: ms_per_frame (wall time of a frame).

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/scene_file.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/render/renderer.h"
#include "platform/framework/runtime.h"

namespace {

constexpr int kWidth = 960, kHeight = 540;

template <class F>
void TimeFrames(benchmark::State& state, F&& draw) {
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    draw();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["ms_per_frame"] = benchmark::Counter(seconds * 1000.0 / double(state.iterations()));
}

void BM_RenderDemoConversation(benchmark::State& state) {
  framework::Runtime runtime;
  engine::Diagnostics problems;
  if (!runtime.Load(std::string(VQ_SOURCE_DIR) + "/scenes/demo/game.json", problems)) {
    state.SkipWithError("the demo does not load");
    return;
  }
  runtime.Start();
  engine::Engine& e = runtime.engine();
  e.LoadScene("Meadow");
  // Until the choice is offered and the effect cameras are on.
  for (int i = 0; i < 240; ++i) {
    runtime.Step(1.0 / 60.0);
    const engine::SceneObject* cameras = e.FindWithTag("ChoiceEffectCameras");
    if (cameras && cameras->activeInHierarchy()) break;
  }
  runtime.Step(1.0 / 60.0);
  const engine::SceneObject* cameras = e.FindWithTag("ChoiceEffectCameras");
  if (!cameras || !cameras->activeInHierarchy()) {
    state.SkipWithError("the choice never came");
    return;
  }
  engine::Shader::SetGlobalFloat("_Coconut", -0.4f);
  engine::Shader::SetGlobalFloat("_Banana", 0.4f);
  engine::render::Image frame(kWidth, kHeight);
  TimeFrames(state, [&] { engine::render::RenderFrame(e, frame); });
}
BENCHMARK(BM_RenderDemoConversation)->Unit(benchmark::kMillisecond);

void BM_Render2000Sprites(benchmark::State& state) {
  engine::Engine e;
  std::string objects = R"({"name": "Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]})";
  for (int i = 0; i < 2000; ++i)
    objects += fmt::format(
        R"(, {{"name": "S{}", "position": [{}, {}, 0], "components": [{{"type": "SpriteRenderer", "fields": {{"sprite": "Fox", "sortingOrder": {}}}}}]}})",
        i, float(i % 50) * 0.36f - 8.8f, float(i / 50) * 0.25f - 4.9f, i % 7);
  const std::string file = std::string(VQ_SOURCE_DIR) + "/scenes/demo/bench.scene.json";
  engine::Diagnostics problems;
  auto data = engine::ParseJson(R"({"scene": "Sprites", "assets": [{"type": "Sprite", "name": "Fox", "fields": {"file": "art/fox.png", "pixelsPerUnit": 100}}], "objects": [)" +
                                    objects + "]}",
                                file, problems);
  if (!data) {
    state.SkipWithError("the scene does not parse");
    return;
  }
  engine::LoadResources(e, *data, std::string(VQ_SOURCE_DIR) + "/scenes/demo", file, problems);
  e.AddScene({"Sprites", *data, file});
  e.LoadSceneNow("Sprites");
  if (!problems.empty()) {
    state.SkipWithError(problems.Texts().front().c_str());
    return;
  }
  engine::render::Image frame(kWidth, kHeight);
  TimeFrames(state, [&] { engine::render::RenderFrame(e, frame); });
}
BENCHMARK(BM_Render2000Sprites)->Unit(benchmark::kMillisecond);

}  // namespace
