#pragma once
// The display the game draws to: resolution, full screen, vertical sync.
// Headless runs keep the values and report them; a windowed player applies
// them. The values live in a per-engine service, so each run starts from the
// defaults; read and set them through the static operations.

#include <vector>

#include "platform/engine/core/engine.h"

namespace engine {

struct Resolution {
  int width = 0;   // pixels
  int height = 0;  // pixels
  friend bool operator==(const Resolution&, const Resolution&) = default;
};

class Screen : public EngineService {
 public:
  static constexpr int kDefaultWidth = 1920;
  static constexpr int kDefaultHeight = 1080;

  explicit Screen(Engine&) {}
  // The running engine's screen (the static operations below work on it).
  static Screen& Current() { return Engine::Current().Service<Screen>(); }

  static int width();
  static int height();
  static bool fullScreen();
  static void SetFullScreen(bool fullScreen);
  // Sizes below 1 pixel are taken as 1.
  static void SetResolution(int width, int height, bool fullScreen);
  static Resolution currentResolution() { return {width(), height()}; }
  // The display's own size (what a full-screen window shows) and the sizes it offers.
  static Resolution nativeResolution();
  static void SetNativeResolution(Resolution resolution);
  static std::vector<Resolution> resolutions();

  // Vertical-sync count: 0 off, 1 every refresh, up to 4 (clamped).
  static int vSyncCount();
  static void SetVSyncCount(int count);

  static bool supportsImageEffects();
  static void SetSupportsImageEffects(bool supported);

 private:
  static Screen* Find();  // null without an engine: the defaults are read

  int width_ = kDefaultWidth, height_ = kDefaultHeight;
  bool fullScreen_ = true;
  Resolution native_{kDefaultWidth, kDefaultHeight};
  int vSyncCount_ = 0;
  bool supportsImageEffects_ = true;
};

}  // namespace engine
