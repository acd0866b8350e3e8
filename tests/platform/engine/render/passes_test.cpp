// Full-screen passes on pixels: film grain over premultiplied pictures.

#include <cstdint>

#include <gtest/gtest.h>

#include "platform/engine/render/passes.h"

namespace {

using engine::render::Image;

// A premultiplied picture of one alpha: colours within 0..alpha.
Image OfAlpha(int alpha) {
  Image image(300, 6);  // wider than the grain's tile: two stretches a row
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      uint8_t* p = image.at(x, y);
      p[0] = uint8_t(x % (alpha + 1)), p[1] = uint8_t(alpha / 2), p[2] = uint8_t(alpha), p[3] = uint8_t(alpha);
    }
  return image;
}

TEST(FilmGrain, AStretchOfOneAlphaGetsTheGrainEachPixelWouldGetAlone) {
  // The same picture with one pixel of another alpha in each stretch: every
  // other pixel takes the same grain, whichever way its stretch is worked.
  for (const int alpha : {0, 1, 102, 254, 255}) {
    SCOPED_TRACE(alpha);
    Image uniform = OfAlpha(alpha), mixed = OfAlpha(alpha);
    for (int y = 0; y < mixed.height; ++y)
      for (const int x : {7, 290}) {
        uint8_t* p = mixed.at(x, y);
        p[0] = p[1] = p[2] = 20, p[3] = uint8_t(alpha == 255 ? 200 : 255);
      }
    engine::render::FilmGrainPass(uniform, 0.6f, 42);
    engine::render::FilmGrainPass(mixed, 0.6f, 42);
    bool grained = false;
    const Image before = OfAlpha(alpha);
    for (int y = 0; y < uniform.height; ++y)
      for (int x = 0; x < uniform.width; ++x) {
        const uint8_t* u = uniform.at(x, y);
        for (int c = 0; c < 3; ++c) ASSERT_LE(u[c], alpha) << x << ", " << y;  // still premultiplied
        ASSERT_EQ(u[3], alpha);
        grained = grained || u[0] != before.at(x, y)[0];
        if (x == 7 || x == 290) continue;
        for (int c = 0; c < 4; ++c) ASSERT_EQ(u[c], mixed.at(x, y)[c]) << x << ", " << y << " channel " << c;
      }
    EXPECT_EQ(grained, alpha > 0);
  }
}

TEST(FilmGrain, ChangesFromFrameToFrameAndNotAtAmountZero) {
  Image a = OfAlpha(255), b = OfAlpha(255), still = OfAlpha(255);
  engine::render::FilmGrainPass(a, 0.3f, 1);
  engine::render::FilmGrainPass(b, 0.3f, 2);
  engine::render::FilmGrainPass(still, 0.f, 1);
  EXPECT_NE(a.rgba, b.rgba);
  EXPECT_EQ(still.rgba, OfAlpha(255).rgba);
}

}  // namespace
