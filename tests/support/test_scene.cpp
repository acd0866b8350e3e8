/*
 * Turns JSON text into a running scene, then lets a test advance it and read the log.
 */
#include "tests/support/test_scene.h"

#include "platform/engine/core/scene_file.h"

namespace testing_support {

std::vector<std::string> LoadScene(engine::Engine& e, const std::string& json, const std::string& name) {
  engine::Diagnostics problems;
  auto data = engine::ParseJson(json, name + ".json", problems);
  if (!data) return problems.Texts();
  // Problems here don't stop validation, so one call reports both kinds together.
  engine::LoadResources(e, *data, ".", name + ".json", problems);
  engine::SceneData scene{name, *data, name + ".json"};
  engine::ValidateScene(e, scene, problems);
  if (!problems.empty()) return problems.Texts();
  e.AddScene(std::move(scene));
  // Uses the parameter because scene has been moved from.
  e.LoadSceneNow(name);
  return {};
}

void StepFrames(engine::Engine& e, int frames, double delta) {
  // Zero or negative frames does nothing; 60 at the default delta pass about one second.
  for (int i = 0; i < frames; ++i) e.Step(delta);
}

std::vector<std::string> LogTexts() {
  std::vector<std::string> out;
  for (const auto& l : engine::Log::Entries()) out.push_back(l.text);
  return out;
}

}  // namespace testing_support
