#pragma once
// Camera image filters: full-screen looks a camera object carries as
// components (switched with the component's enabled flag). Headless runs keep
// their settings; a renderer applies them to the camera's picture in
// component order.

#include "platform/engine/core/component.h"

namespace engine {

class ImageFilter : public Component {};

class ChromaticAberrationFilter : public ImageFilter {
 public:
  float offset = 0.f;  // colour channel split, in screen pixels
};

class MovieBlurFilter : public ImageFilter {
 public:
  float radius = 0.f;   // blur radius, in pixels
  float factor = 1.f;   // strength, 0..1
  bool fastFilter = false;
};

class FilmGrainFilter : public ImageFilter {
 public:
  float amount = 0.f;  // 0..1
};

// A blur everywhere except a clear spot.
class HoleBlurFilter : public ImageFilter {
 public:
  float size = 1.f;       // blur size
  float radius = 0.f;     // blur radius, in pixels
  float spotSize = 1.f;   // clear spot, in viewport units
  float centerX = 0.5f;   // spot centre, viewport units
  float centerY = 0.5f;
  float edgeAlphaBlur = 0.f;
  float innerAlphaBlur = 0.f;
};

class GlitchFilter : public ImageFilter {
 public:
  float glitchAmount = 0.f;  // 0..1
};

class NoisyGlitchFilter : public ImageFilter {
 public:
  float noiseAmount = 0.f;   // 0..1
  float glitchAmount = 0.f;  // 0..1
};

}  // namespace engine
