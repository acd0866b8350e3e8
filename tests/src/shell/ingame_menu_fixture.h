#pragma once
// The in-game menu tests' shared fixture: a game of scene "Walk" with the
// globals and the menus the shell's parts read, stepped at 60 frames a second.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/framework/game_state.h"
#include "platform/framework/player_input.h"
#include "platform/framework/runtime.h"
#include "tests/support/framework_fixture.h"
#include "tests/support/globals.h"

namespace shell_testing {

using engine::Log;
using engine::SceneObject;
using framework::GameState;
using framework::PlayerControls;
using framework::StateHandler;

// Globals 0..119 by id = position: 113 is the bool menu-open flag, the rest ints.
inline std::string Globals() { return "\"globals\": " + testing_support::GlobalsList(); }

inline constexpr const char* kAssets = R"("assets": [
  {"type": "Menu", "name": "Choices Keyboard", "fields": {"source": "Interface", "interfaceObject": "ChoicesKeyboard"}},
  {"type": "Menu", "name": "Choices Gamepad"},
  {"type": "ActionListAsset", "name": "BackToTitle", "fields": {"actions": [
    {"type": "ActionLog", "fields": {"text": "Back to the title."}}]}}])";

inline std::string Scene(const std::string& name, const std::string& objects, const std::string& extra = "") {
  return fmt::format(R"({{"scene": "{}", {}"objects": [{}]}})", name, extra.empty() ? "" : extra + ", ", objects);
}

class IngameMenuTest : public testing_support::FrameworkFixture {
 public:  // the close cases of a table drive it too
  // A game of scene "Walk" holding `objects`, plus more scenes by name.
  void Start(const std::string& objects, const std::map<std::string, std::string>& more = {},
             const std::string& walkExtra = "") {
    std::map<std::string, std::string> scenes = {{"Walk.json", Scene("Walk", objects, walkExtra)}};
    for (const auto& [name, text] : more) scenes[name + ".json"] = text;
    ASSERT_EQ(LoadScenes(scenes, Globals() + ", " + kAssets, "Walk"), std::vector<std::string>{});
  }
  // A fresh run for the next case of a table (the old one goes first).
  void Restart() {
    runtime.reset();
    runtime = std::make_unique<framework::Runtime>();
    engine::Log::Clear();
  }
  // One frame with `during` at its input step, where a script's `call` runs.
  void StepWith(const std::function<void()>& during) {
    runtime->engine().BeginFrame(kDelta);
    during();
    runtime->input().BeginFrame(kDelta);
    runtime->engine().RunFrame();
  }
  void Hold(const char* action, bool held) { runtime->input().GetPlayer(0).DriveAction(action, held); }
  // Down in the next frame, up in the one after.
  void Press(const char* action) {
    Hold(action, true);
    Step();
    Hold(action, false);
  }
  engine::SceneObject* Find(const std::string& path) const {
    engine::SceneObject* found = nullptr;
    runtime->engine().ForEachObject([&](engine::SceneObject& o) {
      if (!found && o.Path() == path) found = &o;
    });
    return found;
  }
  bool MenuOpenFlag() { return variables().GetGlobalBoolAtPosition(113); }
  framework::PlayerControls& controls() { return framework::PlayerControls::Current(); }
  framework::StateHandler& state() { return framework::StateHandler::Current(); }
  bool Locked() { return controls().leftLocked && controls().rightLocked && controls().frozen; }
  bool Unlocked() { return !controls().leftLocked && !controls().rightLocked && !controls().frozen; }
  // Movement reads player 0's raw axes, as the game's start hook sets it up.
  void UsePlayerAxes() {
    controls().axisValue = [this](std::string_view axis) { return runtime->input().GetPlayer(0).AxisRaw(axis); };
  }
};

}  // namespace shell_testing
