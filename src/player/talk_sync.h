#pragma once
// Keeping the cast's animations in step with speech and idling: talk clips
// chosen by scene, blinks, idle poses, turning right after standing, the
// back-and-forth talking loop driven by animation events, and a few scene
// hooks (Vade's grab, the kidnapper bird).

#include <string>
#include <vector>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/asset.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/component.h"
#include "platform/framework/action_list.h"
#include "platform/framework/characters.h"
#include "platform/framework/dialogue.h"

namespace game {

// The player's talk animation by scene while she speaks; a blink when she stops.
class PlayAnimations : public engine::Component {
 public:
  engine::Ref<framework::Dialog> dialog;
  engine::Ref<framework::Character> player;
  engine::Ref<engine::Animator> _anim;

  void OnCreate() override;
  void OnTick() override;

  void PlayStandardTalk();
  void PlayWalkTalk();
  void PlayRunTalk();

  // The talk state for a scene and its local variable 1.
  static const char* TalkStateFor(const std::string& scene, int local1);
};

// A blink now and then (every 4 to 8 seconds) while the character stands.
class PlayIdleMations : public engine::Component {
 public:
  static constexpr float min = 20.f;
  static constexpr float max = 40.f;
  static constexpr float speed = 5.f;
  float timeAmount = 0.f;  // the countdown
  float timer = 0.f;       // the last drawn value

  void OnFirstTick() override;
  void OnTick() override;
  void PlayBlink();

 private:
  void Draw();
  engine::Ref<engine::Animator> anim_;
};

struct IdleState {
  std::vector<std::string> animations;  // animator state names on layer 0
  float minTime = 0.f;                  // seconds a pose lasts
  float maxTime = 0.f;                  // 0: the pose never changes by itself
};

class IdleStateHandler : public engine::Component {
 public:
  // authored
  float minAnimationFreq = 1.f;  // seconds between idle animations, lower bound
  float maxAnimationFreq = 6.f;
  std::vector<engine::Ref<engine::Template>> _BarkSounds;
  std::vector<IdleState> IdleStates;

  // run-time state
  int currentState = 0;
  float stateStartTime = 0.f, stateDuration = 0.f, lastAnimationEndTime = 0.f, untilNextAnimation = 0.f;
  bool idle = false;
  engine::Ref<engine::Animator> animator;

  void OnEnable() override;
  void OnFirstTick() override;
  void OnTick() override;

  void Barkinator();

 private:
  const IdleState* Pose();  // the current pose, or null (one line) when there is none
  void PickPose(float now);
};

class TurnCharacterWhenIdle : public engine::Component {
 public:
  engine::Ref<framework::Character> Character;  // empty: the one on this object
  float TurnDelay = 0.f;                         // seconds
  float TimeToTurn = -1.f;                       // game clock; -1 while moving

  void OnFirstTick() override;
  void OnTick() override;
};

// The talking loop of a talk clip: forwards to the loop's end, backwards to
// its start while the player's speech plays, then on to the clip's end.
class TalkSync : public engine::Component {
 public:
  engine::Ref<framework::Dialog> dialog;
  engine::Ref<engine::Animator> _anim;
  std::string _animClipname;
  int totalFrames = 0;
  int loopEnd = 0;
  float _animTime = 0.f;
  float _animSpeed = 0.f;
  bool _talking = false;
  bool _autoWalking = false;

  void OnCreate() override;
  void OnLateTick() override;

  void TotalFrames(int n);
  void LoopEnd(int n);
  virtual void CheckStart();
  void CheckEnd();
  void GetName();

 protected:
  virtual bool WalksOn() const { return false; }  // the "w_Normal" path of the late tick
  bool LoopEndTime();  // _animTime = loopEnd / totalFrames; false (one line) without a frame count
};

class AutoPlayTalkAnimations : public TalkSync {
 public:
  void CheckStart() override;
  void GetThatAnimator();

 protected:
  bool WalksOn() const override { return _autoWalking; }
};

class SecretTovelandraTalks : public TalkSync {};

class FallingTovelandra : public TalkSync {
 public:
  float _moveSpeed = 1.f;  // units per second at full "Horizontal"
  void OnTick() override;
};

class PlayingWithThemDolls : public engine::Component {
 public:
  engine::Ref<framework::Cutscene> _RevealDovaze;
  engine::Ref<framework::Cutscene> _PlayerSwitch;
  engine::Ref<engine::Animator> _anim;
  float _animSpeed = 0.f;

  void OnFirstTick() override;
  void OnLateTick() override;

  void RevealDovaze();
  void ChangeToPlayer();
  void ChangeVariableToDoll();
  void SetTalkingTrue();
  void StartPoint();
  void EndPoint();
};

class TriggerVade : public engine::Component {
 public:
  engine::Ref<engine::Animator> _VadeAnim;

  void OnFirstTick() override;
  void VadeTrigger();
  void VadeSyncTovelandra();
};

class KidnapperBird : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> birda;
  engine::Ref<framework::Dialog> dialog;
  bool _talking = false;
  float _animTime = 0.f;

  void OnCreate() override;
  void OnLateTick() override;
  void SyncAnimations();
  void CanTalk();

 private:
  engine::Animator* BirdAnimator() const;
};

}  // namespace game

VQ_RECORD(game::IdleState);
