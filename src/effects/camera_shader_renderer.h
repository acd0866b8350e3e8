#pragma once
// The two effect cameras of a dialogue choice: each follows the main camera,
// draws the scene with its own replacement shader and writes its blend amount
// (-1..1) to a global shader float the shaders mix by.

#include "platform/engine/presentation/camera.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/scene_object.h"

namespace game {

// The global shader floats of the effect cameras (owned here for the whole game).
inline constexpr const char* kPrimaryBlendFloat = "_Coconut";
inline constexpr const char* kSecondaryBlendFloat = "_Banana";
inline constexpr const char* kPrimaryShader = "Custom/Camera 1";
inline constexpr const char* kSecondaryShader = "Custom/Camera 2";
inline constexpr const char* kReplacementTag = "RenderType";

// First effect camera: the left option.
class CameraShaderRendererPrimary : public engine::Component {
 public:
  float amount = 1.f;      // blend amount, written by the choice every frame
  float _zoomAmount = 1.f; // orthographic size lost at amount 1
  engine::Ref<engine::Camera> _camera;
  engine::Ref<engine::Camera> _targetCamera;
  float _originalFOV = 0.f;  // orthographic size at rest (a size, not an angle)

  void OnCreate() override;
  void OnEnable() override;
  void OnFirstTick() override;
  void OnLateTick() override;
  void OnDisable() override;
};

// Second effect camera: the right option; also tilts a mask object.
class CameraShaderRendererSecondary : public engine::Component {
 public:
  float amount = 1.f;
  float _zoomAmount = 1.f;
  engine::Ref<engine::Camera> _camera;
  engine::Ref<engine::Camera> _targetCamera;
  float _originalFOV = 0.f;
  engine::Ref<engine::SceneObject> _maskGO;
  float _maskRotationAmount = 2.f;  // degrees of tilt at amount 1

  void OnCreate() override;
  void OnEnable() override;
  void OnLateTick() override;
  void OnDisable() override;

 private:
};

// One class for either side, picked by a flag.
class CameraShaderRenderer : public engine::Component {
 public:
  bool _isSecondCamera = false;
  float _amount = 1.f;

  void OnEnable() override;
  void OnTick() override;
  void OnDisable() override;
};

}  // namespace game
