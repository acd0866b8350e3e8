#pragma once
// The engine's clocks, read by components.

#include <cstdint>

namespace engine {

class Time {
 public:
  static float DeltaTime();          // scaled seconds since the last frame (the fixed delta inside physics ticks)
  static float UnscaledDeltaTime();  // real seconds since the last frame
  static float TimeScale();          // 1 normal, 0 frozen
  static void SetTimeScale(float scale);  // negative values are taken as 0
  static double GameTime();          // scaled seconds since the start
  static double RealTime();          // real seconds since the start
  static float FixedDeltaTime();     // 0.02 s of scaled time per physics step
  static int64_t FrameCount();       // frames begun so far (the first frame is 1)
  static bool InPhysicsStep();
};

}  // namespace engine
