// Input scripts played by the scripted device: timing on the real clock, axes,
// the engine's own input, touches, text, hooks and the order within a frame.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/engine/core/log.h"
#include "platform/input/input_script.h"
#include "platform/input/scripted_device.h"
#include "tests/platform/input/input_fixture.h"

namespace {

using input::InputScript;
using input::InputSystem;
using input::ScriptedDevice;
using input::TouchPhase;
using input_testing::InputFixture;
using input_testing::ParseProblems;
using nlohmann::json;

using InputScriptPlay = InputFixture;

// ---------------------------------------------------------------- scripts: timing

TEST_F(InputScriptPlay, ButtonTiming) {
  struct Case {
    const char* script;
    // One letter per frame: D went down, H held, U went up, and a dot for none of these.
    const char* states;  // Menu per frame at 4 fps (real clock 0.25, 0.5, ...)
  };
  // A hold is counted from the time in the script, not from the frame that applied it. "0 gamepad
  // Start 0.6" is applied at 0.25 but ends at 0.6, so it is down at 0.25 and 0.5 and up at 0.75.
  // In "0.3 action Menu 0.01" the hold is already over at 0.5, the first frame that can apply it,
  // yet the press still gets that frame.
  const Case cases[] = {
      {"0 action Menu", "DU...."},
      {"0.5 action Menu", ".DU..."},
      {"0.5 action Menu 0.5", ".DHU.."},    // held while real time < 1.0
      {"0.3 action Menu 0.01", ".DU..."},   // at least one frame
      {"0.25 action Menu 0.3", "DHU..."},   // 0.5 < 0.55 still held
      {"0 key Escape", "DU...."},           // a key reaches the action through the bindings
      {"0 gamepad Start 0.6", "DHU..."},
      {"0 action Menu\n0.5 action Menu", "DHU..."},  // presses in consecutive frames merge
      {"0 action Menu 1\n0.5 action Menu", "DHHU.."}, // overlapping holds: down while any lasts
      {"0.1 action Menu\n0.2 action Menu", "DU...."}, // two presses in one frame are one press
  };
  for (const Case& c : cases) {
    // A new system for each case, so that no held button or edge carries over from the case
    // before.
    InputSystem fresh;
    InputScript script;
    ASSERT_EQ(ParseProblems(c.script, "t.txt", script), "");
    ScriptedDevice dev(std::move(script));
    std::string states;
    double t = 0.0;
    for (int i = 0; i < 6; ++i) {
      t += 0.25;
      dev.Apply(t, fresh, hooks);
      fresh.BeginFrame(0.25);
      input::Player& p = fresh.GetPlayer(0);
      // The edges are asked before the held state, so a frame that is both down and held prints D.
      states += p.ActionDown("Menu") ? 'D' : p.ActionUp("Menu") ? 'U' : p.ActionHeld("Menu") ? 'H' : '.';
    }
    EXPECT_EQ(states, c.states) << c.script;
    // Six frames reach 1.5 seconds, after the last hold in the table has ended at 1.0.
    EXPECT_TRUE(dev.Finished()) << c.script;
  }
}

TEST_F(InputScriptPlay, EventsAreDueOnTheRealClockDespiteRounding) {
  // The later event is written first, so this also needs events to be taken by time and not by
  // their place in the file.
  Play("1 action Menu\n0.5 engine-button Fire1");
  int menuFrame = 0, fireFrame = 0;
  for (int frame = 1; frame <= 70; ++frame) {
    Frame(1.0 / 60.0);  // the summed clock is a hair off 0.5 and 1.0
    if (input.GetPlayer(0).ActionDown("Menu")) menuFrame = frame;
    if (input.Engine().ButtonDown("Fire1")) fireFrame = frame;
  }
  // 0.5 seconds at 60 frames a second is frame 30. A plain comparison with the summed clock could
  // come out one frame late.
  EXPECT_EQ(fireFrame, 30);
  EXPECT_EQ(menuFrame, 60);
}

TEST_F(InputScriptPlay, AxisKeepsItsValueOrReturnsToZeroAfterDur) {
  struct Case {
    const char* script;
    std::vector<float> raw;  // Horizontal per frame at 4 fps
  };
  // A newer value for the same axis replaces the older one together with its pending reset. With
  // "1 0.5" at 0 and "0.5 0.5" at 0.25, both lines are due in the first frame and the later one
  // wins. The first reset, at 0.5, is dropped, and the second brings the axis to 0 at 0.75, the
  // third frame.
  const Case cases[] = {
      {"0 axis Horizontal 1\n1 axis Horizontal 0", {1, 1, 1, 0, 0}},
      {"0.5 axis Horizontal -0.5", {0, -0.5f, -0.5f, -0.5f, -0.5f}},
      {"0 axis Horizontal -0.5 0.5", {-0.5f, 0, 0, 0, 0}},
      {"0 axis Horizontal 1 0.5\n0.25 axis Horizontal 0.5", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},  // reset cancelled
      {"0 axis Horizontal 1 0.5\n0.25 axis Horizontal 0.5 0.5", {0.5f, 0.5f, 0, 0, 0}},
      {"0 axis Horizontal 7", {1, 1, 1, 1, 1}},  // clamped
      {"0 gamepad-axis LeftX -1 0.75", {-1, -1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    InputSystem fresh;
    InputScript script;
    ASSERT_EQ(ParseProblems(c.script, "t.txt", script), "");
    ScriptedDevice dev(std::move(script));
    double t = 0.0;
    for (size_t i = 0; i < c.raw.size(); ++i) {
      t += 0.25;
      dev.Apply(t, fresh, hooks);
      fresh.BeginFrame(0.25);
      EXPECT_FLOAT_EQ(fresh.GetPlayer(0).AxisRaw("Horizontal"), c.raw[i]) << c.script << " frame " << i + 1;
    }
  }
}

TEST_F(InputScriptPlay, DrivenAxisAddsToTheBindings) {
  Play("0 axis Vertical 0.5");
  input.GetDevices().SetKey("UpArrow", true);
  Frame(0.25);
  // The key gives 1 and the script 0.5, and the sum of 1.5 is clamped to 1.
  EXPECT_EQ(input.GetPlayer(0).AxisRaw("Vertical"), 1.f);
  input.GetDevices().SetKey("UpArrow", false);
  input.GetDevices().SetKey("DownArrow", true);
  Frame(0.25);
  // The script line has no duration, so its 0.5 is still there: 0.5 - 1 = -0.5.
  EXPECT_EQ(input.GetPlayer(0).AxisRaw("Vertical"), -0.5f);
}

TEST_F(InputScriptPlay, EngineInputMouseAndPosition) {
  Play("0 engine-axis Vertical -1\n"
       "0 mouse-move 320 200\n"
       "0.25 mouse 0 0.25\n"
       "0.5 engine-button Cancel");
  Frame(0.25);
  EXPECT_EQ(input.Engine().AxisRaw("Vertical"), -1.f);
  EXPECT_EQ(input.GetPlayer(0).AxisRaw("Vertical"), 0.f);  // the two paths are separate
  EXPECT_EQ(input.Engine().MousePosition(), glm::vec2(320.f, 200.f));
  // The press at 0.25 is due in this very frame, and its 0.25 seconds run out at 0.5, the next
  // one.
  EXPECT_TRUE(input.Engine().MouseButtonDown(0));
  EXPECT_TRUE(input.Engine().ButtonDown("Fire1"));  // mouse 0 is bound to Fire1
  Frame(0.25);
  EXPECT_TRUE(input.Engine().MouseButtonUp(0));
  EXPECT_TRUE(input.Engine().ButtonDown("Cancel"));
  // Pressing the engine's Cancel button doesn't reach the player's action, just as the engine axis
  // above left the player's axis alone.
  EXPECT_FALSE(input.GetPlayer(0).ActionHeld("UICancel"));
}

TEST_F(InputScriptPlay, TouchPhases) {
  // Without a finger number the touch belongs to finger 0. Frames fall at 0.25, 0.5, 0.75 and so
  // on, so nothing is due in the third one.
  Play("0 touch Began 10 20\n"
       "0.5 touch Moved 30 20\n"
       "0.5 touch began 100 100 2   # a second finger\n"
       "1 touch Ended 30 25\n"
       "1 touch Cancelled 100 100 2");
  struct Expect {
    int count;
    TouchPhase phase;
    glm::vec2 position, delta;
  };
  // Each row describes finger 0, with the count covering both fingers. The delta is the move since
  // the last sample, as in 30 - 10 = 20, and falls back to 0 when no event comes. Ended and
  // cancelled touches still count in their own frame and are gone in the next.
  const Expect frames[] = {
      {1, TouchPhase::Began, {10, 20}, {0, 0}},
      {2, TouchPhase::Moved, {30, 20}, {20, 0}},
      {2, TouchPhase::Stationary, {30, 20}, {0, 0}},
      {2, TouchPhase::Ended, {30, 25}, {0, 5}},
      {0, TouchPhase::Began, {0, 0}, {0, 0}},
  };
  for (const Expect& x : frames) {
    Frame(0.25);
    ASSERT_EQ(input.Engine().TouchCount(), x.count) << "t=" << realTime;
    // With no touches left there is nothing to compare, so the rest of the last row is not used.
    if (x.count == 0) continue;
    const input::Touch t = input.Engine().GetTouch(0);
    EXPECT_EQ(t.fingerId, 0);
    EXPECT_EQ(t.phase, x.phase) << "t=" << realTime;
    EXPECT_EQ(t.position, x.position) << "t=" << realTime;
    EXPECT_EQ(t.deltaPosition, x.delta) << "t=" << realTime;
  }
  EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(InputScriptPlay, TouchSecondFingerPhases) {
  Play("0 touch Began 1 1\n0.5 touch Began 100 100 2\n0.75 touch Cancelled 100 100 2");
  Frame(0.25);
  Frame(0.25);
  ASSERT_EQ(input.Engine().TouchCount(), 2);
  // GetTouch takes a place in the list, not a finger number: finger 2 is at index 1.
  EXPECT_EQ(input.Engine().GetTouch(1).fingerId, 2);
  EXPECT_EQ(input.Engine().GetTouch(1).phase, TouchPhase::Began);
  EXPECT_EQ(input.Engine().GetTouch(0).phase, TouchPhase::Stationary);
  Frame(0.25);
  EXPECT_EQ(input.Engine().GetTouch(1).phase, TouchPhase::Cancelled);
  Frame(0.25);
  // Only the cancelled finger is dropped; finger 0 never ended and stays.
  EXPECT_EQ(input.Engine().TouchCount(), 1);
}

TEST_F(InputScriptPlay, TypedTextLastsOneFrame) {
  // Unquoted text keeps the spaces between its words but loses those before the comment. Quotes
  // are needed to type a # and a backslash to type a quote.
  Play("0 text hello   world  # not typed\n"
       "0.5 text \"a # b \\\"c\\\"\"\n");
  Frame(0.25);
  EXPECT_EQ(input.Engine().TypedText(), "hello   world");
  // No key is set here, so typed text alone has to count as a key press.
  EXPECT_TRUE(input.Engine().AnyKeyDown());
  Frame(0.25);
  EXPECT_EQ(input.Engine().TypedText(), "a # b \"c\"");
  Frame(0.25);
  EXPECT_EQ(input.Engine().TypedText(), "");
  EXPECT_FALSE(input.Engine().AnyKeyDown());
}

// ---------------------------------------------------------------- scripts: hooks and order

TEST_F(InputScriptPlay, CallArgumentsAreJson) {
  // A bracketed argument is read as one piece, spaces and # included. A bare word that is not JSON
  // becomes a string, and a quoted "7" stays a string instead of turning into a number.
  Play("0 call Body Rigidbody2D.MovePosition [0, 1] {\"a\": \"b c # d\", \"e\": [1]} true -2.5 word \"7\" # done\n");
  Frame(0.25);
  ASSERT_EQ(hooks.calls.size(), 1u);
  // The hook puts its own brackets around each argument, hence the doubled ones around the array.
  EXPECT_EQ(hooks.calls[0],
            "call [Body] [Rigidbody2D] [MovePosition] [[0, 1]] [{\"a\": \"b c # d\", \"e\": [1]}] [true] [-2.5] [\"word\"] "
            "[\"7\"]");
}

TEST_F(InputScriptPlay, HooksGetCallSetAndRunWithQuotedArgs) {
  // My.Component.InvokeOnHit splits at its last dot, so a component name may hold dots itself.
  Play("0 call \"Menus/Ingame Menu\" Whackalogic.StartGame \"hello world\" 3 \"\"\n"
       "0 set global 30 6\n"
       "0 set local 2 \"two words\"\n"
       "0.25 run \"gameover list\"\n"
       "0.5 call Cabinet My.Component.InvokeOnHit\n");
  Frame(0.25);
  ASSERT_EQ(hooks.calls.size(), 4u);
  // Arguments arrive as JSON text: quoted ones as strings, numbers as written.
  EXPECT_EQ(hooks.calls[0], "call [Menus/Ingame Menu] [Whackalogic] [StartGame] [\"hello world\"] [3] [\"\"]");
  EXPECT_EQ(hooks.calls[1], "set global 30 [6]");
  // Unlike call arguments, a variable's value arrives as plain text, without JSON quotes.
  EXPECT_EQ(hooks.calls[2], "set local 2 [two words]");
  EXPECT_EQ(hooks.calls[3], "run [gameover list]");
  Frame(0.25);
  ASSERT_EQ(hooks.calls.size(), 5u);
  EXPECT_EQ(hooks.calls[4], "call [Cabinet] [My.Component] [InvokeOnHit]");
  EXPECT_TRUE(device->Finished());
}

TEST_F(InputScriptPlay, OrderSortedByTimeThenFileOrderWithinAFrame) {
  const char* script = "0.2 run B\n0.1 run A\n0.1 run C\n";
  Play(script);
  Frame(0.25);  // all three due in one frame: file order
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"run [B]", "run [A]", "run [C]"}));

  hooks.calls.clear();
  device.reset();
  // Clock and device must both start over: with the clock left at 0.25, the next frame would find
  // all three events due at once.
  realTime = 0.0;
  Play(script);
  Frame(0.125);  // A and C due, B a frame later
  Frame(0.125);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"run [A]", "run [C]", "run [B]"}));
}

TEST_F(InputScriptPlay, UnknownActionIsCheckedAndSkipped) {
  InputScript script;
  // Parsing accepts the unknown action because only the input system knows the bindings.
  // CheckNames compares the two before anything is played.
  ASSERT_EQ(ParseProblems("# comment\n\n0 action Jump\n0 axis Horizontal 1", "s.txt", script), "");
  engine::Diagnostics problems;
  EXPECT_FALSE(script.CheckNames(input, problems));
  EXPECT_EQ(problems.Text(), "s.txt: 3:10: unknown action \"Jump\" (not in the bindings)");
  device.emplace(std::move(script));
  Frame(0.25);
  EXPECT_TRUE(engine::Log::Contains("s.txt: 3:10: unknown action \"Jump\"; the line is skipped"));
  // Only the bad line is skipped; the axis on the line after it is still applied.
  EXPECT_EQ(input.GetPlayer(0).AxisRaw("Horizontal"), 1.f);
  EXPECT_EQ(ErrorCount(), 1);
}

}  // namespace
