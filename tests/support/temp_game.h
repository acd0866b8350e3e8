#pragma once
// Test helpers: a scratch folder holding a game's files and its data
// directory, and a framework::Runtime started from them.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/framework/runtime.h"
#include "platform/framework/scene_changer.h"

namespace testing_support {

class TempGame {
 public:
  TempGame() {
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? info->name() : "x";
    for (char& c : name)
      if (c == '/') c = '_';  // parameterised tests
    root = std::filesystem::temp_directory_path() /
           ("vq_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + name);
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "data");
    dataDir = root / "data";
  }
  ~TempGame() {
    runtime.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  TempGame(const TempGame&) = delete;
  TempGame& operator=(const TempGame&) = delete;

  std::filesystem::path Write(const std::string& name, const std::string& text) const {
    const auto path = root / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Makes a fresh runtime (the previous one goes first, flushing what it
  // holds) from `target`, on this game's data directory, and starts it.
  framework::Runtime& Start(const std::filesystem::path& target) {
    runtime.reset();
    runtime = std::make_unique<framework::Runtime>();
    runtime->dataDir = dataDir;
    engine::Diagnostics problems;
    const bool loaded = runtime->Load(target, problems);
    EXPECT_TRUE(loaded) << problems.Text();
    runtime->Start();
    return *runtime;
  }
  void Stop() { runtime.reset(); }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime->Step(1.0 / 60.0);
  }
  // Steps until no scene change is under way (at most a second), then once more.
  void Settle() {
    for (int i = 0; i < 60 && (framework::SceneChanger::Current().IsChanging() ||
                               !runtime->engine().PendingSceneName().empty());
         ++i)
      Step();
    Step();
  }

  std::filesystem::path root;
  std::filesystem::path dataDir;
  std::unique_ptr<framework::Runtime> runtime;
};

}  // namespace testing_support
