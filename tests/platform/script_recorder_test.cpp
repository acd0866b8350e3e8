/*
 * Plays short made-up sessions into live input devices while a recorder watches, then parses the
 * recorder's text and replays it into fresh devices. Record does both halves and takes a text
 * sample of the devices in each frame, after the input is written and before BeginFrame, so the
 * two lists can be compared entry by entry. Nothing but the script text passes from the first half
 * to the second. The last test instead pins the exact text of one small recording.
 */
#include "platform/input/script_recorder.h"

#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/engine/core/diagnostics.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/input/scripted_device.h"

namespace {

using input::Devices;
using input::ScriptRecorder;
using input::TouchPhase;

// What a frame's sample reads from the devices, as text (floats exactly).
std::string Sampled(const Devices& d) {
  std::string s = d.keys.to_string() + " " + d.gamepadButtons.to_string();
  for (bool b : d.mouseButtons) s += b ? '1' : '0';
  s += fmt::format(" mouse {:a},{:a}", d.mousePosition.x, d.mousePosition.y);
  for (float a : d.gamepadAxes) s += fmt::format(" {:a}", a);
  s += " text[" + d.typedText + "]";
  for (const input::Touch& t : d.touches)
    s += fmt::format(" touch{} {} {:a},{:a} d{:a},{:a}", t.fingerId, input::TouchPhaseName(t.phase), t.position.x,
                     t.position.y, t.deltaPosition.x, t.deltaPosition.y);
  return s;
}

// Apply needs a set of hooks; the recordings here hold device input, so these do nothing.
struct NoHooks : input::ScriptHooks {
  void Call(const std::string&, const std::string&, const std::string&, const std::vector<std::string>&) override {}
  void SetVariable(bool, int, const std::string&) override {}
  void RunActionList(const std::string&) override {}
};

// What a person does in one frame: writes the devices as the player's glue
// does, and hands the recorder the once-only events.
using Doing = std::function<void(Devices&, ScriptRecorder&)>;

// Plays `frames` as a person, recording; replays the recording through the
// scripted device into fresh devices. Both samples, frame by frame.
struct RoundTrip {
  // One entry per frame in both, in frame order, so equal indexes are the same frame.
  std::vector<std::string> played, replayed;
  std::string script;
};

// fps must not be zero. The session values are checked here, so callers compare just the samples
// or the script.
RoundTrip Record(const std::vector<Doing>& frames, double fps) {
  RoundTrip r;
  const double dt = 1.0 / fps;
  {
    input::InputSystem live;
    ScriptRecorder recorder;
    double clock = 0.0;
    for (const Doing& doing : frames) {
      // An empty function stands for a frame without input; calling it would throw
      // std::bad_function_call.
      if (doing) doing(live.GetDevices(), recorder);
      // A frame is stamped with its end: at 4 fps the first one is at 0.25, not 0. The replay adds
      // dt before Apply to reach the same stamp.
      recorder.Frame(clock + dt, live.GetDevices());
      clock += dt;
      r.played.push_back(Sampled(live.GetDevices()));
      live.BeginFrame(dt);
    }
    r.script = recorder.Finish(clock, 7, fps, int64_t(frames.size()));
  }
  input::InputScript script;
  engine::Diagnostics problems;
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this function
  // returns a RoundTrip.
  EXPECT_TRUE(input::InputScript::Parse(r.script, "recorded.input", script, problems)) << problems.Text();
  EXPECT_EQ(script.session().seed, 7u);
  // An exact comparison: a rate such as 59.94 has to survive being printed and parsed again.
  EXPECT_EQ(script.session().fps, fps);
  EXPECT_EQ(script.session().frames, int64_t(frames.size()));
  input::InputSystem replay;
  // The session checks come before this move, which gives the script away.
  input::ScriptedDevice device(std::move(script));
  NoHooks hooks;
  double clock = 0.0;
  for (size_t i = 0; i < frames.size(); ++i) {
    // Summed step by step as in the recording loop, so both clocks round alike; i * dt could
    // differ in the last bits.
    clock += dt;
    device.Apply(clock, replay, hooks);
    r.replayed.push_back(Sampled(replay.GetDevices()));
    replay.BeginFrame(dt);
  }
  return r;
}

// Tells the recorder nothing: it has to find key changes in the devices handed to Frame. The name
// is captured as a pointer, so it must outlive the frames, as a literal does.
Doing Key(const char* name, bool held) {
  return [=](Devices& d, ScriptRecorder&) { d.SetKey(name, held); };
}
// The comma runs a before b, which matters for a touch that begins and moves in one frame.
Doing Both(Doing a, Doing b) {
  return [=](Devices& d, ScriptRecorder& r) { a(d, r), b(d, r); };
}
// Touches and typed text go to the recorder as well as to the devices, in the same order.
Doing Touch(int finger, TouchPhase phase, float x, float y) {
  return [=](Devices& d, ScriptRecorder& r) {
    d.SetTouch(finger, phase, {x, y});
    r.Touch(finger, phase, {x, y});
  };
}
Doing Type(const char* text) {
  return [=](Devices& d, ScriptRecorder& r) {
    d.Type(text);
    r.Text(text);
  };
}

TEST(ScriptRecorder, ReplayWritesTheDevicesAsTheyWerePlayedFrameByFrame) {
  const Doing none;
  const Doing mouse = [](Devices& d, ScriptRecorder&) {
    d.SetMousePosition({123.456f, 0.1f});
    d.SetMouseButton(0, true);
  };
  const Doing mouseUp = [](Devices& d, ScriptRecorder&) {
    d.SetMousePosition({1919.5f, 1079.25f});
    d.SetMouseButton(0, false);
  };
  const Doing stick = [](Devices& d, ScriptRecorder&) {
    d.SetGamepadAxis("LeftX", 0.123456789f);
    d.SetGamepadAxis("RightTrigger", 1.f / 3.f);
    d.SetGamepadButton("Start", true);
  };
  // RightTrigger is left out, so the replay must still hold it at one third here.
  const Doing stickBack = [](Devices& d, ScriptRecorder&) {
    d.SetGamepadAxis("LeftX", 0.f);
    d.SetGamepadButton("Start", false);
  };
  struct Case {
    const char* what;
    std::vector<Doing> frames;
  };
  const std::vector<Case> cases = {
      {"a held key, a one-frame key and a key still held at the end",
       {Key("LeftArrow", true), none, Key("LeftArrow", false), Key("Return", true), Key("Return", false), none,
        Key("Escape", true), none}},
      {"keys pressed again right after and across each other",
       {Key("A", true), Key("A", false), Key("A", true), Both(Key("B", true), Key("A", false)), Key("B", false)}},
      {"mouse moves and buttons at their exact positions", {mouse, none, mouseUp, none}},
      {"gamepad buttons and axes at their exact values", {stick, none, stickBack, none}},
      {"touches of two fingers, one beginning and moving in the same frame",
       {Touch(0, TouchPhase::Began, 10.f, 20.f), Touch(0, TouchPhase::Moved, 11.5f, 20.f),
        Both(Touch(1, TouchPhase::Began, 500.f, 5.f), Touch(1, TouchPhase::Moved, 501.f, 6.f)),
        Touch(0, TouchPhase::Ended, 12.f, 21.f), none, Touch(1, TouchPhase::Cancelled, 1.f, 1.f), none}},
      {"typed text that needs quoting", {Type(" a \"quoted\" # \\ text "), none, Type("é"), Type("x")}},
  };
  for (const Case& c : cases) {
    for (double fps : {60.0, 30.0, 144.0}) {
      const RoundTrip r = Record(c.frames, fps);
      EXPECT_EQ(r.replayed, r.played) << c.what << " at " << fps << " fps; the recording:\n" << r.script;
    }
  }
}

TEST(ScriptRecorder, ALongSessionAtAnOddRateLandsEveryPressInItsFrame) {
  // Rounding of n/fps over thousands of frames must not move a press by a frame.
  std::vector<Doing> frames(3000);
  // Space goes down in frame 0, up in 7, down in 14 and so on.
  for (size_t i = 0; i < frames.size(); i += 7) frames[i] = Key("Space", (i / 7) % 2 == 0);
  // Where both patterns meet, as in frame 14, D replaces Space. D also repeats a state at times:
  // frames 14 and 25 both press it, frame 36 lets go.
  for (size_t i = 3; i < frames.size(); i += 11) frames[i] = Key("D", (i / 11) % 3 != 0);
  const RoundTrip r = Record(frames, 59.94);
  EXPECT_EQ(r.replayed, r.played);
}

TEST(ScriptRecorder, TheScriptIsInTheDocumentedVerbsWithItsSessionLines) {
  const Doing pad = [](Devices& d, ScriptRecorder&) {
    d.SetGamepadAxis("LeftY", -0.5f);
    d.SetMousePosition({3.f, 4.f});
  };
  // At 4 fps a step is 0.25, exact in binary, so the expected times need no rounding.
  const RoundTrip r = Record({Key("Return", true), Both(Type("hi"), Touch(2, TouchPhase::Began, 1.f, 2.f)), pad,
                              Key("Return", false)},
                             4.0);
  // Return goes down at 0.25 and up at 1, hence one line with a hold of 0.75. It stands first, by
  // its start, although its length is known only in the last frame.
  EXPECT_EQ(r.script,
            "# A session recorded in the window; `vellquarin run TARGET --input FILE` replays it.\n"
            "#@ seed 7\n#@ fps 4\n#@ frames 4\n"
            "0.25 key Return 0.75\n"
            "0.5 text \"hi\"\n"
            "0.5 touch Began 1 2 2\n"
            "0.75 mouse-move 3 4\n"
            "0.75 gamepad-axis LeftY -0.5\n");
}

}  // namespace
