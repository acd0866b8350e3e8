#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/render_command.h"
#include "app/report.h"
#include "app/runner.h"

namespace {

namespace fs = std::filesystem;

std::string lastError, lastOutput;

int RunCli(std::vector<std::string> args) {
  args.insert(args.begin(), "vellquarin");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int rc = app::Main(int(argv.size()), argv.data());
  lastOutput = testing::internal::GetCapturedStdout();
  lastError = testing::internal::GetCapturedStderr();
  return rc;
}

class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vq_runner_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Runs without --data-dir keep their saves here, never in a home folder other runs share.
    ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  static std::string Read(const fs::path& p) {
    std::stringstream s;
    s << std::ifstream(p).rdbuf();
    return s.str();
  }
  fs::path dir;
};

const std::string kDemo = std::string(VQ_SOURCE_DIR) + "/scenes/walkway/game.json";
const std::string kDemoInput = std::string(VQ_SOURCE_DIR) + "/scenes/walkway/walk.input";

TEST_F(Runner, SameSeedAndScriptGiveTheSameReport) {
  const std::string a = (dir / "a.json").string(), b = (dir / "b.json").string();
  ASSERT_EQ(RunCli({"run", kDemo, "--input", kDemoInput, "--seed", "3", "--report", a}), 0) << lastError;
  ASSERT_EQ(RunCli({"run", kDemo, "--input", kDemoInput, "--seed", "3", "--report", b}), 0) << lastError;
  EXPECT_EQ(Read(a), Read(b));
  const auto report = nlohmann::json::parse(Read(a));
  for (const char* key : {"frames", "time", "scene", "gameState", "timeScale", "globals", "locals", "log"})
    EXPECT_TRUE(report.contains(key)) << key;
  EXPECT_EQ(report["frames"], 600);
  EXPECT_EQ(report["scene"], "Walkway");
  EXPECT_EQ(report["gameState"], "Normal");
  EXPECT_EQ(report["globals"]["1"], 4);  // four arrivals, by action, key and call
  EXPECT_EQ(report["globals"]["2"], true);
}

TEST_F(Runner, ShowcaseReportsWhatTheLibraryComponentsDid) {
  const std::string out = (dir / "r.json").string();
  const std::string scene = std::string(VQ_SOURCE_DIR) + "/scenes/library/showcase.scene.json";
  ASSERT_EQ(RunCli({"run", scene, "--seconds", "4", "--report", out}), 0) << lastError;
  const auto report = nlohmann::json::parse(Read(out));
  std::map<std::string, nlohmann::json> byPath;
  for (const auto& o : report["objects"]) byPath[o["path"]] = o;
  // The crate fell through the pad onto the floor; its shadow followed.
  EXPECT_NEAR(byPath["Crate"]["position"][1].get<double>(), -2.0, 0.05);
  EXPECT_NEAR(byPath["Shadow"]["position"][1].get<double>(), byPath["Crate"]["position"][1].get<double>() - 0.3, 1e-4);
  // Crossing the pad started the ghost's fade, down to its floor.
  EXPECT_TRUE(byPath["Ghost"]["components"]["FadeGhost"]["fading"].get<bool>());
  EXPECT_NEAR(byPath["Ghost"]["components"]["SpriteRenderer"]["color"][3].get<double>(), 0.25, 1e-6);
  const double lantern = byPath["Lantern"]["components"]["SpriteRenderer"]["color"][3].get<double>();
  EXPECT_GE(lantern, 0.2);
  EXPECT_LE(lantern, 1.0);
}

TEST_F(Runner, DemoPlaysTheChoiceAndAWholeCabinetGame) {
  const std::string game = std::string(VQ_SOURCE_DIR) + "/scenes/demo/game.json";
  const std::string script = std::string(VQ_SOURCE_DIR) + "/scenes/demo/play.input";
  const std::string a = (dir / "a.json").string(), b = (dir / "b.json").string();
  // Each run on a fresh data folder: the script plays a first launch (the language menu shows).
  for (const std::string& out : {a, b})
    ASSERT_EQ(RunCli({"run", game, "--input", script, "--seconds", "28", "--seed", "1", "--report", out, "--data-dir",
                      out + ".data"}),
              0)
        << lastError;
  EXPECT_EQ(Read(a), Read(b));
  const auto report = nlohmann::json::parse(Read(a));
  EXPECT_EQ(report["scene"], "Arcade");
  EXPECT_EQ(report["globals"]["90"], true);  // a choice was made ...
  EXPECT_EQ(report["globals"]["91"], true);  // ... the right-hand one
  int hits = 0, misses = 0;
  bool over = false;
  for (const auto& line : report["log"]) {
    hits += line["text"] == "Hit!";
    misses += line["text"] == "Miss.";
    over = over || line["text"].get<std::string>().rfind("Game over", 0) == 0;
  }
  EXPECT_TRUE(over);
  EXPECT_GT(hits, 0);
  EXPECT_EQ(report["locals"]["2"], hits - misses);  // the cabinet's result: hits minus misses
  EXPECT_GE(hits, 7) << "a good game: most of the nine foxes hit";
  EXPECT_LE(misses, 1);
  // What was said, the shader floats the choice set, the settings, rotations and animator states.
  ASSERT_FALSE(report["speech"].empty());
  for (const char* key : {"frame", "time", "speaker", "lineID", "language", "text", "skipped"})
    EXPECT_TRUE(report["speech"][0].contains(key)) << key;
  EXPECT_EQ(report["speech"][0]["language"], "English");
  EXPECT_TRUE(report["shaderFloats"].is_object());
  EXPECT_TRUE(report["settings"].contains("allowSpeechSkipping")) << report["settings"].dump();
  bool animated = false;
  for (const auto& o : report["objects"]) {
    EXPECT_EQ(o["rotation"].size(), 3u);
    if (!o.contains("state") || !o["state"].contains("Animator")) continue;
    animated = true;
    EXPECT_FALSE(o["state"]["Animator"]["layers"][0]["state"].get<std::string>().empty()) << o.dump();
    EXPECT_TRUE(o["state"]["Animator"]["layers"][0].contains("normalizedTime"));
    EXPECT_TRUE(o["state"]["Animator"]["parameters"].is_object());
  }
  EXPECT_TRUE(animated);
  // The cabinet's run-time state is listed under it.
  bool listed = false;
  for (const auto& o : report["objects"]) {
    if (!o.contains("state") || !o["state"].contains("Whackalogic")) continue;
    listed = true;
    const auto& state = o["state"]["Whackalogic"];
    EXPECT_EQ(state["score"], hits - misses);
    EXPECT_EQ(state["playing"], false);  // the game is over
    for (const char* key : {"foxesShown", "canHit", "hardMode"}) EXPECT_TRUE(state.contains(key)) << key;
  }
  EXPECT_TRUE(listed);
}

TEST_F(Runner, DemoHasAPoorGameToo) {
  const std::string game = std::string(VQ_SOURCE_DIR) + "/scenes/demo/game.json";
  const std::string script = std::string(VQ_SOURCE_DIR) + "/scenes/demo/play_poor.input";
  const std::string out = (dir / "r.json").string();
  ASSERT_EQ(RunCli({"run", game, "--input", script, "--seconds", "45", "--seed", "1", "--report", out, "--data-dir",
                    (dir / "data").string()}),
            0)
      << lastError;
  const auto report = nlohmann::json::parse(Read(out));
  EXPECT_EQ(report["scene"], "Arcade");
  EXPECT_LT(report["locals"]["2"].get<int>(), 0) << "more misses than hits";
}

TEST_F(Runner, ComponentReferenceShowsFieldsOperationsAndWhatATypeUses) {
  ASSERT_EQ(RunCli({"components", "Whackalogic"}), 0) << lastError;
  for (const char* part : {"Whackalogic (component, game: minigames; src/minigames/whackafox/whackalogic.cpp)",
                           "_foxHitDisappearSpeed : float = 0.05",  // the type, the default ...
                           "// seconds a hit fox takes to sink",     // ... and the header's comment
                           "hitter : object path (with ActionList)", "operations:\n  StartGame()\n  Hit()\n  Miss()",
                           "reads global variable 30: tickets", "needs local variable 1: the hole",
                           "needs local variable 2: written at game over", "run-time state (in reports):\n  score"})
    EXPECT_NE(lastOutput.find(part), std::string::npos) << part << "\n" << lastOutput;
  ASSERT_EQ(RunCli({"components"}), 0) << lastError;
  EXPECT_NE(lastOutput.find("game: minigames:\n"), std::string::npos);
  EXPECT_NE(lastOutput.find("  Whackalogic "), std::string::npos);
  EXPECT_EQ(lastOutput.find("EnablerTestCounter"), std::string::npos) << "types registered by tests stay out";
  EXPECT_EQ(RunCli({"components", "Whackalogix"}), 2);
  EXPECT_NE(lastError.find("no registered type 'Whackalogix'"), std::string::npos) << lastError;
}

TEST_F(Runner, CommittedComponentReferenceIsUpToDate) {
  ASSERT_EQ(RunCli({"components", "--markdown"}), 0) << lastError;
  EXPECT_TRUE(lastOutput == Read(std::string(VQ_SOURCE_DIR) + "/docs/components.md"))
      << "docs/components.md is out of date: cmake --build --preset default --target components-doc";
}

TEST_F(Runner, SavesAndPreferencesSurviveARestart) {
  const std::string game = std::string(VQ_SOURCE_DIR) + "/scenes/demo/game.json";
  const std::string first = std::string(VQ_SOURCE_DIR) + "/scenes/demo/first_launch.input";
  const std::string second = std::string(VQ_SOURCE_DIR) + "/scenes/demo/second_launch.input";
  const std::string data = (dir / "data").string();
  const std::string out = (dir / "r.json").string();
  auto objects = [](const nlohmann::json& report) {
    std::map<std::string, nlohmann::json> byPath;
    for (const auto& o : report["objects"]) byPath[o["path"]] = o;
    return byPath;
  };
  // First launch: the language menu shows; the script saves into slot 2 and returns to the title.
  ASSERT_EQ(RunCli({"run", game, "--seconds", "0.3", "--data-dir", data, "--report", out}), 0) << lastError;
  EXPECT_TRUE(objects(nlohmann::json::parse(Read(out)))["FirstLaunch/LanguageSelect"]["active"].get<bool>());
  fs::remove_all(data);
  ASSERT_EQ(RunCli({"run", game, "--input", first, "--seconds", "10", "--data-dir", data, "--report", out}), 0) << lastError;
  auto report = nlohmann::json::parse(Read(out));
  EXPECT_EQ(report["scene"], "Mainmenu");
  EXPECT_TRUE(fs::exists(dir / "data" / "saves" / "Vellquarin_2.save"));
  EXPECT_TRUE(fs::exists(dir / "data" / "saves" / "Vellquarin_2.png"));
  // Second launch: no language menu, Continue shows, slot 2 comes back with what was saved.
  ASSERT_EQ(RunCli({"run", game, "--seconds", "0.3", "--data-dir", data, "--report", out}), 0) << lastError;
  auto title = objects(nlohmann::json::parse(Read(out)));
  EXPECT_FALSE(title["FirstLaunch/LanguageSelect"]["active"].get<bool>());
  EXPECT_TRUE(title["Buttons/B_Continue"]["active"].get<bool>());
  ASSERT_EQ(RunCli({"run", game, "--input", second, "--seconds", "4", "--data-dir", data, "--report", out}), 0) << lastError;
  report = nlohmann::json::parse(Read(out));
  EXPECT_EQ(report["scene"], "Meadow");
  EXPECT_EQ(report["globals"]["36"], "Which way did the fox go?");
}

TEST_F(Runner, FramesAndFpsSetTheLength) {
  const std::string out = (dir / "r.json").string();
  ASSERT_EQ(RunCli({"run", kDemo, "--frames", "25", "--fps", "50", "--report", out}), 0) << lastError;
  const auto report = nlohmann::json::parse(Read(out));
  EXPECT_EQ(report["frames"], 25);
  EXPECT_NEAR(report["time"].get<double>(), 0.5, 1e-9);
}

TEST_F(Runner, ScriptCanChangeTheFrameRateMidRun) {
  const std::string script = Write("fps.input", "0.5 fps 10\n");
  const std::string out = (dir / "r.json").string();
  ASSERT_EQ(RunCli({"run", kDemo, "--input", script, "--seconds", "2", "--report", out}), 0) << lastError;
  const auto report = nlohmann::json::parse(Read(out));
  EXPECT_EQ(report["frames"], 30 + 15);  // half a second at 60, then 1.5 s at 10
  EXPECT_NEAR(report["time"].get<double>(), 2.0, 1e-6);
}

TEST_F(Runner, LongRunsKeepTheFirstAndLastLogLinesAndCountTheRest) {
  // One line a frame from the sine breather.
  const std::string scene = Write("breathe.scene.json", R"({"objects": [{"name": "A", "components": [
      {"type": "SpriteSineBreather", "fields": {"_speed": 1, "_power": [1, 0]}}]}]})");
  const std::string out = (dir / "r.json").string();
  ASSERT_EQ(RunCli({"run", scene, "--frames", "50", "--log-first", "3", "--log-last", "2", "--report", out}), 0)
      << lastError;
  const auto report = nlohmann::json::parse(Read(out));
  ASSERT_EQ(report["log"].size(), 5u);
  EXPECT_EQ(report["logDropped"], 51 - 5);  // creation's line, then one a frame
  EXPECT_EQ(report["log"][2]["frame"], 2);
  EXPECT_EQ(report["log"][3]["frame"], 49);
  EXPECT_EQ(report["log"][4]["frame"], 50);

  ASSERT_EQ(RunCli({"run", scene, "--frames", "50", "--report", out}), 0) << lastError;
  EXPECT_FALSE(nlohmann::json::parse(Read(out)).contains("logDropped"));  // under the default bound
}

TEST_F(Runner, RefusesBadArgumentsAndFilesWithExitTwo) {
  const std::string unknownField =
      Write("unknown.scene.json", R"({"objects": [{"name": "A", "components": [{"type": "IntID", "fields": {"_idd": 1}}]}]})");
  const std::string malformed = Write("malformed.scene.json", R"({"objects": [)");
  const std::string badScript = Write("bad.input", "0.5 action InteractionA\nsoon jump\n");
  const std::string huge = Write("huge.scene.json", R"({"objects": [{"name": "A", "position": [1e400, 0]}]})");
  const std::string fifo = (dir / "pipe.json").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    std::string expected;  // in standard error
  };
  const std::vector<Case> cases = {
      {{"run"}, "TARGET"},
      {{"run", kDemo, "--fps", "0"}, "--fps must be from 1 to 10000"},
      {{"run", kDemo, "--fps", "1e-15"}, "--fps must be from 1 to 10000"},  // would hang the physics catch-up
      {{"run", kDemo, "--seconds", "86400", "--fps", "10000"}, "more than the 10000000 frames"},
      {{"run", kDemo, "--seed", "-1"}, "--seed \"-1\": expected a whole number from 0 to 18446744073709551615"},
      {{"run", kDemo, "--seed", "18446744073709551616"}, "--seed"},
      {{"run", kDemo, "--seed", "12345678901234567890123"}, "--seed"},
      {{"run", kDemo, "--data-dir", kDemo}, "is a regular file, not a folder"},
      {{"run", kDemo, "--report", dir.string()}, "is a directory, not a file"},
      {{"run", kDemo, "--input", dir.string()}, "is a directory, not a file"},  // was an empty script
      {{"run", kDemo, "--input", "/dev/zero"}, "/dev/zero: is a device, not a file"},  // was an endless read
      {{"run", fifo}, "is a FIFO (named pipe), not a file"},
      {{"check", dir.string()}, "game.json: no such file"},
      {{"frobnicate", kDemo}, "unknown command 'frobnicate'"},
      {{"run", kDemo, "--log-last", "-1"}, "--log-last"},
      {{"run", kDemo, "--log-first", "10000001"}, "--log-first"},
      {{"run", kDemo, "--seconds", "1", "--frames", "3"}, "excludes"},
      {{"run", kDemo, "--frames", "many"}, "frames"},
      {{"run", (dir / "nothing.json").string()}, "nothing.json: no such file"},
      {{"run", unknownField}, "unknown.scene.json: /objects/0/components/0/fields/_idd"},
      {{"run", malformed}, "malformed.scene.json: 1:"},
      {{"check", malformed}, "malformed JSON"},
      {{"check", huge}, "huge.scene.json: 1:41: malformed JSON: number overflow parsing '1e400'"},
      {{"run", kDemo, "--input", badScript}, "bad.input: 2:1: bad TIME"},
      {{"run", kDemo, "--input", (dir / "none.input").string()}, "none.input"},
      {{"launch", kDemo}, ""},
      {{"run", kDemo, "--scene", "Nowhere"}, "--scene: the game has no scene 'Nowhere'"},
      {{"run", kDemo, "--clock", "2026-13-01T10:00:00"}, "--clock: '2026-13-01T10:00:00' is not a date and time"},
      {{"run", kDemo, "--clock", "tomorrow"}, "--clock: 'tomorrow'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunCli(c.args), 2) << c.args.front() << " " << (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_NE(lastError.find(c.expected), std::string::npos) << lastError;
  }
}

TEST_F(Runner, PreferencesThatCannotBeReadAreKeptAsideAndTheRunStarts) {
  const fs::path data = dir / "data";
  fs::create_directories(data);
  const std::string bad = R"({"version": 1, "values": {"volume": {"type": "float", "value": 1e400}}})";
  Write("data/preferences.json", bad);
  ASSERT_EQ(RunCli({"run", kDemo, "--frames", "2", "--data-dir", data.string(), "--report", "-"}), 0) << lastError;
  EXPECT_EQ(Read(data / "preferences.json.corrupt-1"), bad);
}

TEST_F(Runner, TraceWritesTheChosenValuesEveryKFramesAsJsonLines) {
  const std::string trace = (dir / "t.jsonl").string();
  const std::string items =
      "timeScale, global:2,local:99,TOVELANDRA:position,TOVELANDRA:WaypointWalker._duration,"
      "TOVELANDRA:WaypointWalker.enabled,TOVELANDRA:localScale,Ghost,Ghost:WaypointWalker";
  ASSERT_EQ(RunCli({"run", kDemo, "--input", kDemoInput, "--frames", "90", "--trace-every", "30", "--trace", items,
                    "--trace-out", trace, "--report", (dir / "r.json").string()}),
            0)
      << lastError;
  std::vector<nlohmann::json> lines;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 3u);
  for (size_t i = 0; i < lines.size(); ++i) {
    const nlohmann::json& l = lines[i];
    EXPECT_EQ(l["frame"], 30 * int(i + 1));
    EXPECT_NEAR(l["time"].get<double>(), 0.5 * double(i + 1), 1e-9);
    EXPECT_EQ(l["timeScale"], 1.0);
    EXPECT_EQ(l["global:2"], false);
    EXPECT_TRUE(l["local:99"].is_null());
    EXPECT_EQ(l["TOVELANDRA:position"].size(), 3u);
    EXPECT_EQ(l["TOVELANDRA:WaypointWalker._duration"], 1.5);
    EXPECT_EQ(l["TOVELANDRA:WaypointWalker.enabled"], true);
    EXPECT_EQ(l["TOVELANDRA:localScale"], nlohmann::json({1.0, 1.0, 1.0}));
    EXPECT_TRUE(l["Ghost"].is_null());
    EXPECT_TRUE(l["Ghost:WaypointWalker"].is_null());
  }
  // The walker starts for the gate at 0.5 s: she has moved by the last line.
  EXPECT_NE(lines[2]["TOVELANDRA:position"], lines[0]["TOVELANDRA:position"]);

  struct Bad {
    std::vector<std::string> args;
    std::string expected;
  };
  const std::vector<Bad> bad = {
      {{"--trace", "TOVELANDRA:Nope.x", "--trace-out", trace}, "unknown component type 'Nope'"},
      {{"--trace", "timeScale,,scene", "--trace-out", trace}, "an empty item"},
      {{"--trace", "global:two", "--trace-out", trace}, "'global:two': a variable is named by its id"},
      {{"--trace", "TOVELANDRA:WaypointWalker.", "--trace-out", trace}, "no field name"},
      {{"--trace", "scene"}, "--trace needs --trace-out"},
      {{"--trace-out", trace}, "--trace-out needs --trace"},
      {{"--trace", "scene", "--trace-out", trace, "--trace-every", "0"}, "--trace-every must be 1 to 10000000"},
      {{"--trace", "scene", "--trace-out", "-", "--report", "-"}, "standard output carries the report"},
      {{"--trace", "scene", "--trace-out", (dir / "no" / "such" / "t.jsonl").string()}, "cannot be written"},
  };
  for (const Bad& b : bad) {
    std::vector<std::string> args = {"run", kDemo, "--frames", "1"};
    args.insert(args.end(), b.args.begin(), b.args.end());
    EXPECT_EQ(RunCli(args), 2) << b.expected;
    EXPECT_NE(lastError.find(b.expected), std::string::npos) << lastError;
  }
}

TEST_F(Runner, CheckAcceptsTheDemo) {
  EXPECT_EQ(RunCli({"check", kDemo}), 0) << lastError;
  // A folder stands for its game.json.
  EXPECT_EQ(RunCli({"check", std::string(VQ_SOURCE_DIR) + "/scenes/demo"}), 0) << lastError;
  EXPECT_NE(lastOutput.find("scenes/demo/game.json: ok"), std::string::npos) << lastOutput;
  EXPECT_EQ(RunCli({"--version"}), 0);
  EXPECT_EQ(lastOutput, std::string(app::kVersion) + "\n");
  EXPECT_EQ(RunCli({"run", "--help"}), 0);
  EXPECT_EQ(RunCli({"check", "--help"}), 0);
}

TEST_F(Runner, ReportGoesToDevicesDirectlyAndTheSummaryStepsAsideForJson) {
  // A device is written, never replaced (the old atomic write tried to rename over /dev/null).
  ASSERT_EQ(RunCli({"run", kDemo, "--frames", "3", "--report", "/dev/null"}), 0) << lastError;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // With the report on standard output, the summary goes to standard error.
  ASSERT_EQ(RunCli({"run", kDemo, "--frames", "3", "--report", "-", "--summary"}), 0) << lastError;
  EXPECT_TRUE(nlohmann::json::accept(lastOutput)) << lastOutput;
  EXPECT_NE(lastError.find("Ran 3 frames"), std::string::npos) << lastError;
}

TEST_F(Runner, StrictRunsFailOnErrorLinesAfterWritingTheReport) {
  const std::string script = Write("err.input", "0 call Nobody Foo.Bar\n");
  const std::string out = (dir / "r.json").string();
  ASSERT_EQ(RunCli({"run", kDemo, "--frames", "3", "--report", out}), 0) << lastError;
  EXPECT_EQ(RunCli({"run", kDemo, "--frames", "3", "--input", script, "--strict", "--report", out}), 1);
  EXPECT_NE(lastError.find("the run logged 1 error line(s)"), std::string::npos) << lastError;
  EXPECT_TRUE(fs::exists(out));
  EXPECT_EQ(RunCli({"run", kDemo, "--frames", "3", "--strict"}), 0) << lastError;  // a clean run passes
}

TEST_F(Runner, CheckRefusesNamesAndIdsThatBreakTheStory) {
  // A two-scene game; each case puts one mistake into the first scene's action list.
  const std::string game = R"({"scenes": ["a.scene.json", "b.scene.json"],
      "globals": [{"id": 1, "type": "int"}, {"id": 30, "type": "int"}],
      "speech": [{"id": 10, "text": "Hello"}],
      "assets": [{"type": "Menu", "name": "Pause"}]})";
  Write("b.scene.json", R"({"objects": []})");
  auto scene = [](const std::string& action) {
    return R"({"locals": [{"id": 1, "type": "int"}, {"id": 2, "type": "int"}],
        "objects": [{"name": "Lists", "children": [{"name": "Story", "components": [
          {"type": "ActionList", "fields": {"actions": [)" + action + "]}}]}]}]}";
  };
  struct Case {
    std::string action;
    std::string expected;  // in standard error; empty: the check passes
  };
  const std::string where = "a.scene.json: /objects/0/children/0/components/0/fields/actions/0/fields/";
  const std::vector<Case> cases = {
      {R"({"type": "ActionChangeScene", "fields": {"scene": "b"}})", ""},
      {R"({"type": "ActionChangeScene", "fields": {"scene": "c"}})",
       where + "scene (object 'Lists/Story', component 'ActionChangeScene', field 'scene'): no scene named \"c\""},
      {R"({"type": "ActionSetVariable", "fields": {"variable": 31, "value": 1}})",
       "field 'variable'): no global variable 31 (the game declares 1, 30)"},
      {R"({"type": "ActionSetVariable", "fields": {"scope": "Local", "variable": 3, "value": 1}})",
       "no local variable 3 (the scene 'a' declares 1, 2)"},
      {R"({"type": "ActionSetVariable", "fields": {"scope": "Local", "variable": 2, "value": 1}})", ""},
      {R"({"type": "ActionCheckVariable", "fields": {"variable": 2, "byPosition": true}})",
       "no global variable at position 2 (the game declares 2)"},
      {R"({"type": "ActionSpeech", "fields": {"lineID": 11}})", "field 'lineID'): no speech line 11"},
      {R"({"type": "ActionSpeech", "fields": {"lineID": 10}})", ""},
      {R"({"type": "ActionMenu", "fields": {"menu": "Paws"}})", "no menu named \"Paws\" (the game has: Pause)"},
      {R"({"type": "ActionLog", "fields": {"text": "tickets {global:1"}})", "a placeholder is not closed: \"{global:1\""},
      {R"({"type": "ActionLog", "fields": {"text": "{globl:1}"}})", "unknown placeholder \"{globl:1}\""},
      {R"({"type": "ActionLog", "fields": {"text": "{local:9} of {global:30}"}})", "no local variable 9"},
      {R"({"type": "ActionCheckVariable", "fields": {"variable": 1, "ifTrue": "Story", "ifFalse": "Lists/Story"}})", ""},
      {R"({"type": "ActionCheckVariable", "fields": {"variable": 1, "ifTrue": "Stroy"}})",
       "field 'ifTrue'): no action list named \"Stroy\" (neither a list asset nor an object with an ActionList in the scene 'a')"},
  };
  for (const Case& c : cases) {
    const std::string file = Write("game.json", game);
    Write("a.scene.json", scene(c.action));
    const int rc = RunCli({"check", file});
    if (c.expected.empty()) {
      EXPECT_EQ(rc, 0) << c.action << "\n" << lastError;
    } else {
      EXPECT_EQ(rc, 2) << c.action;
      EXPECT_NE(lastError.find(c.expected), std::string::npos) << c.action << "\n" << lastError;
    }
  }
  // The cabinet's own needs: locals 1 and 2 in its scene, global 30.
  Write("a.scene.json", R"({"locals": [{"id": 1, "type": "int"}], "objects": [{"name": "Cabinet", "components": [
      {"type": "Whackalogic"}]}]})");
  EXPECT_EQ(RunCli({"check", Write("game.json", game)}), 2);
  EXPECT_NE(lastError.find("(object 'Cabinet', component 'Whackalogic'): no local variable 2 (the scene 'a' declares 1)"),
            std::string::npos) << lastError;
  // A misspelt top-level key of a game file.
  for (const char* key : {"startscene", "sceens"}) {
    EXPECT_EQ(RunCli({"check", Write("game.json", R"({"scenes": ["b.scene.json"], ")" + std::string(key) + R"(": 1})")}), 2);
    EXPECT_NE(lastError.find("game.json: /" + std::string(key) + ": unknown key \"" + key + "\" in a game file"),
              std::string::npos) << lastError;
  }
}

TEST_F(Runner, ShippedGamesPassTheCheck) {
  for (const char* game : {"/scenes/demo/game.json", "/scenes/walkway/game.json", "/scenes/library/showcase.scene.json"})
    EXPECT_EQ(RunCli({"check", std::string(VQ_SOURCE_DIR) + game}), 0) << game << "\n" << lastError;
}

TEST_F(Runner, ScriptsCallOperationsWithJsonArguments) {
  const std::string scene = Write("body.scene.json", R"({"objects": [{"name": "Body", "components": [
      {"type": "Rigidbody2D", "fields": {"bodyType": "Kinematic", "gravityScale": 0}}]}]})");
  const std::string script = Write("move.input",
                                   "0 call Body Rigidbody2D.MovePosition [2, 3]   # a Vector2\n"
                                   "0.5 call Body Rigidbody2D.Spin 1\n"
                                   "0.5 call Body Rigidbody2D.AddTorque [1]\n");
  const std::string out = (dir / "r.json").string();
  ASSERT_EQ(RunCli({"run", scene, "--frames", "60", "--input", script, "--report", out}), 0) << lastError;
  const auto report = nlohmann::json::parse(Read(out));
  EXPECT_NEAR(report["objects"][0]["position"][0].get<double>(), 2.0, 1e-5);
  EXPECT_NEAR(report["objects"][0]["position"][1].get<double>(), 3.0, 1e-5);
  std::vector<std::string> errors;
  for (const auto& l : report["log"])
    if (l["level"] == "error") errors.push_back(l["text"]);
  ASSERT_EQ(errors.size(), 2u);
  // A missing operation is called one, with the object and the component it was looked for on.
  EXPECT_NE(errors[0].find("(object 'Body', component 'Rigidbody2D', operation 'Spin'): Rigidbody2D has no operation 'Spin'"),
            std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("operation 'AddTorque'"), std::string::npos) << errors[1];
  EXPECT_NE(errors[1].find("expected a number, got an array"), std::string::npos) << errors[1];
  EXPECT_EQ(report["errorLines"], 2);
}

TEST_F(Runner, SliderFillAndLightColourAreBindableByName) {
  const std::string scene = Write("bind.scene.json", R"({"objects": [
      {"name": "Bar", "components": [{"type": "Slider_Bar", "fields": {"_fillImage": "Bar/Fill"}}],
       "children": [{"name": "Fill", "components": [{"type": "Image"}]}]},
      {"name": "Light", "components": [{"type": "SpriteRenderer"}, {"type": "Whackafox_Light"}]}]})");
  const std::string script = Write("bind.input",
                                   "0.1 call Bar Slider_Bar.SetFillAmount 0.7\n"
                                   "0.1 call Light Whackafox_Light.SetColor Red\n");
  const std::string out = (dir / "r.json").string();
  ASSERT_EQ(RunCli({"run", scene, "--frames", "12", "--input", script, "--report", out}), 0) << lastError;
  const auto report = nlohmann::json::parse(Read(out));
  EXPECT_EQ(report["errorLines"], 0) << report["log"].dump();
  std::map<std::string, nlohmann::json> byPath;
  for (const auto& o : report["objects"]) byPath[o["path"]] = o;
  EXPECT_NEAR(byPath["Bar"]["state"]["Slider_Bar"]["fillAmount"].get<double>(), 0.7, 1e-6);
  EXPECT_EQ(byPath["Light"]["state"]["Whackafox_Light"]["color"], "Red");
}

TEST_F(Runner, MenusAnswerClicksKeysAndTheInterfaceAxes) {
  // Three buttons side by side on a screen canvas; each press sets its own image's fill.
  auto button = [](const char* name, int x) {
    return fmt::format(R"({{"name": "{0}", "position": [{1}, 0], "components": [
        {{"type": "RectTransform", "fields": {{"sizeDelta": [200, 100]}}}}, {{"type": "Image"}},
        {{"type": "Button", "fields": {{"onClick": [
          {{"object": "UI/{0}", "component": "Image", "operation": "SetFillAmount", "args": [0.5]}}]}}}}]}})",
                       name, x);
  };
  const std::string scene = Write("menu.scene.json", R"({"objects": [
      {"name": "Events", "components": [{"type": "EventSystem", "fields": {"onCancel": [
        {"object": "Back", "component": "Image", "operation": "SetFillAmount", "args": [0.5]}]}}]},
      {"name": "Back", "components": [{"type": "Image"}]},
      {"name": "UI", "components": [{"type": "Canvas"}], "children": [)" +
                                                      button("Left", -300) + "," + button("Middle", 0) + "," +
                                                      button("Right", 300) + "]}]}");
  struct Case {
    std::string script;
    std::vector<std::string> pressed;  // images at 0.5 afterwards
    std::string selected;
  };
  const std::vector<Case> cases = {
      // A click (down and up over the button) presses it and selects it; one beside all buttons nothing.
      {"0.1 mouse-move 660 540\n0.1 mouse 0 0.05\n0.3 mouse-move 960 800\n0.3 mouse 0 0.05\n", {"Left"}, "UI/Left"},
      // A tap that ends on a button.
      {"0.1 touch Began 1260 560\n0.2 touch Ended 1260 560\n", {"Right"}, "UI/Right"},
      // The axis selects (the first button, then the next to the right); Return presses the selection.
      {"0.1 engine-axis UIHorizontal 1 0.1\n0.3 engine-axis UIHorizontal 1 0.1\n0.5 key Return 0.05\n", {"Middle"},
       "UI/Middle"},
      {"0.1 mouse-move 1260 540\n0.1 mouse 0 0.05\n0.3 engine-axis UIHorizontal -1 0.1\n0.5 gamepad A 0.05\n",
       {"Right", "Middle"}, "UI/Middle"},
      // "UICancel" raises the event system's listeners.
      {"0.1 key Escape 0.05\n", {"Back"}, ""},
  };
  const std::string out = (dir / "r.json").string();
  for (const Case& c : cases) {
    ASSERT_EQ(RunCli({"run", scene, "--seconds", "1", "--input", Write("in.input", c.script), "--report", out}), 0)
        << lastError;
    const auto report = nlohmann::json::parse(Read(out));
    std::vector<std::string> pressed;
    std::string selected;
    for (const auto& o : report["objects"]) {
      if (o["components"].contains("Image") && o["components"]["Image"]["fillAmount"] == 0.5) {
        const std::string path = o["path"];
        pressed.push_back(path.substr(path.rfind('/') + 1));
      }
      if (o["path"] == "Events" && o["state"]["EventSystem"]["selected"].is_string())
        selected = o["state"]["EventSystem"]["selected"];
    }
    std::sort(pressed.begin(), pressed.end());
    std::vector<std::string> expected = c.pressed;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pressed, expected) << c.script;
    EXPECT_EQ(selected, c.selected) << c.script;
  }
}

TEST(DataFolder, EachGameHasItsOwnAndItsNameStaysInsideIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"Vellquarin Demo", "Vellquarin Demo"}, {"../../etc", "_.._etc"}, {"a/b\\c", "a_b_c"},
      {".hidden", "hidden"},                  {"", "game"},             {"..", "game"},
      {"caf\xc3\xa9", "caf__"},
  };
  for (const auto& [name, folder] : cases) EXPECT_EQ(app::DataFolderName(name), folder) << name;
  ::setenv("XDG_DATA_HOME", "/data", 1);
  EXPECT_EQ(app::DefaultDataDir("Demo"), fs::path("/data/vellquarin/Demo"));
  EXPECT_NE(app::DefaultDataDir("Demo"), app::DefaultDataDir("Walkway"));
  ::unsetenv("XDG_DATA_HOME");
}

TEST(Summary, RoundsNumbersForPeople) {
  const nlohmann::json report = {{"frames", 3},   {"time", 0.05},       {"gameTime", 0.05}, {"scene", "S"},
                                 {"gameState", "Normal"}, {"timeScale", double(0.15f)},
                                 {"globals", {{"3", double(0.15f)}, {"4", {double(0.1f), 2}}}},
                                 {"locals", nlohmann::json::object()}, {"log", nlohmann::json::array()},
                                 {"objects", nlohmann::json::array()}};
  const std::string s = app::Summary(report);
  EXPECT_NE(s.find("time scale 0.15\n"), std::string::npos) << s;
  EXPECT_NE(s.find(" 3=0.15 4=[0.1, 2]"), std::string::npos) << s;
}

}  // namespace

namespace {

TEST_F(Runner, ARecordedSessionGivesTheRunItsFrameRateAndLengthUnlessTheCommandLineDoes) {
  const std::string script = Write("session.input", "#@ seed 9\n#@ fps 30\n#@ frames 45\n0.5 action InteractionA\n");
  struct Case {
    std::vector<std::string> options;
    int frames;
    double time;
  };
  const std::vector<Case> cases = {
      {{}, 45, 1.5},
      {{"--fps", "60"}, 45, 0.75},
      {{"--frames", "12"}, 12, 0.4},
      {{"--seconds", "1"}, 30, 1.0},
  };
  for (const Case& c : cases) {
    const std::string out = (dir / "r.json").string();
    std::vector<std::string> args = {"run", kDemo, "--input", script, "--report", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(RunCli(args), 0) << lastError;
    const auto report = nlohmann::json::parse(Read(out));
    EXPECT_EQ(report["frames"], c.frames) << testing::PrintToString(c.options);
    EXPECT_NEAR(report["time"].get<double>(), c.time, 1e-9) << testing::PrintToString(c.options);
  }
}

}  // namespace

namespace {

TEST_F(Runner, TheDemosLanguageMenuIsWorkedWithTheMouseAndTouches) {
  // The language menu's arrows where the renderer draws them (canvas centre
  // at 960, 540): Next at (1220, 500), Previous at (700, 500).
  struct Case {
    std::string script;
    std::string language;
  };
  const std::vector<Case> cases = {
      {"", "English"},
      {"0.5 mouse-move 1220 500\n0.6 mouse 0\n", "Deutsch"},
      {"0.5 mouse-move 1220 500\n0.6 mouse 0\n0.7 mouse 0\n", "Français"},
      {"0.5 touch Began 700 500\n0.6 touch Ended 700 500\n", "Brazilian Portuguese"},
      {"0.5 mouse-move 1220 500\n0.6 mouse 0 0.2\n0.7 mouse-move 700 500\n", "English"},  // slid off: no click
  };
  const std::string demo = std::string(VQ_SOURCE_DIR) + "/scenes/demo/game.json";
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string script = Write("clicks.input", cases[i].script + "\n");
    const std::string out = (dir / "r.json").string(), data = (dir / ("data" + std::to_string(i))).string();
    ASSERT_EQ(RunCli({"run", demo, "--input", script, "--seconds", "1.5", "--report", out, "--data-dir", data}), 0)
        << lastError;
    const nlohmann::json report = nlohmann::json::parse(Read(out));
    std::string shown;
    for (const auto& o : report["objects"])
      if (o["path"] == "FirstLaunch/LanguageSelect/Language/Value") shown = o["components"]["TextLabel"]["text"];
    EXPECT_EQ(shown, cases[i].language) << cases[i].script;
  }
}

}  // namespace

namespace {

TEST_F(Runner, TheScreenEffectsDemoShowsEachLookAndSplitsTheScreen) {
  const std::string game = std::string(VQ_SOURCE_DIR) + "/scenes/demo/game.json";
  const std::string gallery = std::string(VQ_SOURCE_DIR) + "/scenes/demo/effects/gallery.input";
  const std::string out = (dir / "r.json").string();
  ASSERT_EQ(RunCli({"run", game, "--scene", "EffectsGallery", "--input", gallery, "--seconds", "11", "--report", out}), 0)
      << lastError;
  auto report = nlohmann::json::parse(Read(out));
  std::vector<std::string> shown;
  for (const auto& line : report["log"])
    if (line["text"].get<std::string>().rfind("The gallery", 0) == 0) shown.push_back(line["text"]);
  EXPECT_EQ(shown, (std::vector<std::string>{"The gallery shows: The tape glitch.", "The gallery shows: The second glitch.",
                                             "The gallery shows: Colour bleeding.", "The gallery shows: The tube.",
                                             "The gallery shows: The TV camera: grain lowered.",
                                             "The gallery has shown every look."}));
  // The frames of the looks differ from one another.
  const fs::path frames = dir / "frames";
  {
    std::vector<std::string> args = {"vellquarin", "render", game,     "--scene",  "EffectsGallery", "--input", gallery,
                                      "--every",    "120",    "--frames", "600",   "--out",          frames.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    const int rc = app::RenderCommand(int(argv.size()), argv.data());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0);
  }
  std::vector<std::string> pictures;
  for (int frame = 120; frame <= 600; frame += 120) pictures.push_back(Read(frames / fmt::format("frame_{:06d}.png", frame)));
  for (size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_FALSE(pictures[i].empty()) << i;
    for (size_t j = i + 1; j < pictures.size(); ++j) EXPECT_NE(pictures[i], pictures[j]) << i << " and " << j;
  }

  // Apart (2.1 s in) the second camera is on; together again (5.3 s in) it is off.
  const std::string split = std::string(VQ_SOURCE_DIR) + "/scenes/demo/effects/split_screen.input";
  struct Case {
    const char* seconds;
    bool apart;
  };
  for (const Case c : {Case{"2.1", true}, Case{"5.3", false}}) {
    ASSERT_EQ(RunCli({"run", game, "--scene", "SplitScreen", "--input", split, "--seconds", c.seconds, "--report", out}), 0)
        << lastError;
    report = nlohmann::json::parse(Read(out));
    bool found = false;
    for (const auto& o : report["objects"])
      if (o["path"] == "SplitScreen Camera 2") {
        found = true;
        EXPECT_EQ(o["active"].get<bool>(), c.apart) << c.seconds;
      }
    EXPECT_TRUE(found);
  }
}

}  // namespace
