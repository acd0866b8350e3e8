/*
 * Drives action lists through a whole runtime: scenes and assets are written as JSON text, loaded,
 * and then run frame by frame. An action reports back through the number its Run returns, where a
 * positive one means call again after that many seconds and 0 means go on. Log lines, the frames
 * they fell on and game variables show what ran and when. Frames last 1/60 of a second, so a wait
 * of one second is 60 frames. A test that uses List() first asserts that its load gave no errors,
 * since List() is null without the object.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/report.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/framework/action_list.h"
#include "platform/framework/builtin_actions.h"
#include "platform/framework/constant_id.h"
#include "platform/framework/game_state.h"
#include "platform/framework/sounds.h"
#include "platform/input/input_script.h"
#include "tests/platform/framework/action_list_fixture.h"

namespace framework {

// A custom action as the game writes them: waits `seconds` once, logs when
// it finishes, and logs the object it was given (a list parameter, else a
// constant id).
class TestTimedAction : public Action {
 public:
  float seconds = 0.f;
  std::string label;
  int constantID = 0;
  int parameterID = -1;

  TestTimedAction() {
    title = "Test: Timed";
    description = "Waits once, then logs.";
    category = kCategoryCustom;
  }
  void AssignValues(const std::vector<ActionParameter>& parameters) override {
    // Cleared first, so an object found for an earlier run cannot stay on when this one finds
    // none. A parameter that exists but holds no object also falls through to the constant id.
    target = nullptr;
    if (const ActionParameter* p = FindParameter(parameters, parameterID)) target = p->object.get();
    if (!target) target = ConstantID::FindObject(constantID);
  }
  float Run() override {
    // The first call marks the wait as begun and returns its length; the call after the wait lands
    // below, clears the mark and logs. With seconds at 0 a single call logs at once. Clearing
    // matters because a list can run again with the same action object.
    if (!isRunning && seconds > 0.f) {
      isRunning = true;
      return seconds;
    }
    isRunning = false;
    engine::Log::Info(label + " done" + (target ? " on " + target->name : std::string()));
    return 0.f;
  }
  void Skip() override { engine::Log::Info(label + " skipped"); }

  engine::SceneObject* target = nullptr;
};

// Gives the fields the names scene files use. A field left out here would be refused as unknown
// when a list is loaded.
VQ_ELEMENT(TestTimedAction) {
  t.Field("seconds", &TestTimedAction::seconds);
  t.Field("label", &TestTimedAction::label);
  t.Field("constantID", &TestTimedAction::constantID);
  t.Field("parameterID", &TestTimedAction::parameterID);
}

namespace {

using namespace list_testing;

TEST_F(FrameworkActionList, ActionsRunInTurnWithTheirWaits) {
  ASSERT_EQ(LoadScenes({{"Main.json", ListScene(Log("a") + "," + Wait(1) + "," + Log("b") + "," + Wait(0.5) + "," +
                                                    R"({"type": "TestTimedAction", "fields": {"seconds": 0.25, "label": "t"}})",
                                                "\"runOnStart\": true")}}),
            std::vector<std::string>{});
  Step(120);
  // Frame 1 starts the list at its first tick (clock 1/60); each wait resumes when the clock reaches its end.
  EXPECT_EQ(FramesOf("a"), std::vector<int64_t>{1});
  // The wait from frame 1 ends at 1/60 + 1 s, which is frame 61. The half second adds 30 frames,
  // to 91, and the quarter second of the last action 15 more, to 106.
  EXPECT_EQ(FramesOf("b"), std::vector<int64_t>{61});
  EXPECT_EQ(FramesOf("t done"), std::vector<int64_t>{106});
  EXPECT_FALSE(List()->IsRunning());
  EXPECT_EQ(List()->CurrentIndex(), -1);
}

TEST_F(FrameworkActionList, SkipRunsTheSkipOfEveryActionLeftAndEnds) {
  ASSERT_TRUE(LoadScenes({{"Main.json", ListScene(R"({"type": "TestTimedAction", "fields": {"seconds": 5, "label": "first"}},
      {"type": "TestTimedAction", "fields": {"seconds": 5, "label": "second"}},
      {"type": "ActionSetVariable", "fields": {"variable": 1, "value": 7}})")}},
                         R"("globals": [{"id": 1, "type": "int"}])")
                  .empty());
  List()->Run();
  Step(10);
  ASSERT_TRUE(List()->IsRunning());
  EXPECT_EQ(List()->CurrentIndex(), 0);
  List()->Skip();
  EXPECT_FALSE(List()->IsRunning());
  EXPECT_EQ(Count("first skipped"), 1);  // the one waiting gets its Skip too
  EXPECT_EQ(Count("second skipped"), 1);
  EXPECT_EQ(variables().GetGlobalInt(1), 7);  // a built-in's Skip does what its Run does
  // Ten seconds, longer than both waits, would bring out a resume left pending by the skip.
  Step(600);
  EXPECT_EQ(Count("first done"), 0);
  EXPECT_EQ(Count("second done"), 0);
}

TEST_F(FrameworkActionList, SkippingAListThatDoesNotRunSkipsItWhole) {
  ASSERT_TRUE(LoadScenes({{"Main.json", ListScene(R"({"type": "TestTimedAction", "fields": {"seconds": 5, "label": "first"}},
      {"type": "ActionSetVariable", "fields": {"variable": 1, "value": true}})")}},
                         R"("globals": [{"id": 1, "type": "bool"}])")
                  .empty());
  // With no run under way the skip begins at the first action and is finished when the call
  // returns, so no frame is stepped.
  List()->Skip();
  EXPECT_EQ(Count("first skipped"), 1);
  EXPECT_TRUE(variables().GetGlobalBool(1));
  EXPECT_FALSE(List()->IsRunning());
}

TEST_F(FrameworkActionList, StopEndsTheRunAndNothingAfterItRuns) {
  ASSERT_TRUE(LoadScenes({{"Main.json", ListScene(Log("a") + "," + Wait(1) + "," + Log("b"))}}).empty());
  List()->Run();
  // Half of the one second wait. The 120 frames after the stop go well past the moment "b" was
  // due.
  Step(30);
  List()->Stop();
  EXPECT_FALSE(List()->IsRunning());
  Step(120);
  EXPECT_EQ(Count("a"), 1);
  EXPECT_EQ(Count("b"), 0);
}

TEST_F(FrameworkActionList, RunningAListThatRunsRestartsIt) {
  ASSERT_TRUE(LoadScenes({{"Main.json", ListScene(Log("a") + "," + Wait(1) + "," + Log("b"))}}).empty());
  List()->Run();  // before the first frame: clock 0
  Step(30);       // clock 0.5
  List()->Run();  // starts again: "b" is now due at 1.5
  Step(120);
  EXPECT_EQ(Count("a"), 2);
  // Only frame 90 (clock 1.5) is listed. Had the first run's wait survived, "b" would also stand
  // at frame 60.
  EXPECT_EQ(FramesOf("b"), std::vector<int64_t>{90});
}

TEST_F(FrameworkActionList, ParametersAndConstantIdsGiveActionsTheirTargets) {
  const std::string objects = R"({"name": "Door", "components": [{"type": "ConstantID", "fields": {"constantID": 44}}]},
                                 {"name": "Window"})";
  // Both actions read parameter 3: the timed one takes its object, the variable one its number in
  // place of the authored value 0. The list authors 5 without an object, and a case may pass 9
  // with Window.
  ASSERT_TRUE(LoadScenes({{"Main.json",
                           ListScene(R"({"type": "TestTimedAction", "fields": {"label": "t", "constantID": 44, "parameterID": 3}},
                                        {"type": "ActionSetVariable", "fields": {"variable": 1, "value": 0, "parameterID": 3}})",
                                     R"("parameters": [{"id": 3, "intValue": 5}])", "ActionList", objects)}},
                         R"("globals": [{"id": 1, "type": "int"}])")
                  .empty());
  struct Case {
    const char* what;
    bool giveWindow;
    const char* line;
    int variable;
  };
  const Case cases[] = {
      {"authored parameter without an object: the constant id", false, "t done on Door", 5},
      {"a parameter with an object wins over the constant id", true, "t done on Window", 9},
  };
  for (const Case& c : cases) {
    engine::Log::Clear();
    ActionParameter p;
    p.id = 3;
    p.intValue = 9;
    p.object = FindSceneObject("Window");
    if (c.giveWindow)
      List()->RunWith({p});
    else
      List()->Run();
    // No action here waits, so the run is over when the call returns and no frame is needed.
    EXPECT_TRUE(engine::Log::Contains(c.line)) << c.what;
    EXPECT_EQ(variables().GetGlobalInt(1), c.variable) << c.what;
  }
}

TEST_F(FrameworkActionList, CustomActionsCarryTheirEditorDescription) {
  const engine::ComponentType* type = engine::TypeRegistry::Find("TestTimedAction");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->kind, engine::AuthoredKind::Element);
  TestTimedAction a;
  // Written as a number, so that moving kCategoryCustom to another value fails here.
  EXPECT_EQ(a.category, 19);
  EXPECT_TRUE(a.isDisplayed);
  EXPECT_EQ(a.title, "Test: Timed");
  // The built-ins describe themselves too.
  for (const char* name : {"ActionSetVariable", "ActionCallOperation", "ActionWait", "ActionSetActive", "ActionRunList",
                           "ActionChangeScene", "ActionPlaySound", "ActionStopSound", "ActionSpeech", "ActionLog",
                           "ActionSetGameState", "ActionMenu"}) {
    const engine::ComponentType* t = engine::TypeRegistry::Find(name);
    ASSERT_NE(t, nullptr) << name;
    // The registry creates an object without saying that it is an action, so the cast also proves
    // that the name belongs to one.
    auto made = t->create();
    auto* action = dynamic_cast<Action*>(made.get());
    ASSERT_NE(action, nullptr) << name;
    EXPECT_FALSE(action->title.empty()) << name;
    EXPECT_FALSE(action->description.empty()) << name;
    EXPECT_NE(action->category, kCategoryCustom) << name;
  }
}

TEST_F(FrameworkActionList, ACutsceneHoldsTheCutsceneStateWhileItRuns) {
  ASSERT_TRUE(LoadScenes({{"Main.json", ListScene(Wait(1) + "," + Log("end"), "", "Cutscene")}}).empty());
  StateHandler& state = StateHandler::Current();
  auto report = [&] { return app::BuildReport(*runtime)["gameState"].get<std::string>(); };
  EXPECT_EQ(report(), "Normal");
  List()->Run();
  EXPECT_EQ(state.gameState(), GameState::Cutscene);
  EXPECT_EQ(report(), "Cutscene");
  Step(30);
  state.Pause();
  EXPECT_EQ(report(), "Paused");
  state.Unpause();
  EXPECT_EQ(report(), "Cutscene");  // back to what held underneath
  // 30 + 31 frames pass the end of the wait at frame 60 by one. Pausing and unpausing happen
  // between two steps, so they use no time.
  Step(31);
  EXPECT_EQ(Count("end"), 1);
  EXPECT_EQ(report(), "Normal");
  // Stopped and skipped runs give the state back too.
  List()->Run();
  // No frame is stepped from here on, so it is the stop or skip itself that hands the state back,
  // within the call.
  List()->Stop();
  EXPECT_EQ(state.gameState(), GameState::Normal);
  List()->Run();
  List()->Skip();
  EXPECT_EQ(state.gameState(), GameState::Normal);
}

TEST_F(FrameworkActionList, TheStartedEventNamesTheListTheStartAndSkipping) {
  // No action waits, so each run ends inside its call; the later calls start new runs and each
  // gives one event.
  ASSERT_TRUE(LoadScenes({{"Main.json", ListScene(Log("a") + "," + Log("b") + "," + Log("c"), "\"blocking\": true")}},
                         R"("assets": [{"type": "ActionListAsset", "name": "Shared", "fields": {"actions": [)" + Log("s") +
                             "]}}]")
                  .empty());
  struct Heard {
    ActionList* list;
    ActionListAsset* asset;
    int index;
    bool skipping;
    GameState state;
  };
  std::vector<Heard> heard;
  // Reads the game state inside the callback, since a blocking run has already given it back when
  // Run returns.
  Events::Current().actionListStarted.Subscribe([&](ActionList* l, ActionListAsset* a, int i, bool s) {
    heard.push_back({l, a, i, s, StateHandler::Current().gameState()});
  });
  ActionListAsset* shared = ActionListAsset::Find("Shared");
  List()->Run();
  List()->RunFrom(2);
  List()->Skip();
  shared->Run();
  ASSERT_EQ(heard.size(), 4u);
  EXPECT_EQ(heard[0].list, List());
  EXPECT_EQ(heard[0].asset, nullptr);
  EXPECT_EQ(heard[0].index, 0);
  EXPECT_FALSE(heard[0].skipping);
  EXPECT_EQ(heard[0].state, GameState::Cutscene);  // listeners see the state the list holds
  EXPECT_EQ(heard[1].index, 2);
  EXPECT_TRUE(heard[2].skipping);
  EXPECT_EQ(heard[3].list, nullptr);
  EXPECT_EQ(heard[3].asset, shared);
  EXPECT_EQ(heard[3].state, GameState::Normal);
  EXPECT_EQ(Count("a"), 2);  // Run and the skipping run; RunFrom(2) began at "c"
  // "c" is in all three runs: the full one, the one from index 2 and the skip, as a log action's
  // Skip logs too.
  EXPECT_EQ(Count("c"), 3);
}

TEST_F(FrameworkActionList, RunByNameFindsSceneListsThenAssets) {
  ASSERT_TRUE(LoadScenes({{"Main.json", ListScene(Log("scene list"))}},
                         R"("assets": [{"type": "ActionListAsset", "name": "gameover", "fields": {"actions": [)" +
                             Log("asset list") + "]}}]")
                  .empty());
  input::InputScript script;
  engine::Diagnostics problems;
  // The first two lines fall due at 0.5 s, frame 30. The third needs all 60 frames, and its error
  // carries its own line number, 3.
  ASSERT_TRUE(input::InputScript::Parse("0.5 run Intro\n0.5 run gameover\n1 run nothing\n", "s.input", script, problems));
  runtime->SetScript(std::move(script));
  Step(60);
  EXPECT_EQ(FramesOf("scene list"), std::vector<int64_t>{30});
  EXPECT_EQ(FramesOf("asset list"), std::vector<int64_t>{30});
  EXPECT_EQ(Errors(), std::vector<std::string>{"input script line 3: no action list named 'nothing'."});
}

TEST_F(FrameworkActionList, AnAssetRunOutlivesTheSceneAndASceneListDoesNot) {
  const std::string second = R"({"scene": "Second", "objects": []})";
  // Story changes the scene first and waits after that, so its later actions run with Main gone.
  // The list in Main is still in its one second wait at that time.
  ASSERT_TRUE(LoadScenes({{"Main.json", ListScene(Wait(1) + "," + Log("scene list end"))}, {"Second.json", second}},
                         std::string(R"("settings": {"useLoadingScene": false},
                            "assets": [{"type": "ActionListAsset", "name": "Story", "fields": {"actions": [)") +
                             R"({"type": "ActionChangeScene", "fields": {"scene": "Second"}},)" + Wait(0.5) + "," +
                             Log("story end") + "]}}]",
                         "Main")
                  .empty());
  List()->Run();
  ActionListAsset::Find("Story")->Run();
  // Two seconds leave room for both waits, so a scene list that lived on would have logged its
  // line.
  Step(120);
  EXPECT_EQ(engine().ActiveSceneName(), "Second");
  EXPECT_EQ(Count("story end"), 1);
  EXPECT_EQ(Count("scene list end"), 0);
  EXPECT_FALSE(ActionListAsset::Find("Story")->IsRunning());
}

TEST_F(FrameworkActionList, BadActionsAreRefusedWhenTheGameLoads) {
  struct Case {
    const char* action;
    const char* message;
  };
  const Case cases[] = {
      {R"({"type": "ActionJump"})", "unknown type 'ActionJump'"},
      {R"({"type": "ActionWait", "fields": {"secs": 1}})", "unknown field 'secs' of ActionWait"},
      {R"({"type": "ActionSetVariable", "fields": {"value": [1]}})", "expected true, false, a number or a text"},
      {R"({"type": "ActionSetVariable", "fields": {"scope": "Both"}})", "unknown value \"Both\""},
  };
  for (const Case& c : cases) {
    // make_unique builds the new Runtime before the assignment frees the old one, so without the
    // reset two would exist for a moment.
    runtime.reset();  // one engine at a time
    runtime = std::make_unique<Runtime>();
    const auto errors = LoadScenes({{"Main.json", ListScene(c.action)}});
    ASSERT_EQ(errors.size(), 1u) << c.action;
    // Index 0 at each level leads to the list's first action. Looking for a part of the message
    // lets the path go deeper, for instance to a field.
    EXPECT_NE(errors[0].find("Main.json: /objects/0/components/0/fields/actions/0"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
  }
}

}  // namespace
}  // namespace framework
