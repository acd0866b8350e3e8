#pragma once
// A small walking scene for the player-presentation tests: "GameEngine" with
// the dialogue component, "TOVELANDRA" with the player's sprite object "VOD"
// (animator of the driver's vocabulary), and the globals the driver reads
// (109, 112 and the entry at position 113).

#include <string>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/scene_object.h"
#include "platform/framework/dialogue.h"

#include <memory>

namespace testing_support {

// The globals: ids 0..113 (so id 113 sits at position 113), 109 = 1 and 112 = 0.
inline std::string PlayerGlobals(int attackAvailable = 1) {
  std::string g = "\"globals\": [";
  for (int id = 0; id <= 113; ++id) {
    const bool isBool = id == 113;
    g += (id ? ", " : "") + std::string("{\"id\": ") + std::to_string(id) + ", \"type\": \"" +
         (isBool ? "bool" : "int") + "\", \"value\": " +
         (isBool ? "false" : std::to_string(id == 109 ? attackAvailable : 0)) + "}";
  }
  return g + "]";
}

// The player's animator controller, "Vod": the driver's parameters and states
// (idle states "I0".."I4", "s_Glitter", the talk states of the sync components).
inline const char* kVodController = R"({"type": "AnimatorController", "name": "Vod", "fields": {
  "parameters": [{"name": "MoveSpeed", "type": "Float"}, {"name": "Talking", "type": "Bool"},
                 {"name": "Running", "type": "Bool"}, {"name": "Sparkling", "type": "Bool"},
                 {"name": "Dancing", "type": "Bool"}, {"name": "DanceTriggerOnce", "type": "Bool"},
                 {"name": "SpeedChanger", "type": "Float", "default": 1}, {"name": "AutoWalking", "type": "Bool"},
                 {"name": "Idle", "type": "Bool"}, {"name": "Pose", "type": "Int"},
                 {"name": "Blink", "type": "Bool"}, {"name": "Stopped", "type": "Bool"}],
  "layers": [{"name": "Base", "states": [
    {"name": "Stand", "loop": true}, {"name": "s_Glitter", "length": 1.2},
    {"name": "I0"}, {"name": "I1"}, {"name": "I2"}, {"name": "I3"}, {"name": "I4"},
    {"name": "TalkToVozad_R", "loop": true}, {"name": "Walktalk", "loop": true}, {"name": "RunTalk", "loop": true},
    {"name": "Blink_R"}, {"name": "AutoWalk", "loop": true}, {"name": "w_Normal", "loop": true},
    {"name": "Talk40", "clip": "Talk40", "length": 2, "speedParameter": "SpeedChanger"},
    {"name": "Grabbed"}, {"name": "GrabbedLoop", "loop": true}, {"name": "Flying", "loop": true}, {"name": "Blink"}
  ]}]}})";

// A line of `seconds` said by `speaker`; with `audio`, speech audio plays as long.
inline int Say(const std::string& speaker, float seconds, bool audio = false) {
  framework::SpeechRequest r;
  r.speaker = speaker;
  r.text = "...";
  r.duration = seconds;
  if (audio) {
    auto clip = std::make_unique<engine::AudioClip>();
    clip->name = "line";
    clip->length = seconds;
    engine::Engine::Current().AddAsset(std::move(clip));
    r.audio = engine::Engine::Current().FindAsset<engine::AudioClip>("line");
  }
  return framework::DialogueState::Current().Say(r);
}

// A scene "name" with "GameEngine", "TOVELANDRA" (with `playerComponents`,
// a framework character standing still unless told) and its child "VOD"
// (sprite renderer, animator of "Vod", then `vodComponents`), then `objects`.
inline std::string PlayerScene(const std::string& vodComponents, const std::string& objects = "",
                               const std::string& name = "Walk", const std::string& templates = "{}",
                               const std::string& playerComponents = "") {
  return std::string("{\"scene\": \"") + name + "\", \"templates\": " + templates + ", \"assets\": [" + kVodController +
         R"(], "objects": [{"name": "GameEngine", "components": [{"type": "Dialog"}]},
         {"name": "TOVELANDRA", "components": [)" + playerComponents + R"(], "children": [{"name": "VOD", "components": [
           {"type": "SpriteRenderer"}, {"type": "Animator", "fields": {"controller": "Vod"}})" +
         (vodComponents.empty() ? "" : ", ") + vodComponents + "]}]}" + (objects.empty() ? "" : ", ") + objects + "]}";
}

inline int CountNamed(engine::Engine& e, const std::string& name) {
  int n = 0;
  e.ForEachObject([&](engine::SceneObject& o) { n += o.name == name && !o.IsDestroyPending(); });
  return n;
}

}  // namespace testing_support
