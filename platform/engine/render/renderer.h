#pragma once
// Turning a frame into pixels. The scene's presentation state (cameras,
// sprite renderers, masks, canvases, particles, image filters, the
// post-processing stack) is drawn into an RGBA image. The software back end
// here draws on the CPU with fixed-order integer and float math, so one frame
// gives the same bytes on every machine; another back end (a GPU one) can
// stand behind the same Backend interface.

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class Engine;
}

namespace engine::render {

// Row-major, top row first, 4 bytes a pixel (red, green, blue, alpha).
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;

  Image() = default;
  Image(int w, int h) { Resize(w, h); }
  // Sizes below 1 are taken as 1; the pixels are cleared to transparent black.
  void Resize(int w, int h);
  bool empty() const { return width <= 0 || height <= 0; }
  std::uint8_t* at(int x, int y) { return &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4]; }
  const std::uint8_t* at(int x, int y) const {
    return &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
  }
};

// What draws a frame. The software renderer is the one built in.
class Backend {
 public:
  virtual ~Backend() = default;
  // Draws the current frame of `engine` at `target`'s size (a target of size
  // 0 is first sized to the screen).
  virtual void DrawFrame(Engine& engine, Image& target) = 0;
};

std::unique_ptr<Backend> MakeSoftwareBackend();

// Draws the current frame at target's size with the engine's back end (the
// software one unless another was installed).
void RenderFrame(Engine& engine, Image& target);

// A picture of the current frame for keeping (a save's screenshot): drawn
// with the screen's layout (at a whole fraction of its size no smaller than
// twice the picture) and scaled to width x height, leaving what the
// renderer keeps from frame to frame (movie-blur history, render textures)
// as it was, so taking it does not change the frames that follow.
Image Snapshot(Engine& engine, int width, int height);

}  // namespace engine::render
