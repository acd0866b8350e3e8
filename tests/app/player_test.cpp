// The windowed player, run as a program under a virtual X server. Skipped
// only where xvfb-run is not installed.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/engine/presentation/sprites.h"

namespace {

namespace fs = std::filesystem;

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  return false;
}

std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string Read(const fs::path& p) {
  std::stringstream s;
  s << std::ifstream(p, std::ios::binary).rdbuf();
  return s.str();
}

const std::string kSource = VQ_SOURCE_DIR;

class Player : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed: no virtual display for the window";
    dir = fs::temp_directory_path() / ("vq_player_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  fs::path Path(const std::string& name) const { return dir / name; }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return Path(name).string();
  }

  // The program with `args` (already quoted), in a window on a virtual
  // display, without a sound card; its exit code. `shell` wraps the command
  // line when the test needs to act on the running player ({} is the command).
  int Program(const std::string& args, const std::string& shell = "{}") {
    const std::string command = Quoted(VQ_RUNNER) + " " + args;
    const std::string inner = fmt::format(fmt::runtime(shell), command);
    // A free display searched from a number of this process's own, so that
    // players started at once (ctest -j) do not race for the same one.
    const int display = 100 + int(::getpid() % 5000);
    const std::string line = fmt::format("SDL_AUDIODRIVER=dummy XDG_DATA_HOME={} xvfb-run -a -n {} sh -c {} >{} 2>{}",
                                         Quoted(Path("xdg").string()), display, Quoted(inner),
                                         Quoted(Path("out.txt").string()), Quoted(Path("err.txt").string()));
    const int status = std::system(line.c_str());
    errors = Read(Path("err.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A headless run of the same program.
  int Headless(const std::string& args) {
    const std::string line = fmt::format("XDG_DATA_HOME={} {} {} >{} 2>{}", Quoted(Path("xdg").string()),
                                         Quoted(VQ_RUNNER), args, Quoted(Path("out.txt").string()),
                                         Quoted(Path("err.txt").string()));
    const int status = std::system(line.c_str());
    errors = Read(Path("err.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir;
  std::string errors;
};

TEST_F(Player, PlaysTheDemoInAWindowAndTakesAScreenshotThroughIt) {
  const std::string shot = Path("shot.png").string(), report = Path("report.json").string();
  ASSERT_EQ(Program(fmt::format("play {} --seconds 3 --screenshot-at 150:{} --report {} --data-dir {}",
                                Quoted(kSource + "/scenes/demo/game.json"), Quoted(shot), Quoted(report),
                                Quoted(Path("data").string()))),
            0)
      << errors;
  EXPECT_EQ(nlohmann::json::parse(Read(report))["frames"], 180);
  std::string why;
  const auto pixels = engine::ImageFile::Decode(shot, &why);
  ASSERT_TRUE(pixels) << why;
  // At the display settings' screen size, and showing something: the title
  // screen's text and buttons on its background.
  EXPECT_EQ(pixels->width, 1920);
  EXPECT_EQ(pixels->height, 1080);
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 3 < pixels->rgba.size() && colours.size() < 3; i += 4 * 97)
    colours.insert(uint32_t(pixels->rgba[i]) << 16 | uint32_t(pixels->rgba[i + 1]) << 8 | pixels->rgba[i + 2]);
  EXPECT_GE(colours.size(), 3u) << "the screenshot is nearly one colour";
}

TEST_F(Player, ASessionRecordedInTheWindowReplaysHeadlessToTheSameReport) {
  // Synthetic device events through the window's own event queue, as a
  // person would press them: keys, mouse, gamepad and typed text.
  const std::string session = Write("session.input",
                                    "0.4  key Space\n"
                                    "0.9  mouse-move 400 300\n"
                                    "1.0  mouse 0 0.2\n"
                                    "2.5  key E 0.3\n"
                                    "3.1  gamepad-axis LeftX 0.5 0.4\n"
                                    "3.3  text \"ab c\"\n"
                                    "4.5  gamepad A\n"
                                    "5.0  key RightArrow 0.5\n");
  // A script played in the window at the same time: its lines that bypass
  // the devices go into the recording as written.
  const std::string playedScript = Write("played.input",
                                          "5.5  call TOVELANDRA WaypointWalker.GoTo 1   # back to the pond\n"
                                          "6.0  set global 2 true\n"
                                          "6.5  key Space\n"
                                          "6.6  text \"typed by the script\"\n"
                                          "9.0  set global 2 false                       # after the end\n");
  const std::string walkway = Quoted(kSource + "/scenes/walkway/game.json");
  const std::string record = Path("recorded.input").string(), played = Path("played.json").string(),
                    replayed = Path("replayed.json").string();
  ASSERT_EQ(Program(fmt::format("play {} --seconds 7 --seed 5 --inject {} --input {} --record {} --report {} --data-dir {}",
                                walkway, Quoted(session), Quoted(playedScript), Quoted(record), Quoted(played),
                                Quoted(Path("data1").string()))),
            0)
      << errors;
  const std::string script = Read(record);
  EXPECT_NE(script.find("#@ seed 5\n"), std::string::npos) << script;
  EXPECT_NE(script.find(" key Space "), std::string::npos) << script;
  EXPECT_NE(script.find(" gamepad A "), std::string::npos) << script;
  EXPECT_NE(script.find(" text \"ab c\"\n"), std::string::npos) << script;
  EXPECT_NE(script.find("\n5.5 call TOVELANDRA WaypointWalker.GoTo 1   # back to the pond\n"), std::string::npos)
      << script;
  EXPECT_EQ(script.find("set global 2 false"), std::string::npos) << script;

  ASSERT_EQ(Headless(fmt::format("run {} --input {} --report {} --data-dir {}", walkway, Quoted(record),
                                 Quoted(replayed), Quoted(Path("data2").string()))),
            0)
      << errors;
  const std::string a = Read(played), b = Read(replayed);
  EXPECT_EQ(a, b);
  // Every source of input reached the game: Space, E and the gamepad's A sent
  // to the window, the script's call and its key through the devices.
  const auto report = nlohmann::json::parse(a);
  std::vector<std::string> walks;
  for (const auto& line : report["log"])
    if (line["text"].get<std::string>().starts_with("Walking to ")) walks.push_back(line["text"]);
  EXPECT_EQ(walks, (std::vector<std::string>{"Walking to Gate.", "Walking to Pond.", "Walking to Bench.",
                                             "Walking to Pond.", "Walking to Bench."}))
      << script;
  EXPECT_EQ(report["globals"]["2"], true) << script;
}

TEST_F(Player, ClosingTheWindowEndsThePlayAndWritesTheReport) {
  // SDL turns the end signal into the same quit event as the window's close button.
  const std::string report = Path("report.json").string();
  ASSERT_EQ(Program(fmt::format("play {} --report {} --data-dir {}", Quoted(kSource + "/scenes/walkway/game.json"),
                                Quoted(report), Quoted(Path("data").string())),
                    "{} & p=$!; sleep 2; kill -TERM $p; wait $p"),
            0)
      << errors;
  const auto r = nlohmann::json::parse(Read(report));
  EXPECT_GT(r["frames"].get<int64_t>(), 0);
}

}  // namespace
