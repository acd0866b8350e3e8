#pragma once
// Full-screen passes over a picture: the camera image filters, the
// post-processing stack's own effects, and the custom full-screen effects
// that run after them. Each pass is one small function of the picture and
// its parameters; the picture is premultiplied RGBA.
//
// A custom effect registers once by name, with the defaults of its float
// settings, and profiles name it under "custom":
//
//   VQ_FULL_SCREEN_EFFECT("ColorBleed", {{"amount", 0.f}}) {
//     // pass.image, pass.Float("amount"), pass.frame ...
//   }

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/presentation/post_processing.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/render/renderer.h"

namespace engine {
class Camera;
}

namespace engine::render {

// ------------------------------------------------------------ the passes

// Red taken `offset` pixels to one side, blue to the other (the offset grows
// toward the edges, as a lens does).
void ChromaticAberrationPass(Image& image, float offset);
// Blends in the previous frame's result (`history`, same size) by factor; a
// radius of 0 or less leaves the picture. `history` is kept for the next frame.
void MovieBlurPass(Image& image, Image& history, float radius, float factor);
// Adds noise of that strength (0..1), different each frame.
void FilmGrainPass(Image& image, float amount, int64_t frame);
// Blurs by `radius` pixels, except inside a clear spot (viewport units) that
// fades into the blur at its edge.
void HoleBlurPass(Image& image, float radius, float spotSize, float centerX, float centerY, float edgeSoftness);
// Shifts bands of rows sideways, more with a larger amount (0..1); the bands change each frame.
void GlitchPass(Image& image, float amount, int64_t frame);
// Glitch bands plus noise lines.
void NoisyGlitchPass(Image& image, float noiseAmount, float glitchAmount, int64_t frame);
// A box blur of that radius in pixels (two passes, integer sums).
void BoxBlur(Image& image, int radius);

// The camera image filters on the camera's object, in component order.
void ApplyImageFilters(const Camera& camera, Image& image, Image& history, int64_t frame);

// ------------------------------------------------------ the stack's effects

struct EffectPass {
  Image& image;
  const NamedValues<float>& floats;
  int64_t frame = 0;
  double time = 0.0;

  float Float(std::string_view name) const {
    const float* v = floats.Find(name);
    return v ? *v : 0.f;
  }
};

using FullScreenEffect = std::function<void(const EffectPass&)>;

class FullScreenEffects {
 public:
  static bool Register(std::string name, NamedValues<float> defaults, FullScreenEffect effect);
  static const FullScreenEffect* Find(std::string_view name);
  static const NamedValues<float>* Defaults(std::string_view name);
};

// ------------------------------------------- full-screen shader programs
//
// A shader drawn over a whole picture (a camera's render hook, a custom
// effect's pass) is a program registered by shader name:
//
//   VQ_IMAGE_PROGRAM("Hidden/Custom/ColorBleed") {
//     // pass.source -> pass.destination (same size), pass.Float("_Blend") ...
//   }

struct BlitPass {
  const Image& source;
  Image& destination;            // sized like the source, holding a copy of it
  const Material* material = nullptr;
  int64_t frame = 0;
  double time = 0.0;             // game seconds

  float Float(std::string_view name) const { return material ? material->GetFloat(name) : 0.f; }
};

using ImageProgram = std::function<void(const BlitPass&)>;

class ImagePrograms {
 public:
  static bool Register(std::string shaderName, ImageProgram program);
  static const ImageProgram* Find(std::string_view shaderName);
};

// Draws `source` into `destination` through the material's shader: its
// image program, or a plain copy when the material, its shader or the
// program is missing. The destination takes the source's size.
void Blit(const Image& source, Image& destination, const Material* material, int64_t frame = 0, double time = 0.0);

// The running engine's property sheet of a shader: a material of that
// shader, made on first use and kept for the run, that full-screen effects
// set their values on before they draw (so the last values stay readable).
Material* PropertySheet(std::string_view shaderName);

// A camera's render hook: a component on the camera's object that is given
// the camera's picture and writes the picture shown. Hooks run with the
// camera's image filters, in component order.
class CameraImageEffect : public Component {
 public:
  virtual void OnRenderImage(const Image& source, Image& destination, int64_t frame, double time) = 0;
};

// The blended stack of the running engine over the screen picture:
// chromatic aberration, grain, then the custom effects by name.
void ApplyPostProcessing(Image& image, int64_t frame, double time);

}  // namespace engine::render

#define VQ_IMAGE_PROGRAM(ShaderName) VQ_DETAIL_IMAGE_PROGRAM(ShaderName, __COUNTER__)
#define VQ_DETAIL_IMAGE_PROGRAM(ShaderName, N)                                                               \
  static void VQ_DETAIL_EFFECT_CAT(vqImageProgram_, N)(const ::engine::render::BlitPass& pass);               \
  [[maybe_unused]] static const bool VQ_DETAIL_EFFECT_CAT(vqImageProgramRegistered_, N) =                     \
      ::engine::render::ImagePrograms::Register(ShaderName, &VQ_DETAIL_EFFECT_CAT(vqImageProgram_, N));      \
  static void VQ_DETAIL_EFFECT_CAT(vqImageProgram_, N)([[maybe_unused]] const ::engine::render::BlitPass& pass)

#define VQ_DETAIL_EFFECT_CAT2(a, b) a##b
#define VQ_DETAIL_EFFECT_CAT(a, b) VQ_DETAIL_EFFECT_CAT2(a, b)
#define VQ_FULL_SCREEN_EFFECT(Name, ...) VQ_DETAIL_EFFECT(Name, __COUNTER__, __VA_ARGS__)
#define VQ_DETAIL_EFFECT(Name, N, ...)                                                                          \
  static void VQ_DETAIL_EFFECT_CAT(vqEffect_, N)(const ::engine::render::EffectPass& pass);                     \
  [[maybe_unused]] static const bool VQ_DETAIL_EFFECT_CAT(vqEffectRegistered_, N) =                             \
      ::engine::render::FullScreenEffects::Register(Name, ::engine::NamedValues<float>{__VA_ARGS__},            \
                                                    &VQ_DETAIL_EFFECT_CAT(vqEffect_, N));                       \
  static void VQ_DETAIL_EFFECT_CAT(vqEffect_, N)([[maybe_unused]] const ::engine::render::EffectPass& pass)
