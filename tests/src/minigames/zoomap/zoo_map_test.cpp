/*
 * Checks the zoo map puzzle: the hand's animation follows the selected button, spots are judged by
 * number, and leaving or a wrong answer runs a cutscene that logs one phrase to be counted. The
 * fixture builds the scene as JSON and steps it once, after which the puzzle is hidden, so tests
 * that need it shown call ActivatePuzzleZoo::StartCode first. The ZooMapAlone tests use a bare
 * runtime instead, to see what is reported when objects are absent.
 */
#include <gtest/gtest.h>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/log.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/menus.h"
#include "src/minigames/zoomap/zoo_map.h"
#include "tests/support/framework_fixture.h"

using game::ZooMapPuzzle;

namespace {

// The text must differ for each cutscene, since counting it in the log is how a test knows which
// one ran.
std::string LogCutscene(const std::string& name, const std::string& text) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "Cutscene", "fields": {"actions": [{"type": "ActionLog", "fields": {"text": ")" +
         text + R"("}}]}}]})";
}

class ZooMap : public testing_support::FrameworkFixture {
 protected:
  void SetUp() override {
    std::string states = R"({"name": "rest"}, {"name": "petrorize"})", spots;
    // Each spot has a button and an animation state of the same name, "1" to "11", so the hand's
    // state can be compared directly with the spot selected.
    for (int s = 1; s <= 11; ++s) {
      states += R"(, {"name": ")" + std::to_string(s) + R"("})";
      spots += R"(, {"name": ")" + std::to_string(s) + R"(", "components": [{"type": "Button"}]})";
    }
    const std::string scene = R"({"scene": "Zoo", "locals": [{"id": 4, "type": "int"}],
      "assets": [{"type": "AnimatorController", "name": "Hand", "fields": {"layers": [{"name": "Base", "states": [)" +
                              states + R"(]}]}},
        {"type": "Menu", "name": "ZooMap", "fields": {"elements": [{"name": "Hand", "position": [450, 250]}]}}],
      "objects": [{"name": "EventSystem", "components": [{"type": "EventSystem"}]},)" +
                              LogCutscene("Right", "right spot") + "," + LogCutscene("Wrong", "wrong spot") + "," +
                              LogCutscene("Leave", "leaving") + R"(,
        {"name": "Hand", "components": [{"type": "Animator", "fields": {"controller": "Hand"}}, {"type": "MoveMapHand"}]},
        {"name": "ZooPuzzle", "components": [{"type": "ZooMapPuzzle", "fields": {"correctSpot": 7, "correct": "Right",
          "wrong": "Wrong", "hand": "Hand", "_leaveMap": "Leave"}}], "children": [{"name": "Spots"})" + spots + R"(]},
        {"name": "Map"}, {"name": "button"},
        {"name": "Switch", "components": [{"type": "ActivatePuzzleZoo", "fields": {"zooMap": "Map"}}]}]})";
    ASSERT_EQ(LoadScenes({{"Zoo.json", scene}}), std::vector<std::string>{});
    Step();
    // The argument includes inactive objects. It is needed here because the puzzle is already
    // hidden after the first step.
    puzzle = engine().FindComponent<ZooMapPuzzle>(true);
    events = engine::EventSystem::current();
  }
  // An empty name clears the selection. The step gives the puzzle a frame in which to notice the
  // change.
  void Select(const std::string& spot) {
    events->SetSelected(spot.empty() ? nullptr : engine().Find("ZooPuzzle/" + spot));
    Step();
  }
  std::string HandState() { return engine().Find("Hand")->GetComponent<engine::Animator>()->CurrentStateName(0); }
  // The second step lets the release be seen, so that another Leave counts as a new press.
  void Leave() {
    runtime->input().GetPlayer(0).DriveAction("InteractionB", true);
    Step();
    runtime->input().GetPlayer(0).DriveAction("InteractionB", false);
    Step();
  }
  ZooMapPuzzle* puzzle = nullptr;
  engine::EventSystem* events = nullptr;
};

TEST_F(ZooMap, TheHandFollowsTheSelectionUntilTheSpecialGesture) {
  // The map starts hidden; showing it brings the puzzle back.
  EXPECT_EQ(engine().Find("ZooPuzzle"), nullptr);
  engine().FindComponent<game::ActivatePuzzleZoo>()->StartCode();
  EXPECT_NE(engine().Find("Map"), nullptr);
  for (const char* spot : {"3", "11", "6", "1"}) {
    Select(spot);
    EXPECT_EQ(HandState(), spot);
  }
  // "Spots" is a child of the puzzle like the buttons, but its name is not a number.
  Select("Spots");  // not a spot: the hand stays
  EXPECT_EQ(HandState(), "1");
  // Local 4 set to 1 makes the next selection play the special gesture in place of the spot's own
  // state, even for 6, which worked normally above.
  variables().SetLocalInt(4, 1);
  Select("6");
  EXPECT_EQ(HandState(), "petrorize");
  EXPECT_FALSE(puzzle->playonce);
  // With playonce spent, later selections no longer move the hand.
  Select("2");
  EXPECT_EQ(HandState(), "petrorize");
  // Leaving works whatever is selected, frozen hand or not.
  Leave();
  Select("");
  Leave();
  EXPECT_EQ(engine::Log::Count("leaving"), 2);
  EXPECT_EQ(engine::Log::Count("Leave (Cutscene)"), 2);
}

TEST_F(ZooMap, SpotsCheckAndTheHandSlidesIn) {
  engine().FindComponent<game::ActivatePuzzleZoo>()->StartCode();
  // The scene sets correctSpot to 7, so 7 runs "Right" and 6 runs "Wrong", once each.
  puzzle->CheckSpot(7);
  puzzle->CheckSpot(6);
  EXPECT_EQ(engine::Log::Count("right spot"), 1);
  EXPECT_EQ(engine::Log::Count("wrong spot"), 1);
  auto* slide = engine().Find("Hand")->GetComponent<game::MoveMapHand>();
  slide->ChangePos();
  int ticks = 0;
  while (slide->ypos > 60.f && ticks < 100) {
    const float before = slide->ypos;
    Step();
    // The hand moves 5 units a tick, and a frame may hold no tick or several, so ticks are worked
    // out from the distance and rounded. From 250 down to 60 is 190 units, or 38 ticks.
    ticks += int((before - slide->ypos) / 5.f + 0.5f);
  }
  EXPECT_EQ(ticks, 38);
  // More frames must not carry it past 60; x keeps its authored 450.
  Step(10);
  EXPECT_EQ(*framework::Menus::FindElement("ZooMap", "Hand")->position, engine::Vector2(450.f, 60.f));
}

TEST(ZooMapAlone, MissingEventSystemAndMenuAreReportedOnce) {
  framework::Runtime runtime;
  engine::Engine& e = runtime.engine();
  auto* puzzle = e.CreateObject("Zoo")->AddComponent<ZooMapPuzzle>();
  // The hand is supplied so that the event system is what the puzzle lacks.
  puzzle->hand = e.CreateObject("Hand")->AddComponent<engine::Animator>();
  e.CreateObject("Slide")->AddComponent<game::MoveMapHand>()->ChangePos();
  // Ten frames give a message repeated every frame the chance to show up as a count above 1.
  for (int i = 0; i < 10; ++i) runtime.Step(1.0 / 60);
  EXPECT_EQ(engine::Log::Count("'Zoo': ZooMapPuzzle has no event system \"EventSystem\"."), 1);
  EXPECT_EQ(engine::Log::Count("'Slide': MoveMapHand has no menu \"ZooMap\"."), 1);
}

// Leaving without a cutscene to leave by, and the switch without its objects:
// one line each, and the puzzle carries on.
TEST(ZooMapAlone, MissingLeaveCutsceneAndPuzzleObjectsAreReported) {
  framework::Runtime runtime;
  engine::Engine& e = runtime.engine();
  e.CreateObject("Zoo")->AddComponent<ZooMapPuzzle>();
  e.CreateObject("Switch")->AddComponent<game::ActivatePuzzleZoo>();
  runtime.Step(1.0 / 60);
  // The absent cutscene matters only when the player tries to leave, so the button has to be
  // pressed for a frame.
  runtime.input().GetPlayer(0).DriveAction("InteractionB", true);
  runtime.Step(1.0 / 60);
  runtime.input().GetPlayer(0).DriveAction("InteractionB", false);
  for (int i = 0; i < 5; ++i) runtime.Step(1.0 / 60);
  EXPECT_EQ(engine::Log::Count("'Zoo': ZooMapPuzzle has no cutscene to leave the map."), 1);
  EXPECT_EQ(engine::Log::Count("'Switch': ActivatePuzzleZoo has no puzzle \"ZooPuzzle\"."), 1);
  EXPECT_EQ(engine::Log::Count("'Switch': ActivatePuzzleZoo has no object \"button\"."), 1);
}

}  // namespace
