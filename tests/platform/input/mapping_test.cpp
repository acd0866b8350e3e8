// Axis smoothing: the rate, the snap through zero, and axes over frames.
#include <vector>

#include <gtest/gtest.h>

#include "platform/input/mapping.h"
#include "tests/platform/input/input_fixture.h"

namespace {

using input_testing::InputFixture;

using InputSmoothingFrames = InputFixture;

// ---------------------------------------------------------------- smoothing

TEST(InputSmoothing, MovesAtTheRateAndSnapsThroughZeroOnReversal) {
  struct Case {
    float smoothed, raw, dt, expect;
  };
  const Case cases[] = {
      {0.f, 1.f, 0.1f, 0.3f},    // 3 per second
      {0.9f, 1.f, 0.1f, 1.f},    // never overshoots
      {1.f, 0.f, 0.1f, 0.7f},    // back toward rest at the same rate
      {0.8f, -1.f, 0.1f, -0.3f}, // reversal: jump to 0, then move
      {-0.5f, 0.5f, 0.f, 0.f},   // reversal snaps even without time
      {0.2f, 0.5f, 1.f, 0.5f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(input::SmoothAxis(c.smoothed, c.raw, 3.f, c.dt), c.expect, 1e-6f)
        << c.smoothed << " -> " << c.raw;
  }
}

TEST_F(InputSmoothingFrames, AxisFollowsTheKeysOverFrames) {
  input::Player& p = input.GetPlayer(0);
  input.GetDevices().SetKey("RightArrow", true);
  std::vector<float> smoothed;
  for (int i = 0; i < 4; ++i) {
    input.BeginFrame(0.125);
    smoothed.push_back(p.Axis("Horizontal"));
    EXPECT_EQ(p.AxisRaw("Horizontal"), 1.f);
  }
  EXPECT_NEAR(smoothed[0], 0.375f, 1e-6f);
  EXPECT_NEAR(smoothed[1], 0.75f, 1e-6f);
  EXPECT_EQ(smoothed[2], 1.f);
  input.GetDevices().SetKey("RightArrow", false);
  input.GetDevices().SetKey("LeftArrow", true);
  input.BeginFrame(0.125);
  EXPECT_NEAR(p.Axis("Horizontal"), -0.375f, 1e-6f);
}

}  // namespace
