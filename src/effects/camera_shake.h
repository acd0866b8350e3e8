#pragma once
// Camera feedback for hits and beats: a noise shake and a zoom punch, both
// driven by a trauma value that decays by itself, and a looping stutter.

#include "platform/engine/animation/animation_curve.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/math.h"

namespace game {

using engine::Vector3;

class CameraShaker : public engine::Component {
 public:
  Vector3 _maxYawPitchRoll{2.f, 2.f, 2.f};    // degrees per axis at full shake
  Vector3 _maxPositionOffset{2.f, 2.f, 2.f};  // world units per axis at full shake
  float _falloffSpeed = 2.f;                  // trauma lost per scaled second
  int _falloffExponent = 3;
  float _shakeStrengthMultiplier = 1.f;
  float _shakeFrequency = 13.f;
  Vector3 _trauma{0.f};
  Vector3 _defaultRotation{0.f};  // rest rotation angles, taken at creation
  Vector3 _defaultPosition{0.f};  // rest world position, taken at creation

  void OnCreate() override;
  void OnTick() override;

  void AddTrauma(const Vector3& inTrauma) { _trauma += inTrauma; }
  void AddTrauma(float inTrauma) { _trauma += Vector3(inTrauma); }

 private:
  float Sample(int seed) const;
};

class CameraPuncher : public engine::Component {
 public:
  float _minFieldOfView = 40.f;
  float _punchStrengthMultiplier = 1.f;
  int _falloffExponent = 2;
  float _falloffSpeed = 1.f;  // trauma lost per scaled second
  engine::Ref<engine::Camera> _targetCamera;
  float _trauma = 0.f;
  float _defaultFieldOfView = 0.f;  // rest view size, taken at creation

  void OnCreate() override;
  void OnTick() override;

  void AddTrauma(float inTrauma);
};

class CameraStutterer : public engine::Component {
 public:
  float _power = 1.f;
  float _speed = 1.f;  // progress per scaled second
  engine::AnimationCurve _curve;
  float _stutterProgress = 0.f;

  void OnTick() override;
};

}  // namespace game
