#pragma once
// Drawing order and the picture shown: sorting orders set once, on request
// or pushed back per copy, a canvas put on the main camera, a random sprite.

#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/presentation/sprites.h"

namespace game {

class SortingOrderSetter : public engine::Component {
 public:
  engine::Ref<engine::SpriteRenderer> _spriteRenderer;  // filled at creation: the one on its object

  void OnCreate() override;
  void SetSortingOrder(int inSortingOrder);
};

// Sets the order within the layer of the renderer on its object (the layer itself stays).
class ChangeSortingLayer : public engine::Component {
 public:
  int orderInLayer = 0;

  void OnCreate() override;
  void ChangeSlayer(int val);
};

// At creation pushes its sprite back by the number of instances created
// before it in the run, so copies of one template draw in distinct orders.
class TerribleLayerFix : public engine::Component {
 public:
  static int _counter;  // instances created so far this run (never reset within it)

  void OnCreate() override;
};

// At creation, the canvas on its object renders with the main camera.
class FindAndUseMainCameraForCanvas : public engine::Component {
 public:
  void OnCreate() override;
};

// At creation, its sprite renderer shows a uniformly chosen entry of `_spritesToPickFrom`.
class SelectRandomSprite : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Sprite>> _spritesToPickFrom;

  void OnCreate() override;
};

}  // namespace game
