#pragma once
// Test helpers: an engine with a scene built from a few lines of JSON.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_file.h"

namespace testing_support {

// Adds a scene from JSON text (the scene-file form) and loads it at once.
// Templates and assets in the text are added to the engine's resources.
// The problems found, in their printed form.
inline std::vector<std::string> LoadScene(engine::Engine& e, const std::string& json, const std::string& name = "Test") {
  engine::Diagnostics problems;
  auto data = engine::ParseJson(json, name + ".json", problems);
  if (!data) return problems.Texts();
  engine::LoadResources(e, *data, ".", name + ".json", problems);
  engine::SceneData scene{name, *data, name + ".json"};
  engine::ValidateScene(e, scene, problems);
  if (!problems.empty()) return problems.Texts();
  e.AddScene(std::move(scene));
  e.LoadSceneNow(name);
  return {};
}

inline void StepFrames(engine::Engine& e, int frames, double delta = 1.0 / 60.0) {
  for (int i = 0; i < frames; ++i) e.Step(delta);
}

inline std::vector<std::string> LogTexts() {
  std::vector<std::string> out;
  for (const auto& l : engine::Log::Entries()) out.push_back(l.text);
  return out;
}

}  // namespace testing_support
