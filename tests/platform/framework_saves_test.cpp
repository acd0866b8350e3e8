// Save slots: files under the data directory, round trips across runs, and
// what happens to unreadable and half-written saves.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/file_read.h"
#include "platform/engine/core/log.h"
#include "platform/framework/characters.h"
#include "platform/framework/save_system.h"
#include "platform/framework/variables.h"
#include "tests/support/temp_game.h"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using framework::SaveStore;
using framework::Variables;
using nlohmann::json;
using testing_support::TempGame;

// One global of each type, so a round trip covers all four. The tests save values that differ from
// these, so a restored value cannot be mistaken for a starting one.
const char* kGame = R"({
  "scenes": ["a.scene.json", "b.scene.json"], "startScene": "A",
  "globals": [{"id": 1, "type": "int", "value": 0}, {"id": 2, "type": "text", "value": "start"},
              {"id": 3, "type": "bool"}, {"id": 4, "type": "float", "value": 0.5}]
})";
// Door starts active and Lamp inactive, so a test can flip both ways. The constantID is what a
// save files an object under: the player's entry is the one at /objects/7.
const char* kSceneA = R"({
  "scene": "A",
  "locals": [{"id": 1, "type": "int", "value": 10}],
  "objects": [
    {"name": "TOVELANDRA", "components": [{"type": "Character"}, {"type": "ConstantID", "fields": {"constantID": 7}}]},
    {"name": "Door", "components": [{"type": "ConstantID", "fields": {"constantID": 252948}}]},
    {"name": "Lamp", "active": false, "components": [{"type": "ConstantID", "fields": {"constantID": 12}}]}
  ]})";
// Uses local id 1 again with another value and has no objects, so nothing of scene A can be left
// over by chance after a change to B.
const char* kSceneB = R"({"scene": "B", "locals": [{"id": 1, "type": "int", "value": 20}], "objects": []})";

// Looks at error entries alone, so the same words logged at a lower level do not count.
bool LogHasError(const std::string& part) {
  for (const auto& e : Log::Entries())
    if (e.level == engine::LogLevel::Error && e.text.find(part) != std::string::npos) return true;
  return false;
}

// Counts entries, not occurrences: each comparison adds 0 or 1, at any log level.
int LogCountContaining(const std::string& part) {
  int n = 0;
  for (const auto& e : Log::Entries()) n += e.text.find(part) != std::string::npos;
  return n;
}

class FrameworkSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    game.Write("a.scene.json", kSceneA);
    game.Write("b.scene.json", kSceneB);
    gameFile = game.Write("game.json", kGame);
    Start();
  }
  // Called again within a test, this begins another run on the same game file and data directory,
  // which is how saves are read back from disk.
  void Start() { game.Start(gameFile); }
  SaveStore& saves() { return SaveStore::Current(); }
  Variables& vars() { return game.runtime->variables(); }
  engine::Engine& engine() { return game.runtime->engine(); }
  // Also finds inactive objects, such as Lamp before it is switched on. The first match is kept
  // while the walk goes on, and the result is null when no object has the name.
  engine::SceneObject* FindAny(const std::string& name) {
    engine::SceneObject* found = nullptr;
    engine().ForEachObject([&](engine::SceneObject& o) {
      if (!found && o.name == name) found = &o;
    });
    return found;
  }
  // Worked out from dataDir on each call, so it follows a test that changes the directory.
  fs::path SaveFile(int id) const { return game.dataDir / "saves" / SaveStore::FileNameFor(id); }
  void ChangeScene(const std::string& name) {
    engine().LoadScene(name);
    game.Step();
    ASSERT_EQ(engine().ActiveSceneName(), name);
  }
  // A valid save's contents, to be spoilt by a test.
  json ValidSave(int id) {
    // Really writes the slot, so a good file stays there until the test overwrites it. EXPECT is
    // used because ASSERT needs a function that returns void.
    EXPECT_TRUE(saves().Save(id, "x"));
    return json::parse(TempGame::Read(SaveFile(id)));
  }

  TempGame game;
  fs::path gameFile;
};

TEST_F(FrameworkSaves, RoundTripAcrossTwoRuns) {
  vars().SetGlobalInt(1, 5);
  vars().SetGlobalText(2, "saved");
  vars().SetGlobalBool(3, true);
  vars().SetGlobalFloat(4, 0.25f);
  vars().SetLocalInt(1, 42);
  // Both flags are turned against the scene file, so a load that merely rebuilt the scene would
  // get them wrong.
  FindAny("Door")->SetActive(false);
  FindAny("Lamp")->SetActive(true);
  framework::Character* player = framework::Character::Player();
  player->transform().SetPosition({3.f, 1.f, 0.f});
  player->LookLeft();
  ASSERT_TRUE(saves().Save(2, "first"));
  ASSERT_TRUE(saves().Save(2, ""));  // the label is overwritten
  EXPECT_TRUE(Log::Contains("Saves: saved slot 2 (Vellquarin_2.save)."));

  // Changes the state after the save, so the values checked at the end can only come from the
  // file.
  vars().SetGlobalInt(1, 9);
  ChangeScene("B");
  game.Stop();

  Start();  // a new run on the same data directory
  const auto files = saves().SaveFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].id, 2);
  EXPECT_EQ(files[0].label, "");
  EXPECT_EQ(files[0].scene, "A");
  EXPECT_NE(files[0].fileName.find("Vellquarin_2"), std::string::npos);
  ASSERT_FALSE(files[0].screenshotPath.empty());
  // These are the eight bytes a PNG file starts with, so the screenshot is more than an empty
  // placeholder.
  EXPECT_EQ(TempGame::Read(files[0].screenshotPath).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_TRUE(saves().HasSave(2));
  EXPECT_FALSE(saves().HasSave(1));
  EXPECT_EQ(saves().SaveCount(), 1);

  // Loading from B makes the load change scenes as well as restore values.
  ChangeScene("B");
  ASSERT_TRUE(saves().Load(2));
  // Load only starts the work; the scene and values are in place after the next frame, and
  // IsLoading is true in between.
  EXPECT_TRUE(saves().IsLoading());
  game.Step();
  EXPECT_FALSE(saves().IsLoading());
  EXPECT_EQ(engine().ActiveSceneName(), "A");
  EXPECT_EQ(vars().GetGlobalInt(1), 5);
  EXPECT_EQ(vars().GetGlobalText(2), "saved");
  EXPECT_TRUE(vars().GetGlobalBool(3));
  EXPECT_FLOAT_EQ(vars().GetGlobalFloat(4), 0.25f);
  EXPECT_EQ(vars().GetLocalInt(1), 42);
  EXPECT_FALSE(FindAny("Door")->activeSelf());
  EXPECT_TRUE(FindAny("Lamp")->activeSelf());
  // The earlier pointer belonged to the run that was stopped, so the player is looked up again.
  player = framework::Character::Player();
  EXPECT_EQ(player->transform().position(), engine::Vector3(3.f, 1.f, 0.f));
  EXPECT_EQ(player->lookDirection(), engine::Vector3(-1.f, 0.f, 0.f));
  EXPECT_TRUE(Log::Contains("Saves: loaded slot 2 (Vellquarin_2.save)."));
}

TEST_F(FrameworkSaves, LoadingTheSceneShownReloadsIt) {
  vars().SetLocalInt(1, 42);
  ASSERT_TRUE(saves().Save(1, "one"));
  vars().SetLocalInt(1, 0);
  // Door was active when slot 1 was written. Finding it active again, together with the local at
  // 42, shows that the load does not skip a scene that is already open.
  FindAny("Door")->SetActive(false);
  ASSERT_TRUE(saves().Load(1));
  game.Step();
  EXPECT_EQ(vars().GetLocalInt(1), 42);
  EXPECT_TRUE(FindAny("Door")->activeSelf());
}

TEST_F(FrameworkSaves, AutosaveIsIdZero) {
  EXPECT_FALSE(saves().HasSave(0));
  ASSERT_TRUE(saves().SaveAutosave());
  ASSERT_TRUE(saves().Save(3, "three"));
  // Slot 0 is looked up like a numbered slot; only its fixed label and isAutosave set it apart.
  const auto autosave = saves().Find(0);
  ASSERT_TRUE(autosave.has_value());
  EXPECT_TRUE(autosave->isAutosave());
  EXPECT_EQ(autosave->label, "Autosave");
  EXPECT_EQ(autosave->fileName, "Vellquarin_0.save");
  EXPECT_EQ(saves().SaveCount(), 2);
  // Passing false leaves the autosave out of the count, so 2 becomes 1.
  EXPECT_EQ(saves().SaveCount(false), 1);
  vars().SetGlobalInt(1, 77);
  ASSERT_TRUE(saves().LoadAutosave());
  game.Step();
  // Global 1 was still 0 when the autosave was made, so 77 is overwritten.
  EXPECT_EQ(vars().GetGlobalInt(1), 0);
}

TEST_F(FrameworkSaves, BadIdsAndNoDataDirectoryAreRefused) {
  EXPECT_FALSE(saves().Save(-1, "minus"));
  EXPECT_TRUE(LogHasError("Saves: save id -1 is not valid"));
  EXPECT_FALSE(saves().Load(-1));
  EXPECT_FALSE(saves().HasSave(-1));
  EXPECT_FALSE(saves().Load(5));
  EXPECT_TRUE(LogHasError("Saves: there is no readable save 5 to load."));
  EXPECT_FALSE(fs::exists(game.dataDir / "saves"));  // nothing was written for a refused id

  // An empty path starts a run without a data directory. Even a valid id is then refused, and the
  // count is 0 rather than an error.
  game.dataDir.clear();
  Start();
  EXPECT_FALSE(saves().Save(0, "no dir"));
  EXPECT_TRUE(LogHasError("Saves: there is no data directory; nothing saved."));
  EXPECT_EQ(saves().SaveCount(), 0);
}

struct CorruptSave {
  const char* name;
  // Makes the bad file's text from a valid save of slot 1.
  std::string (*spoil)(json valid);
  const char* problem;  // part of the error line
};

class FrameworkSavesCorrupt : public FrameworkSaves, public ::testing::WithParamInterface<CorruptSave> {};

TEST_P(FrameworkSavesCorrupt, IsReportedOnceAndSkippedWithoutTouchingOtherSlots) {
  const CorruptSave& c = GetParam();
  // Slot 1 is saved first for its valid text. Slot 2 is then written through the store, and the
  // bad text goes over slot 1 behind the store's back. The restart makes the new run meet the bad
  // file from disk.
  const std::string bad = c.spoil(ValidSave(1));
  vars().SetGlobalInt(1, 2);
  ASSERT_TRUE(saves().Save(2, "good"));
  game.Write("data/saves/Vellquarin_1.save", bad);
  game.Stop();

  Start();
  // 33 differs from slot 1's 0 and slot 2's 2, so each outcome below can be told apart.
  vars().SetGlobalInt(1, 33);
  const auto files = saves().SaveFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].id, 2);
  EXPECT_FALSE(saves().HasSave(1));
  EXPECT_EQ(saves().SaveCount(), 1);
  EXPECT_TRUE(LogHasError(SaveFile(1).string() + ": "));
  EXPECT_TRUE(LogHasError(c.problem)) << c.problem;
  // SaveFiles, HasSave and SaveCount have each come across the bad file by now, yet it is reported
  // once.
  EXPECT_EQ(LogCountContaining("the save is skipped"), 1);  // however often it is looked at

  EXPECT_FALSE(saves().Load(1));
  game.Step();
  EXPECT_EQ(vars().GetGlobalInt(1), 33);  // nothing changed
  EXPECT_EQ(TempGame::Read(SaveFile(1)), bad);  // nor was the file touched

  ASSERT_TRUE(saves().Load(2));
  game.Step();
  EXPECT_EQ(vars().GetGlobalInt(1), 2);
}

// The rows go from text that does not parse, through a wrong shape or a wrong field, to numbers
// too large for their type. Each names the part of the error that places the problem, and the name
// becomes the test's suffix, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Framework, FrameworkSavesCorrupt,
    ::testing::Values(
        CorruptSave{"Empty", [](json) { return std::string(); }, "malformed JSON"},
        CorruptSave{"Truncated", [](json v) { const std::string s = v.dump(); return s.substr(0, s.size() / 2); },
                    "malformed JSON"},
        CorruptSave{"NotAnObject", [](json) { return std::string("[1, 2, 3]"); }, "expected an object"},
        CorruptSave{"OtherSlotsId", [](json v) { v["id"] = 3; return v.dump(); }, "/id: expected 1"},
        CorruptSave{"NoScene", [](json v) { v.erase("scene"); return v.dump(); }, "/scene"},
        CorruptSave{"UnknownVersion", [](json v) { v["version"] = 99; return v.dump(); }, "/version"},
        CorruptSave{"BadGlobals", [](json v) { v["globals"][0]["type"] = "string"; return v.dump(); }, "/globals/0/type"},
        CorruptSave{"BadObjects", [](json v) { v["objects"]["7"] = 1; return v.dump(); }, "/objects/7"},
        CorruptSave{"BadPlayer", [](json v) { v["player"]["position"] = json::array({1, "x", 0}); return v.dump(); },
                    "/player/position"},
        CorruptSave{"NumberBeyondADouble",
                    [](json v) {
                      v["player"]["position"] = json::array({1, "x", 0});
                      // No double holds 1e400, so dump() cannot write it. The first quoted x in
                      // the dumped text, three characters with its quotes, is replaced by the bare
                      // number instead.
                      std::string s = v.dump();
                      return s.replace(s.find("\"x\""), 3, "1e400");
                    },
                    "malformed JSON: number overflow parsing '1e400'"},
        CorruptSave{"PositionBeyondAFloat", [](json v) { v["player"]["position"] = json::array({1, 0, 1e39}); return v.dump(); },
                    "/player/position/2: out of range for a float"},
        CorruptSave{"VariableBeyondAFloat",
                    [](json v) {
                      // A float ends near 3.4e38, so -1e39 parses as a double but does not fit.
                      // The entry is picked by type, so the order of the globals does not matter.
                      for (json& g : v["globals"])
                        if (g["type"] == "float") g["value"] = -1e39;
                      return v.dump();
                    },
                    "/value: out of range for a float"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameworkSaves, ATooLargeSaveIsRefusedUnreadAndKeptAside) {
  game.Write("data/saves/Vellquarin_1.save", "");
  // One byte over the limit is the smallest size refused. resize_file needs an existing file,
  // hence the empty one written first.
  fs::resize_file(SaveFile(1), engine::kMaxSaveBytes + 1);  // sparse
  // Merely asking about the slot moves the oversized file aside, unlike a malformed one, which
  // stays in place until its slot is saved again.
  EXPECT_FALSE(saves().HasSave(1));
  EXPECT_TRUE(LogHasError("bytes, more than the 16777216"));
  EXPECT_FALSE(fs::exists(SaveFile(1)));
  EXPECT_TRUE(fs::exists(game.dataDir / "saves" / "Vellquarin_1.save.corrupt-1"));
  EXPECT_EQ(saves().SaveCount(), 0);
}

TEST_F(FrameworkSaves, SavingOverAnUnreadableSaveKeepsItAside) {
  game.Write("data/saves/Vellquarin_1.save", "{ half a save");
  // The unreadable text is moved to a .corrupt-1 file before the new save takes the slot, so it is
  // not lost.
  ASSERT_TRUE(saves().Save(1, "fresh"));
  EXPECT_EQ(TempGame::Read(game.dataDir / "saves" / "Vellquarin_1.save.corrupt-1"), "{ half a save");
  ASSERT_TRUE(saves().HasSave(1));
  EXPECT_EQ(saves().Find(1)->label, "fresh");
  EXPECT_EQ(saves().SaveCount(), 1);  // the kept-aside file is not a save
}

TEST_F(FrameworkSaves, AnInterruptedWriteLeavesThePreviousSave) {
  vars().SetGlobalInt(1, 4);
  ASSERT_TRUE(saves().Save(2, "before"));
  const std::string before = TempGame::Read(SaveFile(2));
  // A write cut short left its temporary file behind, half written.
  game.Write("data/saves/Vellquarin_2.save.tmp", before.substr(0, before.size() / 3));
  game.Stop();

  Start();
  EXPECT_FALSE(fs::exists(game.dataDir / "saves" / "Vellquarin_2.save.tmp"));  // removed as the run starts
  ASSERT_EQ(saves().SaveFiles().size(), 1u);
  EXPECT_EQ(saves().Find(2)->label, "before");
  // A leftover temporary file is cleared quietly and not reported as a failure.
  EXPECT_FALSE(LogHasError("Saves:"));
  vars().SetGlobalInt(1, 0);
  ASSERT_TRUE(saves().Load(2));
  game.Step();
  EXPECT_EQ(vars().GetGlobalInt(1), 4);

  // The next save of the slot goes through and clears the leftover.
  ASSERT_TRUE(saves().Save(2, "after"));
  EXPECT_EQ(saves().Find(2)->label, "after");
  EXPECT_FALSE(fs::exists(game.dataDir / "saves" / "Vellquarin_2.save.tmp"));
}

TEST_F(FrameworkSaves, AFailedWriteLeavesThePreviousSave) {
  ASSERT_TRUE(saves().Save(3, "kept"));
  const std::string before = TempGame::Read(SaveFile(3));
  // The slot's file is a link to the save, kept elsewhere: it is never replaced.
  const fs::path elsewhere = game.root / "elsewhere.save";
  // The real save is moved away and a link put under the slot's name. Reading follows the link, so
  // the slot still loads its label, but saving refuses to replace anything but a regular file.
  fs::rename(SaveFile(3), elsewhere);
  fs::create_symlink(elsewhere, SaveFile(3));
  EXPECT_FALSE(saves().Save(3, "lost"));
  EXPECT_TRUE(LogHasError("is not a regular file; it is left as it is); the previous save of slot 3 is unchanged"));
  EXPECT_EQ(TempGame::Read(elsewhere), before);
  EXPECT_TRUE(fs::is_symlink(SaveFile(3)));
  EXPECT_EQ(saves().Find(3)->label, "kept");
}

TEST_F(FrameworkSaves, ASaveOfAMissingSceneIsNotLoaded) {
  json v = ValidSave(1);
  v["scene"] = "Nowhere";
  game.Write("data/saves/Vellquarin_1.save", v.dump());
  vars().SetGlobalInt(1, 8);
  EXPECT_TRUE(saves().HasSave(1));  // readable, just not loadable here
  EXPECT_FALSE(saves().Load(1));
  EXPECT_TRUE(LogHasError("scene 'Nowhere', which the game does not have"));
  // A frame is stepped to show that the refused load left no scene change waiting.
  game.Step();
  EXPECT_EQ(engine().ActiveSceneName(), "A");
  EXPECT_EQ(vars().GetGlobalInt(1), 8);
}

TEST_F(FrameworkSaves, SavedVariablesTheGameNoLongerHasAreLeftOut) {
  vars().SetGlobalInt(1, 6);
  json v = ValidSave(1);
  // The doubled braces build an object from key and value pairs. The game has no global 99, so
  // this entry has nowhere to go.
  v["globals"].push_back({{"id", 99}, {"type", "int"}, {"value", 1}});
  v["globals"][1]["type"] = "int";  // id 2 is text in the game now
  v["globals"][1]["value"] = 3;
  game.Write("data/saves/Vellquarin_1.save", v.dump());
  ASSERT_TRUE(saves().Load(1));
  game.Step();
  EXPECT_EQ(vars().GetGlobalInt(1), 6);
  EXPECT_EQ(vars().GetGlobalText(2), "start");
  EXPECT_EQ(vars().globals().GetVariable(99), nullptr);
  // The two are id 99, which the game lacks, and id 2, whose type no longer matches. Global 1 in
  // the same save is still restored, so one bad fit does not stop the rest.
  EXPECT_TRUE(Log::Contains("Saves: 2 saved variables of slot 1 no longer fit the game and were left as they are."));
}

}  // namespace
