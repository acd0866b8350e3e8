/*
 * Turns JSON bindings documents into Bindings tables and supplies the built-in default document.
 * MergeBindings copies the caller's tables, lets ParseSection and the functions below it change
 * the copy, and moves it back only when nothing failed. One Context is passed down through the
 * parse, and its failed flag decides the outcome. In each section the axes are read before the
 * buttons, since a button source may name an axis. The defaults go through the same merge,
 * starting from empty tables, and SourceText turns a parsed source back into text.
 */
#include "platform/input/bindings.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/input/devices.h"

namespace input {
namespace {

using nlohmann::json;
using Pointer = json::json_pointer;

// The built-in defaults. Keep docs/input.md and scenes/input/bindings.json in
// sync (a test compares the file with this).
constexpr const char* kPlayerDefaults = R"({
  "actions": {
    "InteractionA":    ["key:Space", "key:E", "gamepad:A"],
    "InteractionB":    ["key:Backspace", "key:Q", "gamepad:B"],
    "UISubmit":        ["key:Return", "key:Space", "key:KeypadEnter", "gamepad:A"],
    "UICancel":        ["key:Escape", "key:Backspace", "gamepad:B"],
    "Menu":            ["key:Escape", "key:Tab", "gamepad:Start"],
    "Sparkle":         ["key:F", "gamepad:X"],
    "Item0":           ["key:1", "gamepad:Y"],
    "Item1":           ["key:2", "gamepad:LeftShoulder"],
    "Item2":           ["key:3", "gamepad:RightShoulder"],
    "DialogueOption1": ["key:LeftArrow", "key:A", "gamepad:DPadLeft", "gamepad-axis:LeftX-", "gamepad-axis:LeftTrigger+"],
    "DialogueOption2": ["key:RightArrow", "key:D", "gamepad:DPadRight", "gamepad-axis:LeftX+", "gamepad-axis:RightTrigger+"]
  },
  "axes": {
    "Horizontal": {
      "positive": ["key:RightArrow", "key:D", "gamepad:DPadRight"],
      "negative": ["key:LeftArrow", "key:A", "gamepad:DPadLeft"],
      "gamepad": "LeftX"
    },
    "Vertical": {
      "positive": ["key:UpArrow", "key:W", "gamepad:DPadUp"],
      "negative": ["key:DownArrow", "key:S", "gamepad:DPadDown"],
      "gamepad": "LeftY"
    },
    "UIHorizontal": {
      "positive": ["key:RightArrow", "key:D", "gamepad:DPadRight"],
      "negative": ["key:LeftArrow", "key:A", "gamepad:DPadLeft"],
      "gamepad": "LeftX"
    }
  }
})";

// The engine's own input: the player's names plus the engine's classic ones.
constexpr const char* kEngineExtraButtons = R"({
  "Submit": ["key:Return", "key:Space", "key:KeypadEnter", "gamepad:A"],
  "Cancel": ["key:Escape", "gamepad:B"],
  "Fire1":  ["key:LeftControl", "mouse:0", "gamepad:A"]
})";

// Records the first problem; the parse functions stop at it.
struct Context {
  std::string_view fileName;
  std::string_view base;  // the document's pointer inside the file
  engine::Diagnostics& out;
  bool failed = false;

  // Returns false whatever happens, so a parse function can report and leave in one return
  // statement. The place is base plus the pointer: base "/bindings" and pointer "/player/axes"
  // give "/bindings/player/axes". The root of a whole file has an empty pointer and is shown as
  // "/".
  bool Fail(const Pointer& at, std::string_view message) {
    if (failed) return false;
    failed = true;
    const std::string where = std::string(base) + at.to_string();
    out.Error(std::string(fileName), where.empty() ? "/" : where, std::string(message));
    return false;
  }
};

// Refuses members outside `allowed`, so a misspelt "deadzone" is an error instead of a setting
// that quietly does nothing. json keeps members sorted by key, so of two unknown keys the first in
// that order is reported, not the first one written.
bool CheckKeys(const json& object, const Pointer& at, std::initializer_list<std::string_view> allowed,
               Context& ctx) {
  for (const auto& [key, value] : object.items()) {
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
      std::string list;
      for (std::string_view a : allowed) list += fmt::format("{}\"{}\"", list.empty() ? "" : ", ", a);
      return ctx.Fail(at / key, fmt::format("unknown key \"{}\" (expected one of {})", key, list));
    }
  }
  return true;
}

// "LeftX+" -> index and sign.
bool ParseDirection(std::string_view text, int& sign) {
  // back() on an empty text is undefined, so "axis:" with nothing after it has to stop here.
  // `sign` is written only when a direction is found.
  if (text.empty()) return false;
  if (text.back() == '+') sign = 1;
  else if (text.back() == '-') sign = -1;
  else return false;
  return true;
}

// `inButton` says whether an "axis:" source may appear; ParseAxis passes false, so an axis can't
// be fed by another axis. `out` may already be overwritten when this returns false, for example
// with index -1.
bool ParseSource(const json& value, const Pointer& at, bool inButton, const std::set<std::string>& axisNames,
                 Source& out, Context& ctx) {
  if (!value.is_string()) return ctx.Fail(at, "expected a device input text such as \"key:Escape\"");
  const std::string text = value.get<std::string>();
  // The first colon splits: "gamepad-axis:LeftX-" gives kind "gamepad-axis" and name "LeftX-".
  // Both are views into `text`, which has to outlive them.
  const size_t colon = text.find(':');
  if (colon == std::string::npos) {
    return ctx.Fail(at, fmt::format("\"{}\" is not KIND:NAME (for example \"key:Escape\")", text));
  }
  const std::string_view kind = std::string_view(text).substr(0, colon);
  std::string_view name = std::string_view(text).substr(colon + 1);
  if (kind == "key") {
    out = {Source::Kind::Key, FindKey(name), 1, {}};
    if (out.index < 0) return ctx.Fail(at, fmt::format("unknown key \"{}\" (see docs/input.md)", name));
  } else if (kind == "mouse") {
    // One character from '0' to '2' passes, as kMouseButtonCount is 3. The size is tested first,
    // so name[0] is never read from an empty name, and "01" fails.
    if (name.size() != 1 || name[0] < '0' || name[0] >= char('0' + kMouseButtonCount)) {
      return ctx.Fail(at, fmt::format("unknown mouse button \"{}\" (expected 0, 1 or 2)", name));
    }
    out = {Source::Kind::Mouse, name[0] - '0', 1, {}};
  } else if (kind == "gamepad") {
    out = {Source::Kind::GamepadButton, FindGamepadButton(name), 1, {}};
    if (out.index < 0) return ctx.Fail(at, fmt::format("unknown gamepad button \"{}\"", name));
  } else if (kind == "gamepad-axis" || kind == "axis") {
    int sign = 1;
    if (!ParseDirection(name, sign)) {
      return ctx.Fail(at, fmt::format("\"{}\" needs a direction: end it with + or -", text));
    }
    name.remove_suffix(1);
    if (kind == "gamepad-axis") {
      out = {Source::Kind::GamepadAxis, FindGamepadAxis(name), sign, {}};
      if (out.index < 0) return ctx.Fail(at, fmt::format("unknown gamepad axis \"{}\"", name));
    } else {
      if (!inButton) return ctx.Fail(at, "\"axis:\" inputs are for buttons and actions only");
      // Axis names must match exactly, case included, unlike the device names.
      if (!axisNames.contains(std::string(name))) {
        return ctx.Fail(at, fmt::format("\"{}\" is not an axis of this section", name));
      }
      // The axis is held by name and the index stays 0, so the source still fits after a later
      // merge replaces that axis.
      out = {Source::Kind::Axis, 0, sign, std::string(name)};
    }
  } else {
    return ctx.Fail(at, fmt::format("unknown input kind \"{}\" (expected key, mouse, gamepad, gamepad-axis or axis)",
                                    kind));
  }
  return true;
}

bool ParseSourceList(const json& value, const Pointer& at, bool inButton, const std::set<std::string>& axisNames,
                     std::vector<Source>& out, Context& ctx) {
  if (!value.is_array()) return ctx.Fail(at, "expected a list of device inputs");
  // An empty list is accepted, so "Menu": [] leaves that button with no inputs.
  out.clear();
  for (size_t i = 0; i < value.size(); ++i) {
    Source source;
    if (!ParseSource(value[i], at / i, inButton, axisNames, source, ctx)) return false;
    out.push_back(std::move(source));
  }
  return true;
}

// `high` is allowed, and so is `low` unless `lowOpen` is set: rate takes 1000 but not 0, while
// deadZone takes 0. isfinite is needed because comparisons with NaN are false and would let it
// through. `out` keeps its value on failure.
bool ParseNumber(const json& value, const Pointer& at, float low, float high, bool lowOpen, float& out,
                 Context& ctx) {
  if (!value.is_number()) return ctx.Fail(at, "expected a number");
  const double v = value.get<double>();
  if (!std::isfinite(v) || v < low || v > high || (lowOpen && v == low)) {
    return ctx.Fail(at, fmt::format("{} is out of range ({}{}..{})", v, lowOpen ? "above " : "", low, high));
  }
  out = float(v);
  return true;
}

bool ParseAxis(const std::string& name, const json& value, const Pointer& at, AxisBinding& out, Context& ctx) {
  if (!value.is_object()) return ctx.Fail(at, "expected an object with \"positive\", \"negative\", \"gamepad\"");
  if (!CheckKeys(value, at, {"positive", "negative", "gamepad", "rate", "deadZone"}, ctx)) return false;
  // A document that names an axis replaces it whole: without "rate" it gets 3 and without
  // "deadZone" 0.1, whatever the axis had before.
  out = AxisBinding{};
  out.name = name;
  const std::set<std::string> noAxes;
  if (value.contains("positive") &&
      !ParseSourceList(value["positive"], at / "positive", false, noAxes, out.positive, ctx)) {
    return false;
  }
  if (value.contains("negative") &&
      !ParseSourceList(value["negative"], at / "negative", false, noAxes, out.negative, ctx)) {
    return false;
  }
  // Has to come after the two lists, because ParseSourceList clears its output and would drop the
  // entries added here. A null counts as absent.
  if (value.contains("gamepad") && !value["gamepad"].is_null()) {
    const json& pad = value["gamepad"];
    if (!pad.is_string()) return ctx.Fail(at / "gamepad", "expected a gamepad axis name such as \"LeftX\"");
    std::string_view padName = pad.get_ref<const std::string&>();
    int sign = 1;
    if (!padName.empty() && padName[0] == '-') {
      sign = -1;
      padName.remove_prefix(1);
    }
    const int axis = FindGamepadAxis(padName);
    if (axis < 0) return ctx.Fail(at / "gamepad", fmt::format("unknown gamepad axis \"{}\"", padName));
    // Each list counts one direction, hence the opposite signs. "LeftX" equals writing
    // "gamepad-axis:LeftX+" in positive and "gamepad-axis:LeftX-" in negative; "-LeftX" swaps the
    // two.
    out.positive.push_back({Source::Kind::GamepadAxis, axis, sign, {}});
    out.negative.push_back({Source::Kind::GamepadAxis, axis, -sign, {}});
  }
  if (value.contains("rate") && !ParseNumber(value["rate"], at / "rate", 0.f, 1000.f, true, out.rate, ctx)) {
    return false;
  }
  if (value.contains("deadZone") &&
      !ParseNumber(value["deadZone"], at / "deadZone", 0.f, 0.99f, false, out.deadZone, ctx)) {
    return false;
  }
  return true;
}

// Keeps the names in the list unique. A replaced item stays at its position and a new one goes to
// the end. Case counts, so "menu" and "Menu" are two entries.
template <class T>
void Upsert(std::vector<T>& list, T item) {
  auto it = std::find_if(list.begin(), list.end(), [&](const T& x) { return x.name == item.name; });
  if (it == list.end()) list.push_back(std::move(item));
  else *it = std::move(item);
}

// Changes `section` as it goes, so a failure can leave it half updated; the caller must pass one
// it can throw away. `buttonsKey` is "actions" for the player and "buttons" for the engine, and
// the other word is refused as unknown.
bool ParseSection(const json& value, const Pointer& at, std::string_view buttonsKey, SectionBindings& section,
                  Context& ctx) {
  if (!value.is_object()) return ctx.Fail(at, "expected an object");
  if (!CheckKeys(value, at, {buttonsKey, "axes", "comment"}, ctx)) return false;

  // Axes first: a button may read the direction of an axis the same file adds.
  if (value.contains("axes")) {
    const json& axes = value["axes"];
    if (!axes.is_object()) return ctx.Fail(at / "axes", "expected an object of axes by name");
    for (const auto& [name, axisValue] : axes.items()) {
      if (name.empty()) return ctx.Fail(at / "axes" / name, "an axis needs a name");
      AxisBinding axis;
      if (!ParseAxis(name, axisValue, at / "axes" / name, axis, ctx)) return false;
      Upsert(section.axes, std::move(axis));
    }
  }
  // Taken from the merged section, so a button may also read an axis that came from an earlier
  // document.
  std::set<std::string> axisNames;
  for (const AxisBinding& a : section.axes) axisNames.insert(a.name);

  const std::string key(buttonsKey);
  if (value.contains(key)) {
    const json& buttons = value[key];
    if (!buttons.is_object()) return ctx.Fail(at / key, fmt::format("expected an object of {} by name", key));
    for (const auto& [name, list] : buttons.items()) {
      if (name.empty()) return ctx.Fail(at / key / name, "a button needs a name");
      ButtonBinding button{name, {}};
      if (!ParseSourceList(list, at / key / name, true, axisNames, button.sources, ctx)) return false;
      Upsert(section.buttons, std::move(button));
    }
  }
  return true;
}

}  // namespace

// Uses the table's spelling, so a source read from "key:escape" comes back as "key:Escape". The
// index isn't checked and must be valid for its kind, as it is in a source ParseSource accepted.
// Only the two axis kinds show the sign.
std::string SourceText(const Source& source) {
  const char* sign = source.sign < 0 ? "-" : "+";
  switch (source.kind) {
    case Source::Kind::Key: return fmt::format("key:{}", kKeyNames[source.index]);
    case Source::Kind::Mouse: return fmt::format("mouse:{}", source.index);
    case Source::Kind::GamepadButton: return fmt::format("gamepad:{}", kGamepadButtonNames[source.index]);
    case Source::Kind::GamepadAxis: return fmt::format("gamepad-axis:{}{}", kGamepadAxisNames[source.index], sign);
    case Source::Kind::Axis: return fmt::format("axis:{}{}", source.axis, sign);
  }
  return {};
}

bool MergeBindings(const json& document, std::string_view fileName, Bindings& bindings, engine::Diagnostics& out,
                   std::string_view at) {
  Context ctx{fileName, at, out};
  const Pointer root;
  if (!document.is_object()) return ctx.Fail(root, "expected an object with \"player\" and/or \"engine\"");
  Bindings merged = bindings;
  if (CheckKeys(document, root, {"player", "engine", "comment"}, ctx)) {
    bool ok = true;
    if (document.contains("player")) {
      ok = ParseSection(document["player"], root / "player", "actions", merged.player, ctx);
    }
    if (ok && document.contains("engine")) {
      ParseSection(document["engine"], root / "engine", "buttons", merged.engine, ctx);
    }
  }
  // One failure drops the whole merge: a bad "engine" section also undoes a "player" section that
  // parsed well.
  if (!ctx.failed) bindings = std::move(merged);
  return !ctx.failed;
}

const json& DefaultBindingsJson() {
  static const json defaults = [] {
    json player = json::parse(kPlayerDefaults);
    json engine;
    engine["buttons"] = player["actions"];
    // update() adds members and overwrites those of the same name, so an extra button would win
    // over a copied action. Here it adds Submit, Cancel and Fire1.
    engine["buttons"].update(json::parse(kEngineExtraButtons));
    engine["axes"] = player["axes"];
    return json{{"player", player}, {"engine", engine}};
  }();
  return defaults;
}

const Bindings& DefaultBindings() {
  static const Bindings defaults = [] {
    Bindings b;
    engine::Diagnostics problems;
    // When this throws, the static stays uninitialised, so the next call parses and throws again.
    if (!MergeBindings(DefaultBindingsJson(), "built-in bindings", b, problems))
      throw std::logic_error(problems.Text());  // a broken built-in table is a bug, not input
    return b;
  }();
  return defaults;
}

}  // namespace input
