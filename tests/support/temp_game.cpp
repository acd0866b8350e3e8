/*
 * Keeps a scratch folder for one game and the runtime that plays it. The data directory outlives
 * each runtime, so a test can call Start again and see what the previous run saved.
 */
#include "tests/support/temp_game.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/framework/scene_changer.h"

namespace testing_support {

TempGame::TempGame() {
  // Shared by all instances, so two games in one test get different folders.
  static std::atomic<int> counter{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test there is no test info, so a fixed name stands in.
  std::string name = info ? info->name() : "x";
  for (char& c : name)
    if (c == '/') c = '_';  // parameterised tests
  root = std::filesystem::temp_directory_path() /
         ("vq_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + name);
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "data");
  dataDir = root / "data";
}

TempGame::~TempGame() {
  runtime.reset();
  // With an error code a failed removal does not throw, which would end the process inside a
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

std::filesystem::path TempGame::Write(const std::string& name, const std::string& text) const {
  const auto path = root / name;
  // The name may contain subfolders, which the stream would not create itself.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string TempGame::Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

framework::Runtime& TempGame::Start(const std::filesystem::path& target) {
  // Destroyed before the new one is built, so the two never share the data directory.
  runtime.reset();
  runtime = std::make_unique<framework::Runtime>();
  runtime->dataDir = dataDir;
  engine::Diagnostics problems;
  const bool loaded = runtime->Load(target, problems);
  EXPECT_TRUE(loaded) << problems.Text();
  runtime->Start();
  return *runtime;
}

void TempGame::Step(int frames) {
  for (int i = 0; i < frames; ++i) runtime->Step(1.0 / 60.0);
}

void TempGame::Settle() {
  for (int i = 0;
       i < 60 && (framework::SceneChanger::Current().IsChanging() || !runtime->engine().PendingSceneName().empty()); ++i)
    Step();
  Step();
}

}  // namespace testing_support
