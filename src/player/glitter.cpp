/*
 * Holds six separate components that share no state with each other. Two deal with glitter: one
 * runs a hand animation and a slide side by side, the other switches its object off after a delay.
 * PausePathy reads the walker's speed each tick and sets scenery characters moving along paths or
 * holds them back, while MoveHorizontalNothingMore moves its own object and can jump back to a
 * start point. LimitMovement and Flipper look up their animator and sprite at the first tick and
 * then mirror the sprite from animator values.
 */
#include "src/player/glitter.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/time.h"
#include "platform/framework/player_input.h"
#include "src/player/player_common.h"
#include "src/shell/foundation/foundation.h"

namespace game {

using engine::Sequence;

// ------------------------------------------------------ GlitterThrowingHand

engine::SceneObject* GlitterThrowingHand::Child(int index) const {
  // Yields null for a missing child, and callers test for it. HandSequence asks again after its
  // waits instead of keeping a pointer across them.
  engine::Transform* child = transform().GetChild(index);
  return child ? &child->object() : nullptr;
}

// Looked up anew on each call, so the fade copes with a hand or renderer that has gone in the
// meantime.
engine::Material* GlitterThrowingHand::_spriteMaterial() {
  engine::SceneObject* hand = Child(1);
  engine::SpriteRenderer* r = hand ? hand->GetComponent<engine::SpriteRenderer>() : nullptr;
  return r ? r->material() : nullptr;
}

// A call during a running throw is dropped. The flag behind this is set and cleared by
// HandSequence; the slide runs beside it and is not waited for. Both children must exist at the
// start, because HandSequence uses the hand before its first wait without a test.
void GlitterThrowingHand::DoGlitterThrow() {
  if (_isRunning) return;
  if (!Child(0) || !Child(1)) {
    LogMissing(*this, "glitter (child 0) and hand (child 1)");
    return;
  }
  StartSequence(HandSequence());
  StartSequence(SlideSequence());
}

// The delays follow one another: with 0.5 s before the animation, 0.3 s before the glitter and 1 s
// before the fade, the glitter starts at 0.8 s and the fade at 1.8 s.
Sequence GlitterThrowingHand::HandSequence() {
  _isRunning = true;
  engine::SceneObject* hand = Child(1);
  hand->SetActive(true);
  _animator = hand->GetComponent<engine::Animator>();
  if (engine::Animator* a = _animator.get()) {
    // Speed 0 together with Play holds the hand in the opening pose of "handThrow" until the first
    // delay is over.
    a->speed = 0.f;
    a->Play("handThrow", 0);
  }
  co_await engine::WaitSeconds(_delayBeforeAnimationStart);
  if (engine::Animator* a = _animator.get()) a->speed = 1.f;
  co_await engine::WaitSeconds(_delayBeforeGlitter);
  if (engine::SceneObject* glitter = Child(0)) {
    // Off and on again, so that an effect still active from an earlier throw is activated afresh;
    // components that begin their work in OnEnable, as GlitterAttackTemp does, then begin again.
    glitter->SetActive(false);
    glitter->SetActive(true);
  }
  co_await engine::WaitSeconds(_delayBeforeFade);
  // A fade of no length shows full white for its one frame (not 0 / 0).
  for (float p = 0.f; p <= _fadeTime; p += engine::Time::DeltaTime()) {
    const float t = _fadeTime > 0.f ? p / _fadeTime : 0.f;
    // The target is transparent black, so the hand darkens as it fades: halfway through, every
    // channel including alpha stands at 0.5.
    if (engine::Material* m = _spriteMaterial()) m->SetColor(engine::Lerp(engine::Color::White(), engine::Color(0.f, 0.f, 0.f, 0.f), t));
    co_await engine::NextFrame();
  }
  if (engine::SceneObject* h = Child(1)) h->SetActive(false);
  // The material keeps the faded colour, so white is restored for the next throw. The hand is
  // hidden first, otherwise it would flash up at full strength.
  if (engine::Material* m = _spriteMaterial()) m->SetColor(engine::Color::White());
  _isRunning = false;
}

// Moves the parent, so hand and glitter travel together. With _lerpTime at 0 the loop is skipped,
// which also avoids the division, and the object goes straight to the end.
Sequence GlitterThrowingHand::SlideSequence() {
  for (float p = 0.f; p < _lerpTime; p += engine::Time::DeltaTime()) {
    transform().SetPosition(glm::mix(_startPosition, _endPosition, p / _lerpTime));
    co_await engine::NextFrame();
  }
  // The last step of the loop falls short of the end by up to a frame, so the exact end position
  // is set here.
  transform().SetPosition(_endPosition);
}

// -------------------------------------------------------- GlitterAttackTemp

void GlitterAttackTemp::OnEnable() { StartSequence(DisableLater()); }

// Started from OnEnable, so each activation gets its own countdown.
Sequence GlitterAttackTemp::DisableLater() {
  co_await engine::WaitSeconds(timeUntilDisabled);
  object().SetActive(false);
}

// --------------------------------------------------------------- PausePathy

void PausePathy::OnTick() {
  // Looked up every tick, so a walker that appears later is picked up. Its absence is logged only
  // once.
  engine::SceneObject* vod = engine::Engine::Current().Find("VOD");
  engine::Animator* walker = vod ? vod->GetComponentInChildren<engine::Animator>() : nullptr;
  if (!walker) {
    if (!reportedWalker_) LogMissing(*this, "walker \"VOD\" with an animator");
    reportedWalker_ = true;
    return;
  }
  if (walker->GetFloat("MoveSpeed") > 0.f)
    StartPath();
  else
    PausePath();
}

// Runs every tick while the walker moves, so the path is handed over only when it differs from the
// current one; the speed is set either way. An empty reference is skipped.
void PausePathy::Set(const engine::Ref<framework::Character>& who, framework::Path* path, float scale) {
  framework::Character* c = who.get();
  if (!c) return;
  if (path != c->path.get()) c->MoveAlongPath(path);
  c->SetWalkSpeedScale(scale);
}

void PausePathy::Scale(const engine::Ref<framework::Character>& who, float scale) {
  if (framework::Character* c = who.get()) c->SetWalkSpeedScale(scale);
}

// The first nine seagulls; fewer write one line and move those there are.
void PausePathy::Seagulls(float scale) {
  if (seagulls.size() < size_t(kSeagulls) && !reportedGulls_) {
    reportedGulls_ = true;
    engine::Log::Error(fmt::format("'{}': PausePathy has {} seagulls, not {}.", object().Path(), seagulls.size(), kSeagulls));
  }
  for (size_t i = 0; i < std::min(seagulls.size(), size_t(kSeagulls)); ++i) Scale(seagulls[i], scale);
}

void PausePathy::StartPath() {
  engine::SceneObject* walker = engine::Engine::Current().Find(framework::Character::kPlayerName);
  if (!walker) return;
  // This is the y part of the rotation quaternion, not an angle, and only its sign matters: a
  // quarter turn about the vertical axis gives about 0.71 one way and -0.71 the other. At exactly
  // 0 there is no side to choose, so paths and speeds stay as they were.
  const float y = walker->transform().rotation().y;
  if (y == 0.f) return;
  const bool normal = y > 0.f;
  Set(bg1, normal ? normalpath.get() : reversepath.get(), 3.f);
  Set(plants, normal ? plantsnormal.get() : plantsreverse.get(), 3.f);
  Set(craps, normal ? plantsnormal.get() : plantsreverse.get(), 3.f);
  for (const auto* m : {&mountain1, &mountain2, &mountain3}) Set(*m, normal ? mountainnormal.get() : mountainback.get(), 1.f);
  // Sunset and lighthouse keep one path for both directions and take a negative scale for the way
  // back, whereas the layers above switch to a second path.
  Set(sunset, sunnormalpath.get(), normal ? 0.5f : -0.5f);
  Set(lighthouse, lhousenormal.get(), normal ? 1.f : -1.f);
  // With boatSpeedmin 1, boatSpeedmax 2 and speedOffset 0.5 the boat runs at 2.5 one way and 1 the
  // other, and at 2 while the walker stands.
  Scale(boat, normal ? boatSpeedmax + speedOffset : boatSpeedmin);
  Seagulls(normal ? seagullSpeedmax + speedOffset : seagullSpeedmin);
}

// Scale 0 holds the scenery but leaves its paths assigned, so StartPath can carry on with them.
// Boat and seagulls keep moving, at their maximum without the offset.
void PausePathy::PausePath() {
  for (const auto* c : {&bg1, &plants, &craps, &mountain1, &mountain2, &mountain3, &sunset, &lighthouse}) Scale(*c, 0.f);
  Scale(boat, boatSpeedmax);
  Seagulls(seagullSpeedmax);
}

// ------------------------------------------------ MoveHorizontalNothingMore

void MoveHorizontalNothingMore::OnFirstTick() {
  player = player::FindPlayerCharacter();
  // The player matters only for the speed bonus, so a plain mover does not report a missing one.
  if (speedBonusWithPlayer && !player) LogMissing(*this, "player character on \"TOVELANDRA\"");
}

void MoveHorizontalNothingMore::OnTick() {
  if (DontMoveAtStart) return;
  const float dt = engine::Time::DeltaTime();
  engine::Vector3 p = transform().position();
  if (speedBonusWithPlayer) {
    transform().SetPosition({p.x + (_moveSpeed + speedBoostMultiplier) * dt, p.y, 0.f});
    const float pace = player ? player->moveSpeed() : 0.f;
    // Worked out after the move, so a change of pace shows one tick later. With _moveSpeed 1 and
    // _speedBoost 1 the object does 1 unit per second while the player stands, 2 while she walks
    // and 4 once her speed is above 1, where the boost is a fixed 3.
    speedBoostMultiplier = pace > 1.f ? 3.f : pace > 0.f ? _speedBoost : 0.f;
  } else {
    transform().SetPosition({p.x + _moveSpeed * dt, p.y, p.z});
  }
  if (allowStartEndPoints) Wrap();
}

// Made for movement to the right: the jump comes once x has passed EndPoint. SpawnPoint has to lie
// to the left of EndPoint, or an object moving right would jump and flip on every tick.
void MoveHorizontalNothingMore::Wrap() {
  if (!SpawnPoint || !EndPoint) {
    if (!reported_) LogMissing(*this, "SpawnPoint and EndPoint");
    reported_ = true;
    return;
  }
  if (transform().position().x <= EndPoint->position().x) return;
  transform().SetPosition(SpawnPoint->position());
  // Flipping on each lap makes the returning picture look different from the last one.
  if (engine::SpriteRenderer* r = object().GetComponent<engine::SpriteRenderer>()) r->flipX = !r->flipX;
}

// ------------------------------------------------------------ LimitMovement

void LimitMovement::OnFirstTick() {
  anim = object().GetComponentInChildren<engine::Animator>();
  rend = object().GetComponentInChildren<engine::SpriteRenderer>();
  // The locks sit on the shared player controls and not on this object.
  framework::PlayerControls& controls = framework::PlayerControls::Current();
  controls.upLocked = true;
  controls.downLocked = true;
}

void LimitMovement::OnTick() {
  engine::Animator* a = anim.get();
  engine::SpriteRenderer* r = rend.get();
  if (!a || !r) return;
  // Values other than 1 and 2 leave the sprite facing as it last did.
  const int direction = a->GetInteger("Direction");
  if (direction == 1) r->flipX = true;
  if (direction == 2) r->flipX = false;
}

// Animation flag and sound change together, so no steps are heard while the walker is held at a
// stop collider.
void LimitMovement::Stop(bool stopped) {
  if (engine::Animator* a = anim.get()) a->SetBool("Stopped", stopped);
  if (engine::AudioSource* s = _audio.get()) s->mute = stopped;
}

void LimitMovement::OnCollisionEnter(const engine::Collision2D& collision) {
  if (collision.object && collision.object->CompareTag("StopCollider")) Stop(true);
}

void LimitMovement::OnCollisionExit(const engine::Collision2D& collision) {
  if (collision.object && collision.object->CompareTag("StopCollider")) Stop(false);
}

void LimitMovement::ChangePlayerWalkSpeed(float value) {
  if (framework::Character* p = framework::Character::Player()) p->SetWalkSpeedScale(value);
}

// ------------------------------------------------------------------ Flipper

void Flipper::OnFirstTick() {
  anim = object().GetComponentInChildren<engine::Animator>();
  rend = object().GetComponentInChildren<engine::SpriteRenderer>();
}

void Flipper::OnLateTick() {
  engine::Animator* a = anim.get();
  engine::SpriteRenderer* r = rend.get();
  if (!a || !r) return;
  // A Turn of 179 leaves the sprite unmirrored, 180 mirrors it.
  const bool flip = a->GetFloat("Turn") >= 180.f;
  // Writes flipX only when the side changes. Since lastFlip begins as false, the authored flipX
  // stays until Turn first reaches 180.
  if (flip == lastFlip) return;
  lastFlip = flip;
  r->flipX = flip;
}

// ------------------------------------------------------------ registration

VQ_COMPONENT(GlitterThrowingHand) {
  t.Field("_delayBeforeGlitter", &GlitterThrowingHand::_delayBeforeGlitter);
  t.Field("_delayBeforeFade", &GlitterThrowingHand::_delayBeforeFade);
  t.Field("_delayBeforeAnimationStart", &GlitterThrowingHand::_delayBeforeAnimationStart);
  t.Field("_fadeTime", &GlitterThrowingHand::_fadeTime);
  t.Field("_lerpTime", &GlitterThrowingHand::_lerpTime);
  t.Field("_startPosition", &GlitterThrowingHand::_startPosition);
  t.Field("_endPosition", &GlitterThrowingHand::_endPosition);
  t.Operation("DoGlitterThrow", &GlitterThrowingHand::DoGlitterThrow);
}

VQ_COMPONENT(GlitterAttackTemp) { t.Field("timeUntilDisabled", &GlitterAttackTemp::timeUntilDisabled); }

VQ_COMPONENT(PausePathy) {
  t.Field("bg1", &PausePathy::bg1);
  t.Field("plants", &PausePathy::plants);
  t.Field("sunset", &PausePathy::sunset);
  t.Field("lighthouse", &PausePathy::lighthouse);
  t.Field("boat", &PausePathy::boat);
  t.Field("mountain1", &PausePathy::mountain1);
  t.Field("mountain2", &PausePathy::mountain2);
  t.Field("mountain3", &PausePathy::mountain3);
  t.Field("craps", &PausePathy::craps);
  t.Field("seagulls", &PausePathy::seagulls);
  t.Field("normalpath", &PausePathy::normalpath);
  t.Field("reversepath", &PausePathy::reversepath);
  t.Field("sunnormalpath", &PausePathy::sunnormalpath);
  t.Field("lhousenormal", &PausePathy::lhousenormal);
  t.Field("mountainnormal", &PausePathy::mountainnormal);
  t.Field("mountainback", &PausePathy::mountainback);
  t.Field("plantsnormal", &PausePathy::plantsnormal);
  t.Field("plantsreverse", &PausePathy::plantsreverse);
  t.Field("boatSpeedmin", &PausePathy::boatSpeedmin);
  t.Field("boatSpeedmax", &PausePathy::boatSpeedmax);
  t.Field("speedOffset", &PausePathy::speedOffset);
  t.Field("seagullSpeedmin", &PausePathy::seagullSpeedmin);
  t.Field("seagullSpeedmax", &PausePathy::seagullSpeedmax);
  t.Operation("StartPath", &PausePathy::StartPath);
  t.Operation("PausePath", &PausePathy::PausePath);
}

VQ_COMPONENT(MoveHorizontalNothingMore) {
  t.Field("_moveSpeed", &MoveHorizontalNothingMore::_moveSpeed);
  t.Field("_speedBoost", &MoveHorizontalNothingMore::_speedBoost);
  t.Field("DontMoveAtStart", &MoveHorizontalNothingMore::DontMoveAtStart);
  t.Field("allowStartEndPoints", &MoveHorizontalNothingMore::allowStartEndPoints);
  t.Field("speedBonusWithPlayer", &MoveHorizontalNothingMore::speedBonusWithPlayer);
  t.Field("SpawnPoint", &MoveHorizontalNothingMore::SpawnPoint);
  t.Field("EndPoint", &MoveHorizontalNothingMore::EndPoint);
  t.Operation("StartMoving", &MoveHorizontalNothingMore::StartMoving);
  t.Operation("ChangeSpeedOutsideCabin", &MoveHorizontalNothingMore::ChangeSpeedOutsideCabin);
}

VQ_COMPONENT(LimitMovement) {
  t.Field("_audio", &LimitMovement::_audio);
  t.Operation("ChangePlayerWalkSpeed", &LimitMovement::ChangePlayerWalkSpeed);
}

// Nothing to register: both references are found at the first tick.
VQ_COMPONENT(Flipper) {}

}  // namespace game
