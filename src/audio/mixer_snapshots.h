#pragma once
// The scene's mix and music: every mixer group moved to the scene's
// snapshot (SnapShotTransitions); the framework's default music volume kept
// across a scene (FadeMusicDuringDialogue); pitch slid down to 0 or up to 1
// (FadeDownPitch) or swung between two values (MadnessPitcherMusic); and the
// framework sounds carried over from the previous scene stopped
// (PersistentSoundDisabler).

#include "platform/engine/audio/audio.h"
#include "platform/engine/core/component.h"
#include "platform/framework/dialogue.h"

namespace game {

class SnapShotTransitions : public engine::Component {
 public:
  // authored: the snapshot of each group and three transition times (seconds)
  engine::Ref<engine::AudioMixerSnapshot> _dxSubMixSnap, _fxSubMixSnap, _mxSubMixSnap, _TovelandraSnap, _VozadSnap,
      _Amb1Snap, _Amb2Snap, _CreaturesSnap, _DoorsSnap, _FoleySnap, _FootstepsSnap, _GenericCloseupSnap, _ImpactsSnap,
      _ItemCloseUpsSnap, _RisersAndSubsSnap, _SFXSnap, _VehiclesSnap, _DieGeticSnap, _NonDieGeticSnap;
  float _DXTransitionTime = 0.f, _FXTransitionTime = 0.f, _MXTransitionTime = 0.f;

  // run-time: the mixers, loaded from the resources at first tick and kept
  engine::Ref<engine::AudioMixer> _dxSubMix, _fxSubMix, _mxSubMix, _TovelandraMX, _VozadMX, _Amb1MX, _Amb2MX,
      _CreaturesMX, _DoorsMX, _FoleyMX, _FootstepsMX, _GenericCloseupMX, _ImpactsMX, _ItemCloseUpsMX,
      _RisersAndSubsMX, _SFXMX, _VehiclesMX, _DieGeticMX, _NonDieGeticMX;

  void OnFirstTick() override;
  // Starts each group's transition to its snapshot, in table order; an empty
  // snapshot field leaves its group alone.
  void ChangeSnaps();

  struct Group {
    engine::Ref<engine::AudioMixerSnapshot> SnapShotTransitions::*snapshot;
    engine::Ref<engine::AudioMixer> SnapShotTransitions::*mixer;
    const char* path;
    float SnapShotTransitions::*time;
  };
  static const Group GROUPS[19];
};

class FadeMusicDuringDialogue : public engine::Component {
 public:
  engine::Ref<framework::Dialog> dialog;  // that of "GameEngine", found at first tick; kept
  float _defaultMusicvol = 0.f;           // the settings' default music volume at first tick

  void OnFirstTick() override;
  // Puts the default music volume read at first tick back.
  void OnDisable() override;

 private:
  bool read_ = false;  // first tick has run: there is a volume to put back
};

class FadeDownPitch : public engine::Component {
 public:
  static constexpr const char* CABIN_MUSIC = "future fox music";

  engine::Ref<engine::AudioSource> aud;  // found 0.5 s after first tick
  bool fade = false;                     // true: sliding down, false: up
  float val = 0.5f;                      // the pitch now
  float speed = 0.5f;                    // pitch per scaled second
  bool isCabin = false;                  // the source of "future fox music" instead of the own one

  void OnFirstTick() override;
  void OnTick() override;
  void FadeDown() { fade = true; }
  void FadeUp() { fade = false; }

 private:
  engine::Sequence FindSource();
};

class MadnessPitcherMusic : public engine::Component {
 public:
  // The progress of the current swing, shared by every instance for the
  // whole run: each one advances it in its own tick. Cleared by an engine
  // reset hook.
  static float t;
  static void ResetSwing() { t = 0.f; }

  engine::Ref<engine::AudioSource> aud;  // own, at first tick
  float min = 0.f, max = 0.f;            // the two pitches
  float speed = 0.5f;                    // swing progress per scaled second
  bool fade = false;                     // direction of the swing
  bool makeStuffHappen = false;          // the swing runs only while true
  float val = 0.5f;                      // drawn at first tick; kept, not used for the pitch

  void OnFirstTick() override;
  void OnTick() override;
  void MakeStuffDoStuff() { makeStuffHappen = !makeStuffHappen; }
};

class PersistentSoundDisabler : public engine::Component {
 public:
  // Stops every framework sound on an active object that survives scene changes.
  void OnCreate() override;
};

}  // namespace game
