// The input system: edges of keys and buttons between samples, unknown names,
// the one player, and the system installed on the running engine.
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/input/input_system.h"
#include "tests/platform/input/input_fixture.h"

namespace {

using input::InputSystem;
using input_testing::InputFixture;

using InputEdges = InputFixture;

// ---------------------------------------------------------------- edges

TEST_F(InputEdges, KeyAndMouseGoDownHoldAndGoUp) {
  input::Devices& devices = input.GetDevices();
  const input::EngineInput& e = input.Engine();
  struct Step {
    bool key, mouse;
    const char* expect;  // Key KeyDown KeyUp Mouse MouseDown MouseUp, as 0/1
  };
  const Step steps[] = {
      {false, false, "000000"}, {true, true, "110110"}, {true, true, "100100"},
      {false, false, "001001"}, {false, false, "000000"},
  };
  for (const Step& s : steps) {
    devices.SetKey("U", s.key);
    devices.SetMouseButton(1, s.mouse);
    input.BeginFrame(0.1);
    const std::string got = fmt::format("{:d}{:d}{:d}{:d}{:d}{:d}", e.Key("U"), e.KeyDown("u"), e.KeyUp("U"),
                                        e.MouseButton(1), e.MouseButtonDown(1), e.MouseButtonUp(1));
    EXPECT_EQ(got, s.expect) << "frame " << input.FrameCount();
  }
  EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(InputEdges, PressAndReleaseBetweenSamplesIsNotSeen) {
  // State, not events: what the device holds at the sample is what counts.
  input.GetDevices().SetKey("A", true);
  input.GetDevices().SetKey("A", false);
  input.BeginFrame(0.1);
  EXPECT_FALSE(input.Engine().KeyDown("A"));
}

TEST_F(InputEdges, UnknownNamesLogOncePerName) {
  for (int i = 0; i < 5; ++i) {
    input.BeginFrame(0.1);
    EXPECT_FALSE(input.GetPlayer(0).ActionDown("Jump"));
    EXPECT_FALSE(input.GetPlayer(0).ActionHeld("Jump"));
    EXPECT_EQ(input.GetPlayer(0).Axis("Sideways"), 0.f);
    EXPECT_FALSE(input.Engine().Key("Hyper"));
    EXPECT_FALSE(input.Engine().MouseButton(7));
    EXPECT_EQ(input.Engine().GetTouch(0).fingerId, 0);
  }
  EXPECT_EQ(engine::Log::Count("Input: unknown action \"Jump\""), 1);
  EXPECT_EQ(engine::Log::Count("Input: unknown axis \"Sideways\""), 1);
  EXPECT_EQ(engine::Log::Count("Input: unknown key \"Hyper\""), 1);
  EXPECT_EQ(ErrorCount(), 5);
}

TEST_F(InputEdges, OnlyPlayerZeroExists) {
  input::Player& zero = input.GetPlayer(0);
  EXPECT_EQ(&input.GetPlayer(1), &zero);
  EXPECT_EQ(&input.GetPlayer(1), &zero);
  EXPECT_EQ(&input.GetPlayer(-2), &zero);
  EXPECT_EQ(ErrorCount(), 2);  // once per id
  EXPECT_TRUE(engine::Log::Contains("Input: there is no player 1; only player 0 exists, using it"));
}

TEST(InputSystemCurrent, IsTheSystemInstalledOnTheRunningEngine) {
  engine::Engine e;
  {
    InputSystem mine;
    e.Install(&mine);
    EXPECT_EQ(&InputSystem::Current(), &mine);
  }  // destroying the installed system uninstalls it
  EXPECT_EQ(e.Installed<InputSystem>(), nullptr);
  EXPECT_DEATH(InputSystem::Current(), "no input system is installed");  // nothing stands in
}

}  // namespace
