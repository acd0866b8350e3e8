#pragma once
// Save slots: the story's state written to one file per save id under the
// data directory, with a screenshot beside it.
//
//   <data dir>/saves/Vellquarin_<id>.save   JSON: label, scene, variables, objects
//   <data dir>/saves/Vellquarin_<id>.png    the screenshot: the frame when the save ran,
//                                           scaled to kScreenshotWidth x kScreenshotHeight
//
// Id 0 is the autosave. Ids are whole numbers 0 or more and are the only
// part of a file name that varies, so nothing read from outside ever becomes
// a path. Files are written atomically: a write that fails or is cut short
// leaves the slot's previous save as it was. A save that cannot be read is
// reported once in the log and counts as absent; it never stops the others.
// Loading changes to the saved scene and restores the global variables, the
// scene's local variables, the active flags of objects with a ConstantID and
// the player character's place and facing, as the saved scene starts.
// docs/persistence.md has the format.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/core/diagnostics.h"
#include "platform/engine/core/engine.h"

namespace framework {

// One save found on disk.
struct SaveRecord {
  int id = 0;
  std::string label;
  std::string scene;                     // the scene it was made in
  std::string fileName;                  // "Vellquarin_<id>.save"
  std::filesystem::path path;            // the save file
  std::filesystem::path screenshotPath;  // empty when the save has no screenshot
  bool isAutosave() const { return id == 0; }
};

class SaveStore : public engine::EngineService {
 public:
  static constexpr const char* kFilePrefix = "Vellquarin_";
  static constexpr const char* kSaveExtension = ".save";
  static constexpr const char* kScreenshotExtension = ".png";
  static constexpr const char* kFolder = "saves";  // under the data directory
  static constexpr int kAutosaveID = 0;
  static constexpr int kFormatVersion = 1;
  static constexpr int kScreenshotWidth = 160;  // pixels
  static constexpr int kScreenshotHeight = 90;  // pixels
  static constexpr const char* kAutosaveLabel = "Autosave";

  explicit SaveStore(engine::Engine& engine);
  ~SaveStore() override;
  static SaveStore& Current();  // the running engine's (made on first use)

  // --- where (set by the runtime from its data directory; empty: saving is refused)
  void SetDirectory(const std::filesystem::path& dataDirectory);
  const std::filesystem::path& directory() const { return folder_; }  // the saves folder
  static std::string FileNameFor(int id);        // "Vellquarin_<id>.save"
  static std::string ScreenshotNameFor(int id);  // "Vellquarin_<id>.png"

  // --- saving and loading
  // Writes the game under `id`, its label replaced by `label`. False, with
  // an error line, when the id is below 0, there is no data directory or the
  // write failed (the slot's previous save is then unchanged).
  bool Save(int id, std::string_view label);
  bool SaveAutosave() { return Save(kAutosaveID, kAutosaveLabel); }
  // Changes to the saved scene; the rest is restored as it starts. False,
  // with a line in the log, when the save is absent, unreadable or names a
  // scene the game does not have: nothing changes then.
  bool Load(int id);
  bool LoadAutosave() { return Load(kAutosaveID); }
  bool IsLoading() const { return pending_.has_value(); }  // waiting for the saved scene

  // --- what there is (readable saves only)
  bool HasSave(int id) const;
  int SaveCount(bool includeAutosave = true) const;
  std::vector<SaveRecord> SaveFiles() const;  // by id
  std::optional<SaveRecord> Find(int id) const;

  // How a load changes scene: by default through the scene changer, which
  // reloads the scene even when it is the one shown. True when the change is on its way.
  std::function<bool(const std::string& scene)> changeScene;

 private:
  struct Loaded {
    SaveRecord record;
    nlohmann::json data;  // the whole file, checked
  };

  std::optional<Loaded> Read(int id, const std::filesystem::path& file) const;
  void Report(const std::filesystem::path& file, const engine::Diagnostic& problem) const;
  nlohmann::json Capture(int id, std::string_view label) const;
  bool WriteScreenshot(int id) const;
  void KeepAside(const std::filesystem::path& file) const;
  void OnSceneStarting(const std::string& scene);
  void OnSceneLoaded(const std::string& scene);

  engine::Engine& engine_;
  std::filesystem::path folder_;
  std::optional<Loaded> pending_;
  int startingToken_ = 0;
  int loadedToken_ = 0;
  // Unreadable files already reported, with the write time they had then.
  mutable std::map<std::string, std::filesystem::file_time_type> reported_;
};

}  // namespace framework
