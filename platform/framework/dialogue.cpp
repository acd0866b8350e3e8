/*
 * Carries one spoken line at a time from request to end. Say closes the line in progress, resolves
 * speaker, text, audio and length into current_, then starts the sequences that time it. However a
 * line finishes, End undoes what Say turned on: the sequences, the speaker's flag, the voice and
 * the menus. Line numbers protect a newer line from callers still holding an old one, since
 * EndSpeech acts only on a matching number. Conversations keep their own flag and do not affect
 * speech.
 */
#include "platform/framework/dialogue.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "platform/engine/audio/mixer.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/framework/builtin_actions.h"
#include "platform/framework/characters.h"
#include "platform/framework/menus.h"
#include "platform/framework/options.h"

namespace framework {

using engine::Log;

namespace {

// "Room/Anna" gives "Anna"; a path without a slash comes back whole, and one ending in a slash
// gives an empty string.
std::string LastPart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

DialogueState::DialogueState(engine::Engine& engine) : engine_(engine) {}

DialogueState::~DialogueState() {
  // Both sequences use this object's members, so they must not resume after it is gone.
  engine_.scheduler().Stop(lasts_);
  engine_.scheduler().Stop(follows_);
}

DialogueState& DialogueState::Current() { return engine::Engine::Current().Service<DialogueState>(); }

namespace {

// Characters, not bytes: UTF-8 continuation bytes (10xxxxxx) do not count, so
// a Japanese line lasts as long as it reads.
size_t CharacterCount(std::string_view text) {
  size_t n = 0;
  // "é" is the bytes C3 A9: C3 & C0 is C0 and counts, A9 & C0 is 80 and does not, so the result is
  // 1.
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

int DialogueState::Say(const SpeechRequest& request) {
  if (speaking_) End(false);
  const Languages& languages = engine_.Service<Languages>();
  const Options& options = engine_.Service<Options>();
  const Settings& settings = engine_.Service<Settings>();

  Speech s;
  s.number = next_++;
  // Kept apart because s is moved from below, and current_ may hold a newer line by the time this
  // returns.
  const int number = s.number;
  engine::SceneObject* speaker = request.speaker.empty() ? nullptr : FindSceneObject(request.speaker);
  s.speaker = speaker;
  // A speaker that is not in the scene still gets a name from its path, so the lookups by name
  // work for it.
  s.speakerName = speaker ? speaker->name : LastPart(request.speaker);
  s.lineID = request.lineID;
  const SpeechLine* line = request.lineID >= 0 ? languages.FindLine(request.lineID) : nullptr;
  if (request.lineID >= 0 && !line && request.text.empty())
    Log::Error(fmt::format("Dialogue: there is no speech line {}.", request.lineID));
  s.text = line ? line->TextIn(options.language()) : request.text;
  s.audio = request.audio ? request.audio : (line ? line->audio : engine::Ref<engine::AudioClip>());
  s.background = request.background;

  const double now = engine_.gameTime();
  const double audioLength = s.audio ? std::max(0.0, double(s.audio->length)) : 0.0;
  double duration = request.duration;
  // Written as a negated test so that NaN falls through to the next source as well as zero and
  // negative values.
  if (!(duration > 0.0)) duration = audioLength;
  if (!(duration > 0.0))
    duration = std::max(double(settings.speechMinimumSeconds),
                        double(settings.speechSecondsPerCharacter) * double(CharacterCount(s.text)));
  s.startTime = now;
  s.endTime = now + duration;
  // Independent of endTime: a 5 s clip with a given duration of 2 s is cut off at 2 s, while a 1 s
  // clip in a 3 s line clears only the audio flag at 1 s.
  s.audioEndTime = now + audioLength;

  history_.push_back({engine_.frameCount(), now, s.speakerName, s.lineID, s.text, false, options.language()});
  current_ = std::move(s);
  speaking_ = true;
  audioPlaying_ = audioLength > 0.0;
  // Heard when something mixes (the player, --audio-out); the line's timing never depends on it.
  if (auto* mixer = engine_.FindService<engine::SoftwareMixer>())
    voice_ = mixer->PlayVoice(current_.audio.get(), options.speechVolume());
  TellCharacter(true);
  if (options.subtitles()) engine_.Service<Menus>().TurnOnAppearing(MenuAppearType::WhenSpeechPlays);
  // Last: what the calls above set off may have said another line already.
  if (!IsSpeaking(number)) return number;
  // Starting these for a line already replaced would overwrite the newer line's handles, and End
  // could no longer stop its sequences.
  engine::Scheduler& scheduler = engine_.scheduler();
  lasts_ = scheduler.StartFree(Lasts());
  if (voice_) follows_ = scheduler.StartFree(VoiceFollowsOptions());
  return number;
}

engine::Sequence DialogueState::Lasts() {
  const engine::Scheduler& scheduler = engine_.scheduler();
  // The first wait always yields, so a line never ends inside the call that says it.
  for (bool first = true;; first = false) {
    // With the audio ending at 12 and the line at 13, the first round waits for 12 and clears the
    // flag, the next waits for 13.
    const double due = audioPlaying_ ? std::min(current_.audioEndTime, current_.endTime) : current_.endTime;
    if (scheduler.GameTime() + engine::kSequenceTimeEpsilon < due)
      co_await engine::WaitSeconds(due - scheduler.GameTime());
    if (first || scheduler.ActivePass() != engine::SequencePhase::Late) co_await engine::EndOfFrame();
    // Uses the same tolerance as the wait test above. A due time that is not waited for then
    // counts as reached; otherwise the loop could spin without yielding.
    const double now = scheduler.GameTime() + engine::kSequenceTimeEpsilon;
    if (audioPlaying_ && now >= current_.audioEndTime) audioPlaying_ = false;
    if (now >= current_.endTime) {
      End(false);
      co_return;
    }
  }
}

engine::Sequence DialogueState::VoiceFollowsOptions() {
  // Has no exit of its own: it runs until End or the destructor stops it.
  for (;;) {
    co_await engine::EndOfFrame();
    if (auto* mixer = engine_.FindService<engine::SoftwareMixer>())
      mixer->SetVoiceVolume(voice_, engine_.Service<Options>().speechVolume());
  }
}

void DialogueState::End(bool skipped) {
  if (!speaking_) return;
  engine_.scheduler().Stop(std::exchange(lasts_, {}));
  engine_.scheduler().Stop(std::exchange(follows_, {}));
  TellCharacter(false);
  // Cleared before the menus are turned off, so a line said in response does not find this one
  // still active and end it again.
  speaking_ = false;
  audioPlaying_ = false;
  if (auto* mixer = engine_.FindService<engine::SoftwareMixer>()) mixer->StopVoice(voice_);
  voice_ = 0;
  // The last entry is the current line's, because Say adds one per line and ends the previous line
  // first. It must be marked before the menu call, which could lead to another entry.
  if (skipped && !history_.empty()) history_.back().skipped = true;
  engine_.Service<Menus>().TurnOffAppearing(MenuAppearType::WhenSpeechPlays);
}

void DialogueState::EndSpeech(int number, bool skipped) {
  if (IsSpeaking(number)) End(skipped);
}

bool DialogueState::SkipSpeech() {
  if (!speaking_ || !engine_.Service<Settings>().allowSpeechSkipping) return false;
  End(true);
  return true;
}

bool DialogueState::IsSpeaking(int number) const { return speaking_ && current_.number == number; }

const Speech* DialogueState::CurrentSpeech() const { return speaking_ ? &current_ : nullptr; }

std::string DialogueState::CurrentSpeakerName() const { return speaking_ ? current_.speakerName : std::string(); }

bool DialogueState::CharacterIsSpeaking(const engine::SceneObject* character) const {
  if (!speaking_ || !character) return false;
  // While the speaker's object exists, identity decides, so another object with the same name does
  // not match. The name is compared only when there is no object.
  if (const engine::SceneObject* speaker = current_.speaker.get()) return speaker == character;
  return !current_.speakerName.empty() && current_.speakerName == character->name;
}

bool DialogueState::CharacterIsSpeaking(std::string_view name) const {
  return speaking_ && !name.empty() && current_.speakerName == name;
}

std::string DialogueState::CurrentSubtitle() const {
  // The option is read on each call, so switching subtitles takes effect in the middle of a line.
  return speaking_ && engine_.Service<Options>().subtitles() ? current_.text : std::string();
}

void DialogueState::StartConversation() {
  // A flag, not a count: one EndConversation closes the conversation however often it was started.
  conversation_ = true;
  engine_.Service<Menus>().TurnOnAppearing(MenuAppearType::DuringConversation);
}

void DialogueState::EndConversation() {
  conversation_ = false;
  engine_.Service<Menus>().TurnOffAppearing(MenuAppearType::DuringConversation);
}

void DialogueState::TellCharacter(bool speaking) const {
  if (engine::SceneObject* o = current_.speaker.get())
    if (auto* c = o->GetComponent<Character>()) c->SetSpeaking(speaking);
}

VQ_COMPONENT(Dialog) { t.Operation("SkipSpeech", &Dialog::SkipSpeech); }

}  // namespace framework
