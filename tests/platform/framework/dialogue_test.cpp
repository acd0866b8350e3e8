#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/core/preferences.h"
#include "platform/framework/action_list.h"
#include "platform/framework/builtin_actions.h"
#include "platform/framework/characters.h"
#include "platform/framework/dialogue.h"
#include "platform/framework/game_state.h"
#include "platform/framework/menus.h"
#include "platform/framework/options.h"
#include "tests/platform/framework/speech_game.h"
#include "tests/support/framework_fixture.h"

namespace framework {
namespace {

using testing_support::FrameworkFixture;

constexpr const char* kScene = R"({"scene": "Main", "objects": [
  {"name": "GameEngine", "components": [{"type": "Dialog"}]},
  {"name": "TOVELANDRA", "components": [{"type": "Character"}]},
  {"name": "Talk", "components": [{"type": "ActionList", "fields": {"actions": [
    {"type": "ActionSpeech", "fields": {"speaker": "TOVELANDRA", "lineID": 1}},
    {"type": "ActionSpeech", "fields": {"speaker": "Vozad", "lineID": 2}},
    {"type": "ActionLog", "fields": {"text": "talk over"}}]}}]}]})";

class FrameworkDialogue : public FrameworkFixture {
 protected:
  void SetUp() override { ASSERT_EQ(LoadScenes({{"Main.json", kScene}}, kSpeechGame), std::vector<std::string>{}); }
  ActionList& Talk() { return *FindSceneObject("Talk")->GetComponent<ActionList>(); }
  Dialog& dialog() { return *FindSceneObject("GameEngine")->GetComponent<Dialog>(); }
  Character& player() { return *FindSceneObject("TOVELANDRA")->GetComponent<Character>(); }
};

TEST_F(FrameworkDialogue, LinesAreSpokenInTurnWithWhoSpeaksAndTheirAudio) {
  Menu& subtitles = *Menus::Find("Subtitles");
  Talk().Run();  // clock 0: "Hello there" is 11 bytes, 1.1 s; then "Bye" lasts its 2 s of audio
  struct Check {
    int frames;  // stepped before the check
    const char* speaker;
    bool playerSpeaks;
    bool audio;
    bool subtitlesOn;
  };
  const Check checks[] = {
      {1, "TOVELANDRA", true, false, true},
      {64, "TOVELANDRA", true, false, true},  // frame 65
      {1, "", false, false, false},          // clock 1.1: the line ended at the end of frame 66
      {1, "Vozad", false, true, true},       // the list went on in frame 67
      {119, "Vozad", false, true, true},     // frame 186: just under 2 s into "Bye"
      {1, "", false, false, false},          // its audio and the line ended with frame 187
  };
  for (const Check& c : checks) {
    Step(c.frames);
    SCOPED_TRACE(engine().frameCount());
    EXPECT_EQ(dialog().GetSpeakerName(), c.speaker);
    EXPECT_EQ(dialog().CharacterIsSpeaking(FindSceneObject("TOVELANDRA")), c.playerSpeaks);
    EXPECT_EQ(player().isSpeaking(), c.playerSpeaks);  // the character is told
    EXPECT_EQ(dialog().IsSpeechAudioPlaying(), c.audio);
    EXPECT_EQ(subtitles.IsOn(), c.subtitlesOn);
  }
  Step(1);
  EXPECT_EQ(FramesOf("talk over"), std::vector<int64_t>{188});
  const auto& said = DialogueState::Current().history();
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0].speaker, "TOVELANDRA");
  EXPECT_EQ(said[0].text, "Hello there");
  EXPECT_EQ(said[1].speaker, "Vozad");  // a speaker not in the scene goes by its name
  EXPECT_EQ(said[1].lineID, 2);
}

TEST_F(FrameworkDialogue, LinesAreSaidInTheCurrentLanguageAndSubtitlesFollowTheOption) {
  struct Case {
    int language;
    bool subtitles;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {0, true, "Hello there", "Bye"},
      {1, false, "Hallo", "Bye"},  // no German "Bye": the original
      {2, true, "Hello there", "Salut"},
  };
  for (const Case& c : cases) {
    Options::Current().SetLanguage(c.language);
    Options::Current().SetSubtitles(c.subtitles);
    const size_t before = DialogueState::Current().history().size();
    Talk().Run();
    EXPECT_EQ(Menus::Find("Subtitles")->IsOn(), c.subtitles);
    EXPECT_EQ(DialogueState::Current().CurrentSubtitle(), c.subtitles ? c.first : "");
    Talk().Skip();
    const auto& said = DialogueState::Current().history();
    ASSERT_EQ(said.size(), before + 1) << "a skipped line not yet begun is never said";
    EXPECT_EQ(said.back().text, c.first);
    EXPECT_TRUE(said.back().skipped);
    EXPECT_FALSE(dialog().IsAnySpeechPlaying());
    EXPECT_FALSE(Menus::Find("Subtitles")->IsOn());
    DialogueState::Current().Say({"", 2, "", {}, 0.f, false});
    EXPECT_EQ(DialogueState::Current().CurrentSpeech()->text, c.second);
    DialogueState::Current().EndSpeech(DialogueState::Current().CurrentSpeech()->number);
  }
}

TEST_F(FrameworkDialogue, DurationComesFromTheActionTheAudioOrTheText) {
  struct Case {
    SpeechRequest request;
    double seconds;
  };
  const Case cases[] = {
      {{"", -1, "Hm", {}, 3.f, false}, 3.0},                     // given
      {{"", 2, "", {}, 0.f, false}, 2.0},                        // the line's audio
      {{"", -1, "Twenty bytes of text", {}, 0.f, false}, 2.0},   // 20 x 0.1
      {{"", -1, "Hm", {}, 0.f, false}, 0.5},                     // the minimum
      {{"", 7, "fallback", {}, 0.f, false}, 0.8},                // no line 7: the text stands in
      // Characters, not bytes: 12 characters in 36 bytes of UTF-8.
      {{"", -1, "\u3053\u3093\u306b\u3061\u306f\u3001\u4e16\u754c\u306e\u7686\u3055\u3093", {}, 0.f, false}, 1.2},
  };
  for (const Case& c : cases) {
    DialogueState::Current().Say(c.request);
    const Speech* s = DialogueState::Current().CurrentSpeech();
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->endTime - s->startTime, c.seconds, 1e-6) << c.request.text;
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FrameworkDialogue, SkippingSpeechEndsTheLineWhenTheSettingsAllowIt) {
  Talk().Run();
  Settings::Current().allowSpeechSkipping = false;
  EXPECT_FALSE(dialog().SkipSpeech());
  EXPECT_EQ(dialog().GetSpeakerName(), "TOVELANDRA");
  Settings::Current().allowSpeechSkipping = true;
  EXPECT_TRUE(dialog().SkipSpeech());
  Step(1);  // the list moves on to the next line in the next frame
  EXPECT_EQ(dialog().GetSpeakerName(), "Vozad");
}

// The frame in which the current line stops being spoken, stepping one frame at a time from now.
int64_t FrameTheLineEnds(engine::Engine& e, const std::function<void()>& step, int limit = 400) {
  for (int k = 0; k < limit && DialogueState::Current().IsAnySpeechPlaying(); ++k) step();
  return DialogueState::Current().IsAnySpeechPlaying() ? -1 : e.frameCount();
}

TEST_F(FrameworkDialogue, ALineEndsOnItsOwnClockWhateverCameBefore) {
  // Each case says a first line at clock 0, does something at frame 30 (clock 0.5), and
  // reads the frame in which the line spoken then ends.
  enum class Then { Nothing, Skip, SayAnother, Pause };
  struct Case {
    const char* what;
    float first;     // seconds of the first line (text "A", no audio)
    Then then;
    float second;    // seconds of the line said at frame 30, if one is
    int64_t endsIn;  // frame
  };
  const Case cases[] = {
      {"a line of 1 s", 1.f, Then::Nothing, 0.f, 60},
      {"skipped, then a new line of 1 s", 1.f, Then::Skip, 1.f, 90},
      {"replaced by a longer line: the first's end does not end it", 1.f, Then::SayAnother, 1.f, 90},
      {"replaced by a shorter line", 3.f, Then::SayAnother, 0.5f, 60},
      {"paused for 100 frames: game time holds the line", 1.f, Then::Pause, 0.f, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    runtime.reset();
    runtime = std::make_unique<Runtime>();
    ASSERT_EQ(LoadScenes({{"Main.json", kScene}}, kSpeechGame), std::vector<std::string>{});
    DialogueState& d = DialogueState::Current();
    d.Say({"TOVELANDRA", -1, "A", {}, c.first, false});
    Step(30);
    switch (c.then) {
      case Then::Nothing: break;
      case Then::Skip:
        EXPECT_TRUE(d.SkipSpeech());
        EXPECT_FALSE(d.IsAnySpeechPlaying());
        d.Say({"TOVELANDRA", -1, "B", {}, c.second, false});
        break;
      case Then::SayAnother: d.Say({"TOVELANDRA", -1, "B", {}, c.second, false}); break;
      case Then::Pause:
        engine().SetTimeScale(0.f);
        Step(100);
        EXPECT_TRUE(d.IsAnySpeechPlaying());
        engine().SetTimeScale(1.f);
        break;
    }
    EXPECT_EQ(FrameTheLineEnds(engine(), [&] { Step(); }), c.endsIn);
    EXPECT_FALSE(player().isSpeaking());
    EXPECT_FALSE(Menus::Find("Subtitles")->IsOn());
    Step(150);  // nothing left over ends or starts anything later
    EXPECT_FALSE(d.IsAnySpeechPlaying());
  }
}

TEST_F(FrameworkDialogue, TheAudioFlagEndsWithTheClipWhileTheLineGoesOn) {
  // "Bye" has 2 s of audio; given 3 s, the line outlasts it. A pause holds both.
  DialogueState& d = DialogueState::Current();
  d.Say({"", 2, "", {}, 3.f, false});
  EXPECT_TRUE(d.IsSpeechAudioPlaying());
  Step(60);
  engine().SetTimeScale(0.f);
  Step(50);
  engine().SetTimeScale(1.f);
  Step(59);  // clock just under 2
  EXPECT_TRUE(d.IsSpeechAudioPlaying());
  Step(1);
  EXPECT_FALSE(d.IsSpeechAudioPlaying());
  EXPECT_TRUE(d.IsAnySpeechPlaying());
  EXPECT_EQ(FrameTheLineEnds(engine(), [&] { Step(); }), 230);
  // A line said over one with audio has no audio of its own: the flag goes at once.
  d.Say({"", 2, "", {}, 0.f, false});
  Step(10);
  d.Say({"", -1, "Hm", {}, 0.f, false});
  EXPECT_FALSE(d.IsSpeechAudioPlaying());
}

TEST_F(FrameworkDialogue, ALineGoesOnAcrossASceneChange) {
  runtime.reset();
  runtime = std::make_unique<Runtime>();
  ASSERT_EQ(LoadScenes({{"Main.json", kScene}, {"Other.json", R"({"scene": "Other", "objects": []})"}}, kSpeechGame, "Main"),
            std::vector<std::string>{});
  DialogueState& d = DialogueState::Current();
  struct Case {
    int changeAfter;  // frames stepped before the scene change is asked for
  };
  // Mid-line, and in the very frame the line ends.
  for (const Case& c : {Case{20}, Case{59}}) {
    SCOPED_TRACE(c.changeAfter);
    ASSERT_TRUE(engine().LoadSceneNow("Main"));
    const int64_t start = engine().frameCount();
    d.Say({"TOVELANDRA", -1, "A", {}, 1.f, false});
    Step(c.changeAfter);
    engine().LoadScene("Other");
    Step(1);
    ASSERT_EQ(engine().ActiveSceneName(), "Other");
    if (c.changeAfter + 1 < 60) {
      EXPECT_TRUE(d.IsAnySpeechPlaying());
      EXPECT_EQ(d.CurrentSpeakerName(), "TOVELANDRA");  // by name: the speaker went with its scene
      EXPECT_TRUE(d.CharacterIsSpeaking("TOVELANDRA"));
      EXPECT_TRUE(Menus::Find("Subtitles")->IsOn());
    }
    EXPECT_EQ(FrameTheLineEnds(engine(), [&] { Step(); }) - start, 60);
    EXPECT_FALSE(Menus::Find("Subtitles")->IsOn());
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FrameworkDialogue, ConversationsBringUpTheirOptionsMenusAndTheState) {
  runtime.reset();
  runtime = std::make_unique<Runtime>();
  ASSERT_TRUE(LoadScenes({{"Main.json", kScene}}, R"("assets": [
      {"type": "Menu", "name": "Choices Gamepad", "fields": {"appearType": "DuringConversation", "dialogOptions": true}},
      {"type": "Menu", "name": "Choices Keyboard", "fields": {"dialogOptions": true}}])")
                  .empty());
  DialogueState& d = DialogueState::Current();
  d.StartConversation();
  EXPECT_TRUE(Menus::Find("Choices Gamepad")->IsOn());
  EXPECT_TRUE(Menus::Find("Choices Keyboard")->IsOff());  // manual: only when turned on
  EXPECT_EQ(StateHandler::Current().gameState(), GameState::DialogOptions);
  d.EndConversation();
  EXPECT_EQ(StateHandler::Current().gameState(), GameState::Normal);
}

}  // namespace
}  // namespace framework
