/*
 * Runs a game without a window and saves drawn frames as numbered PNG files, one animated PNG, or
 * both, and also gives ordinary runs their single screenshots. Both uses hang on the engine's
 * afterFrame hook, which draws the frame that has just been stepped. RenderCommand checks its
 * options, lets PrepareRun load the game, starts the runtime, installs its hook and then steps.
 * Write failures inside a hook are only collected, and they turn into an error exit once stepping
 * has ended.
 */
#include "app/render_command.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "app/runner.h"
#include "platform/engine/core/device_clock.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/presentation/screen.h"
#include "platform/engine/render/animated_png.h"
#include "platform/engine/render/png.h"
#include "platform/engine/render/renderer.h"
#include "platform/framework/runtime.h"

namespace app {
namespace render_frames {

// Exit code for refused options and for pictures that could not be written.
constexpr int kBadInput = 2;

int Fail(const engine::Diagnostics& errors) {
  for (const auto& e : errors) std::cerr << "error: " << e.Text() << "\n";
  return kBadInput;
}

// The picture of the frame just run, at the display settings' screen size.
engine::render::Image Draw(engine::Engine& engine) {
  engine::render::Image image(engine::Screen::width(), engine::Screen::height());
  engine::render::RenderFrame(engine, image);
  return image;
}

}  // namespace render_frames


// Splits at the first colon, so the file name may hold more of them: "12:a:b.png" gives frame 12
// and file "a:b.png". `out` is left untouched on failure.
bool ParseScreenshotAt(const std::string& text, ScreenshotAt& out, std::string& error) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) {
    error = "--screenshot-at expects FRAME:FILE, got \"" + text + "\"";
    return false;
  }
  int64_t frame = 0;
  const char* begin = text.data();
  const auto [end, ec] = std::from_chars(begin, begin + colon, frame);
  // from_chars stops quietly at the first character that is not a digit, so `end` must reach the
  // colon; otherwise "12x:a.png" would pass as frame 12.
  if (ec != std::errc() || end != begin + colon || frame < 1 || frame > 10'000'000) {
    error = "--screenshot-at: the frame must be a whole number 1 to 10000000, got \"" + text.substr(0, colon) + "\"";
    return false;
  }
  out = {frame, text.substr(colon + 1)};
  return true;
}

// Wraps the hook already installed instead of replacing it, and that one runs first. The new hook
// refers to `engine` and `failures`, so both must outlive it. A null `failures` drops write errors
// silently.
void AttachScreenshots(engine::Engine& engine, std::vector<ScreenshotAt> shots, std::vector<std::string>* failures) {
  if (shots.empty()) return;
  auto previous = std::move(engine.afterFrame);
  engine.afterFrame = [&engine, shots = std::move(shots), failures, previous] {
    if (previous) previous();
    for (const ScreenshotAt& shot : shots) {
      // The loop goes on after a match, so one frame can be written to several files.
      if (shot.frame != engine.frameCount()) continue;
      if (!engine::render::WritePng(shot.file, render_frames::Draw(engine)) && failures)
        failures->push_back(shot.file + ": the screenshot cannot be written");
    }
  };
}

int RenderCommand(int argc, char** argv) {
  CLI::App cli{"vellquarin render: runs a game or scene headless and writes its frames as PNG files"};
  cli.name(std::string(argv[0]) + " render");
  RunOptions run;
  std::string out, animation;
  int animationWidth = 480;
  int64_t every = 1;
  cli.add_option("TARGET", run.target, "game file, scene file, or a folder holding game.json")->required();
  AddPlaybackOptions(cli, run);
  cli.add_option("--out", out, "folder the frames are written to (made when missing)");
  cli.add_option("--apng", animation, "write the frames also (or only) as one animated PNG file, looping");
  cli.add_option("--apng-width", animationWidth, "width of the animation's frames, in pixels (default 480)");
  cli.add_option("--every", every, "write every K-th frame: frames K, 2K, ... (default 1)");
  try {
    // Skips the program name, so "render" takes the place of argv[0], which the parser ignores.
    cli.parse(argc - 1, argv + 1);
  } catch (const CLI::ParseError& e) {
    const int code = cli.exit(e);
    return code == 0 ? 0 : render_frames::kBadInput;
  }
  run.fpsGiven = cli.get_option("--fps")->count() > 0;
  run.seedGiven = !run.seedText.empty();

  engine::Diagnostics errors;
  CheckRunOptions(run, errors);
  if (every < 1 || every > 10'000'000) errors.Error("--every must be 1 to 10000000");
  if (out.empty() && animation.empty()) errors.Error("give --out DIR, --apng FILE or both");
  if (animationWidth < 16 || animationWidth > 4096) errors.Error("--apng-width must be 16 to 4096");
  std::error_code ec;
  // The folder test decides, not the result of creating it, so an existing folder is accepted.
  if (!out.empty()) {
    std::filesystem::create_directories(out, ec);
    if (!std::filesystem::is_directory(out, ec)) errors.Error(out + ": the output folder cannot be made");
  }
  if (!errors.empty()) return render_frames::Fail(errors);

  engine::Log::SetEcho(run.verbose);
  framework::Runtime runtime;
  input::InputScript script;
  // A recorded session renders as it was played, unless the command line says otherwise.
  if (!PrepareRun(runtime, run, script, errors)) return render_frames::Fail(errors);
  if (!run.input.empty()) runtime.SetScript(std::move(script));
  runtime.Start();
  // Read only after PrepareRun, because a recorded session may have replaced the frame rate.
  const double fps = run.fps;
  const std::optional<int64_t> frames = run.frames;
  const std::optional<double> seconds = run.seconds;
  const std::string& target = run.target;
  engine::Engine& e = runtime.engine();
  int written = 0;
  std::vector<std::string> failures;
  // Each animation frame shows for the real time between two drawn frames (in milliseconds).
  const double frameSeconds = double(every) / fps;
  // With --every 2 at 60 fps, 2/60 s gives 33.3, stored as 33/1000 s. The upper bound is the
  // largest value of the format's 16-bit delay field.
  engine::render::AnimatedPng apng(int(std::clamp(std::lround(frameSeconds * 1000.0), 1L, 65535L)), 1000);
  // Captures locals by reference, so the hook is cleared after the last step, before they go away.
  e.afterFrame = [&] {
    if (e.frameCount() % every != 0) return;
    const engine::render::Image picture = render_frames::Draw(e);
    if (!animation.empty()) {
      // Keeps the proportions: a 1920x1080 picture at width 480 becomes 270 high. Very wide
      // pictures still get one row.
      const int height = std::max(1, int(std::lround(double(animationWidth) * picture.height / picture.width)));
      if (!apng.Add(engine::render::Scaled(picture, animationWidth, height)) && failures.size() < 10)
        failures.push_back(fmt::format("{}: frame {} cannot be added to the animation", animation, e.frameCount()));
    }
    if (out.empty()) return;
    // Zero padding keeps files in frame order when sorted by name, up to frame 999999.
    const std::filesystem::path file = std::filesystem::path(out) / fmt::format("frame_{:06d}.png", e.frameCount());
    if (engine::render::WritePng(file, picture))
      ++written;
    else if (failures.size() < 10)
      failures.push_back(file.string() + ": cannot be written");
  };
  if (frames) {
    for (int64_t i = 0; i < *frames && !e.QuitRequested(); ++i) runtime.Step(runtime.frameDelta);
  } else {
    // The small tolerance below keeps a clock summed from inexact steps from costing one extra
    // frame.
    const double length = seconds.value_or(10.0);
    while (e.realTime() < length - 1e-9 && !e.QuitRequested()) runtime.Step(runtime.frameDelta);
  }
  e.afterFrame = nullptr;
  if (!animation.empty() && !apng.Write(animation)) failures.push_back(animation + ": the animation cannot be written");
  for (std::string& failure : failures) errors.Error(std::move(failure));
  if (!errors.empty()) return render_frames::Fail(errors);
  if (!out.empty()) std::cout << fmt::format("{}: {} frame(s) written to {}\n", target, written, out);
  if (!animation.empty())
    std::cout << fmt::format("{}: an animation of {} frame(s) written to {}\n", target, apng.frames(), animation);
  return 0;
}

}  // namespace app
