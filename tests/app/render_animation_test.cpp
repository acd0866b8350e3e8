/*
 * Drives the render command in-process, the way the program's main would, and checks the animated
 * PNG it writes and the options it refuses. A helper builds the argument vector, captures both
 * output streams and returns the exit status, so a test can look at the status, the error text and
 * the files left behind. The animation is checked by reading PNG chunks straight from the bytes,
 * with no image library between.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/render_command.h"

namespace {

namespace fs = std::filesystem;

int Render(std::vector<std::string> args, std::string* err = nullptr) {
  args.insert(args.begin(), {"vellquarin", "render"});
  // The pointers borrow the strings' own buffers, so `args` must be complete before this loop and
  // stay untouched until the command returns.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int rc = app::RenderCommand(int(argv.size()), argv.data());
  testing::internal::GetCapturedStdout();
  const std::string e = testing::internal::GetCapturedStderr();
  if (err) *err = e;
  return rc;
}

TEST(RenderAnimation, ARunBecomesOneAnimatedPngOfEveryKthFrame) {
  const fs::path dir = fs::temp_directory_path() / ("vq_render_apng_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string game = std::string(VQ_SOURCE_DIR) + "/scenes/walkway/game.json";
  const std::string file = (dir / "walk.png").string();
  std::string err;
  ASSERT_EQ(Render({game, "--frames", "40", "--every", "10", "--apng", file, "--apng-width", "160", "--data-dir",
                    (dir / "data").string()},
                   &err),
            0)
      << err;
  std::stringstream bytes;
  bytes << std::ifstream(file, std::ios::binary).rdbuf();
  const std::string png = bytes.str();
  // The PNG signature takes 8 bytes and the IHDR chunk 25: length 4, type 4, data 13, checksum 4.
  // The second chunk therefore starts at 33, with its type at 37 and its data at 41.
  ASSERT_GT(png.size(), 8 + 25u);
  // IHDR first: 160 wide, the screen's shape; then the animation's control: 4 frames.
  const auto get32 = [&](size_t at) {
    // PNG stores numbers with the high byte first. The cast through uint8_t stops a byte above
    // 0x7f from being sign-extended over the higher ones where char is signed.
    return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
           uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
  };
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(get32(16), 160u);
  EXPECT_EQ(get32(20), 90u);
  EXPECT_EQ(png.substr(8 + 25 + 4, 4), "acTL");
  // The first number in acTL is the frame count: 40 frames with every 10th kept gives 4.
  EXPECT_EQ(get32(8 + 25 + 8), 4u);
  EXPECT_FALSE(fs::exists(dir / "frame_000010.png")) << "no folder was asked for";
  fs::remove_all(dir);
}

TEST(RenderAnimation, BadAnimationOptionsAreRefused) {
  const std::string game = std::string(VQ_SOURCE_DIR) + "/scenes/walkway/game.json";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{game, "--frames", "1"}, "give --out DIR, --apng FILE or both"},
      {{game, "--frames", "1", "--apng", "x.png", "--apng-width", "0"}, "--apng-width must be 16 to 4096"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(Render(c.args, &err), 2);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

}  // namespace
