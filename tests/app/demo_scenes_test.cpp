// The demo's walking scene and rhythm dance, played by their input scripts
// from the scene select: the same run twice gives the same report, and the
// report shows what the scenes' parts wrote.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/run_cli.h"

namespace {

namespace fs = std::filesystem;

class DemoScenes : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vq_demo_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the demo with the script twice; the report (identical both times).
  nlohmann::json Play(const std::string& script, const std::string& seconds) {
    const std::string game = std::string(VQ_SOURCE_DIR) + "/scenes/demo/game.json";
    const std::string input = std::string(VQ_SOURCE_DIR) + "/scenes/demo/" + script;
    std::string texts[2];
    for (int i = 0; i < 2; ++i) {
      const std::string out = (dir / ("r" + std::to_string(i) + ".json")).string();
      const testing_support::CliResult run = testing_support::RunCli({"run", game, "--input", input, "--seconds", seconds,
                                                                      "--seed", "3", "--data-dir", (dir / "data").string(),
                                                                      "--report", out});
      EXPECT_EQ(run.status, 0) << run.err;
      std::stringstream s;
      s << std::ifstream(out).rdbuf();
      texts[i] = s.str();
    }
    EXPECT_EQ(texts[0], texts[1]);
    return nlohmann::json::parse(texts[0]);
  }
  static std::map<std::string, nlohmann::json> Objects(const nlohmann::json& report) {
    std::map<std::string, nlohmann::json> byPath;
    for (const auto& o : report["objects"]) byPath[o["path"]] = o;
    return byPath;
  }
  static std::vector<std::string> Lines(const nlohmann::json& report) {
    std::vector<std::string> out;
    for (const auto& line : report["log"]) out.push_back(line["text"]);
    return out;
  }
  fs::path dir;
};

TEST_F(DemoScenes, WalkAlongTheShore) {
  const auto report = Play("stroll.input", "28");
  EXPECT_EQ(report["scene"], "Stroll");
  EXPECT_EQ(report["gameState"], "Normal");
  for (const char* lesson : {"5", "6", "7"}) EXPECT_EQ(report["locals"][lesson], true) << lesson;
  EXPECT_EQ(report["locals"]["1"], 1);  // the flower was taken
  auto objects = Objects(report);
  // The flower flew to the inventory corner and stays there, invisible.
  EXPECT_EQ(objects["Canvas/Flower"]["position"], nlohmann::json::array({-1566.0, -718.0, 0.0}));
  EXPECT_TRUE(objects["Canvas/Flower"]["active"].get<bool>());
  EXPECT_EQ(objects["Canvas/Flower"]["components"]["Image"]["color"][3], 0.0);
  // All the hints faded and went off; she ended on the stones, steps of stone.
  for (const char* hint : {"Canvas/Hints/Move", "Canvas/Hints/Interact", "Canvas/Hints/Glitter", "Canvas/RunHint/Run"})
    EXPECT_FALSE(objects[hint]["active"].get<bool>()) << hint;
  const auto& character = objects["TOVELANDRA"]["components"]["Character"];
  EXPECT_EQ(character["walkSound"].get<std::string>().rfind("Stroll/StepStone", 0), 0u);
  EXPECT_EQ(character["runSound"], "Stroll/RunStone");
  // The report shows the animators' states: she stands again after running back.
  EXPECT_EQ(objects["TOVELANDRA/VOD"]["state"]["Animator"]["state"], "Stand");
  EXPECT_FALSE(objects["VOZAD/Body"]["state"]["Animator"]["state"].get<std::string>().empty());
  const auto lines = Lines(report);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Tovelandra keeps the flower."), lines.end());
  for (const auto& line : report["log"]) EXPECT_NE(line["level"], "error") << line["text"];
}

TEST_F(DemoScenes, RhythmDanceFromFirstNoteToResult) {
  const auto report = Play("club.input", "24");
  EXPECT_EQ(report["scene"], "Club");
  EXPECT_EQ(report["locals"]["2"], 2);   // the dance is over
  EXPECT_EQ(report["locals"]["3"], 22);  // every note hit, two points each
  auto objects = Objects(report);
  const auto& spawner = objects["Spawner"]["state"]["MusicNoteSpawner"];
  EXPECT_EQ(spawner["_beat"], 16);
  EXPECT_EQ(spawner["_liveNotes"], 0);
  EXPECT_EQ(spawner["result"], "good");
  const auto lines = Lines(report);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Dance over: score 22, good result."), lines.end());
  for (const auto& line : report["log"]) EXPECT_NE(line["level"], "error") << line["text"];
}

}  // namespace
