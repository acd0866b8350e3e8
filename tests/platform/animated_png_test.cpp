/*
 * Encodes small pictures as an animated PNG and takes the bytes apart again to check them. The
 * chunk reader splits the file; the main test follows the frame controls and data in file order,
 * gathers each frame's compressed bytes and rebuilds them as a still PNG for the project's own
 * image decoder. The decoded pixels must equal the source picture. A second test covers an encoder
 * with no frames and a frame of the wrong size.
 */
#include "platform/engine/render/animated_png.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/presentation/sprites.h"

namespace {

namespace fs = std::filesystem;
using engine::render::AnimatedPng;
using engine::render::Image;

struct Chunk {
  std::string type, data;
  uint32_t crc;
};

// Reads four bytes, highest first. The cast to uint8_t must come before the widening: where char
// is signed, a byte such as 0x89 would otherwise spread ones over the higher bits. The caller
// makes sure that four bytes are there.
uint32_t Get32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
         uint32_t(uint8_t(s[at + 3]));
}

// Starts after the 8-byte signature. A chunk takes 12 bytes besides its data: length, type and
// checksum at 4 each, so an empty chunk such as IEND still meets the loop's condition.
std::vector<Chunk> Chunks(const std::string& png) {
  std::vector<Chunk> out;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t n = Get32(png, at);
    out.push_back({png.substr(at + 4, 4), png.substr(at + 8, n), Get32(png, at + 8 + n)});
    at += 12 + n;
  }
  return out;
}

Image Filled(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  Image image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = image.at(x, y);
      p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    }
  image.at(0, 0)[0] = uint8_t(r ^ 0xff);  // a pixel of its own, so a mixed-up frame shows
  return image;
}

TEST(AnimatedPng, EachFrameDecodesAsItsOwnPictureInOrder) {
  const std::vector<Image> frames = {Filled(6, 4, 200, 10, 10), Filled(6, 4, 10, 200, 10), Filled(6, 4, 10, 10, 200)};
  AnimatedPng apng(500, 1000);
  for (const Image& f : frames) ASSERT_TRUE(apng.Add(f));
  const std::string file = apng.Encode();
  ASSERT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const std::vector<Chunk> chunks = Chunks(file);
  ASSERT_GE(chunks.size(), 2u);
  EXPECT_EQ(chunks.front().type, "IHDR");
  EXPECT_EQ(chunks[1].type, "acTL");
  EXPECT_EQ(Get32(chunks[1].data, 0), 3u);  // frames
  EXPECT_EQ(Get32(chunks[1].data, 4), 0u);  // loops for ever
  EXPECT_EQ(chunks.back().type, "IEND");

  // Sequence numbers run 0, 1, 2, ... over the frame controls and frame data;
  // each frame's data, put in a lone PNG, decodes to that frame.
  const fs::path dir = fs::temp_directory_path() / ("vq_apng_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // One counter serves both chunk types. With one data chunk per frame the order is fcTL 0, IDAT
  // without a number, fcTL 1, fdAT 2, fcTL 3, fdAT 4.
  uint32_t sequence = 0;
  // Stays -1 until the first frame control, so data that came before it would fail the checks
  // below.
  int frame = -1;
  std::vector<std::string> data(frames.size());
  for (const Chunk& c : chunks) {
    if (c.type == "fcTL") {
      EXPECT_EQ(Get32(c.data, 0), sequence++);
      EXPECT_EQ(Get32(c.data, 4), 6u);
      EXPECT_EQ(Get32(c.data, 8), 4u);
      // The delay's numerator, two bytes with the higher first: the 500 given to the constructor.
      EXPECT_EQ(uint8_t(c.data[20]) << 8 | uint8_t(c.data[21]), 500);
      ++frame;
    } else if (c.type == "IDAT") {
      EXPECT_EQ(frame, 0) << "only the first frame is the still image";
      data[0] += c.data;
    } else if (c.type == "fdAT") {
      EXPECT_EQ(Get32(c.data, 0), sequence++);
      // Must stop the test, since the frame number is used as an index next.
      ASSERT_GT(frame, 0);
      // Drops the sequence number; what is left is what an IDAT would hold. Appending allows for a
      // frame split over several chunks.
      data[size_t(frame)] += c.data.substr(4);
    }
  }
  ASSERT_EQ(frame, 2);
  // The header copied is 33 bytes: the signature, then IHDR with its 13 bytes of data. It suits
  // all three frames because they share one size.
  for (size_t i = 0; i < frames.size(); ++i) {
    // The frame's data under the first frame's header: a still PNG of that frame.
    std::string png = file.substr(0, 8 + 12 + 13);
    // Appends one chunk to png, with the length written highest byte first as Get32 reads it.
    const auto chunk = [&](const std::string& type, const std::string& bytes) {
      std::string sized;
      for (int shift = 24; shift >= 0; shift -= 8) sized += char((bytes.size() >> shift) & 0xff);
      png += sized + type + bytes + std::string(4, '\0');  // the decoder here does not check the sum
    };
    chunk("IDAT", data[i]);
    chunk("IEND", "");
    const fs::path still = dir / ("frame" + std::to_string(i) + ".png");
    std::ofstream(still, std::ios::binary) << png;
    const auto pixels = engine::ImageFile::Decode(still);
    ASSERT_TRUE(pixels) << i;
    EXPECT_EQ(pixels->rgba, frames[i].rgba) << "frame " << i;
  }
  fs::remove_all(dir);
}

// The first frame added sets the size. The 5 by 4 frame is turned down and leaves the count at 1.
TEST(AnimatedPng, RefusesAFrameOfAnotherSizeAndWritesNothingWithoutFrames) {
  AnimatedPng apng(1, 10);
  EXPECT_TRUE(apng.Encode().empty());
  ASSERT_TRUE(apng.Add(Filled(4, 4, 1, 2, 3)));
  EXPECT_FALSE(apng.Add(Filled(5, 4, 1, 2, 3)));
  EXPECT_EQ(apng.frames(), 1u);
}

}  // namespace
