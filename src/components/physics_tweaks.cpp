/*
 * Changes settings of the physics bodies on the component's own object. DelayedGravity saves the
 * body's values at its first tick, zeroes gravity and drag, then measures the distance each tick
 * until GiveBack restores them. AddTorgueToRigidBody looks its body up on every physics tick,
 * while RigidbodyConstrains keeps references from its first tick and acts when RemoveConstrains is
 * called.
 */
#include "src/components/physics_tweaks.h"

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/time.h"

namespace game {

using engine::Log;

// ---------------------------------------------------------- DelayedGravity

void DelayedGravity::OnFirstTick() {
  engine::Rigidbody2D* rb = object().GetComponent<engine::Rigidbody2D>();
  body = rb;
  if (!rb) {
    Log::Error(fmt::format("'{}': DelayedGravity has no Rigidbody2D.", object().Path()));
    // Switching off keeps OnTick from reporting the same missing body again.
    SetEnabled(false);
    return;
  }
  // The values must be saved before they are zeroed, or GiveBack would restore zeros.
  initialGravityScale = rb->gravityScale;
  initialLinearDrag = rb->drag;
  initialPosition = rb->position();
  rb->gravityScale = 0.f;
  rb->drag = 0.f;
}

void DelayedGravity::OnTick() {
  engine::Rigidbody2D* rb = body.get();
  if (!rb) {
    // The body went away: there is nothing left to wait for.
    Log::Error(fmt::format("'{}': DelayedGravity has lost its Rigidbody2D.", object().Path()));
    SetEnabled(false);
    return;
  }
  // The comparison is strict: with a distance of 2, a body exactly 2 away still waits.
  if (glm::distance(rb->position(), initialPosition) > distanceToGravity) GiveBack();
}

// Dereferences the body without a test, so call it only after a null check, as OnTick does.
void DelayedGravity::GiveBack() {
  engine::Rigidbody2D* rb = body.get();
  rb->gravityScale = initialGravityScale;
  rb->drag = initialLinearDrag;
  SetEnabled(false);
}

// ---------------------------------------------------- AddTorgueToRigidBody

void AddTorgueToRigidBody::OnPhysicsTick() {
  engine::Rigidbody2D* rb = object().GetComponent<engine::Rigidbody2D>();
  if (!rb) {
    ReportMissingOnce("Rigidbody2D");
    return;
  }
  ForgetReport("Rigidbody2D");
  // A fixed delta of 0.02 and a forcepower of 50 give a torque of 1.
  rb->AddTorque(engine::Time::DeltaTime() * float(forcepower), engine::ForceMode2D::Force);
}

// ----------------------------------------------------- RigidbodyConstrains

void RigidbodyConstrains::OnFirstTick() {
  rb2D = object().GetComponent<engine::Rigidbody2D>();
  rb = object().GetComponent<engine::Rigidbody>();
}

// Before the first tick both references are still unfilled by this class.
void RigidbodyConstrains::RemoveConstrains() {
  if (engine::Rigidbody2D* body2D = rb2D.get()) body2D->constraints = engine::RigidbodyConstraints2D::None;
  if (engine::Rigidbody* body3D = rb.get()) body3D->constraints = engine::RigidbodyConstraints::None;
}

// ----------------------------------------------------------- registration

VQ_COMPONENT(DelayedGravity) {
  t.Field("distanceToGravity", &DelayedGravity::distanceToGravity);
  t.Field("body", &DelayedGravity::body);
  t.Field("initialGravityScale", &DelayedGravity::initialGravityScale);
  t.Field("initialLinearDrag", &DelayedGravity::initialLinearDrag);
  t.Field("initialPosition", &DelayedGravity::initialPosition);
}

VQ_COMPONENT(AddTorgueToRigidBody) { t.Field("forcepower", &AddTorgueToRigidBody::forcepower); }

VQ_COMPONENT(RigidbodyConstrains) {
  t.Field("rb2D", &RigidbodyConstrains::rb2D);
  t.Field("rb", &RigidbodyConstrains::rb);
  t.Operation("RemoveConstrains", &RigidbodyConstrains::RemoveConstrains);
}

}  // namespace game
