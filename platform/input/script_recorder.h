#pragma once
// Recording what a person does as an input script: the inverse of the
// scripted device. The player hands it the devices as written for each frame
// (before the frame's sample) and the once-only events (touches, text) as
// they are written; Finish gives a script in the documented verbs that,
// replayed by the scripted device, writes the same devices in the same frames.
//
//   - keys, mouse and gamepad buttons: `key K DUR` from the frame they went
//     down to the frame they went up (held to the end: past it);
//   - mouse position and gamepad axes: `mouse-move X Y`, `gamepad-axis A V`
//     in each frame they changed;
//   - touches and typed text: one line per event, in the order written;
//   - lines of a script played meanwhile that Frame does not see: as written.
//
// Times are the frame's real clock, written so that they read back exactly.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/devices.h"

namespace input {

class ScriptRecorder {
 public:
  // The frame that starts at real clock `time` samples `devices`.
  void Frame(double time, const Devices& devices);
  // Once-only events, stamped with the next Frame's time (call them before it).
  void Touch(int finger, TouchPhase phase, glm::vec2 position);
  void Text(std::string_view chars);
  // A line of a script played during the session that Frame does not see
  // (action, axis, engine input, touch, text, call, set, run, fps): kept as
  // written, at its own time, so the replay does it too. `line` is the line
  // without its time.
  void Keep(double time, std::string line);

  // The script, with its session lines; holds still open at `endTime` last past it.
  std::string Finish(double endTime, uint64_t seed, double fps, int64_t frames) const;

 private:
  struct Line {
    double time;
    int order;  // written order, for equal times
    std::string text;
  };
  struct Hold {
    double since = -1.0;  // < 0: up
  };
  void Button(double time, Hold& hold, bool held, const std::string& verbAndName);
  void Add(double time, std::string text);

  std::vector<Line> lines_;
  std::vector<std::string> pending_;  // once-only events waiting for their frame
  Devices last_;
  bool first_ = true;
  std::array<Hold, kKeyCount> keys_{};
  std::array<Hold, kMouseButtonCount> mouse_{};
  std::array<Hold, kGamepadButtonCount> pad_{};
  std::vector<std::pair<std::string, double>> open_;  // holds open now: verb and name, since
};

// A number as the shortest text that reads back as the same double.
std::string ExactNumber(double value);
// An argument quoted as input scripts read it.
std::string QuoteArgument(std::string_view text);

}  // namespace input
