#pragma once
// Small adjustments of 2D physics bodies: gravity that starts only once the
// body has been pushed away, a steady spin, and constraints released on request.

#include "platform/engine/core/component.h"
#include "platform/engine/core/math.h"
#include "platform/engine/physics/physics2d.h"

namespace game {

// A 2D body that hangs still (no gravity, no drag) until something moves it
// farther than distanceToGravity from where it started; then its gravity and
// drag come back and the component switches itself off for good.
class DelayedGravity : public engine::Component {
 public:
  float distanceToGravity = 0.f;  // world units, straight-line in the plane
  // filled at first tick
  engine::Ref<engine::Rigidbody2D> body;
  float initialGravityScale = 0.f;
  float initialLinearDrag = 0.f;
  engine::Vector2 initialPosition{0.f};

  void OnFirstTick() override;
  void OnTick() override;

 private:
  void GiveBack();
};

// Physics tick: adds a torque of (fixed delta × forcepower) to the 2D body on
// its object, as a force (not an impulse).
class AddTorgueToRigidBody : public engine::Component {
 public:
  int forcepower = 50;  // newton metres per second of physics time

  void OnPhysicsTick() override;

 private:
};

// RemoveConstrains frees the position and rotation of the 2D and the 3D body
// on its object (either may be absent), as taken at its first tick.
class RigidbodyConstrains : public engine::Component {
 public:
  // filled at first tick
  engine::Ref<engine::Rigidbody2D> rb2D;
  engine::Ref<engine::Rigidbody> rb;

  void OnFirstTick() override;
  void RemoveConstrains();
};

}  // namespace game
