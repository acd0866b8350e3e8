#pragma once
// The shared random generator (one per run, seeded by the runner's --seed)
// and two-dimensional smooth noise.

#include <cstdint>

#include "platform/engine/core/math.h"

namespace engine {

class Random {
 public:
  static void Seed(uint64_t seed);
  // Whole numbers in [min, max): the upper bound is excluded (min when max <= min).
  static int Range(int min, int max);
  // Floats in [min, max]: both bounds included.
  static float Range(float min, float max);
  static float Value();  // [0, 1]
  static Vector2 InsideUnitCircle();
  static uint32_t NextBits();  // 32 raw bits
};

// Smooth two-dimensional noise, roughly in 0..1 (it may stray a little outside).
float Noise(float x, float y);

// A stateless hash of two whole numbers into 32 well-spread bits: the same
// pair gives the same bits on every machine, without touching the shared
// generator (per-pixel and per-particle noise that must not shift the run).
constexpr uint32_t HashBits(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 13;
  return h;
}

}  // namespace engine
