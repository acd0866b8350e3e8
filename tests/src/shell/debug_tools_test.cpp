// The developer tools: the cheat that opens the scene selector, the test
// menu, the forced language, the input watcher, `test` and the scene restart.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/animation/animator.h"
#include "platform/engine/audio/audio.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/registry.h"
#include "platform/engine/presentation/screen.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/dialogue.h"
#include "platform/framework/game_state.h"
#include "platform/framework/menus.h"
#include "platform/framework/options.h"
#include "platform/framework/scene_changer.h"
#include "src/shell/debug_tools.h"
#include "tests/support/registered.h"
#include "tests/support/temp_game.h"

namespace {

using engine::Engine;
using engine::Log;
using engine::SceneObject;
using testing_support::TempGame;

// Pastes both arguments into the JSON as they are. `objects` is a comma-separated list without its
// outer brackets, and the default gives a scene with no objects. A name containing a quote would
// break the text.
std::string Scene(const std::string& name, const std::string& objects = "") {
  return R"({"scene": ")" + name + R"(", "objects": [)" + objects + "]}";
}

// Starts a whole game from JSON written by the test, then lets the test step it. StartGame comes
// first in each test, because the other helpers go through the running game's runtime. `loaded`
// collects the names of scenes as they load, in order.
class DebugTools : public ::testing::Test {
 protected:
  // The scenes (file -> text) and `extra` game keys; the first scene named `start` is shown.
  void StartGame(const std::map<std::string, std::string>& scenes, const std::string& start,
                 const std::string& extra = "") {
    // The map hands out the files sorted by file name, so CheatScenes is listed as loading,
    // mainmenu, select, walkway. The order therefore says nothing about which scene is shown
    // first; startScene names that one.
    std::string list;
    for (const auto& [file, text] : scenes) {
      game.Write(file, text);
      list += (list.empty() ? "\"" : ", \"") + file + "\"";
    }
    // The inner Write runs first and its result tells Start which file to read. `extra` is pasted
    // in as further top-level keys, without a comma of its own in front.
    game.Start(game.Write("game.json", R"({"scenes": [)" + list + R"(], "startScene": ")" + start + "\"" +
                                           (extra.empty() ? "" : ", " + extra) + "}"));
    // Subscribed after Start, so scenes loaded during Start itself are not in the list.
    engine().sceneLoaded.Subscribe([this](const std::string& s) { loaded.push_back(s); });
  }
  void Step(int frames = 1) { game.Step(frames); }
  void Settle() { game.Settle(); }
  Engine& engine() { return game.runtime->engine(); }
  SceneObject* Find(const char* path) { return engine().Find(path); }
  template <class T>
  T& Get(const char* path) {
    // Checks neither step: the object must be findable and must carry a T, or a null pointer is
    // dereferenced. Don't keep the reference across a scene change, which destroys the component
    // behind it.
    return *Find(path)->GetComponent<T>();
  }

  TempGame game;
  std::vector<std::string> loaded;
};

// Each row holds a type name, its fields and its operations. Scene files and Call refer to these
// by string, so renaming one in the code without its registration breaks the scenes and not the
// build.
TEST(DebugToolsRegistry, EveryToolIsRegisteredWithItsFieldsAndOperations) {
  const testing_support::RegisteredType cases[] = {
      {"CheatKode", {"cut"}, {"DingDong"}},
      {"TestingScriptMenu", {"_LoadObject", "_MenuObject", "_BG"}, {}},
      {"LanguageDebugger", {"LanguageIndex"}, {}},
      {"InputTest", {"text"}, {}},
      {"test", {}, {}},
      {"ShietSkriept", {}, {"DINGDONG", "RestartScein"}},
      {"TestingGitPatchFiles", {}, {}},
  };
  for (const auto& c : cases) testing_support::ExpectRegistered(c);
}

// -------------------------------------------------------------- CheatKode

const char* kCheatObjects = R"(
  {"name": "Menus"},
  {"name": "Cheats", "components": [{"type": "CheatKode", "fields": {"cut": "Cheat Cut"}}]},
  {"name": "Cheat Cut", "components": [{"type": "Cutscene", "fields": {"actions": [
    {"type": "ActionLog", "fields": {"text": "The cheat cutscene runs."}}]}}]})";

// _button and _mainMenuButton point to the objects Go and Home by name, so the strings have to
// change together. The Dropdown sits on a child of the Selector.
const char* kSelectorObjects = R"(
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Selector", "components": [{"type": "SceneSelect", "fields": {"_button": "Go", "_mainMenuButton": "Home"}}],
   "children": [{"name": "Scenes", "components": [{"type": "Dropdown", "fields": {"options": ["Mainmenu"]}}]}]},
  {"name": "Go", "components": [{"type": "Button"}]},
  {"name": "Home", "components": [{"type": "Button"}]})";

// LoadingScene has to be in the list even though no test asks for it: the switch to the selector
// and the one back both pass through it. Walkway is an empty place to leave for.
std::map<std::string, std::string> CheatScenes() {
  return {{"mainmenu.json", Scene("Mainmenu", kCheatObjects)},
          {"select.json", Scene("_SceneSelect", kSelectorObjects)},
          {"loading.json", Scene("LoadingScene")},
          {"walkway.json", Scene("Walkway")}};
}

TEST_F(DebugTools, CheatKodeRunsItsCutsceneAtTheFirstTickAndOnEveryDisable) {
  StartGame(CheatScenes(), "Mainmenu");
  const char* line = "The cheat cutscene runs.";
  game::CheatKode& cheat = Get<game::CheatKode>("Cheats");
  EXPECT_EQ(Log::Count(line), 0);
  Step();
  EXPECT_EQ(Log::Count(line), 1);
  // Switching off the whole object counts as a disable just as SetEnabled(false) on the component
  // does below. Each adds one run, which takes the count from 1 to 2 and later to 3.
  cheat.object().SetActive(false);
  EXPECT_EQ(Log::Count(line), 2);
  cheat.object().SetActive(true);  // enabling runs nothing
  Step();
  EXPECT_EQ(Log::Count(line), 2);
  cheat.SetEnabled(false);
  EXPECT_EQ(Log::Count(line), 3);
  // Enabled again so that leaving the scene really has something to disable. With the component
  // already off, the unchanged count of 3 would prove nothing.
  cheat.SetEnabled(true);
  // Leaving the scene destroys it: that disable starts nothing.
  engine().LoadScene("Walkway");
  Settle();
  EXPECT_EQ(Log::Count(line), 3);
  // The cutscene's own object goes away with the scene as well, so a disable that still reached
  // for it could show up here as an error.
  for (const auto& e : Log::Entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
}

TEST_F(DebugTools, DingDongOpensTheSelectorWithTheMouseAndItsButtonLeadsBack) {
  StartGame(CheatScenes(), "Mainmenu");
  framework::Settings& settings = framework::Settings::Current();
  // Both settings start as the opposite of what DingDong should leave, so the checks below can't
  // pass by default.
  settings.inputMethod = framework::InputMethod::KeyboardOrController;
  settings.hideLockedCursor = true;
  Step();
  loaded.clear();
  ASSERT_TRUE(Get<game::CheatKode>("Cheats").Call("DingDong"));
  // Checked before any further frame runs: Menus is out of reach as soon as the call returns, not
  // only once the new scene is up.
  EXPECT_EQ(Find("Menus"), nullptr);
  EXPECT_EQ(settings.inputMethod, framework::InputMethod::MouseAndKeyboard);
  EXPECT_FALSE(settings.hideLockedCursor);
  Settle();
  // The exact list also rules out a second load of either scene. It is cleared before the click so
  // that the way back is checked on its own.
  EXPECT_EQ(loaded, (std::vector<std::string>{"LoadingScene", "_SceneSelect"}));
  loaded.clear();
  ASSERT_TRUE(Get<engine::Button>("Home").Click());
  Settle();
  EXPECT_EQ(loaded, (std::vector<std::string>{"LoadingScene", "Mainmenu"}));
}

// ------------------------------------------------------ TestingScriptMenu

TEST_F(DebugTools, TestingScriptMenuFadesItsTwoSpritesInAndHidesTheMainMenu) {
  // The sprites start at different opacities, 0.2 and 0.6, so the test can tell that each fade
  // begins from its sprite's own value and not from 0. Bg and New game loading are there for the
  // component to find by name.
  StartGame({{"a.json", Scene("A", R"(
      {"name": "Loader", "components": [{"type": "SpriteRenderer", "fields": {"color": [1, 1, 1, 0.2]}}]},
      {"name": "Backdrop", "components": [{"type": "SpriteRenderer", "fields": {"color": [1, 1, 1, 0.6]}}]},
      {"name": "MainMenu"}, {"name": "Bg"}, {"name": "New game loading"},
      {"name": "Tester", "components": [{"type": "TestingScriptMenu", "fields": {"_LoadObject": "Loader", "_BG": "Backdrop"}}]})")}},
            "A");
  auto alpha = [this](const char* o) { return Get<engine::SpriteRenderer>(o).color.a; };
  Step();  // the first tick starts the fades
  EXPECT_FLOAT_EQ(alpha("Loader"), 0.2f);
  EXPECT_EQ(Find("MainMenu"), nullptr);
  const game::TestingScriptMenu& menu = Get<game::TestingScriptMenu>("Tester");
  // After the first tick the two fields no longer refer to Loader and Backdrop but to objects
  // looked up by name. The fades already running stay with the old sprites, which is why the
  // opacity checks keep reading those.
  EXPECT_EQ(menu._BG.get(), Find("Bg"));
  EXPECT_EQ(menu._LoadObject.get(), Find("New game loading"));
  // The menu is switched off, not destroyed: Find no longer returns it, while _MenuObject still
  // refers to an inactive object.
  EXPECT_FALSE(menu._MenuObject->activeSelf());
  // Nine frames are 0.15 s. Loader is then at 0.2 + 0.8 * 0.5 = 0.6 and Backdrop at 0.6 + 0.4 *
  // 0.5 = 0.8, so both take the same time over different distances.
  Step(9);  // half of 0.3 s
  EXPECT_NEAR(alpha("Loader"), 0.6f, 1e-4f);
  EXPECT_NEAR(alpha("Backdrop"), 0.8f, 1e-4f);
  Step(9);
  EXPECT_FLOAT_EQ(alpha("Loader"), 1.f);
  EXPECT_FLOAT_EQ(alpha("Backdrop"), 1.f);
}

TEST_F(DebugTools, TestingScriptMenuWithoutItsObjectsSaysSoAndStillHidesTheMenu) {
  // Covers two different gaps: _LoadObject is not set at all, while _BG names an object that has
  // no SpriteRenderer. Each gets its own line, and neither may keep the menu from being hidden.
  StartGame({{"a.json", Scene("A", R"(
      {"name": "Plain"}, {"name": "MainMenu"},
      {"name": "Tester", "components": [{"type": "TestingScriptMenu", "fields": {"_BG": "Plain"}}]})")}},
            "A");
  Step();
  EXPECT_TRUE(Log::Contains("'Tester': TestingScriptMenu has no _LoadObject."));
  EXPECT_TRUE(Log::Contains("'Tester': TestingScriptMenu found no sprite renderer on 'Plain'."));
  EXPECT_EQ(Find("MainMenu"), nullptr);
}

// ------------------------------------------------------- LanguageDebugger

const char* kLanguages = R"("languages": ["English", "Deutsch", "Francais"])";

TEST_F(DebugTools, LanguageDebuggerSwitchesBackInTheNextFrame) {
  StartGame({{"a.json", Scene("A", R"({"name": "Debug", "components": [{"type": "LanguageDebugger", "fields": {"LanguageIndex": 2}}]})")}},
            "A", kLanguages);
  framework::Options& options = framework::Options::Current();
  Step();
  EXPECT_EQ(options.language(), 2);
  // Every round starts from language 2, so both other languages are tried as a real change.
  for (int chosen : {0, 1}) {
    options.SetLanguage(chosen);  // the settings screen picks another one
    // The choice takes effect at once and lasts until the next frame. The component puts its own
    // language back in its tick rather than blocking SetLanguage.
    EXPECT_EQ(options.language(), chosen);
    Step();
    EXPECT_EQ(options.language(), 2) << chosen;
  }
}

TEST_F(DebugTools, LanguageDebuggerWithAnUnknownIndexSaysSoOnce) {
  StartGame({{"a.json", Scene("A", R"({"name": "Debug", "components": [{"type": "LanguageDebugger", "fields": {"LanguageIndex": 5}}]})")}},
            "A", kLanguages);
  // Valid indexes are 0 to 2. Index 5 leaves the language at 0, and ten frames with a component
  // that acts in each of them must still give a single line.
  Step(10);
  EXPECT_EQ(framework::Options::Current().language(), 0);
  EXPECT_EQ(Log::Count("'Debug': LanguageDebugger: there is no language 5 (the game has 3)."), 1);
}

// -------------------------------------------------------------- InputTest

TEST_F(DebugTools, InputTestShowsWhatWasTypedWhenAKeyWentDown) {
  // The `text` field names the object whose label is written to, here the component's own.
  StartGame({{"a.json", Scene("A", R"({"name": "Watch", "components": [{"type": "TextLabel", "fields": {"text": "-"}},
                                          {"type": "InputTest", "fields": {"text": "Watch"}}]})")}},
            "A");
  input::Devices& devices = game.runtime->input().GetDevices();
  auto shown = [this] { return Get<engine::TextLabel>("Watch").text; };
  Step();
  EXPECT_EQ(shown(), "-");  // nothing went down
  devices.Type("abc");
  Step();
  EXPECT_EQ(shown(), "abc");
  // No new key goes down in this frame, so the label keeps the earlier text. It is not cleared
  // just because nothing was typed.
  Step();
  EXPECT_EQ(shown(), "abc");
  devices.SetKey("Escape", true);  // a key that types nothing
  // A key did go down, so the label is rewritten with what was typed in this frame, which is
  // nothing. This separates "no key" from "a key without text".
  Step();
  EXPECT_EQ(shown(), "");
}

// ------------------------------------------------------------------- test

TEST_F(DebugTools, TestSetsTheSmallScreenAndLogsInteractionPresses) {
  StartGame({{"a.json", Scene("A", R"({"name": "T", "components": [{"type": "test"}]})")}}, "A");
  // Read before any frame has been stepped, so the component has to set the screen while the scene
  // starts and not in its first tick.
  EXPECT_EQ(engine::Screen::currentResolution(), (engine::Resolution{960, 540}));
  EXPECT_TRUE(engine::Screen::fullScreen());
  input::Player& player = game.runtime->input().GetPlayer(0);
  player.DriveAction("InteractionA", true);
  Step(3);  // held: one press
  // A is released and B pressed before the same frame. The release must log nothing, so A stays at
  // the one line from its press.
  player.DriveAction("InteractionA", false);
  player.DriveAction("InteractionB", true);
  Step();
  EXPECT_EQ(Log::Count("InteractionA"), 1);
  EXPECT_EQ(Log::Count("InteractionB"), 1);
}

// ----------------------------------------------------------- ShietSkriept

const char* kRoomAssets = R"("templates": {"SubtitlesUI": {"name": "SubtitlesUI"}},
  "assets": [
    {"type": "AudioClip", "name": "Giggle", "fields": {"length": 2}},
    {"type": "Menu", "name": "Subtitles", "fields": {"source": "Interface", "interfaceObject": "SubtitlesUI",
                                                     "appearType": "WhenSpeechPlays", "fadeSeconds": 0.5}},
    {"type": "AnimatorController", "name": "Doll", "fields": {"layers": [{"name": "Base", "states": [
      {"name": "Idle", "length": 1, "loop": true}, {"name": "PlayingWithDoll", "length": 2}]}]}}])";

// "Doll" is both the scene object and the AnimatorController asset; the controller field means the
// asset. All three components share one object, where DINGDONG has its sound and its animation at
// hand.
const char* kRoomObjects = R"(
  {"name": "Doll", "components": [{"type": "AudioSource", "fields": {"clip": "Giggle"}},
                                  {"type": "Animator", "fields": {"controller": "Doll"}},
                                  {"type": "ShietSkriept"}]})";

TEST_F(DebugTools, DingdongPlaysTheSoundAndTheDollAnimationFromItsStart) {
  StartGame({{"room.json", Scene("Room", kRoomObjects)}}, "Room", kRoomAssets);
  Step();
  engine::Animator& animator = Get<engine::Animator>("Doll");
  ASSERT_TRUE(animator.IsCurrentState(0, "Idle"));
  ASSERT_TRUE(Get<game::ShietSkriept>("Doll").Call("DINGDONG"));
  EXPECT_TRUE(Get<engine::AudioSource>("Doll").isClipPlaying());
  EXPECT_TRUE(animator.IsCurrentState(0, "PlayingWithDoll"));
  // No frame runs between the call and the checks, so the new state must be current at once and
  // stand exactly at its start.
  EXPECT_EQ(animator.NormalizedTime(0), 0.f);
}

TEST_F(DebugTools, RestartScienReloadsTheSceneAndLeavesNoSubtitlesUp) {
  StartGame({{"room.json", Scene("Room", kRoomObjects)}}, "Room", kRoomAssets);
  Step();
  framework::SpeechRequest line;
  line.text = "A long line.";
  line.duration = 10.f;  // game seconds: it still plays after the restart
  framework::DialogueState::Current().Say(line);
  Step();
  framework::Menu* subtitles = framework::Menus::Find("Subtitles");
  ASSERT_TRUE(subtitles->IsOn());
  ASSERT_NE(Find("SubtitlesUI"), nullptr);
  // A Ref turns null when its object is destroyed, which lets the test see that the old Doll is
  // gone. A plain pointer would dangle after the restart.
  const engine::Ref<SceneObject> before = Find("Doll");
  loaded.clear();
  ASSERT_TRUE(before->GetComponent<game::ShietSkriept>()->Call("RestartScein"));  // by name only
  Step();
  // The scene is loaded again directly, with no loading scene in between, and only once.
  EXPECT_EQ(loaded, std::vector<std::string>{"Room"});
  EXPECT_EQ(before.get(), nullptr);
  EXPECT_NE(Find("Doll"), nullptr);
  // Thirty frames make the 0.5 s of the fade, and one more leaves room for the step that finishes
  // it. The menu is a game asset and outlives the restart, so the pointer found earlier can still
  // be asked.
  Step(31);  // the menu's half-second fade
  EXPECT_TRUE(subtitles->IsOff());
  EXPECT_EQ(Find("SubtitlesUI"), nullptr);
}

}  // namespace
