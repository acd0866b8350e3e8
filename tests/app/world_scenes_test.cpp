// The demo's world scenes, each started with --scene and played by its input script.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/run_cli.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kGame = std::string(VQ_SOURCE_DIR) + "/scenes/demo/game.json";

// Gives each test a temporary directory of its own and helpers that play a scene through the
// command line and query the JSON report it leaves.
class WorldScenes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time apart. The directory
    // is cleared first because a process id can come round again after a run that never reached
    // TearDown.
    dir = fs::temp_directory_path() / ("vq_world_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The report of the scene played by scenes/demo/<script>.input for `seconds`.
  json Play(const std::string& scene, const std::string& script, const std::string& seconds) {
    // Named after the script, so a second Play of the same script in one test overwrites the first
    // report; the data directory is shared between them too.
    const std::string out = (dir / (script + ".json")).string();
    const auto r = testing_support::RunCli({"run", kGame, "--scene", scene, "--seconds", seconds, "--data-dir",
                                            (dir / "data").string(), "--input",
                                            std::string(VQ_SOURCE_DIR) + "/scenes/demo/world/" + script + ".input",
                                            "--report", out});
    // An ASSERT cannot be used in a function that returns a value. After a failed run the code
    // goes on to the parse, which throws if no report was written.
    EXPECT_EQ(r.status, 0) << r.err;
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    return json::parse(text.str());
  }
  // The pointer leads into the report passed in, so that report must outlive it. Null when no
  // object has exactly this path; the tests dereference it directly and so rely on the object
  // being there.
  static const json* Object(const json& report, const std::string& path) {
    for (const json& o : report["objects"])
      if (o["path"] == path) return &o;
    return nullptr;
  }
  // Counts objects whose path is the name or ends in a slash and the name: "Street/House" counts
  // for "House", "Street/BigHouse" does not. The size comparison comes first because the
  // subtraction would wrap round for a shorter path.
  static int Named(const json& report, const std::string& name) {
    int n = 0;
    for (const json& o : report["objects"]) {
      const std::string path = o["path"];
      n += path == name || (path.size() > name.size() && path.compare(path.size() - name.size() - 1, std::string::npos,
                                                                        "/" + name) == 0);
    }
    return n;
  }
  static int Errors(const json& report) {
    int n = 0;
    for (const json& line : report["log"]) n += line["level"] == "error";
    return n;
  }
  fs::path dir;
};

TEST_F(WorldScenes, TheStreetDriftsTrafficPassesAndTheSkySlowsWhenTheCabinStops) {
  const json r = Play("Street", "street", "20");
  EXPECT_EQ(Errors(r), 0);
  EXPECT_EQ(r["globals"]["116"], true);
  // Stops the test here on an empty log, as the next lines index its first entry.
  ASSERT_FALSE(r["log"].empty());
  EXPECT_EQ(r["log"][0]["text"], "Setting and stuff");
  // Frame 480 is 8 s at sixty frames a second.
  EXPECT_EQ(r["log"][0]["frame"], 480);
  // One module a second from the 2nd second: 18 laid out by the 20th.
  EXPECT_EQ(Named(r, "House") + Named(r, "Shop") + Named(r, "Tree"), 18);
  EXPECT_GT(Named(r, "Sky/Cloud") + Named(r, "Sky/Balloon"), 3);
}

TEST_F(WorldScenes, TheSquaresPigeonsScatterAndTheFlockCrossesOnceTovelandraReachesTheFountain) {
  const json a = Play("Square", "square", "25");
  EXPECT_EQ(Errors(a), 0);
  EXPECT_NEAR((*Object(a, "TOVELANDRA"))["position"][0].get<double>(), 2.0, 0.05);
  for (int i = 1; i <= 5; ++i)
    EXPECT_LT((*Object(a, "Flock/Zeza" + std::to_string(i)))["position"][0].get<double>(), -10.0) << i;
  EXPECT_NE((*Object(a, "Pigeons/Pigeon3"))["position"][0].get<double>(), 2.5) << "it moved away from her";
  // Compares the two whole reports, so anything in them that varied from run to run would fail
  // this, not just the positions checked above.
  EXPECT_TRUE(Play("Square", "square", "25") == a) << "the same seed and script give the same square";
}

TEST_F(WorldScenes, TheStormFlashesBlowsLeavesAndDropsStones) {
  const json r = Play("Storm", "storm", "11");
  EXPECT_EQ(Errors(r), 0);
  const json& flash = (*Object(r, "Sky/Flash"))["components"]["SpriteRenderer"];
  // Index 3 is the alpha. At or below zero passes, which allows a fade that overshoots.
  EXPECT_LE(flash["color"][3].get<double>(), 0.0) << "the second strike's flash has faded";
  EXPECT_GT(Named(r, "Leaf"), 0) << "a gust is out";
  EXPECT_EQ(Named(r, "Stone"), 1) << "stones live a second: the one of the 10.5 s drop";
}

TEST_F(WorldScenes, TheWalkScrollsThePathAndReRollsTheRoadside) {
  const json r = Play("Walk", "walk", "12");
  EXPECT_EQ(Errors(r), 0);
  const json& path = (*Object(r, "Path"))["components"]["ThePathScroll"];
  EXPECT_GT(path["a"].get<double>(), 0.0);
  EXPECT_EQ(path["speedBooster"].get<double>(), 1.0) << "the last frame that moved was a walk";
  // At 3 units a second from -9, the first tree wrapped from -13 to 13 twice.
  const double x = (*Object(r, "Roadside/BG_trees_01"))["position"][0].get<double>();
  // The tree reaches -13 after 4/3 s and jumps 26 units to 13, gets back to -13 at 10 s and jumps
  // again, then moves 6 more units: 13 - 6 = 7, the same as -9 - 36 + 52.
  EXPECT_NEAR(x, -9 - 3 * 12 + 2 * 26, 0.1);
}

TEST_F(WorldScenes, TheCarouselChasesThenBlinksAndItsRingRunsAlong) {
  const json r = Play("Carousel", "carousel", "7");
  EXPECT_EQ(Errors(r), 0);
  // Fifteen chases of three 0.15 s steps end at 6.75 s: at 7 s the roof is in the blink's first pause.
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE((*Object(r, "Roof/Bulb" + std::to_string(i)))["components"]["SpriteRenderer"]["sprite"].is_null()) << i;
  // A step every 0.2 s (twelve frames) from the first frame: 35 by 7 s, the last with the bright bulb on 1.
  EXPECT_EQ((*Object(r, "Ring"))["components"]["LightsAnimator_CarouselInside"]["_counter"], 35);
  EXPECT_EQ((*Object(r, "Ring/Inner1"))["components"]["SpriteRenderer"]["sprite"], "Carousel/Art/White");
  EXPECT_EQ((*Object(r, "Ring/Inner4"))["components"]["SpriteRenderer"]["sprite"], "Carousel/Art/Amber");
}

TEST_F(WorldScenes, TheSceneSelectorLeadsToTheChosenScene) {
  // The script is written here, so Play, which reads scripts from the source tree, does not serve.
  // The pixels follow from 108 to a unit with the origin at (960, 540) and y upwards: -7 gives 960
  // - 756 = 204 and -1.5 gives 540 - 162 = 378. The choice comes at 0.5 s and Go at 1 s.
  const std::string script = (dir / "select.input").string();
  // Storm is the sixteenth name: the first of the fourth row, at (-7, -1.5); Go is at (4, -3.5).
  std::ofstream(script) << "0.5 mouse-move 204 378\n0.5 mouse 0\n1 mouse-move 1392 162\n1 mouse 0\n";
  const std::string out = (dir / "select.json").string();
  const auto r = testing_support::RunCli({"run", kGame, "--scene", "_SceneSelect", "--input", script, "--seconds", "3",
                                          "--data-dir", (dir / "data").string(), "--report", out});
  ASSERT_EQ(r.status, 0) << r.err;
  std::stringstream text;
  text << std::ifstream(out).rdbuf();
  // The report names the scene the run ended in, not the one it was started with.
  EXPECT_EQ(json::parse(text.str())["scene"], "Storm");
}

TEST_F(WorldScenes, AnUnknownStartSceneIsRefused) {
  const auto r = testing_support::RunCli({"run", kGame, "--scene", "Nowhere", "--frames", "1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("no scene 'Nowhere'"), std::string::npos) << r.err;
}

}  // namespace
