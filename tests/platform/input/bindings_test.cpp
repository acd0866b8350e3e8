// Bindings: the defaults, device inputs reaching actions and axes, binding
// files loaded, reloaded and refused with their place.
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/engine/core/diagnostics.h"
#include "platform/engine/core/log.h"
#include "platform/input/bindings.h"
#include "platform/input/input_system.h"
#include "tests/platform/input/input_fixture.h"

namespace {

using input::InputSystem;
using input_testing::InputFixture;
using nlohmann::json;

using InputBindings = InputFixture;

// The problems of loading bindings, printed; "" when they loaded.
std::string BindingProblems(InputSystem& input, const json& doc, std::string_view file, std::string_view at = "") {
  // The problems come back as text so a test can compare them whole, with "" meaning that the
  // document was applied. at is the place of the document within a larger file and is put before
  // each reported path.
  engine::Diagnostics problems;
  input.LoadBindings(doc, file, problems, at);
  return problems.Text();
}
std::string BindingFileProblems(InputSystem& input, const std::string& path) {
  engine::Diagnostics problems;
  input.LoadBindingsFile(path, problems);
  return problems.Text();
}

// ---------------------------------------------------------------- bindings

TEST_F(InputBindings, DefaultsCoverEveryNamedActionAndAxis) {
  // These names are asked of both the player and the engine side, so a default missing from either
  // one fails.
  const char* actions[] = {"InteractionA", "InteractionB", "UISubmit", "UICancel", "Menu", "Sparkle",
                           "Item0", "Item1", "Item2", "DialogueOption1", "DialogueOption2"};
  const char* axes[] = {"Horizontal", "Vertical", "UIHorizontal"};
  for (const char* a : actions) {
    EXPECT_TRUE(input.GetPlayer(0).HasAction(a)) << a;
    EXPECT_TRUE(input.Engine().HasButton(a)) << a;
  }
  for (const char* a : axes) {
    EXPECT_TRUE(input.GetPlayer(0).HasAxis(a)) << a;
    EXPECT_TRUE(input.Engine().HasAxis(a)) << a;
  }
  // These three are checked on the engine side alone.
  for (const char* b : {"Submit", "Cancel", "Fire1"}) EXPECT_TRUE(input.Engine().HasButton(b)) << b;
}

TEST_F(InputBindings, DeviceInputsReachActionsAndAxes) {
  // press is a plain function pointer, so its lambda captures nothing and acts only on the devices
  // passed in.
  struct Case {
    const char* what;
    void (*press)(input::Devices&);
    const char* action;  // held afterwards, or null
    const char* axis;    // raw value afterwards, or null
    float raw;
  };
  // Each pressed key adds 1 or -1 to its axis. D and RightArrow make 2, cut to 1; W and S make 0.
  // A stick at 0.05 lies within the dead zone and reads 0, while -0.8 passes through unchanged and
  // also counts as a press of DialogueOption1.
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
    // A new system for each case, so no key or stick from the case before is still held.
    InputSystem fresh;
    c.press(fresh.GetDevices());
    // Device changes reach actions and axes when a frame begins, so the checks have to come after
    // this.
    fresh.BeginFrame(0.1);
    if (c.action) {
      EXPECT_TRUE(fresh.GetPlayer(0).ActionDown(c.action)) << c.what;
    }
    if (c.axis) {
      EXPECT_FLOAT_EQ(fresh.GetPlayer(0).AxisRaw(c.axis), c.raw) << c.what;
    }
  }
}

TEST_F(InputBindings, LoadedFileBindsAKeyAndAnAxisDirection) {
  // Lean is a new axis, and Sparkle refers to its positive side, so pressing L also holds Sparkle.
  // The list given for Sparkle replaces its default keys rather than adding to them.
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
  // G is let go and L pressed before the same frame. Sparkle passes from one input to the other,
  // and since one of them is down in each frame it reports no release.
  input.GetDevices().SetKey("G", false);
  input.GetDevices().SetKey("L", true);
  input.BeginFrame(0.1);
  EXPECT_TRUE(p.ActionHeld("Sparkle"));  // through the axis, no release in between
  EXPECT_FALSE(p.ActionUp("Sparkle"));
  EXPECT_FLOAT_EQ(p.Axis("Lean"), 1.f);  // rate 10/s for 0.1 s
  EXPECT_TRUE(p.HasAction("Menu"));      // untouched names keep their defaults
  // Goes back to the defaults, so the axis that only the file brought in is gone. The player
  // reference taken earlier stays in use.
  input.ResetBindings();
  EXPECT_FALSE(p.HasAxis("Lean"));
}

TEST_F(InputBindings, ReloadKeepsStateSoNothingFakesAPress) {
  input.GetDevices().SetKey("Escape", true);
  input.BeginFrame(0.1);
  ASSERT_TRUE(input.GetPlayer(0).ActionDown("Menu"));
  // The document changes only Item0, but it is applied while Escape is down. If the reload forgot
  // held actions, the next frame would see Menu as newly pressed.
  ASSERT_EQ(BindingProblems(input, json::parse(R"({"player":{"actions":{"Item0":[]}}})"), "x.json"), "");
  input.BeginFrame(0.1);
  EXPECT_TRUE(input.GetPlayer(0).ActionHeld("Menu"));
  EXPECT_FALSE(input.GetPlayer(0).ActionDown("Menu"));
}

TEST_F(InputBindings, BadFilesAreRefusedWithThePlace) {
  struct Case {
    const char* doc;
    const char* message;
  };
  // Each message is looked for as a part of the error, so a row can give just the words that
  // matter. The rows go from the top of the document down to single inputs, axis fields and the
  // engine section.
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
    // All rows share one input system. That works only because a refused document changes nothing,
    // which the comparison with this copy checks for each row.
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
  // The player section of mixed would have emptied Menu. Escape still holding Menu shows that it
  // was dropped along with the bad engine section.
  input.GetDevices().SetKey("Escape", true);
  input.BeginFrame(0.1);
  EXPECT_TRUE(input.GetPlayer(0).ActionHeld("Menu"));
}

TEST_F(InputBindings, FileVariantReportsUnreadableFiles) {
  EXPECT_EQ(BindingFileProblems(input, "/nonexistent/bindings.json"), "/nonexistent/bindings.json: no such file");
  const std::string path = ::testing::TempDir() + "vq_bad_bindings.json";
  std::ofstream(path) << "{ \"player\": { // a comment is fine\n \"actions\": { \"Menu\": [ } } }";
  const std::string error = BindingFileProblems(input, path);
  EXPECT_EQ(error.rfind(path + ": 2:", 0), 0u) << error;
  EXPECT_NE(error.find("malformed JSON"), std::string::npos) << error;
  // A number no double holds is a bad value with its place, not an escaping error.
  std::ofstream(path, std::ios::trunc) << "{\"player\": {\"axes\": {\"Horizontal\": {\"gravity\": 1e400}}}}";
  // Column 48 is where 1e400 starts on the file's only line.
  EXPECT_EQ(BindingFileProblems(input, path), path + ": 1:48: malformed JSON: number overflow parsing '1e400'");
}

// Keeps the shipped file and the built-in defaults the same, so a change to one has to be made in
// the other too.
TEST(InputBindingsFile, SceneDataFileMatchesTheBuiltInDefaults) {
  const std::string path = std::string(VQ_SOURCE_DIR) + "/scenes/input/bindings.json";
  InputSystem system;
  ASSERT_EQ(BindingFileProblems(system, path), "");
  EXPECT_TRUE(system.CurrentBindings() == input::DefaultBindings());
  std::ifstream file(path);
  // Compares the JSON itself as well, which also catches a difference that would load to equal
  // bindings. The last argument lets the file hold comments.
  EXPECT_EQ(json::parse(file, nullptr, true, true), input::DefaultBindingsJson());
}

}  // namespace
