/*
 * Turns short-lived trauma values into camera motion. For the shaker and the puncher, AddTrauma
 * raises the value, and OnTick raises it to a power, applies the result to a rest state taken at
 * creation, then lowers it. Since each tick starts from that rest state, the effect does not
 * drift, but other changes to the same pose or view size are overwritten. The stutterer has no
 * trauma and replays a curve on the height.
 */
#include "src/effects/camera_shake.h"

#include <cmath>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/time.h"

namespace game {

using engine::Time;

// ---------------------------------------------------------------- shaker

void CameraShaker::OnCreate() {
  _defaultRotation = transform().eulerAngles();
  _defaultPosition = transform().position();
}

// The seed shifts the sampling point, so the three axes move differently. The last line maps noise
// of 0..1 to -1..1: 0.75 becomes 0.5.
float CameraShaker::Sample(int seed) const {
  const float t = float(Time::GameTime());
  const float s = float(seed);
  return 2.f * engine::Noise(t * _shakeFrequency + s, t * _shakeFrequency + s + 3.f) - 1.f;
}

void CameraShaker::OnTick() {
  Vector3 amount;
  // The power makes small trauma fade quickly: 0.5 with exponent 3 gives 0.125. The clamp is
  // needed because the shaker's AddTrauma does not cap its sum: 1.5 would give 3.375 and is held
  // at 1.
  for (int axis = 0; axis < 3; ++axis)
    amount[axis] = glm::clamp(std::pow(_trauma[axis], float(_falloffExponent)) * _shakeStrengthMultiplier, 0.f, 1.f);
  // Rotation and position share these samples, so both swing together on an axis.
  const Vector3 samples(Sample(0), Sample(1), Sample(2));
  transform().SetEulerAngles(_defaultRotation + amount * _maxYawPitchRoll * samples);
  transform().SetPosition(_defaultPosition + amount * _maxPositionOffset * samples);
  // Lowered after use, so a new hit shows before it decays. At a speed of 2, trauma 1 is gone in
  // half a second.
  _trauma = glm::clamp(_trauma - Vector3(_falloffSpeed * Time::DeltaTime()), Vector3(0.f), Vector3(1.f));
}

// --------------------------------------------------------------- puncher

void CameraPuncher::OnCreate() {
  // The rest value is in the unit of the camera's projection, and OnTick picks the property by the
  // same test. Changing the projection after creation would mix the two units.
  if (const engine::Camera* c = _targetCamera.get())
    _defaultFieldOfView = c->orthographic ? c->orthographicSize : c->fieldOfView;
}

void CameraPuncher::AddTrauma(float inTrauma) { _trauma = glm::clamp(_trauma + inTrauma, 0.f, 1.f); }

void CameraPuncher::OnTick() {
  // The strength is taken straight off the view size: trauma 0.5 with exponent 2 gives 0.25, so a
  // rest size of 60 becomes 59.75.
  const float strength = std::pow(_trauma, float(_falloffExponent)) * _punchStrengthMultiplier;
  float size = _defaultFieldOfView - strength;
  // The minimum is tested first: a rest size below it is lifted to it.
  if (size < _minFieldOfView)
    size = _minFieldOfView;
  else if (size > _defaultFieldOfView)
    size = _defaultFieldOfView;
  if (engine::Camera* c = _targetCamera.get()) {
    if (c->orthographic)
      c->orthographicSize = size;
    else
      c->fieldOfView = size;
  }
  // Trauma fades even when there is no target camera.
  _trauma = glm::clamp(_trauma - _falloffSpeed * Time::DeltaTime(), 0.f, 1.f);
}

// ------------------------------------------------------------- stutterer

void CameraStutterer::OnTick() {
  const Vector3 p = transform().position();
  // The height is replaced by the curve value times _power, not added to; x and z are kept.
  transform().SetPosition({p.x, _curve.Evaluate(_stutterProgress) * _power, p.z});
  _stutterProgress += Time::DeltaTime() * _speed;
  // The overshoot is dropped: 0.98 plus 0.05 restarts at 0, not at 0.03.
  if (_stutterProgress > 1.f) _stutterProgress = 0.f;
}

VQ_COMPONENT(CameraShaker) {
  t.Field("_maxYawPitchRoll", &CameraShaker::_maxYawPitchRoll);
  t.Field("_maxPositionOffset", &CameraShaker::_maxPositionOffset);
  t.Field("_falloffSpeed", &CameraShaker::_falloffSpeed);
  t.Field("_falloffExponent", &CameraShaker::_falloffExponent);
  t.Field("_shakeStrengthMultiplier", &CameraShaker::_shakeStrengthMultiplier);
  t.Field("_shakeFrequency", &CameraShaker::_shakeFrequency);
  t.Field("_trauma", &CameraShaker::_trauma);
  // One name for both forms: a number for every axis, or [x, y, z].
  t.OperationFn("AddTrauma", +[](CameraShaker& c, engine::Json inTrauma) {
    // The names in the context identify this operation to the readers. AddTrauma runs only when a
    // read succeeds, so an unreadable value leaves the trauma as it was.
    engine::ReadContext ctx;
    ctx.component = "CameraShaker";
    ctx.field = "AddTrauma";
    ctx.fromText = true;  // input scripts pass numbers as text
    if (inTrauma.is_array()) {
      Vector3 v(0.f);
      if (engine::Codec<Vector3>::Read(inTrauma, v, ctx)) c.AddTrauma(v);
    } else {
      float f = 0.f;
      if (engine::Codec<float>::Read(inTrauma, f, ctx)) c.AddTrauma(f);
    }
  });
}

VQ_COMPONENT(CameraPuncher) {
  t.Field("_minFieldOfView", &CameraPuncher::_minFieldOfView);
  t.Field("_punchStrengthMultiplier", &CameraPuncher::_punchStrengthMultiplier);
  t.Field("_falloffExponent", &CameraPuncher::_falloffExponent);
  t.Field("_falloffSpeed", &CameraPuncher::_falloffSpeed);
  t.Field("_targetCamera", &CameraPuncher::_targetCamera);
  t.Field("_trauma", &CameraPuncher::_trauma);
  t.Operation("AddTrauma", &CameraPuncher::AddTrauma);
}

VQ_COMPONENT(CameraStutterer) {
  t.Field("_power", &CameraStutterer::_power);
  t.Field("_speed", &CameraStutterer::_speed);
  t.Field("_curve", &CameraStutterer::_curve);
  t.Field("_stutterProgress", &CameraStutterer::_stutterProgress);
}

}  // namespace game
