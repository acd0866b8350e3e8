/*
 * Encodes a picture to PNG bytes in memory and passes them to the file writer only once encoding
 * has succeeded. Scaling stands apart from this and weighs source pixels by covered area, using
 * column and row spans computed once per call.
 */
#include "platform/engine/render/png.h"

#include <algorithm>
#include <cstdint>

#include "platform/engine/core/files.h"

#include <stb_image_write.h>

namespace engine::render {
namespace {

void Append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

}  // namespace

std::string EncodePng(const Image& image) {
  std::string png;
  // The encoder is given no buffer length, so a size mismatch must stop here or it could read past
  // the pixels.
  if (image.empty() || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) return png;
  if (!stbi_write_png_to_func(&Append, &png, image.width, image.height, 4, image.rgba.data(), image.width * 4))
    png.clear();
  return png;
}

bool WritePng(const std::filesystem::path& file, const Image& image) {
  const std::string png = EncodePng(image);
  // Empty bytes mean encoding failed, and the file is then left untouched.
  return !png.empty() && WriteFileAtomically(file, png);
}

Image Scaled(const Image& source, int width, int height) {
  Image out(width, height);
  if (source.empty()) return out;
  // Source spans of each target column and row, in 1/256 of a source pixel (integer math: same bytes everywhere).
  const auto spans = [](int from, int to) {
    std::vector<std::pair<int64_t, int64_t>> s(static_cast<size_t>(to));
    // Neighbouring spans share an end, leaving no gap or overlap: 3 pixels to 2 gives 0..384 and
    // 384..768, splitting the middle pixel evenly.
    for (int i = 0; i < to; ++i) s[size_t(i)] = {int64_t(i) * from * 256 / to, int64_t(i + 1) * from * 256 / to};
    return s;
  };
  const auto xs = spans(source.width, out.width), ys = spans(source.height, out.height);
  const auto overlap = [](int64_t a0, int64_t a1, int p) {
    return std::max<int64_t>(0, std::min<int64_t>(a1, int64_t(p + 1) * 256) - std::max<int64_t>(a0, int64_t(p) * 256));
  };
  for (int y = 0; y < out.height; ++y) {
    const auto [y0, y1] = ys[size_t(y)];
    for (int x = 0; x < out.width; ++x) {
      const auto [x0, x1] = xs[size_t(x)];
      int64_t sum[4] = {0, 0, 0, 0}, total = 0;
      // Ends are exclusive, hence the minus 1: a span 0..512 covers rows 0 and 1, not 2.
      for (int sy = int(y0 / 256); sy <= std::min<int>(int((y1 - 1) / 256), source.height - 1); ++sy) {
        const int64_t wy = overlap(y0, y1, sy);
        for (int sx = int(x0 / 256); sx <= std::min<int>(int((x1 - 1) / 256), source.width - 1); ++sx) {
          const int64_t w = wy * overlap(x0, x1, sx);
          const uint8_t* p = source.at(sx, sy);
          for (int c = 0; c < 4; ++c) sum[c] += w * p[c];
          total += w;
        }
      }
      uint8_t* q = out.at(x, y);
      // Adding half the total rounds to nearest instead of down.
      for (int c = 0; c < 4; ++c) q[c] = total ? uint8_t((sum[c] + total / 2) / total) : 0;
    }
  }
  return out;
}

}  // namespace engine::render
