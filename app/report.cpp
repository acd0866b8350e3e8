#include "app/report.h"

#include <fmt/format.h>

#include "platform/engine/log.h"
#include "platform/framework/runtime.h"

namespace app {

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
  nlohmann::json objects = nlohmann::json::array();
  e.ForEachObject([&](engine::SceneObject& o) {
    if (!o.parent()) {
      const engine::Vector3 p = o.transform().position();
      objects.push_back({{"name", o.name}, {"active", o.activeSelf()}, {"position", {p.x, p.y, p.z}}});
    }
  });
  r["objects"] = std::move(objects);
  return r;
}

namespace {

std::string Value(const nlohmann::json& v) { return v.is_string() ? "\"" + v.get<std::string>() + "\"" : v.dump(); }

}  // namespace

std::string Summary(const nlohmann::json& r) {
  std::string s;
  s += fmt::format("Ran {} frames ({:.2f} s real, {:.2f} s game time); scene \"{}\", state {}, time scale {}\n",
                   r["frames"].get<int64_t>(), r["time"].get<double>(), r["gameTime"].get<double>(),
                   r["scene"].get<std::string>(), r["gameState"].get<std::string>(), r["timeScale"].dump());
  for (const char* scope : {"globals", "locals"}) {
    const auto& vars = r[scope];
    if (vars.empty()) continue;
    s += fmt::format("{}:", scope);
    for (const auto& [id, value] : vars.items()) s += fmt::format(" {}={}", id, Value(value));
    s += "\n";
  }
  const auto& log = r["log"];
  int errors = 0;
  for (const auto& l : log) errors += l["level"] == "error";
  s += fmt::format("log: {} line(s), {} error(s)\n", log.size(), errors);
  for (const auto& l : log)
    s += fmt::format("  [{:>5} {:7.3f}] {}{}\n", l["frame"].get<int64_t>(), l["time"].get<double>(),
                     l["level"] == "error" ? "ERROR " : "", l["text"].get<std::string>());
  const auto& objects = r["objects"];
  if (!objects.empty()) {
    s += "objects:\n";
    for (const auto& o : objects) {
      const auto& p = o["position"];
      s += fmt::format("  {}{} at ({:.2f}, {:.2f}, {:.2f})\n", o["name"].get<std::string>(),
                       o["active"].get<bool>() ? "" : " (inactive)", p[0].get<double>(), p[1].get<double>(),
                       p[2].get<double>());
    }
  }
  return s;
}

}  // namespace app
