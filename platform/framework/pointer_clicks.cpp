#include "platform/framework/pointer_clicks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/presentation/screen.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/pointer.h"

namespace framework {
namespace {

struct Box {
  float x0, y0, x1, y1;  // screen pixels, top row 0
};

// The frontmost hit in one canvas drawn into `viewport`, as the renderer places its objects.
engine::SceneObject* HitInCanvas(const engine::Canvas& canvas, const Box& viewport, float x, float y) {
  const float vw = viewport.x1 - viewport.x0, vh = viewport.y1 - viewport.y0;
  const float scale = vh / std::max(canvas.referenceResolution.y, 1.f);
  const engine::Transform& ct = canvas.transform();
  const engine::Vector3 canvasScale = ct.lossyScale();
  engine::SceneObject* hit = nullptr;
  std::vector<engine::SceneObject*> stack{&canvas.object()};
  while (!stack.empty()) {
    engine::SceneObject* o = stack.back();
    stack.pop_back();
    if (!o->activeInHierarchy()) continue;
    bool passes = false;
    for (const engine::CanvasGroup* g : o->GetComponents<engine::CanvasGroup>())
      passes = passes || (g->enabled() && !g->blocksRaycasts);
    if (passes) continue;  // hits go through it and all below it
    bool target = false;
    for (const auto& owned : o->components())
      if (const auto* g = dynamic_cast<const engine::Graphic*>(owned.get()); g && g->enabled() && g->raycastTarget)
        target = true;
    if (target) {
      const engine::RectTransform* rt = o->GetComponent<engine::RectTransform>();
      const engine::Vector2 size = rt ? rt->sizeDelta : engine::Vector2(100.f, 100.f);
      const engine::Vector2 pivot = rt ? rt->pivot : engine::Vector2(0.5f, 0.5f);
      const engine::Vector3 local = ct.InverseTransformPoint(o->transform().position());
      const engine::Vector3 ls = o->transform().lossyScale();
      const float sx = canvasScale.x != 0.f ? ls.x / canvasScale.x : 0.f;
      const float sy = canvasScale.y != 0.f ? ls.y / canvasScale.y : 0.f;
      const float w = size.x * sx * scale, h = size.y * sy * scale;
      const float px = viewport.x0 + vw * 0.5f + local.x * scale, py = viewport.y0 + vh * 0.5f - local.y * scale;
      const float left = px - pivot.x * w, top = py - (1.f - pivot.y) * h;
      const float x0 = std::min(left, left + w), x1 = std::max(left, left + w);
      const float y0 = std::min(top, top + h), y1 = std::max(top, top + h);
      if (x >= x0 && x < x1 && y >= y0 && y < y1 && x >= viewport.x0 && x < viewport.x1 && y >= viewport.y0 &&
          y < viewport.y1)
        hit = o;  // later ones are drawn over it
    }
    const std::vector<engine::SceneObject*>& children = o->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return hit;
}

}  // namespace

engine::SceneObject* GraphicAt(engine::Engine& engine, glm::vec2 point) {
  const float width = float(engine::Screen::width()), height = float(engine::Screen::height());
  const float x = point.x, y = height - point.y;
  std::vector<const engine::Canvas*> canvases;
  for (const engine::Canvas* c : engine.FindComponents<engine::Canvas>()) {
    if (!c->enabled()) continue;
    const engine::SceneObject* parent = c->object().parent();
    if (parent && parent->GetComponentInParent<engine::Canvas>()) continue;
    canvases.push_back(c);
  }
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const engine::Canvas* a, const engine::Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  // Over the screen, front first.
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
    if (!(*it)->renderCamera)
      if (engine::SceneObject* hit = HitInCanvas(**it, {0.f, 0.f, width, height}, x, y)) return hit;
  // Then the screen cameras' canvases, the camera drawn last first.
  std::vector<const engine::Camera*> cameras;
  for (const engine::Camera* c : engine.FindComponents<engine::Camera>())
    if (c->enabled() && c->targetTexture.empty()) cameras.push_back(c);
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const engine::Camera* a, const engine::Camera* b) { return a->depth < b->depth; });
  for (auto cam = cameras.rbegin(); cam != cameras.rend(); ++cam) {
    const engine::ViewportRect& r = (*cam)->rect;
    const float rx0 = std::clamp(r.x, 0.f, 1.f), ry0 = std::clamp(r.y, 0.f, 1.f);
    const float rx1 = std::clamp(r.x + r.width, 0.f, 1.f), ry1 = std::clamp(r.y + r.height, 0.f, 1.f);
    const Box viewport{std::round(rx0 * width), std::round((1.f - ry1) * height), std::round(rx1 * width),
                       std::round((1.f - ry0) * height)};
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
      if ((*it)->renderCamera.get() == *cam)
        if (engine::SceneObject* hit = HitInCanvas(**it, viewport, x, y)) return hit;
  }
  return nullptr;
}

engine::SceneObject* ButtonAt(engine::Engine& engine, glm::vec2 point) {
  for (engine::SceneObject* o = GraphicAt(engine, point); o; o = o->parent())
    if (o->GetComponent<engine::Button>()) return o;
  return nullptr;
}

bool ClickAt(engine::Engine& engine, glm::vec2 point) {
  engine::SceneObject* o = ButtonAt(engine, point);
  return o && o->GetComponent<engine::Button>()->Click();
}

void InterfacePointer::Update() {
  const PointerState p = Pointer::Current();
  if (!p.present || !(p.wentDown || p.wentUp)) return;
  engine::SceneObject* under = ButtonAt(engine_, {p.screen.x, p.screen.y});
  if (p.wentDown) {
    pressed_ = under;
    if (engine::EventSystem* events = engine::EventSystem::current(); events && under) events->SetSelected(under);
  }
  if (!p.wentUp) return;
  engine::SceneObject* pressed = pressed_.get();
  pressed_.Reset();
  if (pressed && pressed == under) pressed->GetComponent<engine::Button>()->Click();
}

}  // namespace framework
