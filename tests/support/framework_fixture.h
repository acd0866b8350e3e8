#pragma once
// Test fixture for the framework: a Runtime loaded from a game file written
// to a temporary folder, stepped at 60 frames a second.

#include <unistd.h>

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

  FrameworkFixture() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir = std::filesystem::temp_directory_path() / ("vq_fw_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    runtime = std::make_unique<framework::Runtime>();
  }
  ~FrameworkFixture() override {
    runtime.reset();
    std::filesystem::remove_all(dir);
  }

  void Write(const std::string& file, const std::string& text) { std::ofstream(dir / file) << text; }

  // Writes the files and the game file, loads it and starts it. The errors
  // (empty when it loaded).
  std::vector<std::string> Load(const std::string& game, const std::map<std::string, std::string>& files = {}) {
    for (const auto& [file, text] : files) Write(file, text);
    Write("game.json", game);
    engine::Diagnostics problems;
    if (runtime->Load(dir / "game.json", problems)) runtime->Start();
    return problems.Texts();
  }
  // A game of the given scene files ("A.json" holding scene "A", ...), the first one started.
  std::vector<std::string> LoadScenes(const std::map<std::string, std::string>& scenes, const std::string& extra = "",
                                      const std::string& start = "") {
    std::string list;
    for (const auto& [file, text] : scenes) list += (list.empty() ? "\"" : ", \"") + file + "\"";
    std::string game = "{\"scenes\": [" + list + "]";
    if (!start.empty()) game += ", \"startScene\": \"" + start + "\"";
    if (!extra.empty()) game += ", " + extra;
    return Load(game + "}", scenes);
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime->Step(kDelta);
  }

  engine::Engine& engine() { return runtime->engine(); }
  framework::Variables& variables() { return runtime->variables(); }

  // The frame each log line with this text was written in.
  static std::vector<int64_t> FramesOf(const std::string& text) {
    std::vector<int64_t> frames;
    for (const auto& e : engine::Log::Entries())
      if (e.text == text) frames.push_back(e.frame);
    return frames;
  }
  static std::vector<std::string> Errors() {
    std::vector<std::string> out;
    for (const auto& e : engine::Log::Entries())
      if (e.level == engine::LogLevel::Error) out.push_back(e.text);
    return out;
  }

  std::filesystem::path dir;
  std::unique_ptr<framework::Runtime> runtime;
};

}  // namespace testing_support
