/*
 * Finds the interface graphic under a screen point and turns a press and release over one button
 * into a click. GraphicAt orders the canvases and cameras from front to back and stops at the
 * first canvas that HitInCanvas reports a hit in. ButtonAt climbs from that graphic to a button,
 * and both ClickAt and the per-frame Update build on it. Update keeps the pressed button between
 * frames, so it has to see the press as well as the release.
 */
#include "platform/framework/pointer_clicks.h"

#include <algorithm>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/presentation/screen.h"
#include "platform/engine/presentation/ui.h"
#include "platform/engine/render/renderer.h"
#include "platform/framework/pointer.h"

namespace framework {
namespace {

using engine::render::PixelBox;

// The frontmost hit in one canvas drawn into `viewport`, where the renderer places its objects.
engine::SceneObject* HitInCanvas(const engine::Canvas& canvas, const PixelBox& viewport, float x, float y) {
  // Edges are half open: a viewport at x = 0 and 800 wide takes 0 up to but not including 800, so
  // viewports side by side do not share a point.
  if (x < viewport.x || x >= viewport.x + viewport.width || y < viewport.y || y >= viewport.y + viewport.height)
    return nullptr;
  engine::SceneObject* hit = nullptr;
  std::vector<engine::SceneObject*> stack{&canvas.object()};
  while (!stack.empty()) {
    engine::SceneObject* o = stack.back();
    stack.pop_back();
    // Children are pushed at the end of the loop body, so skipping an object here leaves out
    // everything below it too.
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
      const PixelBox r = engine::render::PlaceOnCanvas(canvas, *o, viewport);
      // A width or height may be negative, so the edges are put in order first: x = 50 with width
      // -20 covers 30 to 50.
      const float x0 = std::min(r.x, r.x + r.width), x1 = std::max(r.x, r.x + r.width);
      const float y0 = std::min(r.y, r.y + r.height), y1 = std::max(r.y, r.y + r.height);
      if (x >= x0 && x < x1 && y >= y0 && y < y1) hit = o;  // later ones are drawn over it
    }
    const std::vector<engine::SceneObject*>& children = o->children();
    // Pushed in reverse so that the first child is popped first. With children A and B the walk
    // visits A, all below A, then B, and a hit in B replaces one in A.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return hit;
}

}  // namespace

engine::SceneObject* GraphicAt(engine::Engine& engine, glm::vec2 point) {
  const float width = float(engine::Screen::width()), height = float(engine::Screen::height());
  // The point counts up from the bottom and the boxes count down from the top: on a screen 1080
  // high, point.y = 100 becomes y = 980.
  const float x = point.x, y = height - point.y;
  std::vector<const engine::Canvas*> canvases;
  for (const engine::Canvas* c : engine.FindComponents<engine::Canvas>()) {
    if (!c->enabled()) continue;
    const engine::SceneObject* parent = c->object().parent();
    // A canvas inside another is reached by the outer one's walk. Listing it as well would test it
    // a second time, out of its drawing order.
    if (parent && parent->GetComponentInParent<engine::Canvas>()) continue;
    canvases.push_back(c);
  }
  // Stable, so canvases of equal order stay as they were found; the loops below read from the
  // back, which puts the later one in front.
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
    const PixelBox viewport = engine::render::CameraViewport(**cam, int(width), int(height));
    // A canvas whose camera is disabled or draws to a texture matches no camera in the list, so it
    // cannot be hit.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
      if ((*it)->renderCamera.get() == *cam)
        if (engine::SceneObject* hit = HitInCanvas(**it, viewport, x, y)) return hit;
  }
  return nullptr;
}

engine::SceneObject* ButtonAt(engine::Engine& engine, glm::vec2 point) {
  // The climb starts at the hit graphic itself, so a press on a label inside a button still finds
  // the button.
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
  // Buttons are compared, not graphics, so a press on the label and a release on the edge of the
  // same button click it. ButtonAt has just returned this object, so it has a Button and needs no
  // null check.
  if (pressed && pressed == under) pressed->GetComponent<engine::Button>()->Click();
}

}  // namespace framework
