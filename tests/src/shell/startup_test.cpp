// Start-up and scene flow: the input manager and the framework's input
// hooks, the in-game menu loader, the main menu, scene changes and the two
// per-scene fixes.

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/core/registry.h"
#include "platform/engine/presentation/screen.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/characters.h"
#include "platform/framework/constant_id.h"
#include "platform/framework/menus.h"
#include "platform/framework/options.h"
#include "platform/framework/player_input.h"
#include "platform/framework/save_system.h"
#include "platform/framework/scene_changer.h"
#include "src/shell/main_menu.h"
#include "src/shell/scene_fixes.h"
#include "src/shell/scene_flow.h"
#include "src/shell/startup.h"
#include "tests/support/registered.h"
#include "tests/support/temp_game.h"

namespace game {

// Writes another constant identifier at its first tick and first frame
// tick, as a framework component assigning ids at start would.
class StartupTestIdWriter : public engine::Component {
 public:
  void OnFirstTick() override { Write(5); }
  void OnTick() override {
    if (!wrote_) Write(6);
    wrote_ = true;
  }

 private:
  void Write(int id) { object().GetComponent<framework::ConstantID>()->constantID = id; }
  bool wrote_ = false;
};

VQ_COMPONENT(StartupTestIdWriter) {}

}  // namespace game

namespace {

using engine::Engine;
using engine::EventSystem;
using engine::Log;
using engine::SceneObject;
using framework::PlayerControls;
using testing_support::TempGame;

// A scene file with these objects (a JSON array's inside).
std::string Scene(const std::string& name, const std::string& objects = "") {
  return R"({"scene": ")" + name + R"(", "objects": [)" + objects + "]}";
}

// A game of these scenes (file name -> text), the first name started, with `extra` keys.
std::string Game(const std::map<std::string, std::string>& scenes, const std::string& start,
                 const std::string& extra = "") {
  std::string list;
  for (const auto& [file, text] : scenes) list += (list.empty() ? "\"" : ", \"") + file + "\"";
  return R"({"scenes": [)" + list + R"(], "startScene": ")" + start + "\"" + (extra.empty() ? "" : ", " + extra) + "}";
}

const char* kInputManagerTemplate =
    R"("InputManager": {"name": "InputManager", "components": [{"type": "InputManager"}]})";

class Startup : public ::testing::Test {
 protected:
  // Writes the scenes and the game and starts it; remembers every scene loaded from then on.
  void StartGame(const std::map<std::string, std::string>& scenes, const std::string& start,
                 const std::string& extra = "") {
    for (const auto& [file, text] : scenes) game.Write(file, text);
    game.Start(game.Write("game.json", Game(scenes, start, extra)));
    engine().sceneLoaded.Subscribe([this](const std::string& s) { loaded.push_back(s); });
  }
  void Step(int frames = 1) { game.Step(frames); }
  void Settle() { game.Settle(); }
  Engine& engine() { return game.runtime->engine(); }
  SceneObject* Find(const char* path) { return engine().Find(path); }
  input::InputSystem& input() { return game.runtime->input(); }
  static size_t Managers() { return Engine::Current().FindComponents<game::InputManager>(true).size(); }

  TempGame game;
  std::vector<std::string> loaded;
};

TEST(StartupRegistry, EveryComponentIsRegisteredWithItsFieldsAndOperations) {
  const testing_support::RegisteredType cases[] = {
      {"InputManager", {}, {}},
      {"InputManagerLoader", {}, {}},
      {"IngameMenuLoader", {}, {}},
      {"MainMenu_NewGame", {"_actionListAsset"}, {"Execute"}},
      {"MainMenu_Continue", {}, {"Execute"}},
      {"MainMenuBGSetter", {"_images", "_image"}, {}},
      {"ExitGame", {}, {"ApplicationQuit"}},
      {"Continue", {}, {}},
      {"LastSelectedUI", {"_lastselect", "_fallback", "_continue", "fui", "cheattext"},
       {"FindFallBack", "RememberContinue", "FixLoadMenu"}},
      {"ScreneLoader", {}, {"LoadScene"}},
      {"SceneSelect", {"_sceneNameToScene", "_button", "_mainMenuButton", "_loadingText", "_dropdown"}, {}},
      {"ThePathLogic", {}, {"ChangeLoadingScene", "ChangeLoadingSceneToDefault"}},
      {"SkipToNextScene", {}, {}},
      {"ConstantifieTheConstantID", {"_damnThisId", "ARealConstantID"}, {}},
  };
  for (const auto& c : cases) testing_support::ExpectRegistered(c);
  EXPECT_EQ(game::ConstantifieTheConstantID().ARealConstantID, 252948);
  EXPECT_FALSE(game::LastSelectedUI().fui);
}

// ------------------------------------------------------------ input manager

const std::map<std::string, std::string> kWalkScenes = {
    {"walkway.json", Scene("Walkway", R"({"name": "TOVELANDRA", "components": [{"type": "Character"}]})")},
    {"mainmenu.json", Scene("Mainmenu")},
    {"loading.json", Scene("LoadingScene")},
};

TEST_F(Startup, TheInputManagerExistsOnceHoweverManyScenesLoad) {
  StartGame(kWalkScenes, "Walkway", std::string(R"("templates": {)") + kInputManagerTemplate + "}");
  ASSERT_EQ(Managers(), 1u);
  SceneObject* manager = &game::InputManager::Instance()->object();
  EXPECT_EQ(manager->name, "InputManager");
  EXPECT_TRUE(manager->IsKeptAcrossScenes());
  for (const char* scene : {"Mainmenu", "Walkway", "Walkway", "Mainmenu"}) {
    framework::SceneChanger::Current().ChangeScene(scene, false, true);
    Settle();
    EXPECT_EQ(Managers(), 1u) << scene;
    EXPECT_EQ(&game::InputManager::Instance()->object(), manager) << scene;
  }
}

TEST_F(Startup, AnInputManagerAuthoredIntoASceneIsDropped) {
  std::map<std::string, std::string> scenes = kWalkScenes;
  scenes["mainmenu.json"] = Scene("Mainmenu", R"({"name": "Stray", "components": [{"type": "InputManager"}]})");
  StartGame(scenes, "Walkway", std::string(R"("templates": {)") + kInputManagerTemplate + "}");
  engine().LoadScene("Mainmenu");
  Settle();
  EXPECT_EQ(Managers(), 1u);
  EXPECT_EQ(game::InputManager::Instance()->object().name, "InputManager");
  EXPECT_TRUE(Log::Contains("'Stray': an InputManager runs already; this one is dropped."));
}

TEST_F(Startup, AGameWithoutTheTemplateSaysSoAndStillReadsPlayerZero) {
  StartGame(kWalkScenes, "Walkway");
  EXPECT_EQ(Managers(), 0u);
  EXPECT_EQ(Log::Count("InputManagerLoader: the game has no template 'InputManager'; input is read without a manager "
                       "object."),
            1);
  input().GetPlayer(0).DriveAction("InteractionA", true);
  Step();
  EXPECT_TRUE(PlayerControls::Current().ButtonHeld("InteractionA"));
}

struct SceneLoadCase {
  const char* name;
  void (*load)(Engine&);
  friend std::ostream& operator<<(std::ostream& out, const SceneLoadCase& c) { return out << c.name; }
};

const char* OtherScene(const Engine& e) { return e.ActiveSceneName() == "Walkway" ? "Mainmenu" : "Walkway"; }

class StartupHooks : public Startup, public ::testing::WithParamInterface<SceneLoadCase> {};

// Whatever put the hooks back (here ResetHooks), the next scene load points them at player 0 again.
TEST_P(StartupHooks, AreReboundAfterEverySceneLoad) {
  StartGame(kWalkScenes, "Walkway", std::string(R"("templates": {)") + kInputManagerTemplate + "}");
  PlayerControls& before = PlayerControls::Current();
  for (int round = 0; round < 3; ++round) {
    PlayerControls::Current().ResetHooks();
    GetParam().load(engine());
    Settle();
    PlayerControls& controls = PlayerControls::Current();
    EXPECT_EQ(&controls, &before);
    input().GetPlayer(0).DriveAction("InteractionA", true);
    input().Engine().DriveButton("InteractionB", true);
    Step();
    EXPECT_TRUE(controls.ButtonWentDown("InteractionA")) << round;
    EXPECT_TRUE(controls.ButtonHeld("InteractionA")) << round;
    EXPECT_FALSE(controls.ButtonHeld("InteractionB")) << round;  // the engine's own input no longer reaches it
    input().GetPlayer(0).DriveAction("InteractionA", false);
    input().Engine().DriveButton("InteractionB", false);
    Step();
    EXPECT_TRUE(controls.ButtonWentUp("InteractionA")) << round;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Startup, StartupHooks,
    ::testing::Values(SceneLoadCase{"EngineLoad", [](Engine& e) { e.LoadScene(OtherScene(e)); }},
                      SceneLoadCase{"SceneChanger",
                                    [](Engine& e) { framework::SceneChanger::Current().ChangeScene(OtherScene(e)); }},
                      SceneLoadCase{"ReloadOfTheSameScene", [](Engine& e) { e.LoadScene(e.ActiveSceneName()); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Startup, ThePlayerWalksByPlayerZerosAxisFromTheFirstSceneOnAndAfterChanges) {
  StartGame(kWalkScenes, "Walkway", std::string(R"("templates": {)") + kInputManagerTemplate + "}");
  for (int visit = 0; visit < 3; ++visit) {
    if (visit > 0) {
      framework::SceneChanger::Current().ChangeScene("Mainmenu");
      Settle();
      framework::SceneChanger::Current().ChangeScene("Walkway");
      Settle();
    }
    ASSERT_EQ(engine().ActiveSceneName(), "Walkway");
    SceneObject* player = Find("TOVELANDRA");
    const float start = player->transform().position().x;
    input().Engine().DriveAxis("Horizontal", -1.f);  // the engine's own axis: not read
    Step(10);
    EXPECT_EQ(player->transform().position().x, start) << visit;
    input().Engine().DriveAxis("Horizontal", 0.f);
    input().GetPlayer(0).DriveAxis("Horizontal", 1.f);
    Step(10);
    EXPECT_GT(player->transform().position().x, start) << visit;
    input().GetPlayer(0).DriveAxis("Horizontal", 0.f);
    Step(30);
  }
}

// --------------------------------------------------------- in-game menus

TEST_F(Startup, EachSceneWithAMenuLoaderGetsOneFreshCopyOfTheMenus) {
  const std::string loader = R"({"name": "Menu Loader", "components": [{"type": "IngameMenuLoader"}]})";
  StartGame({{"a.json", Scene("A", loader)}, {"b.json", Scene("B", loader)}}, "A",
            R"("templates": {"IngameMenus": {"name": "IngameMenus", "components": [{"type": "Continue"}]}})");
  auto copies = [] { return Engine::Current().FindComponents<game::Continue>(true); };
  Step();
  ASSERT_EQ(copies().size(), 1u);
  EXPECT_EQ(Find("Menu Loader"), nullptr);  // it destroyed its own object
  const engine::Ref<SceneObject> first = &copies().front()->object();
  EXPECT_FALSE(first->IsKeptAcrossScenes());
  for (const char* scene : {"B", "A", "A"}) {
    engine().LoadScene(scene);
    Settle();
    ASSERT_EQ(copies().size(), 1u) << scene;
    EXPECT_EQ(first.get(), nullptr) << scene;  // went with its scene
    EXPECT_EQ(copies().front()->object().name, "IngameMenus");
  }
}

TEST_F(Startup, AMenuLoaderWithoutTheTemplateSaysSoAndGoes) {
  StartGame({{"a.json", Scene("A", R"({"name": "Menu Loader", "components": [{"type": "IngameMenuLoader"}]})")}}, "A");
  Step();
  EXPECT_TRUE(Log::Contains("'Menu Loader': IngameMenuLoader found no template 'IngameMenus'."));
  EXPECT_EQ(Find("Menu Loader"), nullptr);
}

// ------------------------------------------------------------ main menu

// 100 globals with ids 200.. so that position 99 (id 299) is not id 99.
std::string MenuGlobals() {
  std::string list;
  for (int i = 0; i < 100; ++i) list += std::string(i ? ", " : "") + R"({"id": )" + std::to_string(200 + i) + R"(, "type": "int"})";
  return R"("globals": [)" + list + "]";
}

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
  SceneObject* Selected() {
    EventSystem* events = EventSystem::current();
    return events ? events->selected() : nullptr;
  }
  game::LastSelectedUI& Selection() { return *Find("Logic")->GetComponent<game::LastSelectedUI>(); }
  engine::Button& ButtonOf(const char* name) { return *Find(name)->GetComponent<engine::Button>(); }
};

struct SaveCase {
  const char* name;
  int savedSlot;  // -1: none
  bool continueShown;
  friend std::ostream& operator<<(std::ostream& out, const SaveCase& c) { return out << c.name; }
};

class MainMenuSaves : public MainMenu, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(MainMenuSaves, ContinueIsShownAndSelectedOnlyWithTheAutosave) {
  const SaveCase& c = GetParam();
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
  Selection().Call("FindFallBack");
  Step();
  EXPECT_EQ(Selected(), Find("B_NewGame"));
  Step(5);
  EXPECT_EQ(Selected(), Find("B_NewGame"));
}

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
  Step(3);
  EXPECT_EQ(Log::Count("A new game begins."), 1);
  EXPECT_FALSE(Find("EventSystem")->GetComponent<EventSystem>()->enabled());
  EXPECT_EQ(EventSystem::current(), nullptr);
}

TEST_F(MainMenu, ContinueLoadsTheAutosave) {
  StartMenu();
  engine().LoadScene("Walkway");
  Settle();
  ASSERT_TRUE(framework::SaveStore::Current().SaveAutosave());
  engine().LoadScene("Mainmenu");
  Settle();
  ASSERT_TRUE(ButtonOf("B_Continue").Click());
  Settle();
  EXPECT_EQ(engine().ActiveSceneName(), "Walkway");
  EXPECT_NE(std::find(loaded.begin(), loaded.end(), "LoadingScene"), loaded.end());
}

TEST_F(MainMenu, TheBackgroundIsTheEntryOfPosition99) {
  struct Case {
    int value;
    const char* sprite;  // null: none shown
    bool error;
  };
  for (const Case& c : {Case{0, "Dawn", false}, Case{1, "Dusk", false}, Case{2, nullptr, true}, Case{-1, nullptr, true}}) {
    StartMenu();
    framework::Variables::Current().SetGlobalIntAtPosition(99, c.value);
    Step();
    const engine::Sprite* shown = Find("Background")->GetComponent<engine::Image>()->sprite.get();
    EXPECT_EQ(shown ? shown->name : std::string("none"), c.sprite ? c.sprite : "none") << c.value;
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
  framework::Settings::Current().cursorDisplay = framework::CursorDisplay::Always;
  Step();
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
  EventSystem::current()->SetSelected(Find("B_NewGame"));  // navigating away
  Step();
  EXPECT_EQ(Selected(), Find("Back"));
  EXPECT_TRUE(Selection().fui);
}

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
  StartGame({{"options.json", Scene("Options", R"(
      {"name": "Interface", "components": [{"type": "EventSystem"}]},
      {"name": "Sound", "components": [{"type": "Button"}]},
      {"name": "Logic", "components": [{"type": "LastSelectedUI", "fields": {"_lastselect": "Sound"}}]})")}},
            "Options");
  const char* line = "'Logic': LastSelectedUI found no event system on 'EventSystem'.";
  Step(60);  // the wait began at the first tick, in frame 1
  EXPECT_EQ(Log::Count(line), 0);
  Step();
  EXPECT_EQ(Log::Count(line), 1);
  Step(30);
  EXPECT_EQ(Log::Count(line), 1);
}

// ---------------------------------------------------------- scene changes

const std::map<std::string, std::string> kFlowScenes = {
    {"mainmenu.json", Scene("Mainmenu", R"({"name": "Logic", "components": [{"type": "ThePathLogic"}, {"type": "ScreneLoader"}]})")},
    {"walkway.json", Scene("Walkway")},
    {"loading.json", Scene("LoadingScene")},
    {"white.json", Scene("WhiteLoadingScene")},
};

TEST_F(Startup, TheWhiteLoadingSceneShowsUntilItIsSetBack) {
  StartGame(kFlowScenes, "Mainmenu");
  auto logic = [this] { return Find("Logic")->GetComponent<game::ThePathLogic>(); };
  auto change = [this](const char* scene) {
    loaded.clear();
    framework::SceneChanger::Current().ChangeScene(scene);
    Settle();
    return loaded;
  };
  ASSERT_TRUE(logic()->Call("ChangeLoadingScene"));
  EXPECT_EQ(framework::Settings::Current().loadingScene, "WhiteLoadingScene");
  EXPECT_EQ(change("Walkway"), (std::vector<std::string>{"WhiteLoadingScene", "Walkway"}));
  EXPECT_EQ(change("Mainmenu"), (std::vector<std::string>{"WhiteLoadingScene", "Mainmenu"}));
  ASSERT_TRUE(logic()->Call("ChangeLoadingSceneToDefault"));
  EXPECT_EQ(change("Walkway"), (std::vector<std::string>{"LoadingScene", "Walkway"}));
}

TEST_F(Startup, ScreneLoaderGoesStraightThroughTheEngine) {
  StartGame(kFlowScenes, "Mainmenu");
  ASSERT_TRUE(Find("Logic")->GetComponent<game::ScreneLoader>()->Call("LoadScene", {"Walkway"}));
  Settle();
  EXPECT_EQ(loaded, std::vector<std::string>{"Walkway"});
}

class SceneSelector : public Startup {
 protected:
  void StartSelector(int chosen) {
    std::map<std::string, std::string> scenes = kFlowScenes;
    scenes["select.json"] = Scene("_SceneSelect", R"(
      {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
      {"name": "Selector", "components": [{"type": "SceneSelect", "fields": {
          "_button": "Go", "_mainMenuButton": "Home", "_loadingText": "Loading",
          "_sceneNameToScene": [{"name": "Walk", "sceneField": {"m_SceneAsset": "", "m_SceneName": "Walkway"}}]}}],
       "children": [{"name": "Scenes", "components": [{"type": "Dropdown", "fields": {
           "options": ["Walkway", "WhiteLoadingScene"], "value": )" + std::to_string(chosen) + R"(,
           "captionText": "Selector/Scenes/Label"}}],
         "children": [{"name": "Label", "components": [{"type": "Text"}]}]}]},
      {"name": "Go", "components": [{"type": "Button"}]},
      {"name": "Home", "components": [{"type": "Button"}]},
      {"name": "Loading", "active": false})");
    StartGame(scenes, "_SceneSelect");
    Step();
  }
  bool Click(const char* button) { return Find(button)->GetComponent<engine::Button>()->Click(); }
};

TEST_F(SceneSelector, GoesToTheSceneTheDropdownShows) {
  struct Case {
    int chosen;
    std::vector<std::string> scenes;
  };
  for (const Case& c : {Case{0, {"LoadingScene", "Walkway"}}, Case{1, {"LoadingScene", "WhiteLoadingScene"}}}) {
    StartSelector(c.chosen);
    EXPECT_EQ(Find("Selector")->GetComponent<game::SceneSelect>()->_dropdown.get(),
              Find("Selector/Scenes")->GetComponent<engine::Dropdown>());
    ASSERT_TRUE(Click("Go"));
    Settle();
    EXPECT_EQ(loaded, c.scenes) << c.chosen;
    loaded.clear();
    game.Stop();
  }
}

TEST_F(SceneSelector, TheMainMenuButtonShowsTheLoadingTextAndGoesBack) {
  StartSelector(0);
  ASSERT_TRUE(Click("Home"));
  EXPECT_NE(Find("Loading"), nullptr);
  EXPECT_EQ(Find("Selector"), nullptr);
  Settle();
  EXPECT_EQ(loaded, (std::vector<std::string>{"LoadingScene", "Mainmenu"}));
}

// ------------------------------------------------------- per-scene fixes

TEST_F(Startup, SkipToNextSceneCopiesTheVerticalSyncCount) {
  for (int count : {0, 1, 2}) {
    StartGame({{"a.json", Scene("A", R"({"name": "Fix", "components": [{"type": "SkipToNextScene"}]})")}}, "A",
              R"("globals": [{"id": 89, "type": "int", "value": 7}])");
    engine::Screen::SetVSyncCount(count);
    Step(3);
    EXPECT_EQ(framework::Variables::Current().GetGlobalInt(89), count);
    EXPECT_EQ(Log::Count(std::to_string(count)), 1);
    game.Stop();
  }
}

TEST_F(Startup, ConstantifieTheConstantIDWinsOverLaterWrites) {
  struct Case {
    const char* fields;
    int expected;
  };
  for (const Case& c : {Case{"", 252948}, Case{R"(, "fields": {"ARealConstantID": 42})", 42}}) {
    StartGame({{"a.json", Scene("A", R"({"name": "Saved", "components": [
                 {"type": "ConstantID", "fields": {"constantID": 3}},
                 {"type": "StartupTestIdWriter"},
                 {"type": "ConstantifieTheConstantID")" + std::string(c.fields) + "}]}")}},
              "A");
    const auto* id = Find("Saved")->GetComponent<framework::ConstantID>();
    EXPECT_EQ(id->constantID, c.expected);  // written at creation
    Step();
    EXPECT_EQ(id->constantID, 6);  // something else wrote it after the first tick
    Step(6);                       // 0.1 s after the first tick
    EXPECT_EQ(id->constantID, c.expected);
    Step(30);
    EXPECT_EQ(framework::ConstantID::FindObject(c.expected), Find("Saved"));
    game.Stop();
  }
}

TEST_F(Startup, ConstantifieTheConstantIDWithoutAConstantIDSaysSoOnce) {
  StartGame({{"a.json", Scene("A", R"({"name": "Plain", "components": [{"type": "ConstantifieTheConstantID"}]})")}}, "A");
  Step(20);
  EXPECT_EQ(Log::Count("'Plain': ConstantifieTheConstantID has no ConstantID to pin."), 1);
}

}  // namespace
