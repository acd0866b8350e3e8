/*
 * Calls the program's Main inside the test process and returns its exit status with the text it
 * printed to each stream.
 */
#pragma once
// Test helper: runs the vellquarin command line in-process, capturing its output.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/runner.h"

namespace testing_support {

struct CliResult {
  int status = 0;
  std::string out, err;
};

inline CliResult RunCli(std::vector<std::string> args) {
  args.insert(args.begin(), "vellquarin");
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must not change or grow until Main
  // returns.
  for (auto& a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  CliResult r;
  r.status = app::Main(int(argv.size()), argv.data());
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  return r;
}

}  // namespace testing_support
