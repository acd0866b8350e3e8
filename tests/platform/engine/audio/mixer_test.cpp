// Mixing and the WAV the runner writes, measured on the samples; the speech voice.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/audio/decoders.h"
#include "platform/engine/audio/mixer.h"
#include "platform/engine/core/engine.h"
#include "platform/framework/dialogue.h"
#include "platform/framework/options.h"
#include "tests/support/run_cli.h"
#include "tests/support/temp_game.h"

using namespace engine;

namespace {

// A mono sine of `seconds` at `hz`, as a 16-bit WAV at 22050 frames a second.
std::string Tone(double hz, double seconds, double amplitude = 0.5) {
  // The sine starts at phase 0, so two tones started in the same frame add up without cancelling.
  // A 440 Hz tone of 1 s holds a whole number of cycles and loops without a jump.
  std::vector<float> s(size_t(seconds * 22050));
  for (size_t i = 0; i < s.size(); ++i) s[i] = float(amplitude * std::sin(2 * M_PI * hz * double(i) / 22050));
  return EncodeWav16(s.data(), int64_t(s.size()), 1, 22050);
}

// The times stay at -1 if nothing louder than the threshold is found, and hz then stays 0.
struct Measure {
  double firstSound = -1, lastSound = -1;  // seconds
  double peak = 0;
  double hz = 0;  // from the zero crossings between first and last sound
};

// The left channel of a decoded stereo WAV.
Measure MeasureLeft(const PcmData& pcm, double from = 0, double to = 1e9) {
  Measure m;
  int crossings = 0;
  float previous = 0.f;
  // The end is clipped to the length of the data. The default of 1e9 s times the sample rate needs
  // 64 bits, hence int64_t.
  const int64_t a = int64_t(from * pcm.sampleRate), b = std::min(pcm.frames(), int64_t(to * pcm.sampleRate));
  for (int64_t i = a; i < b; ++i) {
    // Samples are interleaved, so frame i begins at i * channels, and its first sample is the left
    // one.
    const float v = pcm.samples[size_t(i) * size_t(pcm.channels)];
    m.peak = std::max(m.peak, double(std::abs(v)));
    if (std::abs(v) > 0.01f) {
      if (m.firstSound < 0) m.firstSound = double(i) / pcm.sampleRate;
      m.lastSound = double(i) / pcm.sampleRate;
    }
    // The first frame of the window has no predecessor, and comparing it with the initial 0 could
    // count a crossing that is not there. Crossings before the first sound are left out as well.
    if (i > a && (previous < 0.f) != (v < 0.f) && m.firstSound >= 0) ++crossings;
    previous = v;
  }
  // A sine crosses zero twice in a cycle: about 880 crossings in 1 s make 440 Hz. The condition
  // also keeps silence from dividing by zero.
  if (m.lastSound > m.firstSound) m.hz = crossings / 2.0 / (m.lastSound - m.firstSound);
  return m;
}

}  // namespace

// --- the runner's --audio-out, measured

class AudioOut : public ::testing::Test {
 protected:
  // Runs a scene of sources on a 1 s, 440 Hz tone for `frames` and reads back the WAV.
  PcmData Run(const std::string& sources, const std::string& mixer = "", int frames = 90) {
    // The files are written anew on each call, so a test may call this repeatedly. The `mixer`
    // text follows the clip in the asset list and must therefore begin with a comma, or be empty.
    game.Write("tone.wav", Tone(440, 1.0));
    game.Write("game.json", R"({"scenes": ["s.scene.json"], "assets": [
        {"type": "AudioClip", "name": "Tone", "fields": {"file": "tone.wav"}})" + mixer + "]}");
    game.Write("s.scene.json", R"({"scene": "S", "objects": [)" + sources + "]}");
    const std::string out = (game.root / "out.wav").string();
    const testing_support::CliResult run =
        testing_support::RunCli({"run", (game.root / "game.json").string(), "--frames", std::to_string(frames),
                                 "--audio-out", out, "--data-dir", game.dataDir.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    PcmData pcm;
    EXPECT_EQ(DecodeAudioFile(out, pcm), "");
    return pcm;
  }
  static std::string Source(const std::string& name, const std::string& fields) {
    // `fields` continues a JSON object that is still open, so it too begins with a comma or is
    // empty.
    return R"({"name": ")" + name + R"(", "components": [{"type": "AudioSource", "fields": {"clip": "Tone", "playOnStart": true)" +
           fields + "}}]}";
  }
  testing_support::TempGame game;
};

TEST_F(AudioOut, PitchTwoIsHalfAsLongAndAnOctaveUp) {
  // The length is 1 s divided by the size of the pitch, and the frequency is 440 Hz times it; the
  // sign changes neither.
  struct Case {
    float pitch;
    double seconds, hz;
  } cases[] = {{1.f, 1.0, 440}, {2.f, 0.5, 880}, {0.5f, 2.0, 220}, {-2.f, 0.5, 880}};
  for (const Case& c : cases) {
    // 150 frames are 2.5 s, longer than the slowest case's 2 s, so the last sound found is the end
    // of the clip and not the end of the file.
    const PcmData pcm = Run(Source("A", R"(, "pitch": )" + std::to_string(c.pitch)), "", 150);
    EXPECT_EQ(pcm.sampleRate, SoftwareMixer::kSampleRate);
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_NEAR(double(pcm.frames()) / pcm.sampleRate, 2.5, 1e-3) << "the file spans the run";
    const Measure m = MeasureLeft(pcm);
    EXPECT_NEAR(m.lastSound - m.firstSound, c.seconds, 0.01) << "pitch " << c.pitch;
    EXPECT_NEAR(m.hz, c.hz, c.hz * 0.01) << "pitch " << c.pitch;
    EXPECT_NEAR(m.peak, 0.5, 0.01) << "pitch " << c.pitch;
  }
}

TEST_F(AudioOut, VolumesMuteAndGroupsScaleTheSound) {
  const std::string mixer = R"(, {"type": "AudioMixer", "name": "Mixer/Main", "fields": {
      "parameters": [{"name": "SfxVol", "value": -6.0206}],
      "groups": ["Plain", {"name": "Off", "volume": 0}, {"name": "Half", "volume": 0.5},
                 {"name": "Sfx", "volumeParameter": "SfxVol"}, {"name": "Gone", "volumeParameter": "SfxVol", "volume": 0}]}})";
  // The tone peaks at 0.5, and the volumes of source and group multiply: with both at 0.5 the
  // result is 0.5 * 0.5 * 0.5 = 0.125. A group with both a parameter and a volume applies the two
  // together, so volume 0 silences it whatever the parameter says.
  struct Case {
    const char* fields;
    double peak;
  } cases[] = {
      {R"(, "volume": 0.5)", 0.25},
      {R"(, "mute": true)", 0.0},
      {R"(, "outputMixerGroup": "Plain")", 0.5},
      {R"(, "outputMixerGroup": "Off")", 0.0},
      {R"(, "outputMixerGroup": "Half", "volume": 0.5)", 0.125},
      {R"(, "outputMixerGroup": "Sfx")", 0.25},  // -6 dB halves it
      {R"(, "outputMixerGroup": "Gone")", 0.0},
  };
  for (const Case& c : cases) {
    const Measure m = MeasureLeft(Run(Source("A", c.fields), mixer));
    EXPECT_NEAR(m.peak, c.peak, 0.005) << c.fields;
  }
}

TEST_F(AudioOut, SourcesAddUpAndLoopsPlayOn) {
  const PcmData pcm = Run(Source("A", R"(, "volume": 0.5, "loop": true)") + "," + Source("B", R"(, "volume": 0.5)"), "", 150);
  EXPECT_NEAR(MeasureLeft(pcm, 0.0, 1.0).peak, 0.5, 0.01);   // two in phase
  // The window starts a little after 1 s, so that the end of B does not fall into it.
  const Measure later = MeasureLeft(pcm, 1.05, 2.5);          // the loop alone
  EXPECT_NEAR(later.peak, 0.25, 0.01);
  EXPECT_NEAR(later.lastSound, 2.5, 0.01);
  EXPECT_NEAR(later.hz, 440, 5);
}

TEST(AudioMixer, PauseHoldsTheVoiceAndStopEndsIt) {
  Engine e;
  auto pcm = std::make_shared<PcmData>();
  pcm->sampleRate = SoftwareMixer::kSampleRate;
  pcm->channels = 1;
  // With a constant level, the first sample of a mix shows the total gain, wherever in the clip
  // the voice stands.
  pcm->samples.assign(size_t(pcm->sampleRate), 0.5f);  // 1 s of a constant level
  auto clip = std::make_unique<AudioClip>();
  clip->name = "Level";
  clip->file.pcm = pcm;
  // This clip is built in code and not read from a scene, so OnRead is called by hand once the
  // samples are in place.
  clip->OnRead();
  AudioClip* level = clip.get();
  e.AddAsset(std::move(clip));
  auto* s = e.CreateObject("Speaker")->AddComponent<AudioSource>();
  s->clip = level;
  SoftwareMixer& mixer = e.Service<SoftwareMixer>();
  std::vector<float> out(2 * 100);
  // Each call mixes 100 stereo frames and moves the voices on by as much, without an engine step.
  // The handful of calls here stays far below the clip's 1 s, so no voice runs out by itself.
  auto heard = [&] {
    mixer.Mix(out.data(), 100);
    return out[0];
  };
  EXPECT_EQ(heard(), 0.f);
  s->Play();
  EXPECT_NEAR(heard(), 0.5f, 1e-6);
  s->Pause();
  // The buffer still held 0.5 from the call before, so this also shows that Mix overwrites it even
  // when nothing sounds.
  EXPECT_EQ(heard(), 0.f);
  s->UnPause();
  EXPECT_NEAR(heard(), 0.5f, 1e-6);
  s->PlayOneShot(level, 0.5f);
  // The clip at 0.5 plus the one-shot at 0.5 * 0.5 makes 0.75.
  EXPECT_NEAR(heard(), 0.75f, 1e-6);
  s->Stop();
  EXPECT_EQ(heard(), 0.f);
  // Speech has a voice of its own, ended with the line.
  framework::DialogueState& dialogue = e.Service<framework::DialogueState>();
  framework::SpeechRequest line;
  line.text = "Hello.";
  line.audio = level;
  // The number returned by Say identifies the line, and EndSpeech needs it to end that line's
  // voice.
  const int number = dialogue.Say(line);
  EXPECT_NEAR(heard(), 0.5f, 1e-6);
  dialogue.EndSpeech(number);
  EXPECT_EQ(heard(), 0.f);
  // While the line lasts its voice follows the options' speech volume, from the end of each frame.
  dialogue.Say(line);
  e.Service<framework::Options>().SetVolume(framework::SoundType::Speech, 0.5f);
  // The new volume has not reached the voice yet, because no frame has ended since it was set.
  // After the step below the level is 0.5 * 0.5 = 0.25.
  EXPECT_NEAR(heard(), 0.5f, 1e-6);
  e.Step(1.0 / 60);
  EXPECT_NEAR(heard(), 0.25f, 1e-6);
}
