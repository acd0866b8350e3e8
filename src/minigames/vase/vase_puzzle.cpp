/*
 * Runs a touch-driven drag-and-drop puzzle and the hand that goes with it. Each tick moves the
 * target point to the finger, moves the carried piece to that point, and casts a ray through it to
 * find what lies beneath. A touch that begins on a piece goes to PickUpPiece, and one that ends
 * while carrying goes to Drop; _pickedUpPiece links the two. Colliders are switched on and off
 * along the way to decide what the ray can meet. Drop calls Close once every piece is placed.
 */
#include "src/minigames/vase/vase_puzzle.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/physics/physics2d.h"
#include "platform/framework/variables.h"
#include "platform/input/input_system.h"
#include "src/effects/filter_switches.h"
#include "src/shell/foundation/foundation.h"
#include "src/shell/foundation/input_actions_probe.h"

namespace game {

namespace {

// The anchored position of an object: its rectangle's, else its local x and y.
engine::Vector2 Anchored(const engine::SceneObject& o) {
  if (const auto* rect = o.GetComponent<engine::RectTransform>()) return rect->anchoredPosition();
  const engine::Vector3 p = o.transform().localPosition;
  return {p.x, p.y};
}

void SetAnchored(engine::SceneObject& o, const engine::Vector2& position) {
  // Objects without a rectangle are moved by local x and y, and their z is left alone.
  if (auto* rect = o.GetComponent<engine::RectTransform>()) return rect->SetAnchoredPosition(position);
  o.transform().localPosition.x = position.x;
  o.transform().localPosition.y = position.y;
}

void EnableCollider(engine::SceneObject& o, bool enabled) {
  if (auto* c = o.GetComponent<engine::Collider2D>()) c->SetEnabled(enabled);
}

const IntID* IdOf(const engine::SceneObject& o) { return o.GetComponent<IntID>(); }

}  // namespace

// ---------------------------------------------------------------- VasePuzzle

void VasePuzzle::OnFirstTick() {
  // The camera must be stored before Blur runs, since Blur reaches the effect through _mainCamera.
  _mainCamera = engine::Camera::main();
  if (!_mainCamera) ReportMissing("main camera");
  Blur(true);
  framework::Variables::Current().SetLocalBoolAtPosition(OPEN_POSITION, true);
  // A canvas on this object takes precedence; a parent's is used only when there is none here.
  engine::Canvas* canvas = object().GetComponent<engine::Canvas>();
  if (!canvas) canvas = object().GetComponentInParent<engine::Canvas>();
  if (canvas)
    canvas->renderCamera = _mainCamera.get();
  else
    ReportMissing("canvas");
  engine::SceneObject* target = _targetGO.get();
  _targetGORect = target ? target->GetComponent<engine::RectTransform>() : nullptr;
  if (!_targetGORect) ReportMissing("rectangle on its target point");
}

// The background blur of the main camera; a scene without one only loses the look.
void VasePuzzle::Blur(bool on) {
  engine::Camera* camera = _mainCamera.get();
  BlurBackground* blur = camera ? camera->object().GetComponent<BlurBackground>() : nullptr;
  if (!blur) {
    // Blur runs on opening and again on closing, so the missing effect is reported only once.
    ReportMissingOnce("background blur (BlurBackground) on the main camera");
    return;
  }
  on ? blur->BlurOn() : blur->BlurOff();
}

void VasePuzzle::PlayOne(const std::vector<engine::Ref<framework::Sound>>& sounds, const char* what) const {
  // An empty list is reported and left before a random pick is tried; a chosen entry that resolves
  // to nothing is silently skipped.
  if (sounds.empty()) return ReportMissing(what);
  if (framework::Sound* s = ListExtensions::GetRandom(sounds).get()) s->Play();
}

void VasePuzzle::OnTick() {
  if (InputActionsProbe::input().ActionDown("InteractionB")) Close();

  const ::input::EngineInput& in = ::input::InputSystem::Current().Engine();
  const bool touching = in.TouchCount() > 0;
  const ::input::Touch touch = touching ? in.GetTouch(0) : ::input::Touch{};
  engine::RectTransform* targetRect = _targetGORect.get();
  // The order matters: the target takes the touch position, the piece copies the target, and the
  // ray below then starts from the updated point.
  if (touching && targetRect) targetRect->SetAnchoredPosition({touch.position.x, touch.position.y});
  engine::SceneObject* carried = _pickedUpPiece.get();
  if (carried && targetRect) SetAnchored(*carried, targetRect->anchoredPosition());

  engine::SceneObject* hit = nullptr;
  engine::SceneObject* target = _targetGO.get();
  if (const engine::Camera* camera = _mainCamera.get(); camera && target) {
    engine::Vector3 viewport = camera->WorldToViewportPoint(target->transform().position());
    viewport.z = 0.f;
    // A carried piece has its collider off, so the ray can pass through it and meet the slot
    // underneath.
    const engine::RaycastHit2D h = engine::Physics2D::GetRayIntersection(camera->ViewportPointToRay(viewport), RAY_LENGTH);
    if (h.collider) hit = &h.collider->object();
  }
  if (!touching) return;

  if (touch.phase == ::input::TouchPhase::Began) {
    engine::Engine& e = engine::Engine::Current();
    // A new touch undoes what carrying the flower changed: the other pieces and slots respond
    // again and the extra flower target is hidden. The flower's own collider is left to
    // PickUpPiece and Drop.
    for (VasePuzzlePart* part : e.FindComponents<VasePuzzlePart>())
      if (part->object().name != FLOWER) EnableCollider(part->object(), true);
    for (engine::SceneObject* slot : e.FindAllWithTag(SLOT_TAG))
      if (slot->name != FLOWER_SLOT)
        if (auto* box = slot->GetComponent<engine::BoxCollider2D>()) box->SetEnabled(true);
    if (engine::SceneObject* flower = _flowerCollider.get()) flower->SetActive(false);
    if (hit && hit->tag == PART_TAG) PickUpPiece(*hit);
  } else if (touch.phase == ::input::TouchPhase::Ended && carried) {
    Drop(hit);
  }
}

void VasePuzzle::Drop(engine::SceneObject* hit) {
  // Needs a carried piece, which OnTick checks before calling; hit may be null when the finger
  // lifts over nothing.
  engine::SceneObject& piece = *_pickedUpPiece.get();
  const IntID* pieceId = IdOf(piece);
  const IntID* hitId = hit ? IdOf(*hit) : nullptr;
  // An object without an id is no match: the drop is as on empty space.
  if (pieceId && hitId && hitId->id() == pieceId->id()) {
    SetAnchored(piece, Anchored(*hit));
    auto* part = piece.GetComponent<VasePuzzlePart>();
    if (part) {
      // PickUpPiece moved the piece within the sibling order; this puts it at its authored place
      // among the others.
      piece.transform().SetSiblingIndex(part->attachedSortingLayer());
      part->isCorrectlyPlaced = true;
    }
    const auto parts = engine::Engine::Current().FindComponents<VasePuzzlePart>();
    // Checks every part in the scene, the flower included, so the last piece to be placed
    // completes the puzzle whatever the order.
    if (std::all_of(parts.begin(), parts.end(), [](const VasePuzzlePart* p) { return p->isCorrectlyPlaced; })) {
      framework::Variables::Current().SetLocalBoolAtPosition(COMPLETE_POSITION, true);
      Close();
    }
  }
  PlayOne(_placeSounds, "place sounds");
  // Matched or not, the piece can be picked up again, and clearing the reference below stops
  // OnTick from moving it.
  EnableCollider(piece, true);
  _pickedUpPiece.Reset();
}

void VasePuzzle::PickUpPiece(engine::SceneObject& inPieceGO) {
  PlayOne(_pickupSounds, "pick-up sounds");
  _pickedUpPiece = &inPieceGO;
  // Taking a placed piece out again withdraws it from the completion check until it is dropped
  // correctly once more.
  if (auto* part = inPieceGO.GetComponent<VasePuzzlePart>()) part->isCorrectlyPlaced = false;
  EnableCollider(inPieceGO, false);
  // With 12 children on this object the index is 10, which leaves one sibling, at index 11, after
  // a piece that is a direct child.
  inPieceGO.transform().SetSiblingIndex(transform().childCount() - 2);
  if (inPieceGO.name != FLOWER) return;
  engine::Engine& e = engine::Engine::Current();
  // While the flower is carried the other pieces and slots must not catch the ray, so their
  // colliders go off until the next touch begins.
  for (VasePuzzlePart* part : e.FindComponents<VasePuzzlePart>())
    if (&part->object() != &inPieceGO) EnableCollider(part->object(), false);
  for (engine::SceneObject* slot : e.FindAllWithTag(SLOT_TAG))
    if (slot->name != FLOWER_SLOT)
      if (auto* box = slot->GetComponent<engine::BoxCollider2D>()) box->SetEnabled(false);
  if (engine::SceneObject* flower = _flowerCollider.get()) flower->SetActive(true);
}

void VasePuzzle::Close() {
  framework::Variables::Current().SetLocalBoolAtPosition(OPEN_POSITION, false);
  Blur(false);
  // The parent is taken as the whole panel; without a parent only this object is removed.
  engine::SceneObject* panel = object().parent();
  engine::Engine::Current().Destroy(panel ? panel : &object());
}

// ------------------------------------------------------------ VasePuzzleHand

void VasePuzzleHand::OnCreate() {
  _rectTransform = object().GetComponent<engine::RectTransform>();
  _mainCamera = engine::Camera::main();
}

void VasePuzzleHand::OnTick() {
  const engine::Camera* camera = _mainCamera.get();
  engine::SceneObject* target = _targetGO.get();
  engine::RectTransform* rect = _rectTransform.get();
  if (!camera || !target || !rect) {
    ReportMissingOnce(!camera ? "main camera" : !target ? "target point" : "rectangle", "placement");
    return;
  }
  const engine::Vector3 v = camera->WorldToViewportPoint(target->transform().position());
  // Viewport coordinates from 0 to 1 become offsets from the centre of the reference screen: v.x =
  // 0.75 gives 1440 - 960 = 480, and v.y = 0.5 gives 0.
  rect->SetAnchoredPosition({v.x * REFERENCE_WIDTH - REFERENCE_WIDTH / 2.f, v.y * REFERENCE_HEIGHT - REFERENCE_HEIGHT / 2.f});
  engine::Vector3 euler = engine::EulerFromQuaternion(transform().localRotation);
  // The angle is set from the position and not added up, so it cannot drift. With the default 45,
  // v.x = 0.75 gives 11.25 degrees, and the screen edges give 22.5 either way.
  euler.z = (v.x - 0.5f) * _maxRotation;
  transform().localRotation = engine::QuaternionFromEuler(euler);
}

// -------------------------------------------------------------- registration

VQ_COMPONENT(VasePuzzle) {
  t.Field("_flowerCollider", &VasePuzzle::_flowerCollider);
  t.Field("_targetGO", &VasePuzzle::_targetGO);
  t.Field("_pickupSounds", &VasePuzzle::_pickupSounds);
  t.Field("_placeSounds", &VasePuzzle::_placeSounds);
  t.Operation("Close", &VasePuzzle::Close);
}

VQ_COMPONENT(VasePuzzlePart) {
  t.Field("_attachedSortingLayer", &VasePuzzlePart::_attachedSortingLayer);
  // Registered although it changes during play, so a piece can be set up as already placed.
  t.Field("isCorrectlyPlaced", &VasePuzzlePart::isCorrectlyPlaced);
}

VQ_COMPONENT(VasePuzzleHand) {
  t.Field("_targetGO", &VasePuzzleHand::_targetGO);
  t.Field("_maxRotation", &VasePuzzleHand::_maxRotation);
}

}  // namespace game
