#pragma once
// Test helpers: a scratch folder holding a game's files and its data
// directory, and a framework::Runtime started from them.

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/runtime.h"
#include "platform/framework/scene_changer.h"

namespace testing_support {

class TempGame {
 public:
  TempGame();  // a fresh folder named after the running test
  ~TempGame();
  TempGame(const TempGame&) = delete;
  TempGame& operator=(const TempGame&) = delete;

  std::filesystem::path Write(const std::string& name, const std::string& text) const;
  static std::string Read(const std::filesystem::path& path);

  // Makes a fresh runtime (the previous one goes first, flushing what it
  // holds) from `target`, on this game's data directory, and starts it.
  framework::Runtime& Start(const std::filesystem::path& target);
  void Stop() { runtime.reset(); }
  void Step(int frames = 1);
  // Steps until no scene change is under way (at most a second), then once more.
  void Settle();

  std::filesystem::path root;
  std::filesystem::path dataDir;
  std::unique_ptr<framework::Runtime> runtime;
};

}  // namespace testing_support
