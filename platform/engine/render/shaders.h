#pragma once
// Shaders as named CPU programs. A program shades a row of fragments (the
// sprite's sampled texels already tinted) in place; it reads its material's
// values, the global shader floats and where the row lies. Programs register
// themselves by shader name and "RenderType" sub-shader, as components do:
//
//   VQ_SHADER_PROGRAM("Custom/Grey", "Transparent") { ...shade row... }
//
// A program that sets a fragment's alpha below 0 clears that pixel of the
// camera's picture (transparent, whatever was drawn there), so cameras drawn
// before show through it: a mask that opens one picture onto another.
//
// A program whose colour depends on the fragment's colour alone may also
// register a texel form (bytes in, bytes out, the same bytes the row form
// gives), which the renderer uses where it can shade a texel once for many
// pixels:
//
//   VQ_TEXEL_PROGRAM("Custom/Grey", "Transparent") { ...shade row.rgba... }
//
// A shader name without a program draws as "Sprites/Default" (the texel as
// it is). A camera with a replacement shader draws every object with the
// replacement's program for the object's own shader's tag value (the tag the
// camera names, "RenderType"); an object whose value the replacement has no
// program for is not drawn by that camera.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/presentation/sprites.h"

namespace engine::render {

// One fragment: straight-alpha colour, 0..1 a channel.
struct Fragment {
  float r = 0.f, g = 0.f, b = 0.f, a = 0.f;
};

struct ShadeRow {
  Fragment* fragments = nullptr;
  int count = 0;
  int x = 0, y = 0;                      // target pixel of the first fragment (top-left origin)
  int width = 0, height = 0;             // the target's size
  const Material* material = nullptr;    // the object's material (may be null)
  const NamedValues<float>* globals = nullptr;  // global shader floats
  double time = 0.0;                     // game seconds

  float Global(std::string_view name) const {
    const float* v = globals ? globals->Find(name) : nullptr;
    return v ? *v : 0.f;
  }
};

using ShaderProgram = std::function<void(const ShadeRow&)>;

// 0..255 to 0..1 and back (rounded half up), as the renderer turns texels
// into fragments and fragments into bytes.
inline float UnitFromByte(int v) { return float(v) / 255.f; }
inline int ByteFromUnit(float v) { return int(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

// A program's texel form: it shades straight-alpha RGBA bytes in place from
// their colour alone (not from where they land), giving exactly the bytes
// the row program's fragments round to. With it an unturned sprite's texel
// is shaded once for all the pixels it covers instead of once a pixel. A
// program that reads the fragment's place or clears pixels has no texel form.
struct ShadeTexels {
  std::uint8_t* rgba = nullptr;
  int count = 0;                                // texels (4 bytes each)
  const Material* material = nullptr;
  const NamedValues<float>* globals = nullptr;
  double time = 0.0;

  float Global(std::string_view name) const {
    const float* v = globals ? globals->Find(name) : nullptr;
    return v ? *v : 0.f;
  }
};

using TexelProgram = void (*)(const ShadeTexels&);

class ShaderPrograms {
 public:
  static constexpr const char* kRenderTypeTag = "RenderType";
  static constexpr const char* kDefaultRenderType = "Transparent";

  // Registers `program` for the shader `name`'s sub-shader of that render type.
  static bool Register(std::string name, std::string renderType, ShaderProgram program);
  // The program of that shader and render type; null when there is none.
  static const ShaderProgram* Find(std::string_view name, std::string_view renderType);
  // The texel form of that shader's program for the render type; null when it has none.
  static bool RegisterTexels(std::string name, std::string renderType, TexelProgram program);
  static TexelProgram FindTexels(std::string_view name, std::string_view renderType);
  // Whether any program is registered under the name.
  static bool Has(std::string_view name);
  // A shader may say when its programs draw nothing at all (for the global
  // floats and the material as they are), so the renderer can skip them.
  using HiddenWhen = bool (*)(const NamedValues<float>* globals, const Material* material);
  static bool RegisterHiddenWhen(std::string name, HiddenWhen hidden);
  static bool Hidden(std::string_view name, const NamedValues<float>* globals, const Material* material);

  // An object's render type: its shader's "RenderType" tag, else the default.
  static std::string RenderTypeOf(const Shader* shader);
};

}  // namespace engine::render

#define VQ_TEXEL_PROGRAM(Name, RenderType) VQ_DETAIL_TEXELS(Name, RenderType, __COUNTER__)
#define VQ_DETAIL_TEXELS(Name, RenderType, N)                                                             \
  static void VQ_DETAIL_SHADER_CAT(vqTexels_, N)(const ::engine::render::ShadeTexels& row);              \
  [[maybe_unused]] static const bool VQ_DETAIL_SHADER_CAT(vqTexelsRegistered_, N) =                      \
      ::engine::render::ShaderPrograms::RegisterTexels(Name, RenderType, &VQ_DETAIL_SHADER_CAT(vqTexels_, N)); \
  static void VQ_DETAIL_SHADER_CAT(vqTexels_, N)([[maybe_unused]] const ::engine::render::ShadeTexels& row)

#define VQ_DETAIL_SHADER_CAT2(a, b) a##b
#define VQ_DETAIL_SHADER_CAT(a, b) VQ_DETAIL_SHADER_CAT2(a, b)
#define VQ_SHADER_PROGRAM(Name, RenderType) VQ_DETAIL_SHADER(Name, RenderType, __COUNTER__)
#define VQ_DETAIL_SHADER(Name, RenderType, N)                                                           \
  static void VQ_DETAIL_SHADER_CAT(vqShade_, N)(const ::engine::render::ShadeRow& row);                 \
  [[maybe_unused]] static const bool VQ_DETAIL_SHADER_CAT(vqShaderRegistered_, N) =                     \
      ::engine::render::ShaderPrograms::Register(Name, RenderType, &VQ_DETAIL_SHADER_CAT(vqShade_, N)); \
  static void VQ_DETAIL_SHADER_CAT(vqShade_, N)([[maybe_unused]] const ::engine::render::ShadeRow& row)
