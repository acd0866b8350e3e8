/*
 * Parses a list of item texts once into typed items, then reads their values from the running game
 * and writes them as lines of JSON. Names of component types are checked while parsing, but
 * objects are looked up anew at each sample, so they may appear and vanish during a run.
 * CheckTraceArgs sets up the interval, items and output before the run, AttachTrace hooks the
 * writing into the engine's after-frame callback, and Close reports whether all writing succeeded.
 */
#include "app/trace.h"

#include <charconv>

#include <fmt/format.h>

#include "app/object_state.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/framework/runtime.h"
#include "platform/framework/variables.h"

namespace app {
namespace {

// These words are also the keys under which Value reads the object's entry, so the two must agree.
constexpr std::string_view kPlacements[] = {"active", "activeSelf", "position", "localPosition", "localRotation",
                                            "localScale"};

// Lets items be written with blanks around the commas, as in "scene, gameTime".
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool Trace::Parse(std::string_view items, engine::Diagnostics& problems) {
  bool ok = true;
  size_t at = 0;
  // The limit is inclusive so that the text after the last comma counts as an item: "a," gives "a"
  // and an empty item, which is refused, as is an empty list.
  while (at <= items.size()) {
    const size_t comma = std::min(items.find(',', at), items.size());
    // ParseItem stands before "&& ok", so it still runs after a failure and one call reports the
    // problems of all items.
    ok = ParseItem(Trim(items.substr(at, comma - at)), problems) && ok;
    at = comma + 1;
  }
  return ok;
}

// The fixed words and variable prefixes are tried first; whatever remains is read as an object
// path. An item is stored only at the end, so a refused one leaves nothing behind.
bool Trace::ParseItem(std::string_view text, engine::Diagnostics& problems) {
  const auto fail = [&](const std::string& why) {
    problems.Error(fmt::format("--trace: {}", why));
    return false;
  };
  if (text.empty()) return fail("an empty item (items are separated by commas)");
  Item item;
  item.key = std::string(text);
  if (text == "timeScale" || text == "gameTime" || text == "scene") {
    item.kind = text == "timeScale" ? Kind::TimeScale : text == "gameTime" ? Kind::GameTime : Kind::Scene;
  } else if (text == "globals" || text == "locals") {
    item.kind = Kind::Variables;
    item.global = text == "globals";
  } else if (text.starts_with("global:") || text.starts_with("local:")) {
    item.kind = Kind::Variable;
    item.global = text.starts_with("global:");
    const std::string_view id = text.substr(text.find(':') + 1);
    const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), item.id);
    // The number must use up the whole text: "12x" stops early and is refused, and so is a value
    // too large for an int.
    if (id.empty() || ec != std::errc() || end != id.data() + id.size())
      return fail(fmt::format("'{}': a variable is named by its id, a whole number", text));
  } else {
    // The last colon splits the item, so a path may hold colons when a component or placement
    // follows. "Room/Door:Mover.speed" gives the path "Room/Door", the component "Mover" and the
    // member "speed".
    const size_t colon = text.rfind(':');
    item.path = std::string(text.substr(0, colon));
    if (item.path.empty()) return fail(fmt::format("'{}': no object path", text));
    if (colon == std::string_view::npos) {
      item.kind = Kind::Object;
    } else {
      const std::string_view rest = text.substr(colon + 1);
      const size_t dot = rest.find('.');
      item.component = std::string(rest.substr(0, dot));
      // Placement words win over a component type of the same name, but only without a dot.
      if (dot == std::string_view::npos &&
          std::find(std::begin(kPlacements), std::end(kPlacements), rest) != std::end(kPlacements)) {
        item.kind = Kind::Placement;
        item.member = std::move(item.component);
        item.component.clear();
      } else {
        const engine::ComponentType* type = engine::TypeRegistry::Find(item.component);
        if (!type) return fail(fmt::format("'{}': unknown component type '{}'", text, item.component));
        item.kind = dot == std::string_view::npos ? Kind::Component : Kind::Member;
        if (dot != std::string_view::npos) item.member = std::string(rest.substr(dot + 1));
        if (item.kind == Kind::Member && item.member.empty()) return fail(fmt::format("'{}': no field name", text));
      }
    }
  }
  items_.push_back(std::move(item));
  return true;
}

bool Trace::Open(const std::string& out, engine::Diagnostics& problems) {
  if (out == "-") {
    // ownsFile_ stays false here, so Close flushes standard output without closing it.
    file_ = stdout;
    return true;
  }
  file_ = std::fopen(out.c_str(), "w");
  if (!file_) {
    problems.Error(fmt::format("--trace-out: {} cannot be written", out));
    return false;
  }
  ownsFile_ = true;
  return true;
}

// Items about the engine or variables return from the switch; the others need their object first.
// Anything not found gives null, so each line keeps the same keys.
nlohmann::json Trace::Value(const Item& item, framework::Runtime& runtime) const {
  engine::Engine& e = runtime.engine();
  switch (item.kind) {
    case Kind::TimeScale: return e.timeScale();
    case Kind::GameTime: return e.gameTime();
    case Kind::Scene: return e.ActiveSceneName();
    case Kind::Variables:
      return (item.global ? runtime.variables().globals() : runtime.variables().locals()).ValuesJson();
    case Kind::Variable: {
      const nlohmann::json all =
          (item.global ? runtime.variables().globals() : runtime.variables().locals()).ValuesJson();
      const auto it = all.find(std::to_string(item.id));
      return it == all.end() ? nlohmann::json() : *it;
    }
    default: break;
  }
  const engine::SceneObject* o = FindByPath(e, item.path);
  if (!o) return nullptr;
  if (item.kind == Kind::Object) {
    nlohmann::json entry = ObjectEntry(*o);
    entry.erase("path");
    return entry;
  }
  if (item.kind == Kind::Placement) return ObjectEntry(*o)[item.member];
  // The search starts at index 1, so the object's first component does not answer. With several
  // components of one type the first match is used.
  for (size_t i = 1; i < o->components().size(); ++i) {
    const engine::Component& c = *o->components()[i];
    if (c.type().name != item.component) continue;
    if (item.kind == Kind::Component) {
      nlohmann::json v = ComponentFields(c);
      if (nlohmann::json s = ComponentState(c); !s.empty()) v["state"] = std::move(s);
      return v;
    }
    // A registered field comes before a run-time state key of the same name; the state is asked
    // only when the type has no such field.
    if (item.member == "enabled" || c.type().FindField(item.member)) return ComponentFields(c)[item.member];
    const nlohmann::json s = ComponentState(c);
    const auto it = s.find(item.member);
    return it == s.end() ? nlohmann::json() : *it;
  }
  return nullptr;
}

nlohmann::json Trace::Sample(framework::Runtime& runtime) const {
  engine::Engine& e = runtime.engine();
  nlohmann::json line = {{"frame", e.frameCount()}, {"time", e.realTime()}};
  for (const Item& item : items_) line[item.key] = Value(item, runtime);
  return line;
}

void Trace::AfterFrame(framework::Runtime& runtime) {
  // With an interval of 10, frames 10, 20 and so on are written. The interval must not be 0, which
  // CheckTraceArgs ensures. After a failed write no more lines are tried.
  if (!file_ || failed_ || runtime.engine().frameCount() % every_ != 0) return;
  // Text that is not valid UTF-8 gets replacement characters; the default handler would throw in
  // the middle of the run.
  const std::string text = Sample(runtime).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
}

bool Trace::Close() {
  if (!file_) return true;
  // Written lines may still sit in the buffer, so a full disk can first show here or in fclose.
  if (std::fflush(file_) != 0) failed_ = true;
  if (ownsFile_ && std::fclose(file_) != 0) failed_ = true;
  // Makes a second call, such as the destructor's, do nothing and return true; the first call's
  // result is the one that tells of a failure.
  file_ = nullptr;
  return !failed_;
}

void CheckTraceArgs(const std::string& items, const std::string& out, int64_t every, const std::string& report,
                    Trace& trace, engine::Diagnostics& problems) {
  if (items.empty()) return problems.Error("--trace-out needs --trace ITEMS");
  if (out.empty()) return problems.Error("--trace needs --trace-out FILE (or - for standard output)");
  if (every < 1 || every > 10'000'000) return problems.Error("--trace-every must be 1 to 10000000");
  if (out == "-" && report == "-") return problems.Error("--trace-out -: standard output carries the report");
  trace.SetEvery(every);
  // The output is opened only after all items parsed, because opening empties an existing file.
  if (trace.Parse(items, problems)) trace.Open(out, problems);
}

void AttachTrace(framework::Runtime& runtime, Trace& trace) {
  engine::Engine& e = runtime.engine();
  // After whatever else runs after a frame (screenshots), so the line shows the frame as drawn.
  e.afterFrame = [before = std::move(e.afterFrame), &runtime, &trace] {
    if (before) before();
    trace.AfterFrame(runtime);
  };
}

}  // namespace app
