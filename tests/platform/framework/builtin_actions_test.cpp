/*
 * Checks built-in actions both alone and inside lists. One group of tests sets up variables and
 * two named lists in code, calls Run on an action directly and reads the log. The other loads
 * scenes from JSON, so that most actions pass through the registry and the field reading before
 * they run. Results are read from the log, the variables, the objects and the sound components. An
 * action called directly has no list to resolve its object, so AssignValues has to be called by
 * hand first when it needs one.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/framework/builtin_actions.h"
#include "platform/framework/runtime.h"
#include "platform/framework/sounds.h"
#include "tests/platform/framework/action_list_fixture.h"

namespace framework {

// A component with an operation for the call action.
class TestReceiver : public engine::Component {
 public:
  int total = 0;
  std::string last;
  void Receive(int amount, std::string text) {
    total += amount;
    last = text;
  }
};

// The operation is found by this text, with its arguments taken from the JSON array in the order
// of the parameters: [3, "x"] becomes amount 3 and text "x".
VQ_COMPONENT(TestReceiver) { t.Operation("Receive", &TestReceiver::Receive); }

}  // namespace framework

using namespace framework;
using namespace framework::list_testing;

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
      // The object's name is what the check refers to in ifTrue and ifFalse; its list leaves one
      // line that tells which branch ran.
      auto* list = runtime.engine().CreateObject(name)->AddComponent<ActionList>();
      auto log = std::make_unique<ActionLog>();
      // Filled in before the move, since the list owns the action afterwards and log is null.
      log->text = std::string("took ") + name;
      list->actions.emplace_back(std::move(log));
    }
  }
  // Runs a one-action check and says which branch ran.
  std::string Check(VariableComparison comparison, engine::Json value, int variable = 91) {
    // Cleared at the start, not the end, so the caller can still look for an error line after the
    // last check.
    engine::Log::Clear();
    ActionCheckVariable check;
    check.variable = variable;
    check.comparison = comparison;
    check.value.value = std::move(value);
    check.ifTrue = "Yes";
    check.ifFalse = "No";
    check.Run();
    // One frame lets a branch list run whether it starts inside Run or at the next tick.
    runtime.Step(1.0 / 60);
    if (engine::Log::Contains("took Yes")) return "Yes";
    if (engine::Log::Contains("took No")) return "No";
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
  // 5 < 5 is false, so the limit itself does not count as less.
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
  // 9 and true replace the two known variables. {nothing} has no scope and {global:x} no number,
  // so both stay as text; {local:77} is well formed but names no variable.
  log.text = "hits {local:2}, right {global:91}, {nothing} {global:x} {local:77}";
  log.Run();
  // A variable that is not there shows the marker (and its own error line), never the raw placeholder.
  EXPECT_TRUE(engine::Log::Contains("hits 9, right true, {nothing} {global:x} [no local 77]"));
  EXPECT_TRUE(engine::Log::Contains("Local variable 77 not found."));
}

TEST_F(FrameworkActionList, SetVariableByIdByPositionAndAdding) {
  ASSERT_TRUE(LoadScenes({{"Main.json", R"({"scene": "Main", "locals": [{"id": 4, "type": "float", "value": 0.5}],
      "objects": [{"name": "Intro"}]})"}},
                         R"("globals": [{"id": 10, "type": "int", "value": 1}, {"id": 20, "type": "text"},
                                        {"id": 30, "type": "bool"}])")
                  .empty());
  struct Case {
    const char* fields;
    const char* expect;  // "g10", "g20", "g30" or "l4" = value as text
    const char* value;
  };
  // The cases build on each other: 6 is set, then 4 added, giving 10; the local goes from its
  // authored 0.5 to 0.75 and is then set to 2. Positions count from 0 in the order of declaration,
  // so globals 10, 20, 30 stand at 0, 1, 2 and position 1 is id 20.
  const Case cases[] = {
      {R"("variable": 10, "value": 6)", "g10", "6"},
      {R"("variable": 10, "value": 4, "change": "Add")", "g10", "10"},
      {R"("variable": 1, "byPosition": true, "value": "hello")", "g20", "hello"},
      {R"("variable": 2, "byPosition": true, "value": true)", "g30", "true"},
      {R"("scope": "Local", "variable": 4, "value": 0.25, "change": "Add")", "l4", "0.75"},
      {R"("scope": "Local", "variable": 0, "byPosition": true, "value": 2)", "l4", "2"},
  };
  for (const Case& c : cases) {
    engine::SceneObject* o = FindSceneObject("Intro");
    engine::Diagnostics errors;
    engine::ReadContext ctx;
    ctx.diagnostics = &errors;
    // Each case adds one more list to the same object, so the run goes through this pointer and
    // not through a lookup.
    auto* list = o->AddComponent<ActionList>();
    engine::Codec<std::vector<engine::Owned<Action>>>::Read(
        nlohmann::json::parse(std::string(R"([{"type": "ActionSetVariable", "fields": {)") + c.fields + "}}]"),
        list->actions, ctx);
    ASSERT_TRUE(errors.empty()) << errors.Text();
    list->Run();
    const std::string which = c.expect;
    // The first letter picks the scope and the rest is the id: "l4" looks up local 4.
    const Variable* v = which[0] == 'g' ? variables().globals().GetVariable(std::stoi(which.substr(1)))
                                        : variables().locals().GetVariable(std::stoi(which.substr(1)));
    ASSERT_NE(v, nullptr) << c.fields;
    // Compared as text, one check serves all four types. 0.5, 0.25 and their sum are exact in
    // binary, so 0.75 comes out unrounded.
    EXPECT_EQ(v->TextValue(), c.value) << c.fields;
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FrameworkActionList, BuiltInsReachObjectsListsAndTheLog) {
  const std::string objects = R"({"name": "Box", "active": false, "children": [{"name": "Lid"}]},
      {"name": "Target", "components": [{"type": "TestReceiver"}]},
      {"name": "Helper", "components": [{"type": "ActionList", "fields": {"actions": [)" +
                              Wait(0.5) + "," + Log("helper done") + R"(]}}]})";
  ASSERT_TRUE(LoadScenes({{"Main.json", ListScene(R"(
      {"type": "ActionSetActive", "fields": {"object": "Box"}},
      {"type": "ActionSetActive", "fields": {"object": "Box/Lid", "active": false}},
      {"type": "ActionCallOperation", "fields": {"object": "Target", "component": "TestReceiver", "operation": "Receive", "args": [3, "x"]}},
      {"type": "ActionCallOperation", "fields": {"object": "Target", "operation": "Receive", "args": [4, "y"]}},
      {"type": "ActionRunList", "fields": {"object": "Helper", "waitUntilFinished": true}},
      {"type": "ActionLog", "fields": {"text": "after helper"}},
      {"type": "ActionLog", "fields": {"text": "bad", "isError": true}},
      {"type": "ActionRunList", "fields": {"asset": "Shared"}},
      {"type": "ActionCallOperation", "fields": {"object": "Nowhere", "operation": "Receive"}})",
                                                  "", "ActionList", objects)}},
                         R"("assets": [{"type": "ActionListAsset", "name": "Shared", "fields": {"actions": [)" + Log("shared") +
                             "]}}]")
                  .empty());
  // Everything up to the helper runs inside this call, at clock 0, so the objects checked next are
  // already changed before any frame.
  List()->Run();
  EXPECT_TRUE(FindSceneObject("Box")->activeSelf());
  EXPECT_FALSE(FindSceneObject("Box/Lid")->activeSelf());
  auto* receiver = FindSceneObject("Target")->GetComponent<TestReceiver>();
  EXPECT_EQ(receiver->total, 7);
  EXPECT_EQ(receiver->last, "y");
  EXPECT_EQ(Count("after helper"), 0);  // waits for the helper list
  Step(40);
  EXPECT_EQ(FramesOf("helper done"), std::vector<int64_t>{30});
  EXPECT_EQ(FramesOf("after helper"), std::vector<int64_t>{31});  // the frame after the helper ended
  EXPECT_EQ(Count("shared"), 1);
  const auto errors = Errors();
  // The text marked isError counts as an error too, and comes first since the failing call is last
  // in the list.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "bad");
  EXPECT_EQ(errors[1], "ActionCallOperation in ActionList 'Intro': no object found (object 'Nowhere').");
}

TEST_F(FrameworkActionList, SoundActionsPlayWaitAndStop) {
  const std::string objects = R"({"name": "Jingle", "components": [{"type": "AudioSource", "fields": {"clip": "jingle"}},
                                                                      {"type": "Sound"}]},
                                 {"name": "Music", "components": [{"type": "AudioSource", "fields": {"clip": "jingle"}},
                                                                     {"type": "Sound", "fields": {"loop": true}}]})";
  ASSERT_TRUE(LoadScenes({{"Main.json", ListScene(R"(
      {"type": "ActionPlaySound", "fields": {"object": "Jingle", "waitUntilFinished": true}},
      {"type": "ActionLog", "fields": {"text": "jingle over"}},
      {"type": "ActionPlaySound", "fields": {"object": "Music", "waitUntilFinished": true}},
      {"type": "ActionLog", "fields": {"text": "music started"}},
      {"type": "ActionStopSound", "fields": {"object": "Music"}})",
                                                  "", "ActionList", objects)}},
                         R"("assets": [{"type": "AudioClip", "name": "jingle", "fields": {"length": 0.5}}])")
                  .empty());
  Sound* jingle = FindSceneObject("Jingle")->GetComponent<Sound>();
  Sound* music = FindSceneObject("Music")->GetComponent<Sound>();
  List()->Run();
  // One frame in, the half second clip is still sounding and holds the list.
  Step(1);
  EXPECT_TRUE(jingle->IsPlaying());
  EXPECT_EQ(Count("jingle over"), 0);
  // 41 frames in all, past the clip's 30. The loop does not end by itself, so waiting for it would
  // block the stop action behind it.
  Step(40);
  EXPECT_FALSE(jingle->IsPlaying());
  EXPECT_EQ(Count("jingle over"), 1);
  EXPECT_EQ(Count("music started"), 1);  // a looping sound is not waited for
  EXPECT_FALSE(music->IsPlaying());      // and the list stopped it
  // Skipping starts what a full run leaves playing: the loop, not the one-shot.
  for (const char* name : {"Jingle", "Music"}) {
    ActionPlaySound play;
    play.object = name;
    // Resolves the object name, which a list does before it runs or skips an action; here no list
    // is involved. Both sounds are silent at this point, so one that plays afterwards was started
    // by Skip.
    play.AssignValues({});
    play.Skip();
  }
  EXPECT_FALSE(jingle->IsPlaying());
  EXPECT_TRUE(music->IsPlaying());
}

}  // namespace
