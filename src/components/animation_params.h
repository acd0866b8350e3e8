#pragma once
// Animation timing and parameters: play the state named like an object or a
// clip, random start frames and speeds, a speed that can be set and put
// back, and three animator state behaviours that drive parameters from the
// states they sit on.

#include <string>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/sequence.h"
#include "platform/engine/animation/state_behaviour.h"

namespace game {

// ------------------------------------------------------------------ playing

// Shows the last frame of the state named like its object (first layer that has it).
class SwitchMySprite : public engine::Component {
 public:
  void ChangeSprite();
};

// Plays the state named like its object from the start (first layer that has it).
class PlayMyAnimation : public engine::Component {
 public:
  void PlayAnimation();
};

// First tick: plays the state named like `_clip` on layer 0 from the start.
class PlayThisAnimationClip : public engine::Component {
 public:
  engine::AnimationClip _clip;

  void OnFirstTick() override;
};

// At creation: `_targetAnimation` at a random point of its pass, at a random speed.
class RandomAnimationFrame : public engine::Component {
 public:
  std::string _targetAnimation;  // state name (layer 0)
  float _minSpeed = 1.f;         // animator speed
  float _maxSpeed = 1.f;

  void OnCreate() override;
};

// Remembers the animator's speed at creation, sets it on request and puts it back.
class AnimationSpeedSetter : public engine::Component {
 public:
  // filled at creation
  engine::Ref<engine::Animator> _animator;
  float _startSpeed = 0.f;

  void OnCreate() override;
  void SetAnimationSpeed(float inSpeed);
  void ResetAnimationSpeed();
};

// A random animator speed from `min`..`max`, redrawn every 1 to 3 seconds of
// game time for as long as the object is active; optionally from a random frame.
class RandomAnimationSpeed : public engine::Component {
 public:
  float min = 0.f;  // animator speed
  float max = 0.f;
  float timer = 0.f;  // seconds until the next change
  bool startAtRandomFrame = false;
  engine::AnimationClip _clippy;  // empty: the clip playing on layer 0

  void OnCreate() override;

 private:
  engine::Sequence ChangeSpeed();  // owned: ends for good with the object's deactivation
};

// -------------------------------------------------------------- state behaviours

// Sets a bool on entering its state; with `WhileInState`, keeps it so while
// the state plays and sets the opposite on leaving.
class SetParameterBool : public engine::StateBehaviour {
 public:
  std::string parameterName;
  bool value = false;
  bool WhileInState = false;

  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;
  void OnStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;
};

// Sets an int on leaving its state.
class SetParameterInt : public engine::StateBehaviour {
 public:
  std::string parameterName;
  int value = 0;

  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;
};

// Keeps its state playing for a random time, then sets the trigger that leaves
// it. A new time is drawn on entering only once the last one has fired.
class RandomDuration : public engine::StateBehaviour {
 public:
  std::string eventName;     // a trigger parameter
  float minDuration = 0.f;   // seconds of game time
  float maxDuration = 0.f;
  float triggerTime = 0.f;   // game clock when the trigger is set; 0: none drawn

  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;
  void OnStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;
};

}  // namespace game
