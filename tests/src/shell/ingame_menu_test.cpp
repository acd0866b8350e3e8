// The in-game menu: closing and giving movement back, the opener's pause, back
// to the title, the menu setter, and the demo's menu template.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/action_list.h"
#include "platform/framework/game_state.h"
#include "platform/framework/menus.h"
#include "platform/framework/player_input.h"
#include "platform/framework/save_system.h"
#include "platform/input/input_script.h"
#include "src/shell/ingame_menu.h"
#include "tests/src/shell/ingame_menu_fixture.h"

namespace {

using namespace shell_testing;

// ------------------------------------------------------------------ IngameMenu

struct CloseCase {
  // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
  // or underscores.
  const char* name;
  std::function<void(IngameMenuTest&, SceneObject& menu)> close;  // ends the frame the menu closes in
};

// Adds the closing way as a parameter to the shared fixture, so one test body checks both ways
// against the same rules.
class IngameMenuClose : public IngameMenuTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(IngameMenuClose, ClosesAtOnceAndGivesMovementBackOneFrameLater) {
  Start(R"({"name": "Menu", "active": false, "components": [{"type": "IngameMenu"}]})");
  UsePlayerAxes();
  // The stick is held left for the whole test. Movement therefore reads 0 while it is locked and
  // -1 as soon as it is given back, with no new input needed.
  runtime->input().GetPlayer(0).DriveAxis("Horizontal", -1.f);
  int paused = 0, unpaused = 0;
  framework::Events::Current().gamePaused.Subscribe([&] { ++paused; });
  framework::Events::Current().gameUnpaused.Subscribe([&] { ++unpaused; });
  Step();
  ASSERT_FALSE(MenuOpenFlag());

  SceneObject* menu = Find("Menu");
  // Activating the menu is what opens it. The flag, the locks, the pause event and the open count
  // all have to be in place before a frame is stepped.
  menu->SetActive(true);
  EXPECT_TRUE(MenuOpenFlag());
  EXPECT_TRUE(Locked());
  EXPECT_EQ(paused, 1);
  EXPECT_EQ(game::IngameMenu::OpenCount(), 1);
  Step(3);  // stays open without "Menu"
  EXPECT_TRUE(MenuOpenFlag());
  EXPECT_FLOAT_EQ(controls().MovementInput().x, 0.f);

  // The menu is destroyed in here, so `menu` must not be used below; the check looks it up by path
  // again.
  GetParam().close(*this, *menu);
  EXPECT_EQ(Find("Menu"), nullptr) << "destroyed";
  EXPECT_FALSE(MenuOpenFlag()) << "the flag drops at once";
  EXPECT_EQ(unpaused, 1);
  EXPECT_TRUE(Locked()) << "movement waits one frame";
  EXPECT_FLOAT_EQ(controls().MovementInput().x, 0.f);
  // The release of movement is the one part put off to this frame. The flag and the unpaused event
  // already came with the closing.
  Step();
  EXPECT_TRUE(Unlocked());
  EXPECT_FLOAT_EQ(controls().MovementInput().x, -1.f);
  EXPECT_EQ(game::IngameMenu::OpenCount(), 0);
}

// Two ways to close: the player's "Menu" action, and code that switches the object off and
// destroys it.
INSTANTIATE_TEST_SUITE_P(
    IngameMenu, IngameMenuClose,
    ::testing::Values(CloseCase{"MenuAction", [](IngameMenuTest& t, SceneObject&) { t.Press("Menu"); }},
                      CloseCase{"DeactivatedAndDestroyedAsSavingDoes",
                                [](IngameMenuTest& t, SceneObject& menu) {
                                  // Both calls fall into the input step of a single frame. The
                                  // object is disabled and then destroyed, yet unpaused may be
                                  // raised just once.
                                  t.StepWith([&] {
                                    menu.SetActive(false);
                                    engine::Engine::Current().Destroy(&menu);
                                  });
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IngameMenuTest, AMenuOpenedAgainBeforeTheReleaseKeepsItsLocks) {
  Start(R"({"name": "Menu", "active": false, "components": [{"type": "IngameMenu"}]})");
  SceneObject* menu = Find("Menu");
  menu->SetActive(true);
  Step();
  // Closing asks for the locks to be released one frame later, and the menu is open again before
  // that frame comes. The two steps below go past that moment, so a release that was not dropped
  // would show as unlocked controls.
  menu->SetActive(false);
  menu->SetActive(true);
  Step(2);
  EXPECT_TRUE(MenuOpenFlag());
  EXPECT_TRUE(Locked());
}

TEST_F(IngameMenuTest, AMissingFlagIsReportedAndTheMenuStillLocks) {
  // No globals are passed, so position 113 does not exist. The menu is active in the scene, so it
  // opens during loading and the missing flag is reported without a step.
  ASSERT_EQ(LoadScenes({{"Walk.json", Scene("Walk", R"({"name": "Menu", "components": [{"type": "IngameMenu"}]})")}}),
            std::vector<std::string>{});
  EXPECT_TRUE(Log::Contains("Global variable at position 113 not found."));
  EXPECT_TRUE(Locked());
}

// ----------------------------------------------------------- IngameMenuOpener

constexpr const char* kMenusWithOpener = R"({"name": "IngameMenus",
  "components": [{"type": "IngameMenuOpener", "fields": {"_menu": "IngameMenus/Patterns/PauseMenu"}}],
  "children": [{"name": "Patterns", "active": false, "children": [
    {"name": "PauseMenu", "active": false, "components": [{"type": "IngameMenu"}],
     "children": [{"name": "Resume", "components": [{"type": "Button", "fields": {"onClick": [
       {"object": "IngameMenus", "component": "IngameMenuOpener", "operation": "Close"}]}}]}]}]}]},
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]})";

// Follows two rounds of opening and closing. The first closes by the "Menu" action, the second by
// the Resume button, whose onClick calls the opener's Close.
TEST_F(IngameMenuTest, MenuOpensAFreshCopyAndPausesUntilItCloses) {
  Start(kMenusWithOpener);
  auto* opener = Find("IngameMenus")->GetComponent<game::IngameMenuOpener>();
  // The pattern sits under the inactive "Patterns" object and is itself inactive, so its
  // IngameMenu does not open by being part of the scene.
  SceneObject* pattern = Find("IngameMenus/Patterns/PauseMenu");
  Step();

  Press("Menu");
  SceneObject* first = opener->openMenu();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, pattern);
  EXPECT_FALSE(pattern->activeSelf()) << "the pattern stays as authored";
  // The copy is placed directly under the opener's object, so its path lacks the "Patterns" part
  // and cannot be mistaken for the pattern's.
  EXPECT_EQ(runtime->engine().Find("IngameMenus/PauseMenu"), first) << "its path names the copy";
  EXPECT_TRUE(MenuOpenFlag());
  EXPECT_EQ(state().gameState(), GameState::Paused);
  // The pause stops scaled time, so what the menu does from here on cannot depend on a scaled
  // delta.
  EXPECT_FLOAT_EQ(runtime->engine().timeScale(), 0.f);
  Step();  // the opening press does not close what it opened
  EXPECT_EQ(opener->openMenu(), first);

  Press("Menu");
  EXPECT_FALSE(opener->IsOpen());
  EXPECT_FALSE(MenuOpenFlag());
  EXPECT_EQ(state().gameState(), GameState::Normal) << "resumed in the frame it closed";
  EXPECT_FLOAT_EQ(runtime->engine().timeScale(), 1.f);
  // The game state is normal again, but the controls still follow the one-frame delay of
  // IngameMenu.
  Step();
  EXPECT_TRUE(Unlocked());

  Press("Menu");
  SceneObject* second = opener->openMenu();
  ASSERT_NE(second, nullptr);
  // The button belongs to the new copy and has to be looked up after each opening; one taken from
  // the first copy would be gone by now.
  engine::Button* resume = runtime->engine().Find("IngameMenus/PauseMenu/Resume")->GetComponent<engine::Button>();
  // The click is made at the frame's input step, the point where a script's call would also run.
  StepWith([&] { EXPECT_TRUE(resume->Click()); });
  EXPECT_FALSE(opener->IsOpen());
  EXPECT_EQ(state().gameState(), GameState::Normal);
}

TEST_F(IngameMenuTest, OpenerRaisesPausedAndUnpausedOncePerOpenAndClose) {
  Start(kMenusWithOpener);
  int paused = 0, unpaused = 0;
  framework::Events::Current().gamePaused.Subscribe([&] { ++paused; });
  framework::Events::Current().gameUnpaused.Subscribe([&] { ++unpaused; });
  // One frame with nothing pressed, after the subscriptions are in place, so both counters start
  // from a running scene with the menu closed.
  Step();
  Press("Menu");
  EXPECT_EQ(paused, 1);  // was 2: the menu and the framework's pause
  EXPECT_EQ(unpaused, 0);
  // Carries the release of the first press, so the next Press counts as a new one and closes the
  // menu.
  Step();
  Press("Menu");
  EXPECT_EQ(paused, 1);
  EXPECT_EQ(unpaused, 1);
}

TEST_F(IngameMenuTest, OpenerWaitsForNormalPlay) {
  Start(kMenusWithOpener);
  auto* opener = Find("IngameMenus")->GetComponent<game::IngameMenuOpener>();
  Step();
  // Each entry puts the game into a state other than normal play: a blocking cutscene, dialogue
  // options on screen, or a pause that the opener did not start.
  const std::vector<std::pair<const char*, std::function<void()>>> holders = {
      {"cutscene", [&] { state().BeginBlocking(); }},
      {"dialogue options", [&] { state().SetDialogOptionsShown(true); }},
      {"paused", [&] { state().Pause(); }}};
  for (const auto& [name, hold] : holders) {
    hold();
    Press("Menu");
    // The rule has to hold for a direct call as well as for the player's action, so both are tried
    // before checking.
    opener->Open();
    EXPECT_FALSE(opener->IsOpen()) << name;
    EXPECT_FALSE(MenuOpenFlag()) << name;
    // The three states are lifted whichever of them was set, so the next round starts from normal
    // play again.
    state().EndBlocking();
    state().SetDialogOptionsShown(false);
    state().Unpause();
    Step();
  }
}

TEST_F(IngameMenuTest, LeavingTheSceneWithTheMenuOpenEndsThePause) {
  // The title scene holds no objects, so nothing in it could end the pause or clear the flag. That
  // has to come from the old scene being left.
  Start(kMenusWithOpener, {{"Title", Scene("Title", "")}});
  Step();
  Press("Menu");
  ASSERT_TRUE(state().IsPaused());
  // Asks for the change; the step after it carries it out.
  runtime->engine().LoadScene("Title");
  Step();
  EXPECT_EQ(runtime->engine().ActiveSceneName(), "Title");
  EXPECT_FALSE(state().IsPaused());
  EXPECT_FALSE(MenuOpenFlag());
  // The frame after the change gives movement back, the same delay as for a menu closed by the
  // player.
  Step();
  EXPECT_TRUE(Unlocked());
}

TEST_F(IngameMenuTest, BackToTitleRunsItsListOrSaysItHasNone) {
  Start(R"({"name": "Back", "components": [{"type": "IngameMenu_BackToTitle", "fields": {"_backToTitleAL": "BackToTitle"}}]},
           {"name": "Empty", "components": [{"type": "IngameMenu_BackToTitle"}]})");
  // Execute runs the list inside the call, so its log line is there without a step. The second
  // object has no list and has to name itself in the message.
  Find("Back")->GetComponent<game::IngameMenu_BackToTitle>()->Execute();
  EXPECT_TRUE(Log::Contains("Back to the title."));
  Find("Empty")->GetComponent<game::IngameMenu_BackToTitle>()->Execute();
  EXPECT_TRUE(Log::Contains("'Empty': IngameMenu_BackToTitle has no action list."));
}

TEST_F(IngameMenuTest, MenuSetterActivatesTheVariantOfVariable100) {
  struct Case {
    int variant;
    std::vector<bool> active;
    bool error;
  };
  // With two menus listed, variants 0 and 1 pick one each. Variant 2 is past the end, so neither
  // is switched on and the message is expected.
  const Case cases[] = {{0, {true, false}, false}, {1, {false, true}, false}, {2, {false, false}, true}};
  for (const Case& c : cases) {
    Restart();
    Start(R"({"name": "Setter", "components": [{"type": "MenuSetterV2", "fields": {"_Menus": ["A", "B"]}}]},
             {"name": "A", "active": false}, {"name": "B", "active": false})");
    // Set before the first step, because the setter reads the variable when it starts to run.
    variables().SetGlobalInt(100, c.variant);
    Step();
    EXPECT_EQ(Find("A")->activeSelf(), c.active[0]) << c.variant;
    EXPECT_EQ(Find("B")->activeSelf(), c.active[1]) << c.variant;
    EXPECT_EQ(Log::Contains(fmt::format("'Setter': MenuSetterV2 has no menu variant {}.", c.variant)), c.error);
  }
}

// ------------------------------------------------------ the demo's template

std::string RepositoryFile(const std::string& relative) {
  // Read in binary so the text arrives unchanged. A file that cannot be opened gives an empty
  // string and no error, so callers that need the content have to check for that.
  std::ifstream in(std::filesystem::path(VQ_SOURCE_DIR) / relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the demo's real menu template, where the tests above use small scenes of their own.
// Renaming an object in that template breaks the paths used below.
class IngameMenuTemplate : public IngameMenuTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "templates");
    const std::string menus = RepositoryFile("scenes/demo/templates/ingame_menus.json");
    ASSERT_FALSE(menus.empty());
    Write("templates/ingame_menus.json", menus);
    // Set before the game is loaded, so the saves these tests make land in the test's own
    // directory.
    runtime->dataDir = dir / "data";
    // The settings menu the pause menu holds is the settings widgets' own business: a stand-in here.
    const std::string extra = Globals() + R"(, "templates": {"IngameMenus": "templates/ingame_menus.json",
      "SettingsMenu": {"name": "SettingsMenu"}},
      "assets": [{"type": "ActionListAsset", "name": "BackToTitle", "fields": {"actions": [
        {"type": "ActionChangeScene", "fields": {"scene": "Mainmenu"}}]}}])";
    // In `extra` the BackToTitle list really changes the scene, unlike the logging one of the
    // shared assets, and so a second scene named "Mainmenu" has to exist.
    ASSERT_EQ(LoadScenes({{"Walk.json", Scene("Walk", R"({"name": "EventSystem", "components": [{"type": "EventSystem"}]})")},
                          {"Mainmenu.json", Scene("Mainmenu", "")}},
                         extra, "Walk"),
              std::vector<std::string>{});
    // Has to come before the template is placed, since its menu setter chooses the variant when it
    // first runs in the step at the end.
    variables().SetGlobalInt(100, 1);  // the touch variant
    const auto* t = runtime->engine().FindAsset<engine::Template>("IngameMenus");
    ASSERT_NE(t, nullptr);
    root = runtime->engine().Instantiate(*t);
    ASSERT_NE(root, nullptr);
    opener = root->GetComponent<game::IngameMenuOpener>();
    Step();
  }
  // Looks up a button by its path below `under`. The result is null both when the path leads
  // nowhere and when the object there has no button; `under` itself must not be null.
  engine::Button* ButtonIn(SceneObject* under, const char* path) {
    engine::Transform* t = under->transform().Find(path);
    return t ? t->object().GetComponent<engine::Button>() : nullptr;
  }
  // Clicks at the input step of a frame and finishes that frame. A missing button ends just this
  // helper, as the assertion returns from the function it stands in and the calling test goes on.
  void Click(SceneObject* under, const char* path) {
    engine::Button* button = ButtonIn(under, path);
    ASSERT_NE(button, nullptr) << path;
    StepWith([&] { EXPECT_TRUE(button->Click()) << path; });
  }

  SceneObject* root = nullptr;
  game::IngameMenuOpener* opener = nullptr;
};

TEST_F(IngameMenuTemplate, PausesSavesIntoSlotTwoAndLeavesForTheTitle) {
  EXPECT_TRUE(root->transform().Find("TouchButtons/Touch")->object().activeSelf()) << "variant 1 of variable 100";
  EXPECT_TRUE(root->transform().Find("TouchButtons/Touch/PauseButton")->object().GetComponent<engine::Image>()->enabled());

  // The touch button goes through the same opener as the "Menu" action, so openMenu returns the
  // copy it made.
  Click(root, "TouchButtons/Touch/PauseButton");
  SceneObject* menu = opener->openMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(state().IsPaused());
  EXPECT_TRUE(MenuOpenFlag());
  // The focus setter acts one frame after being enabled, so the selection is not there until this
  // step.
  Step();
  auto* events = engine::EventSystem::current();
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(events->selected(), &menu->transform().Find("Buttons/Resume")->object()) << "focus one frame after opening";
  EXPECT_FALSE(root->transform().Find("TouchButtons/Touch/PauseButton")->object().GetComponent<engine::Image>()->enabled())
      << "the pause button hides while paused";

  Click(menu, "Buttons/Save");
  ASSERT_TRUE(menu->transform().Find("SavePanel")->object().activeSelf());
  // Picking a slot closes the menu first and writes the save in the following frame. The two
  // checks around the next step hold that order in place.
  Click(menu, "SavePanel/Slot2");
  EXPECT_FALSE(opener->IsOpen());
  EXPECT_FALSE(framework::SaveStore::Current().HasSave(2)) << "not in the frame the menu closes";
  Step();
  EXPECT_TRUE(framework::SaveStore::Current().HasSave(2));
  EXPECT_FALSE(state().IsPaused());

  Press("Menu");
  // Saving destroyed the earlier copy, so the pointer is taken anew before anything is clicked.
  menu = opener->openMenu();
  ASSERT_NE(menu, nullptr);
  Click(menu, "Buttons/Save");
  // The panel of the new copy has to show the save made through the old one, so the picture comes
  // from the stored slot and not from state kept in the menu.
  const auto* picture = menu->transform().Find("SavePanel/Slot2/Picture")->object().GetComponent<engine::Image>();
  ASSERT_NE(picture->sprite.get(), nullptr) << "the new screenshot shows in the second image";
  EXPECT_EQ(picture->sprite->name, "Vellquarin_2.png");
  // Nothing was saved into slot 1, so its picture stays without a sprite. This catches a
  // screenshot put into the wrong slot.
  EXPECT_EQ(menu->transform().Find("SavePanel/Slot1/Picture")->object().GetComponent<engine::Image>()->sprite.get(),
            nullptr);

  Click(menu, "Buttons/BackToTitle");
  // Leaves frames for the scene change and for the movement release that follows it, so the final
  // checks see a settled game.
  Step(3);
  EXPECT_EQ(runtime->engine().ActiveSceneName(), "Mainmenu");
  EXPECT_FALSE(state().IsPaused());
  EXPECT_FALSE(MenuOpenFlag());
  EXPECT_TRUE(Unlocked());
}

TEST_F(IngameMenuTemplate, SettingsPanelIsAPlaceholderOpenedByItsButton) {
  Press("Menu");
  SceneObject* menu = opener->openMenu();
  ASSERT_NE(menu, nullptr);
  SceneObject& settings = menu->transform().Find("Settings")->object();
  EXPECT_FALSE(settings.activeSelf());
  Click(menu, "Buttons/SettingsButton");
  EXPECT_TRUE(settings.activeSelf());
  // Back hides the panel alone. The menu underneath has to stay open, and with it the pause.
  Click(menu, "Settings/Back");
  EXPECT_FALSE(settings.activeSelf());
  EXPECT_TRUE(opener->IsOpen());
}

TEST_F(IngameMenuTemplate, AScriptOpensTheMenuSavesIntoSlotTwoAndReturnsToTheTitle) {
  input::InputScript script;
  engine::Diagnostics problems;
  // Each line starts with a time in seconds. Picking the slot at 0.5 closes the menu, so the
  // action at 0.8 opens it a second time. The last call can use the same path because each copy is
  // placed under the same name.
  ASSERT_TRUE(input::InputScript::Parse(R"(
0.1 action Menu
0.3 call IngameMenus/PauseMenu/Buttons/Save Button.Click
0.5 call IngameMenus/PauseMenu/SavePanel/Slot2 Button.Click
0.8 action Menu
1.0 call IngameMenus/PauseMenu/Buttons/BackToTitle Button.Click
)", "menu.input", script, problems));
  // The script is moved into the runtime, so the local one must not be used after this.
  runtime->SetScript(std::move(script));
  variables().SetGlobalInt(1, 12);
  // 90 frames are 1.5 seconds, which leaves half a second after the last scripted click for the
  // scene change and the release of the controls.
  Step(90);
  // The slot is clicked at 0.5 seconds, which is frame 30 at 60 frames a second, and the save
  // follows in frame 31.
  EXPECT_EQ(FramesOf("Saves: saved slot 2 (Vellquarin_2.save)."), std::vector<int64_t>{31}) << "one frame after the click";
  EXPECT_EQ(runtime->engine().ActiveSceneName(), "Mainmenu");
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  EXPECT_FALSE(state().IsPaused());
  EXPECT_TRUE(Unlocked());
}

}  // namespace
