#pragma once
// The game's one path to the engine's persistent named values, and the table
// of every key and settings variable the game uses.

#include <string>
#include <string_view>

namespace game {

// Preference keys. Each holds a whole number; a key never written reads 0.
struct PreferenceKeys {
  // 1 once the first-launch language choice has been left (written by the language-select menu)
  static constexpr const char* HAS_LAUNCHED_BEFORE = "hasLaunchedBefore";
  // 1 post-processing on, 0 off; set to 1 on the first launch, flipped by TogglePostFX
  static constexpr const char* POSTFX_ENABLED = "postfxEnabled";
  // the engine's vertical-sync count, 0 off, 1 on; set to 1 on the first launch, written by Toggle_VSync
  static constexpr const char* VSYNC_ENABLED = "vsyncEnabled";
  // Besides these: the authored `prefname` of each ActionSaveToPreferences and
  // the `_targetPref` of each CinematicsButton (1 unlocks the extra).
};

// Settings kept in framework global variables (by id) rather than in the store.
struct SettingsVariables {
  static constexpr int RESOLUTION_INDEX = 84;  // int: 0 1280x720, 1 1366x768, 2 1600x900, 3 1920x1080, 4 any other
  static constexpr int FULL_SCREEN = 85;       // bool
  static constexpr int VSYNC_COUNT = 89;       // int: the vertical-sync count
  static constexpr int FIRST_UNLOCKED_EXTRA = 59;  // 59..67: bool-like, 1 when extra 1..9 is unlocked
  static constexpr int LAST_UNLOCKED_EXTRA = 67;
};

// Static operations, each forwarding unchanged to the running engine's
// preference store. Without a running engine reads give the default and
// writes are dropped with an error line.
class PreferenceStore {
 public:
  static int GetInt(std::string_view key, int defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.f);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  static void Save();  // writes pending changes to storage
};

}  // namespace game
