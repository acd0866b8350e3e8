#pragma once
// The screen the game draws to: its size in pixels and whether it fills the
// display. Kept per engine (an EngineService) so every run starts at the
// default 1920x1080; the headless runner never opens a window, so this is
// only what cameras and settings screens read and write.

#include "platform/engine/engine.h"

namespace engine {

class Screen : public EngineService {
 public:
  static constexpr int kDefaultWidth = 1920;   // pixels
  static constexpr int kDefaultHeight = 1080;  // pixels

  explicit Screen(Engine&) {}

  // The current engine's screen (defaults when no engine runs).
  static int width();
  static int height();
  static bool fullScreen();
  // Sizes below 1 pixel are taken as 1.
  static void SetResolution(int width, int height, bool fullScreen);
  static void SetFullScreen(bool fullScreen);

 private:
  int width_ = kDefaultWidth;
  int height_ = kDefaultHeight;
  bool fullScreen_ = true;
};

}  // namespace engine
