#pragma once
// The start-up and scene-flow tests' shared fixture: a game written to a
// temporary folder from scene files, started, with every scene load remembered.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/player_input.h"
#include "src/shell/startup.h"
#include "tests/support/temp_game.h"

namespace startup_testing {

using engine::Engine;
using engine::EventSystem;
using engine::Log;
using engine::SceneObject;
using framework::PlayerControls;
using testing_support::TempGame;

// A scene file with these objects (a JSON array's inside).
inline std::string Scene(const std::string& name, const std::string& objects = "") {
  return R"({"scene": ")" + name + R"(", "objects": [)" + objects + "]}";
}

// A game of these scenes (file name -> text), the first name started, with `extra` keys.
inline std::string Game(const std::map<std::string, std::string>& scenes, const std::string& start,
                 const std::string& extra = "") {
  std::string list;
  for (const auto& [file, text] : scenes) list += (list.empty() ? "\"" : ", \"") + file + "\"";
  return R"({"scenes": [)" + list + R"(], "startScene": ")" + start + "\"" + (extra.empty() ? "" : ", " + extra) + "}";
}

class Startup : public ::testing::Test {
 protected:
  // Writes the scenes and the game and starts it; remembers every scene loaded from then on.
  void StartGame(const std::map<std::string, std::string>& scenes, const std::string& start,
                 const std::string& extra = "") {
    for (const auto& [file, text] : scenes) game.Write(file, text);
    game.Start(game.Write("game.json", Game(scenes, start, extra)));
    engine().sceneLoaded.Subscribe([this](const std::string& s) { loaded.push_back(s); });
  }
  void Step(int frames = 1) { game.Step(frames); }
  void Settle() { game.Settle(); }
  Engine& engine() { return game.runtime->engine(); }
  SceneObject* Find(const char* path) { return engine().Find(path); }
  input::InputSystem& input() { return game.runtime->input(); }
  static size_t Managers() { return Engine::Current().FindComponents<game::InputManager>(true).size(); }

  TempGame game;
  std::vector<std::string> loaded;
};

}  // namespace startup_testing
