// Start-up: every component of the start-up and scene flow registered, the
// input manager and the framework's input hooks, and the in-game menu loader.

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/core/registry.h"
#include "platform/framework/characters.h"
#include "platform/framework/menus.h"
#include "platform/framework/player_input.h"
#include "src/shell/main_menu.h"
#include "src/shell/scene_fixes.h"
#include "src/shell/scene_flow.h"
#include "src/shell/startup.h"
#include "tests/src/shell/startup_fixture.h"
#include "tests/support/registered.h"

namespace {

using namespace startup_testing;

// Starts small games from scene texts and checks what stands after each scene load: one input
// manager kept across scenes, framework controls that read player 0 instead of the engine's own
// input, and a fresh copy of the in-game menus per scene. Tests splice this template into the
// game's "templates" object; a game started without it runs with no manager. The usual path is
// StartGame, a load through the engine or the SceneChanger, then Settle. Input is driven after
// that and needs a Step before it can be read. The registry test needs no game.
const char* kInputManagerTemplate =
    R"("InputManager": {"name": "InputManager", "components": [{"type": "InputManager"}]})";

TEST(StartupRegistry, EveryComponentIsRegisteredWithItsFieldsAndOperations) {
  // Each row holds a type name, its field names and its operation names. Scene files and Call
  // refer to them by these strings, so a renamed member has to keep its registered name.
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
  // Built directly, with no engine or scene, so these are the values a component has before a
  // scene file sets any field.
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
  // The address is kept to show later that the very same object survives, not an equal one made
  // anew by each load.
  SceneObject* manager = &game::InputManager::Instance()->object();
  EXPECT_EQ(manager->name, "InputManager");
  EXPECT_TRUE(manager->IsKeptAcrossScenes());
  // Includes a load of the scene that is already active, Walkway after Walkway, as well as changes
  // between the two.
  for (const char* scene : {"Mainmenu", "Walkway", "Walkway", "Mainmenu"}) {
    framework::SceneChanger::Current().ChangeScene(scene, false, true);
    Settle();
    EXPECT_EQ(Managers(), 1u) << scene;
    EXPECT_EQ(&game::InputManager::Instance()->object(), manager) << scene;
  }
}

TEST_F(Startup, AnInputManagerAuthoredIntoASceneIsDropped) {
  std::map<std::string, std::string> scenes = kWalkScenes;
  // Changes a copy, since the other tests share kWalkScenes.
  scenes["mainmenu.json"] = Scene("Mainmenu", R"({"name": "Stray", "components": [{"type": "InputManager"}]})");
  StartGame(scenes, "Walkway", std::string(R"("templates": {)") + kInputManagerTemplate + "}");
  engine().LoadScene("Mainmenu");
  Settle();
  EXPECT_EQ(Managers(), 1u);
  // The names tell the two apart: the manager made from the template at start-up stays, and the
  // later one from the scene goes.
  EXPECT_EQ(game::InputManager::Instance()->object().name, "InputManager");
  EXPECT_TRUE(Log::Contains("'Stray': an InputManager runs already; this one is dropped."));
}

TEST_F(Startup, AGameWithoutTheTemplateSaysSoAndStillReadsPlayerZero) {
  StartGame(kWalkScenes, "Walkway");
  EXPECT_EQ(Managers(), 0u);
  // Counts the line instead of just looking for it, so a repeated message would fail too.
  EXPECT_EQ(Log::Count("InputManagerLoader: the game has no template 'InputManager'; input is read without a manager "
                       "object."),
            1);
  // Player 0 is read through the hooks, which do not depend on a manager object. The driven action
  // shows up only after the next frame.
  input().GetPlayer(0).DriveAction("InteractionA", true);
  Step();
  EXPECT_TRUE(PlayerControls::Current().ButtonHeld("InteractionA"));
}

struct SceneLoadCase {
  // Printed by the operator below, so a failing case shows its name and not raw bytes.
  const char* name;
  // A plain function pointer: the lambdas given for it cannot capture anything, so the engine is
  // passed in.
  void (*load)(Engine&);
  friend std::ostream& operator<<(std::ostream& out, const SceneLoadCase& c) { return out << c.name; }
};

// Gives the one of the two scenes that is not active, so repeated rounds go back and forth:
// Mainmenu, Walkway, Mainmenu.
const char* OtherScene(const Engine& e) { return e.ActiveSceneName() == "Walkway" ? "Mainmenu" : "Walkway"; }

class StartupHooks : public Startup, public ::testing::WithParamInterface<SceneLoadCase> {};

// Whatever put the hooks back (here ResetHooks), the next scene load points them at player 0 again.
TEST_P(StartupHooks, AreReboundAfterEverySceneLoad) {
  StartGame(kWalkScenes, "Walkway", std::string(R"("templates": {)") + kInputManagerTemplate + "}");
  // Compared after each load: the hooks must be bound again on this same object, because a
  // replacement would leave references held elsewhere out of date.
  PlayerControls& before = PlayerControls::Current();
  for (int round = 0; round < 3; ++round) {
    // Undoes the binding made by start-up or by the previous round, so the checks below can pass
    // only if this load binds again.
    PlayerControls::Current().ResetHooks();
    GetParam().load(engine());
    Settle();
    PlayerControls& controls = PlayerControls::Current();
    EXPECT_EQ(&controls, &before);
    input().GetPlayer(0).DriveAction("InteractionA", true);
    // A different button on the other source: if the controls still read the engine's input,
    // InteractionB would be held.
    input().Engine().DriveButton("InteractionB", true);
    Step();
    EXPECT_TRUE(controls.ButtonWentDown("InteractionA")) << round;
    EXPECT_TRUE(controls.ButtonHeld("InteractionA")) << round;
    EXPECT_FALSE(controls.ButtonHeld("InteractionB")) << round;  // the engine's own input no longer reaches it
    // Both are released so that the next round starts with the buttons up. Without this,
    // ButtonWentDown would have no new press to report.
    input().GetPlayer(0).DriveAction("InteractionA", false);
    input().Engine().DriveButton("InteractionB", false);
    Step();
    EXPECT_TRUE(controls.ButtonWentUp("InteractionA")) << round;
  }
}

// The last argument names each test after its case. Google Test needs these names to be unique and
// free of spaces and punctuation.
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
    // Found again on each visit, because coming back to Walkway builds a new player object.
    SceneObject* player = Find("TOVELANDRA");
    const float start = player->transform().position().x;
    input().Engine().DriveAxis("Horizontal", -1.f);  // the engine's own axis: not read
    Step(10);
    // Exact equality is meant: without input from player 0 there must be no movement at all, not
    // just a little.
    EXPECT_EQ(player->transform().position().x, start) << visit;
    input().Engine().DriveAxis("Horizontal", 0.f);
    input().GetPlayer(0).DriveAxis("Horizontal", 1.f);
    Step(10);
    EXPECT_GT(player->transform().position().x, start) << visit;
    // Input state outlives the scene, so an axis left at 1 would have the next visit's player
    // walking before its start position is read.
    input().GetPlayer(0).DriveAxis("Horizontal", 0.f);
    Step(30);
  }
}

// --------------------------------------------------------- in-game menus

TEST_F(Startup, EachSceneWithAMenuLoaderGetsOneFreshCopyOfTheMenus) {
  const std::string loader = R"({"name": "Menu Loader", "components": [{"type": "IngameMenuLoader"}]})";
  StartGame({{"a.json", Scene("A", loader)}, {"b.json", Scene("B", loader)}}, "A",
            R"("templates": {"IngameMenus": {"name": "IngameMenus", "components": [{"type": "Continue"}]}})");
  // Copies are counted by their Continue component, which only the template carries; the scenes
  // hold nothing but the loader.
  auto copies = [] { return Engine::Current().FindComponents<game::Continue>(true); };
  Step();
  ASSERT_EQ(copies().size(), 1u);
  EXPECT_EQ(Find("Menu Loader"), nullptr);  // it destroyed its own object
  // A Ref turns null when its object is destroyed, so it can be tested after the scene is gone,
  // where a raw pointer could not.
  const engine::Ref<SceneObject> first = &copies().front()->object();
  EXPECT_FALSE(first->IsKeptAcrossScenes());
  // The last step reloads A from A, so the old copy has to go even when the scene name stays the
  // same.
  for (const char* scene : {"B", "A", "A"}) {
    engine().LoadScene(scene);
    Settle();
    ASSERT_EQ(copies().size(), 1u) << scene;
    EXPECT_EQ(first.get(), nullptr) << scene;  // went with its scene
    EXPECT_EQ(copies().front()->object().name, "IngameMenus");
  }
}

// The loader removes itself whether or not it could make the menus, so a missing template leaves a
// log line and no leftover object.
TEST_F(Startup, AMenuLoaderWithoutTheTemplateSaysSoAndGoes) {
  StartGame({{"a.json", Scene("A", R"({"name": "Menu Loader", "components": [{"type": "IngameMenuLoader"}]})")}}, "A");
  Step();
  EXPECT_TRUE(Log::Contains("'Menu Loader': IngameMenuLoader found no template 'IngameMenus'."));
  EXPECT_EQ(Find("Menu Loader"), nullptr);
}

}  // namespace
