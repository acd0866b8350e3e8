#pragma once
// Birds: one on the ground that pecks about, hops away from what scares it,
// flies off and lands again; and flock birds that cross the picture from right
// to left, flapping and soaring.

#include <string_view>
#include <vector>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/math.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/sequence.h"
#include "platform/framework/sounds.h"

namespace engine {
class Collider2D;
}

namespace game {

// A bird on the ground. Sits on the root, next to a trigger collider; its
// animator (states "WALK", "SCARED", "FLY_AWAY", "FLY_AWAY_LOOP", "LAND",
// "LAND_LOOP") is on the first child. Its art faces left: turned 180 degrees
// about the vertical axis, it faces right. Things tagged "BirdScarer" make it
// hop away; things tagged "BirdFlyAwayer" make it fly off or keep it aloft.
class AI_Bird : public engine::Component {
 public:
  float _minTimeBeforeLand = 5.f;   // seconds in the air, lower bound
  float _maxTimeBeforeLand = 10.f;  // and upper bound
  float _minTimeBetweenIdles = 1.f;  // pause before each walk, lower bound
  float _maxTimeBetweenIdles = 2.5f;  // and upper bound
  float _maxRange = 5.f;             // how far in x it wanders from its start before it turns back
  float _walkSpeed = 1.f;            // units per second
  float _walkDurationMin = 0.2f;     // seconds
  float _walkDurationMax = 1.f;
  float _scaredJumpMoveSpeed = 3.f;  // the hop's speed, units per second
  std::vector<engine::Ref<framework::Sound>> _flyAwaySounds;  // one plays, at random, on take-off

  // --- run-time state
  engine::Vector3 _startPosition{0.f};
  engine::Ref<engine::Animator> _animator;
  engine::SequenceHandle _idleHandle;        // the idle loop
  engine::SequenceHandle _idleActionHandle;  // the walk it runs

  // Takes off without scheduling a landing: it stays aloft until a
  // "BirdFlyAwayer" touches it.
  void MakeBurbsFly() { FlyAway(); }

  // Airborne: flying off, flying, or landing.
  bool Airborne() const;

  void OnCreate() override;
  void OnTriggerEnter(engine::Collider2D& other) override;
  void OnTriggerStay(engine::Collider2D& other) override;

 private:
  static engine::Sequence IdleLoop(engine::Ref<AI_Bird> self);
  static engine::Sequence Walk(engine::Ref<AI_Bird> self);
  static engine::Sequence Scared(engine::Ref<AI_Bird> self);
  static engine::Sequence WaitForLand(engine::Ref<AI_Bird> self);
  static engine::Sequence Land(engine::Ref<AI_Bird> self);
  static engine::Sequence StayCheck(engine::Ref<AI_Bird> self);

  void StartIdle();
  void StopIdle();
  void StartScared(engine::TagMode mode);
  void StartWaitForLand();
  // Takes off, or hops away, on the flip of a coin; the take-off is followed by a landing later.
  void FlyOrHop(engine::TagMode hopMode);
  void FlyAway();
  void Face(bool right);
  bool FacesRight() const;
  void Move(float dx);
  void PlayState(std::string_view state);
  bool InState(std::string_view state) const;
  engine::SequenceTag Slot() const { return engine::SequenceTag::Int(InstanceId()); }
  bool reportedAnimator_ = false;
};

// One bird of a flock. Moves left (and up or down) every frame once the flock
// is released, or from the start when `_locallyReleasedBirda` is set; its
// speed, height change and flight style ("Fly", "Soaring") change on timers.
class ZezaFlockMovement : public engine::Component {
 public:
  float _MoveSpeed = 3.f;  // current leftward speed, units per second (drawn at creation)
  float _SoarSpeed = 6.f;  // speed while soaring
  bool _locallyReleasedBirda = false;  // moves before the flock is released
  float minimumSpeed = 0.f;  // flapping speed, lower bound
  float MaximumSpeed = 0.f;  // and upper bound
  int _dir = 0;              // vertical direction: 0 level, 1 up, 2 down
  float _verticalSpeed = 0.f;

  // Shared by every flock bird for the rest of the game once set; only a new game clears it.
  static inline bool _releaseTheBirds = false;

  // --- run-time state
  float verticalSpeed = 0.f;  // signed, applied on the next frame
  bool soaring = false;
  engine::Ref<engine::Animator> _animator;

  void ReleaseTheBirds() { _releaseTheBirds = true; }
  // Halves the speed bounds and the soaring speed; the current speed stays until it is next drawn.
  void CutSpeed();
  void ChangeMoveSpeed();
  void ChangeYDirection();

  void OnCreate() override;
  void OnTick() override;

 private:
  static engine::Sequence SpeedLoop(engine::Ref<ZezaFlockMovement> self);
  static engine::Sequence FlightStyleLoop(engine::Ref<ZezaFlockMovement> self);
  bool reportedAnimator_ = false;
};

}  // namespace game
