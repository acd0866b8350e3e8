/*
 * Drives the player's animator from speed, speech and game state, and adds the effects that go
 * with it. Each tick PlayAnimationClips updates the talking and running flags, lets UpdateDust
 * compare this tick with the last one to raise dust clouds, and starts a sparkle attack when one
 * is asked for and allowed. The attack locks left and right until a timed sequence or OnDisable
 * ends it through EndAttack. Beside this an endless sequence plays idle clips.
 * PlayAnimationClipsBridge is a smaller counterpart that swaps animator controllers and triggers
 * blinking.
 */
#include "src/player/play_animation_clips.h"

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/scene_object.h"
#include "platform/framework/player_input.h"
#include "platform/framework/variables.h"
#include "src/player/player_common.h"
#include "src/shell/foundation/foundation.h"
#include "src/shell/foundation/input_actions_probe.h"

namespace game {

using engine::Ref;
using engine::Sequence;

namespace {

constexpr const char* kEmitterOutOfRange = "Tried to instantiate emitter out of range.";
constexpr float kDustDelay = 0.05f;   // seconds from a start or turn to the cloud
constexpr float kRearmDelay = 0.1f;   // seconds a stop must last before the next start raises one
constexpr float kAttackSeconds = 1.2f;


// Up and down locks are not touched, so those set elsewhere, as by LimitMovement, stay in force.
void LockLeftRight(bool locked) {
  framework::PlayerControls& controls = framework::PlayerControls::Current();
  controls.leftLocked = locked;
  controls.rightLocked = locked;
}

}  // namespace

// -------------------------------------------------------- PlayAnimationClips

void PlayAnimationClips::OnCreate() {
  // The references have to be in place before DoTheIdle starts. A missing animator is reported
  // here once; the other methods then quietly do nothing with it.
  _spriteRenderer = object().GetComponent<engine::SpriteRenderer>();
  _anim = object().GetComponent<engine::Animator>();
  dialog = player::FindDialog();
  if (!dialog) ReportMissing("dialogue system on \"GameEngine\"");
  if (!_anim) ReportMissing("animator");
  StartSequence(DoTheIdle());
}

std::string PlayAnimationClips::SpeakerName() const { return player::SpeakerName(dialog.get()); }

bool PlayAnimationClips::Flipped() const {
  const engine::SpriteRenderer* r = _spriteRenderer.get();
  return r && r->flipX;
}

void PlayAnimationClips::OnTick() {
  engine::Animator* anim = _anim.get();
  if (!anim) return;
  anim->SetBool("Talking", SpeakerName() == framework::Character::kPlayerName);
  const float speed = anim->GetFloat("MoveSpeed");
  // Outside the normal state "Running" is never switched on, but a value already set lasts until
  // the speed drops to 1 or below. In the normal state it ends up true exactly when the speed is
  // above 1.
  if (player::StateIsNormal()) anim->SetBool("Running", true);
  // Saved before the update, because UpdateDust needs both the old and the new value to see a
  // start or a stop.
  const bool wasRunning = playerRunning;
  // Speed 0 is standing, above 0 up to and including 1 is walking, above 1 is running. At 0.5
  // playerMoving is true and playerRunning false.
  playerMoving = speed > 0.f;
  playerRunning = speed > 1.f;
  if (speed <= 1.f) anim->SetBool("Running", false);
  UpdateDust(wasRunning);
  // A press of the action counts only in its own tick, while a request from WannaDoTheSparkle
  // stays pending until an attack takes place.
  const bool asked = InputActionsProbe::input().ActionDown("Sparkle") || _wannaDoTheSparkle;
  if (asked && player::Vars().GetGlobalInt(kAttackAvailableVariable) == 1 && AttackAllowed(speed)) SparkleAttack();
  // Has to come after UpdateDust, which would otherwise never see a turn.
  playerFlippedLastFrame = Flipped();
}

bool PlayAnimationClips::AttackAllowed(float speed) const {
  // Uses the animator without a test; OnTick has already returned if there is none.
  const engine::Animator& anim = *_anim;
  return speed == 0.f && player::Vars().GetGlobalInt(kForcedPauseVariable) == 0 && player::StateIsNormal() &&
         !anim.GetBool("Talking") && !anim.GetBool("Sparkling");
}

void PlayAnimationClips::UpdateDust(bool wasRunning) {
  // Three cases matter: a stop begins the re-arm wait, a start raises dust if re-armed or if the
  // sprite has turned, and a turn in full run always raises it. After a stop of 0.05 s and a
  // restart in the same direction the re-arm wait is still going; at 0.1 s it finds the player
  // running and leaves dust unarmed, so stuttering steps do not give a cloud each.
  const bool turned = Flipped() != playerFlippedLastFrame;
  if (wasRunning && !playerRunning) {
    RestartDust(PlayerStoppedRunning(kRearmDelay));
  } else if (!wasRunning && playerRunning && (readyToSpawnDust || turned)) {
    RestartDust(SpawnDustCloudOnDelay(kDustDelay));
  } else if (wasRunning && playerRunning && turned) {
    RestartDust(SpawnDustCloudOnDelay(kDustDelay));
  }
}

// Stops both the dust and the re-arm sequence, then starts `next`.
void PlayAnimationClips::RestartDust(Sequence next) {
  // Every start goes through here, so at most one of the two runs: one handle serves both.
  StopSequence(dust_);
  dust_ = StartSequence(std::move(next));
}

Sequence PlayAnimationClips::SpawnDustCloudOnDelay(float delay) {
  co_await engine::WaitSeconds(delay);
  // No cloud appears for a run that ended during the delay, and readyToSpawnDust keeps its value.
  if (!playerRunning) co_return;
  readyToSpawnDust = false;
  InstantiateEmitterToThis(kDustEmitter);
}

Sequence PlayAnimationClips::PlayerStoppedRunning(float delay) {
  co_await engine::WaitSeconds(delay);
  if (!playerRunning) readyToSpawnDust = true;
}

void PlayAnimationClips::WannaDoTheSparkle() {
  // Only notes the wish, and only if the player could attack at this moment. OnTick then tests the
  // full set of conditions, including the two global variables.
  const engine::Animator* anim = _anim.get();
  if (!anim) return;
  if (anim->GetFloat("MoveSpeed") <= 0.f && player::StateIsNormal() && !anim->GetBool("Talking") &&
      !anim->GetBool("Sparkling"))
    _wannaDoTheSparkle = true;
}

void PlayAnimationClips::SparkleAttack() {
  // Cleared first, so one request gives one attack.
  _wannaDoTheSparkle = false;
  if (engine::Animator* anim = _anim.get()) {
    anim->SetBool("Sparkling", true);
    anim->Play("s_Glitter");
  }
  InstantiateEmitter(kGlitterEmitter);
  if (!object().activeInHierarchy()) return;
  // The tag carries this component's id, so the check concerns its own timer alone. A call while
  // that timer runs replays animation and glitter but does not prolong the lock.
  const engine::SequenceTag tag = engine::SequenceTag::Int(int64_t(InstanceId()));
  engine::Scheduler& s = engine::Scheduler::Current();
  if (s.IsTagRunning(tag)) return;
  attackRunning_ = true;
  s.StartTagged(SetSparklingToFalse(this, kAttackSeconds), tag, engine::TagMode::Ignore, object().id());
}

// Holds the component through a Ref and looks it up again after the wait, so that EndAttack is
// called only if it is still there.
Sequence PlayAnimationClips::SetSparklingToFalse(Ref<PlayAnimationClips> self, float time) {
  LockLeftRight(true);
  co_await engine::WaitSeconds(time);
  if (PlayAnimationClips* p = self.get()) p->EndAttack();
}

void PlayAnimationClips::EndAttack() {
  attackRunning_ = false;
  if (engine::Animator* anim = _anim.get()) anim->SetBool("Sparkling", false);
  // While the global flag at kMenuOpenPosition is set, movement stays locked, so the end of an
  // attack does not free the player under an open menu.
  if (!player::Vars().GetGlobalBoolAtPosition(kMenuOpenPosition)) LockLeftRight(false);
}

// An attack cut short by deactivation would leave "Sparkling" set (and no
// attack possible again) with movement locked: end it here instead.
void PlayAnimationClips::OnDisable() {
  if (!attackRunning_) return;
  // The timer is stopped before the attack is ended by hand; left running, it would call EndAttack
  // a second time and could release locks set since.
  engine::Scheduler::Current().StopTag(engine::SequenceTag::Int(int64_t(InstanceId())));
  EndAttack();
}

Sequence PlayAnimationClips::DoTheIdle() {
  while (true) {
    // The bounds are fixed and do not follow the length of _animclip, hence the range check below.
    // Indoors the fifth clip is left out. The draw comes before the wait, so a change of
    // playerIndoor counts from the next round.
    const int clipID = engine::Random::Range(0, playerIndoor ? 4 : 5);
    co_await engine::WaitSeconds(double(_SecondsToIdle));
    engine::Animator* anim = _anim.get();
    // Being busy skips the turn and does not postpone it: the loop draws again and waits the full
    // time once more. The wait heads the loop, so each "continue" passes through it.
    if (!anim || !player::StateIsNormal() || anim->GetBool("Dancing") || anim->GetBool("Sparkling") || playerMoving)
      continue;
    if (clipID >= int(_animclip.size())) {
      engine::Log::Error(fmt::format("'{}': PlayAnimationClips has no idle clip {} (the list holds {}).",
                                     object().Path(), clipID, _animclip.size()));
      continue;
    }
    // The clip's name serves as the state name, so the animator needs a state of that name.
    anim->Play(_animclip[size_t(clipID)].name, 0);
  }
}

void PlayAnimationClips::ChangeOrderInLaya(int value) {
  if (engine::SpriteRenderer* r = _spriteRenderer.get()) r->sortingOrder = value;
}

void PlayAnimationClips::ChangeAnimationController() {
  if (engine::Animator* anim = _anim.get()) anim->SetController(_animcontroller.get());
}

void PlayAnimationClips::DanceOnceTriggerTrue() {
  if (engine::Animator* anim = _anim.get()) anim->SetBool("DanceTriggerOnce", true);
}

void PlayAnimationClips::DanceOnceTrigger() {
  if (engine::Animator* anim = _anim.get()) anim->SetBool("DanceTriggerOnce", false);
}

// A negative index is as far out of range as one past the end.
bool PlayAnimationClips::EmitterInRange(int index) const {
  // An empty entry within the list also counts as out of range. Callers rely on this and
  // dereference the entry without a further test.
  if (index >= 0 && index < int(ParticleEmitters.size()) && ParticleEmitters[size_t(index)]) return true;
  engine::Log::Error(kEmitterOutOfRange);
  return false;
}

void PlayAnimationClips::InstantiateEmitter(int index) {
  if (!EmitterInRange(index)) return;
  // The emitter becomes a child of the anchor on the side that matches the sprite's mirroring. An
  // anchor that is not set means no effect and no message.
  engine::Transform* anchor = Flipped() ? EmitterPositionRight.get() : EmitterPositionLeft.get();
  if (!anchor) return;
  engine::Engine::Current().Instantiate(*ParticleEmitters[size_t(index)], &anchor->object());
}

void PlayAnimationClips::InstantiateEmitterToThis(int index) {
  if (!EmitterInRange(index)) return;
  const engine::Template& source = *ParticleEmitters[size_t(index)];
  engine::Engine& e = engine::Engine::Current();
  if (Flipped()) {
    e.Instantiate(source, &object());
    return;
  }
  // For the unflipped sprite the effect is turned half round the vertical axis so that it points
  // the other way. The turn stands on the left of the product, so it is applied after the object's
  // own rotation.
  const engine::Quaternion turn = glm::angleAxis(glm::radians(180.f), engine::Vector3(0.f, 1.f, 0.f));
  e.Instantiate(source, transform().position(), turn * transform().rotation(), &object());
}

// -------------------------------------------------- PlayAnimationClipsBridge

void PlayAnimationClipsBridge::OnCreate() {
  _anim = object().GetComponent<engine::Animator>();
  // Remembered before StopWalking can replace it; ContinueWalking puts this one back.
  if (engine::Animator* anim = _anim.get()) _OriginalController = anim->controller;
  _dialog = player::FindDialog();
  _player = player::FindPlayerCharacter();
  if (!_anim) ReportMissing("animator");
}

void PlayAnimationClipsBridge::StopWalking() {
  if (engine::Animator* anim = _anim.get()) anim->SetController(_animationController.get());
}

void PlayAnimationClipsBridge::ContinueWalking() {
  if (engine::Animator* anim = _anim.get()) anim->SetController(_OriginalController.get());
}

void PlayAnimationClipsBridge::PlayIdleAnimation(float time) { StartSequence(BlinkLoop(time)); }

// The argument sets only the first wait; later rounds use _SecondsToIdle. With 2 and a
// _SecondsToIdle of 5, blinks are tried at 2, 7 and 12 seconds.
Sequence PlayAnimationClipsBridge::BlinkLoop(float time) {
  while (true) {
    co_await engine::WaitSeconds(time);
    time = float(_SecondsToIdle);
    engine::Animator* anim = _anim.get();
    if (!anim) continue;
    const framework::Character* p = _player.get();
    // With a player character known, either its own speech or the dialogue state counts as
    // speaking; the dialogue system is asked only when there is none. No blink is started while
    // she speaks or "Stopped" is set.
    const bool speaking = p ? p->isSpeaking() || framework::DialogueState::Current().CharacterIsSpeaking(&p->object())
                            : player::PlayerIsSpeaking(_dialog.get());
    if (!speaking && !anim->GetBool("Stopped")) anim->SetBool("Blink", true);
  }
}

// ------------------------------------------------------------ registration

VQ_COMPONENT(PlayAnimationClips) {
  t.Field("_animclip", &PlayAnimationClips::_animclip);
  t.Field("_SecondsToIdle", &PlayAnimationClips::_SecondsToIdle);
  t.Field("playerIndoor", &PlayAnimationClips::playerIndoor);
  t.Field("_animcontroller", &PlayAnimationClips::_animcontroller);
  t.Field("EmitterPositionLeft", &PlayAnimationClips::EmitterPositionLeft);
  t.Field("EmitterPositionRight", &PlayAnimationClips::EmitterPositionRight);
  t.Field("ParticleEmitters", &PlayAnimationClips::ParticleEmitters);
  t.Operation("WannaDoTheSparkle", &PlayAnimationClips::WannaDoTheSparkle);
  t.Operation("SparkleAttack", &PlayAnimationClips::SparkleAttack);
  t.Operation("ChangeOrderInLaya", &PlayAnimationClips::ChangeOrderInLaya);
  t.Operation("ChangeAnimationController", &PlayAnimationClips::ChangeAnimationController);
  t.Operation("DanceOnceTriggerTrue", &PlayAnimationClips::DanceOnceTriggerTrue);
  t.Operation("DanceOnceTrigger", &PlayAnimationClips::DanceOnceTrigger);
  t.Operation("InstantiateEmitter", &PlayAnimationClips::InstantiateEmitter);
  t.Operation("InstantiateEmitterToThis", &PlayAnimationClips::InstantiateEmitterToThis);
}

// The controller to return to is not listed, as OnCreate takes it from the animator.
VQ_COMPONENT(PlayAnimationClipsBridge) {
  t.Field("_SecondsToIdle", &PlayAnimationClipsBridge::_SecondsToIdle);
  t.Field("_animationController", &PlayAnimationClipsBridge::_animationController);
  t.Operation("StopWalking", &PlayAnimationClipsBridge::StopWalking);
  t.Operation("ContinueWalking", &PlayAnimationClipsBridge::ContinueWalking);
  t.Operation("PlayIdleAnimation", &PlayAnimationClipsBridge::PlayIdleAnimation);
}

}  // namespace game
