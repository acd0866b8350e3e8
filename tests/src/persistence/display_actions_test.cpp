/*
 * Runs the four display actions against a small game written to disk and reads the result back
 * from Screen and the main menu. The actions take their input from global variables: 84 holds the
 * resolution index, 85 the full-screen flag and 89 the vsync count. Most tests set the variables
 * and call Run on a temporary action, which needs the game started by the fixture; one runs them
 * all through a list in the scene. Screen is static, so tests that depend on its earlier state set
 * it first.
 */
#include "src/persistence/display_actions.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/presentation/screen.h"
#include "platform/framework/action_list.h"
#include "platform/framework/menus.h"
#include "platform/framework/variables.h"
#include "tests/support/temp_game.h"

namespace {

using engine::Screen;
using testing_support::TempGame;

// The ids must match those the actions use. "MainMenu" is there so that a new layout can be
// counted.
const char* kGame = R"({
  "scenes": ["settings.scene.json"],
  "globals": [{"id": 84, "type": "int", "value": 0}, {"id": 85, "type": "bool", "value": false},
              {"id": 89, "type": "int", "value": 1}],
  "assets": [{"type": "Menu", "name": "MainMenu"}]
})";

// Check comes before apply because it writes the index in variable 84 that apply then reads.
const char* kScene = R"({
  "scene": "Settings",
  "objects": [{"name": "Apply", "components": [{"type": "ActionList", "fields": {"actions": [
    {"type": "ActionCheckResolution"}, {"type": "ActionApplyResolution"},
    {"type": "ActionRestartScreen"}, {"type": "ActionVsync"}]}}]}]
})";

class DisplayActions : public ::testing::Test {
 protected:
  // The scene file is written first, since game.json refers to it by name when the game starts.
  void SetUp() override {
    game.Write("settings.scene.json", kScene);
    game.Start(game.Write("game.json", kGame));
  }
  framework::Variables& vars() { return game.runtime->variables(); }
  int recalculations() { return framework::Menus::Find("MainMenu")->recalculations(); }

  TempGame game;
};

TEST_F(DisplayActions, AreShownCustomActionsWithTheirTitles) {
  struct Case {
    std::unique_ptr<framework::Action> action;
    const char* title;
    const char* description;
  };
  Case cases[] = {
      {std::make_unique<game::ActionApplyResolution>(), "Engine: Change resolution", "Changes the screen resolution."},
      {std::make_unique<game::ActionCheckResolution>(), "Engine: Check resolution", "Checks the current screen resolution."},
      {std::make_unique<game::ActionRestartScreen>(), "Engine: Refresh screen", "Refreshes the screen for fullscreen."},
      {std::make_unique<game::ActionVsync>(), "Engine: Refresh vsync", "Refreshes vsync."}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.action->title, c.title);
    EXPECT_EQ(c.action->description, c.description);
    EXPECT_EQ(c.action->category, 19);
    EXPECT_TRUE(c.action->isDisplayed);
  }
}

// One row gives the state before the action and the state after it. `expectedRecalculations`
// counts layouts of the main menu since the fixture started the game.
struct ResolutionCase {
  const char* name;
  bool check;             // ActionCheckResolution, else ActionApplyResolution
  engine::Resolution screen;
  int index;              // variable 84 before
  bool fullScreen;        // variable 85
  engine::Resolution expected;
  bool expectedFullScreen;
  int expectedIndex;      // variable 84 after
  int expectedRecalculations;
};

class DisplayResolution : public DisplayActions, public ::testing::WithParamInterface<ResolutionCase> {};

TEST_P(DisplayResolution, SetsTheSizeOfTheIndexAndLaysTheMenusOut) {
  const ResolutionCase& c = GetParam();
  // The screen always starts in full screen. A row with variable 85 false that still expects full
  // screen therefore shows that the action left the screen alone, as with index 7.
  Screen::SetResolution(c.screen.width, c.screen.height, true);
  vars().SetGlobalInt(84, c.index);
  vars().SetGlobalBool(85, c.fullScreen);
  const float wait = c.check ? game::ActionCheckResolution().Run() : game::ActionApplyResolution().Run();
  EXPECT_EQ(wait, 0.f);
  EXPECT_EQ(Screen::currentResolution(), c.expected);
  EXPECT_EQ(Screen::fullScreen(), c.expectedFullScreen);
  EXPECT_EQ(vars().GetGlobalInt(84), c.expectedIndex);
  EXPECT_EQ(recalculations(), c.expectedRecalculations);
}

// Indices 0 to 3 stand for 1280x720, 1366x768, 1600x900 and 1920x1080; with 4 a 2560x1440 screen
// keeps its size but still takes the flag and one layout. Check goes by width: 1366x700 gives
// index 1 and becomes 1366x768. Its rows start from a different index than they expect, so the
// write to 84 is visible.
INSTANTIATE_TEST_SUITE_P(
    Display, DisplayResolution,
    ::testing::Values(
        ResolutionCase{"ApplyIndex2Windowed", false, {1920, 1080}, 2, false, {1600, 900}, false, 2, 1},
        ResolutionCase{"ApplyIndex0FullScreen", false, {1920, 1080}, 0, true, {1280, 720}, true, 0, 1},
        ResolutionCase{"ApplyIndex4KeepsTheSize", false, {2560, 1440}, 4, false, {2560, 1440}, false, 4, 1},
        ResolutionCase{"ApplyIndex7ChangesNothing", false, {1920, 1080}, 7, false, {1920, 1080}, true, 7, 0},
        ResolutionCase{"ApplyNegativeChangesNothing", false, {1920, 1080}, -1, false, {1920, 1080}, true, -1, 0},
        ResolutionCase{"Check1920x1200", true, {1920, 1200}, 0, true, {1920, 1080}, true, 3, 1},
        ResolutionCase{"Check2560x1440", true, {2560, 1440}, 0, false, {2560, 1440}, false, 4, 1},
        ResolutionCase{"Check1366WidthOnly", true, {1366, 700}, 2, true, {1366, 768}, true, 1, 1},
        ResolutionCase{"Check1280x720", true, {1280, 720}, 3, false, {1280, 720}, false, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayActions, RestartScreenTakesFullScreenFromVariable85) {
  // Going false, true, false covers a change in both directions, whatever mode the screen began
  // in.
  for (const bool full : {false, true, false}) {
    vars().SetGlobalBool(85, full);
    EXPECT_EQ(game::ActionRestartScreen().Run(), 0.f);
    EXPECT_EQ(Screen::fullScreen(), full);
  }
}

TEST_F(DisplayActions, VsyncTakesTheCountFromVariable89) {
  // Starting from 1 makes both 0 and 2 real changes.
  Screen::SetVSyncCount(1);
  vars().SetGlobalInt(89, 0);
  EXPECT_EQ(game::ActionVsync().Run(), 0.f);
  EXPECT_EQ(Screen::vSyncCount(), 0);
  vars().SetGlobalInt(89, 2);
  game::ActionVsync().Run();
  EXPECT_EQ(Screen::vSyncCount(), 2);
}

// Width 1600 makes check store index 2 and set 1600x900, and apply then sets it again, which gives
// the two layouts; the other two actions add none. Variable 84 starts at 0, so an apply that ran
// before check would use 1280x720.
TEST_F(DisplayActions, RunFromAnActionListInOneFrame) {
  Screen::SetResolution(1600, 1000, true);
  vars().SetGlobalBool(85, false);
  vars().SetGlobalInt(89, 0);
  framework::ActionList& list = *game.runtime->engine().Find("Apply")->GetComponent<framework::ActionList>();
  list.Run();
  EXPECT_FALSE(list.IsRunning());
  EXPECT_EQ(Screen::currentResolution(), (engine::Resolution{1600, 900}));
  EXPECT_FALSE(Screen::fullScreen());
  EXPECT_EQ(Screen::vSyncCount(), 0);
  EXPECT_EQ(recalculations(), 2);
}

}  // namespace
