#include "src/effects/lights.h"

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/scene_object.h"

namespace game {

using engine::Log;

// ---------------------------------------------------------- AnimatedLight

void AnimatedLight::OnCreate() { _renderer = object().GetComponent<engine::SpriteRenderer>(); }

void AnimatedLight::SetSpriteID(int value) {
  _spriteID = value;
  if (!_renderer) _renderer = object().GetComponent<engine::SpriteRenderer>();  // set by name before creation
  engine::SpriteRenderer* r = _renderer.get();
  if (!r) return;
  if (value == -1) {
    r->sprite = nullptr;
    return;
  }
  if (value < 0 || value >= int(_sprites.size())) {
    ReportOnce("sprite", fmt::format("'{}': AnimatedLight has no sprite {} ({} sprite(s)); it shows none.",
                                     object().Path(), value, _sprites.size()));
    r->sprite = nullptr;
    return;
  }
  r->sprite = _sprites[size_t(value)];
}

// --------------------------------------------------------- LightsAnimator

void LightsAnimator::SetAll(int spriteID) {
  for (const auto& light : _lights)
    if (AnimatedLight* l = light.get()) l->SetSpriteID(spriteID);
}

void LightsAnimator::OnFirstTick() { StartSequence(Program()); }

engine::Sequence LightsAnimator::Program() {
  for (;;) {
    for (int i = 0; i < 15; ++i) co_await Chase();
    co_await Blink();
  }
}

engine::Sequence LightsAnimator::Chase() {
  for (int step = 0; step < 3; ++step) {
    for (size_t k = 0; k < _lights.size(); ++k)
      if (AnimatedLight* l = _lights[k].get()) l->SetSpriteID(int((k + size_t(step)) % 3));
    co_await engine::WaitSeconds(_animationSpeed);
  }
}

engine::Sequence LightsAnimator::Pause() {
  SetAll(-1);
  co_await engine::WaitSeconds(_waitBetweenBlinks);
}

engine::Sequence LightsAnimator::Blink() {
  co_await Pause();
  for (int sprite = 0; sprite < 3; ++sprite) {
    SetAll(sprite);
    co_await engine::WaitSeconds(0.5);
    co_await Pause();
  }
}

// ------------------------------------------------ LightsAnimator_CarouselInside

void LightsAnimator_CarouselInside::OnFirstTick() { StartSequence(Program()); }

void LightsAnimator_CarouselInside::Step() {
  for (const auto& light : _lights)
    if (AnimatedLight* l = light.get()) l->SetSpriteID(-1);
  const int n = int(_lights.size());
  if (n == 0) {
    // Nothing to run along (and no bulb number to take modulo 0).
    ReportOnce("bulbs", fmt::format("'{}': LightsAnimator_CarouselInside has no bulbs.", object().Path()));
    ++_counter;
    return;
  }
  const auto set = [&](int offset, int sprite) {
    const int index = int((int64_t(_counter) + offset) % n);
    if (AnimatedLight* l = _lights[size_t(index < 0 ? index + n : index)].get()) l->SetSpriteID(sprite);
  };
  // With fewer than four bulbs a later write wins.
  set(0, 0);
  set(1, 0);
  set(2, 0);
  set(3, 1);
  ++_counter;
}

engine::Sequence LightsAnimator_CarouselInside::Program() {
  for (;;) {
    Step();
    co_await engine::WaitSeconds(_waitBetweenBlinks);
  }
}

// ------------------------------------------------------------- LjusrorFlick

void LjusrorFlick::SetLit(bool lit) {
  if (engine::SpriteRenderer* r = Lamp.get()) r->SetEnabled(lit);
  if (engine::SpriteRenderer* r = Floor.get()) r->SetEnabled(lit);
}

void LjusrorFlick::OnFirstTick() { StartSequence(Flicker()); }

engine::Sequence LjusrorFlick::Flicker() {
  for (;;) {
    // Whole seconds from minTime to maxTime - 1.
    const int lit = engine::Random::Range(minTime, maxTime);
    litPeriods_.push_back(lit);
    co_await engine::WaitSeconds(double(lit));
    SetLit(false);
    if (framework::Sound* buzz = Buzz.get()) buzz->Stop();
    co_await engine::WaitSeconds(timeBetweenFlicks);
    SetLit(true);
    if (framework::Sound* buzz = Buzz.get()) buzz->Play();
  }
}

VQ_COMPONENT(AnimatedLight) {
  t.Field("_sprites", &AnimatedLight::_sprites);
  t.Field("_renderer", &AnimatedLight::_renderer);
  t.Field("_spriteID", &AnimatedLight::_spriteID);
  t.Property("spriteID", &AnimatedLight::spriteID, &AnimatedLight::SetSpriteID);
  t.Operation("SetSpriteID", &AnimatedLight::SetSpriteID);
}

VQ_COMPONENT(LightsAnimator) {
  t.Field("_animationSpeed", &LightsAnimator::_animationSpeed);
  t.Field("_lights", &LightsAnimator::_lights);
  t.Field("_waitBetweenBlinks", &LightsAnimator::_waitBetweenBlinks);
}

VQ_COMPONENT(LightsAnimator_CarouselInside) {
  t.Field("_animationSpeed", &LightsAnimator_CarouselInside::_animationSpeed);
  t.Field("_lights", &LightsAnimator_CarouselInside::_lights);
  t.Field("_waitBetweenBlinks", &LightsAnimator_CarouselInside::_waitBetweenBlinks);
  t.Field("_counter", &LightsAnimator_CarouselInside::_counter);
}

VQ_COMPONENT(LjusrorFlick) {
  t.Field("timeBetweenFlicks", &LjusrorFlick::timeBetweenFlicks);
  t.Field("minTime", &LjusrorFlick::minTime);
  t.Field("maxTime", &LjusrorFlick::maxTime);
  t.Field("Lamp", &LjusrorFlick::Lamp);
  t.Field("Floor", &LjusrorFlick::Floor);
  t.Field("Buzz", &LjusrorFlick::Buzz);
}

}  // namespace game
