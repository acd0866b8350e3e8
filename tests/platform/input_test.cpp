// Tests of the input layer: devices, edges, bindings, smoothing, the
// engine's own input, and input scripts played by the scripted device.

#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/engine/core/log.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/input/scripted_device.h"

namespace {

using input::InputScript;
using input::InputSystem;
using input::ScriptedDevice;
using input::TouchPhase;
using nlohmann::json;

// The problems of parsing `text` as `file`, printed; "" when it parsed.
std::string ParseProblems(std::string_view text, std::string_view file, InputScript& out) {
  // The collector is new for each call, so the returned text holds the problems of this one parse
  // and nothing from an earlier one.
  engine::Diagnostics problems;
  InputScript::Parse(text, file, out, problems);
  return problems.Text();
}

// The problems of loading bindings, printed; "" when they loaded.
std::string BindingProblems(InputSystem& input, const json& doc, std::string_view file, std::string_view at = "") {
  engine::Diagnostics problems;
  // `at` goes before the place of each problem: a fault at /player/actions/Menu/0 in a document
  // embedded under /bindings is printed as /bindings/player/actions/Menu/0. With the default,
  // places start at the document's own root.
  input.LoadBindings(doc, file, problems, at);
  return problems.Text();
}
std::string BindingFileProblems(InputSystem& input, const std::string& path) {
  engine::Diagnostics problems;
  input.LoadBindingsFile(path, problems);
  return problems.Text();
}

// Turns each hook call into one line of text, kept in call order, so that a test can compare
// arguments and order with plain strings.
struct RecordingHooks : input::ScriptHooks {
  std::vector<std::string> calls;
  void Call(const std::string& objectPath, const std::string& component, const std::string& operation,
            const std::vector<std::string>& args) override {
    // Each argument stands in its own brackets, which keeps "hello world" apart from two arguments
    // and shows an empty one as [].
    std::string text = fmt::format("call [{}] [{}] [{}]", objectPath, component, operation);
    for (const std::string& a : args) text += fmt::format(" [{}]", a);
    calls.push_back(text);
  }
  void SetVariable(bool global, int id, const std::string& value) override {
    calls.push_back(fmt::format("set {} {} [{}]", global ? "global" : "local", id, value));
  }
  void RunActionList(const std::string& name) override { calls.push_back(fmt::format("run [{}]", name)); }
};

// Steps frames the way the runner does: the script applies, then the sample.
class InputFixture : public ::testing::Test {
 protected:
  // The log is shared by the whole process. Without this, errors logged by an earlier test would
  // be added to ErrorCount() and to the Count() checks.
  void SetUp() override { engine::Log::Clear(); }

  // Replaces any device already playing but leaves realTime alone, so a test that plays a second
  // script from its start must set the clock back itself. A failed ASSERT here returns from this
  // helper only; the calling test goes on without a new device.
  void Play(std::string_view script) {
    InputScript parsed;
    ASSERT_EQ(ParseProblems(script, "test.txt", parsed), "");
    device.emplace(std::move(parsed));
  }
  void Frame(double dt) {
    // The clock moves before the script applies, so the first Frame(0.25) plays at 0.25 and
    // everything due from 0 up to 0.25 lands in it.
    realTime += dt;
    // Applying must come before BeginFrame, which takes the sample: the other way round, each
    // scripted press would be seen one frame late. Tests that set the devices by hand have no
    // script and skip this step.
    if (device) device->Apply(realTime, input, hooks);
    input.BeginFrame(dt);
  }
  int ErrorCount() const {
    int n = 0;
    // The comparison adds 1 for an error entry and 0 for any other level.
    for (const auto& e : engine::Log::Entries()) n += e.level == engine::LogLevel::Error;
    return n;
  }

  InputSystem input;
  RecordingHooks hooks;
  // Optional because a ScriptedDevice is built from a parsed script, which exists only once Play()
  // has run.
  std::optional<ScriptedDevice> device;
  double realTime = 0.0;
};

// One fixture, several suite names, so each can be run alone (--gtest_filter=InputEdges.*).
using InputEdges = InputFixture;
using InputBindings = InputFixture;
using InputSmoothingFrames = InputFixture;
using InputScriptPlay = InputFixture;

// ---------------------------------------------------------------- devices

TEST(InputDevices, NamesAreFoundIgnoringCaseAndUnknownOnesRefused) {
  // A lookup gives an index of 0 or more for a known name and -1 for an unknown one. Names must
  // match whole: "Escap" is not taken as a prefix of "Escape".
  EXPECT_EQ(input::FindKey("Escape"), input::FindKey("escape"));
  EXPECT_GE(input::FindKey("F12"), 0);
  EXPECT_GE(input::FindKey("7"), 0);
  EXPECT_EQ(input::FindKey("Escap"), -1);
  EXPECT_EQ(input::FindKey(""), -1);
  EXPECT_GE(input::FindGamepadButton("Start"), 0);
  EXPECT_EQ(input::FindGamepadAxis("LeftZ"), -1);
  TouchPhase phase{};
  // The spelling with one l is accepted too and gives the same phase as "Cancelled".
  EXPECT_TRUE(input::FindTouchPhase("canceled", phase));
  EXPECT_EQ(phase, TouchPhase::Cancelled);
  input::Devices d;
  // An unknown name gives false and must leave the key set as it was, hence the check that no bit
  // is on.
  EXPECT_FALSE(d.SetKey("NoSuchKey", true));
  EXPECT_TRUE(d.keys.none());
}

TEST(InputDevices, SampleAgesTouchesAndClearsText) {
  input::Devices d;
  d.SetTouch(3, TouchPhase::Began, {10.f, 10.f});
  // Both calls come before a sample, so the reader must still get the Began, or it would miss the
  // start of the touch. The movement is kept all the same: the delta is 15 - 10 = 5 in x.
  d.SetTouch(3, TouchPhase::Moved, {15.f, 10.f});  // before the sample: still Began
  d.Type("ab");
  EXPECT_EQ(d.touches[0].phase, TouchPhase::Began);
  EXPECT_EQ(d.touches[0].deltaPosition, glm::vec2(5.f, 0.f));
  // Ending the sample makes what was new old: the typed text goes, Began becomes Stationary and
  // the delta returns to zero, while the touch itself stays.
  d.EndSample();
  EXPECT_EQ(d.typedText, "");
  EXPECT_EQ(d.touches[0].phase, TouchPhase::Stationary);
  EXPECT_EQ(d.touches[0].deltaPosition, glm::vec2(0.f));
  // An ended finger stays in the list until the next EndSample, so that one sample can still
  // report the Ended phase; only then is it removed.
  d.SetTouch(3, TouchPhase::Ended, {15.f, 12.f});
  d.EndSample();
  EXPECT_TRUE(d.touches.empty());
}

// ---------------------------------------------------------------- edges

TEST_F(InputEdges, KeyAndMouseGoDownHoldAndGoUp) {
  // Both references are taken once and stay in use: the test writes to the devices, and the engine
  // view shows the new state after each BeginFrame.
  input::Devices& devices = input.GetDevices();
  const input::EngineInput& e = input.Engine();
  struct Step {
    bool key, mouse;
    const char* expect;  // Key KeyDown KeyUp Mouse MouseDown MouseUp, as 0/1
  };
  // A press shows as held plus down in its first frame (110), as held alone while it lasts (100),
  // and as up alone in the frame of the release (001). The idle frames at both ends show that no
  // edge appears without a change.
  const Step steps[] = {
      {false, false, "000000"}, {true, true, "110110"}, {true, true, "100100"},
      {false, false, "001001"}, {false, false, "000000"},
  };
  for (const Step& s : steps) {
    devices.SetKey("U", s.key);
    devices.SetMouseButton(1, s.mouse);
    input.BeginFrame(0.1);
    // "u" is lower case on purpose in one query: reading a key ignores case just as setting it
    // does.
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
  // Both changes fall between two samples. The sample finds the key up, as it was before, so there
  // is no edge to report.
  input.BeginFrame(0.1);
  EXPECT_FALSE(input.Engine().KeyDown("A"));
}

TEST_F(InputEdges, UnknownNamesLogOncePerName) {
  // The same bad names are asked for in five frames. Each query must give a neutral answer (false,
  // 0 or a default touch), and the repeats must not fill the log.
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
  // Five different things were asked for in vain: action Jump, axis Sideways, key Hyper, mouse
  // button 7 and touch 0. ActionDown and ActionHeld share the one report for Jump.
  EXPECT_EQ(ErrorCount(), 5);
}

TEST_F(InputEdges, OnlyPlayerZeroExists) {
  input::Player& zero = input.GetPlayer(0);
  // A wrong id gives player 0 instead of failing, so callers can use the reference without a
  // check. Player 1 is asked for twice but logged once; with player -2 that makes two errors.
  EXPECT_EQ(&input.GetPlayer(1), &zero);
  EXPECT_EQ(&input.GetPlayer(1), &zero);
  EXPECT_EQ(&input.GetPlayer(-2), &zero);
  EXPECT_EQ(ErrorCount(), 2);  // once per id
  EXPECT_TRUE(engine::Log::Contains("Input: there is no player 1; only player 0 exists, using it"));
}

TEST(InputSystemCurrent, FallsBackAndFollowsSetCurrent) {
  // With no current system set, Current() gives a fallback object. Its address is kept to show
  // later that the very same object comes back.
  InputSystem& fallback = InputSystem::Current();
  {
    // The inner block makes the destructor run before the last check. If it left the pointer set,
    // Current() would then refer to a dead object.
    InputSystem mine;
    InputSystem::SetCurrent(&mine);
    EXPECT_EQ(&InputSystem::Current(), &mine);
  }  // destroying the current system unsets it
  EXPECT_EQ(&InputSystem::Current(), &fallback);
}

// ---------------------------------------------------------------- bindings

TEST_F(InputBindings, DefaultsCoverEveryNamedActionAndAxis) {
  const char* actions[] = {"InteractionA", "InteractionB", "UISubmit", "UICancel", "Menu", "Sparkle",
                           "Item0", "Item1", "Item2", "DialogueOption1", "DialogueOption2"};
  const char* axes[] = {"Horizontal", "Vertical", "UIHorizontal"};
  // Each name is looked up in both the player's bindings and the engine's own, which are separate
  // tables: a name present in one says nothing about the other.
  for (const char* a : actions) {
    EXPECT_TRUE(input.GetPlayer(0).HasAction(a)) << a;
    EXPECT_TRUE(input.Engine().HasButton(a)) << a;
  }
  for (const char* a : axes) {
    EXPECT_TRUE(input.GetPlayer(0).HasAxis(a)) << a;
    EXPECT_TRUE(input.Engine().HasAxis(a)) << a;
  }
  for (const char* b : {"Submit", "Cancel", "Fire1"}) EXPECT_TRUE(input.Engine().HasButton(b)) << b;
}

TEST_F(InputBindings, DeviceInputsReachActionsAndAxes) {
  // One device change and what must follow from it. The lambdas capture nothing, so they convert
  // to the plain function pointer `press`; a null action or axis leaves that check out.
  struct Case {
    const char* what;
    void (*press)(input::Devices&);
    const char* action;  // held afterwards, or null
    const char* axis;    // raw value afterwards, or null
    float raw;
  };
  // The raw value is a clamped sum: D and RightArrow give 1 + 1 = 2, cut to 1, while W and S give
  // 1 - 1 = 0. A stick at 0.05 lies in the dead zone and reads 0; outside it the value passes
  // unscaled, so -0.8 stays -0.8. That same -0.8 also holds DialogueOption1, as an action can be
  // bound to an axis direction.
  const Case cases[] = {
      {"Escape opens Menu", [](input::Devices& d) { d.SetKey("Escape", true); }, "Menu", nullptr, 0.f},
      {"pad Start opens Menu", [](input::Devices& d) { d.SetGamepadButton("Start", true); }, "Menu", nullptr, 0.f},
      {"digit 2 is Item1", [](input::Devices& d) { d.SetKey("2", true); }, "Item1", nullptr, 0.f},
      {"stick left picks option 1", [](input::Devices& d) { d.SetGamepadAxis("LeftX", -0.8f); }, "DialogueOption1",
       "Horizontal", -0.8f},
      {"two keys sum and clamp", [](input::Devices& d) { d.SetKey("D", true); d.SetKey("RightArrow", true); },
       nullptr, "Horizontal", 1.f},
      {"opposite keys cancel", [](input::Devices& d) { d.SetKey("W", true); d.SetKey("S", true); }, nullptr,
       "Vertical", 0.f},
      {"stick inside the dead zone", [](input::Devices& d) { d.SetGamepadAxis("LeftY", 0.05f); }, nullptr,
       "Vertical", 0.f},
  };
  for (const Case& c : cases) {
    // A new system for each case, so that no key or stick set by one case is still on in the next.
    InputSystem fresh;
    c.press(fresh.GetDevices());
    fresh.BeginFrame(0.1);
    if (c.action) {
      // ActionDown fits here because this is the system's first sample: the action goes from up to
      // held in it.
      EXPECT_TRUE(fresh.GetPlayer(0).ActionDown(c.action)) << c.what;
    }
    if (c.axis) {
      EXPECT_FLOAT_EQ(fresh.GetPlayer(0).AxisRaw(c.axis), c.raw) << c.what;
    }
  }
}

TEST_F(InputBindings, LoadedFileBindsAKeyAndAnAxisDirection) {
  // Sparkle is bound to Lean, an axis which this same document adds. The name must therefore be
  // checked against the axes as they will be after loading, not against those in force before.
  const json doc = json::parse(R"({
    "player": {
      "actions": { "Sparkle": ["key:G", "axis:Lean+"] },
      "axes": { "Lean": { "positive": ["key:L"], "negative": ["key:K"], "rate": 10 } }
    }
  })");
  ASSERT_EQ(BindingProblems(input, doc, "mine.json"), "");
  input::Player& p = input.GetPlayer(0);
  input.GetDevices().SetKey("F", true);  // Sparkle's old key is gone
  input.BeginFrame(0.1);
  EXPECT_FALSE(p.ActionHeld("Sparkle"));
  input.GetDevices().SetKey("G", true);
  input.BeginFrame(0.1);
  EXPECT_TRUE(p.ActionDown("Sparkle"));
  // G goes up and L goes down before one sample. An action is held while any of its inputs is, so
  // Sparkle stays held across the change and shows neither an up edge nor a second press.
  input.GetDevices().SetKey("G", false);
  input.GetDevices().SetKey("L", true);
  input.BeginFrame(0.1);
  EXPECT_TRUE(p.ActionHeld("Sparkle"));  // through the axis, no release in between
  EXPECT_FALSE(p.ActionUp("Sparkle"));
  EXPECT_FLOAT_EQ(p.Axis("Lean"), 1.f);  // rate 10/s for 0.1 s
  EXPECT_TRUE(p.HasAction("Menu"));      // untouched names keep their defaults
  // Resetting takes away the axis the file added. The player reference `p` from before the load
  // and the reset is still good to use.
  input.ResetBindings();
  EXPECT_FALSE(p.HasAxis("Lean"));
}

TEST_F(InputBindings, ReloadKeepsStateSoNothingFakesAPress) {
  input.GetDevices().SetKey("Escape", true);
  input.BeginFrame(0.1);
  ASSERT_TRUE(input.GetPlayer(0).ActionDown("Menu"));
  // An empty list is valid and leaves Item0 with no inputs. The document does not mention Menu,
  // but a load that forgot the held state would see Escape, still down, as a new press in the next
  // sample.
  ASSERT_EQ(BindingProblems(input, json::parse(R"({"player":{"actions":{"Item0":[]}}})"), "x.json"), "");
  input.BeginFrame(0.1);
  EXPECT_TRUE(input.GetPlayer(0).ActionHeld("Menu"));
  EXPECT_FALSE(input.GetPlayer(0).ActionDown("Menu"));
}

TEST_F(InputBindings, BadFilesAreRefusedWithThePlace) {
  // `message` need only occur somewhere in the printed problem, so some rows check the place as
  // well and others just the wording.
  struct Case {
    const char* doc;
    const char* message;
  };
  // The place is written as a path of keys and list positions: /player/actions/Menu/0 is the first
  // entry of Menu's list. The rows cover a wrong type, an unknown key, an unknown device name, an
  // unknown kind, a direction left out and a number out of range.
  const Case cases[] = {
      {R"([])", "bad.json: /: expected an object"},
      {R"({"players": {}})", "bad.json: /players: unknown key \"players\""},
      {R"({"player": {"actions": {"Menu": ["key:Escap"]}}})", "bad.json: /player/actions/Menu/0: unknown key \"Escap\""},
      {R"({"player": {"actions": {"Menu": "key:Escape"}}})", "bad.json: /player/actions/Menu: expected a list"},
      {R"({"player": {"actions": {"Menu": ["Escape"]}}})", "/player/actions/Menu/0: \"Escape\" is not KIND:NAME"},
      {R"({"player": {"actions": {"Menu": ["mouse:3"]}}})", "/player/actions/Menu/0: unknown mouse button \"3\""},
      {R"({"player": {"actions": {"Menu": ["joy:1"]}}})", "/player/actions/Menu/0: unknown input kind \"joy\""},
      {R"({"player": {"actions": {"Menu": ["gamepad-axis:LeftX"]}}})", "needs a direction"},
      {R"({"player": {"actions": {"Menu": ["axis:Nope+"]}}})", "\"Nope\" is not an axis of this section"},
      {R"({"player": {"actions": {"Menu": [7]}}})", "/player/actions/Menu/0: expected a device input text"},
      {R"({"player": {"axes": {"Horizontal": {"positive": ["axis:Vertical+"]}}}})", "for buttons and actions only"},
      {R"({"player": {"axes": {"Horizontal": {"gamepad": "LeftZ"}}}})", "/player/axes/Horizontal/gamepad: unknown gamepad axis"},
      {R"({"player": {"axes": {"Horizontal": {"rate": 0}}}})", "/player/axes/Horizontal/rate: 0 is out of range"},
      {R"({"player": {"axes": {"Horizontal": {"speed": 3}}}})", "/player/axes/Horizontal/speed: unknown key \"speed\""},
      {R"({"engine": {"actions": {}}})", "/engine/actions: unknown key \"actions\""},
      {R"({"engine": {"buttons": {"Fire1": ["gamepad:Z"]}}})", "/engine/buttons/Fire1/0: unknown gamepad button \"Z\""},
  };
  for (const Case& c : cases) {
    // A copy taken before the load, to show that loading is all or nothing: after any error the
    // bindings must compare equal to it.
    const input::Bindings before = input.CurrentBindings();
    const std::string error = BindingProblems(input, json::parse(c.doc), "bad.json");
    EXPECT_NE(error.find(c.message), std::string::npos) << c.doc << "\n  gave: " << error;
    EXPECT_TRUE(input.CurrentBindings() == before) << "applied despite the error: " << c.doc;
  }
  // Embedded in a larger file, the place is given from that file's top.
  EXPECT_EQ(BindingProblems(input, json::parse(R"({"player": {"actions": {"Menu": [1]}}})"), "game.json", "/bindings"),
            "game.json: /bindings/player/actions/Menu/0: expected a device input text such as \"key:Escape\"");
  // The first good section is not applied when a later one is bad.
  const json mixed = json::parse(R"({"player": {"actions": {"Menu": []}}, "engine": {"buttons": {"X": [1]}}})");
  EXPECT_NE(BindingProblems(input, mixed, "bad.json"), "");
  // The refused document had an empty list for Menu. Had its player section been taken over before
  // the engine section failed, Escape would no longer open Menu.
  input.GetDevices().SetKey("Escape", true);
  input.BeginFrame(0.1);
  EXPECT_TRUE(input.GetPlayer(0).ActionHeld("Menu"));
}

TEST_F(InputBindings, FileVariantReportsUnreadableFiles) {
  EXPECT_EQ(BindingFileProblems(input, "/nonexistent/bindings.json"), "/nonexistent/bindings.json: no such file");
  const std::string path = ::testing::TempDir() + "vq_bad_bindings.json";
  std::ofstream(path) << "{ \"player\": { // a comment is fine\n \"actions\": { \"Menu\": [ } } }";
  const std::string error = BindingFileProblems(input, path);
  // rfind from position 0 finds the text at the very start or not at all, so it serves as a test
  // for a prefix.
  EXPECT_EQ(error.rfind(path + ": 2:", 0), 0u) << error;
  EXPECT_NE(error.find("malformed JSON"), std::string::npos) << error;
  // A number no double holds is a bad value with its place, not an escaping error.
  std::ofstream(path, std::ios::trunc) << "{\"player\": {\"axes\": {\"Horizontal\": {\"gravity\": 1e400}}}}";
  // Column 48 is the first digit of 1e400, so the place points at the number and not at its key or
  // the end of the line.
  EXPECT_EQ(BindingFileProblems(input, path), path + ": 1:48: malformed JSON: number overflow parsing '1e400'");
}

TEST(InputBindingsFile, SceneDataFileMatchesTheBuiltInDefaults) {
  // VQ_SOURCE_DIR comes from the build, so the test reads the file in the source tree whatever
  // directory it is run from.
  const std::string path = std::string(VQ_SOURCE_DIR) + "/scenes/input/bindings.json";
  InputSystem system;
  ASSERT_EQ(BindingFileProblems(system, path), "");
  EXPECT_TRUE(system.CurrentBindings() == input::DefaultBindings());
  std::ifstream file(path);
  // The comparison above is not enough: names a file leaves out keep their defaults, so even an
  // empty object would pass it. Comparing the JSON itself requires the file to spell out each
  // default. The last argument lets the parser skip comments.
  EXPECT_EQ(json::parse(file, nullptr, true, true), input::DefaultBindingsJson());
}

// ---------------------------------------------------------------- smoothing

TEST(InputSmoothing, MovesAtTheRateAndSnapsThroughZeroOnReversal) {
  struct Case {
    float smoothed, raw, dt, expect;
  };
  // With rate 3 a step of 0.1 s moves by 0.3. From 0.9 that would reach 1.2 and stops at 1; from
  // 0.8 toward -1 the value drops to 0 first and then moves to -0.3. The last row shows that the
  // stop is the raw value, not 1: 0.2 + 3 ends at 0.5.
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
    // The default rate is 3 per second, so a frame of 0.125 s adds 0.375: the axis reads 0.375,
    // 0.75 and then 1, since 1.125 is cut to the raw value. The raw value is 1 from the first
    // frame on.
    input.BeginFrame(0.125);
    smoothed.push_back(p.Axis("Horizontal"));
    EXPECT_EQ(p.AxisRaw("Horizontal"), 1.f);
  }
  EXPECT_NEAR(smoothed[0], 0.375f, 1e-6f);
  EXPECT_NEAR(smoothed[1], 0.75f, 1e-6f);
  EXPECT_EQ(smoothed[2], 1.f);
  input.GetDevices().SetKey("RightArrow", false);
  // Both keys change before one sample, so the raw value goes from 1 straight to -1. The smoothed
  // value drops from 1 to 0 and moves on by 0.375 in that same frame.
  input.GetDevices().SetKey("LeftArrow", true);
  input.BeginFrame(0.125);
  EXPECT_NEAR(p.Axis("Horizontal"), -0.375f, 1e-6f);
}

// ---------------------------------------------------------------- scripts: timing

TEST_F(InputScriptPlay, ButtonTiming) {
  struct Case {
    const char* script;
    const char* states;  // Menu per frame at 4 fps (real clock 0.25, 0.5, ...)
  };
  // A hold is counted from the event's own time, not from the frame that plays it. "0 gamepad
  // Start 0.6" is played at 0.25 and lasts until 0.6, so it is held at 0.5 and up at 0.75; counted
  // from the frame, it would last until 0.85. "0.3 action Menu 0.01" is already over when it plays
  // at 0.5, yet it stays down for that one frame, or the press would be lost.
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
    InputSystem fresh;
    InputScript script;
    ASSERT_EQ(ParseProblems(c.script, "t.txt", script), "");
    // The device takes the script over by move, so `script` must not be read after this.
    ScriptedDevice dev(std::move(script));
    std::string states;
    double t = 0.0;
    for (int i = 0; i < 6; ++i) {
      t += 0.25;
      dev.Apply(t, fresh, hooks);
      fresh.BeginFrame(0.25);
      input::Player& p = fresh.GetPlayer(0);
      // The order of the tests matters: in the frame of a press the action is down and held at
      // once, so D must be asked for before H.
      states += p.ActionDown("Menu") ? 'D' : p.ActionUp("Menu") ? 'U' : p.ActionHeld("Menu") ? 'H' : '.';
    }
    EXPECT_EQ(states, c.states) << c.script;
    // Six frames reach 1.5 s, which is past each event and each hold in the table, so nothing may
    // be left to play.
    EXPECT_TRUE(dev.Finished()) << c.script;
  }
}

TEST_F(InputScriptPlay, EventsAreDueOnTheRealClockDespiteRounding) {
  // The later event stands first in the script, so this also shows that an event need not wait for
  // the lines above it.
  Play("1 action Menu\n0.5 engine-button Fire1");
  // 0 means the press was not seen. Event times are met with a small tolerance: 0.5 s is frame 30
  // and 1 s is frame 60. A strict comparison could miss a clock just under the mark and play the
  // event one frame late.
  int menuFrame = 0, fireFrame = 0;
  for (int frame = 1; frame <= 70; ++frame) {
    Frame(1.0 / 60.0);  // the summed clock is a hair off 0.5 and 1.0
    if (input.GetPlayer(0).ActionDown("Menu")) menuFrame = frame;
    if (input.Engine().ButtonDown("Fire1")) fireFrame = frame;
  }
  EXPECT_EQ(fireFrame, 30);
  EXPECT_EQ(menuFrame, 60);
}

TEST_F(InputScriptPlay, AxisKeepsItsValueOrReturnsToZeroAfterDur) {
  struct Case {
    const char* script;
    std::vector<float> raw;  // Horizontal per frame at 4 fps
  };
  // A later value for the same axis replaces the earlier one along with its pending return to
  // zero. In the fourth row both events fall in the frame at 0.25; the first would have gone back
  // to zero at 0.5, but the second has no DUR, so 0.5 stays. In the fifth the second lasts until
  // 0.25 + 0.5 = 0.75, and the third frame reads 0.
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
  // The scripted value joins the sum of the bound inputs before the clamp: 0.5 + 1 is cut to 1,
  // and with the opposite key 0.5 - 1 gives -0.5.
  Play("0 axis Vertical 0.5");
  input.GetDevices().SetKey("UpArrow", true);
  Frame(0.25);
  EXPECT_EQ(input.GetPlayer(0).AxisRaw("Vertical"), 1.f);
  input.GetDevices().SetKey("UpArrow", false);
  input.GetDevices().SetKey("DownArrow", true);
  Frame(0.25);
  EXPECT_EQ(input.GetPlayer(0).AxisRaw("Vertical"), -0.5f);
}

TEST_F(InputScriptPlay, EngineInputMouseAndPosition) {
  Play("0 engine-axis Vertical -1\n"
       "0 mouse-move 320 200\n"
       "0.25 mouse 0 0.25\n"
       "0.5 engine-button Cancel");
  // The frame at 0.25 plays the events at 0 and the mouse press at 0.25 together. The press lasts
  // until 0.5, so the next frame shows it going up.
  Frame(0.25);
  EXPECT_EQ(input.Engine().AxisRaw("Vertical"), -1.f);
  EXPECT_EQ(input.GetPlayer(0).AxisRaw("Vertical"), 0.f);  // the two paths are separate
  EXPECT_EQ(input.Engine().MousePosition(), glm::vec2(320.f, 200.f));
  EXPECT_TRUE(input.Engine().MouseButtonDown(0));
  EXPECT_TRUE(input.Engine().ButtonDown("Fire1"));  // mouse 0 is bound to Fire1
  Frame(0.25);
  EXPECT_TRUE(input.Engine().MouseButtonUp(0));
  EXPECT_TRUE(input.Engine().ButtonDown("Cancel"));
  // The script drove the engine's button Cancel. The player's UICancel belongs to the other path
  // and must not react, although both serve to cancel.
  EXPECT_FALSE(input.GetPlayer(0).ActionHeld("UICancel"));
}

TEST_F(InputScriptPlay, TouchPhases) {
  Play("0 touch Began 10 20\n"
       "0.5 touch Moved 30 20\n"
       "0.5 touch began 100 100 2   # a second finger\n"
       "1 touch Ended 30 25\n"
       "1 touch Cancelled 100 100 2");
  // Describes the touch at index 0, the first finger; `count` takes in the second finger as well.
  // Script lines with no FINGER use finger 0.
  struct Expect {
    int count;
    TouchPhase phase;
    glm::vec2 position, delta;
  };
  // The delta is measured from the position in the sample before: 30 - 10 = 20 in x, later 25 - 20
  // = 5 in y. At 1 s one finger ends and the other is cancelled, yet both still count in that
  // frame, so their last phase can be read; they are gone at 1.25 s.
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
    // With no touches there is nothing at index 0 to compare, and asking for it would log an error
    // and break the check at the end.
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
  // The second finger has id 2 but sits at index 1: GetTouch takes a position in the list, not a
  // finger id. Finger 0 gets no end in this script, so one touch is left at the end.
  Play("0 touch Began 1 1\n0.5 touch Began 100 100 2\n0.75 touch Cancelled 100 100 2");
  Frame(0.25);
  Frame(0.25);
  ASSERT_EQ(input.Engine().TouchCount(), 2);
  EXPECT_EQ(input.Engine().GetTouch(1).fingerId, 2);
  EXPECT_EQ(input.Engine().GetTouch(1).phase, TouchPhase::Began);
  EXPECT_EQ(input.Engine().GetTouch(0).phase, TouchPhase::Stationary);
  Frame(0.25);
  EXPECT_EQ(input.Engine().GetTouch(1).phase, TouchPhase::Cancelled);
  Frame(0.25);
  EXPECT_EQ(input.Engine().TouchCount(), 1);
}

TEST_F(InputScriptPlay, TypedTextLastsOneFrame) {
  // Text without quotes keeps the spaces inside it, but loses the comment and the spaces before
  // it. Inside quotes a # is plain text and \" stands for a quote.
  Play("0 text hello   world  # not typed\n"
       "0.5 text \"a # b \\\"c\\\"\"\n");
  Frame(0.25);
  EXPECT_EQ(input.Engine().TypedText(), "hello   world");
  // No key is set in this test: typed text alone makes AnyKeyDown true, and only in the frame that
  // carries it.
  EXPECT_TRUE(input.Engine().AnyKeyDown());
  Frame(0.25);
  EXPECT_EQ(input.Engine().TypedText(), "a # b \"c\"");
  Frame(0.25);
  EXPECT_EQ(input.Engine().TypedText(), "");
  EXPECT_FALSE(input.Engine().AnyKeyDown());
}

// ---------------------------------------------------------------- scripts: hooks and order

TEST_F(InputScriptPlay, HooksGetCallSetAndRunWithQuotedArgs) {
  // The last dot splits component from operation, so My.Component.InvokeOnHit gives My.Component
  // and InvokeOnHit. The empty quoted argument must arrive as an argument and not be dropped. The
  // event at 0.25 is due in the first frame, since a time equal to the clock counts as reached.
  Play("0 call \"Menus/Ingame Menu\" Whackalogic.StartGame \"hello world\" 3 \"\"\n"
       "0 set global 30 6\n"
       "0 set local 2 \"two words\"\n"
       "0.25 run \"gameover list\"\n"
       "0.5 call Cabinet My.Component.InvokeOnHit\n");
  Frame(0.25);
  // ASSERT rather than EXPECT, as the lines below index into the vector and would read past its
  // end if calls were lacking.
  ASSERT_EQ(hooks.calls.size(), 4u);
  EXPECT_EQ(hooks.calls[0], "call [Menus/Ingame Menu] [Whackalogic] [StartGame] [hello world] [3] []");
  EXPECT_EQ(hooks.calls[1], "set global 30 [6]");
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
  // The clock must go back to 0 before the second run. Left at 0.25, the first frame would be at
  // 0.375 and all three events would be due at once again.
  realTime = 0.0;
  Play(script);
  Frame(0.125);  // A and C due, B a frame later
  Frame(0.125);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"run [A]", "run [C]", "run [B]"}));
}

TEST_F(InputScriptPlay, UnknownActionIsCheckedAndSkipped) {
  InputScript script;
  ASSERT_EQ(ParseProblems("# comment\n\n0 action Jump\n0 axis Horizontal 1", "s.txt", script), "");
  engine::Diagnostics problems;
  // Checking names collects its problem apart from the log, so the one error counted at the end
  // comes from playing the script.
  EXPECT_FALSE(script.CheckNames(input, problems));
  EXPECT_EQ(problems.Text(), "s.txt: 3:10: unknown action \"Jump\" (not in the bindings)");
  device.emplace(std::move(script));
  // Playing skips only the bad line: the axis event after it, due in the same frame, must still
  // take effect.
  Frame(0.25);
  EXPECT_TRUE(engine::Log::Contains("s.txt: 3:10: unknown action \"Jump\"; the line is skipped"));
  EXPECT_EQ(input.GetPlayer(0).AxisRaw("Horizontal"), 1.f);
  EXPECT_EQ(ErrorCount(), 1);
}

// ---------------------------------------------------------------- scripts: parse errors

TEST(InputScriptParse, AcceptsCommentsBlankLinesQuotesAndCrLf) {
  InputScript script;
  // Lines may end in CR LF, start with spaces or a tab, and be blank. A # inside quotes belongs to
  // the argument, so "a#b" arrives whole.
  ASSERT_EQ(ParseProblems("  # header\r\n\r\n1.5 key escape 0.25 # pause\r\n\t2 run \"a#b\"\r\n", "ok.txt", script), "");
  ASSERT_EQ(script.Events().size(), 2u);
  const input::ScriptEvent& key = script.Events()[0];
  EXPECT_EQ(key.line, 3);
  EXPECT_EQ(key.verb, input::ScriptVerb::Key);
  EXPECT_EQ(key.name, "Escape");  // canonical name
  EXPECT_DOUBLE_EQ(key.time, 1.5);
  // value_or(-1) makes the check fail, rather than throw, if the duration was not read.
  EXPECT_DOUBLE_EQ(key.duration.value_or(-1), 0.25);
  EXPECT_EQ(script.Events()[1].name, "a#b");
  EXPECT_EQ(script.FileName(), "ok.txt");
}

TEST(InputScriptParse, ErrorsNameTheFileAndLine) {
  struct Case {
    const char* script;
    const char* line;  // "LINE:" of the place
    const char* message;
  };
  // Numbers are checked for sense as well as form: "nan" is refused as a time, and a frame rate
  // must lie from 1 to 10000. The last row shows that quotes are for arguments, not for the verb,
  // and that good lines before a bad one do not save the script.
  const Case cases[] = {
      {"0 jump Menu", "1:", "unknown verb \"jump\" (expected one of action, axis,"},
      {"# c\n\n0.5 axis Horizontal abc", "3:", "bad VALUE \"abc\": expected a number"},
      {"x action Menu", "1:", "bad TIME \"x\": expected seconds, 0 or more"},
      {"-1 action Menu", "1:", "bad TIME \"-1\""},
      {"nan action Menu", "1:", "bad TIME \"nan\""},
      {"1", "1:", "missing VERB after the time"},
      {"0 action", "1:", "missing argument: usage is TIME action NAME [DUR]"},
      {"0 action Menu 1 2", "1:", "too many arguments: usage is TIME action NAME [DUR]"},
      {"0 action Menu -1", "1:", "bad DUR \"-1\""},
      {"0 action Menu soon", "1:", "bad DUR \"soon\""},
      {"0 axis Horizontal", "1:", "missing argument: usage is TIME axis NAME VALUE [DUR]"},
      {"0 key Nope", "1:", "unknown key \"Nope\""},
      {"0 mouse 3", "1:", "bad BUTTON \"3\": expected 0, 1 or 2"},
      {"0 mouse-move 1", "1:", "missing argument"},
      {"0 touch Press 1 2", "1:", "unknown touch PHASE \"Press\""},
      {"0 touch Began 1 2 -1", "1:", "bad FINGER \"-1\""},
      {"0 touch Began 1 y", "1:", "bad Y \"y\""},
      {"0 text", "1:", "missing argument: usage is TIME text CHARS"},
      {"0 text \"\"", "1:", "the text is empty"},
      {"0 text \"abc", "1:", "a double quote is not closed"},
      {"0 run \"a\"b", "1:", "a closing double quote must be followed by a space"},
      {"0 run a\"b\"", "1:", "a double quote may only start an argument"},
      {"0 run", "1:", "missing argument: usage is TIME run ACTION_LIST"},
      {"0 run a b", "1:", "too many arguments"},
      {"0 call Obj NoDot", "1:", "bad \"NoDot\": expected COMPONENT.OPERATION"},
      {"0 call Obj Comp.", "1:", "bad \"Comp.\""},
      {"0 call Obj", "1:", "missing argument"},
      {"0 set global x 1", "1:", "bad ID \"x\""},
      {"0 set world 1 1", "1:", "bad \"world\": expected global or local"},
      {"0 set global 1", "1:", "missing argument"},
      {"0 gamepad Z", "1:", "unknown gamepad button \"Z\""},
      {"0 gamepad-axis LeftX", "1:", "missing argument"},
      {"0 fps 1e-20", "1:", "bad F \"1e-20\": frames per second from 1 to 10000"},
      {"0 fps 10001", "1:", "bad F \"10001\""},
      {"0 action Menu\n1 action Menu\n2 \"action\" Menu", "3:", "unknown verb \"action\""},
  };
  for (const Case& c : cases) {
    InputScript script;
    // The script is filled with a good parse first, so that a failed parse into the same object
    // can be shown to leave the old content, file name included, in place.
    ASSERT_EQ(ParseProblems("0 run kept", "keep.txt", script), "");
    engine::Diagnostics problems;
    EXPECT_FALSE(InputScript::Parse(c.script, "in.txt", script, problems));
    // One faulty line must give one problem, not a trail of others that follow from it; the ASSERT
    // also guards the front() below.
    ASSERT_EQ(problems.size(), 1u) << c.script;
    const engine::Diagnostic& d = problems.front();
    EXPECT_EQ(d.file, "in.txt");
    EXPECT_EQ(d.place.rfind(c.line, 0), 0u) << c.script << "\n  gave: " << d.Text();
    EXPECT_EQ(d.message.rfind(c.message, 0), 0u) << c.script << "\n  gave: " << d.Text();
    EXPECT_EQ(script.FileName(), "keep.txt") << "changed despite the error: " << c.script;
  }
}

TEST(InputScriptParse, ProblemsPointAtTheLineAndColumn) {
  // The column is that of the argument at fault, counted from 1: in "0.5 axis Horizontal abc" the
  // value starts at 21. With too many arguments the place is the verb, column 3, and an open quote
  // is reported where it starts.
  const std::pair<const char*, const char*> cases[] = {
      {"0 jump Menu", "in.txt: 1:3: unknown verb"},
      {"# c\n\n0.5 axis Horizontal abc", "in.txt: 3:21: bad VALUE"},
      {"0 touch Began 1 2 -1", "in.txt: 1:19: bad FINGER"},
      {"x action Menu", "in.txt: 1:1: bad TIME"},
      {"0 text \"abc", "in.txt: 1:8: a double quote is not closed"},
      {"0 action Menu 1 2", "in.txt: 1:3: too many arguments"},
      {"0 set global x 1", "in.txt: 1:14: bad ID"},
  };
  for (const auto& [script, expected] : cases) {
    InputScript parsed;
    const std::string problems = ParseProblems(script, "in.txt", parsed);
    EXPECT_EQ(problems.rfind(expected, 0), 0u) << script << "\n  gave: " << problems;
  }
}

TEST(InputScriptParse, LoadNamesAMissingFileAndWhatIsNotAFile) {
  // The paths assume a Unix-like system, where /tmp is a directory and /dev/zero a device that
  // gives bytes without end.
  const std::pair<const char*, const char*> cases[] = {
      {"/nonexistent/in.txt", "/nonexistent/in.txt: no such file"},
      // Not an empty script, and no endless read.
      {"/tmp", "/tmp: is a directory, not a file"},
      {"/dev/zero", "/dev/zero: is a device, not a file"},
  };
  for (const auto& [path, expected] : cases) {
    InputScript script;
    engine::Diagnostics problems;
    EXPECT_FALSE(InputScript::Load(path, script, problems));
    EXPECT_EQ(problems.Text(), expected);
  }
}

TEST(InputScriptParse, GarbageNeverCrashesParserOrPlayer) {
  // Hand-picked lines at the limits: lone quotes and backslashes, numbers too large for their
  // type, control bytes and text that is not ASCII. The string with a NUL is given its length of
  // 10, since a plain literal would stop at the NUL.
  std::vector<std::string> lines = {
      "", "#", "\"", "\"\"", "0", "0 \"", "0 action \"\"", "0 action \\", "1e309 action Menu",
      "0 axis Horizontal 1e40", "0 axis Horizontal inf", "00000 action Menu 0", "0 text \"\\\\\"",
      "0 touch Began 1e30 -1e30 2147483647", "0 set local 99999999999 1", "+0 run +", "0 call \"\" A.B",
      "0 mouse 0 1e300", std::string("0 text \0\x01\xff", 10), "0 key \xc3\xa9", "   \t  ", "0 run a # b \"",
  };
  std::mt19937 rng(12345);  // fixed seed: the same garbage every run
  const std::string alphabet = "0123456789 .-+e\"#\\\tabcxyzAMNU:";
  for (int i = 0; i < 400; ++i) {
    std::string line;
    const int n = int(rng() % 24);
    for (int k = 0; k < n; ++k) line += alphabet[rng() % alphabet.size()];
    // Purely random text would mostly fail at the time or the verb. Every second line therefore
    // starts with a good time from 0 to 2 and a verb, action and touch in turn, so that the
    // garbage reaches the argument checks.
    if (i % 2 == 0) line = fmt::format("{} {} ", rng() % 3, i % 4 == 0 ? "action" : "touch") + line;
    lines.push_back(line);
  }
  int accepted = 0;
  for (const std::string& line : lines) {
    InputScript script;
    const std::string error = ParseProblems(line, "fuzz.txt", script);
    if (!error.empty()) {
      EXPECT_EQ(error.rfind("fuzz.txt: 1:", 0), 0u) << error;
      continue;
    }
    ++accepted;
    InputSystem system;
    RecordingHooks hooks;
    ScriptedDevice dev(std::move(script));
    // Twelve frames of 0.25 s reach 3 s, past the times 0 to 2 of the generated prefixes, so those
    // events are played and not just parsed.
    for (int f = 1; f <= 12; ++f) {
      dev.Apply(f * 0.25, system, hooks);
      system.BeginFrame(0.25);
      const float raw = system.GetPlayer(0).AxisRaw("Horizontal");
      // Written as two comparisons that must both hold, so a NaN fails too.
      EXPECT_TRUE(raw >= -1.f && raw <= 1.f);
    }
  }
  // Makes sure the player was exercised at all: if the parser refused nearly everything, the loop
  // above would prove little.
  EXPECT_GT(accepted, 5);
  // This test has no fixture to clear the log, and playing garbage can leave errors in it.
  engine::Log::Clear();
}

}  // namespace
