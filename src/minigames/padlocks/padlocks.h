#pragma once
// The lock puzzles: a four-place keypad (CodePuzzle), a five-wheel number
// padlock worked with five keys (Padlockpuzzle), a padlock whose wheels are
// chosen and turned with the stick (JanitorPadlock), the labels that show a
// place or a wheel (ShowCodeNumbers) and the switch that shows the lock
// object "Code" (ActivateCode). Progress lives in story variables so the
// framework's menus can show it and a solved lock comes back solved.

#include <array>
#include <string>
#include <vector>

#include "platform/engine/animation/animator.h"
#include "platform/engine/audio/audio.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/component.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/action_list.h"

namespace game {

// The keypad: keys fill four places; enter checks the code.
class CodePuzzle : public engine::Component {
 public:
  static constexpr const char* CODE = "3917";
  static constexpr const char* EMPTY_PLACE = "*";

  // authored
  std::vector<std::string> binaryValues{EMPTY_PLACE, EMPTY_PLACE, EMPTY_PLACE, EMPTY_PLACE};
  engine::Ref<framework::Cutscene> cutscene;  // run once the right code is accepted
  engine::Ref<engine::AudioSource> sfx_correct, sfx_wrong, sfx_keystroke;
  engine::Ref<engine::AudioSource> sfx_enter;  // played by the keypad's buttons, not here

  void OnFirstTick() override;

  void AddLetter(std::string letter);
  void CheckLetters();
  void ResetButton();
  void UpdateLetters();

  // The text of place `index` (0..3); "" when the authored list is short.
  std::string Place(int index) const;

 private:
  engine::Sequence ResetAll(float time);
  void Play(const engine::Ref<engine::AudioSource>& source) const;

  engine::SequenceHandle reset_;
};

// Five number wheels turned by the keys "1" to "5".
class Padlockpuzzle : public engine::Component {
 public:
  static constexpr std::array<int, 5> COMBINATION{6, 0, 3, 9, 4};

  // authored
  std::array<int, 5> binaryValues{5, 2, 0, 3, 5};
  engine::Ref<framework::Cutscene> cutscene;  // run when the wheels show the combination
  engine::Ref<framework::Cutscene> sfx;       // run on every turn
  bool trigOnce = false;                      // the success has been run in this visit

  void OnFirstTick() override;
  void OnTick() override;

  void AddLetter(std::string letter);
  void UpdateLetters();
};

// A padlock worked with the stick: up and down choose a wheel, left and
// right turn it. Wheel positions live at local-variable list positions.
class JanitorPadlock : public engine::Component {
 public:
  struct Wheel {
    int _id = 0;
    int currentIndex = 0;
    engine::Ref<engine::SceneObject> _selectorGO;             // its sprite marks the chosen wheel
    std::vector<engine::Ref<engine::SceneObject>> _numberGOs;  // one per position

    void Initialize(int inID, int inStartIndex);
    void Increment();
    void Decrement();
    void SetVisibility(bool inState);

   private:
    void Show(int index);
  };

  // authored
  std::vector<Wheel> _wheels;
  std::vector<int> _correctCombination;
  engine::Ref<framework::Cutscene> _solveCutscene;
  engine::Ref<framework::Cutscene> _dialSFX;
  float _inputDelay = 0.6f;  // seconds of input pause after each action

  // run-time
  int _selectorIndex = 0;
  engine::Ref<engine::Animator> _animator;  // on the parent object
  float _inputDelayRemaining = 0.f;

  void OnCreate() override;
  void OnTick() override;

  void ChangeSelector(int inTargetIndex);
  void UnlockIfCorrectCombination();

 private:
  void Turn(bool up);
  bool shortCombinationLogged_ = false;
};

// Shows one place of the keypad or one wheel of the number padlock.
class ShowCodeNumbers : public engine::Component {
 public:
  int myIndex = 0;                               // 1..5
  engine::Ref<engine::SceneObject> TheScriptObject;  // "Code", found at first tick

  void OnFirstTick() override;
  void OnTick() override;

 private:
  engine::Ref<engine::TextLabel> label_;
  engine::Ref<engine::Text> plainLabel_;
  bool missingLogged_ = false;
};

// Shows and hides the lock object "Code".
class ActivateCode : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> code;

  void OnFirstTick() override;
  void StartCode();
  void EndCode();
};

}  // namespace game

VQ_RECORD(game::JanitorPadlock::Wheel);
