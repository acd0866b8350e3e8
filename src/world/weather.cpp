/*
 * Drives weather effects per frame and through sequences that run across frames. Rain fades, stone
 * expiry and leaf lifetimes are sequences holding Refs, which are tested again after a wait
 * because the object may be gone by then. Lightning is a small state machine instead:
 * StrikeThunder sets a flag and OnTick shrinks the mask until the strike ends, then restores the
 * resting look. Ground leaves move in the physics tick, where a zero velocity is the mark of a
 * resting leaf. The registrations at the end bind names to the members and operations.
 */
#include "src/world/weather.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/engine/animation/animator.h"
#include "platform/engine/audio/audio.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/time.h"
#include "platform/engine/presentation/camera.h"
#include "src/shell/foundation/foundation.h"

namespace game {

using engine::Ref;
using engine::Scheduler;
using engine::Sequence;

// ---------------------------------------------------------------- StartRain

void StartRain::StartRainNow() {
  if (_rainParticles.empty()) {
    LogMissing(*this, "_rainParticles");
    return;
  }
  // Every system is stopped before the first is played, so a repeated start begins from a stopped
  // state.
  for (const auto& system : _rainParticles)
    if (engine::ParticleSystem* s = system.get()) s->Stop(true);
  if (engine::ParticleSystem* first = _rainParticles.front().get())
    first->Play(true);
  else
    LogMissing(*this, "rain particle system 0");
  // Resizing keeps the existing entries, so a second start still finds the handles and full rates
  // of the first.
  fades_.resize(_rainParticles.size());
  Scheduler& scheduler = Scheduler::Current();
  for (size_t i = 0; i < _rainParticles.size(); ++i) {
    engine::ParticleSystem* s = _rainParticles[i].get();
    if (!s) continue;
    Fade& fade = fades_[i];
    // A fade still running knows the full rate; the multiplier now is only part of it.
    if (!scheduler.IsRunning(fade.handle)) fade.fullRate = s->emission.rateOverTimeMultiplier;
    // The old fade must end before the new one starts, or two sequences would write the same
    // multiplier every frame.
    scheduler.Stop(fade.handle);
    fade.handle = scheduler.StartTied(FadeIn(this, s, fade.fullRate), object().id());
  }
}

// Only the particle systems are stopped. The fade sequences are left alone, and a later
// StartRainNow replaces those still running.
void StartRain::StopRainNow() {
  for (const auto& system : _rainParticles)
    if (engine::ParticleSystem* s = system.get()) s->Stop(true);
}

// Raises one system's emission from zero to its full rate. The last step leaves fullRate times the
// curve's value at 1, and the next start after a finished fade reads that as the full rate, so a
// curve ending at 1 keeps the rate stable across restarts.
Sequence StartRain::FadeIn(Ref<StartRain> self, Ref<engine::ParticleSystem> system, float fullRate) {
  if (engine::ParticleSystem* s = system.get()) s->emission.rateOverTimeMultiplier = 0.f;
  float progress = 0.f;
  while (progress < 1.f) {
    StartRain* rain = self.get();
    engine::ParticleSystem* s = system.get();
    if (!rain || !s) co_return;
    // Clamping makes progress land exactly on 1, which ends the loop. Progress also scales the
    // curve's value: at speed 1, after 0.25 s, a straight-line curve gives 0.25 * 0.25, or about
    // 6% of the full rate.
    progress = std::clamp(progress + engine::Time::DeltaTime() * rain->_rainFadeInSpeed, 0.f, 1.f);
    s->emission.rateOverTimeMultiplier = fullRate * progress * rain->_rainFadeInCurve.Evaluate(progress);
    co_await engine::NextFrame();
  }
}

// ----------------------------------------------------------- ThunderStrikes

void ThunderStrikes::EnableBolt(size_t index) {
  // An index past the end and an empty Ref are reported the same way, so callers need no check of
  // their own.
  if (index < thunders.size()) {
    if (engine::SpriteRenderer* bolt = thunders[index].get()) {
      bolt->SetEnabled(true);
      return;
    }
  }
  LogMissing(*this, fmt::format("thunder bolt {}", index));
}

// Runs at the first tick and again on every tick without a strike, so it is what brings back the
// bolt that a strike hid. With IsThisThePath set, an empty bolt list is accepted without a report.
void ThunderStrikes::Reset() {
  yScale = kRestingScale;
  if (IsThisThePath) {
    if (!thunders.empty()) EnableBolt(0);
  } else {
    EnableBolt(0);
    EnableBolt(1);
  }
  SetScale();
}

void ThunderStrikes::SetScale() {
  engine::Transform* mask = ThunderMask.get();
  if (!mask) {
    LogMissing(*this, "ThunderMask");
    return;
  }
  // x keeps its authored value; only y carries the reveal.
  mask->localScale = {mask->localScale.x, yScale, 0.f};
}

// Starts a strike but leaves yScale alone. From rest the mask shrinks from 38; a call during a
// strike restarts the flash while the mask carries on from where it is. With the default values
// the mask takes (38 - 17.3) / 2, about 10.35 seconds, to reach its end.
void ThunderStrikes::StrikeThunder() {
  thunderStrike = true;
  if (framework::Cutscene* shake = thunderShake.get())
    shake->Run();
  else
    LogMissing(*this, "thunderShake");
  if (IsThisThePath) {
    if (!thunders.empty()) EnableBolt(0);
  } else {
    // The upper bound is excluded, so this gives 0 or 1. The same number picks both the bolt and
    // its sound.
    const int bolt = engine::Random::Range(0, 2);
    lastBolt = bolt;
    engine::SpriteRenderer* renderer = size_t(bolt) < thunders.size() ? thunders[size_t(bolt)].get() : nullptr;
    framework::Sound* sound = size_t(bolt) < strikeSounds.size() ? strikeSounds[size_t(bolt)].get() : nullptr;
    if (renderer) {
      // The flip happens while the bolt is being hidden, so its mirrored shape is first seen when
      // Reset enables it again.
      renderer->flipX = !renderer->flipX;
      renderer->SetEnabled(false);  // the struck bolt is the one hidden
    } else {
      LogMissing(*this, fmt::format("thunder bolt {}", bolt));
    }
    if (sound) {
      sound->Play();
      // A pitch within 5% of normal keeps repeated strikes from sounding identical.
      if (engine::AudioSource* source = sound->source()) source->pitch = engine::Random::Range(0.95f, 1.05f);
    } else {
      LogMissing(*this, fmt::format("strike sound {}", bolt));
    }
  }
  // The first step is taken at once, so the flash is first shown one frame's loss below maxFlash.
  // At 60 frames per second and the defaults, alpha goes 0.3, 0.217, 0.133, 0.05 and then below
  // zero, after which OnTick stops stepping it.
  flashAlpha = maxFlash;
  FlashStep();
}

void ThunderStrikes::FlashStep() {
  flashAlpha -= flashSpeed * engine::Time::DeltaTime();
  if (engine::SpriteRenderer* flash = thunderFlash.get())
    flash->color = {1.f, 1.f, 1.f, flashAlpha};
  else
    LogMissing(*this, "thunderFlash");
}

void ThunderStrikes::OnTick() {
  // The flash and the mask run independently under one flag, and the mask alone decides when the
  // strike ends. The flag clears on the tick after the mask reaches minYscale, and Reset follows
  // one tick later.
  if (thunderStrike) {
    if (flashAlpha > 0.f) FlashStep();
    if (yScale > minYscale) {
      yScale -= lightningSpeed * engine::Time::DeltaTime();
      SetScale();
    } else {
      thunderStrike = false;
    }
  } else {
    Reset();
  }
  // Checked last, so the Reset of an idle tick cannot re-enable the bolt that this strike hides.
  if (debugStrike) {
    StrikeThunder();
    debugStrike = false;
  }
}

// ------------------------------------------------------------ FallingStones

void FallingStones::OnFirstTick() { Scheduler::Current().StartOwned(Expire(this, timeUntilDeath), id(), object().id()); }

// The delay is passed by value when the sequence starts, so changing timeUntilDeath afterwards
// does not move the end. The whole object is destroyed, not just this component.
Sequence FallingStones::Expire(Ref<FallingStones> self, float seconds) {
  co_await engine::WaitSeconds(seconds);
  if (FallingStones* stone = self.get()) SceneObjectExtensions::Destroy(stone->object());
}

void FallingStones::OnTick() {
  const engine::Vector3 p = transform().position();
  // With the defaults a stone covers 10 * 0.5 = 5 units before it expires. Its z is put to 0 on
  // each tick.
  transform().SetPosition({p.x, p.y - _moveSpeed * engine::Time::DeltaTime(), 0.f});
}

// ------------------------------------------------------ EnvironmentalLeaves

void EnvironmentalLeaves::OnFirstTick() {
  // The children are gathered once; a child added later is never kicked or moved.
  const int count = transform().childCount();
  leaves_.clear();
  leaves_.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    engine::Transform* t = transform().GetChild(i);
    Leaf leaf{t, {0.f, 0.f}, engine::Random::Range(minDepth, maxDepth)};
    // The small z step gives every leaf its own depth, so overlapping leaves have a definite
    // order: leaf 2 sits at 0.02.
    t->localPosition = {engine::Random::Range(minXPosition, maxXPosition), leaf.restingHeight, float(i) * 0.01f};
    leaves_.push_back(leaf);
  }
}

// The upward kick comes from the body's whole speed, whatever its direction. With v = (4, 3) the
// speed is 5, so with the default settings y falls between 4.5 and 5 and x between 2 and 4. A new
// resting height is drawn so that the leaf settles elsewhere than before.
void EnvironmentalLeaves::Kick(Leaf& leaf, const engine::Vector2& v) {
  const float speed = glm::length(v);
  leaf.velocity.y = engine::Random::Range(speed - forceGainVariation, speed) * leafInitialForceMultiplier.y;
  leaf.velocity.x = engine::Random::Range(v.x / 2.f, v.x) * leafInitialForceMultiplier.x;
  leaf.restingHeight = engine::Random::Range(minDepth, maxDepth);
}

void EnvironmentalLeaves::OnPhysicsTick() {
  for (const auto& interactor : Interactors) {
    const engine::Rigidbody2D* body = interactor.get();
    if (!body) continue;
    const engine::Vector2 v = body->velocity;
    // Speed equal to the minimum still kicks.
    if (glm::length(v) < minInteractorVelocity) continue;
    const float bodyX = body->transform().position().x;
    for (Leaf& leaf : leaves_) {
      const engine::Transform* t = leaf.transform.get();
      // Leaves already moving are skipped, so a second body, or the same one in the next step,
      // cannot kick a leaf again in mid-air.
      if (!t || leaf.velocity != engine::Vector2(0.f)) continue;
      // Only the horizontal distance counts; a body high above the leaf reaches it too.
      if (std::abs(t->position().x - bodyX) <= minDistance) Kick(leaf, v);
    }
  }

  const float dt = engine::Time::FixedDeltaTime();
  const float clock = float(engine::Time::GameTime());
  for (size_t j = 0; j < leaves_.size(); ++j) {
    Leaf& leaf = leaves_[j];
    engine::Transform* t = leaf.transform.get();
    if (!t || leaf.velocity == engine::Vector2(0.f)) continue;
    // The second condition lets a kicked leaf rise even when its new resting height lies above its
    // present position.
    if (t->localPosition.y > leaf.restingHeight || leaf.velocity.y > 0.f) {
      leaf.velocity += engine::Vector2(0.f, gravity) * dt;
      // Gravity goes in before drag. With a 0.02 s step and the defaults, an upward 5 becomes 4.86
      // and then 4.86 * 0.98, about 4.76.
      leaf.velocity *= 1.f - drag * dt;
      // The leaf's index picks its own place in the noise, so leaves do not sway in unison. The
      // result is added to this step only and never stored in the velocity, so it cannot build up.
      const float flutter = (engine::Noise(10.f * float(j), clock) - 0.5f) * horizontalMovementMultiplier;
      const engine::Vector3 step{flutter + leaf.velocity.x, leaf.velocity.y, 0.f};
      // The spin follows the sideways motion: 2 units per second over 0.02 s turns the leaf by 4
      // degrees.
      const float degrees = step.x * dt * 100.f;
      t->SetRotation(glm::angleAxis(glm::radians(degrees), engine::Vector3(0.f, 0.f, 1.f)) * t->rotation());
      t->localPosition += step * dt;
    }
    if (t->localPosition.y < leaf.restingHeight && leaf.velocity.y < 0.f) {
      // Zero velocity marks the leaf as resting and open to the next kick. It is snapped to its
      // height because the last step may have carried it below.
      leaf.velocity = {0.f, 0.f};
      t->localPosition.y = leaf.restingHeight;
    }
  }
}

// ------------------------------------------------------ trailer_Leafspawner

void trailer_Leafspawner::OnFirstTick() {
  if (AutoGenerate) StartBurst();
}

void trailer_Leafspawner::StartBurst() { Scheduler::Current().StartOwned(Burst(this), id(), object().id()); }

// One burst: a pause, then evenly spaced releases. Pause, count and interval are drawn once at the
// start, so field changes during a burst count from the next one. A count of zero releases nothing
// and just waits out the pause.
Sequence trailer_Leafspawner::Burst(Ref<trailer_Leafspawner> self) {
  const float pause = engine::Random::Range(self->_GenerationTimeMin, self->_GenerationTimeMax);
  const int count = engine::Random::Range(self->_minLeaves, self->maxLeaves);
  const float interval = engine::Random::Range(self->_minSpawnTime, self->_maxSpawnTime);
  co_await engine::WaitSeconds(pause);
  for (int released = 0; released < count; ++released) {
    if (!self) co_return;
    if (self->BlowingLeaf) self->ReleaseBlowingLeaf();
    // self is tested again because the release before it ran engine calls in between.
    if (self && self->FallingLeaf) self->ReleaseFallingLeaf();
    co_await engine::WaitSeconds(interval);
  }
  // A new sequence is started rather than looping, which draws fresh values. Clearing AutoGenerate
  // lets the current burst finish and then ends the chain.
  if (trailer_Leafspawner* s = self.get(); s && s->AutoGenerate) s->StartBurst();
}

Sequence trailer_Leafspawner::Remove(Ref<engine::SceneObject> copy, float seconds) {
  co_await engine::WaitSeconds(seconds);
  // The leaf may already have been destroyed by OnTriggerEnter, in which case the Ref is empty and
  // nothing is left to do.
  if (engine::SceneObject* o = copy.get()) SceneObjectExtensions::Destroy(*o);
}

void trailer_Leafspawner::Dress(engine::SceneObject& copy, const std::vector<Ref<engine::Sprite>>& pictures,
                                const std::string& state) {
  if (pictures.empty()) {
    LogMissing(*this, "leaf pictures");
  } else if (auto* renderer = copy.GetComponentInChildren<engine::SpriteRenderer>(true)) {
    renderer->sprite = ListExtensions::GetRandom(pictures);
  }
  if (auto* animator = copy.GetComponentInChildren<engine::Animator>(true))
    animator->Play(state, 0);
  else
    LogMissing(*this, "animator on the leaf");
  // Scheduled even when the pictures or the animator are missing, so an incomplete leaf is still
  // removed.
  Scheduler::Current().StartOwned(Remove(&copy, float(_DestroyTimer)), id(), object().id());
}

void trailer_Leafspawner::ReleaseBlowingLeaf() {
  const engine::Transform* anchor = leafy.get();
  const engine::Template* source = leaf.get();
  if (!anchor || !source) {
    LogMissing(*this, anchor ? "leaf" : "leafy");
    return;
  }
  // Checked before the draw below, which needs at least one name to choose from.
  if (_animationClipName.empty()) {
    LogMissing(*this, "_animationClipName");
    return;
  }
  const engine::Vector3 at{anchor->position().x + engine::Random::Range(_minHoffset, maxHoffset),
                           float(engine::Random::Range(-3, 4)), -5.f};
  const int state = engine::Random::Range(0, int(_animationClipName.size()));
  // The draw covers all names and gives up on those past the limit: with ten names, about three
  // releases in ten produce no leaf, and nothing is logged.
  if (state >= kDrawableStates) return;
  engine::SceneObject* copy = engine::Engine::Current().Instantiate(*source, at, engine::Quaternion(1.f, 0.f, 0.f, 0.f));
  if (!copy) return;
  const float s = engine::Random::Range(_minSize, _maxSize);
  copy->transform().localScale = {s, s, 0.f};
  Dress(*copy, Night ? _leafNightSprites : _leafSprites, _animationClipName[size_t(state)]);
}

void trailer_Leafspawner::ReleaseFallingLeaf() {
  const engine::Camera* camera = engine::Camera::main();
  const engine::Template* source = fallingleaf.get();
  if (!camera || !source) {
    LogMissing(*this, camera ? "fallingleaf" : "main camera");
    return;
  }
  // x follows the camera in whole units, while the height is a fixed 6 whatever the camera's y.
  const engine::Vector3 at{camera->transform().localPosition.x +
                               float(engine::Random::Range(_minHoffsetFallingLeaf, _maxHoffsetFallingLeaf)),
                           6.f, -5.f};
  engine::SceneObject* copy = engine::Engine::Current().Instantiate(*source, at, engine::Quaternion(1.f, 0.f, 0.f, 0.f));
  if (!copy) return;
  copy->transform().Rotate({0.f, 0.f, -90.f});
  // Falling leaves take the day pictures even when Night is set, and play one fixed state.
  Dress(*copy, _leafSprites, "Quillomation1");
}

void trailer_Leafspawner::OnTriggerEnter(engine::Collider2D& other) {
  if (other.object().CompareTag("Leaf")) SceneObjectExtensions::Destroy(other.object());
}

// ------------------------------------------------------------- registration

VQ_COMPONENT(StartRain) {
  // The names are plain strings, so renaming a member in C++ leaves its registered name as it was.
  t.Field("_rainParticles", &StartRain::_rainParticles);
  t.Field("_rainFadeInSpeed", &StartRain::_rainFadeInSpeed);
  t.Field("_rainFadeInCurve", &StartRain::_rainFadeInCurve);
  t.Operation("StartRainNow", &StartRain::StartRainNow);
  t.Operation("StopRainNow", &StartRain::StopRainNow);
}

VQ_COMPONENT(ThunderStrikes) {
  t.Field("ThunderMask", &ThunderStrikes::ThunderMask);
  t.Field("thunderShake", &ThunderStrikes::thunderShake);
  t.Field("thunders", &ThunderStrikes::thunders);
  t.Field("strikeSounds", &ThunderStrikes::strikeSounds);
  t.Field("thunderFlash", &ThunderStrikes::thunderFlash);
  t.Field("maxFlash", &ThunderStrikes::maxFlash);
  t.Field("flashSpeed", &ThunderStrikes::flashSpeed);
  t.Field("minYscale", &ThunderStrikes::minYscale);
  t.Field("lightningSpeed", &ThunderStrikes::lightningSpeed);
  t.Field("debugStrike", &ThunderStrikes::debugStrike);
  // Setting this field directly runs only the mask's shrinking; the flash, shake and sound come
  // from the StrikeThunder operation.
  t.Field("thunderStrike", &ThunderStrikes::thunderStrike);
  t.Field("IsThisThePath", &ThunderStrikes::IsThisThePath);
  t.Operation("StrikeThunder", &ThunderStrikes::StrikeThunder);
  t.Operation("SetScale", &ThunderStrikes::SetScale);
}

VQ_COMPONENT(FallingStones) {
  t.Field("_moveSpeed", &FallingStones::_moveSpeed);
  t.Field("timeUntilDeath", &FallingStones::timeUntilDeath);
}

VQ_COMPONENT(EnvironmentalLeaves) {
  t.Field("Interactors", &EnvironmentalLeaves::Interactors);
  t.Field("minDistance", &EnvironmentalLeaves::minDistance);
  t.Field("minDepth", &EnvironmentalLeaves::minDepth);
  t.Field("maxDepth", &EnvironmentalLeaves::maxDepth);
  t.Field("drag", &EnvironmentalLeaves::drag);
  t.Field("gravity", &EnvironmentalLeaves::gravity);
  t.Field("minInteractorVelocity", &EnvironmentalLeaves::minInteractorVelocity);
  t.Field("horizontalMovementMultiplier", &EnvironmentalLeaves::horizontalMovementMultiplier);
  t.Field("minXPosition", &EnvironmentalLeaves::minXPosition);
  t.Field("maxXPosition", &EnvironmentalLeaves::maxXPosition);
  t.Field("forceGainVariation", &EnvironmentalLeaves::forceGainVariation);
  t.Field("leafInitialForceMultiplier", &EnvironmentalLeaves::leafInitialForceMultiplier);
}

VQ_COMPONENT(trailer_Leafspawner) {
  t.Field("leaf", &trailer_Leafspawner::leaf);
  t.Field("fallingleaf", &trailer_Leafspawner::fallingleaf);
  t.Field("_DestroyTimer", &trailer_Leafspawner::_DestroyTimer);
  t.Field("_minSize", &trailer_Leafspawner::_minSize);
  t.Field("_maxSize", &trailer_Leafspawner::_maxSize);
  t.Field("_leafSprites", &trailer_Leafspawner::_leafSprites);
  t.Field("_leafNightSprites", &trailer_Leafspawner::_leafNightSprites);
  t.Field("_animationClipName", &trailer_Leafspawner::_animationClipName);
  t.Field("_minHoffset", &trailer_Leafspawner::_minHoffset);
  t.Field("maxHoffset", &trailer_Leafspawner::maxHoffset);
  t.Field("_minHoffsetFallingLeaf", &trailer_Leafspawner::_minHoffsetFallingLeaf);
  t.Field("_maxHoffsetFallingLeaf", &trailer_Leafspawner::_maxHoffsetFallingLeaf);
  t.Field("FallingLeaf", &trailer_Leafspawner::FallingLeaf);
  t.Field("BlowingLeaf", &trailer_Leafspawner::BlowingLeaf);
  // Read at the first tick and at the end of a burst, so switching it on later starts no burst.
  t.Field("AutoGenerate", &trailer_Leafspawner::AutoGenerate);
  t.Field("Night", &trailer_Leafspawner::Night);
  t.Field("_GenerationTimeMin", &trailer_Leafspawner::_GenerationTimeMin);
  t.Field("_GenerationTimeMax", &trailer_Leafspawner::_GenerationTimeMax);
  t.Field("_minLeaves", &trailer_Leafspawner::_minLeaves);
  t.Field("maxLeaves", &trailer_Leafspawner::maxLeaves);
  t.Field("_minSpawnTime", &trailer_Leafspawner::_minSpawnTime);
  t.Field("_maxSpawnTime", &trailer_Leafspawner::_maxSpawnTime);
  t.Field("leafy", &trailer_Leafspawner::leafy);
}

}  // namespace game
