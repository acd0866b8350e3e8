/*
 * Keeps two figures in view with one camera while they are near and with two when they part.
 * OnFirstTick builds the second camera, the bar and its mask; OnLateTick then works from the
 * figures' positions, turning the bar, choosing one view or two and easing the cameras. Whether
 * the bar is active is the record of being split, read by isSplit and by OnLateTick to notice the
 * moment of change. The mask is a child of the bar, so it turns, shows and hides with it.
 */
#include "src/effects/split_screen.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/time.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/render/shaders.h"

namespace game {

using engine::Quaternion;
using engine::Vector3;

namespace {

constexpr float kRadToDeg = 57.29578f;
constexpr float kMinWidth = 0.01f;  // what a splitter width of 0 or less is drawn as

// Component-wise lerp of two rotations along the shorter way, normalised.
Quaternion LerpRotation(Quaternion a, Quaternion b, float t) {
  t = std::clamp(t, 0.f, 1.f);
  // q and -q are the same rotation; flipping one where the dot product is negative avoids the long
  // way round.
  if (glm::dot(a, b) < 0.f) b = -b;
  const Quaternion q(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
  const float len = glm::length(q);
  return len > 0.f ? q / len : a;
}

Vector3 Toward(const Vector3& from, const Vector3& to, float t) { return from + (to - from) * std::clamp(t, 0.f, 1.f); }

// Eases `camera` toward `target` from 6 units up and 5 back, looking at it.
void Frame(engine::SceneObject& camera, const Vector3& target, float t) {
  engine::Transform& tr = camera.transform();
  // The position moves first because the rotation below looks at the target from the new position.
  // With t = 5 * delta time, a 1/60 s frame covers about 8% of the way left, and a frame of 0.2 s
  // or more lands on the target.
  tr.SetPosition(Toward(tr.position(), target + Vector3(0.f, 6.f, -5.f), t));
  tr.SetRotation(LerpRotation(tr.rotation(), LookRotation(target - tr.position()), t));
}

}  // namespace

// The split mask: clears the first camera's picture where it covers, so the
// second camera's picture (drawn before) shows on that side of the bar.
VQ_SHADER_PROGRAM(kSplitMaskShader, "Transparent") {
  for (int i = 0; i < row.count; ++i) row.fragments[i].a = -1.f;
}

Quaternion LookRotation(const Vector3& direction) {
  const float len = glm::length(direction);
  // Written as a negated test so that a NaN length also gives the identity rotation.
  if (!(len > 1e-6f)) return Quaternion(1.f, 0.f, 0.f, 0.f);
  const Vector3 f = direction / len;
  Vector3 r = glm::cross(Vector3(0.f, 1.f, 0.f), f);
  // The cross product vanishes when the direction is parallel to +y, and normalising it would give
  // NaN, so +x stands in as the right axis.
  if (glm::length(r) < 1e-6f) r = Vector3(1.f, 0.f, 0.f);  // straight up or down
  r = glm::normalize(r);
  const Vector3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

bool SplitScreen::isSplit() const {
  const engine::SceneObject* bar = splitter.get();
  return bar && bar->activeSelf();
}

void SplitScreen::OnFirstTick() {
  engine::Engine& e = engine::Engine::Current();
  engine::Camera* main = engine::Camera::main();
  camera1 = main ? &main->object() : nullptr;

  engine::SceneObject* second = e.CreateObject("SplitScreen Camera 2");
  auto* camera = second->AddComponent<engine::Camera>();
  // All layers but the bar's and the mask's, so those two never appear in the second picture.
  camera->cullingMask = int32_t(~(1u << kTransparentFXLayer));
  if (main) {
    camera->orthographic = main->orthographic;
    camera->fieldOfView = main->fieldOfView;
    camera->orthographicSize = main->orthographicSize;
    camera->backgroundColor = main->backgroundColor;
    camera->depth = main->depth - 1.f;  // drawn first; the first camera's mask opens onto it
  }
  camera2 = second;

  float width = splitterWidth;
  if (!(width > 0.f)) {
    // The bar's thickness divides the mask's offset and height below.
    engine::Log::Error(fmt::format("'{}': SplitScreen has a splitterWidth of {}; the bar is drawn {} wide.",
                                   object().Path(), splitterWidth, kMinWidth));
    width = kMinWidth;
  }
  // A splitterWidth of 1 gives a bar 0.1 units thick.
  const float thickness = width / 10.f;

  // Owned by this component and lent to both renderers, so it is a member rather than a local.
  quad_ = std::make_unique<engine::Sprite>();
  quad_->name = "SplitScreen quad";
  quad_->width = quad_->height = 1;
  quad_->pixelsPerUnit = 1.f;

  engine::SceneObject* bar = e.CreateObject("Splitter", &object());
  bar->transform().localPosition = {0.f, 0.f, 1.f};
  bar->transform().localScale = {2.f, thickness, 1.f};
  bar->transform().localRotation = Quaternion(1.f, 0.f, 0.f, 0.f);
  bar->layer = kTransparentFXLayer;
  auto* barRenderer = bar->AddComponent<engine::SpriteRenderer>();
  barRenderer->sprite = quad_.get();
  auto barMaterial = engine::Material::Create(engine::Shader::Find(kSplitterShader));
  barMaterial->SetColor(splitterColor);
  barRenderer->SetMaterial(std::move(barMaterial));
  barRenderer->sortingOrder = 2;
  // Starting hidden makes the first split take the opening branch in OnLateTick, which places the
  // second camera.
  bar->SetActive(false);
  splitter = bar;

  engine::SceneObject* mask = e.CreateObject("Split", bar);
  // These values are in the bar's scaled space, so dividing by the thickness undoes its scale. At
  // 0.1 the offset of -10 and height of 20 come out as 1 unit down and 2 units tall, covering one
  // side of the bar.
  mask->transform().localPosition = {0.f, -1.f / thickness, 0.f};
  mask->transform().localScale = {1.f, 2.f / thickness, 1.f};
  mask->layer = kTransparentFXLayer;
  auto* maskRenderer = mask->AddComponent<engine::SpriteRenderer>();
  maskRenderer->sprite = quad_.get();
  maskRenderer->SetMaterial(engine::Material::Create(engine::Shader::Find(kSplitMaskShader)));
  split = mask;
}

void SplitScreen::OnLateTick() {
  engine::Transform* a = player1.get();
  engine::Transform* b = player2.get();
  engine::SceneObject* cam1 = camera1.get();
  engine::SceneObject* cam2 = camera2.get();
  engine::SceneObject* bar = splitter.get();
  if (!a || !b) return;
  const Vector3 p1 = a->position(), p2 = b->position();
  const float t = engine::Time::DeltaTime() * 5.f;

  const float d = glm::distance(p1, p2);
  if (d > 0.f) {
    // Figures at the same spot give no direction: the bar keeps its last angle (it is hidden then anyway).
    const float r = std::clamp((p1.z - p2.z) / d, -1.f, 1.f);
    // Turns the bar so that the mask, on its lower side, faces player2. With player2 straight to
    // the right r is 0 and the angle 90, which swings the mask right; straight to the left it is 0
    // - 90 = -90, which swings it left.
    angle_ = p1.x <= p2.x ? std::acos(r) * kRadToDeg : std::asin(r) * kRadToDeg - 90.f;
  }
  if (bar) bar->transform().localRotation = glm::angleAxis(glm::radians(angle_), Vector3(0.f, 0.f, 1.f));

  Vector3 m = (p1 + p2) * 0.5f;
  if (d > splitDistance) {
    const float half = splitDistance / 2.f;
    // Each axis is limited on its own. With figures at x = 0 and x = 12 and a splitDistance of 5,
    // the midpoint offset of 6 becomes 2.5, so the cameras aim at 2.5 and 9.5. At a distance of
    // exactly 5 both aims meet in the middle, so the view does not jump.
    const Vector3 offset = glm::clamp(m - p1, Vector3(-half), Vector3(half));
    m = p1 + offset;
    const Vector3 m2 = p2 - offset;
    if (bar && !bar->activeSelf()) {
      bar->SetActive(true);
      if (cam2) {
        cam2->SetActive(true);
        if (cam1) {
          // On the tick the split opens, the second camera takes the first one's pose, so both
          // pictures start alike; it eases towards its own aim from the next tick on.
          cam2->transform().SetPosition(cam1->transform().position());
          cam2->transform().SetRotation(cam1->transform().rotation());
        }
      }
    } else if (cam2) {
      Frame(*cam2, m2, t);
    }
  } else {
    if (bar && bar->activeSelf()) bar->SetActive(false);
    if (cam2) cam2->SetActive(false);
  }
  // Done last, so the pose copied above is the one the first camera had before this tick's move.
  if (cam1) Frame(*cam1, m, t);
}

// quad_ and angle_ are left out as working state. OnFirstTick assigns both cameras, the bar and
// the mask itself, whatever those fields held.
VQ_COMPONENT(SplitScreen) {
  t.Field("player1", &SplitScreen::player1);
  t.Field("player2", &SplitScreen::player2);
  t.Field("splitDistance", &SplitScreen::splitDistance);
  t.Field("splitterColor", &SplitScreen::splitterColor);
  t.Field("splitterWidth", &SplitScreen::splitterWidth);
  t.Field("camera1", &SplitScreen::camera1);
  t.Field("camera2", &SplitScreen::camera2);
  t.Field("splitter", &SplitScreen::splitter);
  t.Field("split", &SplitScreen::split);
}

}  // namespace game
