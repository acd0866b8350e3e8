#pragma once
// The input tests' shared pieces: a script parsed to its printed problems,
// hooks that record what a script asks for, and a fixture that steps frames
// the way the runner does.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/engine/core/diagnostics.h"
#include "platform/engine/core/log.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/input/scripted_device.h"

namespace input_testing {

using input::InputScript;
using input::InputSystem;
using input::ScriptedDevice;

// The problems of parsing `text` as `file`, printed; "" when it parsed.
inline std::string ParseProblems(std::string_view text, std::string_view file, InputScript& out) {
  engine::Diagnostics problems;
  InputScript::Parse(text, file, out, problems);
  return problems.Text();
}

struct RecordingHooks : input::ScriptHooks {
  std::vector<std::string> calls;
  void Call(const std::string& objectPath, const std::string& component, const std::string& operation,
            const std::vector<std::string>& args) override {
    std::string text = fmt::format("call [{}] [{}] [{}]", objectPath, component, operation);
    for (const std::string& a : args) text += fmt::format(" [{}]", a);
    calls.push_back(text);
  }
  void SetVariable(bool global, int id, const std::string& value) override {
    calls.push_back(fmt::format("set {} {} [{}]", global ? "global" : "local", id, value));
  }
  void RunActionList(const std::string& name) override { calls.push_back(fmt::format("run [{}]", name)); }
};

// Steps frames the way the runner does: the script applies, then the sample.
class InputFixture : public ::testing::Test {
 protected:
  void SetUp() override { engine::Log::Clear(); }

  void Play(std::string_view script) {
    InputScript parsed;
    ASSERT_EQ(ParseProblems(script, "test.txt", parsed), "");
    device.emplace(std::move(parsed));
  }
  void Frame(double dt) {
    realTime += dt;
    if (device) device->Apply(realTime, input, hooks);
    input.BeginFrame(dt);
  }
  int ErrorCount() const {
    int n = 0;
    for (const auto& e : engine::Log::Entries()) n += e.level == engine::LogLevel::Error;
    return n;
  }

  InputSystem input;
  RecordingHooks hooks;
  std::optional<ScriptedDevice> device;
  double realTime = 0.0;
};

}  // namespace input_testing
