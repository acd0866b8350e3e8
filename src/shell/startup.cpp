/*
 * Sets up input before the first scene and puts the in-game menus into scenes that ask for them. A
 * static initialiser registers the start hook; the hook copies the manager template, keeps the
 * copy across scenes and subscribes to scene loads, and each load points the framework's input
 * hooks at player 0 again. InputManager drops duplicates at creation, and IngameMenuLoader is a
 * one-shot object that destroys itself when done.
 */
#include "src/shell/startup.h"

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/framework/player_input.h"
#include "platform/input/input_system.h"
#include "src/shell/foundation/foundation.h"

namespace game {

using engine::Engine;
using engine::Log;
using engine::SceneObject;

// ------------------------------------------------------------ InputManager

InputManager* InputManager::Instance() {
  // Searched afresh on each call, with no cached pointer to go stale. Objects awaiting destruction
  // are skipped, so a dropped duplicate is not returned.
  for (InputManager* m : Engine::Current().FindComponents<InputManager>(true))
    if (m->object().IsKeptAcrossScenes() && !m->object().IsDestroyPending()) return m;
  return nullptr;
}

void InputManager::OnCreate() {
  for (InputManager* other : Engine::Current().FindComponents<InputManager>(true)) {
    // The newcomer gives way: it finds the earlier manager and destroys its own object. One
    // already being destroyed does not count.
    if (other == this || other->object().IsDestroyPending()) continue;
    Log::Info(fmt::format("'{}': an InputManager runs already; this one is dropped.", object().Path()));
    SceneObjectExtensions::Destroy(object());
    return;
  }
}

// ------------------------------------------------------ InputManagerLoader

void InputManagerLoader::OnProgramStart() { InitializeInputManager(); }

void InputManagerLoader::InitializeInputManager() {
  Engine* engine = Engine::TryCurrent();
  if (!engine) return;  // nothing runs: there is no scene to feed
  if (const auto* source = engine->FindAsset<engine::Template>(kTemplateName)) {
    if (SceneObject* manager = engine->Instantiate(*source)) engine->KeepAcrossScenes(manager);
  } else {
    Log::Info(fmt::format("InputManagerLoader: the game has no template '{}'; input is read without a manager object.",
                          kTemplateName));
  }
  input::Player* player = &input::InputSystem::Current().GetPlayer(0);
  // The engine's event lives as long as the run; so does the subscription.
  engine->sceneLoaded.Subscribe([player](const std::string&) { PointHooksAtPlayer(*player); });
}

void InputManagerLoader::PointHooksAtPlayer(input::Player& player) {
  framework::PlayerControls& controls = framework::PlayerControls::Current();
  // The hooks keep this bare pointer, so the player must outlive them.
  input::Player* p = &player;
  controls.buttonWentDown = [p](std::string_view action) { return p->ActionDown(action); };
  controls.buttonWentUp = [p](std::string_view action) { return p->ActionUp(action); };
  controls.buttonHeld = [p](std::string_view action) { return p->ActionHeld(action); };
  controls.axisValue = [p](std::string_view axis) { return p->Axis(axis); };
}

// The value is unused; the initialiser runs for its side effect of registering the hook.
[[maybe_unused]] static const bool kStartHook = [] {
  Engine::AddProgramStartHook(&InputManagerLoader::OnProgramStart);
  return true;
}();

// -------------------------------------------------------- IngameMenuLoader

void IngameMenuLoader::OnCreate() {
  Engine& engine = Engine::Current();
  if (const auto* menus = engine.FindAsset<engine::Template>(kTemplateName))
    engine.Instantiate(*menus);
  else
    Log::Error(fmt::format("'{}': IngameMenuLoader found no template '{}'.", object().Path(), kTemplateName));
  // Done on both paths, so a missing template does not leave the loader behind.
  SceneObjectExtensions::Destroy(object());
}

// ------------------------------------------------------------ registration

VQ_COMPONENT(InputManager) {}
VQ_COMPONENT(InputManagerLoader) {}
VQ_COMPONENT(IngameMenuLoader) {}

}  // namespace game
