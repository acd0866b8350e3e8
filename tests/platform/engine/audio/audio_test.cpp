/*
 * Puts clips, sources and mixers into an Engine, advances it in steps of 1/60 s and compares the
 * playback state and mixer values with figures worked out by hand. The source tests read state
 * such as isPlaying, time and the one-shot count; no sample output is examined. The mixer tests
 * load two mixers with their snapshots from scene JSON, start a transition and step through it,
 * since a timed blend moves on with the engine's frames. The last test loads whole game folders
 * through the runtime instead and reads the text of the first error.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/audio/audio.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/framework/runtime.h"
#include "tests/support/temp_game.h"
#include "tests/support/test_scene.h"

using namespace engine;
using testing_support::LoadScene;
using testing_support::StepFrames;

class AudioTest : public ::testing::Test {
 protected:
  // The clip has a length but no sound file, so the timing in these tests rests on the length
  // alone. The raw pointer is taken before the move, because the unique_ptr is empty afterwards
  // and the engine holds the asset; the pointer must not outlive e.
  AudioClip* Clip(const std::string& name, float length) {
    auto clip = std::make_unique<AudioClip>();
    clip->name = name;
    clip->length = length;
    AudioClip* raw = clip.get();
    e.AddAsset(std::move(clip));
    return raw;
  }
  // The object's name matters: the log lines expected below begin with 'Speaker'. Without a clip
  // the source is left with a null one.
  AudioSource* Source(AudioClip* clip = nullptr) {
    auto* s = e.CreateObject("Speaker")->AddComponent<AudioSource>();
    s->clip = clip;
    return s;
  }
  // Frames of 1/60 s until the source falls silent (capped).
  int FramesPlaying(const AudioSource& s, int cap = 1000) {
    // The state is tested before the step, so a source that is already silent gives 0. A looping
    // source would never end the loop, hence the cap, which is then the result.
    int frames = 0;
    while (s.isPlaying() && frames < cap) {
      e.Step(1.0 / 60);
      ++frames;
    }
    return frames;
  }

  Engine e;
};

TEST_F(AudioTest, ClipPlaysForItsLengthOverThePitchOnTheRealClock) {
  // The expected count is 60 * length / |pitch|: a 1 s clip at pitch 2 lasts 30 frames, at 0.5 it
  // lasts 120. Pitch -2 counts by its size and also gives 30. Time scales of 0.25 and 0 leave the
  // 60 frames as they are.
  struct Case {
    float pitch;
    float timeScale;  // the game's: sound does not follow it
    int frames;       // of 1/60 s while playing
  } cases[] = {{1.f, 1.f, 60}, {2.f, 1.f, 30}, {0.5f, 1.f, 120}, {-2.f, 1.f, 30}, {1.f, 0.25f, 60}, {1.f, 0.f, 60}};
  AudioClip* second = Clip("Second", 1.f);
  for (const Case& c : cases) {
    AudioSource* s = Source(second);
    s->pitch = c.pitch;
    e.SetTimeScale(c.timeScale);
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(FramesPlaying(*s), c.frames) << "pitch " << c.pitch << ", time scale " << c.timeScale;
    // A clip that runs out goes back to the start; time does not stay at the clip's length.
    EXPECT_EQ(s->time, 0.f);
    e.SetTimeScale(1.f);
  }
}

TEST_F(AudioTest, PitchChangesWhilePlayingTakeEffectFromThen) {
  AudioSource* s = Source(Clip("Second", 1.f));
  s->Play();
  StepFrames(e, 30);  // half the clip
  EXPECT_NEAR(s->time, 0.5f, 1e-4f);
  // Half a second of the clip is left, and at half speed it takes 1 s, so 60 frames. Had the new
  // pitch been applied to the whole clip from its start, 120 - 30 = 90 frames would remain.
  s->pitch = 0.5f;
  EXPECT_EQ(FramesPlaying(*s), 60);
}

TEST_F(AudioTest, LoopingPlaysOnAndWraps) {
  AudioSource* s = Source(Clip("Loop", 0.5f));
  s->loop = true;
  s->Play();
  StepFrames(e, 45);  // 0.75 s: once round and half-way through again
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time, 0.25f, 1e-4f);
  // Clearing loop in mid-round lets that round finish: 0.5 - 0.25 = 0.25 s are left, which is 15
  // frames.
  s->loop = false;
  EXPECT_EQ(FramesPlaying(*s), 15);
}

TEST_F(AudioTest, OneShotsOverlapEachOtherAndTheClip) {
  AudioClip* bark = Clip("Bark", 1.f);
  AudioClip* music = Clip("Music", 10.f);
  AudioSource* s = Source(music);
  // The source has not been told to Play, so what sounds here is the one-shots alone. The first
  // bark runs from frame 0 to 60 and the second from 30 to 90, which gives counts of 2, 1 and 0 at
  // frames 30, 60 and 90. isPlaying covers one-shots too, while isClipPlaying looks at the clip
  // only.
  s->PlayOneShot(bark);
  StepFrames(e, 30);
  s->PlayOneShot(bark, 0.5f);
  EXPECT_EQ(s->oneShotCount(), 2);
  EXPECT_EQ(s->clip.get(), music);  // one-shots leave the clip alone
  EXPECT_FALSE(s->isClipPlaying());
  StepFrames(e, 30);
  EXPECT_EQ(s->oneShotCount(), 1);
  EXPECT_TRUE(s->isPlaying());
  StepFrames(e, 30);
  EXPECT_EQ(s->oneShotCount(), 0);
  EXPECT_FALSE(s->isPlaying());

  s->Play();
  s->PlayOneShot(bark);
  StepFrames(e, 60);
  EXPECT_EQ(s->oneShotCount(), 0);
  EXPECT_TRUE(s->isClipPlaying());  // the clip went on beside the one-shot

  // A null clip is reported under the object's name, not passed over in silence.
  s->PlayOneShot(nullptr);
  EXPECT_EQ(Log::Count("'Speaker': PlayOneShot without a clip."), 1);
}

TEST_F(AudioTest, PauseHoldsStopEnds) {
  AudioSource* s = Source(Clip("Second", 1.f));
  s->Play();
  // The same clip is used for both voices, so they have equal lengths and start in the same frame.
  s->PlayOneShot(s->clip.get());
  StepFrames(e, 30);
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(s->isPaused());
  // The pause is longer than the whole clip, so a position that still moved could not remain at
  // 0.5.
  StepFrames(e, 100);
  EXPECT_NEAR(s->time, 0.5f, 1e-4f);
  s->UnPause();
  EXPECT_EQ(FramesPlaying(*s), 30);  // the clip and the one-shot end together

  s->Play();
  s->PlayOneShot(s->clip.get());
  // Stop drops the one-shot along with the clip, without waiting for a step.
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->oneShotCount(), 0);
}

TEST_F(AudioTest, SwitchedOffSourcesFallSilentAndRefuseToPlay) {
  AudioSource* s = Source(Clip("Second", 1.f));
  // Looping rules out that the silence checked below comes from the clip running out.
  s->loop = true;
  s->Play();
  StepFrames(e, 2);
  // The source is silent as soon as its object is switched off; no step lies between this call and
  // the check.
  s->object().SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  // The single line comes from the refused Play. Switching the object off while it was sounding
  // writes no such line.
  EXPECT_EQ(Log::Count("'Speaker': AudioSource is switched off; nothing plays."), 1);
  s->object().SetActive(true);
  EXPECT_FALSE(s->isPlaying());  // reactivation does not resume
}

TEST_F(AudioTest, SourcesAreAuthoredAndPlayOnStartAtTheFirstTick) {
  const auto errors = LoadScene(e, R"({
    "assets": [{"type": "AudioClip", "name": "Sounds/Rain", "fields": {"length": 2}}],
    "objects": [
      {"name": "Rain", "components": [{"type": "AudioSource", "fields": {
        "clip": "Sounds/Rain", "volume": 0.5, "pitch": 2, "loop": false, "mute": true, "spatialBlend": 0.3,
        "playOnStart": true, "outputMixerGroup": "Ambience"}}]},
      {"name": "Quiet", "components": [{"type": "AudioSource", "fields": {"clip": "Sounds/Rain"}}]}
    ]})");
  // An assertion, not an expectation: the lines below dereference what Find returns, which would
  // be null after a failed load.
  ASSERT_TRUE(errors.empty()) << errors.front();
  auto* rain = e.Find("Rain")->GetComponent<AudioSource>();
  auto* quiet = e.Find("Quiet")->GetComponent<AudioSource>();
  EXPECT_FALSE(rain->isPlaying());  // not before its first tick
  EXPECT_EQ(rain->volume, 0.5f);
  EXPECT_EQ(rain->spatialBlend, 0.3f);
  EXPECT_TRUE(rain->mute);
  EXPECT_EQ(rain->outputMixerGroup, "Ambience");
  // Sources marked playOnStart begin in this step. The step itself uses up none of the clip,
  // otherwise the count below would be 59 and not 60.
  e.Step(1.0 / 60);
  EXPECT_TRUE(rain->isPlaying());
  EXPECT_FALSE(quiet->isPlaying());
  EXPECT_EQ(FramesPlaying(*rain), 60);  // 2 s at pitch 2, counted from the frame after the start
}

// ----------------------------------------------------------------- mixers

class AudioMixerTest : public ::testing::Test {
 protected:
  // Two of the snapshots have names that begin with their mixer's name and "Loud" does not, so
  // lookup by short name is tried on both kinds. Quiet leaves SfxVol out on purpose; the blends
  // below rely on its start value of -10.
  void SetUp() override {
    const auto errors = LoadScene(e, R"({
      "assets": [
        {"type": "AudioMixer", "name": "Mixer/Master", "fields": {
          "parameters": [{"name": "MusicVol", "value": 0}, {"name": "SfxVol", "value": -10}], "groups": ["Music"]}},
        {"type": "AudioMixer", "name": "Mixer/Menu", "fields": {
          "parameters": [{"name": "Vol", "value": 0}], "updateMode": "UnscaledTime"}},
        {"type": "AudioMixerSnapshot", "name": "Mixer/Master/Quiet", "fields": {
          "mixer": "Mixer/Master", "values": [{"name": "MusicVol", "value": -20}]}},
        {"type": "AudioMixerSnapshot", "name": "Loud", "fields": {
          "mixer": "Mixer/Master", "values": [{"name": "MusicVol", "value": 4}, {"name": "SfxVol", "value": 0}]}},
        {"type": "AudioMixerSnapshot", "name": "Mixer/Menu/Off", "fields": {
          "mixer": "Mixer/Menu", "values": [{"name": "Vol", "value": -80}]}}
      ],
      "objects": []})");
    ASSERT_TRUE(errors.empty()) << errors.front();
    // Load is given a name and no engine, so it has to come after the scene that brings the mixers
    // in. The fixture does not own the result.
    master = AudioMixer::Load("Mixer/Master");
    ASSERT_TRUE(master);
  }
  // -999 lies outside the values used here, so a missing parameter fails the comparison instead of
  // passing for 0.
  float Value(const AudioMixer& m, const char* parameter) { return m.GetFloat(parameter).value_or(-999.f); }
  // Adding 0.5 rounds to the nearest frame; plain truncation would drop a frame if the product
  // came out just below a whole number.
  void Seconds(double s) { StepFrames(e, int(s * 60 + 0.5)); }

  Engine e;
  AudioMixer* master = nullptr;
};

TEST_F(AudioMixerTest, SnapshotsAreFoundByNameAndBlendOverTheirTime) {
  AudioMixerSnapshot* quiet = master->FindSnapshot("Quiet");
  AudioMixerSnapshot* loud = master->FindSnapshot("Loud");
  ASSERT_TRUE(quiet && loud);
  EXPECT_EQ(master->FindSnapshot("Mixer/Master/Quiet"), quiet);
  EXPECT_EQ(master->FindSnapshot("Off"), nullptr);  // another mixer's
  EXPECT_EQ(AudioMixer::Load("Mixer/None"), nullptr);
  EXPECT_EQ(Value(*master, "MusicVol"), 0.f);

  quiet->TransitionTo(1.f);
  // The target counts as current from the start of the transition, while the values are still on
  // their way.
  EXPECT_EQ(master->currentSnapshot(), quiet);
  Seconds(0.5);
  EXPECT_NEAR(Value(*master, "MusicVol"), -10.f, 1e-3f);
  EXPECT_EQ(Value(*master, "SfxVol"), -10.f);  // not in the snapshot: its start value
  EXPECT_TRUE(master->InTransition());
  // Together 1.1 s have passed, beyond the 1 s blend. The value stops at the target and does not
  // overshoot, so it can be compared exactly.
  Seconds(0.6);
  EXPECT_EQ(Value(*master, "MusicVol"), -20.f);
  EXPECT_FALSE(master->InTransition());

  loud->TransitionTo(2.f);  // from where it is
  // Halfway through the 2 s: MusicVol goes from -20 to 4 and stands at -8, SfxVol goes from -10 to
  // 0 and stands at -5.
  Seconds(1);
  EXPECT_NEAR(Value(*master, "MusicVol"), -8.f, 1e-3f);
  EXPECT_NEAR(Value(*master, "SfxVol"), -5.f, 1e-3f);
  quiet->TransitionTo(0.f);  // a new transition starts from the blend so far; 0 s: at once
  EXPECT_EQ(Value(*master, "MusicVol"), -20.f);
  EXPECT_EQ(Value(*master, "SfxVol"), -10.f);
}

TEST_F(AudioMixerTest, WeightedMixesAndHeldParameters) {
  // The weights are divided by their sum, so 1 and 3 count as a quarter and three quarters:
  // MusicVol becomes -2. For SfxVol, Quiet contributes the start value -10 and Loud 0, which makes
  // -2.5. Loud, with the larger weight, is then the current snapshot.
  master->TransitionToSnapshots({master->FindSnapshot("Quiet"), master->FindSnapshot("Loud")}, {1.f, 3.f}, 0.f);
  EXPECT_NEAR(Value(*master, "MusicVol"), (-20.f + 3 * 4.f) / 4, 1e-4f);
  EXPECT_NEAR(Value(*master, "SfxVol"), -10.f / 4, 1e-4f);
  EXPECT_EQ(master->currentSnapshot(), master->FindSnapshot("Loud"));

  EXPECT_TRUE(master->SetFloat("MusicVol", 3.f));
  master->FindSnapshot("Quiet")->TransitionTo(0.f);
  EXPECT_EQ(Value(*master, "MusicVol"), 3.f);  // held over snapshots
  // Clearing uncovers -20, so the transition to Quiet went on underneath the held value.
  EXPECT_TRUE(master->ClearFloat("MusicVol"));
  EXPECT_EQ(Value(*master, "MusicVol"), -20.f);
  EXPECT_FALSE(master->SetFloat("Nope", 1.f));
  float v = 0.f;
  EXPECT_FALSE(master->GetFloat("Nope", v));

  // A snapshot of another mixer is refused.
  master->TransitionToSnapshots({AudioMixer::Load("Mixer/Menu")->FindSnapshot("Off")}, {1.f}, 0.f);
  EXPECT_TRUE(Log::Contains("Snapshot 'Mixer/Menu/Off' does not belong to mixer 'Mixer/Master'."));
  EXPECT_EQ(Value(*master, "MusicVol"), -20.f);
}

TEST_F(AudioMixerTest, MixerTimeIsGameTimeUnlessUnscaled) {
  AudioMixer* menu = AudioMixer::Load("Mixer/Menu");
  e.SetTimeScale(0.f);  // paused
  master->FindSnapshot("Quiet")->TransitionTo(1.f);
  menu->FindSnapshot("Off")->TransitionTo(1.f);
  // Menu runs on unscaled time and is halfway from 0 to -80, while Master has not moved because
  // the time scale is 0.
  Seconds(0.5);
  EXPECT_EQ(Value(*master, "MusicVol"), 0.f);
  EXPECT_NEAR(Value(*menu, "Vol"), -40.f, 1e-3f);
}

TEST(AudioFiles, CheckRefusesAMissingOrUndecodableFileNamingTheFileAndField) {
  struct Case {
    const char* file;
    const char* contents;  // null: not written
    const char* reason;
  } cases[] = {
      {"missing.wav", nullptr, "there is no such file"},
      {"fox.wav", "not sound at all", "neither a WAVE nor an Ogg Vorbis"},
      {"../outside.wav", nullptr, "leads outside the game's folder"},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so that a file written for one cannot be found by the next.
    testing_support::TempGame game;
    if (c.contents) game.Write(c.file, c.contents);
    // The scene is valid and empty, which leaves the clip's file as the thing to complain about.
    game.Write("s.scene.json", R"({"scene": "S", "objects": []})");
    const auto target = game.Write("game.json", std::string(R"({"scenes": ["s.scene.json"], "assets": [
        {"type": "AudioClip", "name": "Bark", "fields": {"file": ")") + c.file + R"("}}]})");
    framework::Runtime runtime;
    engine::Diagnostics errors;
    EXPECT_FALSE(runtime.Load(target, errors)) << c.file;
    ASSERT_FALSE(errors.empty()) << c.file;
    const std::string text = errors[0].Text();
    EXPECT_NE(text.find("game.json"), std::string::npos) << text;
    EXPECT_NE(text.find("field 'file'"), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  }
}
