#pragma once
// Input scripts: the scripted input of a headless run, one event a line,
//   TIME VERB ARGS...
// TIME in seconds on the real clock since the run's start; `#` outside
// double quotes starts a comment; blank lines are ignored. The verbs and
// their timing are documented in docs/input.md; ScriptedDevice plays them.
// A recorded session also says how it ran, in lines of their own that read
// as comments elsewhere: `#@ seed N`, `#@ fps F`, `#@ frames N`.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/engine/core/diagnostics.h"
#include "platform/input/devices.h"

namespace input {

class InputSystem;

// The frame rates a run may step at (`--fps` and the `fps` verb), frames per second.
inline constexpr double kMinFrameRate = 1.0;
inline constexpr double kMaxFrameRate = 10000.0;

enum class ScriptVerb {
  Action,        // action NAME [DUR]
  Axis,          // axis NAME VALUE [DUR]
  EngineButton,  // engine-button NAME [DUR]
  EngineAxis,    // engine-axis NAME VALUE [DUR]
  Key,           // key KEY [DUR]
  Mouse,         // mouse BUTTON [DUR]
  MouseMove,     // mouse-move X Y
  Touch,         // touch PHASE X Y [FINGER]
  Text,          // text CHARS
  Gamepad,       // gamepad BUTTON [DUR]
  GamepadAxis,   // gamepad-axis AXIS VALUE [DUR]
  Call,          // call OBJECT_PATH COMPONENT.OPERATION [ARGS...]
  Set,           // set global|local ID VALUE
  Run,           // run ACTION_LIST
  Fps,           // fps F: the frame rate from the next frame on
};

std::string_view ScriptVerbName(ScriptVerb verb);  // "engine-button", ...

struct ScriptEvent {
  double time = 0.0;  // seconds on the real clock since the run's start
  int line = 0;       // 1-based line in the script
  int column = 1;     // 1-based column of the name it drives (for problems found later)
  ScriptVerb verb = ScriptVerb::Action;
  std::string name;   // action, axis, button, key (canonical), gamepad input, object path, action list
  float value = 0.f;  // axis values
  glm::vec2 position{0.f};  // mouse-move, touch: screen pixels
  int index = 0;      // mouse button, touch finger, variable id
  TouchPhase phase = TouchPhase::Began;
  bool global = false;              // set: global (true) or local variable
  std::optional<double> duration;   // seconds; none: one frame (buttons), until changed (axes)
  std::string text;                 // text: the characters; set: the value; call: the component
  std::string operation;            // call
  std::vector<std::string> args;    // call
};

class InputScript {
 public:
  // Parse a whole script. False, with the first bad line's problem (at
  // LINE:COLUMN) in `problems`; `out` is left unchanged then.
  static bool Parse(std::string_view text, std::string_view fileName, InputScript& out, engine::Diagnostics& problems);
  static bool Load(const std::string& path, InputScript& out, engine::Diagnostics& problems);

  // Names that only the bindings can judge: true when every action, axis,
  // engine button and engine axis the script drives exists in `input`.
  bool CheckNames(InputSystem& input, engine::Diagnostics& problems) const;

  const std::vector<ScriptEvent>& Events() const { return events_; }  // stably sorted by time
  const std::string& FileName() const { return fileName_; }

  // How a recorded session ran (its `#@` lines); none when not said.
  struct Session {
    std::optional<uint64_t> seed;
    std::optional<double> fps;
    std::optional<int64_t> frames;
  };
  const Session& session() const { return session_; }

 private:
  std::vector<ScriptEvent> events_;
  Session session_;
  std::string fileName_;
};

}  // namespace input
