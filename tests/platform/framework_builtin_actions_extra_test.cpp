/*
 * Runs variable checks and log actions against a bare Runtime and reads the outcome back from the
 * log. The objects "Yes" and "No" each hold a list that logs "took" and the object's name; Check
 * points a comparison at them, steps one frame and returns the name whose line appeared. Variables
 * are set before Check is called, and Check empties the log first, so lines from before the call
 * are gone.
 */
#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/framework/builtin_actions.h"
#include "platform/framework/runtime.h"

using namespace framework;

namespace {

class CheckAndLog : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& g = runtime.variables().globals();
    g.Add(Variable(91, VariableType::Boolean));
    g.Add(Variable(30, VariableType::Integer));
    g.Add(Variable(36, VariableType::Text));
    VariableList locals;
    locals.Add(Variable(2, VariableType::Integer));
    runtime.variables().SetLocals(std::move(locals));
    for (const char* name : {"Yes", "No"}) {
      auto* list = runtime.engine().CreateObject(name)->AddComponent<ActionList>();
      auto log = std::make_unique<ActionLog>();
      log->text = std::string("took ") + name;
      list->actions.emplace_back(std::move(log));
    }
  }
  // Runs a one-action check and says which branch ran.
  std::string Check(VariableComparison comparison, engine::Json value, int variable = 91) {
    // Without this, a "took Yes" left by an earlier check would be found first and hide a "No".
    engine::Log::Clear();
    ActionCheckVariable check;
    check.variable = variable;
    check.comparison = comparison;
    check.value.value = std::move(value);
    check.ifTrue = "Yes";
    check.ifFalse = "No";
    check.Run();
    runtime.Step(1.0 / 60);
    if (engine::Log::Contains("took Yes")) return "Yes";
    if (engine::Log::Contains("took No")) return "No";
    // Neither list logged within the frame, a result that matches no expected branch.
    return "none";
  }
  Runtime runtime;
};

TEST_F(CheckAndLog, ChecksRunTheBranchTheComparisonPicks) {
  runtime.variables().SetGlobalBool(91, true);
  runtime.variables().SetGlobalInt(30, 5);
  runtime.variables().SetGlobalText(36, "Why?");
  EXPECT_EQ(Check(VariableComparison::Equal, true), "Yes");
  EXPECT_EQ(Check(VariableComparison::Equal, false), "No");
  EXPECT_EQ(Check(VariableComparison::Greater, 4, 30), "Yes");
  // The variable holds 5, so this shows that Less is strict.
  EXPECT_EQ(Check(VariableComparison::Less, 5, 30), "No");
  EXPECT_EQ(Check(VariableComparison::NotEqual, 4, 30), "Yes");
  EXPECT_EQ(Check(VariableComparison::Equal, "Why?", 36), "Yes");
  EXPECT_EQ(Check(VariableComparison::Equal, 1, 12), "No");  // a missing variable fails the test
  EXPECT_TRUE(engine::Log::Contains("Global variable 12 not found."));
}

TEST_F(CheckAndLog, LogLinesShowVariableValues) {
  runtime.variables().SetLocalInt(2, 9);
  runtime.variables().SetGlobalBool(91, true);
  ActionLog log;
  // {nothing} and {global:x} name no variable by number and stay as written, while {local:77} is
  // well formed but has no variable behind it.
  log.text = "hits {local:2}, right {global:91}, {nothing} {global:x} {local:77}";
  log.Run();
  // A variable that is not there shows the marker (and its own error line), never the raw placeholder.
  EXPECT_TRUE(engine::Log::Contains("hits 9, right true, {nothing} {global:x} [no local 77]"));
  EXPECT_TRUE(engine::Log::Contains("Local variable 77 not found."));
}

}  // namespace
