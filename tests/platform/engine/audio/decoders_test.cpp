// Decoding: WAVE formats to one scale, bad files refused with the reason, and
// the demo's Ogg music.

#include "platform/engine/audio/decoders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace engine;

namespace {

// A RIFF/WAVE file of any header, for the decoder's cases.
std::string Wav(uint16_t format, int channels, int rate, int bits, const std::string& data, int blockAlign = -1,
                bool extensible = false) {
  // The shifts write the lowest byte first, as RIFF requires, whatever the byte order of the
  // machine.
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  // A negative blockAlign means the true one: 2 channels of 16 bits give 4. Cases with a false or
  // odd block size pass their own.
  if (blockAlign < 0) blockAlign = channels * bits / 8;
  std::string fmt = u16(extensible ? 0xFFFE : format) + u16(uint16_t(channels)) + u32(uint32_t(rate)) +
                    u32(uint32_t(rate * blockAlign)) + u16(uint16_t(blockAlign)) + u16(uint16_t(bits));
  // The extension's 22 bytes are 2 for the valid bits, 4 for the channel mask and 16 for the
  // sub-format. The real format stands in the first two bytes of the sub-format, as the main tag
  // is taken by 0xFFFE.
  if (extensible) fmt += u16(22) + u16(uint16_t(bits)) + u32(3) + u16(format) + std::string(14, '\0');
  std::string body = "WAVE" + std::string("LIST") + u32(3) + "abc" + '\0';  // an odd chunk, padded
  body += "fmt " + u32(uint32_t(fmt.size())) + fmt + "data" + u32(uint32_t(data.size())) + data;
  return "RIFF" + u32(uint32_t(body.size())) + body;
}

// Takes ints because values above 127 in a list of char would be a narrowing error where char is
// signed. Zero bytes are kept.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(char(v));
  return s;
}

TEST(AudioDecoders, WaveFormatsDecodeToTheSameScale) {
  // Full scale is 1. In 8 bits the middle is 128, so 192 gives 64/128 = 0.5 and 0 gives -1. In 16
  // bits 0x4000/0x8000 is 0.5, and in 24 bits 0xC00000 is negative and gives -0.5. The
  // out-of-range float is 4 and comes back as 1.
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
    // An empty string means success; any other result is the reason for the refusal, which the
    // failure message then shows.
    ASSERT_EQ(DecodeWav(c.file, pcm), "") << c.what;
    EXPECT_EQ(pcm.channels, c.channels) << c.what;
    EXPECT_EQ(pcm.sampleRate, 8000) << c.what;
    // The sizes must agree before the loop, which indexes both vectors by the expected count.
    ASSERT_EQ(pcm.samples.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(pcm.samples[i], c.expected[i], 1e-6) << c.what;
  }
}

TEST(AudioDecoders, BadFilesAreRefusedWithTheReason) {
  std::string noData = Wav(1, 1, 8000, 16, "");
  // With no samples the file ends in the data chunk's 8-byte header, so this cut leaves the LIST
  // and fmt chunks whole.
  noData.resize(noData.size() - 8);  // drop the data chunk's header
  std::string fmtTooLong = Wav(1, 1, 8000, 16, "");
  // The fmt body starts at byte 32: 8 for RIFF and its size, 4 for WAVE, 12 for the LIST chunk and
  // 8 for the fmt header. Cutting at 40 leaves 8 of its 16 bytes.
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
    // DecodeAudio is given bytes and no file name, so it has to tell the formats apart by content.
    // If it accepted a bad file, the empty result would not contain the reason and the check would
    // fail too.
    const std::string why = DecodeAudio(c.file, pcm);
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
}

TEST(AudioDecoders, TheDemoOggMusicDecodes) {
  PcmData pcm;
  // The path starts from the source folder set at build time, so the test does not depend on the
  // working directory.
  ASSERT_EQ(DecodeAudioFile(std::string(VQ_SOURCE_DIR) + "/scenes/demo/sounds/music.ogg", pcm), "");
  EXPECT_EQ(pcm.sampleRate, 22050);
  EXPECT_EQ(pcm.channels, 1);
  EXPECT_NEAR(pcm.seconds(), 16.0, 0.01);
  // Rate and length would also be right for a decoder that returned zeros; the peak shows that
  // there is sound in the samples.
  float peak = 0.f;
  for (float v : pcm.samples) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, 0.2f);
}

}  // namespace
