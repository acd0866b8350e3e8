#pragma once
// Components that tie one object's placement to another's: position and
// rotation followers, an interface element kept over a world object, a
// fixed-height follower, an upright keeper and a timed teleport. Positions
// are world positions. A follower whose target is missing writes one error
// line and stays where it is until the target is set again.

#include "platform/engine/core/component.h"
#include "platform/engine/core/math.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/sequence.h"
#include "platform/engine/presentation/ui.h"

namespace game {

// Physics tick: position = target's position + Offset, while the target exists.
class FollowTransform : public engine::Component {
 public:
  engine::Ref<engine::Transform> TransformToFollow;
  engine::Vector3 Offset{0.f};

  void OnPhysicsTick() override;
};

// Physics tick: position = target's position + Offset; rotation = target's rotation.
class OffsetFromTransform : public engine::Component {
 public:
  engine::Ref<engine::Transform> TransformToOffsetFrom;
  engine::Vector3 Offset{0.f};

  void OnPhysicsTick() override;

 private:
};

// Frame tick: position = _targetTransform's position.
class ChildPosition : public engine::Component {
 public:
  engine::Ref<engine::Transform> _targetTransform;

  void OnTick() override;

 private:
};

// Frame tick: position = otherTransform's position.
class TotalTempMoveWithOtherTransform : public engine::Component {
 public:
  engine::Ref<engine::Transform> otherTransform;

  void OnTick() override;

 private:
};

// Late tick: the element's position = the main camera's screen point of
// _transformToOverlay's world position, so it sits over that object on screen.
class RectTransformOverlayTransform : public engine::Component {
 public:
  engine::Ref<engine::Transform> _transformToOverlay;
  engine::Ref<engine::RectTransform> _rect;  // its own, taken at creation

  void OnCreate() override;
  void OnLateTick() override;

 private:
};

// Frame tick: position = (doggy's x, -2.432, 0): follows doggy sideways at a fixed height.
class FreezeTransformPos : public engine::Component {
 public:
  static constexpr float kHeight = -2.432f;  // world units

  engine::Ref<engine::SceneObject> doggy;

  void OnTick() override;

 private:
};

// Late tick: newRotation := (0, 0, 0) and the world rotation := that, so the
// object shows no rotation whatever its parent does.
class StopRotation : public engine::Component {
 public:
  engine::Vector3 newRotation{0.f};  // Euler degrees; overwritten every late tick

  void OnLateTick() override;
};

// From its first tick, while _repeating: wait _secondsUntilTeleport seconds of
// game time, then position = _targetPosition; repeat. Clear: nothing moves.
class TeleportToPositionAfterSeconds : public engine::Component {
 public:
  float _secondsUntilTeleport = 0.f;  // game seconds
  engine::Vector3 _targetPosition{0.f};
  bool _repeating = false;

  void OnFirstTick() override;

 private:
  engine::Sequence Teleport();
};

}  // namespace game
