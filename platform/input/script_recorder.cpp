/*
 * Turns the state of keys, mouse and gamepad into script lines by comparing each frame with what
 * was remembered from the one before. A button gives its line when it goes up, while position and
 * axis changes give one at once; touches and text wait in pending_ for the next Frame. Lines
 * therefore gather out of time order, and Finish sorts a copy after closing the open holds.
 */
#include "platform/input/script_recorder.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

namespace input {

std::string ExactNumber(double value) {
  // to_chars writes no terminating zero, so the end comes from r.ptr. A float widened to double
  // reads back to the same float: 0.1f gives 0.10000000149011612.
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, r.ptr);
}

std::string QuoteArgument(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void ScriptRecorder::Add(double time, std::string text) {
  lines_.push_back({time, int(lines_.size()), std::move(text)});
}

void ScriptRecorder::Touch(int finger, TouchPhase phase, glm::vec2 position) {
  pending_.push_back(fmt::format("touch {} {} {} {}", TouchPhaseName(phase), ExactNumber(position.x),
                                 ExactNumber(position.y), finger));
}

void ScriptRecorder::Text(std::string_view chars) {
  std::string kept;
  // The cast keeps bytes of 0x80 and up, so UTF-8 text passes; as a signed char they would compare
  // below 0x20 and be dropped.
  for (char c : chars)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) kept += c;  // a line holds no control characters
  if (!kept.empty()) pending_.push_back("text " + QuoteArgument(kept));
}

void ScriptRecorder::Keep(double time, std::string line) { Add(time, std::move(line)); }

// Writes a press at its start time once it ends: down at 1.0 and up at 1.5 gives `key K 0.5` at
// 1.0. Frame times must not be negative, since a `since` below 0 means up.
void ScriptRecorder::Button(double time, Hold& hold, bool held, const std::string& verbAndName) {
  if (held && hold.since < 0.0) {
    hold.since = time;
    open_.push_back({verbAndName, time});
  } else if (!held && hold.since >= 0.0) {
    Add(hold.since, fmt::format("{} {}", verbAndName, ExactNumber(time - hold.since)));
    std::erase_if(open_, [&](const auto& o) { return o.first == verbAndName; });
    hold.since = -1.0;
  }
}

void ScriptRecorder::Frame(double time, const Devices& d) {
  for (int k = 0; k < kKeyCount; ++k) Button(time, keys_[size_t(k)], d.keys[size_t(k)], "key " + std::string(kKeyNames[k]));
  for (int b = 0; b < kMouseButtonCount; ++b) Button(time, mouse_[size_t(b)], d.mouseButtons[size_t(b)], fmt::format("mouse {}", b));
  for (int b = 0; b < kGamepadButtonCount; ++b)
    Button(time, pad_[size_t(b)], d.gamepadButtons[size_t(b)], "gamepad " + std::string(kGamepadButtonNames[b]));
  // The first frame has no earlier one to compare with, so a position or axis gets a line there
  // only if it is not 0.
  if (first_ ? d.mousePosition != glm::vec2(0.f) : d.mousePosition != last_.mousePosition)
    Add(time, fmt::format("mouse-move {} {}", ExactNumber(d.mousePosition.x), ExactNumber(d.mousePosition.y)));
  for (int a = 0; a < kGamepadAxisCount; ++a)
    if (first_ ? d.gamepadAxes[size_t(a)] != 0.f : d.gamepadAxes[size_t(a)] != last_.gamepadAxes[size_t(a)])
      Add(time, fmt::format("gamepad-axis {} {}", kGamepadAxisNames[a], ExactNumber(d.gamepadAxes[size_t(a)])));
  for (std::string& p : pending_) Add(time, std::move(p));
  pending_.clear();
  last_.mousePosition = d.mousePosition;
  last_.gamepadAxes = d.gamepadAxes;
  first_ = false;
}

std::string ScriptRecorder::Finish(double endTime, uint64_t seed, double fps, int64_t frames) const {
  std::vector<Line> lines = lines_;
  // A hold from 2.0 with endTime 5.0 gets 5 - 2 + 1 = 4 seconds, so a replay does not release it
  // before the end.
  for (const auto& [verbAndName, since] : open_)
    lines.push_back({since, int(lines.size()), fmt::format("{} {}", verbAndName, ExactNumber(endTime - since + 1.0))});
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
    return a.time != b.time ? a.time < b.time : a.order < b.order;
  });
  std::string out = "# A session recorded in the window; `vellquarin run TARGET --input FILE` replays it.\n";
  out += fmt::format("#@ seed {}\n#@ fps {}\n#@ frames {}\n", seed, ExactNumber(fps), frames);
  for (const Line& l : lines)
    if (l.time <= endTime + 1e-6) out += ExactNumber(l.time) + " " + l.text + "\n";  // kept lines past the end did not happen
  return out;
}

}  // namespace input
