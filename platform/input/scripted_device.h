#pragma once
// The scripted device: plays an input script into an input system, frame by
// frame, on the real clock. Verbs that are not input (call, set, run) go to
// hooks the runner implements.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/input/input_script.h"

namespace input {

class InputSystem;

struct ScriptHooks {
  virtual void Call(const std::string& objectPath, const std::string& component, const std::string& operation,
                    const std::vector<std::string>& args) = 0;
  virtual void SetVariable(bool global, int id, const std::string& value) = 0;
  virtual void RunActionList(const std::string& name) = 0;
  // The frame rate from the next frame on (the runner steps 1/fps).
  virtual void SetFrameRate(double /*fps*/) {}
  virtual ~ScriptHooks() = default;
};

class ScriptedDevice {
 public:
  explicit ScriptedDevice(InputScript script);

  // Call at the start of each frame's input step, before InputSystem::
  // BeginFrame, with the frame's real clock (frame 1: its delta). Applies
  // every event whose TIME <= realTime not yet applied, in file order, and
  // ends the holds whose time is over.
  void Apply(double realTime, InputSystem& input, ScriptHooks& hooks);

  // Every event applied and every hold and timed axis over.
  bool Finished() const;

  // The event being applied (during a hook call, for the runner's messages), or null.
  const ScriptEvent* CurrentEvent() const { return current_; }
  const InputScript& Script() const { return script_; }

  // Events closer than this to a frame's clock count as due in that frame, so
  // that 1/fps rounding never makes an event a frame late.
  static constexpr double kTimeTolerance = 1e-6;

 private:
  // What a held button or a set axis is: the verb and the canonical name.
  using Target = std::pair<ScriptVerb, std::string>;
  struct Hold {
    Target target;
    double end = 0.0;  // real seconds; ignored for one-frame presses
    bool oneFrame = true;
    int appliedAt = 0;  // Apply call that started it
  };
  struct TimedAxis {
    double end = 0.0;   // real seconds when it returns to 0
    int appliedAt = 0;
  };

  void ApplyEvent(const ScriptEvent& event, InputSystem& input, ScriptHooks& hooks);
  void EndHolds(double realTime, InputSystem& input);
  void WriteButtons(InputSystem& input);
  bool WriteButton(const Target& target, bool held, InputSystem& input);
  bool WriteAxis(const Target& target, float value, InputSystem& input);

  InputScript script_;
  size_t next_ = 0;  // first event not applied
  int applies_ = 0;  // Apply calls so far
  std::vector<Hold> holds_;
  std::vector<Target> written_;            // buttons this device holds down now
  std::vector<Target> scratch_;
  std::map<Target, TimedAxis> timedAxes_;  // axes set with a DUR, not yet back at 0
  const ScriptEvent* current_ = nullptr;
};

}  // namespace input
