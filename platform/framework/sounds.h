#pragma once
// Framework sounds: an engine AudioSource driven by the story, with fades,
// looping and a choice to outlive the scene.
//
// A Sound plays through its AudioSource (authored, or the first one on its
// object). Fades run on the real clock (unscaled seconds), as playback does,
// so a pause or slow motion never holds a fade. The source's volume is
// relativeVolume x the fade x the player's volume for the sound's type
// (Options). A sound that survives scene
// changes keeps its root object (and what is under it) across them; when a
// later scene brings another surviving sound of the same object name, the
// newcomer is dropped and the one already playing carries on.

#include "platform/engine/audio/audio.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"

namespace framework {

enum class SoundType { SFX, Music, Speech };

class Sound : public engine::Component {
 public:
  // authored
  engine::Ref<engine::AudioSource> audioSource;  // empty: the first AudioSource on this object
  SoundType soundType = SoundType::SFX;
  float relativeVolume = 1.f;       // 0..1: the volume it plays at; fades go from and to it
                                    // (times the player's volume for soundType)
  bool loop = false;                // Play and FadeIn loop the clip
  bool surviveSceneChange = false;  // kept across scene changes (taken at creation)

  // --- operations
  void Play();                  // from the start, at relativeVolume
  void Stop();                  // at once; ends a fade
  void FadeIn(float seconds);   // from silence up to relativeVolume (a playing sound rises from where it is)
  void FadeOut(float seconds);  // down to silence, then stops; 0 or less: stops at once
  void SetLoop(bool looping) { loop = looping; }

  bool IsPlaying() const;
  bool IsFading() const { return fade_.seconds > 0.f; }
  bool IsFadingOut() const { return IsFading() && fade_.to <= 0.f; }
  float currentVolume() const;  // what the source plays at now, 0..1
  engine::AudioSource* source() const;

  // --- ticks
  void OnCreate() override;
  void OnTick() override;
  void OnDisable() override;

 private:
  struct Fade {
    float from = 0.f, to = 0.f;  // volume factors, 0..1 of relativeVolume
    float seconds = 0.f;         // 0: no fade running
    double elapsed = 0.0;        // real seconds since it began (double: frame deltas must add up to the length)
  };
  void Start(float factor);
  void SetFactor(float factor);

  Fade fade_;
  float factor_ = 1.f;     // fade position, 0..1 of relativeVolume
  bool kept_ = false;      // this one is kept across scenes
  bool dropped_ = false;   // a duplicate of a kept sound: never plays
};

}  // namespace framework

VQ_ENUM(framework::SoundType, SFX, Music, Speech);
