#pragma once
// The runner tests' shared fixture: the command line run in-process with its
// output kept, and a fresh folder per test for the files a run reads and writes.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/runner.h"
#include "tests/support/run_cli.h"

namespace runner_testing {

namespace fs = std::filesystem;

// What the last RunCli wrote to standard error and standard output.
inline std::string lastError, lastOutput;

// The command line run in-process; its exit status.
inline int RunCli(std::vector<std::string> args) {
  testing_support::CliResult r = testing_support::RunCli(std::move(args));
  lastOutput = std::move(r.out);
  lastError = std::move(r.err);
  return r.status;
}

class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vq_runner_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Runs without --data-dir keep their saves here, never in a home folder other runs share.
    ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  static std::string Read(const fs::path& p) {
    std::stringstream s;
    s << std::ifstream(p).rdbuf();
    return s.str();
  }
  fs::path dir;
};

inline const std::string kDemo = std::string(VQ_SOURCE_DIR) + "/scenes/walkway/game.json";
inline const std::string kDemoInput = std::string(VQ_SOURCE_DIR) + "/scenes/walkway/walk.input";

}  // namespace runner_testing
