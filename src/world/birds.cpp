/*
 * Runs two kinds of bird as timed sequences steered by animator states. An AI_Bird idles and walks
 * around its start until a tagged trigger makes it hop or fly off; the reactions share one
 * scheduler slot, so a new one can replace the old or yield to it, and hopping and landing both
 * end by starting the idle loop again. ZezaFlockMovement moves its object every frame once
 * released, while two loops vary speed, vertical direction and animation. Sequences test their
 * reference after waiting, because the bird may be destroyed meanwhile.
 */
#include "src/world/birds.h"

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/physics/physics2d.h"
#include "src/shell/foundation/foundation.h"

namespace game {

using engine::Ref;
using engine::Scheduler;
using engine::Sequence;
using engine::TagMode;

namespace {

constexpr std::string_view kScarer = "BirdScarer";
constexpr std::string_view kFlyAwayer = "BirdFlyAwayer";

}  // namespace

// ------------------------------------------------------------------ AI_Bird

void AI_Bird::OnCreate() {
  _startPosition = transform().position();
  if (engine::Transform* child = transform().GetChild(0)) _animator = child->object().GetComponent<engine::Animator>();
  StartIdle();
}

void AI_Bird::PlayState(std::string_view state) {
  if (engine::Animator* a = _animator.get()) {
    a->Play(state, 0);
  } else if (!reportedAnimator_) {
    // Walk calls this every frame, so without the flag a bird with no animator would fill the log.
    reportedAnimator_ = true;
    LogMissing(*this, "animator on its first child");
  }
}

bool AI_Bird::InState(std::string_view state) const {
  const engine::Animator* a = _animator.get();
  return a && AnimatorExtensions::CurrentStateIs(*a, state);
}

bool AI_Bird::Airborne() const {
  return InState("FLY_AWAY") || InState("FLY_AWAY_LOOP") || InState("LAND") || InState("LAND_LOOP");
}

void AI_Bird::Face(bool right) { transform().SetEulerAngles({0.f, right ? 180.f : 0.f, 0.f}); }

// Relies on Face using just 0 and 180 degrees: the half turn gives a non-zero y, no turn gives
// zero.
bool AI_Bird::FacesRight() const { return transform().rotation().y != 0.f; }

void AI_Bird::Move(float dx) { transform().Translate({dx, 0.f, 0.f}); }

void AI_Bird::StartIdle() { _idleHandle = Scheduler::Current().StartTied(IdleLoop(this), object().id()); }

void AI_Bird::StopIdle() {
  Scheduler& s = Scheduler::Current();
  // The walk is a sequence of its own; stopping just the loop would leave it moving the bird.
  s.Stop(_idleHandle);
  s.Stop(_idleActionHandle);
}

void AI_Bird::StartScared(TagMode mode) { Scheduler::Current().StartTagged(Scared(this), Slot(), mode, object().id()); }

void AI_Bird::StartWaitForLand() {
  Scheduler::Current().StartTagged(WaitForLand(this), Slot(), TagMode::Replace, object().id());
}

void AI_Bird::FlyOrHop(TagMode hopMode) {
  if (RandomUtilities::Coinflip()) {
    // Taking off stops the idle loop, so a landing has to be scheduled with it; Land is what
    // starts idling again.
    FlyAway();
    StartWaitForLand();
  } else {
    StartScared(hopMode);
  }
}

void AI_Bird::FlyAway() {
  if (_flyAwaySounds.empty()) {
    LogMissing(*this, "_flyAwaySounds");  // it takes off in silence
  } else if (framework::Sound* sound = ListExtensions::GetRandom(_flyAwaySounds).get()) {
    sound->Play();
  } else {
    LogMissing(*this, "fly-away sound (a listed one is gone)");
  }
  Face(RandomUtilities::Coinflip());
  // A walk left running would play WALK over the take-off on its next frame.
  StopIdle();
  PlayState("FLY_AWAY");
}

Sequence AI_Bird::IdleLoop(Ref<AI_Bird> self) {
  for (;;) {
    co_await engine::WaitSeconds(engine::Random::Range(self->_minTimeBetweenIdles, self->_maxTimeBetweenIdles));
    if (!self) co_return;
    self->_idleActionHandle = Scheduler::Current().StartTied(Walk(self), self->object().id());
    co_await self->_idleActionHandle;
    if (!self) co_return;
  }
}

Sequence AI_Bird::Walk(Ref<AI_Bird> self) {
  // Negative to the right of the start. With start 10 and range 3, x = 13 gives -3 and turns the
  // bird left, x = 7 gives 3 and turns it right; in between a coin decides. The range is checked
  // only here, so one walk may overshoot it.
  const float fromStart = self->_startPosition.x - self->transform().position().x;
  bool right;
  if (fromStart <= -self->_maxRange)
    right = false;  // at least the range to the right of its start
  else if (fromStart >= self->_maxRange)
    right = true;
  else
    right = RandomUtilities::Coinflip();
  self->Face(right);
  const float sign = right ? 1.f : -1.f;
  float remaining = engine::Random::Range(self->_walkDurationMin, self->_walkDurationMax);
  // Time is taken off before each step, so the last one may run past zero: 0.05 s at 0.02 s a
  // frame leaves 0.03, 0.01, -0.01, which makes three steps.
  while (remaining > 0.f) {
    const float dt = engine::Time::DeltaTime();
    remaining -= dt;
    self->PlayState("WALK");
    self->Move(sign * self->_walkSpeed * dt);
    co_await engine::NextFrame();
    if (!self) co_return;
  }
  // WALK is no longer requested, but the bird keeps moving until the animator leaves that state,
  // so movement and animation stop together.
  while (self->InState("WALK")) {
    self->Move(sign * self->_walkSpeed * engine::Time::DeltaTime());
    co_await engine::NextFrame();
    if (!self) co_return;
  }
}

Sequence AI_Bird::Scared(Ref<AI_Bird> self) {
  self->PlayState("SCARED");
  self->StopIdle();
  // The animator is first asked a frame after Play. With no animator the loop below is skipped and
  // idling resumes.
  co_await engine::NextFrame();
  if (!self) co_return;
  while (self->InState("SCARED")) {
    const float sign = self->FacesRight() ? 1.f : -1.f;
    self->Move(sign * self->_scaredJumpMoveSpeed * engine::Time::DeltaTime());
    co_await engine::NextFrame();
    if (!self) co_return;
  }
  self->StartIdle();
}

Sequence AI_Bird::WaitForLand(Ref<AI_Bird> self) {
  co_await engine::WaitSeconds(engine::Random::Range(self->_minTimeBeforeLand, self->_maxTimeBeforeLand));
  // Land takes over the slot this sequence occupies, so starting it has to be the last step.
  if (AI_Bird* b = self.get())
    Scheduler::Current().StartTagged(Land(self), b->Slot(), TagMode::Replace, b->object().id());
}

Sequence AI_Bird::Land(Ref<AI_Bird> self) {
  self->PlayState("LAND_LOOP");
  self->Face(RandomUtilities::Coinflip());
  co_await engine::NextFrame();
  // Both conditions also turn false once the bird is gone, so neither wait can hang on a destroyed
  // bird.
  co_await engine::WaitWhile([self] { return self && self->InState("LAND_LOOP"); });
  co_await engine::WaitWhile([self] { return self && self->InState("LAND"); });
  if (AI_Bird* b = self.get()) b->StartIdle();
}

Sequence AI_Bird::StayCheck(Ref<AI_Bird> self) {
  co_await engine::WaitSeconds(1.0);
  AI_Bird* b = self.get();
  if (!b || b->InState("SCARED")) co_return;
  // A bird still in the air has its landing wait restarted. On the ground it reacts as on entry,
  // except that a hop does not displace a reaction already running.
  if (b->Airborne())
    b->StartWaitForLand();
  else
    b->FlyOrHop(TagMode::Ignore);
}

void AI_Bird::OnTriggerEnter(engine::Collider2D& other) {
  const engine::SceneObject& o = other.object();
  const bool scarer = o.CompareTag(kScarer), flyAwayer = o.CompareTag(kFlyAwayer);
  if ((!scarer && !flyAwayer) || InState("SCARED")) return;
  if (Airborne()) {
    if (flyAwayer) StartWaitForLand();  // the landing is put off
    return;
  }
  if (scarer)
    StartScared(TagMode::Replace);
  else
    FlyOrHop(TagMode::Replace);
}

void AI_Bird::OnTriggerStay(engine::Collider2D& other) {
  if (!other.object().CompareTag(kFlyAwayer)) return;
  // Stay events repeat while the colliders overlap; Ignore lets one check per bird run at a time.
  // The instance number in the tag keeps birds from blocking each other.
  Scheduler::Current().StartTagged(StayCheck(this),
                                   engine::SequenceTag::Text(fmt::format("{}OnTriggerStay2D", InstanceId())),
                                   TagMode::Ignore, object().id());
}

// -------------------------------------------------------- ZezaFlockMovement

// Released for the rest of the game: a new game (an engine reset) starts with the flock held.
[[maybe_unused]] static const bool kFlockReset = [] {
  engine::Engine::AddResetHook([] { ZezaFlockMovement::_releaseTheBirds = false; });
  return true;
}();

void ZezaFlockMovement::OnCreate() {
  ChangeMoveSpeed();
  Scheduler& s = Scheduler::Current();
  s.StartOwned(SpeedLoop(this), id(), object().id());
  s.StartOwned(FlightStyleLoop(this), id(), object().id());
  _animator = object().GetComponent<engine::Animator>();
}

void ZezaFlockMovement::CutSpeed() {
  // The current speed stays until the next draw. Calls add up: two of them turn a bound of 8 into
  // 2.
  minimumSpeed /= 2.f;
  MaximumSpeed /= 2.f;
  _SoarSpeed /= 2.f;
}

void ZezaFlockMovement::ChangeMoveSpeed() { _MoveSpeed = engine::Random::Range(minimumSpeed, MaximumSpeed); }

void ZezaFlockMovement::ChangeYDirection() { _dir = engine::Random::Range(0, 3); }

void ZezaFlockMovement::OnTick() {
  // Either flag is enough, the object's own or the one shared by all. The two loops run even while
  // the bird is held.
  if (!_locallyReleasedBirda && !_releaseTheBirds) return;
  const float dt = engine::Time::DeltaTime();
  const engine::Vector3 p = transform().position();
  transform().SetPosition({p.x - _MoveSpeed * dt, p.y + verticalSpeed * dt, 0.f});
  // Set after the move, so a new direction shows one tick later: 1 climbs, 2 descends, other
  // values stay level.
  verticalSpeed = _dir == 1 ? _verticalSpeed : _dir == 2 ? -_verticalSpeed : 0.f;
}

Sequence ZezaFlockMovement::SpeedLoop(Ref<ZezaFlockMovement> self) {
  double wait = 1.0;
  for (;;) {
    co_await engine::WaitSeconds(wait);
    if (!self) co_return;
    self->ChangeMoveSpeed();
    self->ChangeYDirection();
    wait = engine::Random::Range(1, 4);
  }
}

Sequence ZezaFlockMovement::FlightStyleLoop(Ref<ZezaFlockMovement> self) {
  double wait = engine::Random::Range(1, 4);
  for (;;) {
    co_await engine::WaitSeconds(wait);
    ZezaFlockMovement* b = self.get();
    if (!b) co_return;
    b->soaring = !b->soaring;
    engine::Animator* animator = b->_animator.get();
    if (!animator && !b->reportedAnimator_) {
      b->reportedAnimator_ = true;
      LogMissing(*b, "animator");
    }
    // Soaring lasts one second; flapping lasts longer, drawn from 5 seconds up.
    if (b->soaring) {
      if (animator) animator->Play("Soaring", 0);
      b->_MoveSpeed = b->_SoarSpeed;
      wait = 1.0;
    } else {
      if (animator) animator->Play("Fly", 0);
      b->ChangeMoveSpeed();
      wait = engine::Random::Range(5, 8);
    }
  }
}

// ------------------------------------------------------------- registration

VQ_COMPONENT(AI_Bird) {
  t.Field("_minTimeBeforeLand", &AI_Bird::_minTimeBeforeLand);
  t.Field("_maxTimeBeforeLand", &AI_Bird::_maxTimeBeforeLand);
  t.Field("_minTimeBetweenIdles", &AI_Bird::_minTimeBetweenIdles);
  t.Field("_maxTimeBetweenIdles", &AI_Bird::_maxTimeBetweenIdles);
  t.Field("_maxRange", &AI_Bird::_maxRange);
  t.Field("_walkSpeed", &AI_Bird::_walkSpeed);
  t.Field("_walkDurationMin", &AI_Bird::_walkDurationMin);
  t.Field("_walkDurationMax", &AI_Bird::_walkDurationMax);
  t.Field("_scaredJumpMoveSpeed", &AI_Bird::_scaredJumpMoveSpeed);
  t.Field("_flyAwaySounds", &AI_Bird::_flyAwaySounds);
  t.Operation("MakeBurbsFly", &AI_Bird::MakeBurbsFly);
}

VQ_COMPONENT(ZezaFlockMovement) {
  t.Field("_MoveSpeed", &ZezaFlockMovement::_MoveSpeed);
  t.Field("_SoarSpeed", &ZezaFlockMovement::_SoarSpeed);
  t.Field("_locallyReleasedBirda", &ZezaFlockMovement::_locallyReleasedBirda);
  t.Field("minimumSpeed", &ZezaFlockMovement::minimumSpeed);
  t.Field("MaximumSpeed", &ZezaFlockMovement::MaximumSpeed);
  // Registered, so an authored direction holds until SpeedLoop first draws one after a second.
  t.Field("_dir", &ZezaFlockMovement::_dir);
  t.Field("_verticalSpeed", &ZezaFlockMovement::_verticalSpeed);
  t.Operation("ReleaseTheBirds", &ZezaFlockMovement::ReleaseTheBirds);
  t.Operation("CutSpeed", &ZezaFlockMovement::CutSpeed);
  t.Operation("ChangeMoveSpeed", &ZezaFlockMovement::ChangeMoveSpeed);
  t.Operation("ChangeYDirection", &ZezaFlockMovement::ChangeYDirection);
}

}  // namespace game
