/*
 * Builds an animated PNG by taking apart the still PNG of each frame and wrapping its compressed
 * data in animation chunks. Add encodes a frame, walks its chunks and keeps the image data, plus
 * the header of the first frame; Encode then writes that header once and numbers the frames'
 * chunks in playing order. Write stores the result and refuses an empty animation.
 */
#include "platform/engine/render/animated_png.h"

#include <array>

#include "platform/engine/core/files.h"
#include "platform/engine/render/png.h"

namespace engine::render {
namespace {

// Eight bytes and the literal's closing zero, which is why users pass the length 8.
constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";

// The CRC-32 that PNG uses, one table step per byte; the table is built on the first call.
uint32_t Crc(const std::string& bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xffffffffu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

void Put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xff);
}
void Put16(std::string& out, uint16_t v) {
  out += char(v >> 8);
  out += char(v & 0xff);
}
// The caller must make sure four bytes follow `at`. The uint8_t casts keep bytes above 127 from
// being sign-extended.
uint32_t Get32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
         uint32_t(uint8_t(s[at + 3]));
}

// The length counts the data alone, while the checksum covers type and data. A 13-byte header thus
// takes 4 + 4 + 13 + 4 = 25 bytes.
void Chunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, uint32_t(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  Put32(out, Crc(body));
}

}  // namespace

// Members change only after the last check, so a refused frame leaves the animation as it was.
bool AnimatedPng::Add(const Image& frame) {
  if (!frames_.empty() && (frame.width != width_ || frame.height != height_)) return false;
  const std::string png = EncodePng(frame);
  if (png.size() < 8 || png.compare(0, 8, kSignature, 8) != 0) return false;
  Frame f;
  std::string header;
  // 12 is the size of a chunk without data: length, type and checksum.
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = Get32(png, at);
    if (at + 12 + size_t(length) > png.size()) return false;
    const std::string type = png.substr(at + 4, 4);
    const std::string data = png.substr(at + 8, length);
    if (type == "IHDR") header = data;
    if (type == "IDAT") f.data.push_back(data);
    at += 12 + size_t(length);
  }
  if (header.size() != 13 || f.data.empty()) return false;
  // This header speaks for all frames in Encode, so EncodePng has to give each the same pixel
  // format.
  if (frames_.empty()) width_ = frame.width, height_ = frame.height, header_ = header;
  frames_.push_back(std::move(f));
  return true;
}

std::string AnimatedPng::Encode() const {
  if (frames_.empty()) return {};
  std::string out(kSignature, 8);
  Chunk(out, "IHDR", header_);
  std::string control;
  Put32(control, uint32_t(frames_.size()));
  Put32(control, 0);  // loop for ever
  Chunk(out, "acTL", control);
  // Control and fdAT chunks share this one count. Two frames with one data chunk each give fcTL 0,
  // IDAT, fcTL 1, fdAT 2; IDAT carries no number.
  uint32_t sequence = 0;
  for (size_t i = 0; i < frames_.size(); ++i) {
    std::string fc;
    Put32(fc, sequence++);
    Put32(fc, uint32_t(width_));
    Put32(fc, uint32_t(height_));
    Put32(fc, 0);  // x offset
    Put32(fc, 0);  // y offset
    Put16(fc, uint16_t(delayNum_));
    Put16(fc, uint16_t(delayDen_));
    fc += char(0);  // dispose: none (the next frame covers it whole)
    fc += char(0);  // blend: source (replace the pixels)
    Chunk(out, "fcTL", fc);
    for (const std::string& data : frames_[i].data) {
      if (i == 0) {
        Chunk(out, "IDAT", data);  // the first frame is the still image too
      } else {
        std::string fd;
        Put32(fd, sequence++);
        Chunk(out, "fdAT", fd + data);
      }
    }
  }
  Chunk(out, "IEND", {});
  return out;
}

bool AnimatedPng::Write(const std::filesystem::path& file) const {
  const std::string bytes = Encode();
  return !bytes.empty() && WriteFileAtomically(file, bytes);
}

}  // namespace engine::render
