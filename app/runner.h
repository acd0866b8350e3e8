#pragma once
// The command line of `vellquarin`: run, check and the subcommands beside
// them. The options of a run are one struct, so every subcommand that plays
// a game (headless, rendered, in a window) reads and checks them alike.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}
namespace engine {
class Diagnostics;
}
namespace framework {
class Runtime;
}
namespace input {
class InputScript;
}

namespace app {

inline constexpr const char* kVersion = "0.1.0";
inline constexpr int kBadInput = 2;         // exit status for bad arguments or files
inline constexpr int kStrictFailure = 1;    // exit status of a --strict run that logged error lines
inline constexpr int64_t kMaxFrames = 10'000'000;
inline constexpr int64_t kMaxLogLines = 10'000'000;

struct RunOptions {
  std::string target;
  std::optional<double> seconds;
  std::optional<int64_t> frames;
  double fps = 60.0;
  bool fpsGiven = false;  // on the command line: a recorded session's own rate does not apply
  std::string seedText;  // checked into `seed`
  uint64_t seed = 0;
  bool seedGiven = false;  // likewise for the seed
  std::string input;
  std::string report;
  std::string dataDir;
  std::string scene;  // start scene instead of the game's own
  std::string clock;  // the device's date and time at the start
  std::string audioOut;
  int64_t logFirst = 100000;  // as the log's default limits
  int64_t logLast = 10000;
  std::vector<std::string> screenshots;  // FRAME:FILE
  bool summary = false;
  bool verbose = false;
  bool strict = false;
  std::string trace, traceOut;  // run only: ITEMS and FILE|- (app/trace.h)
  int64_t traceEvery = 1;
};

// Adds the options of a run (all but TARGET's help text) to `command`.
void AddRunOptions(CLI::App& command, RunOptions& options);
// The part every command that plays a game shares (render takes only these):
// length, frame rate, seed, input script, data folder, start scene, clock, echo.
void AddPlaybackOptions(CLI::App& command, RunOptions& options);
// Checks the options before anything loads: ranges, the seed, the data and
// report paths, the log limits. Problems are added to `errors`.
void CheckRunOptions(RunOptions& options, engine::Diagnostics& errors);
// A folder given as a target stands for its game.json; anything else is
// taken as given (the reader says what it is when it is not a file).
std::filesystem::path ResolveTarget(const std::string& target);
// The default data folder of a game: $XDG_DATA_HOME/vellquarin/NAME, else
// ~/.local/share/vellquarin/NAME, NAME being the game's name made safe for a
// folder (DataFolderName).
std::filesystem::path DefaultDataDir(std::string_view gameName);
// The game's name with anything but letters, digits, space, '-', '_' and '.'
// replaced by '_', no leading dots; "game" when nothing is left.
std::string DataFolderName(std::string_view gameName);

// What every command that runs a game does before its first frame, in the
// order a replay needs: the log's limits and echo, the input script with its
// recorded session (which fills the options the command line left open), the
// seed, the target, the data folder (one per game by default), the start
// scene and the device clock, and the script's names checked against the
// bindings. The script is loaded into `script`, not yet handed to the
// runtime. A clock left open starts at the machine's time when `clockFromNow`
// (the window), else stays the device's own; the start used is written back
// into the options' clock. False with the problems in `errors`.
bool PrepareRun(framework::Runtime& runtime, RunOptions& options, input::InputScript& script,
                engine::Diagnostics& errors, bool clockFromNow = false);

int Main(int argc, char** argv);

}  // namespace app
