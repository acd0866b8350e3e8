#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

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
  for (const std::string& out : {a, b})
    ASSERT_EQ(RunCli({"run", game, "--input", script, "--seconds", "26", "--seed", "1", "--report", out}), 0) << lastError;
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
