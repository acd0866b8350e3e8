// The raw devices: names looked up, samples that age touches and clear text.
#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "platform/input/devices.h"

namespace {

using input::TouchPhase;

// ---------------------------------------------------------------- devices

TEST(InputDevices, NamesAreFoundIgnoringCaseAndUnknownOnesRefused) {
  EXPECT_EQ(input::FindKey("Escape"), input::FindKey("escape"));
  EXPECT_GE(input::FindKey("F12"), 0);
  EXPECT_GE(input::FindKey("7"), 0);
  // One letter short must fail: a name has to match in full, and -1 marks a miss, so indexes from
  // 0 up stay usable.
  EXPECT_EQ(input::FindKey("Escap"), -1);
  EXPECT_EQ(input::FindKey(""), -1);
  EXPECT_GE(input::FindGamepadButton("Start"), 0);
  EXPECT_EQ(input::FindGamepadAxis("LeftZ"), -1);
  TouchPhase phase{};
  EXPECT_TRUE(input::FindTouchPhase("canceled", phase));
  EXPECT_EQ(phase, TouchPhase::Cancelled);
  input::Devices d;
  // A refused name returns false and leaves the key set as it was.
  EXPECT_FALSE(d.SetKey("NoSuchKey", true));
  EXPECT_TRUE(d.keys.none());
}

TEST(InputDevices, SampleAgesTouchesAndClearsText) {
  input::Devices d;
  d.SetTouch(3, TouchPhase::Began, {10.f, 10.f});
  d.SetTouch(3, TouchPhase::Moved, {15.f, 10.f});  // before the sample: still Began
  d.Type("ab");
  EXPECT_EQ(d.touches[0].phase, TouchPhase::Began);
  // The move adds up against the last position, 15 - 10 = 5, even though the phase stays Began.
  EXPECT_EQ(d.touches[0].deltaPosition, glm::vec2(5.f, 0.f));
  d.EndSample();
  EXPECT_EQ(d.typedText, "");
  EXPECT_EQ(d.touches[0].phase, TouchPhase::Stationary);
  EXPECT_EQ(d.touches[0].deltaPosition, glm::vec2(0.f));
  d.SetTouch(3, TouchPhase::Ended, {15.f, 12.f});
  // An ended touch stays in the list until EndSample removes it, so one sample can still see the
  // Ended phase.
  d.EndSample();
  EXPECT_TRUE(d.touches.empty());
}

}  // namespace
