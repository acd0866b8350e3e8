#pragma once
// Start-up: the program-start hook that makes the input manager object and
// points the framework's input at player 0 of the input-mapping package,
// and the per-scene loader of the in-game menus.
//
// The input manager object is a copy of the game's template named
// "InputManager" (InputManagerLoader::kTemplateName): any object whose
// root carries an InputManager component, e.g.
//
//   "templates": {"InputManager": {"name": "InputManager", "components": [{"type": "InputManager"}]}}
//
// It is made once per run, before the first scene, and kept across every
// scene change. Player 0 itself lives in the input system, so a game
// without the template still reads its input; it only lacks the object.

#include <string>

#include "platform/engine/core/component.h"
#include "platform/engine/core/engine.h"

namespace input {
class Player;
}

namespace game {

// Marks the input-mapping package's manager object. One per run: a second
// one (say, authored into a scene for trying it alone) drops its object.
class InputManager : public engine::Component {
 public:
  void OnCreate() override;

  // The one kept for the run, or null.
  static InputManager* Instance();
};

// Static start-up code only; it has no fields and does nothing in a scene.
class InputManagerLoader : public engine::Component {
 public:
  static constexpr const char* kTemplateName = "InputManager";

  // Registered with engine::Engine::AddProgramStartHook; runs once per run,
  // before the first scene loads.
  static void OnProgramStart();
  // Makes the kept manager object and subscribes PointHooksAtPlayer to
  // every scene load of the running engine.
  static void InitializeInputManager();
  // The framework's four input-reading hooks read `player` from now on.
  static void PointHooksAtPlayer(input::Player& player);
};

// Copies the "IngameMenus" template into its scene at creation, then
// destroys its own object; each scene holding one gets a fresh copy.
class IngameMenuLoader : public engine::Component {
 public:
  static constexpr const char* kTemplateName = "IngameMenus";

  void OnCreate() override;
};

}  // namespace game
