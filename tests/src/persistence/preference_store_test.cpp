// The game's preference store: its keys on a fresh install, every operation
// forwarded to the engine's store, and no engine running.

#include "src/persistence/preference_store.h"
#include "tests/src/persistence/preference_fixture.h"

using namespace persistence_testing;

namespace {

TEST_F(PreferenceStoreTest, OnAFreshInstallTheGamesKeysReadZero) {
  game.Start(scene);
  // HasKey is checked as well, since a GetInt of 0 could also be a stored zero.
  for (const char* key : {PreferenceKeys::HAS_LAUNCHED_BEFORE, PreferenceKeys::POSTFX_ENABLED, PreferenceKeys::VSYNC_ENABLED}) {
    EXPECT_FALSE(PreferenceStore::HasKey(key)) << key;
    EXPECT_EQ(PreferenceStore::GetInt(key), 0) << key;
  }
}

TEST_F(PreferenceStoreTest, ForwardsEveryOperationToTheEnginesStore) {
  game.Start(scene);
  // A second way to the same store: values set through PreferenceStore are read back from the
  // engine directly, which shows that they really arrived there.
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
  // The sets and the deletion above left changes to write, so Save has something to clear.
  EXPECT_FALSE(p.HasPendingChanges());
  PreferenceStore::DeleteAll();
  EXPECT_EQ(p.KeyCount(), 0u);
}

// A plain TEST without the fixture, so no game is started: the read gives back the caller's
// default of 3, and the write leaves a log line instead of a value.
TEST(PreferenceStoreWithoutEngine, ReadsTheDefaultAndSaysWritesAreDropped) {
  EXPECT_EQ(PreferenceStore::GetInt("k", 3), 3);
  EXPECT_FALSE(PreferenceStore::HasKey("k"));
  PreferenceStore::SetInt("k", 1);
  EXPECT_TRUE(Log::Contains("PreferenceStore.SetInt: no engine is running; not stored."));
}

}  // namespace
