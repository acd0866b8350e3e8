/*
 * Plays randomly chosen sounds and clips, on a timer or when an operation is called. The timed
 * component runs as a chain of sequences, each waiting, perhaps playing and then starting the
 * next, with previousAudioclip carrying the last choice along. The others draw from a list on
 * request, choose a sound by number, or vary the pitch of a short-lived object and then remove it.
 */
#include "src/audio/random_sounds.h"

#include <algorithm>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/scene_object.h"
#include "platform/framework/game_state.h"
#include "src/shell/foundation/foundation.h"

namespace game {

using engine::Ref;
using engine::Sequence;

namespace {

// False for an empty list, so callers test empty() as well.
template <class T>
bool HasEmptyEntry(const std::vector<Ref<T>>& list) {
  return std::any_of(list.begin(), list.end(), [](const Ref<T>& r) { return !r; });
}

}  // namespace

// --------------------------------------------------------- PlayRandomSounds

float PlayRandomSounds::DrawDelay() const { return engine::Random::Range(ShortestTime, LongestTime); }

void PlayRandomSounds::OnFirstTick() {
  // Replaces whatever source was set through the registered field with the object's own.
  AudioSource1 = object().GetComponent<engine::AudioSource>();
  if (!AudioSource1) ReportMissing("audio source");
  const float delay = DrawDelay();
  StartSequence(randomSound ? GroupSequence(delay) : SoloSequence(delay));
}

Sequence PlayRandomSounds::GroupSequence(float delay) {
  co_await engine::WaitSeconds(delay);
  // An empty group draws 0, the starting previous clip: it only ever retries.
  const int i = SoundGroup1.empty() ? 0 : engine::Random::Range(0, int(SoundGroup1.size()));
  engine::AudioSource* source = AudioSource1.get();
  // With three clips and previous 1, a draw of 1 tries again after RETRY_DELAY, as does any draw
  // while the source is playing; otherwise a draw of 2 goes on. A retry leaves previousAudioclip
  // unchanged.
  if (i == previousAudioclip || (source && source->isPlaying())) {
    StartSequence(GroupSequence(RETRY_DELAY));
    engine::Log::Info(SAME_SOUND);
    co_return;
  }
  previousAudioclip = i;
  // While paused the step still counts its clip as the last one, silently.
  if (!framework::StateHandler::Current().IsPaused() && source) {
    source->clip = SoundGroup1[size_t(i)];
    source->Play();
  }
  StartSequence(GroupSequence(DrawDelay()));
}

Sequence PlayRandomSounds::SoloSequence(float delay) {
  co_await engine::WaitSeconds(delay);
  // Plays the clip already in the source, with no pause test; from then on the chain continues in
  // GroupSequence.
  if (engine::AudioSource* source = AudioSource1.get()) source->Play();
  StartSequence(GroupSequence(DrawDelay()));
}

// ---------------------------------------------------------- PlayRandomSound

void PlayRandomSound::Execute() {
  // One empty entry refuses the whole list, even if the draw would have missed it, so the
  // reference drawn below is never empty.
  if (HasEmptyEntry(_sounds)) return engine::Log::Error(NULL_ENTRY);
  if (_sounds.empty()) return ReportMissing("sounds in its list");
  ListExtensions::GetRandom(_sounds)->Play();
}

// ----------------------------------------------------- PlayRandomSoundNotFw

void PlayRandomSoundNotFw::OnCreate() { _audioSource = object().GetComponent<engine::AudioSource>(); }

void PlayRandomSoundNotFw::PlayRandomSound() {
  // Before :: only types, namespaces and templates are looked up, so PlayRandomSound here means
  // the class and not this method of the same name.
  if (HasEmptyEntry(_sounds)) return engine::Log::Error(PlayRandomSound::NULL_ENTRY);
  if (_sounds.empty()) return ReportMissing("clips in its list");
  engine::AudioSource* source = _audioSource.get();
  if (!source) return ReportMissing("audio source");
  source->PlayOneShot(ListExtensions::GetRandom(_sounds).get());
}

// --------------------------------------------------------- PlaySoundAtEvent

void PlaySoundAtEvent::PlaySoundy(int val) {
  // 1 plays the front of the list and 0 the single sound; other values do nothing. A missing front
  // sound is reported, an empty _playSound is passed over in silence.
  if (val == 1) {
    framework::Sound* first = _listOfSounds.empty() ? nullptr : _listOfSounds.front().get();
    if (!first) return ReportMissing("first sound in _listOfSounds");
    first->Play();
  } else if (val == 0) {
    if (framework::Sound* s = _playSound.get()) s->Play();
  }
}

// -------------------------------------------------------------- BarkiSoundy

void BarkiSoundy::OnFirstTick() {
  // Started before the source is looked up, so the object is removed after its lifetime even if it
  // has no source.
  StartSequence(RemoveAfterLifetime());
  if (auto* source = object().GetComponent<engine::AudioSource>())
    source->pitch = engine::Random::Range(MIN_PITCH, MAX_PITCH);
  else
    ReportMissing("audio source");
}

Sequence BarkiSoundy::RemoveAfterLifetime() {
  co_await engine::WaitSeconds(LIFETIME);
  // Destroys the object that owns this sequence, so it must stay the last step.
  engine::Engine::Current().Destroy(&object());
}

// ------------------------------------------------------------- registration

VQ_COMPONENT(PlayRandomSounds) {
  t.Field("AudioSource1", &PlayRandomSounds::AudioSource1);
  t.Field("ShortestTime", &PlayRandomSounds::ShortestTime);
  t.Field("LongestTime", &PlayRandomSounds::LongestTime);
  t.Field("SoundGroup1", &PlayRandomSounds::SoundGroup1);
  // As a field, it lets the scene choose which index counts as played last at the start.
  t.Field("previousAudioclip", &PlayRandomSounds::previousAudioclip);
  t.Field("randomSound", &PlayRandomSounds::randomSound);
}

VQ_COMPONENT(PlayRandomSound) {
  t.Field("_sounds", &PlayRandomSound::_sounds);
  t.Operation("Execute", &PlayRandomSound::Execute);
}

VQ_COMPONENT(PlayRandomSoundNotFw) {
  t.Field("_sounds", &PlayRandomSoundNotFw::_sounds);
  t.Operation("PlayRandomSound", &PlayRandomSoundNotFw::PlayRandomSound);
}

VQ_COMPONENT(PlaySoundAtEvent) {
  t.Field("_playSound", &PlaySoundAtEvent::_playSound);
  t.Field("_listOfSounds", &PlaySoundAtEvent::_listOfSounds);
  t.Operation("PlaySoundy", &PlaySoundAtEvent::PlaySoundy);
}

VQ_COMPONENT(BarkiSoundy) {}

}  // namespace game
