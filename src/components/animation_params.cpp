/*
 * Plays animator states by name and writes animator speeds and parameters: at creation, on the
 * first tick, on request, or as states are entered, updated and left. The components look up the
 * animator on their own object when they need it and stop there when it is absent;
 * AnimationSpeedSetter alone keeps it, together with the speed found at creation. The state
 * behaviours look nothing up, since each callback hands them the animator to drive. The block at
 * the end registers the types with the fields and operations they expose.
 */
#include "src/components/animation_params.h"

#include <fmt/format.h>

#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/time.h"

namespace game {

using engine::Animator;
using engine::AnimatorStateInfo;
using engine::Log;
using engine::Random;

namespace {

// Its own animator, or an error line naming the component.
Animator* OwnAnimator(const engine::Component& c) {
  auto* a = c.object().GetComponent<Animator>();
  // Reported at each failed lookup; the null result then lets callers simply skip their work.
  if (!a) c.ReportMissing("animator");
  return a;
}

}  // namespace

// ------------------------------------------------------------------ playing

void SwitchMySprite::ChangeSprite() {
  if (Animator* a = OwnAnimator(*this)) a->Play(object().name, -1, 1.f);
}

void PlayMyAnimation::PlayAnimation() {
  if (Animator* a = OwnAnimator(*this)) a->Play(object().name, -1, 0.f);
}

void PlayThisAnimationClip::OnFirstTick() {
  if (Animator* a = OwnAnimator(*this)) a->Play(_clip.name, 0, 0.f);
}

void RandomAnimationFrame::OnCreate() {
  Animator* a = OwnAnimator(*this);
  if (!a) return;
  // The start point is a share of the state's length, drawn apart from the speed: 0.25 starts a
  // quarter of the way through.
  a->Play(_targetAnimation, 0, Random::Range(0.f, 1.f));
  a->speed = Random::Range(_minSpeed, _maxSpeed);
}

void AnimationSpeedSetter::OnCreate() {
  _animator = OwnAnimator(*this);
  // Taken once, so a reset returns to this speed and not to the one before the latest change.
  if (_animator) _startSpeed = _animator->speed;
}

void AnimationSpeedSetter::SetAnimationSpeed(float inSpeed) {
  if (!_animator) return ReportMissing("animator");
  _animator->speed = inSpeed;
}

void AnimationSpeedSetter::ResetAnimationSpeed() { SetAnimationSpeed(_startSpeed); }

void RandomAnimationSpeed::OnCreate() {
  Animator* a = OwnAnimator(*this);
  if (!a) return;
  a->speed = Random::Range(min, max);
  // Drawn before the sequence starts, because its first wait reads it; an authored value is
  // overwritten here. The int arguments give whole seconds.
  timer = float(Random::Range(1, 3));
  StartSequence(ChangeSpeed());
  // The speed changes are already started by now, so this flag decides the start frame alone.
  if (!startAtRandomFrame) return;
  // The clip's name serves as the state name in Play, so the state has to be named like its clip.
  const std::string clip = _clippy.empty() ? a->CurrentClipName(0) : _clippy.name;
  a->Play(clip, 0, Random::Range(0.f, 1.f));
}

engine::Sequence RandomAnimationSpeed::ChangeSpeed() {
  while (true) {
    // Waits before drawing, so the speed set in OnCreate lasts through the first wait.
    co_await engine::WaitSeconds(timer);
    timer = float(Random::Range(1, 4));
    // Looked up each time: the animator may be gone while this object lives on.
    if (Animator* a = OwnAnimator(*this)) a->speed = Random::Range(min, max);
  }
}

// -------------------------------------------------------------- state behaviours

void SetParameterBool::OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
  // Written whatever WhileInState says; without that flag this behaviour does not touch the bool
  // again until the next entry.
  animator.SetBool(parameterName, value);
}

void SetParameterBool::OnStateUpdate(Animator& animator, const AnimatorStateInfo&, int) {
  // Repeated on each update, so a change made elsewhere does not last while the state plays.
  if (WhileInState) animator.SetBool(parameterName, value);
}

void SetParameterBool::OnStateExit(Animator& animator, const AnimatorStateInfo&, int) {
  // Writes the opposite of value, not what the bool held before: with value true, a bool already
  // true on entry ends false.
  if (WhileInState) animator.SetBool(parameterName, !value);
}

void SetParameterInt::OnStateExit(Animator& animator, const AnimatorStateInfo&, int) {
  animator.SetInteger(parameterName, value);
}

void RandomDuration::OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
  // A time left from an earlier visit is kept. Drawn at clock 10 with a wait of 2.5 it is 12.5;
  // leaving at 11 and coming back at 12 leaves half a second, not a new wait.
  if (triggerTime == 0.f) triggerTime = float(engine::Time::GameTime()) + Random::Range(minDuration, maxDuration);
  // Clears a trigger still set from before, which could otherwise end the state at once.
  animator.ResetTrigger(eventName);
}

void RandomDuration::OnStateUpdate(Animator& animator, const AnimatorStateInfo&, int) {
  if (!(triggerTime < engine::Time::GameTime())) return;
  // Zero is the mark OnStateEnter looks for before it draws a new time.
  triggerTime = 0.f;
  animator.SetTrigger(eventName);
}

// -------------------------------------------------------------- registration

VQ_COMPONENT(SwitchMySprite) { t.Operation("ChangeSprite", &SwitchMySprite::ChangeSprite); }
// The quoted names stand apart from the C++ ones: renaming a member leaves its registered name
// unchanged.
VQ_COMPONENT(PlayMyAnimation) { t.Operation("PlayAnimation", &PlayMyAnimation::PlayAnimation); }
VQ_COMPONENT(PlayThisAnimationClip) { t.Field("_clip", &PlayThisAnimationClip::_clip); }
VQ_COMPONENT(RandomAnimationFrame) {
  t.Field("_targetAnimation", &RandomAnimationFrame::_targetAnimation);
  t.Field("_minSpeed", &RandomAnimationFrame::_minSpeed);
  t.Field("_maxSpeed", &RandomAnimationFrame::_maxSpeed);
}
VQ_COMPONENT(AnimationSpeedSetter) {
  t.Field("_animator", &AnimationSpeedSetter::_animator);
  t.Field("_startSpeed", &AnimationSpeedSetter::_startSpeed);
  t.Operation("SetAnimationSpeed", &AnimationSpeedSetter::SetAnimationSpeed);
  t.Operation("ResetAnimationSpeed", &AnimationSpeedSetter::ResetAnimationSpeed);
}
VQ_COMPONENT(RandomAnimationSpeed) {
  t.Field("min", &RandomAnimationSpeed::min);
  t.Field("max", &RandomAnimationSpeed::max);
  t.Field("timer", &RandomAnimationSpeed::timer);
  t.Field("startAtRandomFrame", &RandomAnimationSpeed::startAtRandomFrame);
  t.Field("_clippy", &RandomAnimationSpeed::_clippy);
}
VQ_STATE_BEHAVIOUR(SetParameterBool) {
  t.Field("parameterName", &SetParameterBool::parameterName);
  t.Field("value", &SetParameterBool::value);
  t.Field("WhileInState", &SetParameterBool::WhileInState);
}
VQ_STATE_BEHAVIOUR(SetParameterInt) {
  t.Field("parameterName", &SetParameterInt::parameterName);
  t.Field("value", &SetParameterInt::value);
}
VQ_STATE_BEHAVIOUR(RandomDuration) {
  t.Field("eventName", &RandomDuration::eventName);
  t.Field("minDuration", &RandomDuration::minDuration);
  t.Field("maxDuration", &RandomDuration::maxDuration);
  t.Field("triggerTime", &RandomDuration::triggerTime);
}

}  // namespace game
