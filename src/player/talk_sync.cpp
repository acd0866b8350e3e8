/*
 * Picks and steers animator states from speech, movement and timers, in small components that work
 * on their own object's animator or on one they look up. Those tied to speech read the dialogue
 * state as they tick and act once the player stops speaking. In TalkSync, operations called from
 * the clip drive the loop: TotalFrames has to come first, since it supplies the frame count and
 * speed, LoopEnd gives the turning frame, and CheckStart and CheckEnd then flip the sign of
 * "SpeedChanger" until the late tick lets the clip run out. The blocks at the end register fields
 * and operations by name.
 */
#include "src/player/talk_sync.h"

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/variables.h"
#include "platform/input/input_system.h"
#include "src/player/player_common.h"
#include "src/shell/foundation/foundation.h"

// The field list of the element type behind IdleStateHandler's "IdleStates" field; a member added
// to the struct needs its own line here to be part of the record.
VQ_RECORD_FIELDS(game::IdleState) {
  r.Field("animations", &game::IdleState::animations);
  r.Field("minTime", &game::IdleState::minTime);
  r.Field("maxTime", &game::IdleState::maxTime);
}

namespace game {

// ------------------------------------------------------------ PlayAnimations

void PlayAnimations::OnCreate() {
  dialog = player::FindDialog();
  player = player::FindPlayerCharacter();
  _anim = object().GetComponent<engine::Animator>();
  // Only the animator is reported, because OnTick can do nothing without it. A null player or
  // dialog is tolerated: OnTick then compares the speaker's name instead of the character.
  if (!_anim) ReportMissing("animator");
}

// The variable counts in three scenes only: "Bridge" with 0 gives "Walktalk" and with 1
// "TalkToVozad_R", while "TheField" with 0 gives "RunTalk". Scenes not listed fall through to the
// standing talk.
const char* PlayAnimations::TalkStateFor(const std::string& scene, int local1) {
  if (scene == "BeforePark" || scene == "ToCemetary" || scene == "ToCarnival") return "Walktalk";
  if (scene == "BeforeCabin" || scene == "Bridge") return local1 == 0 ? "Walktalk" : "TalkToVozad_R";
  if (scene == "TheField") return local1 == 0 ? "RunTalk" : "TalkToVozad_R";
  return "TalkToVozad_R";
}

void PlayAnimations::OnTick() {
  engine::Animator* anim = _anim.get();
  if (!anim) return;
  const bool speaking = player ? framework::DialogueState::Current().CharacterIsSpeaking(&player->object())
                               : player::PlayerIsSpeaking(dialog.get());
  if (speaking) {
    // Whatever plays on layer 0 is left to finish first. Once the talk clip itself reaches 1 it is
    // started again from 0, which keeps it going for as long as she speaks.
    if (anim->NormalizedTime(0) < 1.f) return;
    const std::string& scene = engine::Engine::Current().ActiveSceneName();
    // Has to list the same scenes in which TalkStateFor looks at local1; a scene missing here is
    // passed 0 whatever its variable holds.
    const bool readsLocal = scene == "BeforeCabin" || scene == "Bridge" || scene == "TheField";
    anim->Play(TalkStateFor(scene, readsLocal ? player::Vars().GetLocalInt(1) : 0), 0, 0.f);
  } else if (anim->IsCurrentState(0, "TalkToVozad_R")) {
    anim->Play("Blink_R", 0, 0.f);
  }
}

void PlayAnimations::PlayStandardTalk() {
  if (engine::Animator* a = _anim.get()) a->Play("TalkToVozad_R", 0, 0.f);
}
void PlayAnimations::PlayWalkTalk() {
  if (engine::Animator* a = _anim.get()) a->Play("Walktalk", 0, 0.f);
}
void PlayAnimations::PlayRunTalk() {
  if (engine::Animator* a = _anim.get()) a->Play("RunTalk", 0, 0.f);
}

// ---------------------------------------------------------- PlayIdleMations

void PlayIdleMations::OnFirstTick() {
  anim_ = object().GetComponent<engine::Animator>();
  // Gives the first blink a full wait; with timeAmount still at 0 the next OnTick would try to
  // blink at once.
  Draw();
}

void PlayIdleMations::Draw() {
  // The range is in countdown units, not seconds: a draw of 30 drained at speed 5 lasts 6 seconds.
  // timer keeps the drawn value while timeAmount runs down.
  timer = engine::Random::Range(min, max);
  timeAmount = timer;
}

void PlayIdleMations::OnTick() {
  if (timeAmount > 0.f) {
    timeAmount -= speed * engine::Time::DeltaTime();
    return;
  }
  // Drawn before the test, so a blink skipped because the current clip is unfinished waits for
  // another whole countdown and is not retried on the next tick.
  Draw();
  if (const engine::Animator* a = anim_.get(); a && a->NormalizedTime(0) >= 1.f) PlayBlink();
}

void PlayIdleMations::PlayBlink() {
  engine::Animator* a = anim_.get();
  if (!a) return;
  // Checked here and not in OnTick, so the moving states are also protected when the registered
  // operation is called directly.
  for (const char* busy : {"AutoRun", "AutoWalk", "RunDetermined_R", "Walkhappy_R"})
    if (a->IsCurrentState(0, busy)) return;
  a->Play("Blink_R", 0, 0.f);
}

// --------------------------------------------------------- IdleStateHandler

void IdleStateHandler::OnEnable() {
  animator = object().GetComponentInChildren<engine::Animator>();
  // Takes over the pose the animator already has, so that currentState and "Pose" agree after
  // enabling.
  if (engine::Animator* a = animator.get()) currentState = a->GetInteger("Pose");
}

// The pose `currentState` names; a handler without poses, or a pose out of
// range, writes one line and idles without poses.
const IdleState* IdleStateHandler::Pose() {
  // The size is cast to int so that a negative pose compares as negative and is rejected; with
  // three poses, 0 to 2 pass.
  if (currentState >= 0 && currentState < int(IdleStates.size())) {
    ForgetReport("pose");
    return &IdleStates[size_t(currentState)];
  }
  ReportOnce("pose", fmt::format("'{}': IdleStateHandler has no pose {} (it has {}).", object().Path(), currentState,
                                 IdleStates.size()));
  return nullptr;
}

void IdleStateHandler::OnFirstTick() {
  const float now = player::Now();
  stateStartTime = lastAnimationEndTime = now;
  if (const IdleState* pose = Pose()) stateDuration = engine::Random::Range(pose->minTime, pose->maxTime);
  untilNextAnimation = engine::Random::Range(minAnimationFreq, maxAnimationFreq);
  animator = object().GetComponentInChildren<engine::Animator>();
}

void IdleStateHandler::PickPose(float now) {
  // Needs at least one pose, which OnTick ensures by calling this only after Pose() returned one.
  // The same pose can be drawn again, and then simply gets a new start time and duration.
  currentState = engine::Random::Range(0, int(IdleStates.size()));
  if (engine::Animator* a = animator.get()) a->SetInteger("Pose", currentState);
  stateStartTime = now;
  const IdleState& pose = IdleStates[size_t(currentState)];
  stateDuration = engine::Random::Range(pose.minTime, pose.maxTime);
}

void IdleStateHandler::OnTick() {
  engine::Animator* a = animator.get();
  if (!a) return;
  const float now = player::Now();
  const bool idleParameter = a->GetBool("Idle");
  // idle marks a wait in progress. It is set when "Idle" is true and no wait is running, and
  // cleared when an animation falls due, so the next wait starts on the first later tick that
  // finds "Idle" true.
  if (idleParameter && !idle) {
    lastAnimationEndTime = now;
    untilNextAnimation = engine::Random::Range(minAnimationFreq, maxAnimationFreq);
    idle = true;
  }
  if (!(idleParameter && idle)) return;
  const IdleState* pose = Pose();
  if (!pose) return;
  // A pose with maxTime 0 stays for good. Otherwise one begun at 10 with a duration of 5 is
  // replaced on the first tick after 15.
  if (pose->maxTime != 0.f && now > stateStartTime + stateDuration) {
    PickPose(now);
    // currentState has just changed, so the pointer must follow or the animation below would come
    // from the old pose.
    pose = &IdleStates[size_t(currentState)];
  }
  if (now <= lastAnimationEndTime + untilNextAnimation) return;
  // Cleared before the checks that can fail, so a pose without animations logs one error per wait
  // instead of one on every tick.
  idle = false;
  if (pose->animations.empty()) {
    engine::Log::Error(fmt::format("'{}': IdleStateHandler pose {} has no animations.", object().Path(), currentState));
    return;
  }
  const std::string& name = ListExtensions::GetRandom(pose->animations);
  if (a->HasState(0, name))
    a->CrossFade(name, 0.f, 0);
  else
    engine::Log::Error("Missing animation state for: " + name);
}

// Barks only while this object has an active, enabled sprite renderer. An empty entry in the list,
// if drawn, stays silent.
void IdleStateHandler::Barkinator() {
  const engine::SpriteRenderer* r = object().GetComponent<engine::SpriteRenderer>();
  if (!r || !r->IsActiveAndEnabled()) return;
  if (_BarkSounds.empty()) {
    ReportMissing("bark sounds");
    return;
  }
  if (const engine::Template* t = ListExtensions::GetRandom(_BarkSounds).get()) engine::Engine::Current().Instantiate(*t);
}

// ---------------------------------------------------- TurnCharacterWhenIdle

void TurnCharacterWhenIdle::OnFirstTick() {
  if (!Character) Character = object().GetComponent<framework::Character>();
}

void TurnCharacterWhenIdle::OnTick() {
  framework::Character* c = Character.get();
  if (!c) return;
  // TimeToTurn is a deadline on the game clock, and any movement resets it. With TurnDelay 2,
  // standing still from 10 sets it to 12; after that LookRight is called on every tick until the
  // character moves.
  if (c->moveSpeed() > 0.f) {
    TimeToTurn = -1.f;
  } else if (TimeToTurn < 0.f) {
    TimeToTurn = player::Now() + TurnDelay;
  } else if (TimeToTurn < player::Now()) {
    c->LookRight();
  }
}

// ------------------------------------------------------------------ TalkSync

void TalkSync::OnCreate() {
  dialog = player::FindDialog();
  _anim = object().GetComponent<engine::Animator>();
  if (engine::Animator* a = _anim.get()) _autoWalking = a->GetBool("AutoWalking");
  else ReportMissing("animator");
}

// _animSpeed is 0 until this runs, so a CheckStart before it would write 0 to "SpeedChanger".
// CheckStart is virtual, so a subclass's version runs here too.
void TalkSync::TotalFrames(int n) {
  totalFrames = n;
  if (const engine::Animator* a = _anim.get()) _animSpeed = a->speed;
  GetName();
  CheckStart();
}

void TalkSync::LoopEnd(int n) { loopEnd = n; }

void TalkSync::GetName() {
  if (const engine::Animator* a = _anim.get()) _animClipname = a->CurrentClipName(0);
  // Arms OnLateTick, which does nothing until a clip has called in.
  _talking = true;
}

void TalkSync::CheckStart() {
  if (engine::Animator* a = _anim.get()) a->SetFloat("SpeedChanger", _animSpeed);
  GetName();
}

// The loop's end as a share of the clip, in floating point (whole frames
// divided as integers would give 0); a clip without a frame count keeps the last value.
bool TalkSync::LoopEndTime() {
  // A loopEnd of 30 in a clip of 120 frames gives 0.25, the point OnLateTick jumps to.
  if (totalFrames == 0) {
    engine::Log::Error(fmt::format("'{}': {} has no frame count for '{}'.", object().Path(), TypeName(), _animClipname));
    return false;
  }
  _animTime = float(loopEnd) / float(totalFrames);
  return true;
}

void TalkSync::CheckEnd() {
  // Without speech audio, or with another speaker, the speed stays as it is and the clip runs on
  // past the loop's end.
  if (!player::SpeechAudioPlaying(dialog.get()) || !player::PlayerIsSpeaking(dialog.get())) return;
  if (!LoopEndTime()) return;
  // The negative speed sends the clip back towards CheckStart, which makes it positive again. An
  // auto-walking character is never reversed here.
  if (engine::Animator* a = _anim.get(); a && !_autoWalking) a->SetFloat("SpeedChanger", -_animSpeed);
}

void TalkSync::OnLateTick() {
  if (!_talking || player::PlayerIsSpeaking(dialog.get())) return;
  // Cleared before any early return, so each end of speech is handled once.
  _talking = false;
  engine::Animator* a = _anim.get();
  if (!a) return;
  if (WalksOn()) {
    // The walk state takes over at the talk clip's normalized time, so the movement carries on
    // from the same phase instead of restarting.
    _animTime = a->NormalizedTime(0);
    a->Play("w_Normal", 0, _animTime);
    return;
  }
  if (!LoopEndTime()) return;
  // Speech may end while the clip is running backwards, so the speed is made positive before the
  // jump to the loop's end; the rest of the clip then plays forwards.
  a->SetFloat("SpeedChanger", _animSpeed);
  a->Play(_animClipname, 0, _animTime);
}

// The base step comes first and writes to the animator held so far; the refresh after it means
// "AutoWalking" is read again at each loop start, not just in OnCreate.
void AutoPlayTalkAnimations::CheckStart() {
  TalkSync::CheckStart();
  GetThatAnimator();
}

void AutoPlayTalkAnimations::GetThatAnimator() {
  _anim = object().GetComponent<engine::Animator>();
  if (const engine::Animator* a = _anim.get()) _autoWalking = a->GetBool("AutoWalking");
}

void FallingTovelandra::OnTick() {
  const float h = ::input::InputSystem::Current().Engine().Axis("Horizontal");
  engine::Vector3 p = transform().position();
  p.x += h * _moveSpeed * engine::Time::DeltaTime();
  // Pins the object to z 0 on every tick, while y is left to whatever else moves it. At full axis,
  // speed 1 and a 0.02 second tick, x changes by 0.02.
  p.z = 0.f;
  transform().SetPosition(p);
}

// ----------------------------------------------------- PlayingWithThemDolls

void PlayingWithThemDolls::OnFirstTick() {
  _anim = object().GetComponent<engine::Animator>();
  if (const engine::Animator* a = _anim.get()) _animSpeed = a->speed;
}

void PlayingWithThemDolls::OnLateTick() {
  engine::Animator* a = _anim.get();
  // Rewritten on each late tick outside talking, so a reversal made by EndPoint does not outlast
  // "Talking".
  if (a && !a->GetBool("Talking")) a->SetFloat("SpeedChanger", _animSpeed);
}

void PlayingWithThemDolls::RevealDovaze() {
  if (framework::Cutscene* c = _RevealDovaze.get()) c->Run();
}
void PlayingWithThemDolls::ChangeToPlayer() {
  if (framework::Cutscene* c = _PlayerSwitch.get()) c->Run();
}
void PlayingWithThemDolls::ChangeVariableToDoll() { player::Vars().SetLocalBool(8, true); }
void PlayingWithThemDolls::SetTalkingTrue() {
  if (engine::Animator* a = _anim.get()) a->SetBool("Talking", true);
}
void PlayingWithThemDolls::StartPoint() {
  if (engine::Animator* a = _anim.get(); a && a->GetBool("Talking")) a->SetFloat("SpeedChanger", _animSpeed);
}
void PlayingWithThemDolls::EndPoint() {
  // Pairs with StartPoint as TalkSync's CheckEnd does with CheckStart, but the "Talking" parameter
  // decides, not the dialogue.
  if (engine::Animator* a = _anim.get(); a && a->GetBool("Talking")) a->SetFloat("SpeedChanger", -_animSpeed);
}

// -------------------------------------------------------------- TriggerVade

void TriggerVade::OnFirstTick() {
  engine::SceneObject* vade = engine::Engine::Current().Find("Vade");
  // The lookup replaces any value set through the registered field, with null when the scene has
  // no "Vade"; both operations then do nothing.
  _VadeAnim = vade ? vade->GetComponent<engine::Animator>() : nullptr;
}

void TriggerVade::VadeTrigger() {
  if (engine::Animator* a = _VadeAnim.get()) a->Play("Grabbed", 0);
}

void TriggerVade::VadeSyncTovelandra() {
  if (engine::Animator* a = _VadeAnim.get()) a->Play("GrabbedLoop", 0, -1.f);
}

// ------------------------------------------------------------ KidnapperBird

void KidnapperBird::OnCreate() { dialog = player::FindDialog(); }

// Looked up on every call, so a change of birda takes effect at once; callers must handle null.
engine::Animator* KidnapperBird::BirdAnimator() const {
  const engine::SceneObject* bird = birda.get();
  return bird ? bird->GetComponentInChildren<engine::Animator>(true) : nullptr;
}

void KidnapperBird::SyncAnimations() {
  if (engine::Animator* a = BirdAnimator()) a->Play("Flying", 0, 0.f);
  // Local variable 3 is cleared as the bird's flight restarts, and CanTalk sets it again.
  player::Vars().SetLocalBool(3, false);
}

void KidnapperBird::CanTalk() { player::Vars().SetLocalBool(3, true); }

void KidnapperBird::OnLateTick() {
  // _talking remembers that speech was seen, so the code below runs once when it ends and not on
  // every silent tick.
  if (!_talking) {
    _talking = player::PlayerIsSpeaking(dialog.get());
    if (!_talking) return;
  }
  if (player::PlayerIsSpeaking(dialog.get())) return;
  engine::Animator* own = object().GetComponent<engine::Animator>();
  // Both animators get the same time: if this object's clip is at 0.4, "Blink" and the bird's
  // "Flying" both start at 0.4. Without an animator of its own, the bird starts at 0.
  _animTime = own ? own->NormalizedTime(0) : 0.f;
  if (own) own->Play("Blink", 0, _animTime);
  if (engine::Animator* bird = BirdAnimator()) bird->Play("Flying", 0, _animTime);
  _talking = false;
}

// ------------------------------------------------------------ registration

namespace {
// Shared by the TalkSync subclasses, which inherit these operations. A new subclass has to call it
// in its own block, or its clips cannot reach them by name. CheckStart still dispatches virtually
// through the member pointer.
template <class T>
void TalkSyncOperations(engine::TypeBuilder<T>& t) {
  t.Operation("TotalFrames", &T::TotalFrames);
  t.Operation("LoopEnd", &T::LoopEnd);
  t.Operation("CheckStart", &T::CheckStart);
  t.Operation("CheckEnd", &T::CheckEnd);
  t.Operation("GetName", &T::GetName);
}
}  // namespace

VQ_COMPONENT(PlayAnimations) {
  t.Operation("PlayStandardTalk", &PlayAnimations::PlayStandardTalk);
  t.Operation("PlayWalkTalk", &PlayAnimations::PlayWalkTalk);
  t.Operation("PlayRunTalk", &PlayAnimations::PlayRunTalk);
}

VQ_COMPONENT(PlayIdleMations) { t.Operation("PlayBlink", &PlayIdleMations::PlayBlink); }

// Only the authored values are registered; the run-time state is filled by OnEnable and the ticks.
VQ_COMPONENT(IdleStateHandler) {
  t.Field("minAnimationFreq", &IdleStateHandler::minAnimationFreq);
  t.Field("maxAnimationFreq", &IdleStateHandler::maxAnimationFreq);
  t.Field("_BarkSounds", &IdleStateHandler::_BarkSounds);
  t.Field("IdleStates", &IdleStateHandler::IdleStates);
  t.Operation("Barkinator", &IdleStateHandler::Barkinator);
}

VQ_COMPONENT(TurnCharacterWhenIdle) {
  t.Field("Character", &TurnCharacterWhenIdle::Character);
  t.Field("TurnDelay", &TurnCharacterWhenIdle::TurnDelay);
}

VQ_COMPONENT(AutoPlayTalkAnimations) {
  TalkSyncOperations(t);
  t.Operation("GetThatAnimator", &AutoPlayTalkAnimations::GetThatAnimator);
}

VQ_COMPONENT(SecretTovelandraTalks) { TalkSyncOperations(t); }

VQ_COMPONENT(FallingTovelandra) {
  t.Field("_moveSpeed", &FallingTovelandra::_moveSpeed);
  TalkSyncOperations(t);
}

VQ_COMPONENT(PlayingWithThemDolls) {
  t.Field("_RevealDovaze", &PlayingWithThemDolls::_RevealDovaze);
  t.Field("_PlayerSwitch", &PlayingWithThemDolls::_PlayerSwitch);
  t.Operation("RevealDovaze", &PlayingWithThemDolls::RevealDovaze);
  t.Operation("ChangeToPlayer", &PlayingWithThemDolls::ChangeToPlayer);
  t.Operation("ChangeVariableToDoll", &PlayingWithThemDolls::ChangeVariableToDoll);
  t.Operation("SetTalkingTrue", &PlayingWithThemDolls::SetTalkingTrue);
  t.Operation("StartPoint", &PlayingWithThemDolls::StartPoint);
  t.Operation("EndPoint", &PlayingWithThemDolls::EndPoint);
}

VQ_COMPONENT(TriggerVade) {
  t.Field("_VadeAnim", &TriggerVade::_VadeAnim);
  t.Operation("VadeTrigger", &TriggerVade::VadeTrigger);
  t.Operation("VadeSyncTovelandra", &TriggerVade::VadeSyncTovelandra);
}

VQ_COMPONENT(KidnapperBird) {
  t.Field("birda", &KidnapperBird::birda);
  t.Operation("SyncAnimations", &KidnapperBird::SyncAnimations);
  t.Operation("CanTalk", &KidnapperBird::CanTalk);
}

}  // namespace game
