#pragma once
// The audio model: clips, sources and mixers. What they sound like is the
// software mixer's (mixer.h); this is the state the game reads.
//
// A clip is a decoded file (WAV or Ogg Vorbis), or only a length (a silent
// clip, for tests and placeholders). A source "plays" a clip: its playback
// position runs on the real clock (unscaled frame delta) times |pitch|, so
// slowing the game's time scale does not slow sound, while pitch does.
// `isPlaying()` holds while the clip lasts (length / |pitch| real seconds),
// forever while looping, and while any one-shot still sounds. There is no
// listener: volume, mute, spatial blend and the mixer group are kept for
// whoever reads them; the mixer applies volume, mute and the group.
//
// Mixers are assets found by resource path ("Mixer/Music"). Each exposes
// float parameters; snapshots (assets of their own, naming their mixer) hold
// target values, and a transition blends the current values linearly toward
// them over its time. Mixer time is game time unless the mixer's updateMode
// is UnscaledTime. docs/physics-audio.md has the authored field names.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/audio/decoders.h"
#include "platform/engine/core/asset.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/component.h"

namespace engine {

// An audio file named by an authored field: its path (relative to the game's
// folder) and its decoded samples, read when the file naming it is read.
struct AudioFile {
  std::string path;
  std::shared_ptr<const PcmData> pcm;  // null: no file named
};

template <>
struct Codec<AudioFile> {
  static bool Read(const Json& j, AudioFile& v, const ReadContext& c);
  static Json Write(const AudioFile& v, const WriteContext&) { return v.path.empty() ? Json() : Json(v.path); }
};

class AudioClip : public Asset {
 public:
  AudioFile file;      // WAV or Ogg Vorbis; none: a silent clip of `length`
  float length = 0.f;  // seconds at pitch 1; a named file sets it

  const PcmData* pcm() const { return file.pcm.get(); }  // null: silent
  void OnRead() override;
};

class AudioSource : public Component {
 public:
  Ref<AudioClip> clip;
  float volume = 1.f;         // 0..1
  float pitch = 1.f;          // playback speed; negative plays at |pitch|
  bool loop = false;
  bool mute = false;          // silent, but plays on
  float spatialBlend = 0.f;   // 0 flat .. 1 fully positional
  bool playOnStart = false;   // Play() at the first tick
  std::string outputMixerGroup;  // mixer group name; empty: straight out
  float time = 0.f;           // playback position in the clip, seconds

  // Starts `clip` from the beginning (an empty clip plays nothing).
  void Play();
  // Stops the clip and every one-shot.
  void Stop();
  // Holds the clip and the one-shots where they are; UnPause or Play goes on.
  void Pause();
  void UnPause();
  // Plays `oneShot` once alongside whatever plays (one-shots overlap); the
  // source's own clip is not changed.
  void PlayOneShot(AudioClip* oneShot, float volumeScale = 1.f);

  bool isPlaying() const;                 // the clip or a one-shot sounds
  void ReportState(nlohmann::json& out) const override;  // playing, paused, one-shots, time
  bool isPaused() const { return paused_; }
  bool isClipPlaying() const { return playing_ && !paused_; }
  int oneShotCount() const { return int(oneShots_.size()); }  // still sounding

  void OnEnable() override;
  void OnFirstTick() override;
  void OnTick() override;
  void OnDisable() override;

 private:
  friend class SoftwareMixer;
  struct OneShot {
    Ref<AudioClip> clip;
    float volumeScale = 1.f;
    double position = 0.0;    // seconds into the clip
    int64_t startedFrame = 0;
    double cursor = 0.0;      // the mixer's place, in sample frames
  };
  double Advance(int64_t startedFrame) const;  // clip seconds this frame

  bool playing_ = false;
  bool paused_ = false;
  double position_ = 0.0;  // double: 60 steps of 1/60 must reach 1 s
  int64_t startedFrame_ = -1;  // a start counts from the next frame
  std::vector<OneShot> oneShots_;
  double cursor_ = 0.0;   // the mixer's place in the clip, in sample frames
  bool seek_ = false;     // `time` was written: the mixer moves to position_
};

enum class AudioMixerUpdateMode { Normal, UnscaledTime };

// One exposed parameter and its value.
struct AudioMixerValue {
  std::string name;
  float value = 0.f;
};

// A group sources route to (`outputMixerGroup`). Its level is `volume`
// times the exposed parameter `volumeParameter`, read as decibels (0 dB
// leaves the sound as it is, -80 dB or less silences it), so snapshots and
// SetFloat are heard. Authored as a name alone or as an object.
struct AudioMixerGroup {
  std::string name;
  float volume = 1.f;           // 0..1
  std::string volumeParameter;  // empty: none
};

template <>
struct Codec<AudioMixerGroup> {
  static bool Read(const Json& j, AudioMixerGroup& v, const ReadContext& c);
  static Json Write(const AudioMixerGroup& v, const WriteContext&);
};

class AudioMixerSnapshot;

class AudioMixer : public Asset {
 public:
  std::vector<AudioMixerValue> parameters;  // exposed parameters and their start values
  std::vector<AudioMixerGroup> groups;      // groups sources may route to
  AudioMixerUpdateMode updateMode = AudioMixerUpdateMode::Normal;

  // The mixer at a resource path (null when there is none).
  static AudioMixer* Load(std::string_view path);

  // A snapshot of this mixer by name (its asset name, or the part after its last '/').
  AudioMixerSnapshot* FindSnapshot(std::string_view snapshotName) const;
  // Blends toward the weighted mix of `snapshots` over `seconds` (0: at once).
  void TransitionToSnapshots(const std::vector<AudioMixerSnapshot*>& snapshots, const std::vector<float>& weights,
                             float seconds);

  // An exposed parameter's current value: the transition's, unless SetFloat
  // holds it. False when the mixer exposes no such parameter.
  bool GetFloat(std::string_view name, float& value) const;
  std::optional<float> GetFloat(std::string_view name) const;
  // Holds a parameter at `value` over any snapshot until ClearFloat. False when unknown.
  bool SetFloat(std::string_view name, float value);
  bool ClearFloat(std::string_view name);
  bool HasParameter(std::string_view name) const;
  // The group of that name, or null.
  const AudioMixerGroup* FindGroup(std::string_view group) const;
  // A group's level now, 0..1 (linear): its volume times its parameter's.
  float GroupGain(const AudioMixerGroup& group) const;
  void Validate(const ReadContext& ctx) const override;
  // The snapshot last transitioned to (the heaviest of a mix), or null.
  AudioMixerSnapshot* currentSnapshot() const { return current_.get(); }
  bool InTransition() const;

 private:
  friend class AudioMixerSnapshot;
  double Clock() const;
  float Blended(size_t parameter) const;  // without overrides

  struct Run {
    std::vector<float> from, to;  // per parameter
    double start = 0.0;
    double seconds = 0.0;
  };
  mutable std::optional<Run> run_;
  std::vector<std::optional<float>> held_;  // SetFloat, per parameter
  Ref<AudioMixerSnapshot> current_;
};

class AudioMixerSnapshot : public Asset {
 public:
  Ref<AudioMixer> mixer;
  std::vector<AudioMixerValue> values;  // parameters not listed keep the mixer's start value

  // Moves the mixer to this snapshot over `seconds`.
  void TransitionTo(float seconds);
  // This snapshot's value of the mixer's parameter `index`.
  float ValueOf(size_t index) const;
  // The part of the name after the last '/'.
  std::string_view ShortName() const;
};

}  // namespace engine

VQ_ENUM(engine::AudioMixerUpdateMode, Normal, UnscaledTime);
VQ_RECORD(engine::AudioMixerValue);
