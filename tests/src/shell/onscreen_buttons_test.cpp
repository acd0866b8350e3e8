// The on-screen buttons: shown by their scene lists and the game state, the
// pause button after each load, the fade-back button and the cinematics unlock.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/game_state.h"
#include "platform/framework/player_input.h"
#include "src/persistence/preference_store.h"
#include "src/shell/onscreen_buttons.h"
#include "tests/src/shell/ingame_menu_fixture.h"

namespace {

using namespace shell_testing;

// ---------------------------------------------------------- on-screen buttons

std::string TouchButton(const char* type, const char* field, const char* scenes, bool kept = false) {
  // Doubled braces are literal braces to fmt. The scenes argument is inserted unquoted, so it must
  // already be JSON, such as ["Menu"], which gives "fields": {"_scenesWithoutPauseButton":
  // ["Menu"]}. The Icon child has its own Image because the button has to switch both.
  return fmt::format(R"({{"name": "{}", "components": [{{"type": "Image"}}, {{"type": "{}", "fields": {{"{}": {}}}}}],
    "children": [{{"name": "Icon", "components": [{{"type": "Image"}}]}}]}})",
                     kept ? "Kept" : "Button", type, field, scenes);
}

struct ButtonCase {
  const char* scene;
  GameState state;
  bool pauseShown, skipShown;
};

class IngameMenuTouchButtons : public IngameMenuTest, public ::testing::WithParamInterface<ButtonCase> {
 protected:
  // Reaches each state through the call that causes it in play. Normal needs no call, as it is the
  // state after loading; a state not handled here would silently leave the game in Normal.
  void Enter(GameState s) {
    if (s == GameState::Cutscene) state().BeginBlocking();
    if (s == GameState::DialogOptions) state().SetDialogOptionsShown(true);
    if (s == GameState::Paused) state().Pause();
  }
};

TEST_P(IngameMenuTouchButtons, ShowByTheSceneListsAndTheGameState) {
  const ButtonCase& c = GetParam();
  // Both lists name Menu but mean opposite things: the pause button is hidden in its listed
  // scenes, while the skip button is shown only in its own.
  const std::string objects = TouchButton("TouchPauseButton", "_scenesWithoutPauseButton", R"(["Menu"])") + "," +
                              R"({"name": "Skip", "components": [{"type": "Image"}, {"type": "TouchSkipButton",
                                 "fields": {"_scenesWithSkipButton": ["Menu"]}}],
                                 "children": [{"name": "Icon", "components": [{"type": "Image"}]}]})";
  const std::string scene = Scene(c.scene, objects);
  ASSERT_EQ(LoadScenes({{"S.json", scene}}, Globals()), std::vector<std::string>{});
  // Entered after the load and before the frame, so the single step below already sees the state.
  Enter(c.state);
  Step();
  // Hiding switches off the images and not the objects, so Find still reaches them in the hidden
  // cases.
  for (const char* path : {"Button", "Button/Icon"})
    EXPECT_EQ(Find(path)->GetComponent<engine::Image>()->enabled(), c.pauseShown) << path;
  for (const char* path : {"Skip", "Skip/Icon"})
    EXPECT_EQ(Find(path)->GetComponent<engine::Image>()->enabled(), c.skipShown) << path;
}

// The pause button needs both an unlisted scene and Normal. The skip button goes by the scene
// alone: in Menu it stays shown during a cutscene and while paused, and in Walk it is hidden even
// in Normal.
INSTANTIATE_TEST_SUITE_P(
    IngameMenu, IngameMenuTouchButtons,
    ::testing::Values(ButtonCase{"Walk", GameState::Normal, true, false},
                      ButtonCase{"Walk", GameState::Cutscene, false, false},
                      ButtonCase{"Walk", GameState::DialogOptions, false, false},
                      ButtonCase{"Walk", GameState::Paused, false, false},
                      ButtonCase{"Menu", GameState::Normal, false, true},
                      ButtonCase{"Menu", GameState::Cutscene, false, true},
                      ButtonCase{"Menu", GameState::Paused, false, true}),
    [](const auto& info) {
      // Scenes and states both repeat among the cases, and googletest requires unique names, so
      // the two are joined.
      return std::string(info.param.scene) + framework::GameStateName(info.param.state);
    });

TEST_F(IngameMenuTest, PauseButtonFollowsTheSceneRightAfterEachLoad) {
  const std::string button = TouchButton("TouchPauseButton", "_scenesWithoutPauseButton", R"(["Menu"])", true);
  Start(button, {{"Menu", Scene("Menu", "")}, {"Other", Scene("Other", "")}});
  SceneObject* kept = Find("Kept");
  // The same button has to live through both loads; otherwise the pointer would dangle and the
  // test would look at a new button instead of one reacting to a load.
  runtime->engine().KeepAcrossScenes(kept);
  auto shown = [&] {
    return kept->GetComponent<engine::Image>()->enabled() && Find("Kept/Icon")->GetComponent<engine::Image>()->enabled();
  };
  // Not simply the negation of shown: with only one of the two images enabled both lambdas return
  // false, so a half-switched button fails either check.
  auto hidden = [&] {
    return !kept->GetComponent<engine::Image>()->enabled() && !Find("Kept/Icon")->GetComponent<engine::Image>()->enabled();
  };
  Step();
  ASSERT_TRUE(shown());
  runtime->engine().LoadScene("Menu");
  Step();  // the load comes at the end of this frame
  EXPECT_TRUE(hidden()) << "hidden before the listed scene's first frame";
  Step(3);
  EXPECT_TRUE(hidden());
  // Blocking begins before the load to separate two rules. At the load only the scene list counts,
  // so the button appears in Other despite the cutscene; the next frame also applies the game
  // state and hides it.
  state().BeginBlocking();
  runtime->engine().LoadScene("Other");
  Step();
  EXPECT_TRUE(shown()) << "the scene rule at the load";
  Step();
  EXPECT_TRUE(hidden()) << "then the cutscene hides it";
}

TEST_F(IngameMenuTest, PauseButtonMadeInAListedSceneIsHiddenFromTheStart) {
  ASSERT_EQ(LoadScenes({{"Menu.json", Scene("Menu", TouchButton("TouchPauseButton", "_scenesWithoutPauseButton",
                                                                R"(["Menu"])"))}},
                       Globals()),
            std::vector<std::string>{});
  // No Step comes before these checks, so the images must already be off once loading is done, not
  // after a first tick.
  auto* button = Find("Button")->GetComponent<game::TouchPauseButton>();
  EXPECT_FALSE(button->_image->enabled());
  EXPECT_FALSE(button->_childImage->enabled());
}

TEST_F(IngameMenuTest, FadeBackButtonShowsItsPartsInNormalPlayOnly) {
  Start(R"({"name": "Back", "components": [{"type": "SpriteRenderer"}, {"type": "FadeBackButton"}],
            "children": [{"name": "Label", "components": [{"type": "TextLabel"}]}]},
           {"name": "Bare", "components": [{"type": "FadeBackButton"}]})");
  SceneObject* back = Find("Back");
  auto* button = back->GetComponent<game::FadeBackButton>();
  // The changes add up, each starting from the state the previous one left. The fifth closes the
  // dialog options and pauses before any frame runs, so the button goes from one hiding state
  // straight to another, and only Unpause brings it back.
  const std::vector<std::pair<std::function<void()>, bool>> steps = {
      {[] {}, true},
      {[&] { state().BeginBlocking(); }, false},
      {[&] { state().EndBlocking(); }, true},
      {[&] { state().SetDialogOptionsShown(true); }, false},
      {[&] { state().SetDialogOptionsShown(false); state().Pause(); }, false},
      {[&] { state().Unpause(); }, true}};
  for (const auto& [change, shown] : steps) {
    change();
    Step();
    // Despite its name, _hide is true while the parts are shown: it is true in Normal and false in
    // a cutscene, with dialog options or when paused.
    EXPECT_EQ(button->_hide, shown) << framework::GameStateName(state().gameState());
    EXPECT_EQ(back->GetComponent<engine::SpriteRenderer>()->enabled(), shown);
    EXPECT_EQ(Find("Back/Label")->GetComponent<engine::TextLabel>()->enabled(), shown);
  }
  // Bare has neither a sprite nor a label, yet it still has to follow the state, which is Normal
  // again after the last step.
  EXPECT_EQ(Find("Bare")->GetComponent<game::FadeBackButton>()->_hide, true) << "parts it lacks are skipped";
}

TEST_F(IngameMenuTest, CinematicsButtonUnlocksByItsPreference) {
  // Play starts inactive and Lock active, so the unlocked pass must switch both. Press has no
  // onClick entry, so the click can only reach the player if the component connects the button
  // itself.
  const char* objects = R"({"name": "Extra", "components": [{"type": "CinematicsButton", "fields": {
      "_targetPref": "extra1", "_playImage": "Extra/Play", "_lockImage": "Extra/Lock", "_buttonText": "Extra/Label",
      "_lockedButtonText": "Locked", "_unlockedButtonText": "Watch", "_alPlayer": "Player"}}],
     "children": [{"name": "Label", "components": [{"type": "TextLabel"}]},
                  {"name": "Press", "components": [{"type": "Button"}]},
                  {"name": "Play", "active": false}, {"name": "Lock"}]},
    {"name": "Player", "components": [{"type": "Fw_PlayActionList", "fields": {"_actionListAsset": "BackToTitle"}}]},
    {"name": "EventSystem", "components": [{"type": "EventSystem"}]})";
  // The second pass expects no "Back to the title." line although the first one logs it, so each
  // pass needs its own restart.
  for (const int pref : {1, 0}) {
    Restart();
    Start(objects);
    // Written after the scene is loaded but before its first frame, so the button must not settle
    // its look before that frame.
    game::PreferenceStore::SetInt("extra1", pref);
    Step();
    const bool unlocked = pref == 1;
    EXPECT_EQ(Find("Extra/Play")->activeSelf(), unlocked);
    EXPECT_EQ(Find("Extra/Lock")->activeSelf(), !unlocked);
    EXPECT_EQ(Find("Extra/Label")->GetComponent<engine::TextLabel>()->text, unlocked ? "Watch" : "Locked");
    Find("Extra/Press")->GetComponent<engine::Button>()->Click();
    // Read straight after the click without a step, so the list has to log its line within the
    // click itself.
    EXPECT_EQ(Log::Contains("Back to the title."), unlocked) << "the click plays the extra only when unlocked";
  }
}

}  // namespace
