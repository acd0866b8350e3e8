/*
 * Wraps one process-wide generator, created on first use and seeded with 0, so a run that never
 * calls Seed still gets a fixed sequence. The whole numbers, floats and circle points all come
 * from NextBits, so an added or removed draw shifts the values that follow it. Noise stands apart
 * and leaves that state alone.
 */
#include "platform/engine/core/random.h"

#include <cmath>

#define STB_PERLIN_IMPLEMENTATION
#include <stb_perlin.h>

namespace engine {
namespace {

// xoshiro128** seeded through splitmix64: small, fast and the same on every machine.
struct Generator {
  uint32_t s[4] = {0x9e3779b9u, 0x243f6a88u, 0xb7e15162u, 0x12345678u};

  static uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

  uint32_t Next() {
    const uint32_t result = Rotl(s[1] * 5, 7) * 9;
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 11);
    return result;
  }

  void Seed(uint64_t seed) {
    for (uint32_t& word : s) {
      seed += 0x9e3779b97f4a7c15ull;
      uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
      word = uint32_t((z ^ (z >> 31)) >> 16);
    }
  }
};

Generator& TheGenerator() {
  static Generator g = [] {
    Generator seeded;
    seeded.Seed(0);
    return seeded;
  }();
  return g;
}

}  // namespace

void Random::Seed(uint64_t seed) { TheGenerator().Seed(seed); }
uint32_t Random::NextBits() { return TheGenerator().Next(); }

int Random::Range(int min, int max) {
  if (max <= min) return min;
  // The subtraction is done in 64 bits because max - min can overflow an int. With Range(10, 20)
  // the span is 10, and bits of 0x80000000 pick 5, giving 15.
  const uint64_t span = uint64_t(int64_t(max) - int64_t(min));
  // Lemire's multiply-shift; the tiny bias for huge spans does not matter here.
  const uint64_t pick = (uint64_t(NextBits()) * span) >> 32;
  return int(int64_t(min) + int64_t(pick));
}

// Keeps 24 bits, which a float holds exactly; 0xffffff gives exactly 1.
float Random::Value() { return float(NextBits() >> 8) / float(0xffffff); }

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

Vector2 Random::InsideUnitCircle() {
  const float angle = Range(0.f, glm::two_pi<float>());
  // The square root spreads points evenly over the area; a plain radius would crowd the centre.
  const float radius = std::sqrt(Value());
  return {std::cos(angle) * radius, std::sin(angle) * radius};
}

float Noise(float x, float y) {
  // Offset off the integer lattice, where gradient noise is always 0.
  return 0.5f + 0.5f * stb_perlin_noise3(x + 0.37f, y + 0.61f, 0.19f, 0, 0, 0);
}

}  // namespace engine
