/*
 * Provides an action that writes an authored true or false to a named preference, going through
 * PreferenceStore so that it shares the store's handling of a missing engine.
 */
#include "src/persistence/action_save_to_preferences.h"

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "src/persistence/preference_store.h"

namespace game {

ActionSaveToPreferences::ActionSaveToPreferences() {
  isDisplayed = true;
  category = framework::kCategoryCustom;
  title = "Preferences: Save to target preference";
  description = "Saves the state (1 for true, 0 for false) to the target preference.";
}

float ActionSaveToPreferences::Run() {
  engine::Log::Info("Setting " + prefname + " to " + (state ? "True" : "False"));
  // The bool becomes a whole number, matching how the other preference keys are held; an earlier
  // value under the same key is replaced.
  PreferenceStore::SetInt(prefname, state ? 1 : 0);
  return 0.f;
}

VQ_ELEMENT(ActionSaveToPreferences) {
  t.Field("prefname", &ActionSaveToPreferences::prefname);
  t.Field("state", &ActionSaveToPreferences::state);
}

}  // namespace game
