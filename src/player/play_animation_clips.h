#pragma once
// The player's animation driver: turns the framework's state into the
// animator's "Talking" and "Running" every frame, plays a random idle on a
// fixed period while she stands, fires the glitter attack ("Sparkle" or a
// scene's request), raises a dust cloud shortly after she starts running or
// turns while running, and copies effect templates for animation events.
//
// PlayAnimationClipsBridge swaps a character's controller between walking
// and standing, with an optional blink loop held while the player speaks.

#include <vector>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/asset.h"
#include "platform/engine/core/component.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/characters.h"
#include "platform/framework/dialogue.h"

namespace game {

class PlayAnimationClips : public engine::Component {
 public:
  static constexpr int kGlitterEmitter = 0;
  static constexpr int kDustEmitter = 2;
  static constexpr int kAttackAvailableVariable = 109;  // global, must be 1
  static constexpr int kForcedPauseVariable = 112;      // global, must be 0
  static constexpr int kMenuOpenPosition = 113;         // global by position: keeps the locks after an attack

  // authored
  std::vector<engine::AnimationClip> _animclip;  // idle states on layer 0: five outdoors, four indoors
  int _SecondsToIdle = 6;                        // seconds, period of the idle loop
  bool playerIndoor = false;                     // idles drawn from the first four clips only
  engine::Ref<engine::AnimatorController> _animcontroller;  // put on by ChangeAnimationController
  engine::Ref<engine::Transform> EmitterPositionLeft;        // anchor while not mirrored
  engine::Ref<engine::Transform> EmitterPositionRight;       // anchor while mirrored
  std::vector<engine::Ref<engine::Template>> ParticleEmitters;  // 0 glitter burst, 2 dust cloud

  // run-time state
  engine::Ref<framework::Dialog> dialog;
  engine::Ref<engine::Animator> _anim;
  engine::Ref<engine::SpriteRenderer> _spriteRenderer;
  bool playerMoving = false;
  bool playerRunning = false;
  bool _wannaDoTheSparkle = false;
  bool playerFlippedLastFrame = false;
  bool readyToSpawnDust = true;

  // ticks
  void OnCreate() override;
  void OnTick() override;
  void OnDisable() override;

  // operations
  void WannaDoTheSparkle();
  void SparkleAttack();
  void ChangeOrderInLaya(int value);
  void ChangeAnimationController();
  void DanceOnceTriggerTrue();
  void DanceOnceTrigger();
  void InstantiateEmitter(int index);
  void InstantiateEmitterToThis(int index);

  // sequences
  engine::Sequence SpawnDustCloudOnDelay(float delay);
  engine::Sequence PlayerStoppedRunning(float delay);
  static engine::Sequence SetSparklingToFalse(engine::Ref<PlayAnimationClips> self, float time);
  engine::Sequence DoTheIdle();

 private:
  std::string SpeakerName() const;
  bool Flipped() const;
  bool EmitterInRange(int index) const;
  void UpdateDust(bool wasRunning);
  void RestartDust(engine::Sequence next);
  bool AttackAllowed(float speed) const;
  void EndAttack();

  engine::SequenceHandle dust_;  // the dust or the re-arm sequence
  bool attackRunning_ = false;  // the end-of-attack sequence has not finished
};

class PlayAnimationClipsBridge : public engine::Component {
 public:
  // authored
  int _SecondsToIdle = 6;  // seconds, period of the blink loop
  engine::Ref<engine::AnimatorController> _animationController;  // used while the character stands

  // run-time state
  engine::Ref<engine::Animator> _anim;
  engine::Ref<engine::AnimatorController> _OriginalController;
  engine::Ref<framework::Dialog> _dialog;
  engine::Ref<framework::Character> _player;

  void OnCreate() override;

  void StopWalking();
  void ContinueWalking();
  // Starts the blink loop with a first wait of `time` seconds.
  void PlayIdleAnimation(float time);

  engine::Sequence BlinkLoop(float time);
};

}  // namespace game
