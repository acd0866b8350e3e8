/*
 * Reads and checks the game's settings, language names and speech lines, and holds the player's
 * choices on top of them. Each reader decodes into a local value, reports problems to the
 * diagnostics and commits only when their number has not grown, so a bad section leaves the
 * earlier data in place. Options copies its starting values from Settings and Languages when
 * constructed; sections read later reach it only through ResetToDefaults. The setters write each
 * choice to the preference store when there is one, and LoadSaved takes the usable ones back.
 */
#include "platform/framework/options.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/engine/core/log.h"
#include "platform/engine/core/preferences.h"
#include "platform/engine/core/scene_file.h"
#include "platform/framework/game_state.h"

namespace framework {

using engine::Log;

namespace {

// These keys name data kept between runs; changing one makes the choice stored under the old key
// go unread.
constexpr const char* kLanguageKey = "framework.language";
constexpr const char* kSubtitlesKey = "framework.subtitles";
constexpr const char* kSpeechKey = "framework.speechVolume";
constexpr const char* kMusicKey = "framework.musicVolume";
constexpr const char* kSfxKey = "framework.sfxVolume";

// NaN fails both comparisons, so it is rejected as well.
bool IsVolume(float v) { return v >= 0.f && v <= 1.f; }

}  // namespace

// ------------------------------------------------------------------ Settings

Settings& Settings::Current() { return engine::Engine::Current().Service<Settings>(); }

bool Settings::Read(const engine::Json& section, const std::string& file, engine::Diagnostics& out) {
  // The diagnostics may already hold problems from other sections, so success is judged by growth
  // from this count, not by emptiness.
  const size_t before = out.size();
  const engine::ReadContext c(file, out, "/settings");
  // Decoding into a copy keeps the live settings whole if a later check fails.
  Settings read = *this;
  if (!engine::Codec<Settings>::Read(section, read, c)) {
    // Adds a general problem only when the codec reported none, so a false result comes with at
    // least one message.
    if (out.size() == before) c.Fail("expected an object of settings");
    return false;
  }
  const std::pair<const char*, float> volumes[] = {{"defaultSpeechVolume", read.defaultSpeechVolume},
                                                   {"defaultMusicVolume", read.defaultMusicVolume},
                                                   {"defaultSfxVolume", read.defaultSfxVolume}};
  for (const auto& [key, value] : volumes)
    if (!IsVolume(value)) c.At(key).Fail("a volume is 0 to 1");
  const std::pair<const char*, float> times[] = {{"loadingSceneSeconds", read.loadingSceneSeconds},
                                                 {"speechSecondsPerCharacter", read.speechSecondsPerCharacter},
                                                 {"speechMinimumSeconds", read.speechMinimumSeconds}};
  // The negated comparison catches NaN along with negative values; isfinite then rules out
  // infinity.
  for (const auto& [key, value] : times)
    if (!(value >= 0.f) || !std::isfinite(value)) c.At(key).Fail("expected seconds, 0 or more");
  // Only the lower bound is checked here; ResetToDefaults clamps the index to the number of
  // languages.
  if (read.defaultLanguage < 0) c.At("defaultLanguage").Fail("a language index is 0 or more");
  if (out.size() != before) return false;
  *this = read;
  return true;
}

// ---------------------------------------------------------------- SpeechLine

std::string SpeechLine::TextIn(int language) const {
  if (language <= 0) return text;
  // Translations start at language 1. With two translations, language 2 reads index 1, while
  // language 3 gives index 2, which is past the end and falls back to the text.
  const size_t at = size_t(language - 1);
  return at < translations.size() && !translations[at].empty() ? translations[at] : text;
}

// ----------------------------------------------------------------- Languages

Languages& Languages::Current() { return engine::Engine::Current().Service<Languages>(); }

std::string Languages::Name(int index) const {
  return index >= 0 && index < Count() ? names_[size_t(index)] : std::string();
}

int Languages::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (names_[size_t(i)] == name) return i;
  return -1;
}

void Languages::SetNames(std::vector<std::string> names) {
  // The list is never left empty, which ResetToDefaults relies on when it clamps to count - 1.
  names_ = names.empty() ? std::vector<std::string>{"English"} : std::move(names);
}

bool Languages::AddLine(SpeechLine line) {
  // The id is copied first because the line is moved from in the same call. When the id is taken,
  // emplace keeps the line already there.
  const int id = line.id;
  return lines_.emplace(id, std::move(line)).second;
}

// The pointer leads into the map, where adding further lines does not move existing ones.
const SpeechLine* Languages::FindLine(int id) const {
  auto it = lines_.find(id);
  return it == lines_.end() ? nullptr : &it->second;
}

std::string Languages::LineText(int id, int language, std::string_view fallback) const {
  const SpeechLine* line = FindLine(id);
  return line ? line->TextIn(language) : std::string(fallback);
}

bool Languages::ReadNames(const engine::Json& section, const std::string& file, engine::Diagnostics& out) {
  const size_t before = out.size();
  const engine::ReadContext c(file, out, "/languages");
  std::vector<std::string> names;
  if (!engine::Codec<std::vector<std::string>>::Read(section, names, c)) return false;
  if (names.empty()) c.Fail("name at least one language");
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) c.At(i).Fail("a language needs a name");
    // Each name is compared with the ones before it, so the problem lands on the repeat: for A, B,
    // A it is reported at index 2.
    for (size_t j = 0; j < i; ++j)
      if (names[j] == names[i]) c.At(i).Fail(fmt::format("\"{}\" is listed twice", names[i]));
  }
  if (out.size() != before) return false;
  SetNames(std::move(names));
  return true;
}

bool Languages::ReadLines(const engine::Json& section, const std::string& file, engine::Engine& engine,
                          engine::Diagnostics& out) {
  const size_t before = out.size();
  engine::TreeBuilder resolver(file, out, &engine);  // resolves the audio clips by name
  engine::ReadContext c(file, out, "/speech");
  // The context only points at the resolver, which therefore has to live until decoding is done.
  c.resolver = &resolver;
  std::vector<SpeechLine> lines;
  if (!engine::Codec<std::vector<SpeechLine>>::Read(section, lines, c)) return false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const engine::ReadContext at = c.At(i);
    // The raw section is asked because a missing id would leave the default 0, which is itself a
    // valid id.
    if (!section[i].contains("id")) at.Fail("a speech line needs an id");
    if (lines[i].id < 0) at.At("id").Fail("an id is 0 or more");
    if (lines[i].translations.size() > 256) at.At("translations").Fail("at most 256 translations");
    // Duplicates are looked for among the earlier lines of this section and, through FindLine,
    // among those added before. AddLine would only return false for them, without a message.
    const bool earlier = std::any_of(lines.begin(), lines.begin() + long(i), [&](const SpeechLine& l) { return l.id == lines[i].id; });
    if (earlier || FindLine(lines[i].id)) at.At("id").Fail(fmt::format("speech line {} is defined twice", lines[i].id));
  }
  if (out.size() != before) return false;
  // Reached only when the whole section passed, so each id is new and AddLine's result can be
  // ignored.
  for (SpeechLine& line : lines) AddLine(std::move(line));
  return true;
}

// ------------------------------------------------------------------- Options

Options::Options(engine::Engine& engine) : engine_(engine) { ResetToDefaults(); }

Options& Options::Current() { return engine::Engine::Current().Service<Options>(); }

void Options::ResetToDefaults() {
  const Settings& s = engine_.Service<Settings>();
  const int count = engine_.Service<Languages>().Count();
  // With three languages a default of 5 becomes 2.
  language_ = std::clamp(s.defaultLanguage, 0, count - 1);
  subtitles_ = s.defaultSubtitles;
  speech_ = s.defaultSpeechVolume;
  music_ = s.defaultMusicVolume;
  sfx_ = s.defaultSfxVolume;
}

std::string Options::languageName() const { return engine_.Service<Languages>().Name(language_); }

void Options::SetLanguage(int index) {
  const int count = engine_.Service<Languages>().Count();
  if (index < 0 || index >= count) {
    Log::Error(fmt::format("Options: there is no language {} (the game has {}).", index, count));
    return;
  }
  language_ = index;
  // The new language is in place and stored before the event is raised, so listeners that ask
  // Options see it.
  if (engine::Preferences* p = engine::Preferences::Find()) p->SetInt(kLanguageKey, index);
  engine_.Service<Events>().languageChanged.Raise(index);
}

void Options::SetSubtitles(bool on) {
  subtitles_ = on;
  if (engine::Preferences* p = engine::Preferences::Find()) p->SetInt(kSubtitlesKey, on ? 1 : 0);
}

float Options::GetVolume(SoundType type) const {
  switch (type) {
    case SoundType::Speech: return speech_;
    case SoundType::Music: return music_;
    case SoundType::SFX: return sfx_;
  }
  return sfx_;
}

void Options::SetVolume(SoundType type, float volume) {
  // Tested before the clamp, whose comparisons would let NaN through.
  if (std::isnan(volume)) return;
  volume = std::clamp(volume, 0.f, 1.f);
  switch (type) {
    case SoundType::Speech: speech_ = volume; return Store(kSpeechKey, volume);
    case SoundType::Music: music_ = volume; return Store(kMusicKey, volume);
    case SoundType::SFX: sfx_ = volume; return Store(kSfxKey, volume);
  }
}

void Options::Store(const char* key, float value) const {
  // Without a preference store the choice still holds, but only for this run.
  if (engine::Preferences* p = engine::Preferences::Find()) p->SetFloat(key, value);
}

void Options::LoadSaved() {
  const engine::Preferences* p = engine::Preferences::Find();
  if (!p) return;
  // A stored value out of range (another game's data, a hand edit) is not taken.
  if (p->HasKey(kLanguageKey)) {
    // The fields are set directly and not through the setters, so loading neither stores the
    // values again nor raises languageChanged.
    const int index = p->GetInt(kLanguageKey, language_);
    if (index >= 0 && index < engine_.Service<Languages>().Count()) language_ = index;
  }
  if (p->HasKey(kSubtitlesKey)) subtitles_ = p->GetInt(kSubtitlesKey, subtitles_ ? 1 : 0) != 0;
  // Each key is paired with the address of its field, so the loop writes straight into the
  // options; a value that is not a volume leaves the field as it was.
  const std::pair<const char*, float*> volumes[] = {{kSpeechKey, &speech_}, {kMusicKey, &music_}, {kSfxKey, &sfx_}};
  for (const auto& [key, value] : volumes)
    if (p->HasKey(key)) {
      const float v = p->GetFloat(key, *value);
      if (IsVolume(v)) *value = v;
    }
}

// ---------------------------------------------------------------- registration

namespace {
// The sections a scene file may hold besides its objects.
[[maybe_unused]] const bool kSpeechSection = [] {
  // Runs while static objects are initialised, through the constant's initialiser; the constant
  // itself is not read.
  engine::AllowSceneSection("speech");
  return true;
}();
}  // namespace

}  // namespace framework

// These names are the keys of the settings section. Settings::Read repeats some of them in its
// problem paths, so a renamed key has to change there too.
VQ_RECORD_FIELDS(framework::Settings) {
  using framework::Settings;
  r.Field("loadingScene", &Settings::loadingScene);
  r.Field("useLoadingScene", &Settings::useLoadingScene);
  r.Field("loadingSceneSeconds", &Settings::loadingSceneSeconds);
  r.Field("defaultLanguage", &Settings::defaultLanguage);
  r.Field("defaultSubtitles", &Settings::defaultSubtitles);
  r.Field("defaultSpeechVolume", &Settings::defaultSpeechVolume);
  r.Field("defaultMusicVolume", &Settings::defaultMusicVolume);
  r.Field("defaultSfxVolume", &Settings::defaultSfxVolume);
  r.Field("inputMethod", &Settings::inputMethod);
  r.Field("hideLockedCursor", &Settings::hideLockedCursor);
  r.Field("cursorDisplay", &Settings::cursorDisplay);
  r.Field("keyboardControlsDialogOptions", &Settings::keyboardControlsDialogOptions);
  r.Field("allowSpeechSkipping", &Settings::allowSpeechSkipping);
  r.Field("speechSecondsPerCharacter", &Settings::speechSecondsPerCharacter);
  r.Field("speechMinimumSeconds", &Settings::speechMinimumSeconds);
  r.Field("freezeTimeWhenPaused", &Settings::freezeTimeWhenPaused);
}

VQ_RECORD_FIELDS(framework::SpeechLine) {
  using framework::SpeechLine;
  r.Field("id", &SpeechLine::id);
  r.Field("text", &SpeechLine::text);
  r.Field("translations", &SpeechLine::translations);
  r.Field("speaker", &SpeechLine::speaker);
  r.Field("audio", &SpeechLine::audio);
}
