#include "app/report.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "app/object_state.h"
#include "app/report_events.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/audio/audio.h"
#include "platform/engine/core/log.h"
#include "platform/engine/presentation/post_processing.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/dialogue.h"
#include "platform/framework/menus.h"
#include "platform/framework/options.h"
#include "platform/framework/player_input.h"
#include "platform/framework/runtime.h"

namespace app {

namespace {

// What the framework holds that Parts read and change: who speaks, the
// player's locks, the menus on (the settings, the default music volume among
// them, are under "settings").
nlohmann::json FrameworkState(engine::Engine& e) {
  const framework::DialogueState& dialogue = e.Service<framework::DialogueState>();
  const framework::PlayerControls& controls = e.Service<framework::PlayerControls>();
  nlohmann::json menusOn = nlohmann::json::array();
  for (const framework::Menu* m : e.Service<framework::Menus>().All())
    if (m->IsOn()) menusOn.push_back(m->name);
  return {{"speaker", dialogue.CurrentSpeakerName()},
          {"speaking", dialogue.IsAnySpeechPlaying()},
          {"speechAudioPlaying", dialogue.IsSpeechAudioPlaying()},
          {"inConversation", dialogue.InConversation()},
          {"controls", {{"leftLocked", controls.leftLocked},
                        {"rightLocked", controls.rightLocked},
                        {"upLocked", controls.upLocked},
                        {"downLocked", controls.downLocked},
                        {"frozen", controls.frozen}}},
          {"menusOn", std::move(menusOn)}};
}

// Shared assets the game changes as it runs: post-processing profiles (their
// custom effects' settings, which volumes and ramps write) and audio mixers
// (their exposed parameters as they stand).
nlohmann::json SharedAssetState(const engine::Engine& e) {
  nlohmann::json profiles = nlohmann::json::object(), mixers = nlohmann::json::object();
  for (const auto& [name, asset] : e.assets()) {
    if (const auto* profile = dynamic_cast<const engine::PostProcessProfile*>(asset.get())) {
      nlohmann::json custom = nlohmann::json::object();
      for (const auto& [effect, settings] : profile->custom) {
        nlohmann::json floats = nlohmann::json::object();
        for (const auto& [setting, value] : settings.floats) floats[setting] = value;
        custom[effect] = {{"active", settings.active}, {"floats", std::move(floats)}};
      }
      profiles[name] = {{"custom", std::move(custom)}};
    } else if (const auto* mixer = dynamic_cast<const engine::AudioMixer*>(asset.get())) {
      nlohmann::json parameters = nlohmann::json::object();
      for (const engine::AudioMixerValue& p : mixer->parameters) {
        float value = 0.f;
        if (mixer->GetFloat(p.name, value)) parameters[p.name] = value;
      }
      mixers[name] = {{"parameters", std::move(parameters)}};
    }
  }
  return {{"postProcessProfiles", std::move(profiles)}, {"mixers", std::move(mixers)}};
}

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
  r["errorLines"] = engine::Log::ErrorCount();  // dropped ones included
  // What was said: in order, as shown.
  const framework::Languages& languages = e.Service<framework::Languages>();
  nlohmann::json speech = nlohmann::json::array();
  for (const framework::SaidLine& l : e.Service<framework::DialogueState>().history())
    speech.push_back({{"frame", l.frame},
                      {"time", l.time},
                      {"speaker", l.speaker},
                      {"lineID", l.lineID},
                      {"language", languages.Name(l.language)},
                      {"text", l.text},
                      {"skipped", l.skipped}});
  r["speech"] = std::move(speech);
  // The global shader floats and the framework's settings (which the game may change as it runs).
  nlohmann::json shaderFloats = nlohmann::json::object();
  if (const auto* globals = e.FindService<engine::ShaderGlobals>())
    for (const auto& [name, value] : globals->floats) shaderFloats[name] = value;
  r["shaderFloats"] = std::move(shaderFloats);
  r["settings"] = engine::Codec<framework::Settings>::Write(e.Service<framework::Settings>(), engine::WriteContext());
  // Every object with its components' authored fields, references as paths.
  nlohmann::json objects = nlohmann::json::array();
  e.ForEachObject([&](engine::SceneObject& o) { objects.push_back(ObjectEntry(o)); });
  r["objects"] = std::move(objects);
  AddEvents(r, e);
  r["classValues"] = engine::Engine::ClassValues();
  r["framework"] = FrameworkState(e);
  r["assets"] = SharedAssetState(e);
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
  // Error lines of the whole run, also those the bounded log dropped.
  uint64_t errors = 0;
  if (r.contains("errorLines")) errors = r["errorLines"].get<uint64_t>();
  else
    for (const auto& l : log) errors += l["level"] == "error";
  s += fmt::format("log: {} line(s), {} error line(s)", log.size(), errors);
  if (r.contains("logDropped"))
    s += fmt::format(", {} line(s) dropped between the first {} and the last {}", r["logDropped"].get<uint64_t>(),
                     engine::Log::FirstLimit(), engine::Log::LastLimit());
  s += "\n";
  for (const auto& l : log)
    s += fmt::format("  [{:>5} {:7.3f}] {}{}\n", l["frame"].get<int64_t>(), l["time"].get<double>(),
                     l["level"] == "error" ? "ERROR " : "", l["text"].get<std::string>());
  if (r.contains("speech") && !r["speech"].empty()) {
    s += fmt::format("speech: {} line(s)\n", r["speech"].size());
    for (const auto& l : r["speech"]) {
      const std::string speaker = l["speaker"].get<std::string>();
      s += fmt::format("  [{:>5} {:7.3f}] {}: {}{}\n", l["frame"].get<int64_t>(), l["time"].get<double>(),
                       speaker.empty() ? "(narrator)" : speaker, l["text"].get<std::string>(),
                       l["skipped"].get<bool>() ? " (skipped)" : "");
    }
  }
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
