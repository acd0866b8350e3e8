#include "app/runner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/render_command.h"
#include "app/report.h"
#include "app/report_events.h"
#include "app/trace.h"
#include "platform/engine/audio/mixer.h"
#include "platform/engine/core/files.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/framework/runtime.h"

namespace app {
namespace {

constexpr int kBadInput = 2;

std::filesystem::path DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "vellquarin";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "vellquarin";
  return std::filesystem::path(".vellquarin");
}

int Fail(const engine::Diagnostics& problems) {
  for (const auto& d : problems) std::cerr << "error: " << d.Text() << "\n";
  return kBadInput;
}

struct RunArgs {
  std::string target;
  std::optional<double> seconds;
  std::optional<int64_t> frames;
  double fps = 60.0;
  uint64_t seed = 0;
  std::string input;
  std::string report;
  std::string dataDir;
  std::string audioOut;
  bool summary = false;
  bool verbose = false;
  int64_t logFirst = int64_t(engine::Log::kDefaultFirst);
  int64_t logLast = int64_t(engine::Log::kDefaultLast);
  std::vector<std::string> screenshots;  // FRAME:FILE
  std::string trace, traceOut;            // SPEC, FILE|- (app/trace.h)
  int64_t traceEvery = 1;
};

constexpr int64_t kMaxLogLines = 10'000'000;

int Run(const RunArgs& a) {
  engine::Diagnostics errors;
  if (!(a.fps > 0.0) || !std::isfinite(a.fps) || a.fps > 10000.0) errors.Error("--fps must be above 0 and at most 10000");
  if (a.seconds && (!(*a.seconds >= 0.0) || !std::isfinite(*a.seconds) || *a.seconds > 86400.0))
    errors.Error("--seconds must be 0 to 86400");
  if (a.frames && (*a.frames < 0 || *a.frames > 10'000'000)) errors.Error("--frames must be 0 to 10000000");
  if (a.logFirst < 0 || a.logFirst > kMaxLogLines) errors.Error("--log-first must be 0 to 10000000");
  if (a.logLast < 0 || a.logLast > kMaxLogLines) errors.Error("--log-last must be 0 to 10000000");
  std::vector<ScreenshotAt> shots(a.screenshots.size());
  for (size_t i = 0; i < shots.size(); ++i) {
    std::string error;
    if (!ParseScreenshotAt(a.screenshots[i], shots[i], error)) errors.Error(std::move(error));
  }
  Trace trace;
  if (!a.trace.empty() || !a.traceOut.empty()) CheckTraceArgs(a.trace, a.traceOut, a.traceEvery, a.report, trace, errors);
  if (!errors.empty()) return Fail(errors);

  engine::Log::SetEcho(a.verbose);
  framework::Runtime runtime;
  engine::Log::SetLimits(size_t(a.logFirst), size_t(a.logLast));  // after the engine starts its fresh log
  engine::Random::Seed(a.seed);
  runtime.dataDir = a.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(a.dataDir);
  if (!runtime.Load(a.target, errors)) return Fail(errors);

  if (!a.input.empty()) {
    input::InputScript script;
    if (!input::InputScript::Load(a.input, script, errors) || !script.CheckNames(runtime.input(), errors))
      return Fail(errors);
    runtime.SetScript(std::move(script));
  }

  runtime.frameDelta = 1.0 / a.fps;
  engine::Engine& e = runtime.engine();
  // Made before the start, so the first scene's sources are heard from their first frame.
  if (!a.audioOut.empty()) e.Service<engine::AudioCapture>();
  KeepEvents(e);
  runtime.Start();
  std::vector<std::string> shotFailures;
  AttachScreenshots(e, std::move(shots), &shotFailures);
  if (!a.trace.empty()) AttachTrace(runtime, trace);
  if (a.frames) {
    for (int64_t i = 0; i < *a.frames && !e.QuitRequested(); ++i) runtime.Step(runtime.frameDelta);
  } else {
    // Until the real clock reaches the length; the script may change the frame rate on the way.
    const double seconds = a.seconds.value_or(10.0);
    while (e.realTime() < seconds - 1e-9 && !e.QuitRequested()) runtime.Step(runtime.frameDelta);
  }

  e.afterFrame = nullptr;
  if (!trace.Close()) errors.Error(fmt::format("--trace-out: {} could not be written in full", a.traceOut));
  for (std::string& failure : shotFailures) errors.Error(std::move(failure));
  if (!a.audioOut.empty())
    if (std::string error = e.Service<engine::AudioCapture>().Write(a.audioOut); !error.empty())
      errors.Error(std::move(error));
  if (!errors.empty()) return Fail(errors);

  const nlohmann::json report = BuildReport(runtime);
  if (!a.report.empty()) {
    const std::string text = report.dump(2) + "\n";
    if (a.report == "-") {
      std::cout << text;
    } else if (!engine::WriteFileAtomically(a.report, text)) {
      std::cerr << "error: " << a.report << ": cannot be written\n";
      return kBadInput;
    }
  }
  if (a.report.empty() || a.summary) std::cout << Summary(report);
  return 0;
}

int Check(const std::string& target) {
  engine::Diagnostics errors;
  framework::Runtime runtime;
  if (!runtime.Load(target, errors)) return Fail(errors);
  std::cout << fmt::format("{}: ok ({} scene(s), {} resource(s))\n", target, runtime.engine().scenes().size(),
                           runtime.engine().assets().size());
  return 0;
}

}  // namespace

int Main(int argc, char** argv) {
  CLI::App cli{"vellquarin: runs the game's scenes headless and reports what happened"};
  cli.require_subcommand(1);
  RunArgs run;
  CLI::App* runCmd = cli.add_subcommand("run", "Load a game or scene file and drive it frame by frame");
  runCmd->add_option("TARGET", run.target, "game file or scene file")->required();
  auto* seconds = runCmd->add_option("--seconds", run.seconds, "how long to run, in seconds of real time (default 10)");
  auto* frames = runCmd->add_option("--frames", run.frames, "how many frames to run");
  seconds->excludes(frames);
  runCmd->add_option("--fps", run.fps, "frames per second; each frame steps 1/fps (default 60)");
  runCmd->add_option("--seed", run.seed, "seed of the shared random generator (default 0)");
  runCmd->add_option("--input", run.input, "input script to replay");
  runCmd->add_option("--report", run.report, "write the JSON report to FILE, or - for standard output");
  runCmd->add_option("--data-dir", run.dataDir, "where preferences and saves live");
  runCmd->add_option("--audio-out", run.audioOut, "write the sound of the run (the mix of each frame) to a WAV file");
  runCmd->add_flag("--summary", run.summary, "print the readable summary also when a report is written");
  runCmd->add_flag("--verbose", run.verbose, "echo log lines to standard error as they are written");
  runCmd->add_option("--log-first", run.logFirst, "log lines kept from the start of the run (default 100000)");
  runCmd->add_option("--log-last", run.logLast, "log lines kept from the end of the run (default 10000)");
  runCmd->add_option("--trace", run.trace, "values to write after every frame as JSON lines (docs/runner.md)");
  runCmd->add_option("--trace-out", run.traceOut, "where the trace goes: FILE, or - for standard output");
  runCmd->add_option("--trace-every", run.traceEvery, "write the trace every K frames (default 1)");
  runCmd->add_option("--screenshot-at", run.screenshots, "FRAME:FILE, the picture after that frame as a PNG file (repeatable)");

  std::string checkTarget;
  CLI::App* checkCmd = cli.add_subcommand("check", "Validate a game or scene file and everything it names, without running");
  checkCmd->add_option("TARGET", checkTarget, "game file or scene file")->required();

  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    cli.exit(e);
    return kBadInput;
  }
  try {
    if (runCmd->parsed()) return Run(run);
    if (checkCmd->parsed()) return Check(checkTarget);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return kBadInput;
  }
  return kBadInput;
}

}  // namespace app
