#include "src/components/followers.h"

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/core/log.h"

namespace game {

using engine::Log;
using engine::Vector3;

namespace {

// One error line when a target goes missing, none while it stays missing.
template <class T>
T* Target(const engine::Component& c, const engine::Ref<T>& ref, const char* field, bool& reported) {
  T* target = ref.get();
  if (!target && !reported)
    Log::Error(fmt::format("'{}': {} has no {}.", c.object().Path(), c.TypeName(), field));
  reported = target == nullptr;
  return target;
}

}  // namespace

// --------------------------------------------------------- FollowTransform

void FollowTransform::OnPhysicsTick() {
  // A destroyed target leaves the follower where it is.
  if (engine::Transform* target = TransformToFollow.get()) transform().SetPosition(target->position() + Offset);
}

// ----------------------------------------------------- OffsetFromTransform

void OffsetFromTransform::OnPhysicsTick() {
  engine::Transform* target = Target(*this, TransformToOffsetFrom, "TransformToOffsetFrom", reported_);
  if (!target) return;
  transform().SetPosition(target->position() + Offset);
  transform().SetRotation(target->rotation());
}

// ---------------------------------------------------------- ChildPosition

void ChildPosition::OnTick() {
  if (engine::Transform* target = Target(*this, _targetTransform, "_targetTransform", reported_))
    transform().SetPosition(target->position());
}

// --------------------------------------------- TotalTempMoveWithOtherTransform

void TotalTempMoveWithOtherTransform::OnTick() {
  if (engine::Transform* target = Target(*this, otherTransform, "otherTransform", reported_))
    transform().SetPosition(target->position());
}

// ------------------------------------------- RectTransformOverlayTransform

void RectTransformOverlayTransform::OnCreate() { _rect = object().GetComponent<engine::RectTransform>(); }

void RectTransformOverlayTransform::OnLateTick() {
  engine::Transform* target = Target(*this, _transformToOverlay, "_transformToOverlay", reported_);
  engine::RectTransform* rect = Target(*this, _rect, "RectTransform", rectReported_);
  engine::Camera* camera = engine::Camera::main();
  if (!camera && !cameraReported_) Log::Error(fmt::format("'{}': RectTransformOverlayTransform finds no main camera.", object().Path()));
  cameraReported_ = camera == nullptr;
  if (!target || !rect || !camera) return;
  rect->transform().SetPosition(camera->WorldToScreenPoint(target->position()));
}

// ------------------------------------------------------ FreezeTransformPos

void FreezeTransformPos::OnTick() {
  if (engine::SceneObject* d = Target(*this, doggy, "doggy", reported_))
    transform().SetPosition({d->transform().position().x, kHeight, 0.f});
}

// ------------------------------------------------------------ StopRotation

void StopRotation::OnLateTick() {
  newRotation = Vector3(0.f);
  transform().SetRotation(engine::QuaternionFromEuler(newRotation));
}

// ------------------------------------------ TeleportToPositionAfterSeconds

void TeleportToPositionAfterSeconds::OnFirstTick() { StartSequence(Teleport()); }

engine::Sequence TeleportToPositionAfterSeconds::Teleport() {
  while (_repeating) {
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
