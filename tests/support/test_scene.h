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
std::vector<std::string> LoadScene(engine::Engine& e, const std::string& json, const std::string& name = "Test");
void StepFrames(engine::Engine& e, int frames, double delta = 1.0 / 60.0);
std::vector<std::string> LogTexts();  // the texts of the log's lines, in order

}  // namespace testing_support
