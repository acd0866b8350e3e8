/*
 * Holds typed values in memory and mirrors them to one JSON file. Setting a directory first saves
 * to the old one, then clears the store, removes leftover temporaries and loads the new file.
 * Loading is all or nothing: the first problem sends the whole file to KeepAside and the store
 * stays empty. Setters and deletions only mark the store dirty; Save does the writing and is
 * reached from directory changes, scene unloading, a quitting frame and destruction.
 */
#include "platform/engine/core/preferences.h"

#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/file_read.h"
#include "platform/engine/core/files.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_file.h"

namespace engine {

namespace {

using Json = nlohmann::json;

const char* KindName(const Preferences::Value& v) {
  // The cases follow the order of the alternatives in Preferences::Value, and the names must match
  // those ReadValue accepts; reordering the variant would mislabel saved values.
  switch (v.index()) {
    case 0: return "int";
    case 1: return "float";
    default: return "text";
  }
}

Json ToJson(const Preferences::Value& v) {
  Json entry = {{"type", KindName(v)}};
  std::visit([&](const auto& x) { entry["value"] = x; }, v);
  return entry;
}

// One entry of the file, read as a record: {"type": ..., "value": ...}.
struct PreferenceEntry {
  std::string type;
  // Stays raw JSON until `type` says how to read it.
  Json value;
};

}  // namespace
}  // namespace engine

VQ_RECORD(engine::PreferenceEntry);
VQ_RECORD_FIELDS(engine::PreferenceEntry) {
  r.Field("type", &engine::PreferenceEntry::type).Field("value", &engine::PreferenceEntry::value);
}

namespace engine {
namespace {

// One entry's value by its kind; false (with the problem recorded) when it does not fit.
bool ReadValue(const Json& j, const PreferenceEntry& entry, Preferences::Value& out, const ReadContext& c) {
  // `j` is the raw entry that `entry` was read from; it is checked here for both members being
  // present.
  if (!j.is_object() || !j.contains("type") || !j.contains("value")) {
    c.Fail("expected {\"type\": ..., \"value\": ...}");
    return false;
  }
  // Problems with the value are reported under its own place in the file, not the entry's.
  const ReadContext at = c.At("value");
  if (entry.type == "int") {
    int v = 0;
    if (!Codec<int>::Read(entry.value, v, at)) return false;
    out = v;
  } else if (entry.type == "float") {
    float v = 0.f;
    if (!Codec<float>::Read(entry.value, v, at)) return false;
    if (!std::isfinite(v)) return at.Fail("expected a finite number"), false;
    out = v;
  } else if (entry.type == "text") {
    std::string v;
    if (!Codec<std::string>::Read(entry.value, v, at)) return false;
    out = std::move(v);
  } else {
    c.At("type").Fail("expected \"int\", \"float\" or \"text\"");
    return false;
  }
  return true;
}

}  // namespace

Preferences::~Preferences() { Save(); }

Preferences* Preferences::Find() {
  Engine* e = Engine::TryCurrent();
  return e ? &e->Service<Preferences>() : nullptr;
}

std::filesystem::path Preferences::FilePath() const {
  return directory_.empty() ? std::filesystem::path() : directory_ / kFileName;
}

void Preferences::SetDirectory(const std::filesystem::path& directory) {
  // Setting the same directory again does not reread the file, so unsaved changes survive.
  if (directory == directory_) return;
  // Must come before directory_ changes, because Save takes its destination from it.
  Save();
  directory_ = directory;
  // A block left by an unmovable file applied to the previous directory only.
  writable_ = true;
  if (directory_.empty()) return;  // memory only from now on, with what it holds
  // Values gathered while memory only are dropped here too, since Save writes nothing without a
  // directory.
  values_.clear();
  dirty_ = false;
  // What a write cut short left behind is never read; it goes before anything else.
  RemoveLeftoverTemporaries(directory_, [](std::string_view target) { return target == kFileName; });
  ReadFile();
}

void Preferences::ReadFile() {
  const std::filesystem::path file = FilePath();
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;  // a fresh install
  std::string text;
  if (const ReadProblem problem = ReadRegularFile(file, kMaxPreferencesBytes, text))
    return KeepAside(fmt::format("{}: {}", file.string(), problem.text));

  Diagnostics problems;
  const std::optional<Json> root = ParseJson(text, file.string(), problems);
  if (!root) return KeepAside(problems.front().Text());
  const ReadContext c(file.string(), problems);
  if (!root->is_object() || !root->contains("values")) {
    c.Fail("expected an object with \"values\"");
    return KeepAside(problems.front().Text());
  }
  // A file without a version is taken to be in the current format.
  int version = kFormatVersion;
  if (root->contains("version") && !Codec<int>::Read((*root)["version"], version, c.At("version")))
    return KeepAside(problems.front().Text());
  if (version != kFormatVersion) {
    c.At("version").Fail(fmt::format("unknown version {}", version));
    return KeepAside(problems.front().Text());
  }
  std::map<std::string, PreferenceEntry> entries;
  if (!Codec<std::map<std::string, PreferenceEntry>>::Read((*root)["values"], entries, c.At("values")))
    return KeepAside(problems.front().Text());
  // Filled apart from values_ so that a bad entry late in the file leaves no earlier ones behind
  // in the store.
  std::map<std::string, Value, std::less<>> read;
  for (const auto& [key, entry] : entries) {
    Value value;
    if (!ReadValue((*root)["values"][key], entry, value, c.At("values").At(key))) return KeepAside(problems.front().Text());
    read.emplace(key, std::move(value));
  }
  values_ = std::move(read);
}

// Takes the first free number from 1 to 999: with ".corrupt-1" present, the file becomes
// ".corrupt-2". A failed rename ends the search, and so does running out of numbers; both lead to
// the memory-only state below.
void Preferences::KeepAside(const std::string& problem) {
  const std::filesystem::path file = FilePath();
  std::error_code ec;
  for (int n = 1; n < 1000; ++n) {
    const std::filesystem::path aside = file.string() + ".corrupt-" + std::to_string(n);
    if (std::filesystem::exists(aside, ec)) continue;
    std::filesystem::rename(file, aside, ec);
    if (ec) break;
    Log::Error(fmt::format("Preferences: {}; kept aside as {}, starting empty.", problem, aside.filename().string()));
    return;
  }
  // Never write over a file we could neither read nor move.
  writable_ = false;
  Log::Error(fmt::format("Preferences: {}; it could not be moved aside, so this run keeps preferences in memory only.",
                         problem));
}

bool Preferences::Save() {
  // With nothing to write, the result is true when no change is pending or there is no directory,
  // and false when changes are pending but writing is blocked.
  if (!dirty_ || directory_.empty() || !writable_) return !dirty_ || directory_.empty();
  // Made an object explicitly, so an empty store is written as {} and not as null.
  Json values = Json::object();
  for (const auto& [key, value] : values_) values[key] = ToJson(value);
  const Json root = {{"version", kFormatVersion}, {"values", std::move(values)}};
  // Keys and texts come from game code; bytes that are not UTF-8 are written replaced rather than failing.
  const std::string bytes = root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  // On failure dirty_ stays set, so the next Save tries again.
  if (std::string problem; !WriteFileAtomically(FilePath(), bytes, &problem)) {
    Log::Error(fmt::format("Preferences: could not write {} ({}); the previous file is unchanged.", FilePath().string(),
                           problem));
    return false;
  }
  dirty_ = false;
  return true;
}

void Preferences::OnFrameEnd() {
  // Ordinary frames leave changes in memory; only a frame that ends with a quit requested writes
  // them.
  if (dirty_ && engine_.QuitRequested()) Save();
}

int Preferences::GetInt(std::string_view key, int defaultValue) const {
  const auto it = values_.find(key);
  // The kind must match exactly, with no conversion: a key holding the float 3.0 gives the default
  // here.
  return it != values_.end() && std::holds_alternative<int>(it->second) ? std::get<int>(it->second) : defaultValue;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const {
  const auto it = values_.find(key);
  return it != values_.end() && std::holds_alternative<float>(it->second) ? std::get<float>(it->second) : defaultValue;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
  const auto it = values_.find(key);
  return it != values_.end() && std::holds_alternative<std::string>(it->second) ? std::get<std::string>(it->second)
                                                                                : std::string(defaultValue);
}

// Storing an equal value leaves the store undirtied and so causes no write. Equality covers the
// kind as well: replacing the int 1 with the float 1.0 is a change, and the key then holds a
// float.
void Preferences::Set(std::string_view key, Value value) {
  const auto it = values_.find(key);
  if (it != values_.end()) {
    if (it->second == value) return;
    it->second = std::move(value);
  } else {
    values_.emplace(std::string(key), std::move(value));
  }
  dirty_ = true;
}

void Preferences::SetInt(std::string_view key, int value) { Set(key, value); }

void Preferences::SetFloat(std::string_view key, float value) {
  // JSON has no number for NaN or infinity, and one entry that fails to load would set the whole
  // file aside.
  if (!std::isfinite(value)) {
    Log::Error(fmt::format("Preferences: '{}' cannot take a non-finite value; ignored.", key));
    return;
  }
  Set(key, value);
}

void Preferences::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

bool Preferences::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Preferences::DeleteKey(std::string_view key) {
  const auto it = values_.find(key);
  // Deleting a key that is not there changes nothing, so it must not cause a write.
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void Preferences::DeleteAll() {
  if (values_.empty()) return;
  values_.clear();
  dirty_ = true;
}

}  // namespace engine
