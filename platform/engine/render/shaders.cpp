#include "platform/engine/render/shaders.h"

#include <algorithm>
#include <map>

namespace engine::render {
namespace {

using Key = std::pair<std::string, std::string>;  // shader name, render type

std::map<Key, ShaderProgram, std::less<>>& Programs() {
  static std::map<Key, ShaderProgram, std::less<>> programs;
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

// The texel as it is (tint and alpha already applied).
VQ_SHADER_PROGRAM("Sprites/Default", "Transparent") {}
VQ_SHADER_PROGRAM("Sprites/Default", "Opaque") {}

// The material's main colour, ignoring the picture's colour (its alpha stays).
static void UnlitColor(const ShadeRow& row) {
  const Color c = row.material ? row.material->color() : Color::White();
  for (int i = 0; i < row.count; ++i) {
    Fragment& f = row.fragments[i];
    f = {c.r, c.g, c.b, f.a * c.a};
  }
}
VQ_SHADER_PROGRAM("Unlit/Color", "Opaque") { UnlitColor(row); }
VQ_SHADER_PROGRAM("Unlit/Color", "Transparent") { UnlitColor(row); }

// The first effect camera's look: a warm, golden memory. The global float
// "_Coconut" (the left option's blend, -1..1) says how much of it shows: at
// 0 or below the camera adds nothing, at 1 its picture covers the one below.
static void WarmLook(const ShadeRow& row) {
  const float t = Clamp01(row.Global("_Coconut"));
  for (int i = 0; i < row.count; ++i) {
    Fragment& f = row.fragments[i];
    const float l = Luma(f);
    // Sepia-gold tones with lifted contrast.
    const float c = Clamp01((l - 0.5f) * 1.25f + 0.55f);
    f = {Clamp01(c * 1.10f + 0.06f), Clamp01(c * 0.86f + 0.03f), Clamp01(c * 0.52f), f.a * t};
  }
}
VQ_SHADER_PROGRAM("Custom/Camera 1", "Transparent") { WarmLook(row); }
VQ_SHADER_PROGRAM("Custom/Camera 1", "Opaque") { WarmLook(row); }
[[maybe_unused]] static const bool kWarmHidden = ShaderPrograms::RegisterHiddenWhen(
    "Custom/Camera 1", [](const NamedValues<float>* globals, const Material*) { return !(Global(globals, "_Coconut") > 0.f); });

// The second effect camera's look: a cold, banded night. The global float
// "_Banana" (the right option's blend) mixes it in the same way.
static void ColdLook(const ShadeRow& row) {
  const float t = Clamp01(row.Global("_Banana"));
  for (int i = 0; i < row.count; ++i) {
    Fragment& f = row.fragments[i];
    const float l = Luma(f);
    const float banded = float(int(l * 5.f + 0.5f)) / 5.f;  // five tone bands
    f = {Clamp01(banded * 0.45f), Clamp01(banded * 0.75f + 0.05f), Clamp01(banded * 1.05f + 0.15f), f.a * t};
  }
}
VQ_SHADER_PROGRAM("Custom/Camera 2", "Transparent") { ColdLook(row); }
VQ_SHADER_PROGRAM("Custom/Camera 2", "Opaque") { ColdLook(row); }
[[maybe_unused]] static const bool kColdHidden = ShaderPrograms::RegisterHiddenWhen(
    "Custom/Camera 2", [](const NamedValues<float>* globals, const Material*) { return !(Global(globals, "_Banana") > 0.f); });

}  // namespace engine::render
