#pragma once
// Cameras: what a view would show and how points map between the world, the
// viewport and the screen. Nothing is drawn.
//
// A camera sits at its transform's position and looks along its forward
// (local +z) axis, with local +x to the right and +y up; the transform's
// scale is ignored. Viewport coordinates run 0..1 from the bottom left, with
// z the distance in world units in front of the camera along forward;
// screen coordinates are the same in pixels of the screen (screen.h).

#include <cstdint>
#include <string>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/math.h"
#include "platform/engine/presentation/sprites.h"

namespace engine {

// What a camera does to its target before drawing: fill it with the
// background colour, or draw over what is there (Depth and Nothing: the
// picture has no depth buffer, so both keep the pixels).
enum class CameraClearFlags { SolidColor, Depth, Nothing };

// Part of the target a camera draws into, 0..1 from the bottom left.
struct ViewportRect {
  float x = 0.f, y = 0.f, width = 1.f, height = 1.f;
};

// Extra depth pictures a camera makes for its shaders.
enum class DepthTextureMode { None, Depth, DepthNormals, MotionVectors };

class Camera : public Component {
 public:
  static constexpr const char* kMainCameraTag = "MainCamera";

  bool orthographic = true;
  float orthographicSize = 5.f;  // half the view's height, world units
  float fieldOfView = 60.f;      // vertical, degrees (perspective)
  float nearClipPlane = 0.3f;    // world units in front of the camera
  float farClipPlane = 1000.f;
  int32_t cullingMask = -1;      // bit n set: layer n is drawn (-1: every layer)
  DepthTextureMode depthTextureMode = DepthTextureMode::None;
  Color backgroundColor = Color::Black();
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  ViewportRect rect;             // where on the target it draws
  float depth = 0.f;             // drawing order among cameras, higher later
  std::string targetTexture;     // name of the render texture drawn into (screen-sized); empty: the screen

  // The first enabled camera on an active object tagged "MainCamera"; null if none.
  static Camera* main();

  bool DrawsLayer(int layer) const { return layer >= 0 && layer < 32 && (uint32_t(cullingMask) >> layer & 1u); }

  // replacement shader: every object is drawn with the replacement's
  // sub-shader whose tag `tag` matches its own shader's
  void SetReplacementShader(Shader* shader, std::string tag);
  void ResetReplacementShader();
  Shader* replacementShader() const { return replacementShader_.get(); }
  const std::string& replacementTag() const { return replacementTag_; }

  // the picture: the screen's size (a target texture is taken as screen-sized)
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;  // width / height

  // point mapping (z: distance along forward, world units)
  Vector3 WorldToViewportPoint(const Vector3& world) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
  Vector3 ScreenToViewportPoint(const Vector3& screen) const;
  // From the near plane through the viewport point (x, y; z is ignored).
  Ray ViewportPointToRay(const Vector3& viewport) const;
  Ray ScreenPointToRay(const Vector3& screen) const;

 private:
  // camera-local point (x right, y up, z forward) and back
  Vector3 WorldToLocal(const Vector3& world) const;
  Vector3 LocalToWorld(const Vector3& local) const;
  Vector2 HalfExtentsAt(float distance) const;  // half the view's width and height at that distance

  Ref<Shader> replacementShader_;
  std::string replacementTag_;
};

}  // namespace engine

VQ_ENUM(engine::DepthTextureMode, None, Depth, DepthNormals, MotionVectors);
VQ_ENUM(engine::CameraClearFlags, SolidColor, Depth, Nothing);
VQ_RECORD(engine::ViewportRect);
