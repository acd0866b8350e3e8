/*
 * Sets up and varies a scene's sound through separate components driven by engine callbacks. The
 * mixer component works from one table of member pointers, which loading, transitions and field
 * registration all walk. The two pitch components advance a value in their ticks and write the
 * pitch to an audio source, while the remaining two act at set moments: one saves a setting and
 * restores it when disabled, the other stops sounds on creation.
 */
#include "src/audio/mixer_snapshots.h"

#include <glm/common.hpp>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/time.h"
#include "platform/framework/options.h"
#include "platform/framework/sounds.h"
#include "src/shell/foundation/foundation.h"

namespace game {

using engine::Ref;
using engine::Sequence;
using S = SnapShotTransitions;

// ------------------------------------------------------ SnapShotTransitions

// The three sub-mixes are all loaded from "Mixer/Dx Sub Mix", as the game's
// resources name them; the references are only kept, never read.
const S::Group S::GROUPS[19] = {
    {&S::_dxSubMixSnap, &S::_dxSubMix, "Mixer/Dx Sub Mix", &S::_DXTransitionTime},
    {&S::_fxSubMixSnap, &S::_fxSubMix, "Mixer/Dx Sub Mix", &S::_FXTransitionTime},
    {&S::_mxSubMixSnap, &S::_mxSubMix, "Mixer/Dx Sub Mix", &S::_MXTransitionTime},
    {&S::_TovelandraSnap, &S::_TovelandraMX, "Mixer/Tovelandra", &S::_DXTransitionTime},
    {&S::_VozadSnap, &S::_VozadMX, "Mixer/Vozad", &S::_DXTransitionTime},
    {&S::_Amb1Snap, &S::_Amb1MX, "Mixer/Amb 1", &S::_FXTransitionTime},
    {&S::_Amb2Snap, &S::_Amb2MX, "Mixer/Amb 2", &S::_FXTransitionTime},
    {&S::_CreaturesSnap, &S::_CreaturesMX, "Mixer/Creatures", &S::_FXTransitionTime},
    {&S::_DoorsSnap, &S::_DoorsMX, "Mixer/Doors", &S::_FXTransitionTime},
    {&S::_FoleySnap, &S::_FoleyMX, "Mixer/Foley", &S::_FXTransitionTime},
    {&S::_FootstepsSnap, &S::_FootstepsMX, "Mixer/Footsteps", &S::_FXTransitionTime},
    {&S::_GenericCloseupSnap, &S::_GenericCloseupMX, "Mixer/Generic Closeup", &S::_FXTransitionTime},
    {&S::_ImpactsSnap, &S::_ImpactsMX, "Mixer/Impacts", &S::_FXTransitionTime},
    {&S::_ItemCloseUpsSnap, &S::_ItemCloseUpsMX, "Mixer/Item Closeup", &S::_FXTransitionTime},
    {&S::_RisersAndSubsSnap, &S::_RisersAndSubsMX, "Mixer/Risers and Subs", &S::_FXTransitionTime},
    {&S::_SFXSnap, &S::_SFXMX, "Mixer/sfx", &S::_FXTransitionTime},
    {&S::_VehiclesSnap, &S::_VehiclesMX, "Mixer/Vehicles", &S::_FXTransitionTime},
    {&S::_DieGeticSnap, &S::_DieGeticMX, "Mixer/Diegetic", &S::_FXTransitionTime},
    {&S::_NonDieGeticSnap, &S::_NonDieGeticMX, "Mixer/Non-Diegetic", &S::_FXTransitionTime},
};

void SnapShotTransitions::OnFirstTick() {
  for (const Group& g : GROUPS) this->*g.mixer = engine::AudioMixer::Load(g.path);
  ChangeSnaps();
}

void SnapShotTransitions::ChangeSnaps() {
  // The member pointers are resolved on this instance. Rows may share a time field: a change to
  // _FXTransitionTime before a later call alters every row that names it. The mixer reference
  // plays no part here.
  for (const Group& g : GROUPS)
    if (engine::AudioMixerSnapshot* snapshot = (this->*g.snapshot).get()) snapshot->TransitionTo(this->*g.time);
}

// -------------------------------------------------- FadeMusicDuringDialogue

void FadeMusicDuringDialogue::OnFirstTick() {
  // Without a "GameEngine" object dialog is left empty, and the volume is still saved.
  engine::SceneObject* engineObject = engine::Engine::Current().Find("GameEngine");
  dialog = engineObject ? engineObject->GetComponent<framework::Dialog>() : nullptr;
  _defaultMusicvol = framework::Settings::Current().defaultMusicVolume;
  read_ = true;
}

// Disabled before its first tick it has read nothing, so it writes nothing.
void FadeMusicDuringDialogue::OnDisable() {
  // Any change made to the setting since the first tick is overwritten here.
  if (read_) framework::Settings::Current().defaultMusicVolume = _defaultMusicvol;
}

// ------------------------------------------------------------ FadeDownPitch

void FadeDownPitch::OnFirstTick() { StartSequence(FindSource()); }

// Until the wait is over aud is empty, so OnTick moves val without writing it. With val 0.5, speed
// 0.5 and fade off, val is already about 0.75 at normal time speed when the pitch is first set. If
// no source is found, aud stays empty and nothing is reported.
Sequence FadeDownPitch::FindSource() {
  co_await engine::WaitSeconds(0.5);
  if (!isCabin) {
    aud = object().GetComponent<engine::AudioSource>();
    co_return;
  }
  engine::SceneObject* cabin = engine::Engine::Current().Find(CABIN_MUSIC);
  aud = cabin ? cabin->GetComponent<engine::AudioSource>() : nullptr;
}

void FadeDownPitch::OnTick() {
  // The limit is tested before the step, so the last step may carry val slightly past 0 or 1. The
  // pitch is written every tick, which overrides other changes to it on this source.
  const float step = speed * engine::Time::DeltaTime();
  if (fade && val > 0.f) val -= step;
  if (!fade && val < 1.f) val += step;
  if (engine::AudioSource* source = aud.get()) source->pitch = val;
}

// ------------------------------------------------------ MadnessPitcherMusic

float MadnessPitcherMusic::t = 0.f;

// t is static and would keep its value across an engine reset, starting the next run in mid-swing.
// The constant exists only so that its initializer registers the hook.
[[maybe_unused]] static const bool kSwingReset = [] {
  engine::Engine::AddResetHook(&MadnessPitcherMusic::ResetSwing);
  return true;
}();

void MadnessPitcherMusic::OnFirstTick() {
  val = engine::Random::Range(min, max);
  aud = object().GetComponent<engine::AudioSource>();
  if (!aud) ReportMissing("audio source");
}

void MadnessPitcherMusic::OnTick() {
  engine::AudioSource* source = aud.get();
  // While off, the pitch is held at 1 and this instance leaves t and fade alone, so the swing goes
  // on from where it stopped unless another instance has moved t.
  if (!makeStuffHappen) {
    if (source) source->pitch = 1.f;
    return;
  }
  // With min 0.8, max 1.2, fade off and t 0.25 the pitch is 1.2 - 0.4 x 0.25 = 1.1. Flipping fade
  // as t returns to 0 makes the next swing begin at the end this one reached.
  const float from = fade ? min : max;
  const float to = fade ? max : min;
  if (source) source->pitch = glm::mix(from, to, t);
  // Two running instances with speed 0.5 fill t in about 1 second instead of 2, as both add to it.
  t += speed * engine::Time::DeltaTime();
  if (t > 1.f) {
    fade = !fade;
    t = 0.f;
  }
}

// -------------------------------------------------- PersistentSoundDisabler

void PersistentSoundDisabler::OnCreate() {
  // Done at creation, so a sound that appears later is not touched.
  for (framework::Sound* sound : engine::Engine::Current().FindComponents<framework::Sound>())
    if (sound->surviveSceneChange) sound->Stop();
}

// ------------------------------------------------------------- registration

VQ_COMPONENT(SnapShotTransitions) {
  static constexpr const char* kSnapshotNames[19] = {
      "_dxSubMixSnap",   "_fxSubMixSnap",     "_mxSubMixSnap",  "_TovelandraSnap",     "_VozadSnap",
      "_Amb1Snap",       "_Amb2Snap",         "_CreaturesSnap", "_DoorsSnap",          "_FoleySnap",
      "_FootstepsSnap",  "_GenericCloseupSnap", "_ImpactsSnap", "_ItemCloseUpsSnap",   "_RisersAndSubsSnap",
      "_SFXSnap",        "_VehiclesSnap",     "_DieGeticSnap",  "_NonDieGeticSnap"};
  // Name i is bound to the snapshot field of row i, so the names must stay in the order of GROUPS;
  // otherwise one group's authored snapshot would land in another's field.
  for (size_t i = 0; i < 19; ++i) t.Field(kSnapshotNames[i], S::GROUPS[i].snapshot);
  t.Field("_DXTransitionTime", &S::_DXTransitionTime);
  t.Field("_FXTransitionTime", &S::_FXTransitionTime);
  t.Field("_MXTransitionTime", &S::_MXTransitionTime);
  t.Operation("ChangeSnaps", &S::ChangeSnaps);
}

// No fields to author: dialog and the saved volume are both filled at first tick.
VQ_COMPONENT(FadeMusicDuringDialogue) {}

VQ_COMPONENT(FadeDownPitch) {
  t.Field("fade", &FadeDownPitch::fade);
  t.Field("val", &FadeDownPitch::val);
  t.Field("speed", &FadeDownPitch::speed);
  t.Field("isCabin", &FadeDownPitch::isCabin);
  t.Operation("FadeDown", &FadeDownPitch::FadeDown);
  t.Operation("FadeUp", &FadeDownPitch::FadeUp);
}

// In this block t is the registration object, not the static swing progress, which is not exposed
// as a field.
VQ_COMPONENT(MadnessPitcherMusic) {
  t.Field("min", &MadnessPitcherMusic::min);
  t.Field("max", &MadnessPitcherMusic::max);
  t.Field("speed", &MadnessPitcherMusic::speed);
  t.Field("fade", &MadnessPitcherMusic::fade);
  t.Field("makeStuffHappen", &MadnessPitcherMusic::makeStuffHappen);
  t.Operation("MakeStuffDoStuff", &MadnessPitcherMusic::MakeStuffDoStuff);
}

VQ_COMPONENT(PersistentSoundDisabler) {}

}  // namespace game
