#pragma once
// Dialogue: who speaks now, what has been said, and conversations.
//
// One line is spoken at a time; a new line ends the one before. A line lasts
// its duration in game seconds (so a pause holds it): the given one, else
// the length of its speech audio, else its text's length times
// Settings::speechSecondsPerCharacter (at least speechMinimumSeconds). Its
// speech audio plays from the start for the clip's length. While it lasts,
// the speaker reads as speaking (a Character on the speaker's object is told
// so), and with subtitles on the menus that appear when speech plays are on.
// Lines end at the end of the frame whose clock reaches their end: a sequence
// of the service waits for it and ends the line in the scheduler's late pass
// (after the late ticks). It lives as long as the line, whatever happens to
// the speaker or the scene; a skip or a new line stops it. While a line with
// a voice lasts, a second one sets the voice's volume from the options in
// each late pass.
//
// DialogueState is the per-engine service; Dialog is the component the
// scenes put on their "GameEngine" object so that components can find the
// dialogue service there. Both answer the same questions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/audio/audio.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/scene_object.h"

namespace framework {

// What to say (the Say action's fields).
struct SpeechRequest {
  std::string speaker;  // the speaking object's path or name; empty: a narrator
  int lineID = -1;      // a speech line of Languages; -1: `text` only
  std::string text;     // the text (the fall-back when the line is missing)
  engine::Ref<engine::AudioClip> audio;  // empty: the line's own audio, if any
  float duration = 0.f;  // game seconds; 0 or less: from the audio or the text
  bool background = false;
};

// A line being spoken.
struct Speech {
  int number = 0;            // counts from 1 in a run
  std::string speakerName;   // the speaker's name (its own, first language); "" for a narrator
  engine::Ref<engine::SceneObject> speaker;  // null for a narrator or a speaker not in the scene
  int lineID = -1;
  std::string text;          // in the language shown when it began
  engine::Ref<engine::AudioClip> audio;
  double startTime = 0.0;    // game clock
  double endTime = 0.0;
  double audioEndTime = 0.0;  // equals startTime without audio
  bool background = false;
};

// One entry of what has been said.
struct SaidLine {
  int64_t frame = 0;
  double time = 0.0;  // game clock when it began
  std::string speaker;
  int lineID = -1;
  std::string text;
  bool skipped = false;  // ended early by a skip
  int language = 0;      // the language it was shown in
};

class DialogueState : public engine::EngineService {
 public:
  explicit DialogueState(engine::Engine& engine);
  static DialogueState& Current();  // the running engine's (made on first use)

  // --- speech
  int Say(const SpeechRequest& request);  // the line's number
  void EndSpeech(int number, bool skipped = false);  // that line, if it is still spoken
  // Ends the current line early when the settings allow skipping speech. False when nothing ended.
  bool SkipSpeech();
  bool IsSpeaking(int number) const;     // that line is still spoken
  const Speech* CurrentSpeech() const;   // null when nobody speaks

  std::string CurrentSpeakerName() const;  // "" when nobody (or a narrator) speaks
  bool CharacterIsSpeaking(const engine::SceneObject* character) const;
  bool CharacterIsSpeaking(std::string_view name) const;  // by the speaker's name
  bool IsAnySpeechPlaying() const { return speaking_; }
  bool IsSpeechAudioPlaying() const { return audioPlaying_; }
  std::string CurrentSubtitle() const;     // the current line's text with subtitles on, else ""
  const std::vector<SaidLine>& history() const { return history_; }

  // --- conversations: their options' menus appear (MenuAppearType::DuringConversation)
  void StartConversation();
  void EndConversation();
  bool InConversation() const { return conversation_; }

  ~DialogueState() override;

 private:
  void End(bool skipped);
  void TellCharacter(bool speaking) const;
  engine::Sequence Lasts();  // ends the audio flag and then the line, each in the late pass of its frame
  engine::Sequence VoiceFollowsOptions();

  engine::Engine& engine_;
  Speech current_;
  bool speaking_ = false;
  bool audioPlaying_ = false;
  int voice_ = 0;  // the mixer's voice of the line's audio (0: none)
  engine::SequenceHandle lasts_, follows_;  // the current line's sequences
  int next_ = 1;
  std::vector<SaidLine> history_;
  bool conversation_ = false;
};

// The dialogue service on the scene's "GameEngine" object.
class Dialog : public engine::Component {
 public:
  std::string GetSpeakerName() const { return DialogueState::Current().CurrentSpeakerName(); }
  bool CharacterIsSpeaking(const engine::SceneObject* character) const {
    return DialogueState::Current().CharacterIsSpeaking(character);
  }
  bool CharacterIsSpeaking(std::string_view name) const { return DialogueState::Current().CharacterIsSpeaking(name); }
  bool IsAnySpeechPlaying() const { return DialogueState::Current().IsAnySpeechPlaying(); }
  bool IsSpeechAudioPlaying() const { return DialogueState::Current().IsSpeechAudioPlaying(); }
  bool SkipSpeech() { return DialogueState::Current().SkipSpeech(); }
};

}  // namespace framework
