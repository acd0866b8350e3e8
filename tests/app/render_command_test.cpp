// The render command: the screen effects demo showing each look and the split screen.

#include "app/render_command.h"
#include "tests/app/runner_fixture.h"

using namespace runner_testing;

namespace {

// The gallery is run twice from the same script: once for its log, which names the looks in order,
// and once through the render command for the pictures. The split screen is then checked from the
// report alone.
TEST_F(Runner, TheScreenEffectsDemoShowsEachLookAndSplitsTheScreen) {
  const std::string game = std::string(VQ_SOURCE_DIR) + "/scenes/demo/game.json";
  const std::string gallery = std::string(VQ_SOURCE_DIR) + "/scenes/demo/effects/gallery.input";
  const std::string out = (dir / "r.json").string();
  ASSERT_EQ(RunCli({"run", game, "--scene", "EffectsGallery", "--input", gallery, "--seconds", "11", "--report", out}), 0)
      << lastError;
  auto report = nlohmann::json::parse(Read(out));
  std::vector<std::string> shown;
  // rfind with position 0 tests for a prefix, so this keeps both the "shows" lines and the closing
  // "has shown" line.
  for (const auto& line : report["log"])
    if (line["text"].get<std::string>().rfind("The gallery", 0) == 0) shown.push_back(line["text"]);
  // Comparing the whole list checks the order and also that no look is announced twice or left
  // out.
  EXPECT_EQ(shown, (std::vector<std::string>{"The gallery shows: The tape glitch.", "The gallery shows: The second glitch.",
                                             "The gallery shows: Colour bleeding.", "The gallery shows: The tube.",
                                             "The gallery shows: The TV camera: grain lowered.",
                                             "The gallery has shown every look."}));
  // The frames of the looks differ from one another.
  const fs::path frames = dir / "frames";
  {
    // With 600 frames and every 120th kept, the files are those of frames 120, 240, 360, 480 and
    // 600.
    std::vector<std::string> args = {"vellquarin", "render", game,     "--scene",  "EffectsGallery", "--input", gallery,
                                      "--every",    "120",    "--frames", "600",   "--out",          frames.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    const int rc = app::RenderCommand(int(argv.size()), argv.data());
    // The capture has to end before the assertion below, which leaves the test at once when it
    // fails.
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0);
  }
  std::vector<std::string> pictures;
  // The number in the name is padded to six digits, as in frame_000120.png.
  for (int frame = 120; frame <= 600; frame += 120) pictures.push_back(Read(frames / fmt::format("frame_{:06d}.png", frame)));
  for (size_t i = 0; i < pictures.size(); ++i) {
    // Read gives an empty string for a file that is not there, so this names the missing picture;
    // the comparison below would only say that two are alike.
    EXPECT_FALSE(pictures[i].empty()) << i;
    for (size_t j = i + 1; j < pictures.size(); ++j) EXPECT_NE(pictures[i], pictures[j]) << i << " and " << j;
  }

  // Apart (2.1 s in) the second camera is on; together again (5.3 s in) it is off.
  const std::string split = std::string(VQ_SOURCE_DIR) + "/scenes/demo/effects/split_screen.input";
  struct Case {
    const char* seconds;
    bool apart;
  };
  // The report describes the objects as they stand when the run ends, so each moment needs a run
  // of its own that stops there.
  for (const Case c : {Case{"2.1", true}, Case{"5.3", false}}) {
    ASSERT_EQ(RunCli({"run", game, "--scene", "SplitScreen", "--input", split, "--seconds", c.seconds, "--report", out}), 0)
        << lastError;
    report = nlohmann::json::parse(Read(out));
    // Without this flag a report that lacks the second camera would pass, since the check inside
    // the loop would not be reached.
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
