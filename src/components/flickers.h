#pragma once
// Components that keep a sprite or an image alive on their own, every frame
// tick once active: alpha flickers on smooth noise, a sine pulse, a random
// fading flicker, a sine drift of a sprite and a noise shake of an element.
// Noise is the engine's two-dimensional smooth noise (roughly 0..1); the
// game clock is scaled game time since the start.

#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/math.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"

namespace game {

// Flickers the alpha of the sprite (or, without one, the image) on its object.
class SpriteRendererAlphaFlicker : public engine::Component {
 public:
  float _flickerSpeed = 5.f;     // noise units per second of game time
  float _flickerStrength = 0.5f; // 0: keep the stored alpha, 1: follow the noise
  float _maxAlpha = 1.f;
  float _minAlpha = 0.f;
  // filled at creation
  engine::Ref<engine::SpriteRenderer> _spriteRenderer;
  engine::Ref<engine::Image> _image;
  engine::Color _originalColor;
  float _startTimeOffset = 0.f;  // 0..10, so copies flicker apart

  void OnCreate() override;
  void OnTick() override;
};

// The same flicker for several sprites, all in step.
class SpriteRendererAlphaFlickerMultiple : public engine::Component {
 public:
  float _flickerSpeed = 5.f;
  float _flickerStrength = 0.5f;
  float _maxAlpha = 1.f;
  float _minAlpha = 0.f;
  std::vector<engine::Ref<engine::SpriteRenderer>> _spriteRenderers;
  engine::Color _originalColor;  // the first sprite's, at creation

  void OnCreate() override;
  void OnTick() override;

 private:
  bool ready_ = false;  // created with a sprite to read the colour from
};

// Pulses an image's alpha on a sine.
class ImageAlphaSin : public engine::Component {
 public:
  float _minAlpha = 0.f;
  float _maxAlpha = 0.f;
  float _speed = 0.f;   // radians per second
  float _timer = 0.f;   // radians
  engine::Ref<engine::Image> _image;  // the one on this object, from creation

  void OnCreate() override;
  void OnTick() override;
};

// Swings an image's alpha between min and max at a speed redrawn every 1 to 3 seconds.
class ImageFadeFlicker : public engine::Component {
 public:
  float min = 0.35f;       // alpha
  float max = 1.f;         // alpha
  float fadeSpeed = 0.45f; // alpha per second, redrawn from minspeed..maxspeed
  float maxspeed = 1.4f;
  float minspeed = 0.5f;
  float fadeval = 0.f;     // the alpha shown
  bool fade = false;       // true: rising
  engine::Ref<engine::Image> image;
  float timer = 0.f;       // seconds until the next speed change

  void OnTick() override;

 private:
};

// Drifts a sprite along a line on a sine around where it was created.
class SpriteSineBreather : public engine::Component {
 public:
  float _speed = 0.f;                  // radians per second
  engine::Vector2 _power{0.f};         // amplitude in x and y, world units
  engine::Vector3 _originalPosition{0.f};  // world position at creation
  float _progress = 0.f;               // radians

  void OnCreate() override;
  void OnTick() override;
};

// Shakes an interface element around its place on noise.
class ImagePerlinShake : public engine::Component {
 public:
  float _shakeSpeed = 1.f;   // noise units per second of game time
  float _shakeAmount = 1.f;  // largest offset, local units
  // filled on enable
  engine::Vector3 _startPosition{0.f};  // local position
  engine::Ref<engine::Image> _image;
  engine::Ref<engine::RectTransform> _rectTransform;

  void OnEnable() override;
  void OnTick() override;
  // Puts the element back, so a later enable starts from its place, not from a shaken one.
  void OnDisable() override;

 private:
  float Shake(float seed) const;
};

// Authored data only.
class Sparklor : public engine::Component {
 public:
  // The framework's character. There is no framework character type yet, so
  // this names the character's object.
  engine::Ref<engine::SceneObject> player;
};

}  // namespace game
