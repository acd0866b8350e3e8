#pragma once
// The move, interact and glitter lessons and the run hint, which fade out
// once learnt and remember it in the scene's local variables 5, 6 and 7; and
// interface parts that hide while the story takes over (cutscenes, pauses,
// dialogue options, speech), with the subtitle box closed when it should
// not stay up.

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/scene_object.h"
#include "platform/framework/action_list.h"
#include "platform/framework/dialogue.h"

namespace game {

// The fade every hint shares: out to nothing once started, then back to 1
// and the hints switched off; in again while not fading.
struct HintFade {
  // True in the frame the fade-out ended.
  static bool Step(engine::Component& self, bool& fade, float& fadevalue, float speed);
};

class FadeTutorial : public engine::Component {
 public:
  static constexpr int kMoveLearnt = 5, kInteractLearnt = 6, kGlitterLearnt = 7;  // local bools

  float _fadeSpeed = 2.f;
  float _fadevalue = 1.f;
  bool _fade = false;
  engine::Ref<engine::Animator> _PlayerAnim;  // of "VOD", found at first tick
  engine::Ref<framework::ActionList> activateHotspots;
  engine::Ref<engine::SceneObject> tutorial_Move, tutorial_Interact, tutorial_Glitter;

  void FadeTrue() { _fade = true; }
  void FadeFalse() { _fade = false; }

  void OnFirstTick() override;
  void OnDisable() override;
  void OnTick() override;

 private:
  void OnActionListStarted();
  int subscription_ = 0;
  bool reportedVod_ = false;
};

class RunTutorial : public engine::Component {
 public:
  float _fadeSpeed = 2.f;
  float _fadevalue = 1.f;
  bool _fade = false;
  engine::Ref<engine::SceneObject> tutorial_Run;

  void FadeTrue() { _fade = true; }
  void FadeFalse() { _fade = false; }

  void OnTick() override;
};

class TutorialShow : public engine::Component {
 public:
  bool show = false;
  engine::Ref<framework::ActionList> showing, hiding;

  void ShowIt() { show = true; }
  void OnTick() override;
};

class FadeDuringCutscenes : public engine::Component {
 public:
  bool _closeUp = false;  // drive the own interface image instead of the own sprite
  bool _hasText = false;  // with _closeUp, the first text label too

  void OnTick() override;
};

class HideDuringTalk : public engine::Component {
 public:
  bool _hide = false;       // the own sprite is drawn exactly while this is true
  bool _Activated = false;  // _hide follows the story state every frame

  void OnTick() override;
};

class FadeInteractDuringDialogue : public engine::Component {
 public:
  bool _hide = false;  // speech audio plays
  engine::Ref<framework::Dialog> _dialog;

  void OnFirstTick() override;
  void OnTick() override;
};

class CheckSB : public engine::Component {
 public:
  int amounts = 5;  // physics ticks before the next closing test

  void OnPhysicsTick() override;

 private:
  bool reported_ = false;
};

}  // namespace game
