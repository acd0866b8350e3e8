#include "platform/framework/interface_input.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/presentation/ui.h"
#include "platform/input/input_system.h"

namespace framework {
namespace {

using engine::Button;
using engine::Canvas;
using engine::SceneObject;
using engine::Vector2;

struct Target {
  Button* button = nullptr;
  const Canvas* canvas = nullptr;
  Vector2 min{0.f}, max{0.f};  // canvas units, +y up
  Vector2 Centre() const { return (min + max) * 0.5f; }
};

// The rectangle an object covers in its canvas's units, as the renderer draws
// it; without a canvas, in world units as if on a screen canvas at the origin.
void RectOf(const Canvas* canvas, const SceneObject& o, Vector2& min, Vector2& max) {
  const engine::Vector3 canvasScale = canvas ? canvas->transform().lossyScale() : engine::Vector3(1.f);
  const auto* rt = o.GetComponent<engine::RectTransform>();
  const Vector2 size = rt ? rt->sizeDelta : Vector2(100.f, 100.f);
  const Vector2 pivot = rt ? rt->pivot : Vector2(0.5f, 0.5f);
  const engine::Vector3 local =
      canvas ? canvas->transform().InverseTransformPoint(o.transform().position()) : o.transform().position();
  const engine::Vector3 ls = o.transform().lossyScale();
  const float w = size.x * (canvasScale.x != 0.f ? ls.x / canvasScale.x : 0.f);
  const float h = size.y * (canvasScale.y != 0.f ? ls.y / canvasScale.y : 0.f);
  min = {local.x - pivot.x * w, local.y - pivot.y * h};
  max = {local.x + (1.f - pivot.x) * w, local.y + (1.f - pivot.y) * h};
}

// Every button that takes presses now, back to front: canvases by sorting
// order, each depth first with children in front of their parents.
bool UnderACanvas(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->parent())
    if (p->GetComponent<Canvas>()) return true;
  return false;
}

Target MakeTarget(Button* b, const Canvas* canvas) {
  Target t;
  t.button = b;
  t.canvas = canvas;
  RectOf(canvas, b->object(), t.min, t.max);
  return t;
}

std::vector<Target> Targets(engine::Engine& engine) {
  std::vector<Canvas*> canvases = engine.FindComponents<Canvas>();
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  std::vector<Target> out;
  // Buttons outside any canvas first, behind every canvas.
  for (Button* b : engine.FindComponents<Button>())
    if (b->IsActiveAndEnabled() && b->IsInteractable() && !UnderACanvas(b->object())) out.push_back(MakeTarget(b, nullptr));
  for (const Canvas* canvas : canvases) {
    if (!canvas->IsActiveAndEnabled()) continue;
    std::vector<const SceneObject*> stack{&canvas->object()};
    while (!stack.empty()) {
      const SceneObject* o = stack.back();
      stack.pop_back();
      if (!o->activeInHierarchy()) continue;
      if (o != &canvas->object() && o->GetComponent<Canvas>()) continue;  // a nested canvas counts on its own
      if (Button* b = o->GetComponent<Button>(); b && b->IsActiveAndEnabled() && b->IsInteractable())
        out.push_back(MakeTarget(b, canvas));
      const auto& children = o->children();
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
  }
  return out;
}

// Crossing half way from rest: one step per push of a stick or key.
int Edge(float value, float& last) {
  const int now = value > 0.5f ? 1 : (value < -0.5f ? -1 : 0);
  const int before = last > 0.5f ? 1 : (last < -0.5f ? -1 : 0);
  last = value;
  return now != before ? now : 0;
}

void Navigate(engine::EventSystem& system, const std::vector<Target>& targets, Vector2 direction) {
  if (targets.empty()) return;
  const SceneObject* selected = system.selected();
  const Target* from = nullptr;
  for (const Target& t : targets)
    if (&t.button->object() == selected) from = &t;
  if (!from) {
    // Nothing selectable is selected: the first button of the frontmost canvas.
    const Canvas* front = targets.back().canvas;
    for (const Target& t : targets)
      if (t.canvas == front) return system.SetSelected(&t.button->object());
  }
  const Target* best = nullptr;
  float bestScore = 0.f;
  for (const Target& t : targets) {
    if (&t == from || t.canvas != from->canvas) continue;
    const Vector2 v = t.Centre() - from->Centre();
    const float along = v.x * direction.x + v.y * direction.y;
    if (along <= 1e-3f) continue;
    const float across = std::abs(v.x * direction.y - v.y * direction.x);
    const float score = along + 2.f * across;  // straight ahead before off to the side
    if (!best || score < bestScore) best = &t, bestScore = score;
  }
  if (best) system.SetSelected(&best->button->object());
}

}  // namespace

void InterfaceInput::Update(engine::Engine& engine, input::InputSystem& input) {
  const input::EngineInput& in = input.Engine();
  const float horizontal = in.HasAxis("UIHorizontal") ? in.AxisRaw("UIHorizontal") : 0.f;
  const float vertical = in.HasAxis("Vertical") ? in.AxisRaw("Vertical") : 0.f;
  const int dx = Edge(horizontal, lastHorizontal_), dy = Edge(vertical, lastVertical_);
  engine::EventSystem* system = engine::EventSystem::current();
  if (!system) return;

  // Each step may switch the interface off (a press that changes scene): the rest then waits.
  const auto stillCurrent = [&] { return engine::EventSystem::current() == system; };
  if (dx || dy) Navigate(*system, Targets(engine), dx ? Vector2(float(dx), 0.f) : Vector2(0.f, float(dy)));
  if (in.HasButton("UISubmit") && in.ButtonDown("UISubmit")) system->Submit();
  if (!stillCurrent()) return;
  if (in.HasButton("UICancel") && in.ButtonDown("UICancel")) system->onCancel.Invoke();
}

}  // namespace framework
