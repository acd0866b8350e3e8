/*
 * Drives the random sound components through small JSON scenes at 60 frames a second and judges
 * them by which clips start, on which frames a log line falls and what the error log holds. The
 * chain tests call Make first, because it builds the scene and sets the pointers that Plays then
 * watches while it steps the engine. Plays reports the starts and adds to a shared overlap count.
 * The single-play tests share one scene loaded before each test, and call the components directly.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/audio/audio.h"
#include "platform/engine/core/log.h"
#include "platform/framework/game_state.h"
#include "platform/framework/options.h"
#include "src/audio/random_sounds.h"
#include "tests/support/framework_fixture.h"

using game::PlayRandomSounds;

namespace {

// Silent clips of the given lengths, named A, B, C, ...
std::string Clips(const std::vector<double>& lengths) {
  // Lengths {0.2, 0.3} give two comma-joined objects named A and B. There is no trailing comma,
  // and an empty list gives an empty string, so callers must add their own separator.
  std::string s;
  for (size_t i = 0; i < lengths.size(); ++i)
    s += std::string(s.empty() ? "" : ",") + R"({"type": "AudioClip", "name": ")" + char('A' + i) +
         R"(", "fields": {"length": )" + std::to_string(lengths[i]) + "}}";
  return s;
}

class RandomSounds : public testing_support::FrameworkFixture {
 protected:
  // One object "Group" with an audio source (own clip "Own", `ownLength` long)
  // and a PlayRandomSounds over the clips.
  void Make(const std::vector<double>& lengths, const std::string& fields, double ownLength = 0.5) {
    std::string group;
    // Builds the quoted references for SoundGroup1. Two lengths give "A", "B", the same names in
    // the same order as the assets from Clips.
    for (size_t i = 0; i < lengths.size(); ++i) group += std::string(group.empty() ? "\"" : ", \"") + char('A' + i) + "\"";
    // The comma after the clips is left out when there are none, since a leading comma would make
    // the asset list invalid JSON.
    const std::string assets = Clips(lengths) + std::string(lengths.empty() ? "" : ",") +
                               R"({"type": "AudioClip", "name": "Own", "fields": {"length": )" + std::to_string(ownLength) + "}}";
    const std::string scene = R"({"scene": "S", "assets": [)" + assets + R"(], "objects": [{"name": "Group", "components": [
      {"type": "AudioSource", "fields": {"clip": "Own"}},
      {"type": "PlayRandomSounds", "fields": {"SoundGroup1": [)" + group + "], " + fields + "}}]}]}";
    // A failed assertion here returns from Make only, so source and sounds stay null while the
    // test body goes on.
    ASSERT_EQ(LoadScenes({{"S.json", scene}}), std::vector<std::string>{});
    source = engine().Find("Group")->GetComponent<engine::AudioSource>();
    sounds = engine().Find("Group")->GetComponent<PlayRandomSounds>();
  }
  // Steps `frames` frames and returns the clip names in the order they started.
  std::vector<std::string> Plays(int frames) {
    std::vector<std::string> out;
    // Starts out false, so a clip that already sounds when Plays is called counts as a start on
    // the first frame.
    bool was = false;
    for (int i = 0; i < frames; ++i) {
      // Read before the step, because the step itself may put another clip on the source.
      const engine::AudioClip* before = source->clip.get();
      Step();
      const bool now = source->isClipPlaying();
      // A start is either silence turning into sound or a different clip while sound goes on. The
      // same clip restarted without a silent frame between would not be noticed.
      if (now && (!was || source->clip.get() != before)) out.push_back(source->clip ? source->clip->name : "");
      if (now && was && source->clip.get() != before) ++overlaps;  // a new clip while one still sounded
      was = now;
    }
    return out;
  }
  // The engine owns both components; these pointers are only borrowed for the length of the test.
  engine::AudioSource* source = nullptr;
  PlayRandomSounds* sounds = nullptr;
  // Adds up over every call of Plays within a test and is not reset between them.
  int overlaps = 0;
};

TEST_F(RandomSounds, AGroupOfOneClipNeverPlaysAndRetriesEveryFiveSeconds) {
  Make({0.2}, R"("ShortestTime": 1, "LongestTime": 1, "randomSound": true)");
  EXPECT_TRUE(Plays(60 * 12).empty());
  const auto frames = FramesOf(PlayRandomSounds::SAME_SOUND);
  // With the first line near frame 61, the others fall near 361 and 661. A fourth would come near
  // 961, past the 720 frames stepped.
  ASSERT_EQ(frames.size(), 3u);  // at 1, 6 and 11 seconds
  EXPECT_NEAR(double(frames[0]), 61, 1);
  EXPECT_EQ(frames[1] - frames[0], 300);
  EXPECT_EQ(frames[2] - frames[1], 300);
}

TEST_F(RandomSounds, AGroupOfTwoAlternatesStartingWithTheSecondClip) {
  Make({0.2, 0.2}, R"("ShortestTime": 1, "LongestTime": 1, "randomSound": true)");
  // A full minute is stepped but only four plays are required, because a step that logs SAME_SOUND
  // costs five seconds and how often that happens is random.
  const std::vector<std::string> plays = Plays(60 * 60);
  ASSERT_GE(plays.size(), 4u);
  EXPECT_EQ(plays[0], "B");
  for (size_t i = 1; i < plays.size(); ++i) EXPECT_NE(plays[i], plays[i - 1]) << i;
}

TEST_F(RandomSounds, NeverRepeatsAClipAtOnceAndNeverOverlapsItself) {
  // Each clip lasts 18 frames and the waits run from 0 to 30 frames, so steps can fall due while a
  // clip still sounds. That is what gives the overlap check something to catch.
  Make({0.3, 0.3, 0.3, 0.3}, R"("ShortestTime": 0, "LongestTime": 0.5, "randomSound": true)");
  const std::vector<std::string> plays = Plays(60 * 60);
  ASSERT_GE(plays.size(), 4u);
  for (size_t i = 1; i < plays.size(); ++i) EXPECT_NE(plays[i], plays[i - 1]) << i;
  EXPECT_EQ(overlaps, 0);
}

TEST_F(RandomSounds, WhileALongClipPlaysEveryStepRetriesAfterFiveSeconds) {
  // Not random: the source's own 12-second clip plays first, at 1 s.
  Make({0.2, 0.2, 0.2}, R"("ShortestTime": 1, "LongestTime": 1, "randomSound": false)", 12.0);
  // The own clip sounds from 1 s to 13 s. Twenty seconds leave room for the step at 17 s, which
  // supplies the second play asked for below.
  const std::vector<std::string> plays = Plays(60 * 20);
  ASSERT_GE(plays.size(), 2u);
  EXPECT_EQ(plays[0], "Own");
  // Steps at 2, 7 and 12 s find it playing (until 13 s); the one at 17 s plays.
  const auto retries = FramesOf(PlayRandomSounds::SAME_SOUND);
  ASSERT_GE(retries.size(), 3u);
  EXPECT_NEAR(double(retries[0]), 121, 1);
  EXPECT_EQ(retries[1] - retries[0], 300);
  EXPECT_EQ(retries[2] - retries[1], 300);
}

TEST_F(RandomSounds, WhilePausedStepsGoOnSilentlyAndStillCountTheirClip) {
  Make({0.2, 0.2, 0.2}, R"("ShortestTime": 1, "LongestTime": 1, "randomSound": true)");
  // Without this the pause would stop game time, the waits would not run out and no step would
  // happen while paused.
  framework::Settings::Current().freezeTimeWhenPaused = false;
  framework::StateHandler::Current().Pause();
  int changes = 0;
  int last = sounds->previousAudioclip;
  for (int i = 0; i < 60 * 20; ++i) {
    Step();
    EXPECT_FALSE(source->isPlaying());
    // Both assignments hang on the if through the comma operator. After the loop, last holds the
    // index chosen by the final paused step.
    if (sounds->previousAudioclip != last) ++changes, last = sounds->previousAudioclip;
  }
  EXPECT_GT(changes, 0);  // indices were chosen
  framework::StateHandler::Current().Unpause();
  const std::vector<std::string> plays = Plays(60 * 10);
  ASSERT_FALSE(plays.empty());
  // Turns the index back into a clip name: 2 becomes "C".
  EXPECT_NE(plays[0], std::string(1, char('A' + last)));  // the paused step's clip counts as the last
}

TEST_F(RandomSounds, AnEmptyGroupPlaysTheOwnClipOnceThenOnlyRetries) {
  Make({}, R"("ShortestTime": 1, "LongestTime": 1, "randomSound": false)");
  // The own clip starts at 1 s and ends at 1.5 s, so it is silent again before the step at 2 s.
  // That step still only retries, because there is no group clip to choose.
  EXPECT_EQ(Plays(60 * 12), std::vector<std::string>{"Own"});
  // The next retry would come at 12 s, about frame 721, just past the 720 frames stepped.
  EXPECT_EQ(FramesOf(PlayRandomSounds::SAME_SOUND).size(), 2u);  // at 2 and 7 s
  EXPECT_TRUE(Errors().empty());
}

TEST_F(RandomSounds, TheChainStopsForGoodWhenTheObjectIsDeactivated) {
  Make({0.2, 0.2}, R"("ShortestTime": 1, "LongestTime": 1, "randomSound": true)");
  // Half of the one-second wait, so the object goes inactive before the first step is due.
  Step(30);
  engine().Find("Group")->SetActive(false);
  Step(60);
  // Cleared so that the last check sees only lines written after the object is active again.
  engine::Log::Clear();
  // The object is inactive at this point, so it is reached through its component, with inactive
  // ones included in the search.
  engine().FindComponent<PlayRandomSounds>(true)->object().SetActive(true);
  EXPECT_TRUE(Plays(60 * 12).empty());
  EXPECT_TRUE(FramesOf(PlayRandomSounds::SAME_SOUND).empty());
}

// ------------------------------------------------ single plays and the bark

std::string FrameworkSound(const char* name, const char* clip) {
  // The source and the Sound sit on one object, whose name is what the _sounds lists refer to.
  return std::string(R"({"name": ")") + name + R"(", "components": [{"type": "AudioSource", "fields": {"clip": ")" + clip +
         R"("}}, {"type": "Sound"}]})";
}

class SingleSounds : public testing_support::FrameworkFixture {
 protected:
  void SetUp() override {
    const std::string sound = FrameworkSound("SoundA", "A") + "," + FrameworkSound("SoundB", "B");
    const std::string scene = R"({"scene": "S", "assets": [)" + Clips({1, 1}) + R"(], "objects": [)" + sound + R"(,
      {"name": "Pick", "components": [{"type": "PlayRandomSound", "fields": {"_sounds": ["SoundA", "SoundB"]}}]},
      {"name": "Holey", "components": [{"type": "PlayRandomSound", "fields": {"_sounds": ["SoundA", null]}}]},
      {"name": "None", "components": [{"type": "PlayRandomSound"}, {"type": "PlaySoundAtEvent"},
        {"type": "AudioSource"}, {"type": "PlayRandomSoundNotFw"}]},
      {"name": "Clips", "components": [{"type": "AudioSource", "fields": {"clip": "B"}},
        {"type": "PlayRandomSoundNotFw", "fields": {"_sounds": ["A"]}}]},
      {"name": "ClipsHoley", "components": [{"type": "AudioSource"}, {"type": "PlayRandomSoundNotFw", "fields": {"_sounds": [null]}}]},
      {"name": "Event", "components": [{"type": "PlaySoundAtEvent", "fields": {"_playSound": "SoundA", "_listOfSounds": ["SoundB", "SoundA"]}}]},
      {"name": "Bark", "components": [{"type": "AudioSource", "fields": {"clip": "A", "playOnStart": true}}, {"type": "BarkiSoundy"}]}]})";
    ASSERT_EQ(LoadScenes({{"S.json", scene}}), std::vector<std::string>{});
    // One frame lets the components start. The bark test counts this frame in its three seconds.
    Step();
  }
  bool Playing(const char* name) { return engine().Find(name)->GetComponent<engine::AudioSource>()->isPlaying(); }
  template <class T>
  T* Get(const char* name) {
    return engine().Find(name)->GetComponent<T>();
  }
};

TEST_F(SingleSounds, PlayRandomSoundPlaysOneOfItsSoundsOrRefusesAListWithAHole) {
  Get<game::PlayRandomSound>("Pick")->Execute();
  EXPECT_NE(Playing("SoundA"), Playing("SoundB"));  // exactly one
  // Two seconds outlast the one-second clips, so SoundA playing afterwards could only come from
  // the list with the hole.
  Step(120);
  Get<game::PlayRandomSound>("Holey")->Execute();
  // The list also holds a valid SoundA, yet nothing may play: one null entry refuses the whole
  // list, whichever entry a draw would give.
  EXPECT_FALSE(Playing("SoundA"));
  EXPECT_EQ(Errors(), std::vector<std::string>{game::PlayRandomSound::NULL_ENTRY});
}

TEST_F(SingleSounds, AnEmptyListWritesOneLineAndPlaysNothing) {
  Get<game::PlayRandomSound>("None")->Execute();
  Get<game::PlaySoundAtEvent>("None")->PlaySoundy(1);
  Get<game::PlayRandomSoundNotFw>("None")->PlayRandomSound();
  EXPECT_EQ(Errors().size(), 3u);
  EXPECT_EQ(Get<engine::AudioSource>("None")->oneShotCount(), 0);
  EXPECT_FALSE(Playing("SoundA"));
  EXPECT_FALSE(Playing("SoundB"));
}

TEST_F(SingleSounds, PlayRandomSoundNotFwPlaysAOneShotAndKeepsTheSourcesClip) {
  auto* source = Get<engine::AudioSource>("Clips");
  Get<game::PlayRandomSoundNotFw>("Clips")->PlayRandomSound();
  Get<game::PlayRandomSoundNotFw>("Clips")->PlayRandomSound();
  EXPECT_EQ(source->oneShotCount(), 2);  // they overlap
  // One-shots sound beside the source's own clip, so that clip counts as not playing.
  EXPECT_FALSE(source->isClipPlaying());
  EXPECT_EQ(source->clip->name, "B");
  Get<game::PlayRandomSoundNotFw>("ClipsHoley")->PlayRandomSound();
  EXPECT_EQ(Errors(), std::vector<std::string>{game::PlayRandomSound::NULL_ENTRY});
}

TEST_F(SingleSounds, PlaySoundAtEventChoosesByItsArgument) {
  const struct {
    int val;
    bool a, b;
  } cases[] = {{0, true, false}, {1, false, true}, {2, false, false}, {-1, false, false}};
  for (const auto& c : cases) {
    // No frame is stepped between cases, so a sound from the case before would still be playing
    // without these stops.
    Get<engine::AudioSource>("SoundA")->Stop();
    Get<engine::AudioSource>("SoundB")->Stop();
    Get<game::PlaySoundAtEvent>("Event")->PlaySoundy(c.val);
    EXPECT_EQ(Playing("SoundA"), c.a) << c.val;
    EXPECT_EQ(Playing("SoundB"), c.b) << c.val;
  }
}

TEST_F(SingleSounds, TheBarkHasARandomPitchAndIsGoneAfterThreeScaledSeconds) {
  const float pitch = Get<engine::AudioSource>("Bark")->pitch;
  EXPECT_GE(pitch, 0.96f);
  EXPECT_LE(pitch, 1.08f);
  // With the frame from SetUp this makes 179 frames, one short of three seconds. The three frames
  // after it bring the total to 182.
  Step(60 * 3 - 2);
  EXPECT_NE(engine().Find("Bark"), nullptr);
  Step(3);
  EXPECT_EQ(engine().Find("Bark"), nullptr);
}

}  // namespace
