/*
 * Renders blocks of stereo float from clips that each keep a fractional cursor. Mix clears the
 * block, adds the enabled sources with their one-shots, then the voices that have no source;
 * MixClip does the resampling for all three and moves the cursor on. AudioCapture pulls from the
 * same mixer at the end of each frame and keeps 16-bit samples until Write. Since a Mix call uses
 * up the time it renders, two callers would split the sound between them.
 */
#include "platform/engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/engine/core/files.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_object.h"

namespace engine {

bool MixClip(const PcmData& pcm, double& cursor, double step, bool loop, float gain, float* out, int frames) {
  const int64_t length = pcm.frames();
  if (length <= 0) return false;
  // The cursor can arrive past the end, because a silent source is moved on without wrapping.
  if (cursor >= double(length)) {
    if (!loop) return false;
    cursor = std::fmod(cursor, double(length));
  }
  if (!(step > 0.0)) return true;  // pitch 0 holds the clip where it is: silence, not a held sample
  const float* s = pcm.samples.data();
  const bool stereo = pcm.channels == 2;
  for (int i = 0; i < frames; ++i) {
    const auto at = int64_t(cursor);
    const float f = float(cursor - double(at));
    int64_t next = at + 1;
    // The last frame blends into the first when looping, otherwise into silence. At cursor 2.25
    // the output is three quarters of frame 2 and one quarter of frame 3.
    if (next >= length) next = loop ? 0 : -1;
    float l0, r0, l1 = 0.f, r1 = 0.f;
    if (stereo) {
      l0 = s[2 * at], r0 = s[2 * at + 1];
      if (next >= 0) l1 = s[2 * next], r1 = s[2 * next + 1];
    } else {
      l0 = r0 = s[at];
      if (next >= 0) l1 = r1 = s[next];
    }
    out[2 * i] += gain * (l0 + (l1 - l0) * f);
    out[2 * i + 1] += gain * (r0 + (r1 - r0) * f);
    cursor += step;
    if (cursor >= double(length)) {
      if (!loop) return false;
      cursor -= double(length);
      // Needed when one step is longer than the clip: length 10, cursor 9 and step 35 give 44,
      // then 34 after the subtraction, and 4 here.
      if (cursor >= double(length)) cursor = std::fmod(cursor, double(length));
    }
  }
  return true;
}

SoftwareMixer::SoftwareMixer(Engine& engine) : engine_(engine) {
  for (AudioSource* s : engine_.FindComponents<AudioSource>()) Add(*s);
}

// A source already listed is skipped; listed twice, it would be mixed twice and its cursor would
// run at double speed.
void SoftwareMixer::Add(AudioSource& source) {
  for (const auto& r : sources_)
    if (r.get() == &source) return;
  sources_.push_back(&source);
}

void SoftwareMixer::FindMixers() {
  // A changed asset count is the sign to rebuild, which spares a walk over the assets for each
  // source in each block.
  if (engine_.assets().size() == assetsSeen_) return;
  assetsSeen_ = engine_.assets().size();
  mixers_.clear();
  for (const auto& [name, asset] : engine_.assets())
    if (auto* m = dynamic_cast<AudioMixer*>(asset.get())) mixers_.push_back(m);
}

float SoftwareMixer::GroupGain(std::string_view group) {
  if (group.empty()) return 1.f;
  FindMixers();
  // The first mixer that has the group decides its level.
  for (const auto& m : mixers_)
    if (const AudioMixer* mixer = m.get())
      if (const AudioMixerGroup* g = mixer->FindGroup(group)) return mixer->GroupGain(*g);
  return 1.f;
}

namespace {

// The sign of the pitch is dropped, so a negative pitch plays forwards. A 44100 Hz clip at pitch 1
// steps 44100 / 48000 = 0.91875 frames.
double Step(const PcmData& pcm, float pitch) {
  return std::abs(double(pitch)) * double(pcm.sampleRate) / double(SoftwareMixer::kSampleRate);
}

}  // namespace

void SoftwareMixer::MixSource(AudioSource& s, float* out, int frames) {
  // Holds the one-shots as well as the main clip.
  if (s.paused_) return;
  const float gain = s.mute ? 0.f : std::clamp(s.volume, 0.f, 1.f) * GroupGain(s.outputMixerGroup);
  if (s.playing_) {
    const AudioClip* clip = s.clip.get();
    const PcmData* pcm = clip ? clip->pcm() : nullptr;
    if (pcm) {
      // The position is in seconds and becomes clip frames only here, where the clip's rate is
      // known. Without decoded samples the seek stays pending.
      if (s.seek_) s.cursor_ = s.position_ * double(pcm->sampleRate), s.seek_ = false;
      if (gain > 0.f)
        MixClip(*pcm, s.cursor_, Step(*pcm, s.pitch), s.loop, gain, out, frames);
      else  // silent, but the place moves on
        s.cursor_ += Step(*pcm, s.pitch) * frames;
    }
  }
  // One-shots share the source's pitch and gain but do not loop. A finished one stays in the list
  // here, and MixClip adds nothing for it.
  for (auto& shot : s.oneShots_) {
    const AudioClip* clip = shot.clip.get();
    const PcmData* pcm = clip ? clip->pcm() : nullptr;
    if (!pcm) continue;
    const float g = gain * std::max(0.f, shot.volumeScale);
    if (g > 0.f)
      MixClip(*pcm, shot.cursor, Step(*pcm, s.pitch), false, g, out, frames);
    else
      shot.cursor += Step(*pcm, s.pitch) * frames;
  }
}

void SoftwareMixer::Mix(float* out, int frames) {
  std::fill(out, out + size_t(frames) * kChannels, 0.f);
  if (frames <= 0) return;
  // Dropping dead references first lets the loop below use each pointer unchecked.
  std::erase_if(sources_, [](const Ref<AudioSource>& r) { return !r.get(); });
  for (const auto& r : sources_) {
    AudioSource* s = r.get();
    if (s->IsActiveAndEnabled()) MixSource(*s, out, frames);
  }
  // The predicate does the mixing: it runs once per voice, so each cursor advances once per block,
  // and a voice that has run out is removed. A voice at volume 0 still moves on and ends.
  std::erase_if(voices_, [&](Voice& v) {
    const AudioClip* clip = v.clip.get();
    const PcmData* pcm = clip ? clip->pcm() : nullptr;
    if (!pcm) return true;
    return !MixClip(*pcm, v.cursor, Step(*pcm, 1.f), false, v.volume * GroupGain(v.group), out, frames);
  });
}

int SoftwareMixer::PlayVoice(const AudioClip* clip, float volume, std::string_view group) {
  if (!clip || !clip->pcm()) return 0;
  // Numbers start at 1, which leaves 0 free to mean that nothing plays.
  voices_.push_back({++nextVoice_, const_cast<AudioClip*>(clip), std::clamp(volume, 0.f, 1.f), std::string(group), 0.0});
  return nextVoice_;
}

void SoftwareMixer::StopVoice(int voice) {
  std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void SoftwareMixer::SetVoiceVolume(int voice, float volume) {
  for (Voice& v : voices_)
    if (v.id == voice) v.volume = std::clamp(volume, 0.f, 1.f);
}

bool SoftwareMixer::VoicePlaying(int voice) const {
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
}

// ================================================================ capture

AudioCapture::AudioCapture(Engine& engine) : engine_(engine), mixer_(engine.Service<SoftwareMixer>()) {}

void AudioCapture::OnFrameEnd() {
  if (full_) return;
  // As many frames as the real clock has reached, so fractions of a sample
  // per frame never drift.
  const double seconds = std::min(engine_.realTime(), kMaxSeconds);
  // Works from the total due, not from the frame's length: with 480 frames kept, reaching 0.025 s
  // makes 1200 due and renders 720.
  const int64_t due = std::llround(seconds * SoftwareMixer::kSampleRate) - frames();
  if (due <= 0) return;
  block_.resize(size_t(due) * SoftwareMixer::kChannels);
  mixer_.Mix(block_.data(), int(due));
  // Mixed sources can add up beyond 1, so the sum is clamped before it is narrowed.
  for (float v : block_) samples_.push_back(int16_t(std::lround(std::clamp(v, -1.f, 1.f) * 32767.f)));
  if (engine_.realTime() >= kMaxSeconds) {
    full_ = true;
    Log::Error("Audio capture: the file holds the first hour; later sound is left out.");
  }
}

std::string AudioCapture::Write(const std::string& path) const {
  // Fits 32 bits because capture stops at an hour: 3600 * 48000 * 2 channels * 2 bytes =
  // 691200000.
  const auto bytes = uint32_t(samples_.size() * 2);
  std::string file = Wav16Header(bytes, SoftwareMixer::kChannels, SoftwareMixer::kSampleRate);
  file.reserve(file.size() + bytes);
  for (int16_t s : samples_) {
    const auto u = uint16_t(s);
    file.push_back(char(u & 0xff));
    file.push_back(char(u >> 8));
  }
  if (!WriteFileAtomically(path, file)) return path + ": cannot be written";
  return {};
}

}  // namespace engine
