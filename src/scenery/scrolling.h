#pragma once
// Scenery that moves with the walk: backgrounds that scroll their material's
// texture, fog and props that slide past and loop, set pieces that move on
// the story's word, and spinners.
//
// "Player speed" below is the framework character's move speed (0 standing,
// above 1 running). A texture scroll sets the main texture offset of the
// object's own material instance (the renderer's copy, made on first use).
// Positions written from two coordinates set the depth to 0.

#include "platform/engine/animation/state_behaviour.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/math.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/characters.h"

namespace game {

// Scrolls its texture (or, as a copied piece, moves itself) while the player
// walks, faster while the player runs.
class ThePathScroll : public engine::Component {
 public:
  engine::Ref<framework::Character> player;  // found at first tick on "TOVELANDRA"
  float scrollSpeed = 0.1f;
  float runSpeed = 2.f;
  float moveBonusSpeed = 1.f;
  float a = 0.f;            // scroll position
  float speedBooster = 0.f;  // the speed factor of the last frame that moved
  bool ScrollWithMovement = false;
  bool IsAPrefab = false;    // moves the object instead of the texture

  void OnFirstTick() override;
  void OnTick() override;
};

// A background (or fog bank) that scrolls its texture all the time, with the
// player, or as fog faster while the player walks.
class ScrollBG : public engine::Component {
 public:
  float scrollSpeed = 0.1f;
  float moveBonusSpeed = 2.f;
  float a = 0.f;
  float duplifaja = 1.f;  // scroll rate per second
  bool ScrollWithMovement = false;
  bool isFog = false;
  engine::Ref<framework::Character> player;

  void OnTick() override;
};

class ScrollVertically : public engine::Component {
 public:
  float scrollSpeed = 0.1f;
  float a = 0.f;
  float duplifaja = 1.f;

  void OnTick() override;
};

// Slides along x from `start` to `end` and loops; cars wait for StartCar().
class MoveHorizontally : public engine::Component {
 public:
  float speed = 5.f;
  float start = 0.f, end = 0.f;  // x positions
  bool isCar = false;
  bool StartOnStartup = false;
  bool isObject = false;       // re-rolls its looks on each loop
  bool isBridgeStuff = false;  // halts while the bridge scene's plants are stopped
  bool startengine = false;    // running
  engine::Ref<engine::SpriteRenderer> bonusrend1, bonusrend2;

  void StartCar() { startengine = true; }
  void CutSpeed() { speed /= 2.f; }

  void OnFirstTick() override;
  void OnTick() override;

 private:
  void RerollLooks();
};

// Slides along y from `start` to `end`, then jumps back mirrored.
class MoveVertically : public engine::Component {
 public:
  float speed = 5.f;
  float start = 0.f, end = 0.f;  // y positions

  void OnTick() override;
};

// Drifts left at its own speed, with the player, or as fog.
class JustMoveHorizontally : public engine::Component {
 public:
  float MoveSpeed = 0.f;
  bool StopMoving = false;
  bool MoveWithPlayer = false;
  bool IsFog = false;
  bool isZeza = false;  // a random speed, moving only while local variable 0 holds 1
  engine::Ref<framework::Character> player;
  float minspeed = 0.f, maxSpeed = 0.f;

  void OnFirstTick() override;
  void OnTick() override;

 private:
  void PlayerRule(engine::Vector3& position);
};

// Moves once told to, optionally looping back from a stop position.
class MoveHorizontalByCommand : public engine::Component {
 public:
  static constexpr float kMinRandomSpeed = 1.2f, kMaxRandomSpeed = 1.35f;

  bool moving = false;
  bool TeleportBackWhenStopped = false;
  bool RandomizeSpeed = false;
  bool ReverseDirection = false;  // rightwards
  float moveSpeed = 1.35f;
  float startPositionX = 0.f, stopPositionX = 0.f;

  void MoveMyself() { moving = true; }
  void RandomSpeeds();

  void OnFirstTick() override;
  void OnTick() override;
};

class ConstantTranslate : public engine::Component {
 public:
  enum class Direction : int32_t { Up = 0, Down = 1, Left = 2, Right = 3, Forward = 4, Backward = 5 };

  float _speed = 1.f;
  Direction _localDirection = Direction::Up;

  void OnTick() override;
};

// Spins about its own axes, `_rotation` thousand degrees a second.
class ConstantRotate : public engine::Component {
 public:
  static constexpr float kDegreesPerUnit = 1000.f;

  engine::Vector3 _rotation{0.f, 0.f, 1.f};

  void OnTick() override;
};

// Turns `rotateSpeeds` degrees about its z axis each physics step while rotating.
class RotateVent : public engine::Component {
 public:
  float rotateSpeeds = 0.f;
  bool isrotating = true;

  void StartRotating() { isrotating = true; }
  void StopRotating() { isrotating = false; }

  void OnPhysicsTick() override;
};

// The church slides in while local variable 0 holds 1, dragging its front
// fence along; past x = -2.5 it hands over to local variable 1.
class MoveChurch : public engine::Component {
 public:
  static constexpr float kStopX = -2.5f;

  float offset = 2.f;
  float _speed = 1.f;
  engine::Ref<engine::SceneObject> frontfence;

  void OnTick() override;

 private:
};

// On an animator state: moves the animated object (or its parent) by an
// offset when the state is entered (or left, with OnExit), mirrored with the
// sprite, and optionally flips the sprite.
class MoveParent : public engine::StateBehaviour {
 public:
  bool OnExit = false;
  bool FlipSprite = false;
  bool MoveSelf = false;
  engine::Vector3 Offset{0.f};
  engine::Vector3 offsetToApply{0.f};  // working value

  void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;
  void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layerIndex) override;

 private:
  void Apply(engine::Animator& animator);
};

}  // namespace game

VQ_ENUM(game::ConstantTranslate::Direction, Up, Down, Left, Right, Forward, Backward);
