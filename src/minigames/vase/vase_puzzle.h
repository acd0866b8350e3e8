#pragma once
// The vase puzzle: a panel over the blurred scene where the player drags
// the shards of a broken vase onto their slots with a finger. A drawn hand
// follows the finger's target point and tilts toward the screen's edges. A
// shard dropped on the slot with its own id snaps into place; the flower
// ("VasePart 9") can only go to its own slot ("Collider 9") or the extra
// flower target while it is carried. When every shard is placed the puzzle
// reports it (local list position 2) and closes; "InteractionB" closes it
// at any time.

#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/sounds.h"

namespace game {

class VasePuzzle : public engine::Component {
 public:
  static constexpr int OPEN_POSITION = 1;      // local-variable list position, bool
  static constexpr int COMPLETE_POSITION = 2;  // local-variable list position, bool
  static constexpr float RAY_LENGTH = 1.2f;    // world units from the camera's near plane
  static constexpr const char* PART_TAG = "VasePart";
  static constexpr const char* SLOT_TAG = "VaseCollider";
  static constexpr const char* FLOWER = "VasePart 9";
  static constexpr const char* FLOWER_SLOT = "Collider 9";

  // authored
  engine::Ref<engine::SceneObject> _flowerCollider;  // active only while the flower is carried
  engine::Ref<engine::SceneObject> _targetGO;        // the point on the panel that follows the finger
  std::vector<engine::Ref<framework::Sound>> _pickupSounds, _placeSounds;

  // run-time
  engine::Ref<engine::Camera> _mainCamera;
  engine::Ref<engine::SceneObject> _pickedUpPiece;
  engine::Ref<engine::RectTransform> _targetGORect;

  void OnFirstTick() override;
  void OnTick() override;

  void PickUpPiece(engine::SceneObject& inPieceGO);
  // Clears the open flag, switches the blur off and removes the whole panel.
  void Close();

 private:
  void Blur(bool on);
  void Drop(engine::SceneObject* hit);
  void PlayOne(const std::vector<engine::Ref<framework::Sound>>& sounds, const char* what) const;
};

class VasePuzzlePart : public engine::Component {
 public:
  int _attachedSortingLayer = 0;  // its place among its siblings once placed
  bool isCorrectlyPlaced = false;

  int attachedSortingLayer() const { return _attachedSortingLayer; }
};

class VasePuzzleHand : public engine::Component {
 public:
  static constexpr float REFERENCE_WIDTH = 1920.f, REFERENCE_HEIGHT = 1080.f;

  engine::Ref<engine::SceneObject> _targetGO;
  float _maxRotation = 45.f;  // degrees across the whole screen

  // run-time
  engine::Ref<engine::Camera> _mainCamera;
  engine::Ref<engine::RectTransform> _rectTransform;

  void OnCreate() override;
  void OnTick() override;

 private:
};

}  // namespace game
