/*
 * Gives each preference test a temporary game with the story scene already written to disk,
 * leaving the test to start the engine on it; List then fetches a named object's action list from
 * the running game.
 */
#pragma once
// The preference tests' shared fixture: a game of one story scene whose two
// action lists set and clear a preference through ActionSaveToPreferences.

#include <string>

#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/core/preferences.h"
#include "platform/engine/core/scene_object.h"
#include "platform/framework/action_list.h"
#include "src/persistence/preference_store.h"
#include "tests/support/temp_game.h"

namespace persistence_testing {

using engine::Log;
using game::PreferenceKeys;
using game::PreferenceStore;
using testing_support::TempGame;

inline constexpr const char* kListScene = R"({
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
  // Call this after game.Start. Neither the found object nor its component is checked for null, so
  // name must be an object of the scene, Unlock or Lock.
  framework::ActionList& List(const char* name) {
    return *game.runtime->engine().Find(name)->GetComponent<framework::ActionList>();
  }
  TempGame game;
  std::filesystem::path scene;
};

}  // namespace persistence_testing
