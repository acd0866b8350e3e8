/*
 * Animates sprites and interface images continuously from OnTick, with no operation to start or
 * stop them. Each working component except ImageFadeFlicker captures a target or a starting value
 * in OnCreate or OnEnable, and its ticks then compute a fresh result from noise, a sine or a
 * stored level. The noise flickers, the drift and the shake work from the captured colour or
 * position instead of last frame's output, so their changes do not pile up.
 */
#include "src/components/flickers.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/time.h"

namespace game {

using engine::Color;
using engine::Image;
using engine::Log;
using engine::SpriteRenderer;
using engine::Time;

namespace {

// The flicker's alpha for noise value n: strength pulls the stored alpha
// towards the noise, then the result is placed between the two bounds.
float FlickerAlpha(float storedAlpha, float n, float strength, float minAlpha, float maxAlpha) {
  // With stored alpha 1, noise 0.4 and strength 0.5, a is 0.7; bounds 0.2 and 1 then give 0.2 +
  // 0.8 * 0.7 = 0.76. Even at strength 0 the stored alpha is still scaled into the bounds.
  const float a = engine::Lerp(storedAlpha, n, strength);
  return engine::Lerp(minAlpha, maxAlpha, a);
}

// Works on a copy, so the stored original colour keeps its own alpha for the next frame.
Color WithAlpha(Color c, float alpha) {
  c.a = alpha;
  return c;
}

}  // namespace

// ----------------------------------------------- SpriteRendererAlphaFlicker

void SpriteRendererAlphaFlicker::OnCreate() {
  _startTimeOffset = engine::Random::Range(0.f, 10.f);
  _spriteRenderer = object().GetComponent<SpriteRenderer>();
  // A sprite takes precedence: when there is one, the image is not looked up and the colour comes
  // from the sprite.
  if (SpriteRenderer* r = _spriteRenderer.get()) {
    _originalColor = r->color;
    return;
  }
  _image = object().GetComponent<Image>();
  if (Image* image = _image.get()) _originalColor = image->color;
}

void SpriteRendererAlphaFlicker::OnTick() {
  SpriteRenderer* r = _spriteRenderer.get();
  Image* image = r ? nullptr : _image.get();
  if (!r && !image) return;
  // At 2 seconds, speed 5 and offset 3, x is 13. The random offset puts each instance at its own
  // place in the noise.
  const float x = float(Time::GameTime()) * _flickerSpeed + _startTimeOffset;  // along the diagonal
  // Starts from the stored alpha, not the one on screen. The full stored colour is written back
  // each tick, so colour changes made elsewhere do not last.
  const float alpha = FlickerAlpha(_originalColor.a, engine::Noise(x, x), _flickerStrength, _minAlpha, _maxAlpha);
  if (r)
    r->color = WithAlpha(_originalColor, alpha);
  else
    image->color = WithAlpha(_originalColor, alpha);
}

// --------------------------------------- SpriteRendererAlphaFlickerMultiple

void SpriteRendererAlphaFlickerMultiple::OnCreate() {
  if (_spriteRenderers.empty()) {
    Log::Error("SpriteRendererAlphaFlickerMultile has no sprite renderers to target. Did you forget to add them?");
    // Deactivates the whole object, not just this component, so its other components are affected
    // too.
    object().SetActive(false);
    return;
  }
  // Only the first sprite is read, and its colour is later written to all targets, tint included.
  // If it is gone, ready_ stays false and OnTick does nothing.
  if (const SpriteRenderer* first = _spriteRenderers.front().get()) {
    _originalColor = first->color;
    ready_ = true;
  } else {
    Log::Error(fmt::format("'{}': SpriteRendererAlphaFlickerMultiple has lost its first sprite renderer.", object().Path()));
  }
}

void SpriteRendererAlphaFlickerMultiple::OnTick() {
  if (!ready_) return;
  const float x = float(Time::GameTime()) * _flickerSpeed;
  const float alpha = FlickerAlpha(_originalColor.a, engine::Noise(x, x), _flickerStrength, _minAlpha, _maxAlpha);
  // One noise value serves the whole list, which keeps the sprites in step. A sprite that is gone
  // is skipped and the others go on.
  for (const auto& target : _spriteRenderers)
    if (SpriteRenderer* r = target.get()) r->color = WithAlpha(_originalColor, alpha);
}

// ------------------------------------------------------------ ImageAlphaSin

void ImageAlphaSin::OnCreate() {
  _image = object().GetComponent<Image>();
  if (!_image) Log::Error(fmt::format("'{}': ImageAlphaSin has no image.", object().Path()));
}

void ImageAlphaSin::OnTick() {
  _timer += Time::DeltaTime() * _speed;
  // The sine's -1..1 is mapped to 0..1 before blending. At _timer 0 that is 0.5, so the pulse
  // starts halfway between the bounds and rises if _speed is positive.
  if (Image* image = _image.get()) image->color.a = engine::Lerp(_minAlpha, _maxAlpha, (std::sin(_timer) + 1.f) / 2.f);
}

// --------------------------------------------------------- ImageFadeFlicker

void ImageFadeFlicker::OnTick() {
  const float dt = Time::DeltaTime();
  if (timer > 0.f) {
    timer -= dt;
  } else {
    timer = float(engine::Random::Range(1, 4));  // whole seconds: 1, 2 or 3
    // With timer at its default of 0, this runs on the first tick, before fadeSpeed is first used,
    // so the drawn speed replaces the authored one.
    fadeSpeed = engine::Random::Range(minspeed, maxspeed);
  }
  // A tick that finds the bound reached only turns the direction round, and fadeval may pass a
  // bound by up to one step. With the defaults, fadeval 0 is not above min 0.35, so the first tick
  // switches to rising and the climb starts from 0.
  if (fade) {
    if (fadeval < max)
      fadeval += fadeSpeed * dt;
    else
      fade = false;
  } else {
    if (fadeval > min)
      fadeval -= fadeSpeed * dt;
    else
      fade = true;
  }
  if (Image* target = image.get()) {
    // Red, green and blue are set to 1 on each tick, so any tint on the image is replaced by
    // white.
    target->color = Color{1.f, 1.f, 1.f, fadeval};
  } else {
    ReportMissingOnce("image");
  }
}

// ------------------------------------------------------- SpriteSineBreather

void SpriteSineBreather::OnCreate() { _originalPosition = transform().position(); }

void SpriteSineBreather::OnTick() {
  const float s = std::sin(_progress);
  const engine::Vector3 offset(s * _power.x, s * _power.y, 0.f);
  Log::Infof("({:.2f}, {:.2f}, {:.2f})", offset.x, offset.y, offset.z);  // as engine::ToString writes it
  // The offset is added to the stored world position, so the sprite swings around that point and
  // does not follow a parent that moves. With _progress at 0 the first tick leaves it in place.
  transform().SetPosition(_originalPosition + offset);
  _progress += Time::DeltaTime() * _speed;
}

// --------------------------------------------------------- ImagePerlinShake

void ImagePerlinShake::OnEnable() {
  _image = object().GetComponent<Image>();
  _rectTransform = object().GetComponent<engine::RectTransform>();
  // Taken on each enable, which relies on OnDisable having put the element back.
  _startPosition = transform().localPosition;
}

float ImagePerlinShake::Shake(float seed) const {
  const float t = float(Time::GameTime()) * _shakeSpeed;
  // Maps noise from about 0..1 to -1..1, so 0.75 becomes 0.5. The seed shifts the sample point,
  // giving x (seed 0) and y (seed 1) different movement at the same moment.
  return 2.f * engine::Noise(t + seed, t + seed + 3.f) - 1.f;
}

void ImagePerlinShake::OnTick() {
  // Local z is held at 0 while shaking; OnDisable brings the original z back with the rest.
  transform().localPosition = {_startPosition.x + Shake(0.f) * _shakeAmount, _startPosition.y + Shake(1.f) * _shakeAmount, 0.f};
}

void ImagePerlinShake::OnDisable() { transform().localPosition = _startPosition; }

// ------------------------------------------------------------ registration

VQ_COMPONENT(SpriteRendererAlphaFlicker) {
  // The captured values are registered beside the settings, but OnCreate overwrites the offset,
  // and the colour too when it finds a target.
  t.Field("_flickerSpeed", &SpriteRendererAlphaFlicker::_flickerSpeed);
  t.Field("_flickerStrength", &SpriteRendererAlphaFlicker::_flickerStrength);
  t.Field("_maxAlpha", &SpriteRendererAlphaFlicker::_maxAlpha);
  t.Field("_minAlpha", &SpriteRendererAlphaFlicker::_minAlpha);
  t.Field("_spriteRenderer", &SpriteRendererAlphaFlicker::_spriteRenderer);
  t.Field("_image", &SpriteRendererAlphaFlicker::_image);
  t.Field("_originalColor", &SpriteRendererAlphaFlicker::_originalColor);
  t.Field("_startTimeOffset", &SpriteRendererAlphaFlicker::_startTimeOffset);
}

VQ_COMPONENT(SpriteRendererAlphaFlickerMultiple) {
  t.Field("_flickerSpeed", &SpriteRendererAlphaFlickerMultiple::_flickerSpeed);
  t.Field("_flickerStrength", &SpriteRendererAlphaFlickerMultiple::_flickerStrength);
  t.Field("_maxAlpha", &SpriteRendererAlphaFlickerMultiple::_maxAlpha);
  t.Field("_minAlpha", &SpriteRendererAlphaFlickerMultiple::_minAlpha);
  t.Field("_spriteRenderers", &SpriteRendererAlphaFlickerMultiple::_spriteRenderers);
  t.Field("_originalColor", &SpriteRendererAlphaFlickerMultiple::_originalColor);
}

VQ_COMPONENT(ImageAlphaSin) {
  t.Field("_minAlpha", &ImageAlphaSin::_minAlpha);
  t.Field("_maxAlpha", &ImageAlphaSin::_maxAlpha);
  t.Field("_speed", &ImageAlphaSin::_speed);
  t.Field("_timer", &ImageAlphaSin::_timer);
  t.Field("_image", &ImageAlphaSin::_image);
}

VQ_COMPONENT(ImageFadeFlicker) {
  t.Field("min", &ImageFadeFlicker::min);
  t.Field("max", &ImageFadeFlicker::max);
  t.Field("fadeSpeed", &ImageFadeFlicker::fadeSpeed);
  t.Field("maxspeed", &ImageFadeFlicker::maxspeed);
  t.Field("minspeed", &ImageFadeFlicker::minspeed);
  t.Field("fadeval", &ImageFadeFlicker::fadeval);
  t.Field("fade", &ImageFadeFlicker::fade);
  t.Field("image", &ImageFadeFlicker::image);
  t.Field("timer", &ImageFadeFlicker::timer);
}

VQ_COMPONENT(SpriteSineBreather) {
  t.Field("_speed", &SpriteSineBreather::_speed);
  t.Field("_power", &SpriteSineBreather::_power);
  t.Field("_originalPosition", &SpriteSineBreather::_originalPosition);
  t.Field("_progress", &SpriteSineBreather::_progress);
}

VQ_COMPONENT(ImagePerlinShake) {
  t.Field("_shakeSpeed", &ImagePerlinShake::_shakeSpeed);
  t.Field("_shakeAmount", &ImagePerlinShake::_shakeAmount);
  t.Field("_startPosition", &ImagePerlinShake::_startPosition);
  t.Field("_image", &ImagePerlinShake::_image);
  t.Field("_rectTransform", &ImagePerlinShake::_rectTransform);
}

VQ_COMPONENT(Sparklor) { t.Field("player", &Sparklor::player); }

}  // namespace game
