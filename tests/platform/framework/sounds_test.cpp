// Framework sounds: play, stop and loop, fades on the real clock, and a sound
// that survives scene changes.

#include <gtest/gtest.h>

#include "platform/engine/audio/audio.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/framework/options.h"
#include "platform/framework/sounds.h"
#include "tests/support/temp_game.h"

namespace {

using testing_support::TempGame;

// Music survives scene changes, loops and plays at 0.8 of full volume. Blip is a plain sound on
// the same clip, and Mute has no AudioSource to play through. Scene Two is empty, so an object
// found there must have been carried over.
const char* kSoundScenes[] = {R"({
  "scene": "One",
  "assets": [{"type": "AudioClip", "name": "Tune", "fields": {"length": 10}}],
  "objects": [
    {"name": "Music", "components": [{"type": "AudioSource", "fields": {"clip": "Tune"}},
                                      {"type": "Sound", "fields": {"surviveSceneChange": true, "loop": true, "relativeVolume": 0.8,
                                                                 "soundType": "Music"}}]},
    {"name": "Blip", "components": [{"type": "AudioSource", "fields": {"clip": "Tune"}}, {"type": "Sound"}]},
    {"name": "Mute", "components": [{"type": "Sound"}]}
  ]})",
                              R"({"scene": "Two", "objects": []})"};

class FrameworkSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    game.Write("one.scene.json", kSoundScenes[0]);
    game.Write("two.scene.json", kSoundScenes[1]);
    game.Start(game.Write("game.json", R"({"scenes": ["one.scene.json", "two.scene.json"], "startScene": "One"})"));
  }
  // Looks the object up afresh on each call and does not check the result, so the object must
  // exist and have a Sound.
  framework::Sound& sound(const char* name) {
    return *game.runtime->engine().Find(name)->GetComponent<framework::Sound>();
  }
  TempGame game;
};

TEST_F(FrameworkSounds, PlayStopAndLoop) {
  framework::Sound& blip = sound("Blip");
  blip.Play();
  EXPECT_TRUE(blip.IsPlaying());
  EXPECT_FALSE(blip.source()->loop);
  blip.Stop();
  EXPECT_FALSE(blip.IsPlaying());
  framework::Sound& music = sound("Music");
  music.Play();
  EXPECT_TRUE(music.source()->loop);
  EXPECT_FLOAT_EQ(music.currentVolume(), 0.8f);
  // A step is 1/60 s, so 700 steps are about 11.7 s against a clip of 10 s.
  game.Step(700);  // past the clip's length: a loop plays on
  EXPECT_TRUE(music.IsPlaying());
  framework::Options::Current().SetVolume(framework::SoundType::Music, 0.5f);
  // The options volume multiplies the sound's own: 0.8 * 0.5 = 0.4, read after one more frame.
  game.Step();
  EXPECT_FLOAT_EQ(music.currentVolume(), 0.4f);  // the player's music volume applies
  sound("Mute").Play();
  EXPECT_TRUE(engine::Log::Contains("'Mute': Sound has no AudioSource; nothing plays."));
}

TEST_F(FrameworkSounds, FadesRunOnTheRealClock) {
  framework::Sound& music = sound("Music");
  game.runtime->engine().SetTimeScale(0.f);  // a pause does not hold a fade
  // The fade climbs evenly from 0 to the sound's own 0.8 in 60 steps, so 30 steps reach 0.4.
  music.FadeIn(1.f);
  EXPECT_TRUE(music.IsPlaying());
  EXPECT_EQ(music.currentVolume(), 0.f);
  game.Step(30);
  EXPECT_NEAR(music.currentVolume(), 0.4f, 1e-3f);
  game.Step(30);
  EXPECT_NEAR(music.currentVolume(), 0.8f, 1e-5f);
  EXPECT_FALSE(music.IsFading());
  music.FadeOut(0.5f);
  EXPECT_TRUE(music.IsFadingOut());
  // 15 steps are 0.25 s, half of the fade, so the volume is down from 0.8 to 0.4. The sound still
  // counts as playing until the fade ends at step 30.
  game.Step(15);
  EXPECT_NEAR(music.currentVolume(), 0.4f, 1e-3f);
  EXPECT_TRUE(music.IsPlaying());
  game.Step(15);
  EXPECT_FALSE(music.IsPlaying());
  // A fade of no time acts at once.
  music.FadeIn(0.f);
  EXPECT_FLOAT_EQ(music.currentVolume(), 0.8f);
  music.FadeOut(0.f);
  EXPECT_FALSE(music.IsPlaying());
}

TEST_F(FrameworkSounds, ASurvivingSoundPlaysOnAcrossScenesWithoutADuplicate) {
  engine::Engine& e = game.runtime->engine();
  sound("Music").Play();
  e.LoadScene("Two");
  game.Step(2);
  ASSERT_EQ(e.ActiveSceneName(), "Two");
  ASSERT_NE(e.Find("Music"), nullptr);
  // Blip went with its scene, which shows that surviving is a choice of the single sound.
  EXPECT_EQ(e.Find("Blip"), nullptr);
  EXPECT_TRUE(sound("Music").IsPlaying());

  e.LoadScene("One");  // the scene brings its own "Music" again: the playing one stays, alone
  game.Step(2);
  // The three are the surviving Music and the new Blip and Mute; a second Music would make four.
  EXPECT_EQ(e.FindComponents<framework::Sound>(true).size(), 3u);
  EXPECT_TRUE(sound("Music").IsPlaying());
}

}  // namespace
