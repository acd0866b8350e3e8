/*
 * Maps points between world, viewport and screen, and turns viewport points into rays. World
 * mappings go through camera-local space and take the view's size from HalfExtentsAt, where
 * orthographic and perspective scaling part; screen mappings add a viewport step using the size
 * from Screen. Nothing is cached, so a changed transform, setting or screen size counts from the
 * next call. The rect and targetTexture settings do not enter the mappings.
 */
#include "platform/engine/presentation/camera.h"

#include <cmath>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/presentation/screen.h"

VQ_RECORD_FIELDS(engine::ViewportRect) {
  using engine::ViewportRect;
  r.Field("x", &ViewportRect::x);
  r.Field("y", &ViewportRect::y);
  r.Field("width", &ViewportRect::width);
  r.Field("height", &ViewportRect::height);
}

namespace engine {

// Searches again on each call, so a changed tag or enabled flag is seen at once; among several
// matches the order of FindComponents decides. Null also when no engine is current.
Camera* Camera::main() {
  Engine* engine = Engine::TryCurrent();
  if (!engine) return nullptr;
  for (Camera* camera : engine->FindComponents<Camera>())
    if (camera->enabled() && camera->object().CompareTag(kMainCameraTag)) return camera;
  return nullptr;
}

void Camera::SetReplacementShader(Shader* shader, std::string tag) {
  replacementShader_ = shader;
  replacementTag_ = std::move(tag);
}

void Camera::ResetReplacementShader() {
  replacementShader_.Reset();
  replacementTag_.clear();
}

int Camera::pixelWidth() const { return Screen::width(); }
int Camera::pixelHeight() const { return Screen::height(); }
float Camera::aspect() const { return float(pixelWidth()) / float(pixelHeight()); }

// The position comes off before the rotation is undone; the other order would turn the point about
// the world origin. Leaving out scale keeps local z a distance in world units.
Vector3 Camera::WorldToLocal(const Vector3& world) const {
  const Transform& t = transform();
  return glm::inverse(t.rotation()) * (world - t.position());
}

Vector3 Camera::LocalToWorld(const Vector3& local) const {
  const Transform& t = transform();
  return t.position() + t.rotation() * local;
}

// Orthographic views ignore the distance. In perspective, a 60 degree field of view at distance 10
// gives 10 * tan(30 degrees), about 5.77, as half the height. Behind a perspective camera both
// extents turn negative, which mirrors the viewport point, yet ViewportToWorldPoint undoes this
// given the same z.
Vector2 Camera::HalfExtentsAt(float distance) const {
  const float halfHeight =
      orthographic ? orthographicSize : distance * std::tan(glm::radians(fieldOfView) * 0.5f);
  return {halfHeight * aspect(), halfHeight};
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  const Vector3 local = WorldToLocal(world);
  const Vector2 half = HalfExtentsAt(local.z);
  // A point in the plane of a perspective camera has no direction on screen: take the centre.
  if (half.x == 0.f || half.y == 0.f) return {0.5f, 0.5f, local.z};
  return {0.5f + local.x / (2.f * half.x), 0.5f + local.y / (2.f * half.y), local.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
  const Vector2 half = HalfExtentsAt(viewport.z);
  return LocalToWorld({(viewport.x - 0.5f) * 2.f * half.x, (viewport.y - 0.5f) * 2.f * half.y, viewport.z});
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& viewport) const {
  return {viewport.x * float(pixelWidth()), viewport.y * float(pixelHeight()), viewport.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& screen) const {
  return {screen.x / float(pixelWidth()), screen.y / float(pixelHeight()), screen.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
  const Vector2 half = HalfExtentsAt(nearClipPlane);
  const Vector3 onNear((viewport.x - 0.5f) * 2.f * half.x, (viewport.y - 0.5f) * 2.f * half.y, nearClipPlane);
  const Vector3 forward = transform().rotation() * Vector3(0.f, 0.f, 1.f);
  Ray ray;
  ray.origin = LocalToWorld(onNear);
  // Orthographic rays run parallel to forward, whereas perspective rays spread from the camera's
  // position through the near plane point. The length test covers a perspective near plane at
  // distance 0, where there is no vector to normalise.
  if (orthographic || glm::length(onNear) == 0.f)
    ray.direction = glm::normalize(forward);
  else
    ray.direction = glm::normalize(transform().rotation() * onNear);
  return ray;
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

VQ_COMPONENT(Camera) {
  t.Field("orthographic", &Camera::orthographic);
  t.Field("orthographicSize", &Camera::orthographicSize);
  t.Field("fieldOfView", &Camera::fieldOfView);
  t.Field("nearClipPlane", &Camera::nearClipPlane);
  t.Field("farClipPlane", &Camera::farClipPlane);
  t.Field("cullingMask", &Camera::cullingMask);
  t.StateFn("replacementShader", [](const Camera& c) {
    const Shader* s = c.replacementShader();
    return s ? Json(s->name) : Json();
  });
  t.Field("depthTextureMode", &Camera::depthTextureMode);
  t.Field("backgroundColor", &Camera::backgroundColor);
  t.Field("clearFlags", &Camera::clearFlags);
  t.Field("rect", &Camera::rect);
  t.Field("depth", &Camera::depth);
  t.Field("targetTexture", &Camera::targetTexture);
  t.Operation("ResetReplacementShader", &Camera::ResetReplacementShader);
}

}  // namespace engine
