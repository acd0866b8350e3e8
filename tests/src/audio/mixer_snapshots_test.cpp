#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/audio/audio.h"
#include "platform/framework/options.h"
#include "platform/framework/sounds.h"
#include "src/audio/mixer_snapshots.h"
#include "tests/support/framework_fixture.h"

using game::MadnessPitcherMusic;

namespace {

class MixerSnapshots : public testing_support::FrameworkFixture {
 protected:
  void Load(const std::string& objects, const std::string& assets = "") {
    const std::string scene = R"({"scene": "S", "assets": [)" + assets + R"(], "objects": [)" + objects + "]}";
    ASSERT_EQ(LoadScenes({{"S.json", scene}}), std::vector<std::string>{});
  }
  template <class T>
  T* Get(const char* name) {
    return engine().Find(name)->GetComponent<T>();
  }
  float Pitch(const char* name) { return Get<engine::AudioSource>(name)->pitch; }
};

const char* kMixers = R"(
  {"type": "AudioMixer", "name": "Mixer/Amb 1", "fields": {"parameters": [{"name": "Vol", "value": 0}]}},
  {"type": "AudioMixerSnapshot", "name": "Mixer/Amb 1/Quiet", "fields": {"mixer": "Mixer/Amb 1", "values": [{"name": "Vol", "value": -40}]}},
  {"type": "AudioMixer", "name": "Mixer/Tovelandra", "fields": {"parameters": [{"name": "Vol", "value": 0}]}},
  {"type": "AudioMixerSnapshot", "name": "Mixer/Tovelandra/Loud", "fields": {"mixer": "Mixer/Tovelandra", "values": [{"name": "Vol", "value": 10}]}},
  {"type": "AudioMixer", "name": "Mixer/Dx Sub Mix", "fields": {}})";

TEST_F(MixerSnapshots, EachGroupMovesToItsSnapshotOverItsTransitionTime) {
  Load(R"({"name": "Mix", "components": [{"type": "SnapShotTransitions", "fields": {
         "_Amb1Snap": "Mixer/Amb 1/Quiet", "_TovelandraSnap": "Mixer/Tovelandra/Loud",
         "_DXTransitionTime": 0, "_FXTransitionTime": 2}}]})",
       kMixers);
  auto* amb = engine::AudioMixer::Load("Mixer/Amb 1");
  auto* tovelandra = engine::AudioMixer::Load("Mixer/Tovelandra");
  Step(1);  // first tick: the transitions start
  Step(60);
  EXPECT_NEAR(*amb->GetFloat("Vol"), -20.f, 0.5f);  // half way over the effects' two seconds
  EXPECT_NEAR(*tovelandra->GetFloat("Vol"), 10.f, 1e-4);  // the dialogue's time is 0: at once
  Step(61);
  EXPECT_NEAR(*amb->GetFloat("Vol"), -40.f, 1e-4);
  // The mixers are loaded by their paths and kept; every empty snapshot field was skipped.
  auto* mix = Get<game::SnapShotTransitions>("Mix");
  EXPECT_EQ(mix->_Amb1MX.get(), amb);
  EXPECT_EQ(mix->_TovelandraMX.get(), tovelandra);
  EXPECT_EQ(mix->_mxSubMix.get(), engine::AudioMixer::Load("Mixer/Dx Sub Mix"));
  EXPECT_EQ(mix->_DoorsMX.get(), nullptr);  // no such mixer in the resources
  EXPECT_TRUE(Errors().empty());
}

TEST_F(MixerSnapshots, ChangeSnapsStartsTheTransitionsAgain) {
  Load(R"({"name": "Mix", "components": [{"type": "SnapShotTransitions", "fields": {"_Amb1Snap": "Mixer/Amb 1/Quiet"}}]})",
       kMixers);
  auto* amb = engine::AudioMixer::Load("Mixer/Amb 1");
  Step(2);
  amb->SetFloat("Vol", 0.f);  // held elsewhere, then let go to a fresh transition
  amb->ClearFloat("Vol");
  Get<game::SnapShotTransitions>("Mix")->ChangeSnaps();
  Step();
  EXPECT_NEAR(*amb->GetFloat("Vol"), -40.f, 1e-4);
}

TEST_F(MixerSnapshots, TheDefaultMusicVolumeReadAtFirstTickIsPutBackOnDisable) {
  Load(R"({"name": "GameEngine", "components": [{"type": "Dialog"}]},
          {"name": "Fader", "components": [{"type": "FadeMusicDuringDialogue"}]},
          {"name": "Early", "active": false, "components": [{"type": "FadeMusicDuringDialogue"}]})");
  auto& settings = framework::Settings::Current();
  settings.defaultMusicVolume = 0.4f;
  Step();
  EXPECT_NE(Get<game::FadeMusicDuringDialogue>("Fader")->dialog.get(), nullptr);
  settings.defaultMusicVolume = 1.f;  // raised elsewhere meanwhile
  engine().Find("Fader")->SetActive(false);
  EXPECT_FLOAT_EQ(settings.defaultMusicVolume, 0.4f);
  // One that never had its first tick has read nothing and writes nothing.
  settings.defaultMusicVolume = 0.7f;
  for (auto* f : engine().FindComponents<game::FadeMusicDuringDialogue>(true))
    if (f->object().name == "Early") f->object().SetActive(true), f->object().SetActive(false);
  EXPECT_FLOAT_EQ(settings.defaultMusicVolume, 0.7f);
}

TEST_F(MixerSnapshots, FadeDownPitchRisesToOneThenSlidesDownToZero) {
  Load(R"({"name": "Music", "components": [{"type": "AudioSource"}, {"type": "FadeDownPitch"}]},
          {"name": "Cabin", "components": [{"type": "AudioSource", "fields": {"pitch": 0.8}}, {"type": "FadeDownPitch", "fields": {"isCabin": true}}]})");
  Step(20);
  EXPECT_FLOAT_EQ(Pitch("Music"), 1.f);  // the source is found only half a second after the first tick
  Step(20);
  EXPECT_NEAR(Pitch("Music"), 0.5f + 0.5f * 40 / 60.f, 0.01f);  // rising since the first tick
  Step(40);
  EXPECT_GE(Pitch("Music"), 1.f);  // about a second from 0.5; not clamped: at most a step past 1
  EXPECT_LT(Pitch("Music"), 1.f + 0.5f / 60.f + 1e-4);
  Get<game::FadeDownPitch>("Music")->FadeDown();
  Step(125);
  EXPECT_LE(Pitch("Music"), 0.f);
  EXPECT_GT(Pitch("Music"), -0.5f / 60.f - 1e-4);
  // "future fox music" is missing: the cabin's pitch is never set.
  EXPECT_FLOAT_EQ(Pitch("Cabin"), 0.8f);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(MixerSnapshots, PitchSwingersShareTheirProgressSoTwoSwingTwiceAsFast) {
  Load(R"({"name": "One", "components": [{"type": "AudioSource"}, {"type": "MadnessPitcherMusic", "fields": {"min": 0.5, "max": 1.5, "speed": 0.5}}]},
          {"name": "Two", "active": false, "components": [{"type": "AudioSource"}, {"type": "MadnessPitcherMusic", "fields": {"min": 0.5, "max": 1.5, "speed": 0.5}}]})");
  auto* one = Get<MadnessPitcherMusic>("One");
  Step(2);
  EXPECT_FLOAT_EQ(Pitch("One"), 1.f);  // at rest until it is told to swing
  one->MakeStuffDoStuff();
  int flipsAlone = 0;
  for (int i = 0; i < 250; ++i) {
    const bool before = one->fade;
    Step();
    flipsAlone += one->fade != before;
  }
  EXPECT_EQ(flipsAlone, 2);  // a swing every two seconds
  for (auto* m : engine().FindComponents<MadnessPitcherMusic>(true))
    if (m->object().name == "Two") m->object().SetActive(true);
  Step();
  auto* two = Get<MadnessPitcherMusic>("Two");
  two->MakeStuffDoStuff();
  int flips = 0;
  for (int i = 0; i < 250; ++i) {
    const bool a = one->fade, b = two->fade;
    Step();
    const int now = (one->fade != a) + (two->fade != b);
    EXPECT_LE(now, 1);  // only the one whose step took `t` past 1 turns
    flips += now;
    EXPECT_GE(Pitch("One"), 0.5f - 1e-4);
    EXPECT_LE(Pitch("One"), 1.5f + 1e-4);
  }
  EXPECT_EQ(flips, 4);  // together twice as many swings
  EXPECT_GE(one->val, 0.5f);
  EXPECT_LE(one->val, 1.5f);
}

TEST_F(MixerSnapshots, TheDisablerStopsTheSoundsCarriedOverFromTheLastScene) {
  const std::string first = R"({"scene": "First", "assets": [{"type": "AudioClip", "name": "Tune", "fields": {"length": 60}}], "objects": [
    {"name": "Kept", "components": [{"type": "AudioSource", "fields": {"clip": "Tune"}}, {"type": "Sound", "fields": {"surviveSceneChange": true}}]},
    {"name": "Local", "components": [{"type": "AudioSource", "fields": {"clip": "Tune"}}, {"type": "Sound"}]}]})";
  const std::string second = R"({"scene": "Second", "objects": [
    {"name": "Here", "components": [{"type": "AudioSource", "fields": {"clip": "Tune", "playOnStart": true}}, {"type": "Sound"}]},
    {"name": "Disabler", "components": [{"type": "PersistentSoundDisabler"}]}]})";
  ASSERT_EQ(LoadScenes({{"First.json", first}, {"Second.json", second}}, "", "First"), std::vector<std::string>{});
  Get<framework::Sound>("Kept")->Play();
  Step();
  engine().LoadSceneNow("Second");
  ASSERT_NE(engine().Find("Kept"), nullptr);
  EXPECT_FALSE(Get<framework::Sound>("Kept")->IsPlaying());
  Step(2);
  EXPECT_TRUE(Get<engine::AudioSource>("Here")->isPlaying());  // the scene's own sound is not touched
}

}  // namespace
