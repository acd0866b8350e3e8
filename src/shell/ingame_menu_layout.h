#pragma once
// The two layouts of the dialogue-choice menus (keyboard and gamepad), the
// slow motion while the choice's aberration pulse (global 77) is 1, and the
// switch that forbids skipping speech.

#include "platform/engine/core/component.h"

namespace game {

class ChangeUILayout : public engine::Component {
 public:
  static constexpr const char* KEYBOARD_MENU = "Choices Keyboard";
  static constexpr const char* GAMEPAD_MENU = "Choices Gamepad";
  static constexpr int SOURCE_VARIABLE = 92;      // int: not 0 the interface template, 0 the framework's drawn menu
  static constexpr int SLOW_MOTION_VARIABLE = 77;  // int: 1 while the slow motion runs

  bool AllowQuillosMessyCode = true;  // allows the slow motion
  float _lowestTimeScale = 0.f;       // floor of the slow motion (the last step may pass it by one step)
  float _speed = 0.f;                 // time-scale decrease per second of game time
  bool endonce = false;               // the time scale has been restored since the last slow-down

  // --- operations
  void GamepadMode();   // the gamepad layout shows during conversations; keyboard control of options off
  void KeyboardMode();  // the keyboard layout shows during conversations; keyboard control of options on

  // --- ticks
  void OnFirstTick() override;
  void OnTick() override;

 private:
  void ShowDuringConversations(const char* shown, const char* manual, bool keyboardControl) const;
  bool SlowMotionAsked();
};

// Forbids or allows skipping speech (bound in scenes).
class NonSkip : public engine::Component {
 public:
  void NoSkip();
  void YesSkip();
};

}  // namespace game
