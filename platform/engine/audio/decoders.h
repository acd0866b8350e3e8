#pragma once
// Sample data and the audio file formats: RIFF/WAVE (integer PCM of 8, 16,
// 24 or 32 bits, 32- or 64-bit float, plain or extensible headers) and Ogg
// Vorbis (stb_vorbis). Decoded audio is float, -1..1, interleaved, mono or
// stereo. Decoders refuse what they cannot read with one line naming why;
// they never read past the bytes they were given.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct PcmData {
  int sampleRate = 0;          // frames per second
  int channels = 0;            // 1 or 2
  std::vector<float> samples;  // interleaved, frames() * channels

  int64_t frames() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }
  double seconds() const { return sampleRate > 0 ? double(frames()) / sampleRate : 0.0; }
};

// Longest decoded clip, in frames (an hour at 48 kHz): a file claiming more is refused.
constexpr int64_t kMaxDecodedFrames = int64_t(48000) * 3600;
// Largest audio file read, in bytes.
constexpr uintmax_t kMaxAudioFileBytes = uintmax_t(256) << 20;

// Each returns an empty text on success, else why the bytes were refused.
std::string DecodeWav(std::string_view bytes, PcmData& out);
std::string DecodeOggVorbis(std::string_view bytes, PcmData& out);
// By content ("RIFF....WAVE" or "OggS"), whatever the file is called.
std::string DecodeAudio(std::string_view bytes, PcmData& out);
std::string DecodeAudioFile(const std::filesystem::path& path, PcmData& out);

// A 16-bit PCM WAVE file of interleaved float samples (clamped to -1..1).
std::string EncodeWav16(const float* samples, int64_t frames, int channels, int sampleRate);
// The 44-byte header of a 16-bit PCM WAVE file holding `dataBytes` of samples.
std::string Wav16Header(uint32_t dataBytes, int channels, int sampleRate);

}  // namespace engine
