/*
 * Plays an AudioSource at a volume worked out from a single fade factor. Play, Stop and the fade
 * calls set up fade_ and start or stop the source; OnTick then moves the factor along. SetFactor
 * is the one place that writes the source's volume, so the authored volume, the fade and the
 * player's option are always combined the same way.
 */
#include "platform/framework/sounds.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/time.h"
#include "platform/framework/options.h"

namespace framework {

engine::AudioSource* Sound::source() const {
  if (audioSource.IsSet()) return audioSource.get();
  return object().GetComponent<engine::AudioSource>();
}

void Sound::OnCreate() {
  if (!surviveSceneChange) return;
  engine::Engine& e = engine::Engine::Current();
  for (Sound* other : e.FindComponents<Sound>(true))
    if (other != this && other->kept_ && other->object().name == object().name) {
      // The scene came back: the copy from before goes on, this one goes.
      dropped_ = true;
      e.Destroy(&object());
      return;
    }
  kept_ = true;
  e.KeepAcrossScenes(&object());
}

void Sound::Play() {
  if (dropped_) return;
  engine::AudioSource* s = source();
  if (!s) {
    engine::Log::Error(fmt::format("'{}': Sound has no AudioSource; nothing plays.", object().Path()));
    return;
  }
  fade_ = {};
  Start(1.f);
}

void Sound::Start(float factor) {
  engine::AudioSource* s = source();
  s->loop = loop;
  // The volume is set before playback begins, so a fade from 0 does not start with a burst at the
  // old volume.
  SetFactor(factor);
  s->Play();
}

void Sound::Stop() {
  fade_ = {};
  if (engine::AudioSource* s = source()) s->Stop();
}

void Sound::FadeIn(float seconds) {
  if (dropped_) return;
  // Written as a negated test so that NaN, which fails every comparison, also ends up in Play.
  if (!(seconds > 0.f) || !std::isfinite(seconds)) return Play();
  engine::AudioSource* s = source();
  if (!s) return Play();  // reports the missing source
  const bool playing = s->isClipPlaying();
  // A sound fading out that has reached 0.4 turns round there and rises to 1 over the full new
  // length.
  fade_ = {playing ? factor_ : 0.f, 1.f, seconds, 0.0};
  if (playing)
    s->loop = loop;
  else
    Start(0.f);
}

void Sound::FadeOut(float seconds) {
  if (!IsPlaying()) return;
  if (!(seconds > 0.f) || !std::isfinite(seconds)) return Stop();
  fade_ = {factor_, 0.f, seconds, 0.0};
}

bool Sound::IsPlaying() const {
  const engine::AudioSource* s = source();
  return s && s->isPlaying();
}

float Sound::currentVolume() const {
  const engine::AudioSource* s = source();
  return s ? s->volume : 0.f;
}

void Sound::SetFactor(float factor) {
  factor_ = std::clamp(factor, 0.f, 1.f);
  const float player = Options::Current().GetVolume(soundType);  // the player's volume for this kind
  // For example, relativeVolume 0.8, factor 0.5 and a player volume of 0.5 give 0.2.
  if (engine::AudioSource* s = source()) s->volume = std::clamp(relativeVolume, 0.f, 1.f) * factor_ * player;
}

void Sound::OnTick() {
  if (!IsFading()) {
    if (IsPlaying()) SetFactor(factor_);  // follows changes of the player's volumes
    return;
  }
  fade_.elapsed += double(engine::Time::UnscaledDeltaTime());
  // Within a microsecond of the end counts as the end, so 60 frames of 1/60 s finish a 1 s fade.
  const float t = fade_.elapsed + 1e-6 >= double(fade_.seconds) ? 1.f : float(fade_.elapsed / double(fade_.seconds));
  // Linear: from 0.4 to 1 with half the time gone gives 0.7.
  SetFactor(fade_.from + (fade_.to - fade_.from) * t);
  if (t < 1.f) return;
  // Must be read before fade_ is reset, because an empty Fade has `to` at 0 and every finished
  // fade-in would then stop the sound.
  const bool out = fade_.to <= 0.f;
  fade_ = {};
  if (out) Stop();
}

// Drops the fade where it stands, so it does not resume when the component is enabled again; the
// source itself is not stopped here.
void Sound::OnDisable() { fade_ = {}; }

VQ_COMPONENT(Sound) {
  t.Field("audioSource", &Sound::audioSource);
  t.Field("soundType", &Sound::soundType);
  t.Field("relativeVolume", &Sound::relativeVolume);
  t.Field("loop", &Sound::loop);
  t.Field("surviveSceneChange", &Sound::surviveSceneChange);
  t.Operation("Play", &Sound::Play);
  t.Operation("Stop", &Sound::Stop);
  t.Operation("FadeIn", &Sound::FadeIn);
  t.Operation("FadeOut", &Sound::FadeOut);
  t.Operation("SetLoop", &Sound::SetLoop);
}

}  // namespace framework
