#pragma once
// The running game: the engine, the input system and the framework's story
// state, wired together and loaded from a game (or scene) file. The runner,
// the windowed player and the tests drive it one frame at a time.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/scene_file.h"
#include "platform/framework/variables.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/input/scripted_device.h"

namespace framework {

class Runtime : public input::ScriptHooks {
 public:
  Runtime();
  ~Runtime() override;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  engine::Engine& engine() { return engine_; }
  input::InputSystem& input() { return input_; }
  Variables& variables() { return variables_; }
  const std::optional<engine::GameFile>& game() const { return game_; }

  // Reads a game or scene file with everything it names, validating all of it.
  // False, with the problems appended to `out`, when anything is wrong; nothing runs then.
  bool Load(const std::filesystem::path& target, engine::Diagnostics& out);
  // Runs the program-start hooks once and loads the start scene.
  void Start();
  // When set before Start, the scene loaded in place of the game's start scene.
  std::string startScene;

  // The input script replayed from the next frame on.
  void SetScript(input::InputScript script);
  bool ScriptFinished() const { return !device_ || device_->Finished(); }

  // One frame of `delta` real seconds: clocks, input, then the engine's frame.
  void Step(double delta);

  // Where preferences and saves live (the runner's --data-dir); taken at Start, or at once with UseDataDir.
  std::filesystem::path dataDir;
  // Points the preference store and the save slots at `dataDir` (empty: memory only, no saving).
  void UseDataDir();
  // The game state's name for reports ("Normal" until the framework's game state installs this).
  std::function<std::string()> gameStateName;
  // Runs an action list by name (the framework's action lists install this).
  std::function<bool(const std::string& name)> runActionList;
  // Called in each Step after the input script's due events and just before
  // the devices are sampled, with the frame's real clock: what the frame will
  // read is in the devices then (the windowed player records it there).
  std::function<void(double realTime, const input::Devices& devices)> beforeSample;

  // input::ScriptHooks
  void Call(const std::string& objectPath, const std::string& component, const std::string& operation,
            const std::vector<std::string>& args) override;
  void SetVariable(bool global, int id, const std::string& value) override;
  void RunActionList(const std::string& name) override;
  void SetFrameRate(double fps) override { frameDelta = 1.0 / fps; }

  // Real seconds per frame the driver steps (an input script's `fps` changes it).
  double frameDelta = 1.0 / 60.0;

 private:
  void ApplyLocals(const std::string& scene);
  // The framework's services: the report's game state, `run NAME`, variable-changed events.
  void InstallFramework();
  // The game file's "languages", "settings" and "speech" (and the scenes' "speech").
  bool LoadFrameworkSections(const engine::GameFile& game, engine::Diagnostics& out);

  engine::Engine engine_;
  input::InputSystem input_;
  Variables variables_;
  std::optional<engine::GameFile> game_;
  std::map<std::string, VariableList> sceneLocals_;
  std::unique_ptr<input::ScriptedDevice> device_;
  int sceneStartingToken_ = 0;
  int variablesToken_ = 0;
};

}  // namespace framework
