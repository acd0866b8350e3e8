#pragma once
// Text on pixels: TrueType glyphs (stb_truetype) rasterised once per font,
// size and character, laid out in a rectangle with alignment, word wrapping
// and the rich-text tags labels use: <b>, <i>, <color=#rrggbb> (or
// #rrggbbaa, or a colour name), <size=N>, <br>, and their closing tags.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/core/math.h"
#include "platform/engine/presentation/ui.h"
#include "platform/engine/render/renderer.h"

namespace engine::render {

struct TextStyle {
  const Font* font = nullptr;  // null: the default font
  float size = 14.f;           // pixels (the em height)
  float unitScale = 1.f;       // pixels per text unit (what <size=N> counts in)
  Color color = Color::White();
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  bool richText = true;
};

// PixelBox (renderer.h): a rectangle of the target in pixels, top-left origin.

// Draws `text` into `target` (premultiplied), clipped to `clip`. `alpha`
// multiplies every colour's alpha. Text without a usable font draws nothing.
void DrawText(Image& target, std::string_view text, const TextStyle& style, const PixelBox& box, const PixelBox& clip,
              float alpha = 1.f);

// The text without its rich-text tags (what a label shows).
std::string StripTags(std::string_view text);

}  // namespace engine::render
