#pragma once
// Split screen: one camera frames two followed figures while they are close;
// when they move apart the screen splits along a line that turns with the
// direction from one figure to the other. A second camera then follows the
// second figure, a coloured bar divides the two pictures, and a mask quad
// behind the bar opens the first camera's picture onto the second's.
//
// The component sits on the first camera's object (the engine's main
// camera); the bar is parented to it one unit in front. The second camera is
// made one depth below the first, so the first draws over it and the mask
// ("Mask/SplitScreen", which clears the first camera's picture where it
// covers) lets it show on one side of the bar.

#include <memory>

#include "platform/engine/core/component.h"
#include "platform/engine/core/math.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/presentation/sprites.h"

namespace game {

inline constexpr int kTransparentFXLayer = 1;  // the layer "TransparentFX"
inline constexpr const char* kSplitterShader = "Unlit/Color";
inline constexpr const char* kSplitMaskShader = "Mask/SplitScreen";

class SplitScreen : public engine::Component {
 public:
  engine::Ref<engine::Transform> player1;
  engine::Ref<engine::Transform> player2;
  float splitDistance = 5.f;
  engine::Color splitterColor{0.f, 0.f, 0.f, 0.f};
  float splitterWidth = 0.f;
  engine::Ref<engine::SceneObject> camera1;
  engine::Ref<engine::SceneObject> camera2;
  engine::Ref<engine::SceneObject> splitter;
  engine::Ref<engine::SceneObject> split;

  bool isSplit() const;  // the bar is showing

  void OnFirstTick() override;
  void OnLateTick() override;

 private:
  std::unique_ptr<engine::Sprite> quad_;  // a 1x1 unit square the bar and mask show
  float angle_ = 90.f;                    // the last split angle that could be worked out
};

// The rotation whose forward (+z) points along `direction`, up as near +y as it can be.
engine::Quaternion LookRotation(const engine::Vector3& direction);

}  // namespace game
