#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/action_list.h"
#include "platform/framework/game_state.h"
#include "platform/framework/menus.h"
#include "platform/framework/options.h"
#include "platform/framework/player_input.h"
#include "platform/framework/save_system.h"
#include "platform/input/input_script.h"
#include "src/persistence/preference_store.h"
#include "src/shell/ingame_menu.h"
#include "src/shell/ingame_menu_focus.h"
#include "src/shell/ingame_menu_layout.h"
#include "src/shell/ingame_menu_shortcuts.h"
#include "src/shell/onscreen_buttons.h"
#include "tests/support/framework_fixture.h"
#include "tests/support/globals.h"

namespace {

using engine::Log;
using engine::SceneObject;
using framework::GameState;
using framework::PlayerControls;
using framework::StateHandler;
using testing_support::FrameworkFixture;

// Globals 0..119 by id = position: 113 is the bool menu-open flag, the rest ints.
std::string Globals() { return "\"globals\": " + testing_support::GlobalsList(); }

constexpr const char* kAssets = R"("assets": [
  {"type": "Menu", "name": "Choices Keyboard", "fields": {"source": "Interface", "interfaceObject": "ChoicesKeyboard"}},
  {"type": "Menu", "name": "Choices Gamepad"},
  {"type": "ActionListAsset", "name": "BackToTitle", "fields": {"actions": [
    {"type": "ActionLog", "fields": {"text": "Back to the title."}}]}}])";

std::string Scene(const std::string& name, const std::string& objects, const std::string& extra = "") {
  return fmt::format(R"({{"scene": "{}", {}"objects": [{}]}})", name, extra.empty() ? "" : extra + ", ", objects);
}

class IngameMenuTest : public FrameworkFixture {
 public:  // the close cases of a table drive it too
  // A game of scene "Walk" holding `objects`, plus more scenes by name.
  void Start(const std::string& objects, const std::map<std::string, std::string>& more = {},
             const std::string& walkExtra = "") {
    std::map<std::string, std::string> scenes = {{"Walk.json", Scene("Walk", objects, walkExtra)}};
    for (const auto& [name, text] : more) scenes[name + ".json"] = text;
    ASSERT_EQ(LoadScenes(scenes, Globals() + ", " + kAssets, "Walk"), std::vector<std::string>{});
  }
  // A fresh run for the next case of a table (the old one goes first).
  void Restart() {
    runtime.reset();
    runtime = std::make_unique<framework::Runtime>();
    Log::Clear();
  }
  // One frame with `during` at its input step, where a script's `call` runs.
  void StepWith(const std::function<void()>& during) {
    runtime->engine().BeginFrame(kDelta);
    during();
    runtime->input().BeginFrame(kDelta);
    runtime->engine().RunFrame();
  }
  void Hold(const char* action, bool held) { runtime->input().GetPlayer(0).DriveAction(action, held); }
  // Down in the next frame, up in the one after.
  void Press(const char* action) {
    Hold(action, true);
    Step();
    Hold(action, false);
  }
  SceneObject* Find(const std::string& path) const {
    SceneObject* found = nullptr;
    runtime->engine().ForEachObject([&](SceneObject& o) {
      if (!found && o.Path() == path) found = &o;
    });
    return found;
  }
  bool MenuOpenFlag() { return variables().GetGlobalBoolAtPosition(113); }
  PlayerControls& controls() { return PlayerControls::Current(); }
  StateHandler& state() { return StateHandler::Current(); }
  bool Locked() { return controls().leftLocked && controls().rightLocked && controls().frozen; }
  bool Unlocked() { return !controls().leftLocked && !controls().rightLocked && !controls().frozen; }
  // Movement reads player 0's raw axes, as the game's start hook sets it up.
  void UsePlayerAxes() {
    controls().axisValue = [this](std::string_view axis) { return runtime->input().GetPlayer(0).AxisRaw(axis); };
  }
};

// ------------------------------------------------------------------ IngameMenu

struct CloseCase {
  const char* name;
  std::function<void(IngameMenuTest&, SceneObject& menu)> close;  // ends the frame the menu closes in
};

class IngameMenuClose : public IngameMenuTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(IngameMenuClose, ClosesAtOnceAndGivesMovementBackOneFrameLater) {
  Start(R"({"name": "Menu", "active": false, "components": [{"type": "IngameMenu"}]})");
  UsePlayerAxes();
  runtime->input().GetPlayer(0).DriveAxis("Horizontal", -1.f);
  int paused = 0, unpaused = 0;
  framework::Events::Current().gamePaused.Subscribe([&] { ++paused; });
  framework::Events::Current().gameUnpaused.Subscribe([&] { ++unpaused; });
  Step();
  ASSERT_FALSE(MenuOpenFlag());

  SceneObject* menu = Find("Menu");
  menu->SetActive(true);
  EXPECT_TRUE(MenuOpenFlag());
  EXPECT_TRUE(Locked());
  EXPECT_EQ(paused, 1);
  EXPECT_EQ(game::IngameMenu::OpenCount(), 1);
  Step(3);  // stays open without "Menu"
  EXPECT_TRUE(MenuOpenFlag());
  EXPECT_FLOAT_EQ(controls().MovementInput().x, 0.f);

  GetParam().close(*this, *menu);
  EXPECT_EQ(Find("Menu"), nullptr) << "destroyed";
  EXPECT_FALSE(MenuOpenFlag()) << "the flag drops at once";
  EXPECT_EQ(unpaused, 1);
  EXPECT_TRUE(Locked()) << "movement waits one frame";
  EXPECT_FLOAT_EQ(controls().MovementInput().x, 0.f);
  Step();
  EXPECT_TRUE(Unlocked());
  EXPECT_FLOAT_EQ(controls().MovementInput().x, -1.f);
  EXPECT_EQ(game::IngameMenu::OpenCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    IngameMenu, IngameMenuClose,
    ::testing::Values(CloseCase{"MenuAction", [](IngameMenuTest& t, SceneObject&) { t.Press("Menu"); }},
                      CloseCase{"DeactivatedAndDestroyedAsSavingDoes",
                                [](IngameMenuTest& t, SceneObject& menu) {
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
  menu->SetActive(false);
  menu->SetActive(true);
  Step(2);
  EXPECT_TRUE(MenuOpenFlag());
  EXPECT_TRUE(Locked());
}

TEST_F(IngameMenuTest, AMissingFlagIsReportedAndTheMenuStillLocks) {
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

TEST_F(IngameMenuTest, MenuOpensAFreshCopyAndPausesUntilItCloses) {
  Start(kMenusWithOpener);
  auto* opener = Find("IngameMenus")->GetComponent<game::IngameMenuOpener>();
  SceneObject* pattern = Find("IngameMenus/Patterns/PauseMenu");
  Step();

  Press("Menu");
  SceneObject* first = opener->openMenu();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, pattern);
  EXPECT_FALSE(pattern->activeSelf()) << "the pattern stays as authored";
  EXPECT_EQ(runtime->engine().Find("IngameMenus/PauseMenu"), first) << "its path names the copy";
  EXPECT_TRUE(MenuOpenFlag());
  EXPECT_EQ(state().gameState(), GameState::Paused);
  EXPECT_FLOAT_EQ(runtime->engine().timeScale(), 0.f);
  Step();  // the opening press does not close what it opened
  EXPECT_EQ(opener->openMenu(), first);

  Press("Menu");
  EXPECT_FALSE(opener->IsOpen());
  EXPECT_FALSE(MenuOpenFlag());
  EXPECT_EQ(state().gameState(), GameState::Normal) << "resumed in the frame it closed";
  EXPECT_FLOAT_EQ(runtime->engine().timeScale(), 1.f);
  Step();
  EXPECT_TRUE(Unlocked());

  Press("Menu");
  SceneObject* second = opener->openMenu();
  ASSERT_NE(second, nullptr);
  engine::Button* resume = runtime->engine().Find("IngameMenus/PauseMenu/Resume")->GetComponent<engine::Button>();
  StepWith([&] { EXPECT_TRUE(resume->Click()); });
  EXPECT_FALSE(opener->IsOpen());
  EXPECT_EQ(state().gameState(), GameState::Normal);
}

TEST_F(IngameMenuTest, OpenerRaisesPausedAndUnpausedOncePerOpenAndClose) {
  Start(kMenusWithOpener);
  int paused = 0, unpaused = 0;
  framework::Events::Current().gamePaused.Subscribe([&] { ++paused; });
  framework::Events::Current().gameUnpaused.Subscribe([&] { ++unpaused; });
  Step();
  Press("Menu");
  EXPECT_EQ(paused, 1);  // was 2: the menu and the framework's pause
  EXPECT_EQ(unpaused, 0);
  Step();
  Press("Menu");
  EXPECT_EQ(paused, 1);
  EXPECT_EQ(unpaused, 1);
}

TEST_F(IngameMenuTest, OpenerWaitsForNormalPlay) {
  Start(kMenusWithOpener);
  auto* opener = Find("IngameMenus")->GetComponent<game::IngameMenuOpener>();
  Step();
  const std::vector<std::pair<const char*, std::function<void()>>> holders = {
      {"cutscene", [&] { state().BeginBlocking(); }},
      {"dialogue options", [&] { state().SetDialogOptionsShown(true); }},
      {"paused", [&] { state().Pause(); }}};
  for (const auto& [name, hold] : holders) {
    hold();
    Press("Menu");
    opener->Open();
    EXPECT_FALSE(opener->IsOpen()) << name;
    EXPECT_FALSE(MenuOpenFlag()) << name;
    state().EndBlocking();
    state().SetDialogOptionsShown(false);
    state().Unpause();
    Step();
  }
}

TEST_F(IngameMenuTest, LeavingTheSceneWithTheMenuOpenEndsThePause) {
  Start(kMenusWithOpener, {{"Title", Scene("Title", "")}});
  Step();
  Press("Menu");
  ASSERT_TRUE(state().IsPaused());
  runtime->engine().LoadScene("Title");
  Step();
  EXPECT_EQ(runtime->engine().ActiveSceneName(), "Title");
  EXPECT_FALSE(state().IsPaused());
  EXPECT_FALSE(MenuOpenFlag());
  Step();
  EXPECT_TRUE(Unlocked());
}

TEST_F(IngameMenuTest, BackToTitleRunsItsListOrSaysItHasNone) {
  Start(R"({"name": "Back", "components": [{"type": "IngameMenu_BackToTitle", "fields": {"_backToTitleAL": "BackToTitle"}}]},
           {"name": "Empty", "components": [{"type": "IngameMenu_BackToTitle"}]})");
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
  const Case cases[] = {{0, {true, false}, false}, {1, {false, true}, false}, {2, {false, false}, true}};
  for (const Case& c : cases) {
    Restart();
    Start(R"({"name": "Setter", "components": [{"type": "MenuSetterV2", "fields": {"_Menus": ["A", "B"]}}]},
             {"name": "A", "active": false}, {"name": "B", "active": false})");
    variables().SetGlobalInt(100, c.variant);
    Step();
    EXPECT_EQ(Find("A")->activeSelf(), c.active[0]) << c.variant;
    EXPECT_EQ(Find("B")->activeSelf(), c.active[1]) << c.variant;
    EXPECT_EQ(Log::Contains(fmt::format("'Setter': MenuSetterV2 has no menu variant {}.", c.variant)), c.error);
  }
}

// ---------------------------------------------------------- on-screen buttons

std::string TouchButton(const char* type, const char* field, const char* scenes, bool kept = false) {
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
  void Enter(GameState s) {
    if (s == GameState::Cutscene) state().BeginBlocking();
    if (s == GameState::DialogOptions) state().SetDialogOptionsShown(true);
    if (s == GameState::Paused) state().Pause();
  }
};

TEST_P(IngameMenuTouchButtons, ShowByTheSceneListsAndTheGameState) {
  const ButtonCase& c = GetParam();
  const std::string objects = TouchButton("TouchPauseButton", "_scenesWithoutPauseButton", R"(["Menu"])") + "," +
                              R"({"name": "Skip", "components": [{"type": "Image"}, {"type": "TouchSkipButton",
                                 "fields": {"_scenesWithSkipButton": ["Menu"]}}],
                                 "children": [{"name": "Icon", "components": [{"type": "Image"}]}]})";
  const std::string scene = Scene(c.scene, objects);
  ASSERT_EQ(LoadScenes({{"S.json", scene}}, Globals()), std::vector<std::string>{});
  Enter(c.state);
  Step();
  for (const char* path : {"Button", "Button/Icon"})
    EXPECT_EQ(Find(path)->GetComponent<engine::Image>()->enabled(), c.pauseShown) << path;
  for (const char* path : {"Skip", "Skip/Icon"})
    EXPECT_EQ(Find(path)->GetComponent<engine::Image>()->enabled(), c.skipShown) << path;
}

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
      return std::string(info.param.scene) + framework::GameStateName(info.param.state);
    });

TEST_F(IngameMenuTest, PauseButtonFollowsTheSceneRightAfterEachLoad) {
  const std::string button = TouchButton("TouchPauseButton", "_scenesWithoutPauseButton", R"(["Menu"])", true);
  Start(button, {{"Menu", Scene("Menu", "")}, {"Other", Scene("Other", "")}});
  SceneObject* kept = Find("Kept");
  runtime->engine().KeepAcrossScenes(kept);
  auto shown = [&] {
    return kept->GetComponent<engine::Image>()->enabled() && Find("Kept/Icon")->GetComponent<engine::Image>()->enabled();
  };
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
    EXPECT_EQ(button->_hide, shown) << framework::GameStateName(state().gameState());
    EXPECT_EQ(back->GetComponent<engine::SpriteRenderer>()->enabled(), shown);
    EXPECT_EQ(Find("Back/Label")->GetComponent<engine::TextLabel>()->enabled(), shown);
  }
  EXPECT_EQ(Find("Bare")->GetComponent<game::FadeBackButton>()->_hide, true) << "parts it lacks are skipped";
}

TEST_F(IngameMenuTest, CinematicsButtonUnlocksByItsPreference) {
  const char* objects = R"({"name": "Extra", "components": [{"type": "CinematicsButton", "fields": {
      "_targetPref": "extra1", "_playImage": "Extra/Play", "_lockImage": "Extra/Lock", "_buttonText": "Extra/Label",
      "_lockedButtonText": "Locked", "_unlockedButtonText": "Watch", "_alPlayer": "Player"}}],
     "children": [{"name": "Label", "components": [{"type": "TextLabel"}]},
                  {"name": "Press", "components": [{"type": "Button"}]},
                  {"name": "Play", "active": false}, {"name": "Lock"}]},
    {"name": "Player", "components": [{"type": "Fw_PlayActionList", "fields": {"_actionListAsset": "BackToTitle"}}]},
    {"name": "EventSystem", "components": [{"type": "EventSystem"}]})";
  for (const int pref : {1, 0}) {
    Restart();
    Start(objects);
    game::PreferenceStore::SetInt("extra1", pref);
    Step();
    const bool unlocked = pref == 1;
    EXPECT_EQ(Find("Extra/Play")->activeSelf(), unlocked);
    EXPECT_EQ(Find("Extra/Lock")->activeSelf(), !unlocked);
    EXPECT_EQ(Find("Extra/Label")->GetComponent<engine::TextLabel>()->text, unlocked ? "Watch" : "Locked");
    Find("Extra/Press")->GetComponent<engine::Button>()->Click();
    EXPECT_EQ(Log::Contains("Back to the title."), unlocked) << "the click plays the extra only when unlocked";
  }
}

// --------------------------------------------------------- focus and controls

class IngameMenuFocus : public IngameMenuTest {
 protected:
  void StartMenu(const std::string& fields, bool firstActive = true) {
    Start(fmt::format(R"({{"name": "EventSystem", "components": [{{"type": "EventSystem"}}]}},
      {{"name": "Menu", "active": false, "components": [{{"type": "EventSystemFocusSetter", "fields": {{{}}}}}],
       "children": [{{"name": "First", "active": {}}}, {{"name": "Backup"}}, {{"name": "Other"}}]}})",
                      fields, firstActive ? "true" : "false"));
    menu = Find("Menu");
    setter = menu->GetComponent<game::EventSystemFocusSetter>();
    events = Find("EventSystem")->GetComponent<engine::EventSystem>();
  }
  SceneObject* Selected() const { return events->selected(); }

  SceneObject* menu = nullptr;
  game::EventSystemFocusSetter* setter = nullptr;
  engine::EventSystem* events = nullptr;
};

TEST_F(IngameMenuFocus, FocusesOneFrameAfterEnableFallingBackToTheBackup) {
  struct Case {
    bool firstActive;
    const char* backup;
    const char* expected;  // nullptr: nothing selected
  };
  const Case cases[] = {{true, "\"Menu/Backup\"", "Menu/First"},
                        {false, "\"Menu/Backup\"", "Menu/Backup"},
                        {false, "null", nullptr}};
  for (const Case& c : cases) {
    Restart();
    StartMenu(fmt::format(R"("_selectedElement": "Menu/First", "_backupSelectedElement": {})", c.backup), c.firstActive);
    Step();
    events->SetSelected(Find("Menu/Other"));
    menu->SetActive(true);
    EXPECT_FALSE(setter->hasSelected);
    EXPECT_EQ(setter->_relatedEventSystem.get(), events) << "the scene's event system";
    EXPECT_EQ(Selected(), Find("Menu/Other")) << "not in the enable frame";
    Step();
    EXPECT_TRUE(setter->hasSelected);
    EXPECT_EQ(Selected(), c.expected ? Find(c.expected) : nullptr) << (c.expected ? c.expected : "nothing");
  }
}

TEST_F(IngameMenuFocus, RemembersOnlyTheListedElements) {
  StartMenu(R"("_selectedElement": "Menu/First", "_shouldRememberLastSelectedElement": true,
               "_elementsThatShouldBeRemembered": ["Menu/Backup"])");
  menu->SetActive(true);
  Step();
  events->SetSelected(Find("Menu/Backup"));
  Step();
  EXPECT_EQ(setter->_previouslySelectedElement.get(), Find("Menu/Backup"));
  menu->SetActive(false);
  menu->SetActive(true);
  Step();
  EXPECT_EQ(Selected(), Find("Menu/Backup")) << "reopens on the remembered element";
  events->SetSelected(Find("Menu/Other"));
  Step();
  EXPECT_EQ(setter->_previouslySelectedElement.get(), Find("Menu/First")) << "an unlisted one stores the first element";
}

TEST_F(IngameMenuTest, ControlsComeBackWithTheCursorHiddenWhenTheObjectGoes) {
  Start(R"({"name": "Panel", "components": [{"type": "OnDisabledResetControls"}]})");
  framework::Settings& settings = framework::Settings::Current();
  settings.cursorDisplay = framework::CursorDisplay::Never;
  Step();
  EXPECT_EQ(settings.cursorDisplay, framework::CursorDisplay::Always);
  Find("Panel")->SetActive(false);
  EXPECT_EQ(settings.inputMethod, framework::InputMethod::KeyboardOrController);
  EXPECT_TRUE(settings.hideLockedCursor);
  EXPECT_EQ(settings.cursorDisplay, framework::CursorDisplay::Never);
}

// ----------------------------------------------------------- ChangeUILayout

class IngameMenuLayout : public IngameMenuTest {
 protected:
  void StartLayout(const std::string& fields = R"("_speed": 1, "_lowestTimeScale": 0.2)") {
    Start(fmt::format(R"({{"name": "Layout", "components": [{{"type": "ChangeUILayout", "fields": {{{}}}}}]}})", fields));
    layout = Find("Layout")->GetComponent<game::ChangeUILayout>();
  }
  float scale() { return runtime->engine().timeScale(); }
  game::ChangeUILayout* layout = nullptr;
};

TEST_F(IngameMenuLayout, KeyboardMenuTakesItsSourceFromVariable92) {
  for (const auto& [value, source] : {std::pair{0, framework::MenuSource::Drawn}, {3, framework::MenuSource::Interface}}) {
    Restart();
    StartLayout();
    framework::Menus::Find("Choices Keyboard")->source = framework::MenuSource::Drawn == source
                                                             ? framework::MenuSource::Interface
                                                             : framework::MenuSource::Drawn;
    variables().SetGlobalInt(92, value);
    Step();
    EXPECT_EQ(framework::Menus::Find("Choices Keyboard")->source, source) << value;
  }
}

TEST_F(IngameMenuLayout, Variable77SlowsTowardsTheFloorAndLettingGoRestoresExactlyOne) {
  StartLayout();
  variables().SetGlobalInt(77, 1);
  float before = scale();
  for (int i = 0; i < 240; ++i) {
    Step();
    const float step = 1.f * before * float(kDelta);  // _speed x this frame's scaled delta
    if (before > 0.2f)
      EXPECT_NEAR(scale(), before - step, 1e-5) << i;
    else
      EXPECT_FLOAT_EQ(scale(), before) << "stays once at the floor";
    EXPECT_GE(scale(), 0.2f - step);
    before = scale();
  }
  EXPECT_LE(scale(), 0.2f);
  EXPECT_FALSE(layout->endonce);
  variables().SetGlobalInt(77, 0);
  Step();
  EXPECT_EQ(scale(), 1.f);
  EXPECT_TRUE(layout->endonce);
  runtime->engine().SetTimeScale(0.5f);  // restored once per episode
  Step();
  EXPECT_EQ(scale(), 0.5f);
}

TEST_F(IngameMenuLayout, TheFlagOffRestoresAndARestoreDuringAPauseSetsOneAtOnce) {
  StartLayout(R"("_speed": 2, "_lowestTimeScale": 0.1, "AllowQuillosMessyCode": false)");
  variables().SetGlobalInt(77, 1);
  runtime->engine().SetTimeScale(0.7f);
  Step();
  EXPECT_EQ(scale(), 1.f) << "no slow motion without the flag";

  layout->AllowQuillosMessyCode = true;
  Step(10);
  ASSERT_LT(scale(), 1.f);
  const float slowed = scale();
  state().Pause();
  variables().SetGlobalInt(77, 0);
  Step();
  EXPECT_EQ(scale(), 1.f) << "exactly 1, once, not waiting for the unpause";
  EXPECT_TRUE(layout->endonce);
  EXPECT_LT(slowed, 1.f);
}

TEST_F(IngameMenuLayout, AtTheFloorARestoreThatIsDoneStaysDone) {
  StartLayout();
  runtime->engine().SetTimeScale(0.1f);  // already below the floor of 0.2
  layout->endonce = true;
  variables().SetGlobalInt(77, 1);
  Step(3);
  EXPECT_TRUE(layout->endonce) << "cleared only by a slow-down";
  EXPECT_FLOAT_EQ(scale(), 0.1f);
  variables().SetGlobalInt(77, 0);
  Step();
  EXPECT_FLOAT_EQ(scale(), 0.1f) << "nothing to restore";
}

TEST_F(IngameMenuLayout, AMissingVariable77IsReportedOnce) {
  ASSERT_EQ(LoadScenes({{"Walk.json", Scene("Walk", R"({"name": "Layout", "components": [{"type": "ChangeUILayout"}]})")}},
                       kAssets),
            std::vector<std::string>{});
  Step(5);
  EXPECT_EQ(Log::Count("Global variable 77 not found."), 1);
}

TEST_F(IngameMenuLayout, ModesSwapWhichChoiceMenuShowsDuringConversations) {
  StartLayout();
  framework::Menu& keyboard = *framework::Menus::Find("Choices Keyboard");
  framework::Menu& gamepad = *framework::Menus::Find("Choices Gamepad");
  framework::Settings& settings = framework::Settings::Current();
  using framework::MenuAppearType;
  layout->GamepadMode();
  EXPECT_EQ(gamepad.appearType, MenuAppearType::DuringConversation);
  EXPECT_EQ(keyboard.appearType, MenuAppearType::Manual);
  EXPECT_FALSE(settings.keyboardControlsDialogOptions);
  layout->KeyboardMode();
  EXPECT_EQ(keyboard.appearType, MenuAppearType::DuringConversation);
  EXPECT_EQ(gamepad.appearType, MenuAppearType::Manual);
  EXPECT_TRUE(settings.keyboardControlsDialogOptions);
}

TEST_F(IngameMenuTest, NonSkipForbidsAndAllowsSkippingSpeech) {
  Start(R"({"name": "Gate", "components": [{"type": "NonSkip"}]})");
  auto* gate = Find("Gate")->GetComponent<game::NonSkip>();
  gate->NoSkip();
  EXPECT_FALSE(framework::Settings::Current().allowSpeechSkipping);
  gate->YesSkip();
  EXPECT_TRUE(framework::Settings::Current().allowSpeechSkipping);
}

// ------------------------------------------------------------- FortChooser

class IngameMenuFort : public IngameMenuTest {
 protected:
  void StartFort() {
    std::string locals;
    for (int id = 0; id < 16; ++id) locals += fmt::format(R"({}{{"id": {}, "type": "bool"}})", id ? ", " : "", id + 40);
    auto list = [](const char* name) {
      return fmt::format(R"({{"name": "{}", "components": [{{"type": "ActionList", "fields": {{"actions": [
        {{"type": "ActionLog", "fields": {{"text": "{} runs."}}}}]}}}}]}})", name, name);
    };
    Start(R"({"name": "Fort", "components": [{"type": "FortChooser", "fields": {
             "_diary": "Diary", "_teddy": "Teddy", "_coloringBook": "Book"}}]},)" +
              list("Diary") + "," + list("Teddy") + "," + list("Book"),
          {}, "\"locals\": [" + locals + "]");
    Step();
  }
  std::vector<std::string> Ran() {
    std::vector<std::string> out;
    for (const char* name : {"Teddy", "Diary", "Book"})
      if (Log::Count(fmt::format("{} runs.", name)) > 0) out.push_back(name);
    Log::Clear();
    return out;
  }
};

TEST_F(IngameMenuFort, ShortcutsRunTheirItemsAndLocal15BlocksTheColouringBook) {
  StartFort();
  struct Case {
    const char* action;
    bool blocked;  // local at position 15
    std::vector<std::string> ran;
  };
  const Case cases[] = {{"Item0", false, {"Teddy"}},
                        {"Item1", false, {"Diary"}},
                        {"Item2", false, {"Book"}},
                        {"Item2", true, {}},
                        {"Item0", true, {"Teddy"}}};
  for (const Case& c : cases) {
    variables().SetLocalBoolAtPosition(15, c.blocked);
    Press(c.action);
    Step();
    EXPECT_EQ(Ran(), c.ran) << c.action << (c.blocked ? " blocked" : "");
  }
  variables().SetLocalBoolAtPosition(15, false);
  Hold("Item0", true);
  Hold("Item1", true);
  Hold("Item2", true);
  Step();
  EXPECT_EQ(Ran(), (std::vector<std::string>{"Teddy", "Diary", "Book"})) << "all three in one frame, in order";
}

TEST_F(IngameMenuFort, NoShortcutWhileThePauseIsAnnounced) {
  StartFort();
  auto* fort = Find("Fort")->GetComponent<game::FortChooser>();
  state().Pause();
  EXPECT_FALSE(fort->enabled());
  for (const char* action : {"Item0", "Item1", "Item2"}) {
    Press(action);
    Step();
  }
  EXPECT_EQ(Ran(), std::vector<std::string>{});
  state().Unpause();
  EXPECT_TRUE(fort->enabled());
  Press("Item1");
  EXPECT_EQ(Ran(), std::vector<std::string>{"Diary"});
}

TEST_F(IngameMenuFort, TheInGameMenuPausesTheShortcutsToo) {
  StartFort();
  SceneObject* menu = runtime->engine().CreateObject("Menu");
  menu->AddComponent<game::IngameMenu>();
  Press("Item0");
  EXPECT_EQ(Ran(), std::vector<std::string>{});
  runtime->engine().Destroy(menu);
  Step();
  Press("Item0");
  EXPECT_EQ(Ran(), std::vector<std::string>{"Teddy"});
}

// ------------------------------------------------------ the demo's template

std::string RepositoryFile(const std::string& relative) {
  std::ifstream in(std::filesystem::path(VQ_SOURCE_DIR) / relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class IngameMenuTemplate : public IngameMenuTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "templates");
    const std::string menus = RepositoryFile("scenes/demo/templates/ingame_menus.json");
    ASSERT_FALSE(menus.empty());
    Write("templates/ingame_menus.json", menus);
    runtime->dataDir = dir / "data";
    // The settings menu the pause menu holds is the settings widgets' own business: a stand-in here.
    const std::string extra = Globals() + R"(, "templates": {"IngameMenus": "templates/ingame_menus.json",
      "SettingsMenu": {"name": "SettingsMenu"}},
      "assets": [{"type": "ActionListAsset", "name": "BackToTitle", "fields": {"actions": [
        {"type": "ActionChangeScene", "fields": {"scene": "Mainmenu"}}]}}])";
    ASSERT_EQ(LoadScenes({{"Walk.json", Scene("Walk", R"({"name": "EventSystem", "components": [{"type": "EventSystem"}]})")},
                          {"Mainmenu.json", Scene("Mainmenu", "")}},
                         extra, "Walk"),
              std::vector<std::string>{});
    variables().SetGlobalInt(100, 1);  // the touch variant
    const auto* t = runtime->engine().FindAsset<engine::Template>("IngameMenus");
    ASSERT_NE(t, nullptr);
    root = runtime->engine().Instantiate(*t);
    ASSERT_NE(root, nullptr);
    opener = root->GetComponent<game::IngameMenuOpener>();
    Step();
  }
  engine::Button* ButtonIn(SceneObject* under, const char* path) {
    engine::Transform* t = under->transform().Find(path);
    return t ? t->object().GetComponent<engine::Button>() : nullptr;
  }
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

  Click(root, "TouchButtons/Touch/PauseButton");
  SceneObject* menu = opener->openMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(state().IsPaused());
  EXPECT_TRUE(MenuOpenFlag());
  Step();
  auto* events = engine::EventSystem::current();
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(events->selected(), &menu->transform().Find("Buttons/Resume")->object()) << "focus one frame after opening";
  EXPECT_FALSE(root->transform().Find("TouchButtons/Touch/PauseButton")->object().GetComponent<engine::Image>()->enabled())
      << "the pause button hides while paused";

  Click(menu, "Buttons/Save");
  ASSERT_TRUE(menu->transform().Find("SavePanel")->object().activeSelf());
  Click(menu, "SavePanel/Slot2");
  EXPECT_FALSE(opener->IsOpen());
  EXPECT_FALSE(framework::SaveStore::Current().HasSave(2)) << "not in the frame the menu closes";
  Step();
  EXPECT_TRUE(framework::SaveStore::Current().HasSave(2));
  EXPECT_FALSE(state().IsPaused());

  Press("Menu");
  menu = opener->openMenu();
  ASSERT_NE(menu, nullptr);
  Click(menu, "Buttons/Save");
  const auto* picture = menu->transform().Find("SavePanel/Slot2/Picture")->object().GetComponent<engine::Image>();
  ASSERT_NE(picture->sprite.get(), nullptr) << "the new screenshot shows in the second image";
  EXPECT_EQ(picture->sprite->name, "Vellquarin_2.png");
  EXPECT_EQ(menu->transform().Find("SavePanel/Slot1/Picture")->object().GetComponent<engine::Image>()->sprite.get(),
            nullptr);

  Click(menu, "Buttons/BackToTitle");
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
  Click(menu, "Settings/Back");
  EXPECT_FALSE(settings.activeSelf());
  EXPECT_TRUE(opener->IsOpen());
}

TEST_F(IngameMenuTemplate, AScriptOpensTheMenuSavesIntoSlotTwoAndReturnsToTheTitle) {
  input::InputScript script;
  engine::Diagnostics problems;
  ASSERT_TRUE(input::InputScript::Parse(R"(
0.1 action Menu
0.3 call IngameMenus/PauseMenu/Buttons/Save Button.Click
0.5 call IngameMenus/PauseMenu/SavePanel/Slot2 Button.Click
0.8 action Menu
1.0 call IngameMenus/PauseMenu/Buttons/BackToTitle Button.Click
)", "menu.input", script, problems));
  runtime->SetScript(std::move(script));
  variables().SetGlobalInt(1, 12);
  Step(90);
  EXPECT_EQ(FramesOf("Saves: saved slot 2 (Vellquarin_2.save)."), std::vector<int64_t>{31}) << "one frame after the click";
  EXPECT_EQ(runtime->engine().ActiveSceneName(), "Mainmenu");
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  EXPECT_FALSE(state().IsPaused());
  EXPECT_TRUE(Unlocked());
}

}  // namespace
