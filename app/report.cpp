#include "app/report.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/framework/runtime.h"

namespace app {
namespace {

// Writes references as the path of the object (or the component's object) or the asset's name.
class PathWriter : public engine::WriteContext {
 public:
  nlohmann::json RefToJson(const engine::Object* target) const override {
    if (const auto* o = dynamic_cast<const engine::SceneObject*>(target)) return o->Path();
    if (const auto* c = dynamic_cast<const engine::Component*>(target)) return c->object().Path();
    if (const auto* a = dynamic_cast<const engine::Asset*>(target)) return a->name;
    return nullptr;
  }
};

}  // namespace

nlohmann::json BuildReport(framework::Runtime& runtime) {
  engine::Engine& e = runtime.engine();
  nlohmann::json r = nlohmann::json::object();
  r["frames"] = e.frameCount();
  r["time"] = e.realTime();
  r["gameTime"] = e.gameTime();
  r["scene"] = e.ActiveSceneName();
  r["gameState"] = runtime.gameStateName ? runtime.gameStateName() : std::string("Normal");
  r["timeScale"] = e.timeScale();
  r["globals"] = runtime.variables().globals().ValuesJson();
  r["locals"] = runtime.variables().locals().ValuesJson();
  nlohmann::json log = nlohmann::json::array();
  for (const engine::LogEntry& l : engine::Log::Entries())
    log.push_back({{"frame", l.frame}, {"time", l.time}, {"level", engine::LogLevelName(l.level)}, {"text", l.text}});
  r["log"] = std::move(log);
  if (const uint64_t dropped = engine::Log::Dropped()) r["logDropped"] = dropped;
  // Every object with its components' authored fields (references as paths) and run-time state.
  const PathWriter paths;
  nlohmann::json objects = nlohmann::json::array();
  e.ForEachObject([&](engine::SceneObject& o) {
    const engine::Vector3 p = o.transform().position();
    nlohmann::json components = nlohmann::json::object();
    for (size_t i = 1; i < o.components().size(); ++i) {
      const engine::Component& c = *o.components()[i];
      if (!c.type().registered) continue;
      nlohmann::json fields = nlohmann::json::object();
      for (const engine::FieldInfo& f : c.type().fields) fields[f.name] = f.write(c, paths);
      // Run-time state the type shows (registered with State), beside its fields.
      for (const engine::StateInfo& st : c.type().state) fields[st.name] = st.read(c);
      fields["enabled"] = c.enabled();
      components[c.type().name] = std::move(fields);
    }
    objects.push_back({{"path", o.Path()},
                       {"active", o.activeInHierarchy()},
                       {"position", {p.x, p.y, p.z}},
                       {"components", std::move(components)}});
  });
  r["objects"] = std::move(objects);
  return r;
}

namespace {

// A value for people: strings as JSON writes them (quoted, escaped), numbers rounded to six significant
// digits (0.15, not 0.1499999761581421: most values are single-precision floats), the rest as JSON.
std::string Value(const nlohmann::json& v) {
  if (v.is_number_float()) return fmt::format("{:.6g}", v.get<double>());
  if (v.is_array()) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + Value(v[i]);
    return s + "]";
  }
  return v.dump();
}

}  // namespace

std::string Summary(const nlohmann::json& r) {
  std::string s;
  s += fmt::format("Ran {} frames ({:.2f} s real, {:.2f} s game time); scene \"{}\", state {}, time scale {}\n",
                   r["frames"].get<int64_t>(), r["time"].get<double>(), r["gameTime"].get<double>(),
                   r["scene"].get<std::string>(), r["gameState"].get<std::string>(), Value(r["timeScale"]));
  // Only the variables that hold something (not 0, false or ""), by id.
  for (const char* scope : {"globals", "locals"}) {
    std::vector<std::pair<long, std::string>> set;
    for (const auto& [id, value] : r[scope].items()) {
      const bool empty = value.is_null() || value == false || value == 0 || value == "";
      if (!empty) set.emplace_back(std::strtol(id.c_str(), nullptr, 10), Value(value));
    }
    if (set.empty()) continue;
    std::sort(set.begin(), set.end());
    s += fmt::format("{} (those not 0, false or empty):", scope);
    for (const auto& [id, value] : set) s += fmt::format(" {}={}", id, value);
    s += "\n";
  }
  const auto& log = r["log"];
  int errors = 0;
  for (const auto& l : log) errors += l["level"] == "error";
  s += fmt::format("log: {} line(s), {} error(s)", log.size(), errors);
  if (r.contains("logDropped"))
    s += fmt::format(", {} line(s) dropped between the first {} and the last {}", r["logDropped"].get<uint64_t>(),
                     engine::Log::FirstLimit(), engine::Log::LastLimit());
  s += "\n";
  for (const auto& l : log)
    s += fmt::format("  [{:>5} {:7.3f}] {}{}\n", l["frame"].get<int64_t>(), l["time"].get<double>(),
                     l["level"] == "error" ? "ERROR " : "", l["text"].get<std::string>());
  const auto& objects = r["objects"];
  if (!objects.empty()) {
    // Roots and their children; deeper objects are counted, not listed (the report has them all).
    s += "objects:\n";
    size_t hidden = 0;
    for (const auto& o : objects) {
      const auto& p = o["position"];
      const std::string path = o["path"].get<std::string>();
      const size_t depth = size_t(std::count(path.begin(), path.end(), '/'));
      if (depth > 1) {
        ++hidden;
        continue;
      }
      const std::string name = depth ? path.substr(path.rfind('/') + 1) : path;
      s += fmt::format("  {}{}{} at ({:.2f}, {:.2f}, {:.2f})", std::string(depth * 2, ' '), name,
                       o["active"].get<bool>() ? "" : " (inactive)", p[0].get<double>(), p[1].get<double>(),
                       p[2].get<double>());
      // What a reader most often wants to see of a sprite: how opaque it is.
      const auto& comps = o["components"];
      if (comps.contains("SpriteRenderer") && comps["SpriteRenderer"].contains("color"))
        s += fmt::format(", alpha {:.2f}", comps["SpriteRenderer"]["color"][3].get<double>());
      s += "\n";
    }
    if (hidden) s += fmt::format("  ({} more objects further down; the JSON report lists every one)\n", hidden);
  }
  return s;
}

}  // namespace app
