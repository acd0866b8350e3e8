#pragma once
// Test fixture for the framework: a Runtime loaded from a game file written
// to a temporary folder, stepped at 60 frames a second.

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/framework/runtime.h"

namespace testing_support {

class FrameworkFixture : public ::testing::Test {
 protected:
  static constexpr double kDelta = 1.0 / 60.0;

  FrameworkFixture();  // a fresh folder named after the running test, a fresh runtime
  ~FrameworkFixture() override;

  void Write(const std::string& file, const std::string& text);
  // Writes the files and the game file, loads it and starts it. The errors
  // (empty when it loaded).
  std::vector<std::string> Load(const std::string& game, const std::map<std::string, std::string>& files = {});
  // A game of the given scene files ("A.json" holding scene "A", ...), the first one started.
  std::vector<std::string> LoadScenes(const std::map<std::string, std::string>& scenes, const std::string& extra = "",
                                      const std::string& start = "");
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime->Step(kDelta);
  }
  engine::Engine& engine() { return runtime->engine(); }
  framework::Variables& variables() { return runtime->variables(); }
  // The frame each log line with this text was written in.
  static std::vector<int64_t> FramesOf(const std::string& text);
  static std::vector<std::string> Errors();  // the error lines, in order

  std::filesystem::path dir;
  std::unique_ptr<framework::Runtime> runtime;
};

}  // namespace testing_support
