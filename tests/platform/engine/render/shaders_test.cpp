// Shader programs' texel forms: shading bytes gives exactly the bytes the row
// form's fragments round to, for every built-in program that has one.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/presentation/sprites.h"
#include "platform/engine/render/shaders.h"

namespace {

using engine::render::Fragment;
using engine::render::ShaderPrograms;

// Colours over the whole byte range (each channel in steps, alpha from clear
// to opaque), in runs of repeats and with neighbours that differ in alpha
// or blue only, so a texel form that remembers colours is tried on both.
std::vector<uint8_t> Texels() {
  // The loops give 16 * 6 * 18 * 6 = 10368 colours of four texels each, 41472 texels in all. The
  // steps 17, 51 and 15 divide 255, so both 0 and 255 turn up in every channel.
  std::vector<uint8_t> texels;
  const auto add = [&](int r, int g, int b, int a) {
    for (const int v : {r, g, b, a}) texels.push_back(uint8_t(v));
  };
  for (int r = 0; r < 256; r += 17)
    for (int g = 0; g < 256; g += 51)
      for (int b = 0; b < 256; b += 15)
        for (const int a : {0, 1, 77, 128, 254, 255}) {
          // Four texels in a row from one colour: b 15 and a 77 give alpha 77, 77, 76, 76 and blue
          // 15, 15, 15, 14. A form that reuses its last result must notice a change in one channel
          // alone.
          add(r, g, b, a);
          add(r, g, b, a);
          add(r, g, b, a ^ 1);
          add(r, g, b ^ 1, a ^ 1);
        }
  return texels;
}

TEST(ShaderTexelForms, GiveTheBytesTheRowFormRoundsTo) {
  struct Case {
    std::string shader, renderType;
    float coconut, banana;
  };
  const Case cases[] = {
      {"Sprites/Default", "Transparent", 0.f, 0.f},    {"Unlit/Color", "Opaque", 0.f, 0.f},
      {"Custom/Camera 1", "Transparent", 0.35f, 0.f},  {"Custom/Camera 1", "Opaque", 1.f, 0.f},
      {"Custom/Camera 2", "Transparent", 0.f, 0.65f},  {"Custom/Camera 2", "Opaque", 0.f, 0.4f},
      {"Custom/Camera 2", "Transparent", 0.f, 1.7f},   // beyond 1: as at 1
  };
  auto material = engine::Material::Create(nullptr);
  material->SetColor(engine::Color(0.2f, 0.9f, 0.45f, 0.6f));
  const std::vector<uint8_t> texels = Texels();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shader + " " + c.renderType);
    engine::NamedValues<float> globals;
    globals["_Coconut"] = c.coconut;
    globals["_Banana"] = c.banana;
    // The same name and render type look up both forms, so each case compares two forms of one
    // program. A missing form ends the whole test, not just this case.
    const auto* rowForm = ShaderPrograms::Find(c.shader, c.renderType);
    const engine::render::TexelProgram texelForm = ShaderPrograms::FindTexels(c.shader, c.renderType);
    ASSERT_NE(rowForm, nullptr);
    ASSERT_NE(texelForm, nullptr);

    const int count = int(texels.size() / 4);
    std::vector<Fragment> fragments(texels.size() / 4);
    for (int i = 0; i < count; ++i) {
      const uint8_t* t = &texels[size_t(i) * 4];
      fragments[size_t(i)] = {engine::render::UnitFromByte(t[0]), engine::render::UnitFromByte(t[1]),
                              engine::render::UnitFromByte(t[2]), engine::render::UnitFromByte(t[3])};
    }
    // The row form writes its results over its input, so these fragments are the colours before
    // the call and the expected values after it.
    engine::render::ShadeRow row;
    row.fragments = fragments.data();
    row.count = count;
    row.material = material.get();
    row.globals = &globals;
    (*rowForm)(row);
    // A fresh copy, since the texel form also works in place and the next case needs the untouched
    // bytes.
    std::vector<uint8_t> shaded = texels;
    engine::render::ShadeTexels bytes;
    bytes.rgba = shaded.data();
    bytes.count = count;
    bytes.material = material.get();
    bytes.globals = &globals;
    texelForm(bytes);

    // Stops after five differing texels. The break below leaves a texel at its first wrong
    // channel, so five counts texels, not channels.
    int differing = 0;
    for (int i = 0; i < count && differing < 5; ++i) {
      const Fragment& f = fragments[size_t(i)];
      const int want[4] = {engine::render::ByteFromUnit(f.r), engine::render::ByteFromUnit(f.g),
                           engine::render::ByteFromUnit(f.b), engine::render::ByteFromUnit(f.a)};
      for (int ch = 0; ch < 4; ++ch)
        if (shaded[size_t(i) * 4 + size_t(ch)] != want[ch]) {
          ADD_FAILURE() << "texel " << i << " channel " << ch << ": " << int(shaded[size_t(i) * 4 + size_t(ch)])
                        << " where the row form gives " << want[ch];
          ++differing;
          break;
        }
    }
  }
}

TEST(ShaderTexelForms, AProgramWithoutOneHasNone) {
  // A known shader name is not enough: the render type has to match too, and a miss gives null.
  EXPECT_EQ(ShaderPrograms::FindTexels("Custom/Camera 2", "NoSuchType"), nullptr);
  EXPECT_EQ(ShaderPrograms::FindTexels("No/Such Shader", "Transparent"), nullptr);
}

}  // namespace
