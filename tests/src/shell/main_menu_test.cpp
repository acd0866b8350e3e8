// The main menu: new game and continue, the autosave, the background, exit,
// the hint and what stays selected.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/presentation/screen.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/menus.h"
#include "platform/framework/options.h"
#include "platform/framework/save_system.h"
#include "src/shell/main_menu.h"
#include "tests/src/shell/startup_fixture.h"

namespace {

using namespace startup_testing;

// ------------------------------------------------------------ main menu

// 100 globals with ids 200.. so that position 99 (id 299) is not id 99.
std::string MenuGlobals() {
  std::string list;
  // The separator goes before every entry but the first, so the array has no trailing comma. The
  // last pass, i = 99, gives id 299.
  for (int i = 0; i < 100; ++i) list += std::string(i ? ", " : "") + R"({"id": )" + std::to_string(200 + i) + R"(, "type": "int"})";
  // This is a bare member without outer braces, so StartMenu can append ", "assets": [...]" to it
  // and pass both as one string.
  return R"("globals": [)" + list + "]";
}

// LastSelectedUI gets only its cheattext here. With no _lastselect or _fallback set, the selection
// tests start with nothing selected unless Continue is shown. The names B_NewGame, Back and
// B_Continue matter, because the tests expect the component to select these objects without any
// reference to them in this text.
const char* kMainMenuObjects = R"(
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "B_Continue", "components": [
    {"type": "Button", "fields": {"onClick": [{"object": "B_Continue", "component": "MainMenu_Continue", "operation": "Execute"}]}},
    {"type": "MainMenu_Continue"}]},
  {"name": "B_NewGame", "components": [
    {"type": "Button", "fields": {"onClick": [{"object": "Logic", "component": "MainMenu_NewGame", "operation": "Execute"}]}}]},
  {"name": "Back", "components": [{"type": "Button"}]},
  {"name": "Hint"},
  {"name": "Logic", "components": [
    {"type": "MainMenu_NewGame", "fields": {"_actionListAsset": "NewGame"}},
    {"type": "LastSelectedUI", "fields": {"cheattext": "Hint"}},
    {"type": "ExitGame"}]},
  {"name": "Background", "components": [{"type": "Image"}, {"type": "MainMenuBGSetter", "fields": {"_images": ["Dawn", "Dusk"]}}]})";

class MainMenu : public Startup {
 protected:
  // Starts a fresh run on each call, so a test can call it again after game.Stop(). Walkway and
  // LoadingScene are there for the Continue test, which saves in the first and expects to pass
  // through the second. The NewGame list only logs a line, which lets a test count how often it
  // ran.
  void StartMenu() {
    StartGame({{"mainmenu.json", Scene("Mainmenu", kMainMenuObjects)},
               {"walkway.json", Scene("Walkway")},
               {"loading.json", Scene("LoadingScene")}},
              "Mainmenu",
              MenuGlobals() + R"(, "assets": [
                {"type": "Sprite", "name": "Dawn"}, {"type": "Sprite", "name": "Dusk"},
                {"type": "Menu", "name": "MainMenu"},
                {"type": "ActionListAsset", "name": "NewGame", "fields": {"actions": [
                  {"type": "ActionLog", "fields": {"text": "A new game begins."}}]}}])");
  }
  // Null means either that no event system is current or that nothing is selected. A test that
  // must tell these apart has to check EventSystem::current() itself.
  SceneObject* Selected() {
    EventSystem* events = EventSystem::current();
    return events ? events->selected() : nullptr;
  }
  // Dereferences without a check, so the running scene must have an active object named Logic with
  // this component. The Options scene further down uses the same name for that reason.
  game::LastSelectedUI& Selection() { return *Find("Logic")->GetComponent<game::LastSelectedUI>(); }
  engine::Button& ButtonOf(const char* name) { return *Find(name)->GetComponent<engine::Button>(); }
};

struct SaveCase {
  const char* name;
  int savedSlot;  // -1: none
  bool continueShown;
  // Lets googletest print a failing case by its name instead of its raw bytes.
  friend std::ostream& operator<<(std::ostream& out, const SaveCase& c) { return out << c.name; }
};

class MainMenuSaves : public MainMenu, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(MainMenuSaves, ContinueIsShownAndSelectedOnlyWithTheAutosave) {
  const SaveCase& c = GetParam();
  // The save has to outlive the run that made it: the first run writes the slot and stops, and the
  // checks below look at a second run. With savedSlot -1 there is only the one run.
  if (c.savedSlot >= 0) {  // an earlier run made the save
    StartMenu();
    ASSERT_TRUE(framework::SaveStore::Current().Save(c.savedSlot, ""));
    game.Stop();
  }
  StartMenu();
  Step();
  SceneObject* continueButton = engine().Find("B_Continue");  // active objects only
  EXPECT_EQ(continueButton != nullptr, c.continueShown);
  if (c.continueShown) {
    EXPECT_EQ(Selected(), continueButton);
    return;
  }
  EXPECT_EQ(Selected(), nullptr);
  Step(10);
  EXPECT_EQ(Selected(), nullptr);  // nothing to keep until a fallback is given
  // The call only supplies the fallback; the selection is read after the next frame. The five
  // further frames show that it then stays on B_NewGame.
  Selection().Call("FindFallBack");
  Step();
  EXPECT_EQ(Selected(), Find("B_NewGame"));
  Step(5);
  EXPECT_EQ(Selected(), Find("B_NewGame"));
}

// Slot 0 is the autosave. The slot 2 case shows that having some save is not enough to bring up
// Continue.
INSTANTIATE_TEST_SUITE_P(Startup, MainMenuSaves,
                         ::testing::Values(SaveCase{"FreshInstall", -1, false}, SaveCase{"Autosave", 0, true},
                                           SaveCase{"OnlyAManualSlot", 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainMenu, NewGamePressedTwiceRunsItsListOnce) {
  StartMenu();
  Step();
  engine::Button& newGame = ButtonOf("B_NewGame");
  EXPECT_TRUE(newGame.Click());
  EXPECT_FALSE(newGame.Click());  // the first press switched the event system off
  // Gives the list time to run. Had the second press started it too, the line would be counted
  // twice.
  Step(3);
  EXPECT_EQ(Log::Count("A new game begins."), 1);
  EXPECT_FALSE(Find("EventSystem")->GetComponent<EventSystem>()->enabled());
  EXPECT_EQ(EventSystem::current(), nullptr);
}

TEST_F(MainMenu, ContinueLoadsTheAutosave) {
  StartMenu();
  // The autosave must be made while Walkway is active, and the menu loaded again afterwards. Only
  // then does ending up in Walkway prove that Continue restored the saved scene. Each load is
  // settled before the next step relies on it.
  engine().LoadScene("Walkway");
  Settle();
  ASSERT_TRUE(framework::SaveStore::Current().SaveAutosave());
  engine().LoadScene("Mainmenu");
  Settle();
  ASSERT_TRUE(ButtonOf("B_Continue").Click());
  Settle();
  EXPECT_EQ(engine().ActiveSceneName(), "Walkway");
  // The final scene name cannot show the route, so the list of loaded scenes is searched for the
  // loading scene.
  EXPECT_NE(std::find(loaded.begin(), loaded.end(), "LoadingScene"), loaded.end());
}

TEST_F(MainMenu, TheBackgroundIsTheEntryOfPosition99) {
  struct Case {
    int value;
    const char* sprite;  // null: none shown
    bool error;
  };
  // With two images, 0 and 1 are the valid indexes. The value 2 is one past the end and -1 lies
  // below the start; both leave the image without a sprite and log an error.
  for (const Case& c : {Case{0, "Dawn", false}, Case{1, "Dusk", false}, Case{2, nullptr, true}, Case{-1, nullptr, true}}) {
    StartMenu();
    // Set by position, not id, and before the first frame, so the background is chosen from this
    // value.
    framework::Variables::Current().SetGlobalIntAtPosition(99, c.value);
    Step();
    const engine::Sprite* shown = Find("Background")->GetComponent<engine::Image>()->sprite.get();
    EXPECT_EQ(shown ? shown->name : std::string("none"), c.sprite ? c.sprite : "none") << c.value;
    // Checked both ways: a valid value must not log the error. The text includes the value, so a
    // line about 2 cannot satisfy the case for -1.
    EXPECT_EQ(Log::Contains("'Background': MainMenuBGSetter has no background " + std::to_string(c.value) +
                            " (it has 2)."),
              c.error);
    game.Stop();
  }
}

TEST_F(MainMenu, ExitAsksTheEngineToQuit) {
  StartMenu();
  Find("Logic")->GetComponent<game::ExitGame>()->Call("ApplicationQuit");
  EXPECT_TRUE(engine().QuitRequested());
}

TEST_F(MainMenu, TheHintShowsWhileTheMainMenuIsOnAndHidesTheCursor) {
  StartMenu();
  // Starts from Always so that the later change to Never can be seen, and so that the first frame
  // proves the cursor is left alone while the menu is off.
  framework::Settings::Current().cursorDisplay = framework::CursorDisplay::Always;
  Step();
  // Reached through the component's own reference, because Find returns null for an inactive
  // object, as the last check of this test uses.
  EXPECT_FALSE(Find("Logic")->GetComponent<game::LastSelectedUI>()->cheattext->activeSelf());
  EXPECT_EQ(framework::Settings::Current().cursorDisplay, framework::CursorDisplay::Always);
  framework::Menus::Find("MainMenu")->TurnOn();
  Step();
  EXPECT_NE(Find("Hint"), nullptr);
  EXPECT_EQ(framework::Settings::Current().cursorDisplay, framework::CursorDisplay::Never);
  framework::Menus::Find("MainMenu")->TurnOff();
  Step();
  EXPECT_EQ(Find("Hint"), nullptr);
}

TEST_F(MainMenu, FixLoadMenuPinsTheSelectionToBack) {
  StartMenu();
  Step();
  Selection().Call("FixLoadMenu");
  Step();
  EXPECT_EQ(Selected(), Find("Back"));
  // FixLoadMenu is not a one-time selection: a later choice of B_NewGame is overridden by the next
  // frame, while fui stays true.
  EventSystem::current()->SetSelected(Find("B_NewGame"));  // navigating away
  Step();
  EXPECT_EQ(Selected(), Find("Back"));
  EXPECT_TRUE(Selection().fui);
}

// The steps build on each other. Sound is selected from _lastselect, then choosing Music
// overwrites _lastselect, and clearing the selection brings Music back. RememberContinue finally
// puts the _continue object, Sound, into _lastselect at once, without a frame in between.
TEST_F(MainMenu, AnotherSceneKeepsWhatWasSelectedAndRemembersContinue) {
  StartGame({{"options.json", Scene("Options", R"(
      {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
      {"name": "Sound", "components": [{"type": "Button"}]},
      {"name": "Music", "components": [{"type": "Button"}]},
      {"name": "Logic", "components": [{"type": "LastSelectedUI", "fields": {
        "_lastselect": "Sound", "_fallback": "Music", "_continue": "Sound"}}]})")}},
            "Options");
  Step();
  EXPECT_EQ(Selected(), Find("Sound"));
  EventSystem::current()->SetSelected(Find("Music"));
  Step();
  EXPECT_EQ(Selection()._lastselect.get(), Find("Music"));
  EventSystem::current()->SetSelected(nullptr);  // the selection was lost: the last one comes back
  Step();
  EXPECT_EQ(Selected(), Find("Music"));
  Selection().Call("RememberContinue");
  EXPECT_EQ(Selection()._lastselect.get(), Find("Sound"));
}

TEST_F(MainMenu, TheFirstSelectionNeedsAnObjectNamedEventSystem) {
  // The scene does have an EventSystem component, but on an object called Interface, so a lookup
  // by object name fails.
  StartGame({{"options.json", Scene("Options", R"(
      {"name": "Interface", "components": [{"type": "EventSystem"}]},
      {"name": "Sound", "components": [{"type": "Button"}]},
      {"name": "Logic", "components": [{"type": "LastSelectedUI", "fields": {"_lastselect": "Sound"}}]})")}},
            "Options");
  const char* line = "'Logic': LastSelectedUI found no event system on 'EventSystem'.";
  Step(60);  // the wait began at the first tick, in frame 1
  EXPECT_EQ(Log::Count(line), 0);
  // Frame 61 is 60 frames after the wait began in frame 1, and that is when the line appears. The
  // 30 frames after it show that it is logged once and not repeated.
  Step();
  EXPECT_EQ(Log::Count(line), 1);
  Step(30);
  EXPECT_EQ(Log::Count(line), 1);
}

}  // namespace
