/*
 * Runs a small game in a temporary directory and uses its preferences store as game code would:
 * set, read and delete typed values, then save, change scene, quit or restart. Results are checked
 * twice over, through the store and in the JSON file it leaves in the data directory. The store
 * reads that file as a run starts, so tests of damaged or leftover files must write them before
 * Start() and look at the log and the directory afterwards. Values set in a run stay in memory
 * until a save, a scene change or the end of the run writes them.
 */
#include "platform/engine/core/preferences.h"

#include <filesystem>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/file_read.h"
#include "platform/engine/core/log.h"
#include "tests/support/temp_game.h"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::Preferences;
using testing_support::TempGame;

// Two scenes, so that a test can leave A for B and see the write this causes. The start scene is
// given by its scene name, not its file name.
const char* kTwoScenes = R"({
  "name": "Prefs", "scenes": ["a.scene.json", "b.scene.json"], "startScene": "A"
})";

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game.Write("a.scene.json", R"({"scene": "A", "objects": []})");
    game.Write("b.scene.json", R"({"scene": "B", "objects": []})");
    gameFile = game.Write("game.json", kTwoScenes);
  }
  // Begins a run and gives the store that belongs to its engine. After game.Stop() a test must
  // call this again and use the new reference, not the old one.
  Preferences& Start() { return game.Start(gameFile).engine().Service<Preferences>(); }
  fs::path File() const { return game.dataDir / Preferences::kFileName; }
  // Parsing throws if the file is absent or malformed, which fails the test, so a caller must
  // first make sure something was written.
  nlohmann::json OnDisk() const { return nlohmann::json::parse(TempGame::Read(File())); }

  TempGame game;
  fs::path gameFile;
};

TEST_F(PreferencesTest, AbsentKeysReadAsTheDefault) {
  Preferences& p = Start();
  // Asking for a key must not create it. Without a default argument, the answer is 0 or empty
  // text.
  EXPECT_FALSE(p.HasKey("hasLaunchedBefore"));
  EXPECT_EQ(p.GetInt("hasLaunchedBefore"), 0);
  EXPECT_EQ(p.GetInt("hasLaunchedBefore", 7), 7);
  EXPECT_EQ(p.GetFloat("volume"), 0.f);
  EXPECT_EQ(p.GetFloat("volume", 0.5f), 0.5f);
  EXPECT_EQ(p.GetString("name"), "");
  EXPECT_EQ(p.GetString("name", "none"), "none");
  EXPECT_FALSE(fs::exists(File()));  // nothing written until something changes
}

TEST_F(PreferencesTest, EachKeyHoldsOneKind) {
  Preferences& p = Start();
  // The kinds are strict: an int is not converted when read as a float, even though 3 would fit.
  // The caller gets its default, just as for an absent key.
  p.SetInt("a", 3);
  p.SetFloat("b", 0.25f);
  p.SetString("c", "hello");
  EXPECT_EQ(p.GetInt("a"), 3);
  EXPECT_EQ(p.GetFloat("b"), 0.25f);
  EXPECT_EQ(p.GetString("c"), "hello");
  // Read as another kind: the default.
  EXPECT_EQ(p.GetFloat("a", -1.f), -1.f);
  EXPECT_EQ(p.GetInt("c", -1), -1);
  // A write of another kind replaces the value and its kind.
  p.SetString("a", "now text");
  EXPECT_EQ(p.GetInt("a", -1), -1);
  EXPECT_EQ(p.GetString("a"), "now text");
}

TEST_F(PreferencesTest, DeleteKeyAndDeleteAll) {
  Preferences& p = Start();
  p.SetInt("a", 1);
  p.SetInt("b", 2);
  p.DeleteKey("a");
  // Deleting a key that was not set does nothing, so callers need not ask HasKey first.
  p.DeleteKey("never there");
  EXPECT_FALSE(p.HasKey("a"));
  EXPECT_TRUE(p.HasKey("b"));
  p.DeleteAll();
  EXPECT_EQ(p.KeyCount(), 0u);
  ASSERT_TRUE(p.Save());
  // An emptied store is still written, with an empty "values" object, so deleted keys do not come
  // back in the next run.
  EXPECT_TRUE(OnDisk()["values"].empty());
}

TEST_F(PreferencesTest, NonFiniteFloatsAreRefused) {
  Preferences& p = Start();
  p.SetFloat("f", 1.f);
  // JSON has no way to write NaN or infinity. Both are refused when set, each with its own log
  // entry, and the earlier 1 stays.
  p.SetFloat("f", std::numeric_limits<float>::quiet_NaN());
  p.SetFloat("f", std::numeric_limits<float>::infinity());
  EXPECT_EQ(p.GetFloat("f"), 1.f);
  EXPECT_EQ(Log::Count("Preferences: 'f' cannot take a non-finite value; ignored."), 2);
}

TEST_F(PreferencesTest, ValuesOutliveTheRun) {
  {
    Preferences& p = Start();
    p.SetInt("postfxEnabled", 1);
    p.SetFloat("volume", 0.75f);
    // Quotes, a backslash and a letter outside ASCII must survive being escaped in JSON and read
    // back.
    p.SetString("name", "Tove \"the\" walker / \\ ü");
  }
  game.Stop();  // teardown writes what is pending
  Preferences& p = Start();
  EXPECT_EQ(p.GetInt("postfxEnabled"), 1);
  EXPECT_EQ(p.GetFloat("volume"), 0.75f);
  EXPECT_EQ(p.GetString("name"), "Tove \"the\" walker / \\ ü");
  // Loading fills the store but must not count as a change, or each run would write the file again
  // for nothing.
  EXPECT_FALSE(p.HasPendingChanges());
}

TEST_F(PreferencesTest, WrittenOnSaveAtSceneChangeAndAtQuit) {
  Preferences& p = Start();
  framework::Runtime& rt = *game.runtime;
  // The value goes 1, 2, 3, one for each occasion, so the number on disk shows which of them wrote
  // it.
  p.SetInt("k", 1);
  EXPECT_FALSE(fs::exists(File()));
  ASSERT_TRUE(p.Save());
  EXPECT_EQ(OnDisk()["values"]["k"]["value"], 1);

  p.SetInt("k", 2);
  rt.engine().LoadScene("B");
  // The scene change and, further down, the quit are requested first; the file is looked at after
  // the step that follows.
  game.Step();
  ASSERT_EQ(rt.engine().ActiveSceneName(), "B");
  EXPECT_EQ(OnDisk()["values"]["k"]["value"], 2);

  p.SetInt("k", 3);
  rt.engine().Quit();
  game.Step();
  EXPECT_EQ(OnDisk()["values"]["k"]["value"], 3);
}

TEST_F(PreferencesTest, FileFormatIsTyped) {
  Preferences& p = Start();
  p.SetInt("i", -4);
  // 1.5 is exact in both float and double, so it can be compared with the JSON number without
  // rounding.
  p.SetFloat("f", 1.5f);
  p.SetString("t", "x");
  ASSERT_TRUE(p.Save());
  const auto j = OnDisk();
  EXPECT_EQ(j["version"], Preferences::kFormatVersion);
  EXPECT_EQ(j["values"]["i"], nlohmann::json({{"type", "int"}, {"value", -4}}));
  EXPECT_EQ(j["values"]["f"], nlohmann::json({{"type", "float"}, {"value", 1.5}}));
  EXPECT_EQ(j["values"]["t"], nlohmann::json({{"type", "text"}, {"value", "x"}}));
}

TEST_F(PreferencesTest, KeysNeverBecomePaths) {
  Preferences& p = Start();
  // Keys that look like paths are only member names inside the one JSON file, and they are stored
  // unchanged.
  p.SetInt("../../escaped", 1);
  p.SetInt("/etc/passwd", 2);
  ASSERT_TRUE(p.Save());
  EXPECT_FALSE(fs::exists(game.root / "escaped"));
  const auto j = OnDisk();
  EXPECT_EQ(j["values"]["../../escaped"]["value"], 1);
  EXPECT_EQ(j["values"]["/etc/passwd"]["value"], 2);
  // Only the store's own file (and nothing else) is in the data directory.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(game.dataDir)) ++files;
  EXPECT_EQ(files, 1);
}

// `name` becomes the last part of the test's name, so it must be unique in the list and hold only
// characters that GoogleTest allows there.
struct CorruptCase {
  const char* name;
  const char* contents;
  const char* problem;  // part of the error line
};

// Valid JSON, but more than a preferences file may hold.
const char* TooLargePreferences() {
  // Static, because the test case keeps just the pointer, which must stay good until the test
  // runs. The padding is spaces, which JSON allows after a value, so nothing but the size can be
  // at fault.
  static const std::string text =
      R"({"version": 1, "values": {}})" + std::string(engine::kMaxPreferencesBytes, ' ');
  return text.c_str();
}

class PreferencesCorrupt : public PreferencesTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(PreferencesCorrupt, IsReportedKeptAsideAndTheStoreStartsEmpty) {
  const CorruptCase& c = GetParam();
  game.Write("data/preferences.json", c.contents);
  Preferences& p = Start();

  EXPECT_EQ(p.KeyCount(), 0u);
  const fs::path aside = game.dataDir / "preferences.json.corrupt-1";
  ASSERT_TRUE(fs::exists(aside));
  EXPECT_EQ(TempGame::Read(aside), c.contents);  // kept as it was
  EXPECT_FALSE(fs::exists(File()));
  // One single error entry must name the file, the problem and the name under which the file was
  // kept; spread over several entries it would not count.
  bool reported = false;
  for (const auto& e : Log::Entries())
    reported |= e.level == engine::LogLevel::Error && e.text.find(File().string()) != std::string::npos &&
                e.text.find(c.problem) != std::string::npos && e.text.find("corrupt-1") != std::string::npos;
  EXPECT_TRUE(reported);

  // The store works on: a fresh file is written, the kept-aside one stays.
  p.SetInt("after", 1);
  ASSERT_TRUE(p.Save());
  EXPECT_EQ(OnDisk()["values"]["after"]["value"], 1);
  EXPECT_TRUE(fs::exists(aside));
}

// The number rows fail for different reasons: 9999999999 is above 2147483647, the largest 32-bit
// int; 1e400 is too large even for a double, so the parser itself stops at it, in column 59; -1e39
// fits a double but not a float, whose limit is about 3.4e38. The size in the last row is written
// out, so it must change along with kMaxPreferencesBytes.
INSTANTIATE_TEST_SUITE_P(
    Preferences, PreferencesCorrupt,
    ::testing::Values(CorruptCase{"Empty", "", "malformed JSON"},
                      CorruptCase{"Truncated", R"({"version": 1, "values": {"a": {"type": "int", "val)", "malformed JSON"},
                      CorruptCase{"NotAnObject", "[1, 2]", "expected an object"},
                      CorruptCase{"UnknownKind", R"({"version": 1, "values": {"a": {"type": "bool", "value": true}}})",
                                  "/values/a/type"},
                      CorruptCase{"IntOutOfRange", R"({"version": 1, "values": {"a": {"type": "int", "value": 9999999999}}})",
                                  "/values/a/value"},
                      CorruptCase{"FractionAsInt", R"({"version": 1, "values": {"a": {"type": "int", "value": 1.5}}})",
                                  "/values/a/value"},
                      CorruptCase{"UnknownVersion", R"({"version": 7, "values": {}})", "/version"},
                      CorruptCase{"NumberBeyondADouble", R"({"version": 1, "values": {"a": {"type": "float", "value": 1e400}}})",
                                  "1:59: malformed JSON: number overflow"},
                      CorruptCase{"FloatBeyondAFloat", R"({"version": 1, "values": {"a": {"type": "float", "value": -1e39}}})",
                                  "/values/a/value: out of range for a float"},
                      CorruptCase{"TooLarge", TooLargePreferences(), "bytes, more than the 1048576"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first run moves its bad file to corrupt-1. The second must find that name taken and use
// corrupt-2, or the player's older data would be lost.
TEST_F(PreferencesTest, ASecondCorruptFileDoesNotReplaceTheFirstKeptAside) {
  game.Write("data/preferences.json", "first {");
  Start();
  game.Stop();
  game.Write("data/preferences.json", "second {");
  Start();
  EXPECT_EQ(TempGame::Read(game.dataDir / "preferences.json.corrupt-1"), "first {");
  EXPECT_EQ(TempGame::Read(game.dataDir / "preferences.json.corrupt-2"), "second {");
}

TEST_F(PreferencesTest, AnInterruptedWriteLeavesThePreviousFile) {
  {
    Preferences& p = Start();
    p.SetInt("kept", 5);
  }
  // Stopping writes the value 5, so a good file exists before the leftover is put beside it.
  game.Stop();
  // A write cut short: its temporary file is left behind, half written.
  game.Write("data/preferences.json.tmp", R"({"version": 1, "values": {"kept": {"type": "int", "va)");
  Preferences& p = Start();
  EXPECT_FALSE(fs::exists(game.dataDir / "preferences.json.tmp"));  // removed as the run starts
  EXPECT_EQ(p.GetInt("kept"), 5);
  // A leftover temporary file is an expected trace of a cut-off write: it is cleared away without
  // an error in the log.
  for (const auto& e : Log::Entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
  p.SetInt("kept", 6);
  ASSERT_TRUE(p.Save());
  EXPECT_EQ(OnDisk()["values"]["kept"]["value"], 6);
  EXPECT_FALSE(fs::exists(game.dataDir / "preferences.json.tmp"));
}

TEST(PreferencesMemoryOnly, WithoutADirectoryNothingIsWritten) {
  // A bare engine with no game has no data directory. Save() still reports success, so callers
  // need no special case, and the values last only as long as the engine.
  engine::Engine e;
  Preferences& p = e.Service<Preferences>();
  p.SetInt("a", 1);
  EXPECT_TRUE(p.Save());
  EXPECT_TRUE(p.FilePath().empty());
  EXPECT_EQ(p.GetInt("a"), 1);
}

}  // namespace
