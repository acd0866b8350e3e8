/*
 * Decodes clip files, keeps the playback positions of sources and works out mixer levels. A source
 * joins the SoftwareMixer when enabled; Play and PlayOneShot start entries, and OnTick advances
 * and ends them. Mixer parameters have no tick: a transition stores its start values, targets and
 * start time, and each read computes the blend from the clock. SetFloat values lie over that
 * blend, and GroupGain reads the result as decibels.
 */
#include "platform/engine/audio/audio.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/engine/audio/mixer.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/run_record.h"
#include "platform/engine/core/scene_file.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/time.h"

namespace engine {

namespace {

// A clip counts as finished this close to its end (float frame deltas add up short).
constexpr double kEndEpsilon = 1e-6;

}  // namespace

// ================================================================== clip

bool Codec<AudioFile>::Read(const Json& j, AudioFile& v, const ReadContext& c) {
  // Null is valid and clears the value; it is also what Write gives for an empty path, so a silent
  // clip survives a round trip.
  if (j.is_null()) {
    v = {};
    return true;
  }
  if (!j.is_string()) {
    c.Fail("expected the name of an audio file, got " + JsonTypeName(j));
    return false;
  }
  const std::string relative = j.get<std::string>();
  if (c.directory.empty()) {
    c.Fail(fmt::format("audio file \"{}\": files can only be named in a game's own files", relative));
    return false;
  }
  const auto path = ContainedPath(c.directory, relative, c);
  if (path.empty()) return false;
  // Decoding fills a separate buffer, and v changes only after it succeeds, so a failed read
  // leaves the old path and samples together. The relative name is stored, not the resolved one,
  // so Write returns what was authored.
  auto pcm = std::make_shared<PcmData>();
  if (std::string why = DecodeAudioFile(path, *pcm); !why.empty()) {
    c.Fail(fmt::format("audio file \"{}\" cannot be used: {}", relative, why));
    return false;
  }
  v.path = relative;
  v.pcm = std::move(pcm);
  return true;
}

// Makes the length agree with the decoded samples, since OnTick ends and wraps playback by length
// alone. A silent clip keeps its authored length.
void AudioClip::OnRead() {
  if (file.pcm) length = float(file.pcm->seconds());
}

// ================================================================ source

void AudioSource::Play() {
  if (!IsActiveAndEnabled()) {
    Log::Info(fmt::format("'{}': AudioSource is switched off; nothing plays.", object().Path()));
    return;
  }
  AudioClip* c = clip.get();
  if (RunRecord* record = RunRecord::Active(); record && c)
    record->Add("sounds", {{"object", object().Path()}, {"clip", c->name}, {"oneShot", false}, {"loop", loop},
                           {"pitch", pitch}, {"volume", volume}});
  // Without a clip this still ends whatever clip was playing and rewinds. One-shots are kept, and
  // clearing the pause lets them run on too.
  playing_ = c != nullptr;
  paused_ = false;
  position_ = 0.0;
  // Must be reset together with position_, or the next OnTick would take the difference for a
  // seek.
  time = 0.f;
  startedFrame_ = Time::FrameCount();
  cursor_ = 0.0;
  seek_ = false;
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  position_ = 0.0;
  time = 0.f;
  oneShots_.clear();
}

// Only sets a flag: OnTick then returns early and isPlaying turns false, while playing_ and the
// one-shots stay as they are for UnPause.
void AudioSource::Pause() { paused_ = true; }

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::PlayOneShot(AudioClip* oneShot, float volumeScale) {
  if (!oneShot) {
    Log::Error(fmt::format("'{}': PlayOneShot without a clip.", object().Path()));
    return;
  }
  if (!IsActiveAndEnabled()) {
    Log::Info(fmt::format("'{}': AudioSource is switched off; nothing plays.", object().Path()));
    return;
  }
  if (oneShot->length <= 0.f) return;  // nothing to hear
  // The recorded volume is the product at the start, so a source at 0.5 with a scale of 0.5
  // records 0.25. The one-shot itself keeps only its scale.
  if (RunRecord* record = RunRecord::Active())
    record->Add("sounds", {{"object", object().Path()}, {"clip", oneShot->name}, {"oneShot", true}, {"loop", false},
                           {"pitch", pitch}, {"volume", volume * volumeScale}});
  oneShots_.push_back({oneShot, volumeScale, 0.0, Time::FrameCount()});
}

// For a paused clip "playing" is false while "clipPlaying" stays true, which tells a held clip
// from a stopped one.
void AudioSource::ReportState(nlohmann::json& out) const {
  out["playing"] = isPlaying();
  out["paused"] = paused_;
  out["clipPlaying"] = playing_;
  out["oneShots"] = oneShots_.size();
}

bool AudioSource::isPlaying() const { return !paused_ && (playing_ || !oneShots_.empty()); }

// The frame in which a sound starts adds nothing, as its delta covers time before the start. After
// that a 0.02 s frame at pitch -2 adds 0.04 s; pitch 0 holds the position still. One-shots share
// this, so a pitch change affects those already sounding.
double AudioSource::Advance(int64_t startedFrame) const {
  if (startedFrame == Time::FrameCount()) return 0.0;
  return double(Time::UnscaledDeltaTime()) * std::abs(double(pitch));
}

// With no engine or mixer service the source is not added anywhere, but its positions still
// advance in OnTick.
void AudioSource::OnEnable() {
  if (Engine* e = Engine::TryCurrent())
    if (auto* mixer = e->FindService<SoftwareMixer>()) mixer->Add(*this);
}

void AudioSource::OnFirstTick() {
  if (playOnStart) Play();
}

void AudioSource::OnTick() {
  if (paused_) return;
  if (playing_) {
    const AudioClip* c = clip.get();
    // The public time is a float copy of position_, so a gap above the tolerance means game code
    // wrote it; smaller gaps are rounding. With position_ at 3.0 and time set to 1.5, playback
    // goes on from 1.5 and seek_ tells the mixer to follow.
    if (std::abs(double(time) - position_) > 1e-4) {  // moved by code
      position_ = time;
      seek_ = true;
    }
    position_ += Advance(startedFrame_);
    const double length = c ? double(c->length) : 0.0;
    // The tolerance lets a 1 s clip end at 0.9999995 instead of lasting one more frame. A clip
    // reference that has become null ends playback even when looping.
    if (!c || (!loop && position_ + kEndEpsilon >= length)) {
      playing_ = false;
      position_ = 0.0;
    } else if (loop) {
      // The remainder keeps the overshoot, so 2.5 s into a 2 s loop becomes 0.5. A zero length
      // stays at 0, since fmod by zero gives NaN.
      position_ = length > 0.0 ? std::fmod(position_, length) : 0.0;
    }
    time = float(position_);
  }
  // One-shots ignore loop and end by their own clip's length; removing them here is what lets
  // isPlaying turn false.
  std::erase_if(oneShots_, [this](OneShot& s) {
    const AudioClip* c = s.clip.get();
    if (!c) return true;
    s.position += Advance(s.startedFrame);
    return s.position + kEndEpsilon >= double(c->length);
  });
}

// Disabling drops the one-shots and rewinds the clip, and OnEnable does not start it again.
void AudioSource::OnDisable() { Stop(); }

// ================================================================= mixer

AudioMixer* AudioMixer::Load(std::string_view path) {
  Engine* e = Engine::TryCurrent();
  return e ? e->FindAsset<AudioMixer>(path) : nullptr;
}

// Snapshots point at their mixer and the mixer keeps no list of them, so this scans every asset
// and returns the first match. "Mixer/Quiet" is found by its full name or by "Quiet".
AudioMixerSnapshot* AudioMixer::FindSnapshot(std::string_view snapshotName) const {
  Engine* e = Engine::TryCurrent();
  if (!e) return nullptr;
  for (const auto& [name, asset] : e->assets()) {
    auto* s = dynamic_cast<AudioMixerSnapshot*>(asset.get());
    if (s && s->mixer.get() == this && (s->name == snapshotName || s->ShortName() == snapshotName)) return s;
  }
  return nullptr;
}

// A transition stores its start on this clock, so changing updateMode during a blend would compare
// times from two different clocks.
double AudioMixer::Clock() const {
  Engine* e = Engine::TryCurrent();
  if (!e) return 0.0;
  return updateMode == AudioMixerUpdateMode::UnscaledTime ? e->realTime() : e->gameTime();
}

// Gives the start value until a transition has been made. Going from 0 to -20 over 2 s, 0.5 s in,
// t is 0.25 and the result is -5. The clamp holds the target after the end, so run_ stays set;
// zero seconds returns the target early to avoid a division by zero. Index i must be within
// parameters.
float AudioMixer::Blended(size_t i) const {
  if (!run_ || i >= run_->to.size()) return parameters[i].value;
  const Run& r = *run_;
  if (r.seconds <= 0.0) return r.to[i];
  const double t = std::clamp((Clock() - r.start) / r.seconds, 0.0, 1.0);
  return float(double(r.from[i]) + (double(r.to[i]) - double(r.from[i])) * t);
}

bool AudioMixer::InTransition() const { return run_ && run_->seconds > 0.0 && Clock() < run_->start + run_->seconds; }

void AudioMixer::TransitionToSnapshots(const std::vector<AudioMixerSnapshot*>& snapshots,
                                       const std::vector<float>& weights, float seconds) {
  std::vector<float> to(parameters.size(), 0.f);
  double total = 0.0;
  AudioMixerSnapshot* heaviest = nullptr;
  float heaviestWeight = 0.f;
  for (size_t s = 0; s < snapshots.size(); ++s) {
    AudioMixerSnapshot* snap = snapshots[s];
    const float w = s < weights.size() ? weights[s] : 0.f;
    // A snapshot without a matching weight counts as weight 0 and is skipped, as are null entries.
    if (!snap || w <= 0.f) continue;
    if (snap->mixer.get() != this) {
      Log::Error(fmt::format("Snapshot '{}' does not belong to mixer '{}'.", snap->name, name));
      continue;
    }
    for (size_t i = 0; i < parameters.size(); ++i) to[i] += w * snap->ValueOf(i);
    total += w;
    if (w > heaviestWeight) heaviest = snap, heaviestWeight = w;
  }
  // With no usable snapshot nothing changes, and a blend already running goes on.
  if (total <= 0.0) return;
  // Dividing by the total makes weights relative: values -10 and -20 with weights 1 and 3 give -70
  // / 4 = -17.5.
  for (float& v : to) v = float(v / total);
  std::vector<float> from(parameters.size());
  // Has to run before run_ is replaced, as Blended reads the old transition; this lets a new one
  // begin mid-blend without a jump. Held values are left out, so they do not leak into the blend.
  for (size_t i = 0; i < parameters.size(); ++i) from[i] = Blended(i);  // from wherever it is now
  run_ = Run{std::move(from), std::move(to), Clock(), std::max(0.0, double(seconds))};
  current_ = heaviest;
}

const AudioMixerGroup* AudioMixer::FindGroup(std::string_view group) const {
  for (const auto& g : groups)
    if (g.name == group) return &g;
  return nullptr;
}

// At volume 0.5 a parameter of -20 dB gives 0.5 * 0.1 = 0.05. A parameter the mixer lacks counts
// as 0 dB. The negated comparison also turns NaN into silence, and the cap at 20 dB limits the
// parameter's factor to 10.
float AudioMixer::GroupGain(const AudioMixerGroup& group) const {
  float gain = std::clamp(group.volume, 0.f, 1.f);
  if (group.volumeParameter.empty()) return gain;
  const float dB = GetFloat(group.volumeParameter).value_or(0.f);
  if (!(dB > -80.f)) return 0.f;
  return gain * std::pow(10.f, std::min(dB, 20.f) / 20.f);
}

void AudioMixer::Validate(const ReadContext& ctx) const {
  for (size_t i = 0; i < groups.size(); ++i) {
    const AudioMixerGroup& g = groups[i];
    if (!g.volumeParameter.empty() && !HasParameter(g.volumeParameter))
      ctx.At("groups").At(i).Fail(fmt::format("group \"{}\" names the parameter \"{}\", which the mixer does not expose",
                                              g.name, g.volumeParameter));
    // Compares with earlier groups only, so the error lands on the repeated entry; FindGroup would
    // return just the first of the two.
    for (size_t k = 0; k < i; ++k)
      if (groups[k].name == g.name) ctx.At("groups").At(i).Fail(fmt::format("group \"{}\" is named twice", g.name));
  }
}

bool Codec<AudioMixerGroup>::Read(const Json& j, AudioMixerGroup& v, const ReadContext& c) {
  if (j.is_string()) {
    v = {j.get<std::string>(), 1.f, {}};
    return true;
  }
  if (!j.is_object()) {
    c.Fail("expected a group name or {\"name\", \"volume\", \"volumeParameter\"}, got " + JsonTypeName(j));
    return false;
  }
  AudioMixerGroup g;
  bool ok = true;
  for (const auto& [key, value] : j.items()) {
    // Each Read stands before "&& ok" so it runs even after an earlier failure, and one pass
    // reports the errors of all fields.
    if (key == "name")
      ok = Codec<std::string>::Read(value, g.name, c.At(key)) && ok;
    else if (key == "volume")
      ok = Codec<float>::Read(value, g.volume, c.At(key)) && ok;
    else if (key == "volumeParameter")
      ok = Codec<std::string>::Read(value, g.volumeParameter, c.At(key)) && ok;
    else {
      c.At(key).Fail("unknown field '" + key + "'");
      ok = false;
    }
  }
  if (ok && g.name.empty()) {
    c.Fail("a group needs a name");
    ok = false;
  }
  // Written as a negated range so that NaN is rejected as well.
  if (ok && !(g.volume >= 0.f && g.volume <= 1.f)) {
    c.At("volume").Fail("expected a volume from 0 to 1");
    ok = false;
  }
  if (ok) v = std::move(g);
  return ok;
}

// Writes the object form even for a group authored as a bare name; Read accepts both.
Json Codec<AudioMixerGroup>::Write(const AudioMixerGroup& v, const WriteContext&) {
  return Json{{"name", v.name}, {"volume", v.volume}, {"volumeParameter", v.volumeParameter}};
}

bool AudioMixer::HasParameter(std::string_view parameter) const {
  for (const auto& p : parameters)
    if (p.name == parameter) return true;
  return false;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& value) const {
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].name != parameter) continue;
    // held_ is empty until the first SetFloat, hence the size check before looking for a held
    // value.
    value = i < held_.size() && held_[i] ? *held_[i] : Blended(i);
    return true;
  }
  return false;
}

std::optional<float> AudioMixer::GetFloat(std::string_view parameter) const {
  float v = 0.f;
  if (!GetFloat(parameter, v)) return std::nullopt;
  return v;
}

// The transition keeps running beneath the held value, and new transitions do not release it.
bool AudioMixer::SetFloat(std::string_view parameter, float value) {
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].name != parameter) continue;
    held_.resize(parameters.size());
    held_[i] = value;
    return true;
  }
  return false;
}

// The parameter returns to where the blend is now, not to where it was when SetFloat took hold.
// True means the parameter exists, even if nothing was held.
bool AudioMixer::ClearFloat(std::string_view parameter) {
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].name != parameter) continue;
    if (i < held_.size()) held_[i].reset();
    return true;
  }
  return false;
}

// ============================================================== snapshot

void AudioMixerSnapshot::TransitionTo(float seconds) {
  AudioMixer* m = mixer.get();
  if (!m) {
    Log::Error(fmt::format("Snapshot '{}' has no mixer.", name));
    return;
  }
  m->TransitionToSnapshots({this}, {1.f}, seconds);
}

// The index follows the mixer's parameter order, while values may be listed in another order or in
// part, so the match is by name.
float AudioMixerSnapshot::ValueOf(size_t index) const {
  const AudioMixer* m = mixer.get();
  if (!m || index >= m->parameters.size()) return 0.f;
  const AudioMixerValue& p = m->parameters[index];
  for (const auto& v : values)
    if (v.name == p.name) return v.value;
  return p.value;
}

// The view points into name and holds only while name is unchanged. A name without a slash is
// returned whole.
std::string_view AudioMixerSnapshot::ShortName() const {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string_view(name) : std::string_view(name).substr(slash + 1);
}

// ========================================================== registration

}  // namespace engine

VQ_RECORD_FIELDS(engine::AudioMixerValue) {
  r.Field("name", &engine::AudioMixerValue::name);
  r.Field("value", &engine::AudioMixerValue::value);
}

namespace engine {

VQ_ASSET(AudioClip) {
  t.Field("file", &AudioClip::file);
  t.Field("length", &AudioClip::length);
}

VQ_COMPONENT(AudioSource) {
  t.Field("clip", &AudioSource::clip);
  t.Field("volume", &AudioSource::volume);
  t.Field("pitch", &AudioSource::pitch);
  t.Field("loop", &AudioSource::loop);
  t.Field("mute", &AudioSource::mute);
  t.Field("spatialBlend", &AudioSource::spatialBlend);
  t.Field("playOnStart", &AudioSource::playOnStart);
  t.Field("outputMixerGroup", &AudioSource::outputMixerGroup);
  t.Operation("Play", &AudioSource::Play);
  t.Operation("Stop", &AudioSource::Stop);
  t.Operation("Pause", &AudioSource::Pause);
  t.Operation("UnPause", &AudioSource::UnPause);
  t.State("isPlaying", &AudioSource::isPlaying);
  t.State("time", &AudioSource::time);
  // Registered once per argument count, because a function pointer does not carry the default
  // volumeScale.
  t.OperationFn("PlayOneShot", +[](AudioSource& s, Ref<AudioClip> c) { s.PlayOneShot(c.get()); });
  t.OperationFn("PlayOneShot", +[](AudioSource& s, Ref<AudioClip> c, float scale) { s.PlayOneShot(c.get(), scale); });
}

VQ_ASSET(AudioMixer) {
  t.Field("parameters", &AudioMixer::parameters);
  t.Field("groups", &AudioMixer::groups);
  t.Field("updateMode", &AudioMixer::updateMode);
}

VQ_ASSET(AudioMixerSnapshot) {
  t.Field("mixer", &AudioMixerSnapshot::mixer);
  t.Field("values", &AudioMixerSnapshot::values);
  t.OperationFn("TransitionTo", +[](AudioMixerSnapshot& s, float seconds) { s.TransitionTo(seconds); });
}

}  // namespace engine
