#pragma once
// Persistent named values: one flat namespace of keys, each holding a whole
// number, a float or a text, kept in one JSON file under the run's data
// directory and outliving the run (device-wide settings, unlock flags).
//
// Per-engine service. Until a directory is set the store lives in memory
// only. Changes are written (atomically) on Save, before a scene change, when
// quitting and when the engine goes away. A file that cannot be read as a
// store is reported in the log, renamed aside ("<file>.corrupt-<n>") and the
// store starts empty. docs/persistence.md has the file format.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/engine/core/engine.h"

namespace engine {

class Preferences : public EngineService {
 public:
  static constexpr const char* kFileName = "preferences.json";
  static constexpr int kFormatVersion = 1;

  // One stored value: exactly one of the three kinds.
  using Value = std::variant<int, float, std::string>;

  explicit Preferences(Engine& engine) : engine_(engine) {}
  ~Preferences() override;  // writes what is pending

  // The running engine's store, or null when no engine runs.
  static Preferences* Find();

  // --- storage
  // Reads `directory`/preferences.json in place of what the store holds
  // (writing out what the previous directory still had pending first). An
  // empty path: memory only, keeping the values held.
  void SetDirectory(const std::filesystem::path& directory);
  const std::filesystem::path& directory() const { return directory_; }
  std::filesystem::path FilePath() const;  // empty while memory only
  // Writes pending changes. True when nothing is pending afterwards (or the
  // store is memory only); false, with an error line, when the write failed.
  bool Save();
  bool HasPendingChanges() const { return dirty_; }

  // --- values (a key read as another kind than it holds gives the default)
  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);  // a non-finite value is refused (error line)
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();
  size_t KeyCount() const { return values_.size(); }

  // EngineService
  void OnSceneUnloading() override { Save(); }
  void OnFrameEnd() override;

 private:
  void Set(std::string_view key, Value value);
  void ReadFile();
  void KeepAside(const std::string& problem);

  Engine& engine_;
  std::map<std::string, Value, std::less<>> values_;
  std::filesystem::path directory_;
  bool dirty_ = false;
  bool writable_ = true;  // false when a bad file could not be moved aside: it is never overwritten
};

}  // namespace engine
