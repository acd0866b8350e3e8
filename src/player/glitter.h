#pragma once
// Around the player's glitter and the scenes where her walking is scripted:
// the hand that slides in and throws glitter, a glitter effect that switches
// itself off, scenery moved as framework characters along paths while the
// walker walks, a steady mover with a boost from the player's pace, a scene
// where she only walks left and right, and a sprite mirror by turn angle.

#include <vector>

#include "platform/engine/animation/animator.h"
#include "platform/engine/audio/audio.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/math.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/characters.h"

namespace game {

// On a parent whose child 0 is the glitter effect and child 1 the hand sprite with its animator.
class GlitterThrowingHand : public engine::Component {
 public:
  // authored, seconds unless noted
  float _delayBeforeGlitter = 0.f;         // from the hand's animation to the glitter
  float _delayBeforeFade = 0.f;            // from the glitter to the fade
  float _delayBeforeAnimationStart = 0.5f;  // the hand waits frozen
  float _fadeTime = 0.f;                   // the hand's fade
  float _lerpTime = 1.f;                   // the slide
  engine::Vector3 _startPosition{0.f};     // world position where the slide starts
  engine::Vector3 _endPosition{0.f};

  // run-time state
  engine::Ref<engine::Animator> _animator;
  bool _isRunning = false;

  engine::Material* _spriteMaterial();  // the hand's own material

  void DoGlitterThrow();

  engine::Sequence HandSequence();
  engine::Sequence SlideSequence();

 private:
  engine::SceneObject* Child(int index) const;
};

class GlitterAttackTemp : public engine::Component {
 public:
  float timeUntilDisabled = 2.f;  // seconds

  void OnEnable() override;
  engine::Sequence DisableLater();
};

class PausePathy : public engine::Component {
 public:
  static constexpr int kSeagulls = 9;

  // authored
  engine::Ref<framework::Character> bg1, plants, sunset, lighthouse, boat, mountain1, mountain2, mountain3, craps;
  std::vector<engine::Ref<framework::Character>> seagulls;  // nine
  engine::Ref<framework::Path> normalpath, reversepath, sunnormalpath, lhousenormal, mountainnormal, mountainback,
      plantsnormal, plantsreverse;
  float boatSpeedmin = 0.f, boatSpeedmax = 0.f, speedOffset = 0.f, seagullSpeedmin = 0.f, seagullSpeedmax = 0.f;

  void OnTick() override;

  void StartPath();
  void PausePath();

 private:
  void Set(const engine::Ref<framework::Character>& who, framework::Path* path, float scale);
  void Scale(const engine::Ref<framework::Character>& who, float scale);
  void Seagulls(float scale);
  bool reportedGulls_ = false;
  bool reportedWalker_ = false;
};

class MoveHorizontalNothingMore : public engine::Component {
 public:
  // authored
  float _moveSpeed = 1.f;   // units per second
  float _speedBoost = 1.f;  // extra speed while the player walks
  bool DontMoveAtStart = false;
  bool allowStartEndPoints = false;
  bool speedBonusWithPlayer = false;
  engine::Ref<engine::Transform> SpawnPoint, EndPoint;

  // run-time state
  float speedBoostMultiplier = 0.f;
  engine::Ref<framework::Character> player;

  void OnFirstTick() override;
  void OnTick() override;

  void StartMoving() { DontMoveAtStart = false; }
  void ChangeSpeedOutsideCabin() { _moveSpeed = 0.3f; }

 private:
  void Wrap();
  bool reported_ = false;
};

class LimitMovement : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> _audio;  // muted while stopped
  engine::Ref<engine::Animator> anim;
  engine::Ref<engine::SpriteRenderer> rend;

  void OnFirstTick() override;
  void OnTick() override;
  void OnCollisionEnter(const engine::Collision2D& collision) override;
  void OnCollisionExit(const engine::Collision2D& collision) override;

  void ChangePlayerWalkSpeed(float value);

 private:
  void Stop(bool stopped);
};

class Flipper : public engine::Component {
 public:
  engine::Ref<engine::Animator> anim;
  engine::Ref<engine::SpriteRenderer> rend;
  bool lastFlip = false;

  void OnFirstTick() override;
  void OnLateTick() override;
};

}  // namespace game
