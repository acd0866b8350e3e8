/*
 * Builds the command line and carries out its commands, each returning the exit code of the
 * process. For a run, CheckRunOptions gathers every bad option, PrepareRun merges in a recorded
 * session and loads the game, and Run steps the frames and then writes the outputs. The same
 * RunOptions object passes through all of these and is changed on the way, so after PrepareRun it
 * holds the values really in use. CheckRunOptions has to come first, since PrepareRun divides by
 * the frame rate and casts the log limits without testing them.
 */
#include "app/runner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/components.h"
#include "app/play_command.h"
#include "app/render_command.h"
#include "app/report.h"
#include "app/story_check.h"
#include "app/report_events.h"
#include "app/trace.h"
#include "platform/engine/audio/mixer.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/device_clock.h"
#include "platform/engine/core/file_read.h"
#include "platform/engine/core/files.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/framework/runtime.h"
#include "platform/input/input_script.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Takes the whole list, so a user sees all the mistakes found so far in one go.
int Fail(const engine::Diagnostics& problems) {
  for (const auto& d : problems) std::cerr << "error: " << d.Text() << "\n";
  return kBadInput;
}

// Whole decimal numbers from 0 to 2^64 - 1; no sign, no clamping.
bool ParseSeed(const std::string& text, uint64_t& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  // Digits alone can still overflow: 18446744073709551616 is one too many, gives an error code and
  // leaves `out` as it was.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// A device or pipe is written as it is (it cannot be replaced); a regular
// file or a new one atomically.
bool WriteReport(const std::string& path, const std::string& text) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status) || fs::is_regular_file(status)) return engine::WriteFileAtomically(path, text);
  if (fs::is_directory(status)) return false;
  // Opens without creating or truncating, as the target is known to exist. For a named pipe this
  // call waits until something opens the reading end.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  // A pipe may take only part of the text per call, so writing continues from `done`. An
  // interrupted call is repeated; any other error, or a call that writes nothing, ends the loop,
  // and the count then shows the text is incomplete.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  ::close(fd);
  return done == text.size();
}

// Problems with options, screenshots and trace arguments are gathered before a runtime exists, so
// a bad command line ends without loading the game. `a` is not const because PrepareRun stores the
// session's values in it.
int Run(RunOptions& a) {
  engine::Diagnostics errors;
  CheckRunOptions(a, errors);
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
  input::InputScript script;
  if (!PrepareRun(runtime, a, script, errors)) return Fail(errors);
  if (!a.input.empty()) runtime.SetScript(std::move(script));

  runtime.frameDelta = 1.0 / a.fps;
  engine::Engine& e = runtime.engine();
  // Made before the start, so the first scene's sources are heard from their first frame.
  if (!a.audioOut.empty()) e.Service<engine::AudioCapture>();
  // Has to precede Start, or objects created by the first scene would be missed.
  KeepEvents(e);
  runtime.Start();
  std::vector<std::string> shotFailures;
  // The hook writes into `shotFailures`, so it must be detached before that vector goes out of
  // scope.
  AttachScreenshots(e, std::move(shots), &shotFailures);
  if (!a.trace.empty()) AttachTrace(runtime, trace);
  if (a.frames) {
    for (int64_t i = 0; i < *a.frames && !e.QuitRequested(); ++i) runtime.Step(runtime.frameDelta);
  } else {
    // Until the real clock reaches the length; the script may change the frame rate on the way, but a run
    // never has more frames than --frames may ask for.
    const double seconds = a.seconds.value_or(10.0);
    while (e.realTime() < seconds - 1e-9 && !e.QuitRequested()) {
      // CheckRunOptions multiplied the length by the command line's frame rate, but a replayed
      // session can bring a faster one, so the count is tested again. Reaching the limit is logged
      // rather than treated as a failed command, so the report is still written.
      if (e.frameCount() >= kMaxFrames) {
        engine::Log::Error(fmt::format("The run stopped at {} frames, the most a run may have.", kMaxFrames));
        break;
      }
      runtime.Step(runtime.frameDelta);
    }
  }

  // Detaches the hooks before the outputs are closed. Trace, screenshot and audio problems are
  // then collected together, and any one of them ends the command before the report is built.
  e.afterFrame = nullptr;
  if (!trace.Close()) errors.Error(fmt::format("--trace-out: {} could not be written in full", a.traceOut));
  for (std::string& failure : shotFailures) errors.Error(std::move(failure));
  if (!a.audioOut.empty())
    if (std::string error = e.Service<engine::AudioCapture>().Write(a.audioOut); !error.empty())
      errors.Error(std::move(error));
  if (!errors.empty()) return Fail(errors);

  const nlohmann::json report = BuildReport(runtime);
  // Without --report the summary goes to standard output. With a file it appears only on
  // --summary, and with "-" it moves to standard error so that the JSON can be piped on unmixed.
  if (!a.report.empty()) {
    const std::string text = report.dump(2) + "\n";
    if (a.report == "-") {
      std::cout << text << std::flush;
    } else if (!WriteReport(a.report, text)) {
      std::cerr << "error: " << a.report << ": cannot be written\n";
      return kBadInput;
    }
  }
  // Standard output holds the JSON report when it is written there.
  if (a.report.empty()) std::cout << Summary(report);
  else if (a.summary) (a.report == "-" ? std::cerr : std::cout) << Summary(report);
  // Comes last, so the report and summary are already out when the exit code says failure.
  if (a.strict) {
    if (const uint64_t n = engine::Log::ErrorCount(); n > 0) {
      std::cerr << fmt::format("error: the run logged {} error line(s)\n", n);
      return kStrictFailure;
    }
  }
  return 0;
}

// An empty `type` asks for the list of all types, and an empty `write` means standard output.
struct ComponentsArgs {
  std::string type;
  bool markdown = false;
  std::string write;
};

// --markdown wins over a type name given with it. An unknown type returns before anything is
// written, so an existing output file keeps its content.
int Components(const ComponentsArgs& a) {
  framework::Runtime runtime;  // an engine for the samples that show the defaults
  std::string text;
  if (a.markdown) {
    text = ComponentsMarkdown();
  } else if (a.type.empty()) {
    text = ComponentList();
  } else {
    const engine::ComponentType* t = engine::TypeRegistry::Find(a.type);
    if (!t) {
      std::cerr << fmt::format("error: no registered type '{}' (vellquarin components lists them)\n", a.type);
      return kBadInput;
    }
    text = ComponentDetail(*t);
  }
  if (a.write.empty()) {
    std::cout << text;
  } else if (!engine::WriteFileAtomically(a.write, text)) {
    std::cerr << "error: " << a.write << ": cannot be written\n";
    return kBadInput;
  }
  return 0;
}

int Schema() {
  framework::Runtime runtime;
  std::cout << FileSchema().dump(2) << "\n";
  return 0;
}

// Loads the target but never starts or steps it. The story check runs only when loading succeeded,
// and both add to the same list of problems.
int Check(const std::string& target) {
  engine::Diagnostics errors;
  framework::Runtime runtime;
  const fs::path file = ResolveTarget(target);
  if (!runtime.Load(file, errors) || !CheckStory(runtime, errors)) return Fail(errors);
  std::cout << fmt::format("{}: ok ({} scene(s), {} resource(s))\n", file.string(), runtime.engine().scenes().size(),
                           runtime.engine().assets().size());
  return 0;
}

}  // namespace

// Works byte by byte on at most 100 bytes, so a two-byte UTF-8 letter becomes two underscores. For
// example, "../My Game!" first turns into ".._My Game_" and then loses its leading dots, giving
// "_My Game_". A name of dots and spaces alone ends up empty and becomes "game".
std::string DataFolderName(std::string_view gameName) {
  // The name comes from the game file: only plain characters, so it can never
  // climb out of the data folder or name a hidden one.
  std::string out;
  for (const char c : gameName.substr(0, 100)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                       c == '-' || c == '_' || c == '.';
    out += plain ? c : '_';
  }
  while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(0, 1);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out.empty() ? std::string("game") : out;
}

// XDG_DATA_HOME comes first, then HOME, then a folder under the current directory; a variable set
// to nothing counts as unset. With only HOME=/home/u, a game named "Demo" gets
// /home/u/.local/share/vellquarin/Demo. The path is only put together here, not created.
std::filesystem::path DefaultDataDir(std::string_view gameName) {
  std::filesystem::path root = ".vellquarin";
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    root = std::filesystem::path(xdg) / "vellquarin";
  else if (const char* home = std::getenv("HOME"); home && *home)
    root = std::filesystem::path(home) / ".local" / "share" / "vellquarin";
  return root / DataFolderName(gameName);
}

// A path that does not exist is returned unchanged, which leaves it to loading to report it.
std::filesystem::path ResolveTarget(const std::string& target) {
  std::error_code ec;
  if (fs::is_directory(target, ec)) return fs::path(target) / "game.json";
  return target;
}

// Holds the options shared by `run` and `render`. The parser writes straight into the fields of
// `run`, so that object must live until parsing is done.
void AddPlaybackOptions(CLI::App& cmd, RunOptions& run) {
  auto* seconds = cmd.add_option("--seconds", run.seconds, "how long to run, in seconds of real time (default 10)");
  auto* frames = cmd.add_option("--frames", run.frames, "how many frames to run");
  seconds->excludes(frames);
  cmd.add_option("--fps", run.fps, "frames per second, 1 to 10000; each frame steps 1/fps (default 60)");
  // Kept as text so that ParseSeed can refuse signs and overflow, and so that an empty string
  // shows no seed was given.
  cmd.add_option("--seed", run.seedText, "seed of the shared random generator, 0 to 2^64-1 (default 0)");
  cmd.add_option("--input", run.input, "input script to replay");
  cmd.add_option("--data-dir", run.dataDir, "where preferences and saves live");
  cmd.add_option("--scene", run.scene, "start in this scene of the game instead of its start scene");
  cmd.add_option("--clock", run.clock, "the device's date and time at the start, YYYY-MM-DDTHH:MM:SS (advances with the run)");
  cmd.add_flag("--verbose", run.verbose, "echo log lines to standard error as they are written");
}

void AddRunOptions(CLI::App& cmd, RunOptions& run) {
  AddPlaybackOptions(cmd, run);
  cmd.add_option("--report", run.report, "write the JSON report to FILE, or - for standard output");
  cmd.add_flag("--summary", run.summary, "print the readable summary also when a report is written");
  cmd.add_flag("--strict", run.strict, "exit 1 when the run logged any error line (after writing the report)");
  cmd.add_option("--audio-out", run.audioOut, "write the sound of the run (the mix of each frame) to a WAV file");
  cmd.add_option("--log-first", run.logFirst, "log lines kept from the start of the run (default 100000)");
  cmd.add_option("--log-last", run.logLast, "log lines kept from the end of the run (default 10000)");
  cmd.add_option("--screenshot-at", run.screenshots, "FRAME:FILE, the picture after that frame as a PNG file (repeatable)");
}

// Expects options that passed CheckRunOptions. On false the reason is in `errors` and the runtime
// must not be started. On true the caller still has to hand over the script and call Start.
bool PrepareRun(framework::Runtime& runtime, RunOptions& a, input::InputScript& script, engine::Diagnostics& errors,
                bool clockFromNow) {
  engine::Log::SetEcho(a.verbose);
  // The limits are signed; a negative one would turn into a huge size here, which is why
  // CheckRunOptions refuses it.
  engine::Log::SetLimits(size_t(a.logFirst), size_t(a.logLast));  // after the engine starts its fresh log
  if (!a.input.empty()) {
    if (!input::InputScript::Load(a.input, script, errors)) return false;
    // A recorded session replays as it was played, unless the command line says otherwise.
    const input::InputScript::Session& session = script.session();
    // The given flags matter because a value alone cannot show whether it was typed: an explicit
    // --fps 60 equals the default yet must beat a session recorded at 30. The session's frame
    // count gives way to either --seconds or --frames, so --seconds 5 is not stretched to the
    // recorded length.
    if (!a.seedGiven && session.seed) a.seed = *session.seed;
    if (!a.fpsGiven && session.fps) a.fps = *session.fps;
    if (!a.seconds && !a.frames && session.frames) a.frames = *session.frames;
    if (a.scene.empty() && session.scene) a.scene = *session.scene;
    if (a.clock.empty() && session.clock) a.clock = *session.clock;
  }
  // Follows the session, which may supply the seed, and precedes loading, so random numbers drawn
  // from there on follow from it.
  engine::Random::Seed(a.seed);
  // The default data folder and the check of --scene both need the loaded game, so neither can
  // move above this line.
  if (!runtime.Load(ResolveTarget(a.target), errors)) return false;
  // One folder per game by default, so two games never share save slots.
  runtime.dataDir = a.dataDir.empty() ? DefaultDataDir(runtime.game()->name) : std::filesystem::path(a.dataDir);
  if (!a.scene.empty() && !runtime.engine().HasScene(a.scene)) {
    errors.Error(fmt::format("--scene: the game has no scene '{}'", a.scene));
    return false;
  }
  runtime.startScene = a.scene;
  engine::DeviceClock& deviceClock = runtime.engine().Service<engine::DeviceClock>();
  // With no date given and `clockFromNow` false, the device clock is left as it is.
  if (!a.clock.empty() || clockFromNow) {
    // Either way the clock then moves with the run's clock, so a recording can
    // say where it started and a replay shows the same dates and times.
    const std::optional<engine::LocalDateTime> start =
        a.clock.empty() ? std::optional(deviceClock.Now()) : engine::LocalDateTime::Parse(a.clock);
    if (!start) {
      errors.Error(fmt::format("--clock: '{}' is not a date and time YYYY-MM-DDTHH:MM[:SS]", a.clock));
      return false;
    }
    deviceClock.SetStart(*start);
    a.clock = start->ToString();  // what a recording of the run says it started at
  }
  // Needs the loaded game, since the script's names are compared with the runtime's input.
  if (!a.input.empty() && !script.CheckNames(runtime.input(), errors)) return false;
  // Uses the final frame rate, which the session may have changed above.
  runtime.frameDelta = 1.0 / a.fps;
  return true;
}

// Reports every problem instead of stopping at the first. It also stores the parsed seed in `a`,
// so it is more than a check and cannot be skipped.
void CheckRunOptions(RunOptions& a, engine::Diagnostics& errors) {
  // Written as a negated range so that NaN, which fails every comparison, is refused too.
  if (!(a.fps >= input::kMinFrameRate && a.fps <= input::kMaxFrameRate))
    errors.Error(fmt::format("--fps must be from {} to {}", input::kMinFrameRate, input::kMaxFrameRate));
  // The product with the frame rate is tested only while there are no errors, so a refused rate is
  // never used in it. For example, 3600 seconds at 120 fps asks for 432000 frames, and that number
  // is held against kMaxFrames.
  if (a.seconds && (!(*a.seconds >= 0.0) || !std::isfinite(*a.seconds) || *a.seconds > 86400.0))
    errors.Error("--seconds must be 0 to 86400");
  else if (a.seconds && errors.empty() && *a.seconds * a.fps > double(kMaxFrames))
    errors.Error(fmt::format("--seconds {} at --fps {} is more than the {} frames a run may have", *a.seconds,
                                 a.fps, kMaxFrames));
  if (a.frames && (*a.frames < 0 || *a.frames > kMaxFrames))
    errors.Error(fmt::format("--frames must be 0 to {}", kMaxFrames));
  if (!a.seedText.empty() && !ParseSeed(a.seedText, a.seed))
    errors.Error(fmt::format("--seed \"{}\": expected a whole number from 0 to {}", a.seedText, UINT64_MAX));
  std::error_code ec;
  // A folder that does not exist yet is accepted; only an existing path of another kind is
  // refused.
  if (!a.dataDir.empty() && fs::exists(a.dataDir, ec) && !fs::is_directory(a.dataDir, ec))
    errors.Error(fmt::format("--data-dir {}: {}", a.dataDir,
                                 engine::NotARegularFile(a.dataDir).empty() ? "is a regular file, not a folder"
                                                                            : "is not a folder"));
  // Found out here, before the run, rather than after all its frames have been stepped.
  if (!a.report.empty() && a.report != "-" && fs::is_directory(a.report, ec))
    errors.Error(fmt::format("--report {}: is a directory, not a file", a.report));
  if (a.logFirst < 0 || a.logFirst > kMaxLogLines) errors.Error(fmt::format("--log-first must be 0 to {}", kMaxLogLines));
  if (a.logLast < 0 || a.logLast > kMaxLogLines) errors.Error(fmt::format("--log-last must be 0 to {}", kMaxLogLines));
}

int Main(int argc, char** argv) {
  CLI::App cli{"vellquarin: runs the game's scenes headless and reports what happened"};
  cli.require_subcommand(1);
  cli.set_version_flag("--version", kVersion);
  RunOptions run;
  CLI::App* runCmd = cli.add_subcommand("run", "Load a game or scene file and drive it frame by frame");
  runCmd->add_option("TARGET", run.target, "game file, scene file, or a folder holding game.json")->required();
  AddRunOptions(*runCmd, run);
  runCmd->add_option("--trace", run.trace, "values to write after every frame as JSON lines (docs/runner.md)");
  runCmd->add_option("--trace-out", run.traceOut, "where the trace goes: FILE, or - for standard output");
  runCmd->add_option("--trace-every", run.traceEvery, "write the trace every K frames (default 1)");

  std::string checkTarget;
  CLI::App* checkCmd = cli.add_subcommand("check", "Validate a game or scene file and everything it names, without running");
  checkCmd->add_option("TARGET", checkTarget, "game file, scene file, or a folder holding game.json")->required();

  AddPlayCommand(cli);

  ComponentsArgs components;
  CLI::App* componentsCmd = cli.add_subcommand("components", "List the registered types, or show one type's fields and operations");
  componentsCmd->add_option("TYPE", components.type, "a registered type name");
  componentsCmd->add_flag("--markdown", components.markdown, "the whole reference as docs/components.md");
  componentsCmd->add_option("--write", components.write, "write to FILE instead of standard output");
  CLI::App* schemaCmd = cli.add_subcommand("schema", "Print a JSON Schema of game, scene, template and bindings files");

  // A first word that names no command is said plainly, not as a stray argument.
  if (argc > 1 && argv[1][0] != '-') {
    bool known = false;
    // Given a filter, CLI11 returns the registered subcommands; without one it returns those
    // already parsed, and at this point there are none.
    for (const CLI::App* sub : cli.get_subcommands([](CLI::App*) { return true; }))
      known = known || sub->get_name() == argv[1];
    if (!known) {
      std::cerr << fmt::format("error: unknown command '{}' (see vellquarin --help)\n", argv[1]);
      return kBadInput;
    }
  }
  // The help and version exceptions derive from ParseError, so their handlers must stand before
  // it. They print their text and end with success, while for a real mistake CLI11's own exit code
  // is replaced by kBadInput.
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return cli.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    cli.exit(e);
    return kBadInput;
  }
  try {
    // A negative result means another command was given; zero or more is the exit code of the
    // finished game.
    if (int played = RunPlayCommandIfParsed(); played >= 0) return played;
    if (runCmd->parsed()) {
      // The option's count tells a typed --fps 60 from the default, which PrepareRun needs when it
      // merges a session.
      run.fpsGiven = runCmd->get_option("--fps")->count() > 0;
      run.seedGiven = !run.seedText.empty();
      return Run(run);
    }
    if (checkCmd->parsed()) return Check(checkTarget);
    if (componentsCmd->parsed()) return Components(components);
    if (schemaCmd->parsed()) return Schema();
  } catch (const std::exception& e) {
    // Exceptions from a command end as one error line and an exit code instead of terminating the
    // process.
    std::cerr << "error: " << e.what() << "\n";
    return kBadInput;
  }
  return kBadInput;
}

}  // namespace app
