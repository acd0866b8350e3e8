#pragma once
// The framework's player controls: the one place the framework reads player
// input from, and the switches that hold the player back.
//
// Input goes through four hooks (button went down / went up / held: action
// name -> bool; axis value: axis name -> float). By default they read the
// engine's own input; the game points them at the input-mapping package's
// player 0. Everything the framework takes from the player (walking,
// interacting) reads the hooks, never the devices.
//
// Locks hold back one direction of movement each; the freeze flag holds back
// all movement and interaction input. The time-scale setter is the game's
// way to change the engine's time scale while respecting pause.
// Per-engine service: every run starts unlocked, unfrozen, with the engine hooks.

#include <functional>
#include <optional>
#include <string_view>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/math.h"

namespace framework {

class PlayerControls : public engine::EngineService {
 public:
  using ButtonHook = std::function<bool(std::string_view action)>;
  using AxisHook = std::function<float(std::string_view axis)>;

  explicit PlayerControls(engine::Engine& engine);

  // The running engine's controls (made on first use).
  static PlayerControls& Current();

  // --- input hooks (an empty hook reads false / 0)
  ButtonHook buttonWentDown;  // the action went down this frame
  ButtonHook buttonWentUp;    // the action went up this frame
  ButtonHook buttonHeld;      // the action is held
  AxisHook axisValue;         // the axis' value, -1..1
  // Points all four hooks back at the engine's own input.
  void ResetHooks();

  bool ButtonWentDown(std::string_view action) const { return buttonWentDown && buttonWentDown(action); }
  bool ButtonWentUp(std::string_view action) const { return buttonWentUp && buttonWentUp(action); }
  bool ButtonHeld(std::string_view action) const { return buttonHeld && buttonHeld(action); }
  float AxisValue(std::string_view axis) const { return axisValue ? axisValue(axis) : 0.f; }

  // --- locks and freeze
  bool leftLocked = false;   // negative "Horizontal" reads 0 for movement
  bool rightLocked = false;  // positive "Horizontal" reads 0
  bool upLocked = false;     // positive "Vertical" reads 0
  bool downLocked = false;   // negative "Vertical" reads 0
  bool frozen = false;       // no movement or interaction input at all

  // The movement the player asks for: ("Horizontal", "Vertical") through the
  // axis hook, with locked directions and a frozen state read as 0.
  engine::Vector2 MovementInput() const;
  // Interaction presses through the hook; false while frozen.
  bool InteractionWentDown(std::string_view action) const { return !frozen && ButtonWentDown(action); }

  // --- time scale
  // Sets the engine's time scale. 0 or less (or NaN) is ignored. While the
  // game is paused the value is kept and applied when the game unpauses.
  void SetTimeScale(float scale);
  // The scale the game runs at when not paused (the last accepted value).
  float timeScale() const { return timeScale_; }
  // A value set during the pause that waits for the unpause.
  std::optional<float> pendingTimeScale() const { return pending_; }

  // --- the game state, as far as the controls need it (game_state.h)
  bool IsPaused() const;
  bool InCutscene() const;

  static constexpr const char* kHorizontalAxis = "Horizontal";
  static constexpr const char* kVerticalAxis = "Vertical";

 private:
  void OnUnpaused();

  engine::Engine& engine_;
  float timeScale_ = 1.f;
  std::optional<float> pending_;
};

}  // namespace framework
