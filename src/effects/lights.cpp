/*
 * Light effects run as coroutines on the scheduler, with bulbs that turn a sprite number into a
 * picture. The row animators start an endless program at their first tick, which writes sprite
 * numbers to their bulbs through AnimatedLight::SetSpriteID. The flickering lamp has no loop:
 * FlickOff and FlickOn each start the other, and so keep the cycle going. Sequences hold a Ref to
 * their component and test it after a wait before using it again, since the component may have
 * gone while they slept.
 */
#include "src/effects/lights.h"

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "src/shell/foundation/foundation.h"

namespace game {

using engine::Ref;
using engine::Scheduler;
using engine::Sequence;

namespace {

// Bulbs the programs write to: the ones still there.
template <class F>
void ForEachBulb(const std::vector<Ref<AnimatedLight>>& lights, F f) {
  // k is the place in the list, counting bulbs that are gone, so patterns built on it keep their
  // spacing when one is missing.
  for (size_t k = 0; k < lights.size(); ++k)
    if (AnimatedLight* bulb = lights[k].get()) f(*bulb, k);
}

}  // namespace

// ------------------------------------------------------------- AnimatedLight

void AnimatedLight::OnCreate() {
  // A renderer that is already set is kept; only an empty Ref is filled from the bulb's own
  // object.
  if (!_renderer) _renderer = object().GetComponent<engine::SpriteRenderer>();
}

void AnimatedLight::SetSpriteID(int value) {
  // The number is stored before any check, so spriteID() returns the last value asked for even
  // when nothing could be shown.
  _spriteID = value;
  // Repeats the lookup of OnCreate for a bulb whose renderer is still unset when an animator
  // writes to it.
  if (!_renderer) _renderer = object().GetComponent<engine::SpriteRenderer>();
  engine::SpriteRenderer* renderer = _renderer.get();
  if (!renderer) {
    LogMissing(*this, "sprite renderer");
    return;
  }
  // Handled ahead of the range test, because -1 is a valid request for darkness and must not be
  // reported as a missing sprite.
  if (value == kOff) {
    renderer->sprite = nullptr;
    return;
  }
  // The negative test comes first, as the cast to size_t would turn a negative number into a huge
  // one. With three sprites, 0 to 2 pass and 3 is reported.
  if (value < 0 || size_t(value) >= _sprites.size()) {
    if (!reportedSprite_)
      engine::Log::Error(fmt::format("'{}': AnimatedLight has no sprite {} (it has {}).", object().Path(), value,
                                     _sprites.size()));
    reportedSprite_ = true;
    renderer->sprite = nullptr;
    return;
  }
  renderer->sprite = _sprites[size_t(value)];
}

// ------------------------------------------------------------ LightsAnimator

void LightsAnimator::OnFirstTick() { Scheduler::Current().StartTied(Program(this), object().id()); }

void LightsAnimator::SetAll(int sprite) {
  ForEachBulb(_lights, [&](AnimatedLight& bulb, size_t) { bulb.SetSpriteID(sprite); });
}

// Waits for each chase or blink to finish before starting the next, so two patterns never write to
// the row together. One round is 15 chases, or 45 steps of _animationSpeed, and then one blink.
Sequence LightsAnimator::Program(Ref<LightsAnimator> self) {
  for (;;) {
    for (int chase = 0; chase < kChases; ++chase) {
      co_await Scheduler::Current().StartTied(Chase(self), self->object().id());
      if (!self) co_return;
    }
    co_await Scheduler::Current().StartTied(Blink(self), self->object().id());
    if (!self) co_return;
  }
}

Sequence LightsAnimator::Chase(Ref<LightsAnimator> self) {
  for (int step = 0; step < 3; ++step) {
    // Neighbouring bulbs show different sprites, and each step moves every bulb on by one. Step 0
    // gives 0, 1, 2, 0 along the row, step 1 gives 1, 2, 0, 1, and after step 2 the next chase
    // continues the pattern without a jump.
    ForEachBulb(self->_lights, [&](AnimatedLight& bulb, size_t k) { bulb.SetSpriteID(int((k + size_t(step)) % 3)); });
    co_await engine::WaitSeconds(self->_animationSpeed);
    if (!self) co_return;
  }
}

// Shows sprites 0, 1 and 2 on the whole row in turn, with darkness before each and after the last.
// With a wait of 1 second this takes 3 * (1 + 0.5) + 1 = 5.5 seconds.
Sequence LightsAnimator::Blink(Ref<LightsAnimator> self) {
  for (int sprite = 0; sprite < 3; ++sprite) {
    self->SetAll(AnimatedLight::kOff);
    co_await engine::WaitSeconds(self->_waitBetweenBlinks);
    if (!self) co_return;
    self->SetAll(sprite);
    co_await engine::WaitSeconds(kBlinkShow);
    if (!self) co_return;
  }
  self->SetAll(AnimatedLight::kOff);
  // No test is needed after this wait, since self is not used again here; Program makes its own
  // test once this sequence ends.
  co_await engine::WaitSeconds(self->_waitBetweenBlinks);
}

// --------------------------------------------- LightsAnimator_CarouselInside

void LightsAnimator_CarouselInside::OnFirstTick() { Scheduler::Current().StartTied(Program(this), object().id()); }

void LightsAnimator_CarouselInside::StepRun() {
  const size_t n = _lights.size();
  if (n == 0) {
    // A row without bulbs has nothing to run along.
    if (!reportedEmpty_) LogMissing(*this, "_lights");
    reportedEmpty_ = true;
  } else {
    // Clearing the whole row first removes the previous step's lights, so just the four places set
    // below stay lit.
    ForEachBulb(_lights, [](AnimatedLight& bulb, size_t) { bulb.SetSpriteID(AnimatedLight::kOff); });
    // A negative counter is treated as 0 so that the cast cannot produce a huge index. With 8
    // bulbs and a counter of 6, bulbs 6, 7 and 0 get sprite 0 and bulb 1 gets sprite 1.
    const size_t c = size_t(_counter < 0 ? 0 : _counter);
    for (size_t i = 0; i < 4; ++i)
      if (AnimatedLight* bulb = _lights[(c + i) % n].get()) bulb->SetSpriteID(i < 3 ? 0 : 1);
  }
  // The counter grows without being wrapped; the modulo above folds it into the row.
  ++_counter;
}

Sequence LightsAnimator_CarouselInside::Program(Ref<LightsAnimator_CarouselInside> self) {
  for (;;) {
    self->StepRun();
    co_await engine::WaitSeconds(self->_waitBetweenBlinks);
    if (!self) co_return;
  }
}

// -------------------------------------------------------------- LjusrorFlick

void LjusrorFlick::ScheduleFlickOff() {
  // The lit time is drawn anew for each cycle: with 5 and 10 it is 5 to 9 whole seconds. Each call
  // starts a chain of its own, so it is called once at first tick and then only from FlickOn.
  Scheduler::Current().StartOwned(FlickOff(this, engine::Random::Range(minTime, maxTime)), id(), object().id());
}

void LjusrorFlick::Light(bool on) {
  // Looping over pointers to the two members lets the address tell which name to report. A missing
  // one does not stop the other from switching.
  for (const auto* renderer : {&Lamp, &Floor}) {
    if (engine::SpriteRenderer* r = renderer->get())
      r->SetEnabled(on);
    else
      LogMissing(*this, renderer == &Lamp ? "Lamp" : "Floor");
  }
}

Sequence LjusrorFlick::FlickOff(Ref<LjusrorFlick> self, int seconds) {
  co_await engine::WaitSeconds(seconds);
  LjusrorFlick* lamp = self.get();
  if (!lamp) co_return;
  lamp->Light(false);
  // The way back to light is started before the buzz is handled, so a lamp without a sound still
  // comes on again.
  Scheduler::Current().StartOwned(FlickOn(self), lamp->id(), lamp->object().id());
  if (framework::Sound* buzz = lamp->Buzz.get())
    buzz->Stop();
  else
    LogMissing(*lamp, "Buzz");
}

Sequence LjusrorFlick::FlickOn(Ref<LjusrorFlick> self) {
  co_await engine::WaitSeconds(self->timeBetweenFlicks);
  LjusrorFlick* lamp = self.get();
  if (!lamp) co_return;
  lamp->Light(true);
  // Closes the cycle by drawing the next lit period, after which this sequence ends.
  lamp->ScheduleFlickOff();
  if (framework::Sound* buzz = lamp->Buzz.get())
    buzz->Play();
  else
    LogMissing(*lamp, "Buzz");
}

// ------------------------------------------------------------- registration

VQ_COMPONENT(AnimatedLight) {
  t.Field("_sprites", &AnimatedLight::_sprites);
  t.Field("_renderer", &AnimatedLight::_renderer);
  t.Field("_spriteID", &AnimatedLight::_spriteID);
  // Writing the property goes through SetSpriteID and so changes the picture, whereas the plain
  // _spriteID field holds just the number.
  t.Property("spriteID", &AnimatedLight::spriteID, &AnimatedLight::SetSpriteID);
  t.Operation("SetSpriteID", &AnimatedLight::SetSpriteID);
}

VQ_COMPONENT(LightsAnimator) {
  t.Field("_animationSpeed", &LightsAnimator::_animationSpeed);
  t.Field("_lights", &LightsAnimator::_lights);
  t.Field("_waitBetweenBlinks", &LightsAnimator::_waitBetweenBlinks);
}

// _counter is registered, so a row can begin its run at another bulb than the first.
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
