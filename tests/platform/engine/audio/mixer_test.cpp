// Decoding, mixing and the WAV the runner writes, measured on the samples.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/runner.h"
#include "platform/engine/audio/decoders.h"
#include "platform/engine/audio/mixer.h"
#include "platform/engine/core/engine.h"
#include "platform/framework/dialogue.h"
#include "platform/framework/options.h"
#include "tests/support/temp_game.h"

using namespace engine;

namespace {

// A RIFF/WAVE file of any header, for the decoder's cases.
std::string Wav(uint16_t format, int channels, int rate, int bits, const std::string& data, int blockAlign = -1,
                bool extensible = false) {
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  if (blockAlign < 0) blockAlign = channels * bits / 8;
  std::string fmt = u16(extensible ? 0xFFFE : format) + u16(uint16_t(channels)) + u32(uint32_t(rate)) +
                    u32(uint32_t(rate * blockAlign)) + u16(uint16_t(blockAlign)) + u16(uint16_t(bits));
  if (extensible) fmt += u16(22) + u16(uint16_t(bits)) + u32(3) + u16(format) + std::string(14, '\0');
  std::string body = "WAVE" + std::string("LIST") + u32(3) + "abc" + '\0';  // an odd chunk, padded
  body += "fmt " + u32(uint32_t(fmt.size())) + fmt + "data" + u32(uint32_t(data.size())) + data;
  return "RIFF" + u32(uint32_t(body.size())) + body;
}

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(char(v));
  return s;
}

// A mono sine of `seconds` at `hz`, as a 16-bit WAV at 22050 frames a second.
std::string Tone(double hz, double seconds, double amplitude = 0.5) {
  std::vector<float> s(size_t(seconds * 22050));
  for (size_t i = 0; i < s.size(); ++i) s[i] = float(amplitude * std::sin(2 * M_PI * hz * double(i) / 22050));
  return EncodeWav16(s.data(), int64_t(s.size()), 1, 22050);
}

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
  const int64_t a = int64_t(from * pcm.sampleRate), b = std::min(pcm.frames(), int64_t(to * pcm.sampleRate));
  for (int64_t i = a; i < b; ++i) {
    const float v = pcm.samples[size_t(i) * size_t(pcm.channels)];
    m.peak = std::max(m.peak, double(std::abs(v)));
    if (std::abs(v) > 0.01f) {
      if (m.firstSound < 0) m.firstSound = double(i) / pcm.sampleRate;
      m.lastSound = double(i) / pcm.sampleRate;
    }
    if (i > a && (previous < 0.f) != (v < 0.f) && m.firstSound >= 0) ++crossings;
    previous = v;
  }
  if (m.lastSound > m.firstSound) m.hz = crossings / 2.0 / (m.lastSound - m.firstSound);
  return m;
}

}  // namespace

TEST(AudioDecoders, WaveFormatsDecodeToTheSameScale) {
  struct Case {
    const char* what;
    std::string file;
    int channels;
    std::vector<float> expected;
  } cases[] = {
      {"8-bit unsigned", Wav(1, 1, 8000, 8, Bytes({128, 192, 0})), 1, {0.f, 0.5f, -1.f}},
      {"16-bit", Wav(1, 1, 8000, 16, Bytes({0, 0x40, 0, 0x80})), 1, {0.5f, -1.f}},
      {"24-bit", Wav(1, 1, 8000, 24, Bytes({0, 0, 0x40, 0, 0, 0xC0})), 1, {0.5f, -0.5f}},
      {"32-bit integer", Wav(1, 1, 8000, 32, Bytes({0, 0, 0, 0x40})), 1, {0.5f}},
      {"32-bit float, stereo", Wav(3, 2, 8000, 32, Bytes({0, 0, 0, 0x3F, 0, 0, 0x80, 0xBE})), 2, {0.5f, -0.25f}},
      {"float, extensible header", Wav(3, 1, 8000, 32, Bytes({0, 0, 0, 0x3F}), -1, true), 1, {0.5f}},
      {"out-of-range float is clamped", Wav(3, 1, 8000, 32, Bytes({0, 0, 0x80, 0x40})), 1, {1.f}},
      {"NaN reads as silence", Wav(3, 1, 8000, 32, Bytes({0, 0, 0xC0, 0x7F})), 1, {0.f}},
      {"a cut-off data chunk keeps its whole frames", Wav(1, 1, 8000, 16, Bytes({0, 0x40, 0})), 1, {0.5f}},
  };
  for (const Case& c : cases) {
    PcmData pcm;
    ASSERT_EQ(DecodeWav(c.file, pcm), "") << c.what;
    EXPECT_EQ(pcm.channels, c.channels) << c.what;
    EXPECT_EQ(pcm.sampleRate, 8000) << c.what;
    ASSERT_EQ(pcm.samples.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(pcm.samples[i], c.expected[i], 1e-6) << c.what;
  }
}

TEST(AudioDecoders, BadFilesAreRefusedWithTheReason) {
  std::string noData = Wav(1, 1, 8000, 16, "");
  noData.resize(noData.size() - 8);  // drop the data chunk's header
  std::string fmtTooLong = Wav(1, 1, 8000, 16, "");
  fmtTooLong.resize(40);
  struct Case {
    const char* what;
    std::string file;
    const char* reason;
  } cases[] = {
      {"empty", "", "neither a WAVE nor an Ogg Vorbis"},
      {"text", "this is not sound", "neither a WAVE nor an Ogg Vorbis"},
      {"RIFF of another kind", "RIFF\4\0\0\0AVI ", "not a RIFF/WAVE file"},
      {"three channels", Wav(1, 3, 8000, 16, ""), "3 channels"},
      {"rate 0", Wav(1, 1, 0, 16, ""), "sample rate 0"},
      {"12-bit", Wav(1, 1, 8000, 12, "", 2), "12-bit"},
      {"compressed", Wav(2, 1, 8000, 4, "", 1), "not PCM or float"},
      {"block size lies", Wav(1, 2, 8000, 16, "", 2), "block size"},
      {"no sample data", noData, "no sample data"},
      {"format chunk past the end", fmtTooLong, "runs past the end"},
      {"Ogg page of garbage", "OggS" + std::string(200, 'x'), "not a readable Ogg Vorbis stream"},
  };
  for (const Case& c : cases) {
    PcmData pcm;
    const std::string why = DecodeAudio(c.file, pcm);
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
}

TEST(AudioDecoders, TheDemoOggMusicDecodes) {
  PcmData pcm;
  ASSERT_EQ(DecodeAudioFile(std::string(VQ_SOURCE_DIR) + "/scenes/demo/sounds/music.ogg", pcm), "");
  EXPECT_EQ(pcm.sampleRate, 22050);
  EXPECT_EQ(pcm.channels, 1);
  EXPECT_NEAR(pcm.seconds(), 16.0, 0.01);
  float peak = 0.f;
  for (float v : pcm.samples) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, 0.2f);
}

// --- the runner's --audio-out, measured

class AudioOut : public ::testing::Test {
 protected:
  // Runs a scene of sources on a 1 s, 440 Hz tone for `frames` and reads back the WAV.
  PcmData Run(const std::string& sources, const std::string& mixer = "", int frames = 90) {
    game.Write("tone.wav", Tone(440, 1.0));
    game.Write("game.json", R"({"scenes": ["s.scene.json"], "assets": [
        {"type": "AudioClip", "name": "Tone", "fields": {"file": "tone.wav"}})" + mixer + "]}");
    game.Write("s.scene.json", R"({"scene": "S", "objects": [)" + sources + "]}");
    const std::string out = (game.root / "out.wav").string();
    std::vector<std::string> args = {"vellquarin", "run", (game.root / "game.json").string(), "--frames",
                                     std::to_string(frames), "--audio-out", out, "--data-dir", game.dataDir.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int rc = app::Main(int(argv.size()), argv.data());
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 0) << err;
    PcmData pcm;
    EXPECT_EQ(DecodeAudioFile(out, pcm), "");
    return pcm;
  }
  static std::string Source(const std::string& name, const std::string& fields) {
    return R"({"name": ")" + name + R"(", "components": [{"type": "AudioSource", "fields": {"clip": "Tone", "playOnStart": true)" +
           fields + "}}]}";
  }
  testing_support::TempGame game;
};

TEST_F(AudioOut, PitchTwoIsHalfAsLongAndAnOctaveUp) {
  struct Case {
    float pitch;
    double seconds, hz;
  } cases[] = {{1.f, 1.0, 440}, {2.f, 0.5, 880}, {0.5f, 2.0, 220}, {-2.f, 0.5, 880}};
  for (const Case& c : cases) {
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
  pcm->samples.assign(size_t(pcm->sampleRate), 0.5f);  // 1 s of a constant level
  auto clip = std::make_unique<AudioClip>();
  clip->name = "Level";
  clip->file.pcm = pcm;
  clip->OnRead();
  AudioClip* level = clip.get();
  e.AddAsset(std::move(clip));
  auto* s = e.CreateObject("Speaker")->AddComponent<AudioSource>();
  s->clip = level;
  SoftwareMixer& mixer = e.Service<SoftwareMixer>();
  std::vector<float> out(2 * 100);
  auto heard = [&] {
    mixer.Mix(out.data(), 100);
    return out[0];
  };
  EXPECT_EQ(heard(), 0.f);
  s->Play();
  EXPECT_NEAR(heard(), 0.5f, 1e-6);
  s->Pause();
  EXPECT_EQ(heard(), 0.f);
  s->UnPause();
  EXPECT_NEAR(heard(), 0.5f, 1e-6);
  s->PlayOneShot(level, 0.5f);
  EXPECT_NEAR(heard(), 0.75f, 1e-6);
  s->Stop();
  EXPECT_EQ(heard(), 0.f);
  // Speech has a voice of its own, ended with the line.
  framework::DialogueState& dialogue = e.Service<framework::DialogueState>();
  framework::SpeechRequest line;
  line.text = "Hello.";
  line.audio = level;
  const int number = dialogue.Say(line);
  EXPECT_NEAR(heard(), 0.5f, 1e-6);
  dialogue.EndSpeech(number);
  EXPECT_EQ(heard(), 0.f);
  // While the line lasts its voice follows the options' speech volume, from the end of each frame.
  dialogue.Say(line);
  e.Service<framework::Options>().SetVolume(framework::SoundType::Speech, 0.5f);
  EXPECT_NEAR(heard(), 0.5f, 1e-6);
  e.Step(1.0 / 60);
  EXPECT_NEAR(heard(), 0.25f, 1e-6);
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
    testing_support::TempGame game;
    if (c.contents) game.Write(c.file, c.contents);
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
