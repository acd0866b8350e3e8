/*
 * Turns a string with optional inline tags into pixels blended straight onto an image. Drawing
 * parses the text into styled characters, breaks them into lines by their measured advances,
 * places those lines in a box by alignment, and then blends each glyph's coverage inside the clip.
 * Measuring and drawing read the same glyph cache, so line widths agree with where the pen goes.
 * The font and glyph caches live for the whole run and have no lock, so calls that draw must not
 * overlap across threads.
 */
#include "platform/engine/render/text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include <stb_truetype.h>

namespace engine::render {
namespace {

// ------------------------------------------------------------------ fonts

struct LoadedFont {
  // Keeps the file alive: the stb info points into these bytes, and the font cache is keyed by
  // their address, which must not be reused while the entry exists.
  std::shared_ptr<const std::string> bytes;
  stbtt_fontinfo info{};
  // In unscaled font units; descent is normally negative, so ascent - descent is the full height.
  int ascent = 0, descent = 0, lineGap = 0;
};

// Fonts by their bytes (a font asset's file), loaded once.
const LoadedFont* Load(const std::shared_ptr<const std::string>& bytes) {
  static std::map<const std::string*, std::unique_ptr<LoadedFont>> fonts;
  if (!bytes) return nullptr;
  auto it = fonts.find(bytes.get());
  if (it != fonts.end()) return it->second.get();
  auto f = std::make_unique<LoadedFont>();
  f->bytes = bytes;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
  // A file that fails to parse is not cached, so it yields null and is tried again on the next
  // call.
  if (!stbtt_InitFont(&f->info, data, stbtt_GetFontOffsetForIndex(data, 0))) return nullptr;
  stbtt_GetFontVMetrics(&f->info, &f->ascent, &f->descent, &f->lineGap);
  return fonts.emplace(bytes.get(), std::move(f)).first->second.get();
}

// The fallback is read once, on first need, and serves only fonts without bytes. A font whose
// bytes fail to parse gives null here rather than the fallback.
const LoadedFont* FontOf(const Font* font) {
  if (font && font->file.bytes) return Load(font->file.bytes);
  static const std::shared_ptr<const std::string> fallback = FontFile::Read(Font::kDefaultFontFile);
  return Load(fallback);
}

struct Glyph {
  // The offsets run from the pen position on the baseline to the bitmap's top-left corner, y down,
  // so yoff is negative for a glyph that rises above the baseline.
  int width = 0, height = 0, xoff = 0, yoff = 0;
  float advance = 0.f;
  // One byte a pixel, rows packed without padding; left empty for a blank such as a space, which
  // still has an advance.
  std::vector<uint8_t> coverage;
};

// Rasterised glyphs by font, size (quarter pixels) and character.
const Glyph& GlyphOf(const LoadedFont& font, float size, uint32_t codepoint) {
  using Key = std::tuple<const LoadedFont*, int, uint32_t>;
  static std::map<Key, Glyph> glyphs;
  // Rounding to quarter pixels lets near sizes share an entry: 14.1 gives 56 and is drawn at 14.0,
  // 14.2 gives 57 and is drawn at 14.25. The floor of 1 keeps the scale above zero.
  const int quarter = std::max(1, int(std::lround(size * 4.f)));
  const Key key{&font, quarter, codepoint};
  auto it = glyphs.find(key);
  if (it != glyphs.end()) return it->second;
  // Clearing ends every reference handed out before, so a caller may not hold a Glyph across a
  // call for another character.
  if (glyphs.size() > 8192) glyphs.clear();  // a bound on memory for runs that show many sizes
  Glyph g;
  const float scale = stbtt_ScaleForPixelHeight(&font.info, float(quarter) / 4.f);
  int advance = 0, lsb = 0;
  const int index = stbtt_FindGlyphIndex(&font.info, int(codepoint));
  stbtt_GetGlyphHMetrics(&font.info, index, &advance, &lsb);
  g.advance = float(advance) * scale;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&font.info, index, scale, scale, &x0, &y0, &x1, &y1);
  g.width = std::max(x1 - x0, 0);
  g.height = std::max(y1 - y0, 0);
  g.xoff = x0;
  g.yoff = y0;
  if (g.width > 0 && g.height > 0) {
    g.coverage.assign(size_t(g.width) * size_t(g.height), 0);
    stbtt_MakeGlyphBitmap(&font.info, g.coverage.data(), g.width, g.height, g.width, scale, scale, index);
  }
  return glyphs.emplace(key, std::move(g)).first->second;
}

// ------------------------------------------------------------- rich text

struct Char {
  uint32_t codepoint = 0;  // '\n' breaks the line
  float size = 14.f;
  Color color;
  bool bold = false;
  bool italic = false;
};

// Decodes one UTF-8 sequence at i, which must be below s.size(), and moves i forward by at least
// one byte so a caller's loop ends. Bytes C3 A9: C3 announces one more byte and leaves 3, then 3
// << 6 | 0x29 gives 0xE9.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return uint32_t(uint8_t(s[k])); };
  const uint32_t c = byte(i);
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  // A stray continuation byte or a sequence cut off by the end of the text costs one byte and
  // shows as the replacement character.
  if (extra < 0 || i + size_t(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
    ++i;
    return 0xFFFD;
  }
  uint32_t cp = extra == 0 ? c : c & (0x3Fu >> extra);
  for (int k = 1; k <= extra; ++k) {
    const uint32_t b = byte(i + size_t(k));
    if ((b >> 6) != 2) {
      // Stops at the byte that broke the sequence, so that byte is decoded afresh and a plain
      // letter after a broken lead is kept.
      i += size_t(k);
      return 0xFFFD;
    }
    cp = cp << 6 | (b & 0x3F);
  }
  i += size_t(extra) + 1;
  return cp;
}

// Accepts a lower-case name or #RRGGBB[AA], quoted or not; on false, out is left untouched.
bool ParseColor(std::string_view v, Color& out) {
  static const std::map<std::string_view, Color> kNamed = {
      {"white", {1, 1, 1, 1}}, {"black", {0, 0, 0, 1}}, {"red", {1, 0, 0, 1}},     {"green", {0, 0.5f, 0, 1}},
      {"blue", {0, 0, 1, 1}},  {"yellow", {1, 0.92f, 0.016f, 1}}, {"orange", {1, 0.5f, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}}};
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
  if (auto it = kNamed.find(v); it != kNamed.end()) {
    out = it->second;
    return true;
  }
  if (v.empty() || v[0] != '#' || (v.size() != 7 && v.size() != 9)) return false;
  uint32_t value = 0;
  for (size_t k = 1; k < v.size(); ++k) {
    const char ch = v[k];
    const int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
    if (d < 0) return false;
    value = value << 4 | uint32_t(d);
  }
  // Six digits get full alpha, so both forms unpack alike: #FF8000 becomes 0xFF8000FF.
  if (v.size() == 7) value = value << 8 | 0xFF;
  out = {float(value >> 24 & 0xFF) / 255.f, float(value >> 16 & 0xFF) / 255.f, float(value >> 8 & 0xFF) / 255.f,
         float(value & 0xFF) / 255.f};
  return true;
}

std::vector<Char> Parse(std::string_view text, const TextStyle& style, std::string* plain = nullptr) {
  std::vector<Char> out;
  // The style's own colour and size sit at the bottom of the stacks and are never popped, so
  // back() is valid even after surplus closing tags.
  std::vector<Color> colors{style.color};
  std::vector<float> sizes{style.size};
  // Depth counters rather than flags: after an inner </b> the text stays bold until the outer one
  // closes.
  int bold = 0, italic = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (style.richText && text[i] == '<') {
      const size_t close = text.find('>', i);
      if (close != std::string_view::npos) {
        const std::string_view tag = text.substr(i + 1, close - i - 1);
        bool known = true;
        if (tag == "b") ++bold;
        else if (tag == "/b") bold = std::max(bold - 1, 0);
        else if (tag == "i") ++italic;
        else if (tag == "/i") italic = std::max(italic - 1, 0);
        else if (tag == "br") out.push_back({'\n', sizes.back(), colors.back()});
        else if (tag.starts_with("color=")) {
          Color c;
          if (ParseColor(tag.substr(6), c)) colors.push_back(c); else known = false;
        } else if (tag == "/color") {
          if (colors.size() > 1) colors.pop_back();
        } else if (tag.starts_with("size=")) {
          std::string_view v = tag.substr(5);
          const bool percent = v.ends_with('%');
          if (percent) v.remove_suffix(1);
          char* end = nullptr;
          const std::string number(v);
          const float n = std::strtof(number.c_str(), &end);
          // A percentage is taken of the style's size, not of the enclosing tag: with a style size
          // of 20, 50% gives 10 even inside a larger size. An empty number parses as 0 and is
          // refused by n > 0.
          if (end && *end == 0 && std::isfinite(n) && n > 0.f && n < 1000.f)
            sizes.push_back(percent ? style.size * n / 100.f : n * style.unitScale);
          else
            known = false;
        } else if (tag == "/size") {
          if (sizes.size() > 1) sizes.pop_back();
        } else {
          known = false;
        }
        if (known) {
          i = close + 1;
          continue;
        }
      }
    }
    // Also reached by a '<' with no '>' or with an unknown tag, which is then shown as ordinary
    // text.
    const uint32_t cp = NextCodepoint(text, i);
    // Dropped so that a CR LF pair makes one line break.
    if (cp == '\r') continue;
    out.push_back({cp, sizes.back(), colors.back(), bold > 0, italic > 0});
    if (plain) {
      // Re-encode what was shown.
      if (cp < 0x80) plain->push_back(char(cp));
      else if (cp < 0x800) { plain->push_back(char(0xC0 | cp >> 6)); plain->push_back(char(0x80 | (cp & 0x3F))); }
      else if (cp < 0x10000) { plain->push_back(char(0xE0 | cp >> 12)); plain->push_back(char(0x80 | (cp >> 6 & 0x3F))); plain->push_back(char(0x80 | (cp & 0x3F))); }
      else { plain->push_back(char(0xF0 | cp >> 18)); plain->push_back(char(0x80 | (cp >> 12 & 0x3F))); plain->push_back(char(0x80 | (cp >> 6 & 0x3F))); plain->push_back(char(0x80 | (cp & 0x3F))); }
    }
  }
  return out;
}

struct Line {
  // The space or newline that ended the line lies outside the range, and a space there is not
  // counted in width, so centred and right-aligned lines sit true.
  size_t begin = 0, end = 0;  // chars [begin, end)
  float width = 0.f;
  float height = 0.f;  // tallest size on the line
};

// Source-over onto colour already multiplied by alpha; x and y must lie inside the target, as
// nothing here checks them. White at coverage 128 over opaque black gives a = 128, colour 128 and
// alpha 128 + 127 = 255. The source part is at most a and the kept part at most 255 - a, so no
// channel overflows a byte.
void BlendCoverage(Image& target, int x, int y, int coverage, const Color& c, float alpha) {
  const int a = int(std::lround(std::clamp(c.a * alpha, 0.f, 1.f) * float(coverage)));
  if (a <= 0) return;
  uint8_t* p = target.at(x, y);
  const int inv = 255 - a;
  const int sr = int(std::lround(std::clamp(c.r, 0.f, 1.f) * 255.f)) * a / 255;
  const int sg = int(std::lround(std::clamp(c.g, 0.f, 1.f) * 255.f)) * a / 255;
  const int sb = int(std::lround(std::clamp(c.b, 0.f, 1.f) * 255.f)) * a / 255;
  p[0] = uint8_t(sr + (p[0] * inv + 127) / 255);
  p[1] = uint8_t(sg + (p[1] * inv + 127) / 255);
  p[2] = uint8_t(sb + (p[2] * inv + 127) / 255);
  p[3] = uint8_t(a + (p[3] * inv + 127) / 255);
}

}  // namespace

// Uses the same parser as drawing, so a tag that would be drawn as text also stays in the result.
std::string StripTags(std::string_view text) {
  std::string plain;
  TextStyle style;
  Parse(text, style, &plain);
  return plain;
}

void DrawText(Image& target, std::string_view text, const TextStyle& style, const PixelBox& box, const PixelBox& clip,
              float alpha) {
  const LoadedFont* font = FontOf(style.font);
  // The negated comparison also turns away a NaN size.
  if (!font || text.empty() || target.empty() || !(style.size > 0.f)) return;
  const std::vector<Char> chars = Parse(text, style);
  // Line step per unit of size: ascent 800, descent -200 and gap 200 give 1.2, so a line of size
  // 20 moves the pen down 24.
  const float lineFactor = float(font->ascent - font->descent + font->lineGap) / float(font->ascent - font->descent);
  const auto advance = [&](const Char& c) {
    return GlyphOf(*font, c.size, c.codepoint).advance + (c.bold ? std::max(1.f, c.size / 24.f) : 0.f);
  };

  // Lines: hard breaks, then (when wrapping) breaks at the last space that fits.
  std::vector<Line> lines;
  Line line;
  size_t lastSpace = SIZE_MAX;
  float widthAtSpace = 0.f;
  for (size_t k = 0; k < chars.size(); ++k) {
    const Char& c = chars[k];
    if (c.codepoint == '\n') {
      line.end = k;
      // The break's own size counts, which gives a blank line its height.
      line.height = std::max(line.height, c.size);
      lines.push_back(line);
      line = {k + 1, k + 1, 0.f, 0.f};
      lastSpace = SIZE_MAX;
      continue;
    }
    const float a = advance(c);
    // k > line.begin keeps at least one character on a line, so a box narrower than a glyph still
    // makes progress. Spaces never start a wrap; they may hang past the edge.
    if (style.wrap && line.width + a > box.width && k > line.begin && c.codepoint != ' ') {
      if (lastSpace != SIZE_MAX) {
        Line done = line;
        done.end = lastSpace;
        done.width = widthAtSpace;
        lines.push_back(done);
        line.begin = lastSpace + 1;
        // Keeps only the width of the word carried down. With 10-wide characters in a box of 50,
        // "aaa bbb" breaks at the second b: the first line is 30 wide and the next starts at 50 -
        // (30 + 10) = 10.
        line.width -= widthAtSpace + advance(chars[lastSpace]);
      } else {
        line.end = k;
        lines.push_back(line);
        line = {k, k, 0.f, 0.f};
      }
      lastSpace = SIZE_MAX;
      line.height = 0.f;
      // The old height may have come from a larger character left on the finished line, so it is
      // measured again over the carried ones.
      for (size_t m = line.begin; m < k; ++m) line.height = std::max(line.height, chars[m].size);
    }
    if (c.codepoint == ' ') {
      lastSpace = k;
      widthAtSpace = line.width;
    }
    line.width += a;
    line.height = std::max(line.height, c.size);
  }
  line.end = chars.size();
  lines.push_back(line);
  // A line without characters, as after a trailing newline, takes the style's size.
  for (Line& l : lines)
    if (l.height <= 0.f) l.height = style.size;

  float total = 0.f;
  for (const Line& l : lines) total += l.height * lineFactor;
  // The alignment counts a three-by-three grid by rows: 5 is column 2, row 1, the middle right.
  const int anchor = int(style.alignment);
  const int column = anchor % 3, row = anchor / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
  float penY = box.y + (row == 0 ? 0.f : row == 1 ? (box.height - total) * 0.5f : box.height - total);

  // Clip edges round outwards and are then cut to the image; these bounds are what keeps the
  // blending below inside the pixel buffer.
  const int cx0 = std::max(0, int(std::floor(clip.x))), cy0 = std::max(0, int(std::floor(clip.y)));
  const int cx1 = std::min(target.width, int(std::ceil(clip.x + clip.width)));
  const int cy1 = std::min(target.height, int(std::ceil(clip.y + clip.height)));
  for (const Line& l : lines) {
    // All sizes on a line share the baseline set by its tallest one; the font's line gap falls
    // below the text.
    const float baseline = penY + l.height * float(font->ascent) / float(font->ascent - font->descent);
    float penX = box.x + (column == 0 ? 0.f : column == 1 ? (box.width - l.width) * 0.5f : box.width - l.width);
    for (size_t k = l.begin; k < l.end && k < chars.size(); ++k) {
      const Char& c = chars[k];
      const Glyph& g = GlyphOf(*font, c.size, c.codepoint);
      // The pen keeps its fraction and only the drawn position is rounded, so rounding errors do
      // not add up along the line.
      const int gx = int(std::lround(penX)) + g.xoff, gy = int(std::lround(baseline)) + g.yoff;
      const int passes = c.bold ? 2 : 1;
      for (int pass = 0; pass < passes; ++pass)
        for (int yy = 0; yy < g.height; ++yy) {
          const int ty = gy + yy;
          if (ty < cy0 || ty >= cy1) continue;
          // Italic: rows above the baseline lean right.
          const int lean = c.italic ? int(std::lround(float(-(g.yoff + yy)) * 0.2f)) : 0;
          for (int xx = 0; xx < g.width; ++xx) {
            // Bold draws the glyph again one pixel to the right. An italic row 10 above the
            // baseline moves 2 right, and rows below it move left.
            const int tx = gx + xx + pass + lean;
            if (tx < cx0 || tx >= cx1) continue;
            const int cov = g.coverage[size_t(yy) * size_t(g.width) + size_t(xx)];
            if (cov) BlendCoverage(target, tx, ty, cov, c.color, alpha);
          }
        }
      penX += advance(c);
    }
    penY += l.height * lineFactor;
  }
}

}  // namespace engine::render
