/*
 * Runs whole games in a temporary directory to check how save files reach the load and save
 * screens and come back as game state. The Walk tests let StartGame write a scene and a game file,
 * put saves on disk with SaveWith or by clicking a save button, and then make the screen under
 * test, since pictures are filled in when a screen is made. Where a test loads, variable 1 is
 * changed or reset first, so that its saved value can come back through the load alone. Clicks go
 * through StepWith, which places them inside a frame. The two demo tests use the demo's own
 * template instead of the built scene.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/game_state.h"
#include "platform/framework/menus.h"
#include "platform/framework/player_input.h"
#include "platform/framework/save_system.h"
#include "src/persistence/save_slots.h"
#include "src/shell/ingame_menu.h"
#include "tests/support/globals.h"
#include "tests/support/temp_game.h"

namespace {

using engine::Log;
using engine::SceneObject;
using framework::SaveStore;
using testing_support::TempGame;

// Variable 1 is the story value saves carry; position 113 the menu-open flag.
std::string Globals() { return testing_support::GlobalsList(); }

// A slot row: a button with its picture (authored sprite "Blank").
std::string Row(const std::string& name) {
  // Doubled braces come out of fmt as single ones, so the name fills the one real placeholder. The
  // child must stay named Picture, because the image paths in WalkScene and in Shown end in that
  // name.
  return fmt::format(R"({{"name": "{}", "components": [{{"type": "Button"}}],
    "children": [{{"name": "Picture", "components": [{{"type": "Image", "fields": {{"sprite": "Blank"}}}}]}}]}})",
                     name);
}

// A JSON list of paths "parent/name + suffix".
std::string Rows(const std::string& parent, const std::vector<std::string>& names, const char* suffix) {
  // For example, parent "Load" with names A0 and A1 and suffix "/Picture" gives
  // ["Load/A0/Picture", "Load/A1/Picture"]; no names give [].
  std::string out;
  for (const std::string& n : names)
    out += (out.empty() ? "" : ", ") + fmt::format(R"("{}/{}{}")", parent, n, suffix);
  return "[" + out + "]";
}

// "Walk": the load screen (inactive until shown), and an in-game menu opener
// whose menu holds a save screen of `saveRows` buttons and `saveImages` pictures.
std::string WalkScene(int saveRows = 3, int saveImages = 3) {
  // The load rows count from 0, the autosave's id, while the save rows count from 1. The two
  // counts are separate so that a test can list fewer pictures than buttons. Keep saveImages no
  // larger than saveRows, or the picture paths name rows that are not built.
  std::vector<std::string> load = {"A0", "A1", "A2", "A3"}, save, images;
  for (int i = 1; i <= saveRows; ++i) save.push_back("S" + std::to_string(i));
  for (int i = 1; i <= saveImages; ++i) images.push_back("S" + std::to_string(i));
  std::string loadRows, saveRowsJson;
  for (const auto& n : load) loadRows += (loadRows.empty() ? "" : ", ") + Row(n);
  for (const auto& n : save) saveRowsJson += (saveRowsJson.empty() ? "" : ", ") + Row(n);
  return fmt::format(R"({{"scene": "Walk", "objects": [
    {{"name": "EventSystem", "components": [{{"type": "EventSystem"}}]}},
    {{"name": "Load", "active": false, "components": [{{"type": "LoadScreen", "fields": {{
      "_loadButtons": {}, "_images": {}}}}}, {{"type": "CheckSavesAndDisableLoads"}}], "children": [{}]}},
    {{"name": "Menus", "components": [{{"type": "IngameMenuOpener", "fields": {{"_menu": "Menus/Patterns/Pause"}}}}],
     "children": [{{"name": "Patterns", "active": false, "children": [
       {{"name": "Pause", "active": false, "components": [{{"type": "IngameMenu"}}], "children": [
         {{"name": "Saves", "components": [{{"type": "SaveScreen", "fields": {{"_saveButtons": {}, "_images": {},
            "_ingameMenuGO": "Menus/Patterns/Pause"}}}}], "children": [{}]}}]}}]}}]}}]}})",
                     Rows("Load", load, ""), Rows("Load", load, "/Picture"), loadRows,
                     Rows("Menus/Patterns/Pause/Saves", save, ""), Rows("Menus/Patterns/Pause/Saves", images, "/Picture"), saveRowsJson);
}

class SaveSlots : public ::testing::Test {
 protected:
  // LoadMainMenu gets five entries, one more than the four slot ids, so that a test can see the
  // fifth stay hidden.
  void StartGame(const std::string& walk = WalkScene()) {
    game.Write("walk.json", walk);
    game.Write("game.json", fmt::format(R"({{"scenes": ["walk.json"], "startScene": "Walk",
      "globals": {}, "assets": [
        {{"type": "Sprite", "name": "Blank"}},
        {{"type": "Menu", "name": "LoadMainMenu", "fields": {{"elements": [
          {{"name": "0"}}, {{"name": "1"}}, {{"name": "2"}}, {{"name": "3"}}, {{"name": "4"}}]}}}}]}})",
                                        Globals()));
    Restart();
  }
  // A new run on the same files and data directory.
  void Restart() {
    // Look objects up again after this: a pointer such as a menu or button belongs to the run
    // before.
    game.Start(game.root / "game.json");
    game.Step();
  }
  framework::Runtime& runtime() { return *game.runtime; }
  SaveStore& saves() { return SaveStore::Current(); }
  framework::Variables& vars() { return runtime().variables(); }
  SceneObject* Find(const std::string& path) const { return game.runtime->engine().Find(path); }
  // Saves `id` with variable 1 at `value`.
  void SaveWith(int id, int value) {
    // Leaves variable 1 at value, so a test that loads later must change it first to prove the
    // load. A failed assertion returns from this helper alone, and the test carries on.
    vars().SetGlobalInt(1, value);
    ASSERT_TRUE(saves().Save(id, id == 0 ? "Autosave" : ""));
  }
  // One frame with `during` at its input step, where a script's `call` runs.
  void StepWith(const std::function<void()>& during) {
    // The order matters: during runs after the engine's frame has begun and before input and the
    // frame's updates, so whatever a click starts is already there when the same frame runs.
    runtime().engine().BeginFrame(1.0 / 60.0);
    during();
    runtime().input().BeginFrame(1.0 / 60.0);
    runtime().engine().RunFrame();
  }
  void Click(engine::Button* button) {
    ASSERT_NE(button, nullptr);
    StepWith([&] { button->Click(); });
  }
  engine::Button* ButtonAt(const std::string& path) { return Find(path)->GetComponent<engine::Button>(); }
  // The sprite an image below `under` shows: its name, "Blank" as authored, "" for none.
  static std::string Shown(const SceneObject* under, const std::string& path) {
    // Null is passed along at each stage, so a missing object, child or component ends as "(no
    // image)". That text differs from "", which keeps a wrong path from passing for a picture
    // without a sprite.
    const engine::Transform* t = under ? under->transform().Find(path) : nullptr;
    const engine::Image* image = t ? t->object().GetComponent<engine::Image>() : nullptr;
    const engine::Sprite* s = image ? image->sprite.get() : nullptr;
    return !image ? "(no image)" : s ? s->name : "";
  }
  std::string Shown(const std::string& loadRow) { return Shown(Find("Load"), loadRow + "/Picture"); }
  // Opens the in-game menu by "Menu"; its save screen is made then.
  SceneObject* OpenMenu() {
    // The action is held for one step and then let go, so that a second call counts as a fresh
    // press.
    runtime().input().GetPlayer(0).DriveAction("Menu", true);
    game.Step();
    runtime().input().GetPlayer(0).DriveAction("Menu", false);
    // Look rows up below the returned object, not under the authored Menus/Patterns/Pause path.
    // Callers assert that it is not null before using it.
    return Find("Menus")->GetComponent<game::IngameMenuOpener>()->openMenu();
  }
  // The demo's load screen template, copied into the game's folder.
  bool CopyDemoLoadScreen() {
    // A file that cannot be opened leaves the text empty and the result false. The copy is written
    // even then, which is why callers assert the result before starting the game.
    std::ifstream in(std::filesystem::path(VQ_SOURCE_DIR) / "scenes/demo/templates/load_screen.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    game.Write("templates/load_screen.json", text.str());
    return !text.str().empty();
  }
  // Activates the (inactive) load screen; it is made then.
  void ShowLoadScreen() {
    game.runtime->engine().ForEachObject([](SceneObject& o) {
      if (o.Path() == "Load") o.SetActive(true);
    });
  }

  TempGame game;
};

TEST_F(SaveSlots, LoadScreenShowsSaves0And2InTheirImagesAndButton2LoadsSave2) {
  StartGame();
  SaveWith(0, 10);
  SaveWith(2, 22);
  // A value other than 22 is needed here: the load has to overwrite it for the last check to hold.
  vars().SetGlobalInt(1, 99);
  ShowLoadScreen();
  EXPECT_EQ(Shown("A0"), "Vellquarin_0.png");
  EXPECT_EQ(Shown("A1"), "Blank");
  EXPECT_EQ(Shown("A2"), "Vellquarin_2.png");
  EXPECT_EQ(Shown("A3"), "Blank");
  const engine::Sprite& shot = *Find("Load/A2/Picture")->GetComponent<engine::Image>()->sprite;
  EXPECT_EQ(shot.pixelSize(), engine::Vector2(SaveStore::kScreenshotWidth, SaveStore::kScreenshotHeight));
  EXPECT_EQ(shot.pivot, engine::Vector2(0.5f, 0.5f));
  EXPECT_EQ(std::filesystem::path(shot.file.path), saves().Find(2)->screenshotPath);

  engine::Button* load = ButtonAt("Load/A2");
  StepWith([&] {
    // Checked inside the frame, because the click itself must begin the load; the load then has
    // this frame and the two steps below to finish.
    EXPECT_TRUE(load->Click());
    EXPECT_TRUE(saves().IsLoading());
  });
  game.Step(2);
  EXPECT_FALSE(saves().IsLoading());
  EXPECT_EQ(vars().GetGlobalInt(1), 22);
}

TEST_F(SaveSlots, TheSecondSaveButtonClosesTheMenuAtOnceAndWritesId2OneFrameLater) {
  StartGame();
  SceneObject* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(vars().GetGlobalBoolAtPosition(113));
  vars().SetGlobalInt(1, 7);

  // S2 stands for id 2, as id 0 is the autosave and has no button on this screen. In the click's
  // frame the menu closes and the pause ends, while slot 2 must still be empty.
  Click(menu->transform().Find("Saves/S2")->object().GetComponent<engine::Button>());
  // This is still the click's frame number, because no new frame has begun since StepWith
  // returned.
  const int64_t clicked = runtime().engine().frameCount();
  EXPECT_FALSE(Find("Menus")->GetComponent<game::IngameMenuOpener>()->IsOpen());
  EXPECT_FALSE(vars().GetGlobalBoolAtPosition(113)) << "the menu's closing steps ran";
  EXPECT_FALSE(framework::StateHandler::Current().IsPaused());
  EXPECT_FALSE(saves().HasSave(2));
  game.Step();
  ASSERT_TRUE(saves().HasSave(2));
  EXPECT_EQ(saves().Find(2)->label, "");
  EXPECT_FALSE(saves().HasSave(1));
  // Comparing the whole list proves two things at once: the write came exactly one frame after the
  // click, and it happened once.
  std::vector<int64_t> frames;
  for (const auto& e : Log::Entries())
    if (e.text == "Saves: saved slot 2 (Vellquarin_2.save).") frames.push_back(e.frame);
  EXPECT_EQ(frames, std::vector<int64_t>{clicked + 1});
  EXPECT_FALSE(framework::PlayerControls::Current().frozen);

  // The first screen was made before the save existed, so the menu has to be opened again to get a
  // screen that can show it.
  menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Shown(menu, "Saves/S2/Picture"), "Vellquarin_2.png") << "shown the next time the screen is made";
  EXPECT_EQ(Shown(menu, "Saves/S1/Picture"), "Blank");
}

// A button's id is its zero-based index plus one. With saves 0, 1 and 3, an unshifted screen would
// show the autosave in S1, save 1 in S2 and Blank in S3, so all three checks would fail.
TEST_F(SaveSlots, SaveScreenShowsSlots1To3ShiftedAndNeverTheAutosave) {
  StartGame();
  SaveWith(0, 1);
  SaveWith(1, 1);
  SaveWith(3, 1);
  const SceneObject* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Shown(menu, "Saves/S1/Picture"), "Vellquarin_1.png");
  EXPECT_EQ(Shown(menu, "Saves/S2/Picture"), "Blank");
  EXPECT_EQ(Shown(menu, "Saves/S3/Picture"), "Vellquarin_3.png");
}

// The shorter list decides: three buttons and two pictures give two working pairs.
TEST_F(SaveSlots, ThreeButtonsWithTwoImagesSaveOnlyIds1And2) {
  StartGame(WalkScene(3, 2));
  SceneObject* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  // Counting listeners shows that the third button was never wired, which a click could not tell
  // apart from a listener that does nothing.
  auto listeners = [&](const char* row) {
    return menu->transform().Find(row)->object().GetComponent<engine::Button>()->onClick.ListenerCount();
  };
  EXPECT_EQ(listeners("Saves/S1"), 1u);
  EXPECT_EQ(listeners("Saves/S2"), 1u);
  EXPECT_EQ(listeners("Saves/S3"), 0u);
  // Click runs one frame and the step after it gives a delayed write its chance, so the save count
  // of 0 below is not merely read too early.
  Click(menu->transform().Find("Saves/S3")->object().GetComponent<engine::Button>());
  game.Step();
  EXPECT_TRUE(Find("Menus")->GetComponent<game::IngameMenuOpener>()->IsOpen()) << "the third button does nothing";
  EXPECT_EQ(saves().SaveCount(), 0);
  Click(menu->transform().Find("Saves/S1")->object().GetComponent<engine::Button>());
  game.Step();
  EXPECT_TRUE(saves().HasSave(1));
  EXPECT_EQ(saves().SaveCount(), 1);
}

TEST_F(SaveSlots, CheckItShowsOneLoadEntryPerSave) {
  struct Case {
    std::vector<int> ids;
    std::vector<bool> shown;  // entries "0".."4"
  };
  // Entries are filled from the front by the number of saves, not by id: saves 0 and 2 show
  // entries 0 and 1, and saves 1 to 3 show entries 0 to 2. Entry 4 stays hidden even with all four
  // saves.
  const Case cases[] = {{{}, {false, false, false, false, false}},
                        {{0}, {true, false, false, false, false}},
                        {{0, 2}, {true, true, false, false, false}},
                        {{1, 2, 3}, {true, true, true, false, false}},
                        {{0, 1, 2, 3}, {true, true, true, true, false}}};
  StartGame();
  for (const Case& c : cases) {
    // Saves left from the previous case would raise the count, so the whole directory goes first.
    std::filesystem::remove_all(saves().directory());
    for (int id : c.ids) SaveWith(id, 1);
    framework::Menu* menu = framework::Menus::Find("LoadMainMenu");
    for (framework::MenuElement& e : menu->elements) e.isVisible = !e.isVisible;  // start from the opposite
    // The load screen is never shown in this test, so its component is looked up and called by
    // hand.
    runtime().engine().FindComponent<game::CheckSavesAndDisableLoads>(true)->CheckIt();
    for (int e = 0; e < 5; ++e)
      EXPECT_EQ(menu->GetElement(std::to_string(e))->isVisible, c.shown[size_t(e)])
          << c.ids.size() << " saves, entry " << e;
  }
}

TEST_F(SaveSlots, AnUnreadableSaveOrAMissingPictureLeavesTheAuthoredOne) {
  StartGame();
  SaveWith(0, 1);
  SaveWith(1, 1);
  SaveWith(3, 1);
  // The temporary stream truncates the file and closes at the end of the statement, so the broken
  // text is on disk before the screen reads it. Slot 3 keeps its readable save and loses only the
  // picture, which is the second way a picture can be unavailable.
  std::ofstream(saves().directory() / "Vellquarin_1.save") << "{ not json";
  std::filesystem::remove(saves().directory() / "Vellquarin_3.png");
  // Drops what was logged so far, so that the error count below covers the load screen alone.
  Log::Clear();
  ShowLoadScreen();
  EXPECT_EQ(Shown("A0"), "Vellquarin_0.png");
  EXPECT_EQ(Shown("A1"), "Blank");
  EXPECT_EQ(Shown("A3"), "Blank");
  // Three saves give one error: it belongs to the broken slot 1, while the missing picture of slot
  // 3 adds none.
  int errors = 0;
  for (const auto& e : Log::Entries()) errors += e.level == engine::LogLevel::Error ? 1 : 0;
  EXPECT_EQ(errors, 1) << "the unreadable save is reported once";
}

TEST_F(SaveSlots, SavesSurviveASecondRunOnTheSameDataDirectory) {
  StartGame();
  SceneObject* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  vars().SetGlobalInt(1, 42);
  Click(menu->transform().Find("Saves/S2")->object().GetComponent<engine::Button>());
  game.Step();
  ASSERT_TRUE(saves().HasSave(2));

  // Variable 1 falls back to 0 in the new run, so the 42 read at the end must come from the file
  // on disk.
  Restart();
  EXPECT_EQ(vars().GetGlobalInt(1), 0) << "a fresh run";
  ShowLoadScreen();
  EXPECT_EQ(Shown("A2"), "Vellquarin_2.png");
  Click(ButtonAt("Load/A2"));
  game.Step(3);
  EXPECT_EQ(vars().GetGlobalInt(1), 42);
  EXPECT_EQ(runtime().engine().ActiveSceneName(), "Walk");
}

// An id from 0 to 3 must follow the prefix, with or without an extension. A leading folder is
// ignored, 12 must not be read as slot 1 or 2, and 4 is past the last slot. No match, an empty
// name included, gives nullopt, so it cannot be confused with slot 0.
TEST(SaveSlotPictures, RecognisesASlotOnlyByItsExactIdInTheFileName) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"Vellquarin_0.save", 0}, {"Vellquarin_3.save", 3}, {"Vellquarin_2", 2},
      {"old/Vellquarin_1.save", 1}, {"Vellquarin_12.save", std::nullopt}, {"Vellquarin_4.save", std::nullopt},
      {"Other_2.save", std::nullopt}, {"", std::nullopt}};
  for (const auto& [name, slot] : cases) EXPECT_EQ(game::SaveSlotPictures::SlotOf(name), slot) << name;
}


// The demo's load screen, as the main menu shows it.
TEST_F(SaveSlots, TheDemoLoadScreenShowsAndLoadsTheSlots) {
  ASSERT_TRUE(CopyDemoLoadScreen());
  game.Write("mainmenu.json", R"({"scene": "Mainmenu", "objects": [
    {"name": "EventSystem", "components": [{"type": "EventSystem"}]}]})");
  game.Write("game.json", fmt::format(R"({{"scenes": ["mainmenu.json"], "globals": {},
    "templates": {{"LoadScreen": "templates/load_screen.json"}},
    "assets": [{{"type": "Menu", "name": "LoadMainMenu", "fields": {{"elements": [
      {{"name": "0"}}, {{"name": "1"}}, {{"name": "2"}}, {{"name": "3"}}, {{"name": "4"}}]}}}}]}})",
                                      Globals()));
  // StartGame would write the Walk scene's game.json over this one, so the test goes straight to
  // Restart.
  Restart();
  // Both saves must exist before Instantiate, since the template's pictures are filled in then.
  SaveWith(0, 5);
  SaveWith(2, 6);
  vars().SetGlobalInt(1, 0);

  const auto* t = runtime().engine().FindAsset<engine::Template>("LoadScreen");
  ASSERT_NE(t, nullptr);
  SceneObject* screen = runtime().engine().Instantiate(*t);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(Shown(screen, "Autosave/Picture"), "Vellquarin_0.png");
  // An empty slot in the demo's template has no sprite at all, so the name is empty here, where
  // the Walk rows show Blank.
  EXPECT_EQ(Shown(screen, "Slot1/Picture"), "");
  EXPECT_EQ(Shown(screen, "Slot2/Picture"), "Vellquarin_2.png");
  EXPECT_EQ(Shown(screen, "Slot3/Picture"), "");

  screen->GetComponent<game::CheckSavesAndDisableLoads>()->CheckIt();
  const framework::Menu* menu = framework::Menus::Find("LoadMainMenu");
  EXPECT_TRUE(menu->elements[0].isVisible);
  EXPECT_TRUE(menu->elements[1].isVisible);
  EXPECT_FALSE(menu->elements[2].isVisible);

  game.Step();
  Click(screen->transform().Find("Slot2")->object().GetComponent<engine::Button>());
  game.Step(2);
  // 6 is the value in save 2, while save 0 holds 5, so loading the wrong slot would show.
  EXPECT_EQ(vars().GetGlobalInt(1), 6);
  EXPECT_EQ(runtime().engine().ActiveSceneName(), "Mainmenu");
}

TEST_F(SaveSlots, TheDemoLoadScreensBackButtonHidesIt) {
  ASSERT_TRUE(CopyDemoLoadScreen());
  game.Write("mainmenu.json", R"({"scene": "Mainmenu", "objects": [
    {"name": "EventSystem", "components": [{"type": "EventSystem"}]}, {"template": "LoadScreen"}]})");
  game.Write("game.json", R"({"scenes": ["mainmenu.json"], "templates": {"LoadScreen": "templates/load_screen.json"}})");
  Restart();
  SceneObject* screen = Find("LoadScreen");
  ASSERT_NE(screen, nullptr);
  Click(screen->transform().Find("Back")->object().GetComponent<engine::Button>());
  // Back switches the object off and does not destroy it, so the pointer can still be read here.
  EXPECT_FALSE(screen->activeSelf());
}

}  // namespace
