#pragma once
// Bindings: which device inputs feed which named button (action) or axis.
//
// Two sections with the same shape: "player" (player 0 of the input-mapping
// package; its buttons are called actions) and "engine" (the engine's own
// named buttons and axes). The file format, the defaults and the rules are
// in docs/input.md; the built-in defaults are DefaultBindingsJson(), which
// scenes/input/bindings.json mirrors.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/core/diagnostics.h"

namespace input {

// One device input, as written "kind:NAME" in a bindings file.
struct Source {
  enum class Kind { Key, Mouse, GamepadButton, GamepadAxis, Axis };
  Kind kind = Kind::Key;
  int index = 0;     // into the device's name table (mouse: the button number)
  int sign = 1;      // GamepadAxis and Axis: which direction counts (+1 or -1)
  std::string axis;  // Axis: the name of an axis of the same section

  friend bool operator==(const Source&, const Source&) = default;
};

// "key:Escape", "gamepad-axis:LeftX-", ... (the form a bindings file uses).
std::string SourceText(const Source& source);

struct ButtonBinding {
  std::string name;
  std::vector<Source> sources;  // held while any gives 0.5 or more

  friend bool operator==(const ButtonBinding&, const ButtonBinding&) = default;
};

struct AxisBinding {
  std::string name;
  std::vector<Source> positive;  // each adds its value (0..1)
  std::vector<Source> negative;  // each subtracts its value (0..1)
  float rate = 3.f;              // smoothing: units per real second
  float deadZone = 0.1f;         // gamepad-axis values closer to 0 than this read 0

  friend bool operator==(const AxisBinding&, const AxisBinding&) = default;
};

struct SectionBindings {
  std::vector<ButtonBinding> buttons;  // names unique
  std::vector<AxisBinding> axes;       // names unique

  friend bool operator==(const SectionBindings&, const SectionBindings&) = default;
};

struct Bindings {
  SectionBindings player;  // actions and axes of player 0
  SectionBindings engine;  // the engine's own buttons and axes

  friend bool operator==(const Bindings&, const Bindings&) = default;
};

// Merge a bindings document into `bindings`: every button or axis the
// document names replaces the one of that name (or is added); the others are
// kept. False, with the first problem (naming `fileName` and the JSON
// pointer of the bad place) in `out`; `bindings` is unchanged then. `at` is
// the document's own JSON pointer inside the file, when it is embedded in one
// ("/bindings" in a game file), so that problems point into the whole file.
bool MergeBindings(const nlohmann::json& document, std::string_view fileName, Bindings& bindings,
                   engine::Diagnostics& out, std::string_view at = "");

// The built-in defaults, in the file format, and parsed.
const nlohmann::json& DefaultBindingsJson();
const Bindings& DefaultBindings();

}  // namespace input
