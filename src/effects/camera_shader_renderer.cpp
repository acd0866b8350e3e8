/*
 * Drives effect cameras through their enable cycle. The primary and secondary classes look up
 * their cameras and the rest size at creation, install a replacement shader on enabling, and
 * remove it on disabling. In between, each late tick publishes the blend amount, copies the main
 * camera's position and applies the zoom. The single class does the shader and blend work alone,
 * without following or zooming. All of them write the same two global floats, so the last writer
 * in a frame decides the value.
 */
#include "src/effects/camera_shader_renderer.h"

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/engine/presentation/sprites.h"

namespace game {

using engine::Camera;
using engine::Shader;

namespace {

// Follows the target and zooms toward the choice while the own side fills.
void FollowAndZoom(engine::Component& self, Camera* camera, const Camera* target, float originalSize, float zoom,
                   float amount) {
  if (target) self.transform().SetPosition(target->transform().position());
  // A size of 5 with a zoom of 1 becomes 4.5 at amount 0.5. A negative amount skips the write, so
  // the size stays as it last was.
  if (camera && amount >= 0.f) camera->orthographicSize = engine::Lerp(originalSize, originalSize - zoom, amount);
}

// Accepts a null camera, so callers can pass an unchecked reference.
void Install(Camera* camera, const char* shader) {
  if (camera) camera->SetReplacementShader(Shader::Find(shader), kReplacementTag);
}

void Remove(Camera* camera) {
  if (camera) camera->ResetReplacementShader();
}

float MainSize() {
  const Camera* main = Camera::main();
  return main ? main->orthographicSize : 0.f;
}

}  // namespace

// ----------------------------------------------------------------- primary

void CameraShaderRendererPrimary::OnCreate() {
  // The field starts at 1 in the class, so it is zeroed to keep the effect from showing before a
  // choice writes an amount.
  amount = 0.f;
  _camera = object().GetComponent<Camera>();
  _targetCamera = Camera::main();
  // Read once from the main camera, not from the camera on this object; later size changes do not
  // reach the zoom.
  _originalFOV = MainSize();
  Shader::SetGlobalFloat(kPrimaryBlendFloat, 0.f);
}

void CameraShaderRendererPrimary::OnEnable() {
  amount = 0.f;
  Install(_camera.get(), kPrimaryShader);
  Shader::SetGlobalFloat(kPrimaryBlendFloat, amount);
}

// Discards any amount written between enabling and the first tick.
void CameraShaderRendererPrimary::OnFirstTick() {
  amount = 0.f;
  Shader::SetGlobalFloat(kPrimaryBlendFloat, 0.f);
}

void CameraShaderRendererPrimary::OnLateTick() {
  Shader::SetGlobalFloat(kPrimaryBlendFloat, amount);
  FollowAndZoom(*this, _camera.get(), _targetCamera.get(), _originalFOV, _zoomAmount, amount);
}

// Only the shader is removed; the global float keeps its last value until something writes it
// again.
void CameraShaderRendererPrimary::OnDisable() { Remove(_camera.get()); }

// --------------------------------------------------------------- secondary

void CameraShaderRendererSecondary::OnCreate() {
  _camera = object().GetComponent<Camera>();
  _targetCamera = Camera::main();
  _originalFOV = MainSize();
}

void CameraShaderRendererSecondary::OnEnable() {
  amount = 0.f;
  Install(_camera.get(), kSecondaryShader);
  Shader::SetGlobalFloat(kSecondaryBlendFloat, 0.f);
}

void CameraShaderRendererSecondary::OnLateTick() {
  Shader::SetGlobalFloat(kSecondaryBlendFloat, amount);
  FollowAndZoom(*this, _camera.get(), _targetCamera.get(), _originalFOV, _zoomAmount, amount);
  // The mask comes last, so blend, follow and zoom still work without it.
  engine::SceneObject* mask = _maskGO.get();
  if (!mask) {
    // An authoring error: say so once instead of failing every frame.
    ReportMissingOnce("mask object to tilt");
    return;
  }
  const engine::Vector3 angles = mask->transform().eulerAngles();
  // Only z changes, resting at 90 degrees: with a rotation amount of 2, amount 1 gives 92 and
  // amount -1 gives 88.
  mask->transform().SetEulerAngles({angles.x, angles.y, 90.f + _maskRotationAmount * amount});
}

void CameraShaderRendererSecondary::OnDisable() { Remove(_camera.get()); }

// ------------------------------------------------------------ single class

void CameraShaderRenderer::OnEnable() {
  Camera* camera = object().GetComponent<Camera>();
  if (!camera) return;
  // Requests a depth texture from this camera; OnDisable leaves the mode set.
  camera->depthTextureMode = engine::DepthTextureMode::Depth;
  Install(camera, _isSecondCamera ? kSecondaryShader : kPrimaryShader);
}

void CameraShaderRenderer::OnTick() {
  Shader::SetGlobalFloat(_isSecondCamera ? kSecondaryBlendFloat : kPrimaryBlendFloat, _amount);
}

// The camera is looked up afresh, and Remove accepts null if there is none.
void CameraShaderRenderer::OnDisable() { Remove(object().GetComponent<Camera>()); }

VQ_COMPONENT(CameraShaderRendererPrimary) {
  t.Field("amount", &CameraShaderRendererPrimary::amount);
  t.Field("_zoomAmount", &CameraShaderRendererPrimary::_zoomAmount);
  t.Field("_camera", &CameraShaderRendererPrimary::_camera);
  t.Field("_targetCamera", &CameraShaderRendererPrimary::_targetCamera);
  t.Field("_originalFOV", &CameraShaderRendererPrimary::_originalFOV);
}

VQ_COMPONENT(CameraShaderRendererSecondary) {
  t.Field("amount", &CameraShaderRendererSecondary::amount);
  t.Field("_zoomAmount", &CameraShaderRendererSecondary::_zoomAmount);
  t.Field("_camera", &CameraShaderRendererSecondary::_camera);
  t.Field("_targetCamera", &CameraShaderRendererSecondary::_targetCamera);
  t.Field("_originalFOV", &CameraShaderRendererSecondary::_originalFOV);
  t.Field("_maskGO", &CameraShaderRendererSecondary::_maskGO);
  t.Field("_maskRotationAmount", &CameraShaderRendererSecondary::_maskRotationAmount);
}

VQ_COMPONENT(CameraShaderRenderer) {
  t.Field("_isSecondCamera", &CameraShaderRenderer::_isSecondCamera);
  t.Field("_amount", &CameraShaderRenderer::_amount);
}

}  // namespace game
