/*
 * Reads the frame's pointer from touch or mouse, casts it through a camera onto a world plane, and
 * turns a press and release over one 2D collider into a button click and a hotspot use.
 * PointerRaycaster2D keeps the pressed object between frames and finds the object under the
 * pointer the same way for both halves of the click, so the two can be compared directly.
 */
#include "platform/framework/pointer.h"

#include "platform/engine/core/authored.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/physics/physics2d.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/hotspots.h"
#include "platform/input/input_system.h"

namespace framework {

PointerState Pointer::Current() {
  const input::EngineInput& in = input::InputSystem::Current().Engine();
  PointerState p;
  if (in.TouchCount() > 0) {
    const input::Touch t = in.GetTouch(0);
    p.present = true;
    p.screen = {t.position.x, t.position.y};
    p.wentDown = t.phase == input::TouchPhase::Began;
    p.wentUp = t.phase == input::TouchPhase::Ended || t.phase == input::TouchPhase::Cancelled;
    // Derived from the release, so it is already true in the frame the touch begins. A cancelled
    // touch counts as released.
    p.held = !p.wentUp;
    return p;
  }
  p.present = true;
  p.screen = {in.MousePosition().x, in.MousePosition().y};
  p.held = in.MouseButton(0);
  p.wentDown = in.MouseButtonDown(0);
  p.wentUp = in.MouseButtonUp(0);
  return p;
}

engine::Vector3 Pointer::ScreenToWorld(const engine::Camera& camera, const engine::Vector2& screen, float planeZ) {
  // The depth is measured from the camera, not from the world origin: a camera at z = -10 and a
  // plane at 0 give 10.
  const float distance = planeZ - camera.transform().position().z;
  return camera.ScreenToWorldPoint({screen.x, screen.y, distance});
}

engine::SceneObject* Pointer::ObjectUnder(const engine::Camera& camera, const engine::Vector2& screen) {
  const engine::Vector3 world = ScreenToWorld(camera, screen);
  engine::Collider2D* hit = engine::Physics2D::OverlapPoint({world.x, world.y});
  return hit ? &hit->object() : nullptr;
}

void PointerRaycaster2D::OnTick() {
  const PointerState p = Pointer::Current();
  const auto* camera = object().GetComponent<engine::Camera>();
  if (!camera || !p.present || !(p.wentDown || p.wentUp)) return;
  engine::SceneObject* under = Pointer::ObjectUnder(*camera, p.screen);
  if (under && under->GetComponentInParent<engine::Canvas>()) under = nullptr;  // the event system's
  if (p.wentDown) {
    // Stored on a miss as well, so a press on empty space leaves no target and its release works
    // nothing.
    pressed_ = under;
    const bool works = under && (under->GetComponent<engine::Button>() || under->GetComponent<Hotspot>());
    if (engine::EventSystem* events = engine::EventSystem::current(); events && works) events->SetSelected(under);
  }
  // Not an else branch: a press and release within one frame run both parts and still click.
  if (!p.wentUp) return;
  engine::SceneObject* pressed = pressed_.get();
  pressed_.Reset();
  if (!pressed || pressed != under) return;
  if (auto* button = pressed->GetComponent<engine::Button>()) button->Click();
  if (auto* hotspot = pressed->GetComponent<Hotspot>()) hotspot->RunUseInteraction();
}

VQ_COMPONENT(PointerRaycaster2D) {}

}  // namespace framework
