/*
 * Each tick method reads a target or a constant and writes the result to the transform of its own
 * object, or to its rect. The writes are absolute, built afresh from the source, so offsets do not
 * pile up from tick to tick. A missing target ends the method before the write, which leaves the
 * last placement standing. TeleportToPositionAfterSeconds works differently: its first tick starts
 * a sequence that waits and moves in a loop. The registration blocks at the end bind field names
 * to members.
 */
#include "src/components/followers.h"

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/core/log.h"

namespace game {

using engine::Log;
using engine::Vector3;

namespace {


}  // namespace

// --------------------------------------------------------- FollowTransform

void FollowTransform::OnPhysicsTick() {
  // A destroyed target leaves the follower where it is.
  if (engine::Transform* target = TransformToFollow.get()) transform().SetPosition(target->position() + Offset);
}

// ----------------------------------------------------- OffsetFromTransform

void OffsetFromTransform::OnPhysicsTick() {
  // Here a missing target is reported, while FollowTransform passes over it in silence as a normal
  // end.
  engine::Transform* target = Require(TransformToOffsetFrom, "TransformToOffsetFrom");
  if (!target) return;
  // Offset is added along the world axes and does not turn with the target: a target at (1, 2, 0)
  // with Offset (0, 1, 0) gives (1, 3, 0) at any rotation.
  transform().SetPosition(target->position() + Offset);
  transform().SetRotation(target->rotation());
}

// ---------------------------------------------------------- ChildPosition

void ChildPosition::OnTick() {
  if (engine::Transform* target = Require(_targetTransform, "_targetTransform"))
    transform().SetPosition(target->position());
}

// --------------------------------------------- TotalTempMoveWithOtherTransform

void TotalTempMoveWithOtherTransform::OnTick() {
  if (engine::Transform* target = Require(otherTransform, "otherTransform"))
    transform().SetPosition(target->position());
}

// ------------------------------------------- RectTransformOverlayTransform

void RectTransformOverlayTransform::OnCreate() { _rect = object().GetComponent<engine::RectTransform>(); }

// Runs in the late tick so that a target moved during this frame's ordinary tick is read at its
// new place.
void RectTransformOverlayTransform::OnLateTick() {
  engine::Transform* target = Require(_transformToOverlay, "_transformToOverlay");
  engine::RectTransform* rect = Require(_rect, "RectTransform");
  engine::Camera* camera = engine::Camera::main();
  // Finding the camera clears the earlier report, so losing it again later is reported anew.
  if (camera)
    ForgetReport("main camera");
  else
    ReportOnce("main camera",
               fmt::format("'{}': RectTransformOverlayTransform finds no main camera.", object().Path()));
  // The exit comes after all three lookups, so several missing parts are reported in the same
  // tick.
  if (!target || !rect || !camera) return;
  rect->transform().SetPosition(camera->WorldToScreenPoint(target->position()));
}

// ------------------------------------------------------ FreezeTransformPos

void FreezeTransformPos::OnTick() {
  // Only x comes from doggy: at (5, 1, 3) it puts this object at (5, -2.432, 0).
  if (engine::SceneObject* d = Require(doggy, "doggy"))
    transform().SetPosition({d->transform().position().x, kHeight, 0.f});
}

// ------------------------------------------------------------ StopRotation

void StopRotation::OnLateTick() {
  // A value given to newRotation from outside lasts only until this assignment.
  newRotation = Vector3(0.f);
  transform().SetRotation(engine::QuaternionFromEuler(newRotation));
}

// ------------------------------------------ TeleportToPositionAfterSeconds

void TeleportToPositionAfterSeconds::OnFirstTick() { StartSequence(Teleport()); }

// _repeating is tested before each wait, not after it. If it is false at the first tick the
// sequence ends at once, and setting it later does not start another. If it is cleared during a
// wait, the teleport already pending still happens.
engine::Sequence TeleportToPositionAfterSeconds::Teleport() {
  while (_repeating) {
    // The wait hands control back to the engine; without it the loop would not return while
    // _repeating is set.
    co_await engine::WaitSeconds(_secondsUntilTeleport);
    transform().SetPosition(_targetPosition);
  }
}

// ----------------------------------------------------------- registration

VQ_COMPONENT(FollowTransform) {
  t.Field("TransformToFollow", &FollowTransform::TransformToFollow);
  t.Field("Offset", &FollowTransform::Offset);
}

VQ_COMPONENT(OffsetFromTransform) {
  t.Field("TransformToOffsetFrom", &OffsetFromTransform::TransformToOffsetFrom);
  t.Field("Offset", &OffsetFromTransform::Offset);
}

VQ_COMPONENT(ChildPosition) { t.Field("_targetTransform", &ChildPosition::_targetTransform); }

VQ_COMPONENT(TotalTempMoveWithOtherTransform) {
  t.Field("otherTransform", &TotalTempMoveWithOtherTransform::otherTransform);
}

VQ_COMPONENT(RectTransformOverlayTransform) {
  t.Field("_transformToOverlay", &RectTransformOverlayTransform::_transformToOverlay);
  t.Field("_rect", &RectTransformOverlayTransform::_rect);
}

VQ_COMPONENT(FreezeTransformPos) { t.Field("doggy", &FreezeTransformPos::doggy); }

VQ_COMPONENT(StopRotation) { t.Field("newRotation", &StopRotation::newRotation); }

VQ_COMPONENT(TeleportToPositionAfterSeconds) {
  t.Field("_secondsUntilTeleport", &TeleportToPositionAfterSeconds::_secondsUntilTeleport);
  t.Field("_targetPosition", &TeleportToPositionAfterSeconds::_targetPosition);
  t.Field("_repeating", &TeleportToPositionAfterSeconds::_repeating);
}

}  // namespace game
