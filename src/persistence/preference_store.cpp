/*
 * Forwards named values to the preferences of the running engine. Each operation looks the
 * engine's store up afresh through one helper and keeps no pointer between calls, so it also works
 * before an engine starts or after it ends, with the fallback that fits the operation.
 */
#include "src/persistence/preference_store.h"

#include <fmt/format.h>

#include "platform/engine/core/log.h"
#include "platform/engine/core/preferences.h"

namespace game {

namespace {

// Writing operations pass their name, which goes into the error line. Reads pass none, so they
// return null silently and the caller falls back to its default.
engine::Preferences* Store(std::string_view operation) {
  engine::Preferences* p = engine::Preferences::Find();
  if (!p && !operation.empty()) engine::Log::Error(fmt::format("PreferenceStore.{}: no engine is running; not stored.", operation));
  return p;
}

}  // namespace

int PreferenceStore::GetInt(std::string_view key, int defaultValue) {
  const engine::Preferences* p = Store({});
  return p ? p->GetInt(key, defaultValue) : defaultValue;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) {
  const engine::Preferences* p = Store({});
  return p ? p->GetFloat(key, defaultValue) : defaultValue;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) {
  const engine::Preferences* p = Store({});
  return p ? p->GetString(key, defaultValue) : std::string(defaultValue);
}

void PreferenceStore::SetInt(std::string_view key, int value) {
  if (engine::Preferences* p = Store("SetInt")) p->SetInt(key, value);
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
  if (engine::Preferences* p = Store("SetFloat")) p->SetFloat(key, value);
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
  if (engine::Preferences* p = Store("SetString")) p->SetString(key, value);
}

bool PreferenceStore::HasKey(std::string_view key) {
  const engine::Preferences* p = Store({});
  // Without a running engine a key counts as absent, in line with the reads that then return their
  // default.
  return p && p->HasKey(key);
}

void PreferenceStore::DeleteKey(std::string_view key) {
  if (engine::Preferences* p = Store("DeleteKey")) p->DeleteKey(key);
}

void PreferenceStore::DeleteAll() {
  if (engine::Preferences* p = Store("DeleteAll")) p->DeleteAll();
}

void PreferenceStore::Save() {
  if (engine::Preferences* p = Store("Save")) p->Save();
}

}  // namespace game
