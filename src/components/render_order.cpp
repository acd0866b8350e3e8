/*
 * Mostly one-time setup: at creation a component finds a renderer or canvas on its own object and
 * writes a property, or reports what is missing. SetSortingOrder and ChangeSlayer are also
 * registered as operations, so the order can change later. TerribleLayerFix shares a static
 * counter between its instances, which makes its result depend on creation order.
 */
#include "src/components/render_order.h"

#include <fmt/format.h>

#include "platform/engine/presentation/camera.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/presentation/ui.h"
#include "src/shell/foundation/foundation.h"

namespace game {

using engine::Log;

namespace {

}  // namespace

void SortingOrderSetter::OnCreate() { _spriteRenderer = object().GetComponent<engine::SpriteRenderer>(); }

void SortingOrderSetter::SetSortingOrder(int inSortingOrder) {
  // The reference is filled in OnCreate, so a call before that ends here unless it was set some
  // other way.
  if (!_spriteRenderer) return ReportMissing("sprite renderer");
  _spriteRenderer->sortingOrder = inSortingOrder;
}

// The editor also re-applies an edited orderInLayer; at run time only creation does.
void ChangeSortingLayer::OnCreate() { ChangeSlayer(orderInLayer); }

void ChangeSortingLayer::ChangeSlayer(int val) {
  auto* r = object().GetComponent<engine::Renderer>();
  if (!r) return ReportMissing("renderer");
  r->sortingOrder = val;
}

int TerribleLayerFix::_counter = 0;

// Program start, for the counter, is the start of a run: each engine starts one.
[[maybe_unused]] static const bool kLayerFixReset = [] {
  // This runs as a static initialiser; the bool exists only to trigger it. The second call
  // publishes the counter as JSON under the class name.
  engine::Engine::AddResetHook([] { TerribleLayerFix::_counter = 0; });
  engine::Engine::AddClassValues("TerribleLayerFix", [] { return nlohmann::json{{"_counter", TerribleLayerFix::_counter}}; });
  return true;
}();

void TerribleLayerFix::OnCreate() {
  // The counter is subtracted from the existing order: three copies with order 10 end up at 10, 9
  // and 8.
  if (auto* r = object().GetComponent<engine::SpriteRenderer>())
    r->sortingOrder -= _counter;
  else
    ReportMissing("sprite renderer");
  ++_counter;  // counts instances, with or without a renderer
}

void FindAndUseMainCameraForCanvas::OnCreate() {
  auto* canvas = object().GetComponent<engine::Canvas>();
  if (!canvas) return ReportMissing("canvas");
  engine::Camera* main = engine::Camera::main();
  // Unlike a missing canvas, a missing main camera does not end the method, and the null is
  // assigned to renderCamera.
  if (!main) ReportMissing("main camera to use");
  canvas->renderCamera = main;
}

void SelectRandomSprite::OnCreate() {
  auto* r = object().GetComponent<engine::SpriteRenderer>();
  if (!r) return ReportMissing("sprite renderer");
  // An empty list offers nothing to choose from, so the renderer keeps its present sprite.
  if (_spritesToPickFrom.empty()) return ReportMissing("sprites to pick from");
  r->sprite = ListExtensions::GetRandom(_spritesToPickFrom);
}

VQ_COMPONENT(SortingOrderSetter) {
  t.Field("_spriteRenderer", &SortingOrderSetter::_spriteRenderer);
  t.Operation("SetSortingOrder", &SortingOrderSetter::SetSortingOrder);
}
VQ_COMPONENT(ChangeSortingLayer) {
  t.Field("orderInLayer", &ChangeSortingLayer::orderInLayer);
  t.Operation("ChangeSlayer", &ChangeSortingLayer::ChangeSlayer);
}
VQ_COMPONENT(TerribleLayerFix) {}
VQ_COMPONENT(FindAndUseMainCameraForCanvas) {}
VQ_COMPONENT(SelectRandomSprite) { t.Field("_spritesToPickFrom", &SelectRandomSprite::_spritesToPickFrom); }

}  // namespace game
