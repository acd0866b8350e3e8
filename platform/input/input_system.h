#pragma once
// The input system: one per engine. It samples the raw devices once at the
// start of each frame (frame order step 1) and serves two read paths:
//   - Player: player 0 of the input-mapping package (named actions and axes);
//   - EngineInput: the engine's own named buttons and axes, plus keys, typed
//     text, mouse and touches.
// Both map devices to names through the bindings (docs/input.md). Every
// read is of the state computed by the last BeginFrame; "Down"/"Up" mean
// "went down / went up this frame".

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/input/bindings.h"
#include "platform/input/devices.h"
#include "platform/input/mapping.h"

namespace input {

// Player 0 of the input-mapping package. An unknown name logs one error
// (once per name) and reads false / 0.
class Player {
 public:
  int id() const { return 0; }

  bool ActionDown(std::string_view action) const { return mapping_.Down(action); }
  bool ActionUp(std::string_view action) const { return mapping_.Up(action); }
  bool ActionHeld(std::string_view action) const { return mapping_.Held(action); }
  float Axis(std::string_view axis) const { return mapping_.Axis(axis); }        // smoothed
  float AxisRaw(std::string_view axis) const { return mapping_.AxisRaw(axis); }  // -1..1

  bool HasAction(std::string_view action) const { return mapping_.HasButton(action); }
  bool HasAxis(std::string_view axis) const { return mapping_.HasAxis(axis); }

  // Scripts: hold an action regardless of its bindings; add a value to an
  // axis' raw sum (0 gives the axis back to its bindings). Effective from
  // the next BeginFrame. False for an unknown name.
  bool DriveAction(std::string_view action, bool held) { return mapping_.DriveButton(action, held); }
  bool DriveAxis(std::string_view axis, float value) { return mapping_.DriveAxis(axis, value); }

 private:
  friend class InputSystem;
  Mapping mapping_{"action", "axis"};
};

// The engine's own input. Named buttons and axes have their own bindings
// section; keys, text, mouse and touches read the sampled devices directly.
class EngineInput {
 public:
  // named buttons and axes
  bool Button(std::string_view name) const { return mapping_.Held(name); }
  bool ButtonDown(std::string_view name) const { return mapping_.Down(name); }
  bool ButtonUp(std::string_view name) const { return mapping_.Up(name); }
  float Axis(std::string_view name) const { return mapping_.Axis(name); }        // smoothed
  float AxisRaw(std::string_view name) const { return mapping_.AxisRaw(name); }  // -1..1
  bool HasButton(std::string_view name) const { return mapping_.HasButton(name); }
  bool HasAxis(std::string_view name) const { return mapping_.HasAxis(name); }
  bool DriveButton(std::string_view name, bool held) { return mapping_.DriveButton(name, held); }
  bool DriveAxis(std::string_view name, float value) { return mapping_.DriveAxis(name, value); }

  // keyboard (names from kKeyNames; an unknown name logs one error and reads false)
  bool Key(std::string_view name) const;
  bool KeyDown(std::string_view name) const;
  bool KeyUp(std::string_view name) const;
  bool AnyKey() const;      // a key, mouse button or gamepad button is held
  bool AnyKeyDown() const;  // one went down this frame, or text was typed this frame
  const std::string& TypedText() const { return current_->typedText; }  // this frame's characters

  // mouse (buttons 0 left, 1 right, 2 middle; others log one error and read false)
  bool MouseButton(int button) const;
  bool MouseButtonDown(int button) const;
  bool MouseButtonUp(int button) const;
  glm::vec2 MousePosition() const { return current_->mousePosition; }  // screen pixels

  // touches, in order of first contact; GetTouch out of range logs and returns {}
  int TouchCount() const { return int(current_->touches.size()); }
  Touch GetTouch(int index) const;

 private:
  friend class InputSystem;
  EngineInput(const Devices& current, const Devices& previous) : current_(&current), previous_(&previous) {}
  int KeyIndex(std::string_view name) const;
  bool ValidMouseButton(int button) const;
  void ReportOnce(const std::string& text) const;

  Mapping mapping_{"engine button", "engine axis"};
  const Devices* current_;   // owned by the input system
  const Devices* previous_;
  mutable std::set<std::string, std::less<>> reported_;
};

class InputSystem {
 public:
  InputSystem();  // built-in default bindings
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;
  ~InputSystem();

  // The input system installed on the running engine (the runtime installs
  // its own). Aborts with a message when there is none: nothing stands in.
  static InputSystem& Current();

  // Frame order step 1: sample the devices once and compute this frame's
  // edges against the previous frame. `unscaledDelta`: real seconds.
  void BeginFrame(double unscaledDelta);

  // The raw device state, for the device writers (the windowed player, the
  // scripted device) only.
  Devices& GetDevices() { return devices_; }

  // Only player 0 exists; another id logs one error (per id) and gives player 0.
  Player& GetPlayer(int id = 0);
  EngineInput& Engine() { return engine_; }
  const EngineInput& Engine() const { return engine_; }

  // Merge bindings over the current ones (docs/input.md). False, with the
  // problem (naming the file and the place) in `out`; nothing is applied then.
  // `at`: the document's JSON pointer when it sits inside a larger file.
  bool LoadBindings(const nlohmann::json& document, std::string_view fileName, engine::Diagnostics& out,
                    std::string_view at = "");
  bool LoadBindingsFile(const std::string& path, engine::Diagnostics& out);
  void ResetBindings();  // back to the built-in defaults
  const Bindings& CurrentBindings() const { return bindings_; }

  int64_t FrameCount() const { return frames_; }  // BeginFrame calls so far

 private:
  void ApplyBindings();

  Devices devices_;   // written by the device writers
  Devices current_;   // this frame's sample
  Devices previous_;  // the previous frame's sample
  Bindings bindings_;
  Player player_;
  EngineInput engine_;
  std::set<int> reportedPlayers_;
  int64_t frames_ = 0;
};

}  // namespace input
