#include "platform/engine/render/shaders.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace engine::render {
namespace {

using Key = std::pair<std::string, std::string>;  // shader name, render type

std::map<Key, ShaderProgram, std::less<>>& Programs() {
  static std::map<Key, ShaderProgram, std::less<>> programs;
  return programs;
}

std::map<Key, TexelProgram, std::less<>>& TexelPrograms() {
  static std::map<Key, TexelProgram, std::less<>> programs;
  return programs;
}

std::map<std::string, ShaderPrograms::HiddenWhen, std::less<>>& HiddenTable() {
  static std::map<std::string, ShaderPrograms::HiddenWhen, std::less<>> table;
  return table;
}

float Global(const NamedValues<float>* globals, std::string_view name) {
  const float* v = globals ? globals->Find(name) : nullptr;
  return v ? *v : 0.f;
}

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
float Luma(const Fragment& f) { return 0.299f * f.r + 0.587f * f.g + 0.114f * f.b; }

}  // namespace

bool ShaderPrograms::Register(std::string name, std::string renderType, ShaderProgram program) {
  Programs()[{std::move(name), std::move(renderType)}] = std::move(program);
  return true;
}

const ShaderProgram* ShaderPrograms::Find(std::string_view name, std::string_view renderType) {
  auto it = Programs().find(Key(std::string(name), std::string(renderType)));
  return it == Programs().end() ? nullptr : &it->second;
}

bool ShaderPrograms::RegisterTexels(std::string name, std::string renderType, TexelProgram program) {
  TexelPrograms()[{std::move(name), std::move(renderType)}] = program;
  return true;
}

TexelProgram ShaderPrograms::FindTexels(std::string_view name, std::string_view renderType) {
  auto it = TexelPrograms().find(Key(std::string(name), std::string(renderType)));
  return it == TexelPrograms().end() ? nullptr : it->second;
}

bool ShaderPrograms::Has(std::string_view name) {
  for (const auto& [key, program] : Programs())
    if (key.first == name) return true;
  return false;
}

bool ShaderPrograms::RegisterHiddenWhen(std::string name, HiddenWhen hidden) {
  HiddenTable()[std::move(name)] = hidden;
  return true;
}

bool ShaderPrograms::Hidden(std::string_view name, const NamedValues<float>* globals, const Material* material) {
  auto it = HiddenTable().find(name);
  return it != HiddenTable().end() && it->second(globals, material);
}

std::string ShaderPrograms::RenderTypeOf(const Shader* shader) {
  std::string type = shader ? shader->GetTag(kRenderTypeTag) : std::string();
  return type.empty() ? kDefaultRenderType : type;
}

// ------------------------------------------------------- built-in programs
//
// Each colour-only look is one function of a fragment, used by its row form
// and its texel form alike, so the two give the same bytes.

template <class Look>
static void ShadeRowBy(const ShadeRow& row, Look look) {
  for (int i = 0; i < row.count; ++i) row.fragments[i] = look(row.fragments[i]);
}

// Neighbouring texels are often of one colour: the last one shaded is remembered.
template <class Look>
static void ShadeTexelsBy(const ShadeTexels& row, Look look) {
  std::uint8_t lastIn[4] = {0, 0, 0, 0}, lastOut[4] = {0, 0, 0, 0};
  bool remembered = false;
  for (int i = 0; i < row.count; ++i) {
    std::uint8_t* p = row.rgba + size_t(i) * 4;
    if (remembered && std::memcmp(p, lastIn, 4) == 0) {
      std::memcpy(p, lastOut, 4);
      continue;
    }
    std::memcpy(lastIn, p, 4);
    const Fragment f = look(Fragment{UnitFromByte(p[0]), UnitFromByte(p[1]), UnitFromByte(p[2]), UnitFromByte(p[3])});
    p[0] = std::uint8_t(ByteFromUnit(f.r));
    p[1] = std::uint8_t(ByteFromUnit(f.g));
    p[2] = std::uint8_t(ByteFromUnit(f.b));
    p[3] = std::uint8_t(ByteFromUnit(f.a));
    std::memcpy(lastOut, p, 4);
    remembered = true;
  }
}

// The texel as it is (tint and alpha already applied).
VQ_SHADER_PROGRAM("Sprites/Default", "Transparent") {}
VQ_SHADER_PROGRAM("Sprites/Default", "Opaque") {}
VQ_TEXEL_PROGRAM("Sprites/Default", "Transparent") {}
VQ_TEXEL_PROGRAM("Sprites/Default", "Opaque") {}

// The material's main colour, ignoring the picture's colour (its alpha stays).
static auto UnlitColor(const Material* material) {
  const Color c = material ? material->color() : Color::White();
  return [c](const Fragment& f) { return Fragment{c.r, c.g, c.b, f.a * c.a}; };
}
VQ_SHADER_PROGRAM("Unlit/Color", "Opaque") { ShadeRowBy(row, UnlitColor(row.material)); }
VQ_SHADER_PROGRAM("Unlit/Color", "Transparent") { ShadeRowBy(row, UnlitColor(row.material)); }
VQ_TEXEL_PROGRAM("Unlit/Color", "Opaque") { ShadeTexelsBy(row, UnlitColor(row.material)); }
VQ_TEXEL_PROGRAM("Unlit/Color", "Transparent") { ShadeTexelsBy(row, UnlitColor(row.material)); }

// The first effect camera's look: a warm, golden memory. The global float
// "_Coconut" (the left option's blend, -1..1) says how much of it shows: at
// 0 or below the camera adds nothing, at 1 its picture covers the one below.
static auto WarmLook(float coconut) {
  const float t = Clamp01(coconut);
  return [t](const Fragment& f) {
    const float l = Luma(f);
    // Sepia-gold tones with lifted contrast.
    const float c = Clamp01((l - 0.5f) * 1.25f + 0.55f);
    return Fragment{Clamp01(c * 1.10f + 0.06f), Clamp01(c * 0.86f + 0.03f), Clamp01(c * 0.52f), f.a * t};
  };
}
VQ_SHADER_PROGRAM("Custom/Camera 1", "Transparent") { ShadeRowBy(row, WarmLook(row.Global("_Coconut"))); }
VQ_SHADER_PROGRAM("Custom/Camera 1", "Opaque") { ShadeRowBy(row, WarmLook(row.Global("_Coconut"))); }
VQ_TEXEL_PROGRAM("Custom/Camera 1", "Transparent") { ShadeTexelsBy(row, WarmLook(row.Global("_Coconut"))); }
VQ_TEXEL_PROGRAM("Custom/Camera 1", "Opaque") { ShadeTexelsBy(row, WarmLook(row.Global("_Coconut"))); }
[[maybe_unused]] static const bool kWarmHidden = ShaderPrograms::RegisterHiddenWhen(
    "Custom/Camera 1", [](const NamedValues<float>* globals, const Material*) { return !(Global(globals, "_Coconut") > 0.f); });

// The second effect camera's look: a cold, banded night. The global float
// "_Banana" (the right option's blend) mixes it in the same way.
static auto ColdLook(float banana) {
  const float t = Clamp01(banana);
  return [t](const Fragment& f) {
    const float l = Luma(f);
    const float banded = float(int(l * 5.f + 0.5f)) / 5.f;  // five tone bands
    return Fragment{Clamp01(banded * 0.45f), Clamp01(banded * 0.75f + 0.05f), Clamp01(banded * 1.05f + 0.15f), f.a * t};
  };
}
VQ_SHADER_PROGRAM("Custom/Camera 2", "Transparent") { ShadeRowBy(row, ColdLook(row.Global("_Banana"))); }
VQ_SHADER_PROGRAM("Custom/Camera 2", "Opaque") { ShadeRowBy(row, ColdLook(row.Global("_Banana"))); }
VQ_TEXEL_PROGRAM("Custom/Camera 2", "Transparent") { ShadeTexelsBy(row, ColdLook(row.Global("_Banana"))); }
VQ_TEXEL_PROGRAM("Custom/Camera 2", "Opaque") { ShadeTexelsBy(row, ColdLook(row.Global("_Banana"))); }
[[maybe_unused]] static const bool kColdHidden = ShaderPrograms::RegisterHiddenWhen(
    "Custom/Camera 2", [](const NamedValues<float>* globals, const Material*) { return !(Global(globals, "_Banana") > 0.f); });

}  // namespace engine::render
