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

}  // namespace engine
