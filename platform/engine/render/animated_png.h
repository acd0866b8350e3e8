#pragma once
// A short animation of a run as an animated PNG: the frames as each would be
// written alone, wrapped as the frames of one file. Programs that do not
// animate PNGs show the first frame.
//
// Frames are added one at a time, each encoded (compressed) as it comes, so a
// long run holds its frames compressed, not as pixels. Every frame must have
// the first one's size; each shows for `delayNum / delayDen` seconds, and the
// animation loops.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/render/renderer.h"

namespace engine::render {

class AnimatedPng {
 public:
  AnimatedPng(int delayNum, int delayDen) : delayNum_(delayNum), delayDen_(delayDen) {}
  // False when the frame cannot be encoded or has another size than the first.
  bool Add(const Image& frame);
  size_t frames() const { return frames_.size(); }
  // The whole file; empty when no frame was added.
  std::string Encode() const;
  bool Write(const std::filesystem::path& file) const;

 private:
  struct Frame {
    std::vector<std::string> data;  // the frame's image data chunks, as a lone PNG has them
  };
  int delayNum_, delayDen_;
  int width_ = 0, height_ = 0;
  std::string header_;  // the first frame's IHDR chunk data
  std::vector<Frame> frames_;
};

}  // namespace engine::render
