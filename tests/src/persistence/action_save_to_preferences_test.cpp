// The save-to-preferences action: shown, run and skipped alike, and what it
// stores there in the next run.

#include "src/persistence/action_save_to_preferences.h"
#include "src/persistence/preference_store.h"
#include "tests/src/persistence/preference_fixture.h"

using namespace persistence_testing;

namespace {

// The texts are searched for a key phrase only, so the wording around it may change without
// breaking the test.
TEST_F(PreferenceStoreTest, SaveToPreferencesIsAShownCustomAction) {
  const game::ActionSaveToPreferences a;
  EXPECT_TRUE(a.isDisplayed);
  EXPECT_EQ(a.category, 19);
  EXPECT_NE(a.title.find("preference"), std::string::npos);
  EXPECT_NE(a.description.find("target preference"), std::string::npos);
}

// `list` names the scene object whose action list is used, `skip` chooses Skip over Run, and
// `line` is the exact log text expected once.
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
  // The seed 7 is neither 0 nor 1, so a run that wrote nothing would fail in all four cases,
  // including those that expect 0.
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

// The case's name becomes the test's suffix, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    PreferenceStore, PreferenceStoreRuns,
    ::testing::Values(RunCase{"RunTrue", "Unlock", false, 1, "Setting cinema_unlocked to True"},
                      RunCase{"SkipTrue", "Unlock", true, 1, "Setting cinema_unlocked to True"},
                      RunCase{"RunFalse", "Lock", false, 0, "Setting cinema_unlocked to False"},
                      RunCase{"SkipFalse", "Lock", true, 0, "Setting cinema_unlocked to False"}),
    [](const auto& info) { return std::string(info.param.name); });

// Stop and Start on the same scene make the second run, so the 1 can only come from what the first
// run left in the store.
TEST_F(PreferenceStoreTest, AFlagSetByTheStoryIsThereInTheNextRun) {
  game.Start(scene);
  List("Unlock").Run();
  game.Stop();
  game.Start(scene);
  EXPECT_EQ(PreferenceStore::GetInt("cinema_unlocked"), 1);
}

}  // namespace
