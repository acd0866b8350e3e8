#pragma once
// The player's pointer and what it touches in the world.
//
// The pointer is the first touch while a finger is down, else the mouse
// (screen pixels from the bottom left, as the cameras count them). Through
// a camera it becomes a point in the world, on the plane of the objects
// being touched.
//
// PointerRaycaster2D, on a camera, lets the pointer work scene objects that
// carry a 2D collider, the way the interface's own buttons are worked: a
// press on one selects it in the current event system (when it has a
// button or a hotspot), and a release over the same object clicks its
// button and uses its hotspot. Objects under the interface's canvases are
// the event system's business, not this one's.

#include "platform/engine/core/component.h"
#include "platform/engine/core/math.h"
#include "platform/engine/core/object.h"

namespace engine {
class Camera;
}

namespace framework {

struct PointerState {
  bool present = false;   // a finger is down, or there is a mouse
  bool held = false;      // pressed now
  bool wentDown = false;  // pressed this frame
  bool wentUp = false;    // released this frame
  engine::Vector2 screen{0.f};  // pixels from the bottom left
};

class Pointer {
 public:
  // This frame's pointer, from the engine's input.
  static PointerState Current();
  // The world point under `screen` on the plane z = planeZ, seen through `camera`.
  static engine::Vector3 ScreenToWorld(const engine::Camera& camera, const engine::Vector2& screen, float planeZ = 0.f);
  // The object whose 2D collider lies under `screen` (objects at z = 0), or null.
  static engine::SceneObject* ObjectUnder(const engine::Camera& camera, const engine::Vector2& screen);
};

class PointerRaycaster2D : public engine::Component {
 public:
  void OnTick() override;

  // The object the pointer went down on, until it goes up.
  engine::SceneObject* pressed() const { return pressed_.get(); }

 private:
  engine::Ref<engine::SceneObject> pressed_;
};

}  // namespace framework
