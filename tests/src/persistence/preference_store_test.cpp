#include "src/persistence/preference_store.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/core/preferences.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/action_list.h"
#include "src/persistence/action_save_to_preferences.h"
#include "src/persistence/eternal_unlockables.h"
#include "tests/support/temp_game.h"

namespace {

using engine::Log;
using game::PreferenceKeys;
using game::PreferenceStore;
using testing_support::TempGame;

const char* kListScene = R"({
  "scene": "Story",
  "objects": [
    {"name": "Unlock", "components": [{"type": "ActionList", "fields": {"actions": [
      {"type": "ActionSaveToPreferences", "fields": {"prefname": "cinema_unlocked", "state": true}}]}}]},
    {"name": "Lock", "components": [{"type": "ActionList", "fields": {"actions": [
      {"type": "ActionSaveToPreferences", "fields": {"prefname": "cinema_unlocked", "state": false}}]}}]}
  ]})";

class PreferenceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { scene = game.Write("story.scene.json", kListScene); }
  framework::ActionList& List(const char* name) {
    return *game.runtime->engine().Find(name)->GetComponent<framework::ActionList>();
  }
  TempGame game;
  std::filesystem::path scene;
};

TEST_F(PreferenceStoreTest, OnAFreshInstallTheGamesKeysReadZero) {
  game.Start(scene);
  for (const char* key : {PreferenceKeys::HAS_LAUNCHED_BEFORE, PreferenceKeys::POSTFX_ENABLED, PreferenceKeys::VSYNC_ENABLED}) {
    EXPECT_FALSE(PreferenceStore::HasKey(key)) << key;
    EXPECT_EQ(PreferenceStore::GetInt(key), 0) << key;
  }
}

TEST_F(PreferenceStoreTest, ForwardsEveryOperationToTheEnginesStore) {
  game.Start(scene);
  engine::Preferences& p = game.runtime->engine().Service<engine::Preferences>();
  PreferenceStore::SetInt("i", 2);
  PreferenceStore::SetFloat("f", 0.5f);
  PreferenceStore::SetString("s", "x");
  EXPECT_EQ(p.GetInt("i"), 2);
  EXPECT_EQ(p.GetFloat("f"), 0.5f);
  EXPECT_EQ(p.GetString("s"), "x");
  EXPECT_EQ(PreferenceStore::GetInt("i"), 2);
  EXPECT_EQ(PreferenceStore::GetFloat("f"), 0.5f);
  EXPECT_EQ(PreferenceStore::GetString("s"), "x");
  EXPECT_EQ(PreferenceStore::GetInt("absent", 4), 4);
  EXPECT_EQ(PreferenceStore::GetFloat("absent", 1.5f), 1.5f);
  EXPECT_EQ(PreferenceStore::GetString("absent", "d"), "d");
  PreferenceStore::DeleteKey("i");
  EXPECT_FALSE(p.HasKey("i"));
  PreferenceStore::Save();
  EXPECT_FALSE(p.HasPendingChanges());
  PreferenceStore::DeleteAll();
  EXPECT_EQ(p.KeyCount(), 0u);
}

TEST(PreferenceStoreWithoutEngine, ReadsTheDefaultAndSaysWritesAreDropped) {
  EXPECT_EQ(PreferenceStore::GetInt("k", 3), 3);
  EXPECT_FALSE(PreferenceStore::HasKey("k"));
  PreferenceStore::SetInt("k", 1);
  EXPECT_TRUE(Log::Contains("PreferenceStore.SetInt: no engine is running; not stored."));
}

TEST_F(PreferenceStoreTest, SaveToPreferencesIsAShownCustomAction) {
  const game::ActionSaveToPreferences a;
  EXPECT_TRUE(a.isDisplayed);
  EXPECT_EQ(a.category, 19);
  EXPECT_NE(a.title.find("preference"), std::string::npos);
  EXPECT_NE(a.description.find("target preference"), std::string::npos);
}

struct RunCase {
  const char* name;
  const char* list;
  bool skip;
  int value;
  const char* line;
};

class PreferenceStoreRuns : public PreferenceStoreTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(PreferenceStoreRuns, RunAndSkipBothSetTheFlagAndSayIt) {
  const RunCase& c = GetParam();
  game.Start(scene);
  PreferenceStore::SetInt("cinema_unlocked", 7);
  framework::ActionList& list = List(c.list);
  if (c.skip)
    list.Skip();
  else
    list.Run();
  EXPECT_FALSE(list.IsRunning());  // no wait
  EXPECT_EQ(PreferenceStore::GetInt("cinema_unlocked"), c.value);
  EXPECT_EQ(Log::Count(c.line), 1);
}

INSTANTIATE_TEST_SUITE_P(
    PreferenceStore, PreferenceStoreRuns,
    ::testing::Values(RunCase{"RunTrue", "Unlock", false, 1, "Setting cinema_unlocked to True"},
                      RunCase{"SkipTrue", "Unlock", true, 1, "Setting cinema_unlocked to True"},
                      RunCase{"RunFalse", "Lock", false, 0, "Setting cinema_unlocked to False"},
                      RunCase{"SkipFalse", "Lock", true, 0, "Setting cinema_unlocked to False"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferenceStoreTest, AFlagSetByTheStoryIsThereInTheNextRun) {
  game.Start(scene);
  List("Unlock").Run();
  game.Stop();
  game.Start(scene);
  EXPECT_EQ(PreferenceStore::GetInt("cinema_unlocked"), 1);
}

// ------------------------------------------------------------- unlockables

std::string UnlockablesGame(TempGame& game, const std::vector<int>& unlocked) {
  std::string globals;
  for (int id = 59; id <= 67; ++id) {
    const bool on = std::find(unlocked.begin(), unlocked.end(), id) != unlocked.end();
    globals += (globals.empty() ? "" : ", ") + std::string(R"({"id": )") + std::to_string(id) +
               R"(, "type": "int", "value": )" + (on ? "1" : "0") + "}";
  }
  std::string objects, fields;
  for (int i = 1; i <= 9; ++i) {
    const std::string n = std::to_string(i);
    objects += R"({"name": "S)" + n + R"(", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "Grey"}}]},)";
    objects += R"({"name": "K)" + n + R"(", "components": [{"type": "SpriteRenderer", "enabled": false}]},)";
    fields += R"("s)" + n + R"(": "S)" + n + R"(", "k)" + n + R"(": "K)" + n + R"(", )";
  }
  game.Write("extras.scene.json", R"({"scene": "Extras",
    "assets": [{"type": "Sprite", "name": "Grey", "fields": {"color": "#808080"}},
               {"type": "Sprite", "name": "Green", "fields": {"color": "#00ff00"}}],
    "objects": [)" + objects + R"(
      {"name": "Board", "components": [{"type": "EternalUnlockables", "fields": {)" + fields +
                                        R"("greensprite": "Green"}}]}]})");
  return game.Write("game.json", R"({"scenes": ["extras.scene.json"], "globals": [)" + globals + "]}").string();
}

TEST(PreferenceUnlockables, MarkExactlyTheEntriesWhoseVariableIsOne) {
  TempGame game;
  game.Start(UnlockablesGame(game, {59, 67}));
  engine::Engine& e = game.runtime->engine();
  game.Step();
  for (int i = 1; i <= 9; ++i) {
    const bool unlocked = i == 1 || i == 9;
    const auto* mark = e.Find("S" + std::to_string(i))->GetComponent<engine::SpriteRenderer>();
    const auto* extra = e.Find("K" + std::to_string(i))->GetComponent<engine::SpriteRenderer>();
    EXPECT_EQ(mark->sprite.get()->name, unlocked ? "Green" : "Grey") << i;
    EXPECT_EQ(extra->enabled(), unlocked) << i;
  }
}

TEST(PreferenceUnlockables, DecideOnceAtTheFirstTick) {
  TempGame game;
  game.Start(UnlockablesGame(game, {}));
  game.Step();
  game.runtime->variables().SetGlobalInt(63, 1);
  game.Step(3);
  const auto* mark = game.runtime->engine().Find("S5")->GetComponent<engine::SpriteRenderer>();
  EXPECT_EQ(mark->sprite.get()->name, "Grey");
}

}  // namespace
