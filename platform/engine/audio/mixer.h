#pragma once
// The software mixer: turns the playing audio sources into sound.
//
// An engine service, made only by what wants sound (the windowed player's
// audio device, `--audio-out`, tests); a run that never asks for it mixes
// nothing and pays nothing. Mix(out, frames) renders the next block of
// interleaved stereo float at kSampleRate and moves every voice on:
//
// - A source sounds while its clip plays (not paused) and while each
//   one-shot lasts, at volume (0 when muted) x volumeScale (one-shots) x its
//   group's level. A mono clip plays on both sides; spatial blend is off.
// - Pitch resamples: a clip steps |pitch| x clipRate / kSampleRate frames of
//   its own per output frame, linearly interpolated, so pitch 2 plays an
//   octave up in half the time. Loops wrap inside the interpolation.
// - Groups are the mixers' (`AudioMixerGroup`), found by the source's
//   `outputMixerGroup` in resource order; an unknown or empty group is
//   straight out at full level.
// - Voices without a source (speech) play a clip once through a group.
//
// The mixer follows the sources' own clocks: it starts a voice at Play, ends
// it at Stop, holds it at Pause, and seeks when `time` is written; it never
// changes what the game reads. Main thread only; the player moves the blocks
// to the audio device itself.
//
// Left for later, with their place kept: per-group effects and sends (a
// group's level is the one place a group is applied: GroupGain), a listener
// and spatial attenuation (the per-voice left and right gains).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/audio/audio.h"
#include "platform/engine/core/engine.h"

namespace engine {

class SoftwareMixer : public EngineService {
 public:
  static constexpr int kSampleRate = 48000;  // frames per second
  static constexpr int kChannels = 2;        // interleaved left, right

  explicit SoftwareMixer(Engine& engine);

  // Renders the next `frames` frames into `out` (frames x kChannels floats,
  // overwritten), moving every voice on by that much.
  void Mix(float* out, int frames);

  // A voice of its own: `clip` once from the start at `volume` (0..1)
  // through `group`. 0 when there is nothing to hear; else its number.
  int PlayVoice(const AudioClip* clip, float volume, std::string_view group = {});
  void StopVoice(int voice);
  void SetVoiceVolume(int voice, float volume);
  bool VoicePlaying(int voice) const;

  // A source enabled after the mixer was made (sources tell it themselves).
  void Add(AudioSource& source);
  // The level of a group by name, 0..1 (1 for no group or an unknown one).
  float GroupGain(std::string_view group);

 private:
  struct Voice {
    int id = 0;
    Ref<AudioClip> clip;
    float volume = 1.f;
    std::string group;
    double cursor = 0.0;
  };
  struct GroupRef {
    const AudioMixer* mixer;
    const AudioMixerGroup* group;
  };
  void FindMixers();
  void MixSource(AudioSource& s, float* out, int frames);

  Engine& engine_;
  std::vector<Ref<AudioSource>> sources_;
  std::vector<Voice> voices_;
  std::vector<Ref<AudioMixer>> mixers_;
  size_t assetsSeen_ = 0;
  int nextVoice_ = 0;
};

// Renders one clip into `out` from `cursor` (in the clip's frames) at `step`
// clip frames per output frame, adding `gain` x the samples. Returns false
// once a clip that does not loop has run out (the cursor is then past its end).
bool MixClip(const PcmData& pcm, double& cursor, double step, bool loop, float gain, float* out, int frames);

// Writes what the mixer makes in each frame of game time (as much as the
// frame's real-clock delta holds) to a 16-bit stereo WAV file: the headless
// `--audio-out`. Keeps the samples until Write; stops adding after an hour.
class AudioCapture : public EngineService {
 public:
  static constexpr double kMaxSeconds = 3600.0;
  explicit AudioCapture(Engine& engine);
  void OnFrameEnd() override;
  // Writes the file (atomically). Empty on success, else why not.
  std::string Write(const std::string& path) const;
  int64_t frames() const { return int64_t(samples_.size()) / SoftwareMixer::kChannels; }

 private:
  Engine& engine_;
  SoftwareMixer& mixer_;
  std::vector<int16_t> samples_;  // interleaved stereo
  std::vector<float> block_;
  bool full_ = false;
};

}  // namespace engine
