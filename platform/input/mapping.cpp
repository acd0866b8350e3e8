/*
 * Turns device samples into named axes and buttons. Build lays out the states and name indexes
 * from the bindings, Update recomputes every state from one sample, and the queries only look up
 * what the last Update stored. Driven values are kept beside the bindings and join in at the next
 * Update.
 */
#include "platform/input/mapping.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/engine/core/log.h"

namespace input {
namespace {

constexpr float kButtonThreshold = 0.5f;  // a source this far pressed holds a button

}  // namespace

// Moves toward raw by at most rate times delta, without overshooting. A reversal restarts from
// zero: from 0.5 toward -1 at rate 3 over 0.1 s gives -0.3, not 0.2. A raw of 0 is no reversal, so
// a released axis glides back.
float SmoothAxis(float smoothed, float raw, float rate, float unscaledDelta) {
  if ((raw > 0.f && smoothed < 0.f) || (raw < 0.f && smoothed > 0.f)) smoothed = 0.f;
  const float step = rate * std::max(unscaledDelta, 0.f);
  if (smoothed < raw) return std::min(smoothed + step, raw);
  return std::max(smoothed - step, raw);
}

Mapping::Mapping(std::string buttonWord, std::string axisWord)
    : buttonWord_(std::move(buttonWord)), axisWord_(std::move(axisWord)) {}

// The new tables are built in locals because FindAxis and FindButton must still see the old ones.
// A name that survives keeps its held, driven and smoothed state, so rebinding mid-press makes no
// false edge; a dropped name loses its state.
void Mapping::Build(const SectionBindings& section) {
  std::vector<AxisState> axes;
  Index axisIndex;
  for (const AxisBinding& binding : section.axes) {
    AxisState state;
    if (const AxisState* old = FindAxis(binding.name)) state = *old;
    state.binding = binding;
    axisIndex.emplace(binding.name, int(axes.size()));
    axes.push_back(std::move(state));
  }

  std::vector<ButtonState> buttons;
  Index buttonIndex;
  for (const ButtonBinding& binding : section.buttons) {
    ButtonState state;
    if (const ButtonState* old = FindButton(binding.name)) state = *old;
    state.binding = binding;
    // Runs parallel to the sources. Positions copied from the old state may be stale, so they are
    // reset; -1 stays for non-axis sources and unknown axis names, and Update reads the latter as
    // 0.
    state.axisOf.assign(binding.sources.size(), -1);
    for (size_t i = 0; i < binding.sources.size(); ++i) {
      const Source& s = binding.sources[i];
      if (s.kind != Source::Kind::Axis) continue;
      auto it = axisIndex.find(s.axis);
      if (it != axisIndex.end()) state.axisOf[i] = it->second;
    }
    buttonIndex.emplace(binding.name, int(buttons.size()));
    buttons.push_back(std::move(state));
  }

  axes_ = std::move(axes);
  axisIndex_ = std::move(axisIndex);
  buttons_ = std::move(buttons);
  buttonIndex_ = std::move(buttonIndex);
}

float Mapping::SourceValue(const Source& source, const Devices& sample, float deadZone) const {
  switch (source.kind) {
    case Source::Kind::Key: return sample.keys[size_t(source.index)] ? 1.f : 0.f;
    case Source::Kind::Mouse: return sample.mouseButtons[size_t(source.index)] ? 1.f : 0.f;
    case Source::Kind::GamepadButton: return sample.gamepadButtons[size_t(source.index)] ? 1.f : 0.f;
    case Source::Kind::GamepadAxis: {
      // The sign picks one half of the stick: at -0.8, a source with sign -1 yields 0.8 and one
      // with sign 1 yields 0. Values past the dead zone aren't rescaled, so with a zone of 0.2 the
      // output jumps from 0 to 0.2.
      const float v = sample.gamepadAxes[size_t(source.index)] * float(source.sign);
      return std::abs(v) < deadZone ? 0.f : std::max(v, 0.f);
    }
    case Source::Kind::Axis: return 0.f;  // read in Update, which knows the axis
  }
  return 0.f;
}

void Mapping::Update(const Devices& sample, float unscaledDelta) {
  // Axes first: buttons may read an axis direction.
  for (AxisState& a : axes_) {
    float sum = a.driven;
    for (const Source& s : a.binding.positive) sum += SourceValue(s, sample, a.binding.deadZone);
    for (const Source& s : a.binding.negative) sum -= SourceValue(s, sample, a.binding.deadZone);
    // Clamping comes after summing, so two full positive sources against one negative still give
    // 1, and a driven 1 against one full negative gives 0.
    a.raw = std::clamp(sum, -1.f, 1.f);
    a.smoothed = SmoothAxis(a.smoothed, a.raw, a.binding.rate, unscaledDelta);
  }
  for (ButtonState& b : buttons_) {
    bool held = b.driven;
    for (size_t i = 0; i < b.binding.sources.size() && !held; ++i) {
      const Source& s = b.binding.sources[i];
      // Reads the raw axis, so smoothing doesn't delay the press: raw -0.7 with sign -1 gives 0.7
      // and holds the button. Other sources pass a zero dead zone, as the threshold already
      // rejects small values.
      const float value = s.kind == Source::Kind::Axis
                              ? (b.axisOf[i] < 0 ? 0.f : axes_[size_t(b.axisOf[i])].raw * float(s.sign))
                              : SourceValue(s, sample, 0.f);
      held = value >= kButtonThreshold;
    }
    // Saves the old state before it is overwritten. A second Update in the same frame would erase
    // the edges Down and Up report.
    b.wasHeld = b.held;
    b.held = held;
  }
}

void Mapping::ReportOnce(std::string_view word, std::string_view name) const {
  // The word is part of the key, so a name unknown both as a button and as an axis is reported
  // once for each.
  const std::string key = fmt::format("{} {}", word, name);
  if (reported_.contains(key)) return;
  reported_.insert(key);
  engine::Log::Error(fmt::format("Input: unknown {} \"{}\"", word, name));
}

const Mapping::ButtonState* Mapping::FindButton(std::string_view name) const {
  auto it = buttonIndex_.find(name);
  return it == buttonIndex_.end() ? nullptr : &buttons_[size_t(it->second)];
}

const Mapping::AxisState* Mapping::FindAxis(std::string_view name) const {
  auto it = axisIndex_.find(name);
  return it == axisIndex_.end() ? nullptr : &axes_[size_t(it->second)];
}

bool Mapping::Held(std::string_view name) const {
  const ButtonState* b = FindButton(name);
  if (!b) ReportOnce(buttonWord_, name);
  return b && b->held;
}

bool Mapping::Down(std::string_view name) const {
  const ButtonState* b = FindButton(name);
  if (!b) ReportOnce(buttonWord_, name);
  return b && b->held && !b->wasHeld;
}

bool Mapping::Up(std::string_view name) const {
  const ButtonState* b = FindButton(name);
  if (!b) ReportOnce(buttonWord_, name);
  return b && !b->held && b->wasHeld;
}

float Mapping::Axis(std::string_view name) const {
  const AxisState* a = FindAxis(name);
  if (!a) ReportOnce(axisWord_, name);
  return a ? a->smoothed : 0.f;
}

float Mapping::AxisRaw(std::string_view name) const {
  const AxisState* a = FindAxis(name);
  if (!a) ReportOnce(axisWord_, name);
  return a ? a->raw : 0.f;
}

bool Mapping::DriveButton(std::string_view name, bool held) {
  auto it = buttonIndex_.find(name);
  if (it == buttonIndex_.end()) return false;
  // Stays in force until driven again. Passing false ends only the drive; a bound source can still
  // hold the button.
  buttons_[size_t(it->second)].driven = held;
  return true;
}

bool Mapping::DriveAxis(std::string_view name, float value) {
  auto it = axisIndex_.find(name);
  if (it == axisIndex_.end()) return false;
  // NaN would pass through std::clamp into the raw value, so a non-finite input counts as 0, which
  // hands the axis back to its bindings.
  axes_[size_t(it->second)].driven = std::isfinite(value) ? value : 0.f;
  return true;
}

}  // namespace input
