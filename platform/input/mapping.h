#pragma once
// The machinery behind player 0 and the engine's own input: named buttons and
// axes computed once per frame from the sampled devices through one section
// of the bindings, plus values a script drives directly. Player and
// EngineInput (input_system.h) are thin faces over one Mapping each.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/bindings.h"
#include "platform/input/devices.h"

namespace input {

class Mapping {
 public:
  // `buttonWord`/`axisWord` name things in log lines: "action"/"axis (player 0)".
  Mapping(std::string buttonWord, std::string axisWord);

  // Replace the bindings. State and driven values of names that stay are kept,
  // so reloading never fakes a press or a release.
  void Build(const SectionBindings& section);

  // Recompute every button and axis from this frame's sample.
  void Update(const Devices& sample, float unscaledDelta);

  // queries: an unknown name logs one error per name, then reads false / 0
  bool Held(std::string_view name) const;
  bool Down(std::string_view name) const;
  bool Up(std::string_view name) const;
  float Axis(std::string_view name) const;     // smoothed
  float AxisRaw(std::string_view name) const;  // -1..1

  bool HasButton(std::string_view name) const { return buttonIndex_.contains(name); }
  bool HasAxis(std::string_view name) const { return axisIndex_.contains(name); }

  // Direct drive (scripts): a driven button counts as held whatever the
  // bindings say; a driven axis value is one more input in the axis' sum.
  // False (and nothing changes) for an unknown name.
  bool DriveButton(std::string_view name, bool held);
  bool DriveAxis(std::string_view name, float value);

 private:
  struct ButtonState {
    ButtonBinding binding;
    std::vector<int> axisOf;  // per source: index of the axis an "axis:" source reads
    bool held = false;
    bool wasHeld = false;
    bool driven = false;
  };
  struct AxisState {
    AxisBinding binding;
    float raw = 0.f;
    float smoothed = 0.f;
    float driven = 0.f;
  };
  using Index = std::map<std::string, int, std::less<>>;

  float SourceValue(const Source& source, const Devices& sample, float deadZone) const;
  const ButtonState* FindButton(std::string_view name) const;
  const AxisState* FindAxis(std::string_view name) const;
  void ReportOnce(std::string_view word, std::string_view name) const;

  std::string buttonWord_;
  std::string axisWord_;
  std::vector<ButtonState> buttons_;
  std::vector<AxisState> axes_;
  Index buttonIndex_;
  Index axisIndex_;
  mutable std::set<std::string, std::less<>> reported_;  // "word name" already logged
};

// The smoothing rule (docs/input.md): move `smoothed` toward `raw` by
// rate x delta, jumping to 0 first when raw points the other way.
float SmoothAxis(float smoothed, float raw, float rate, float unscaledDelta);

}  // namespace input
