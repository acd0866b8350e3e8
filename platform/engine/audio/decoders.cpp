/*
 * Turns WAVE and Ogg Vorbis bytes into interleaved float samples, and float samples into 16-bit
 * WAVE bytes. A file is size-checked, loaded whole and handed to the decoder its first four bytes
 * call for. The WAVE decoder walks the chunks, accepts the format only after checking its numbers
 * against each other, then converts sample by sample; the Vorbis decoder appends blocks as
 * stb_vorbis yields them. Both run their samples through Clean before storing them.
 */
#include "platform/engine/audio/decoders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb_vorbis.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Assembles the bytes by shifts, so neither the host's byte order nor the pointer's alignment
// matters. Each byte is widened first: shifting a promoted int by 24 could reach the sign bit.
uint32_t U32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

struct WavFormat {
  uint16_t format = 0;
  int channels = 0;
  int sampleRate = 0;
  int bits = 0;
  int blockAlign = 0;
};

// Fills `f` even when it refuses, so the fields count only after an empty answer. The checks at
// the end are what Sample and DecodeWav lean on: a known width and a block size above zero.
std::string ReadFormat(const unsigned char* p, uint32_t size, WavFormat& f) {
  if (size < 16) return "the format chunk is too short";
  f.format = U16(p);
  f.channels = U16(p + 2);
  // Capped so the cast to int cannot turn negative; the range check below then refuses it.
  f.sampleRate = int(std::min<uint32_t>(U32(p + 4), 0x7fffffff));
  f.blockAlign = U16(p + 12);
  f.bits = U16(p + 14);
  if (f.format == kFormatExtensible) {
    if (size < 40) return "the extensible format chunk is too short";
    f.format = U16(p + 24);  // the sub-format GUID starts with the plain format code
  }
  if (f.format != kFormatPcm && f.format != kFormatFloat)
    return fmt::format("sample format {} is not PCM or float", f.format);
  if (f.channels < 1 || f.channels > 2) return fmt::format("{} channels (mono and stereo are read)", f.channels);
  if (f.sampleRate < 1000 || f.sampleRate > 384000) return fmt::format("sample rate {} is out of range", f.sampleRate);
  const bool intOk = f.format == kFormatPcm && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
  const bool floatOk = f.format == kFormatFloat && (f.bits == 32 || f.bits == 64);
  if (!intOk && !floatOk) return fmt::format("{}-bit samples are not read in this format", f.bits);
  // Frames must be packed without padding, as DecodeWav steps by bits / 8 from sample to sample.
  // Stereo at 24 bits needs 2 * 24 / 8 = 6 bytes.
  if (f.blockAlign != f.channels * f.bits / 8) return "the block size does not match the channels and bits";
  return {};
}

float Sample(const unsigned char* p, const WavFormat& f) {
  switch (f.bits) {
    case 8: return (float(p[0]) - 128.f) / 128.f;  // unsigned
    case 16: return float(int16_t(U16(p))) / 32768.f;
    case 24: {
      // The three bytes go into the top of the word so that shifting back down copies the sign: FF
      // FF FF becomes FFFFFF00, then -1.
      const int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
      return float(v) / 8388608.f;
    }
    case 32:
      if (f.format == kFormatFloat) {
        float v;
        const uint32_t bits = U32(p);
        std::memcpy(&v, &bits, 4);
        return v;
      }
      return float(double(int32_t(U32(p))) / 2147483648.0);
    default: {
      uint64_t bits = uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32;
      double v;
      std::memcpy(&v, &bits, 8);
      return float(v);
    }
  }
}

// Non-finite float samples would poison the mix: they read as silence.
float Clean(float v) { return std::isfinite(v) ? std::clamp(v, -1.f, 1.f) : 0.f; }

}  // namespace

std::string DecodeWav(std::string_view bytes, PcmData& out) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return "not a RIFF/WAVE file";
  WavFormat f;
  bool haveFormat = false;
  const unsigned char* samples = nullptr;
  size_t sampleBytes = 0;
  // Chunks: id, size, body padded to an even length. The RIFF size is not
  // trusted (writers that stream leave it wrong); the bytes given are.
  size_t at = 12;
  while (at + 8 <= size) {
    const unsigned char* chunk = data + at;
    const uint32_t chunkSize = U32(chunk + 4);
    // Cannot wrap below zero: the loop condition leaves room for the chunk header.
    const size_t available = size - (at + 8);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (chunkSize > available) return "the format chunk runs past the end of the file";
      if (std::string e = ReadFormat(chunk + 8, chunkSize, f); !e.empty()) return e;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      samples = chunk + 8;
      sampleBytes = std::min<size_t>(chunkSize, available);  // a cut-off file keeps what it has
      // Sample data ends the walk, so a format chunk counts only when it came earlier.
      break;
    }
    if (chunkSize > available) break;
    // A body of 5 bytes moves on by 8 + 5 + 1 = 14.
    at += 8 + size_t(chunkSize) + (chunkSize & 1u);
  }
  if (!haveFormat) return "no format chunk before the sample data";
  if (!samples) return "no sample data";
  const size_t frameBytes = size_t(f.blockAlign);
  // Division drops a partial frame at the end: 10 bytes at 4 per frame give 2 frames.
  const int64_t frames = int64_t(sampleBytes / frameBytes);
  // Refused before `out` is touched or memory is taken for it.
  if (frames > kMaxDecodedFrames) return fmt::format("{} frames is longer than the longest clip read", frames);
  out.sampleRate = f.sampleRate;
  out.channels = f.channels;
  out.samples.resize(size_t(frames) * size_t(f.channels));
  const size_t bytesPerSample = size_t(f.bits / 8);
  for (size_t i = 0; i < out.samples.size(); ++i) out.samples[i] = Clean(Sample(samples + i * bytesPerSample, f));
  return {};
}

std::string DecodeOggVorbis(std::string_view bytes, PcmData& out) {
  if (bytes.size() > size_t(0x7fffffff)) return "the file is too large";
  int error = 0;
  stb_vorbis* v = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()),
                                         &error, nullptr);
  if (!v) return fmt::format("not a readable Ogg Vorbis stream (decoder error {})", error);
  const stb_vorbis_info info = stb_vorbis_get_info(v);
  // Refusals are kept here instead of returned, so that the one close at the end is reached.
  std::string problem;
  if (info.channels < 1) problem = "the stream has no channels";
  if (info.sample_rate < 1000 || info.sample_rate > 384000)
    problem = fmt::format("sample rate {} is out of range", info.sample_rate);
  if (problem.empty()) {
    // Many-channel streams keep their first two (front left and right).
    out.sampleRate = int(info.sample_rate);
    out.channels = std::min(info.channels, 2);
    out.samples.clear();
    std::vector<float> block(size_t(4096) * size_t(out.channels));
    for (;;) {
      // The last argument counts floats while the result counts frames per channel, hence got *
      // channels below.
      const int got = stb_vorbis_get_samples_float_interleaved(v, out.channels, block.data(), int(block.size()));
      if (got <= 0) break;
      // Tested before appending, so `out` stays within the limit, though a refused stream leaves
      // its earlier blocks there.
      if (out.frames() + got > kMaxDecodedFrames) {
        problem = "the stream is longer than the longest clip read";
        break;
      }
      for (int i = 0; i < got * out.channels; ++i) out.samples.push_back(Clean(block[size_t(i)]));
    }
  }
  stb_vorbis_close(v);
  return problem;
}

std::string DecodeAudio(std::string_view bytes, PcmData& out) {
  if (bytes.size() >= 4 && bytes.substr(0, 4) == "OggS") return DecodeOggVorbis(bytes, out);
  if (bytes.size() >= 4 && bytes.substr(0, 4) == "RIFF") return DecodeWav(bytes, out);
  return "neither a WAVE nor an Ogg Vorbis file";
}

std::string DecodeAudioFile(const std::filesystem::path& path, PcmData& out) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return "there is no such file";
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return "it cannot be read";
  if (size > kMaxAudioFileBytes) return fmt::format("{} bytes is larger than the largest audio file read", size);
  std::ifstream in(path, std::ios::binary);
  std::string bytes(size_t(size), '\0');
  // A short read sets the fail state, so a file that could not be opened, or that shrank after its
  // size was taken, is refused.
  if (!in.read(bytes.data(), std::streamsize(size))) return "it cannot be read";
  return DecodeAudio(bytes, out);
}

std::string Wav16Header(uint32_t dataBytes, int channels, int sampleRate) {
  std::string h;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) h.push_back(char((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&](uint16_t v) {
    h.push_back(char(v & 0xff));
    h.push_back(char(v >> 8));
  };
  h += "RIFF";
  // Counts what follows this field: the 44-byte header less its first 8, plus the samples. 100
  // sample bytes give 136.
  u32(36u + dataBytes);
  h += "WAVEfmt ";
  u32(16);
  u16(kFormatPcm);
  u16(uint16_t(channels));
  u32(uint32_t(sampleRate));
  u32(uint32_t(sampleRate * channels * 2));
  u16(uint16_t(channels * 2));
  u16(16);
  h += "data";
  u32(dataBytes);
  return h;
}

std::string EncodeWav16(const float* samples, int64_t frames, int channels, int sampleRate) {
  const size_t count = size_t(frames) * size_t(channels);
  std::string out = Wav16Header(uint32_t(count * 2), channels, sampleRate);
  out.reserve(out.size() + count * 2);
  for (size_t i = 0; i < count; ++i) {
    // Finiteness is tested first because clamp would let NaN through.
    const float v = std::clamp(std::isfinite(samples[i]) ? samples[i] : 0.f, -1.f, 1.f);
    // Scaled by 32767 so that 1 fits: the ends become 32767 and -32767. The step through int16_t
    // keeps the two's complement bits, so a value of -1 is stored as FF FF.
    const auto s = uint16_t(int16_t(std::lround(v * 32767.f)));
    out.push_back(char(s & 0xff));
    out.push_back(char(s >> 8));
  }
  return out;
}

}  // namespace engine
