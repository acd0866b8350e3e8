#pragma once
// Background sounds at irregular times: a chain of timed plays from a group
// of clips with a random pause, no immediate repeat and no overlap, silent
// while the game is paused (PlayRandomSounds); one random framework sound or
// clip on request (PlayRandomSound, PlayRandomSoundNotFw); one of two sounds
// by an animation event's argument (PlaySoundAtEvent); and a short-lived
// bark with a random pitch (BarkiSoundy).

#include <vector>

#include "platform/engine/audio/audio.h"
#include "platform/engine/core/component.h"
#include "platform/framework/sounds.h"

namespace game {

class PlayRandomSounds : public engine::Component {
 public:
  static constexpr float RETRY_DELAY = 5.f;  // seconds before a step after a repeat or an overlap
  static constexpr const char* SAME_SOUND = "Same sound found, trying again!";

  // authored
  engine::Ref<engine::AudioSource> AudioSource1;  // taken from the own object at first tick
  float ShortestTime = 5.f;                       // seconds of scaled time
  float LongestTime = 10.f;
  std::vector<engine::Ref<engine::AudioClip>> SoundGroup1;
  bool randomSound = false;  // false: the source's own clip plays once first

  // run-time
  int previousAudioclip = 0;  // 0 at start: clip 0 is never the first played

  void OnFirstTick() override;

  engine::Sequence GroupSequence(float delay);
  engine::Sequence SoloSequence(float delay);

 private:
  float DrawDelay() const;
};

class PlayRandomSound : public engine::Component {
 public:
  static constexpr const char* NULL_ENTRY = "A PlayRandomSound component has a nullreference in its sound list.";

  std::vector<engine::Ref<framework::Sound>> _sounds;

  void Execute();
};

class PlayRandomSoundNotFw : public engine::Component {
 public:
  std::vector<engine::Ref<engine::AudioClip>> _sounds;
  engine::Ref<engine::AudioSource> _audioSource;  // the own object's, taken at creation

  void OnCreate() override;
  void PlayRandomSound();
};

class PlaySoundAtEvent : public engine::Component {
 public:
  engine::Ref<framework::Sound> _playSound;                 // val 0
  std::vector<engine::Ref<framework::Sound>> _listOfSounds;  // val 1: only the first is used

  void PlaySoundy(int val);
};

class BarkiSoundy : public engine::Component {
 public:
  static constexpr float LIFETIME = 3.f;  // scaled seconds
  static constexpr float MIN_PITCH = 0.96f, MAX_PITCH = 1.08f;

  void OnFirstTick() override;

 private:
  engine::Sequence RemoveAfterLifetime();
};

}  // namespace game
