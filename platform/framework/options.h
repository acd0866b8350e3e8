#pragma once
// How the game is set up (Settings), what the player chose (Options) and the
// languages with the game's speech lines (Languages). Per-engine services,
// filled by the runtime from the game file's "settings", "languages" and
// "speech" sections (docs/framework.md has the formats).
//
// Options start from the settings' defaults; the ones the player changes
// are kept in the engine's preference store (keys "framework.language",
// "framework.subtitles", "framework.speechVolume", "framework.musicVolume",
// "framework.sfxVolume") and read back at the start of the next run.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/audio/audio.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/framework/sounds.h"

namespace framework {

enum class InputMethod { MouseAndKeyboard, KeyboardOrController, TouchScreen };
enum class CursorDisplay { Always, OnlyWhenPaused, Never };

// The settings manager. Public fields, authored under "settings".
class Settings : public engine::EngineService {
 public:
  explicit Settings(engine::Engine&) {}
  Settings() = default;
  static Settings& Current();

  // scene changes (scene_changer.h)
  std::string loadingScene = "LoadingScene";  // shown between scenes
  bool useLoadingScene = true;
  float loadingSceneSeconds = 0.f;  // real seconds it stays at least (always one frame)
  // the options' starting values
  int defaultLanguage = 0;
  bool defaultSubtitles = true;
  float defaultSpeechVolume = 1.f;  // 0..1
  float defaultMusicVolume = 1.f;
  float defaultSfxVolume = 1.f;
  // input and cursor
  InputMethod inputMethod = InputMethod::MouseAndKeyboard;
  bool hideLockedCursor = false;  // hide the cursor while it is locked
  CursorDisplay cursorDisplay = CursorDisplay::Always;
  bool keyboardControlsDialogOptions = true;
  // speech (dialogue.h)
  bool allowSpeechSkipping = true;
  float speechSecondsPerCharacter = 0.05f;  // game seconds per byte of text, for lines without audio
  float speechMinimumSeconds = 1.5f;
  // pause (game_state.h)
  bool freezeTimeWhenPaused = true;  // pausing sets the time scale to 0

  // Reads the "settings" section; false, with the problems in `out`, when it is bad (nothing changes then).
  bool Read(const engine::Json& section, const std::string& file, engine::Diagnostics& out);
};

// One speech line: its text in language 0 and its translations.
struct SpeechLine {
  int id = 0;
  std::string text;
  std::vector<std::string> translations;  // [i] is language i + 1; empty: untranslated
  std::string speaker;                    // who says it (a name, for reading the file)
  engine::Ref<engine::AudioClip> audio;  // its speech audio

  // Language 0 (or less) the text; k the translation k - 1 when there is
  // one and it is not empty, else the text.
  std::string TextIn(int language) const;
};

class Languages : public engine::EngineService {
 public:
  explicit Languages(engine::Engine&) {}
  static Languages& Current();

  // names, index 0 first; there is always at least one
  int Count() const { return int(names_.size()); }
  const std::vector<std::string>& Names() const { return names_; }
  std::string Name(int index) const;  // "" when out of range
  int IndexOf(std::string_view name) const;  // -1 when there is none
  void SetNames(std::vector<std::string> names);  // an empty list keeps "English"

  // lines
  bool AddLine(SpeechLine line);  // false when the id is taken
  const SpeechLine* FindLine(int id) const;
  // The line's text in `language`; `fallback` when there is no such line.
  std::string LineText(int id, int language, std::string_view fallback) const;
  int LineCount() const { return int(lines_.size()); }

  // Reads "languages" (an array of names) or "speech" (an array of lines);
  // false, with the problems in `out`, when the section is bad (nothing changes then).
  bool ReadNames(const engine::Json& section, const std::string& file, engine::Diagnostics& out);
  bool ReadLines(const engine::Json& section, const std::string& file, engine::Engine& engine, engine::Diagnostics& out);

 private:
  std::vector<std::string> names_ = {"English"};
  std::map<int, SpeechLine> lines_;
};

// The player's options.
class Options : public engine::EngineService {
 public:
  explicit Options(engine::Engine& engine);  // from the settings' defaults
  static Options& Current();

  int language() const { return language_; }
  std::string languageName() const;
  // Switches language and raises languageChanged with the new index (also
  // when it is the current one). Out of range: an error line, no change.
  void SetLanguage(int index);

  bool subtitles() const { return subtitles_; }
  void SetSubtitles(bool on);

  // 0..1; a value outside is clamped, NaN ignored.
  float GetVolume(SoundType type) const;
  void SetVolume(SoundType type, float volume);
  float speechVolume() const { return GetVolume(SoundType::Speech); }
  float musicVolume() const { return GetVolume(SoundType::Music); }
  float sfxVolume() const { return GetVolume(SoundType::SFX); }

  // The settings' defaults again (nothing stored, no event).
  void ResetToDefaults();
  // What an earlier run stored in the preference store (keys it lacks keep their value).
  void LoadSaved();

 private:
  void Store(const char* key, float value) const;

  engine::Engine& engine_;
  int language_ = 0;
  bool subtitles_ = true;
  float speech_ = 1.f, music_ = 1.f, sfx_ = 1.f;
};

}  // namespace framework

VQ_ENUM(framework::InputMethod, MouseAndKeyboard, KeyboardOrController, TouchScreen);
VQ_ENUM(framework::CursorDisplay, Always, OnlyWhenPaused, Never);
VQ_RECORD(framework::Settings);
VQ_RECORD(framework::SpeechLine);
