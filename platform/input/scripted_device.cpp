/*
 * Plays the parsed events against the clock in a fixed order each frame: Apply ends what is over,
 * applies the events now due, then writes the buttons. A button event only adds to holds_, which
 * WriteButtons turns into presses and releases; an axis event is written at once and noted in
 * timedAxes_ if it must return to 0. The counter applies_ tells whether a hold or timed axis began
 * in an earlier call.
 */
#include "platform/input/scripted_device.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/core/log.h"
#include "platform/input/input_system.h"

namespace input {
namespace {

bool IsButtonVerb(ScriptVerb verb) {
  return verb == ScriptVerb::Action || verb == ScriptVerb::EngineButton || verb == ScriptVerb::Key ||
         verb == ScriptVerb::Mouse || verb == ScriptVerb::Gamepad;
}

bool IsAxisVerb(ScriptVerb verb) {
  return verb == ScriptVerb::Axis || verb == ScriptVerb::EngineAxis || verb == ScriptVerb::GamepadAxis;
}

bool KnownButton(const ScriptEvent& e, InputSystem& input) {
  if (e.verb == ScriptVerb::Action) return input.GetPlayer(0).HasAction(e.name);
  if (e.verb == ScriptVerb::EngineButton) return input.Engine().HasButton(e.name);
  return true;  // device names were checked by the parser
}

}  // namespace

ScriptedDevice::ScriptedDevice(InputScript script) : script_(std::move(script)) {}

void ScriptedDevice::Apply(double realTime, InputSystem& input, ScriptHooks& hooks) {
  ++applies_;
  EndHolds(realTime, input);

  const std::vector<ScriptEvent>& events = script_.Events();
  size_t due = next_;
  while (due < events.size() && events[due].time <= realTime + kTimeTolerance) ++due;
  if (due > next_) {
    // Sorted by time to find what is due; applied in file order within the frame.
    std::vector<const ScriptEvent*> batch;
    for (size_t i = next_; i < due; ++i) batch.push_back(&events[i]);
    std::stable_sort(batch.begin(), batch.end(),
                     [](const ScriptEvent* a, const ScriptEvent* b) { return a->line < b->line; });
    // Moved on before the events run, so a hook that calls Finished sees this batch as taken.
    next_ = due;
    for (const ScriptEvent* e : batch) {
      current_ = e;
      ApplyEvent(*e, input, hooks);
    }
    current_ = nullptr;
  }
  WriteButtons(input);
}

bool ScriptedDevice::Finished() const {
  return next_ == script_.Events().size() && holds_.empty() && timedAxes_.empty();
}

void ScriptedDevice::EndHolds(double realTime, InputSystem& input) {
  // Every hold lasts at least the frame it started in.
  const auto over = [&](int appliedAt, double end, bool oneFrame) {
    // applies_ was already raised for this call, so a hold begun in the previous one qualifies. A
    // press at 1.00 for 0.01, first applied at 1.02, is past its end at once, yet stays down for
    // that frame and ends in the next.
    return appliedAt < applies_ && (oneFrame || realTime >= end - kTimeTolerance);
  };
  std::erase_if(holds_, [&](const Hold& h) { return over(h.appliedAt, h.end, h.oneFrame); });
  for (auto it = timedAxes_.begin(); it != timedAxes_.end();) {
    if (over(it->second.appliedAt, it->second.end, false)) {
      // Done before this frame's events are applied, so a new value due now is not wiped.
      WriteAxis(it->first, 0.f, input);
      it = timedAxes_.erase(it);
    } else {
      ++it;
    }
  }
}

void ScriptedDevice::ApplyEvent(const ScriptEvent& e, InputSystem& input, ScriptHooks& hooks) {
  const Target target{e.verb, e.name};
  const auto unknown = [&](std::string_view what) {
    const engine::Diagnostic d{script_.FileName(), engine::TextPlace(e.line, e.column), {}, {}, {},
                               fmt::format("unknown {} \"{}\"; the line is skipped", what, e.name), {}};
    engine::Log::Error(d.Text());
  };
  if (IsButtonVerb(e.verb)) {
    if (!KnownButton(e, input)) return unknown(e.verb == ScriptVerb::Action ? "action" : "engine button");
    // The end counts from the script's time, not the frame's, so a late frame does not lengthen
    // the hold. Holds on one button may overlap; it stays down until the last is over.
    holds_.push_back({target, e.time + e.duration.value_or(0.0), !e.duration.has_value(), applies_});
    return;
  }
  if (IsAxisVerb(e.verb)) {
    if (!WriteAxis(target, e.value, input)) return unknown(e.verb == ScriptVerb::Axis ? "axis" : "engine axis");
    // There is one return per axis, so a later timed line replaces the earlier end: DUR 2 at 1.0,
    // then DUR 1 at 1.5, returns to 0 at 2.5 and not at 3.0.
    if (e.duration) timedAxes_[target] = {e.time + *e.duration, applies_};
    else timedAxes_.erase(target);  // a later line without DUR cancels an earlier return to 0
    return;
  }
  Devices& devices = input.GetDevices();
  // The fields change meaning with the verb: for a call, name is the object path and text the
  // component; for a set, index is the variable and text the value.
  switch (e.verb) {
    case ScriptVerb::MouseMove: devices.SetMousePosition(e.position); break;
    case ScriptVerb::Touch: devices.SetTouch(e.index, e.phase, e.position); break;
    case ScriptVerb::Text: devices.Type(e.text); break;
    case ScriptVerb::Call: hooks.Call(e.name, e.text, e.operation, e.args); break;
    case ScriptVerb::Set: hooks.SetVariable(e.global, e.index, e.text); break;
    case ScriptVerb::Run: hooks.RunActionList(e.name); break;
    case ScriptVerb::Fps: hooks.SetFrameRate(double(e.value)); break;
    default: break;
  }
}

void ScriptedDevice::WriteButtons(InputSystem& input) {
  std::vector<Target>& held = scratch_;  // reused: no allocation per frame
  held.clear();
  for (const Hold& h : holds_) {
    if (std::find(held.begin(), held.end(), h.target) == held.end()) held.push_back(h.target);
  }
  // Only buttons this device pressed are released. When one hold ends in the same call as another
  // begins on that button, no release is written.
  for (const Target& t : written_) {
    if (std::find(held.begin(), held.end(), t) == held.end()) WriteButton(t, false, input);
  }
  for (const Target& t : held) WriteButton(t, true, input);
  std::swap(written_, held);
}

bool ScriptedDevice::WriteButton(const Target& target, bool held, InputSystem& input) {
  const auto& [verb, name] = target;
  Devices& devices = input.GetDevices();
  switch (verb) {
    case ScriptVerb::Action: return input.GetPlayer(0).DriveAction(name, held);
    case ScriptVerb::EngineButton: return input.Engine().DriveButton(name, held);
    case ScriptVerb::Key: return devices.SetKey(name, held);
    // Reads one digit, so the name must be a single character from 0 to 9.
    case ScriptVerb::Mouse: devices.SetMouseButton(name[0] - '0', held); return true;
    case ScriptVerb::Gamepad: return devices.SetGamepadButton(name, held);
    default: return false;
  }
}

bool ScriptedDevice::WriteAxis(const Target& target, float value, InputSystem& input) {
  const auto& [verb, name] = target;
  switch (verb) {
    case ScriptVerb::Axis: return input.GetPlayer(0).DriveAxis(name, value);
    case ScriptVerb::EngineAxis: return input.Engine().DriveAxis(name, value);
    case ScriptVerb::GamepadAxis: return input.GetDevices().SetGamepadAxis(name, value);
    default: return false;
  }
}

}  // namespace input
