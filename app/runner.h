#pragma once
// The command line of `vellquarin`: run, check and the subcommands beside
// them. The options of a run are one struct, so every subcommand that plays
// a game (headless, rendered, in a window) reads and checks them alike.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}
namespace engine {
class Diagnostics;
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
};

// Adds the options of a run (all but TARGET's help text) to `command`.
void AddRunOptions(CLI::App& command, RunOptions& options);
// Checks the options before anything loads: ranges, the seed, the data and
// report paths, the log limits. Problems are added to `errors`.
void CheckRunOptions(RunOptions& options, engine::Diagnostics& errors);
// A folder given as a target stands for its game.json; anything else is
// taken as given (the reader says what it is when it is not a file).
std::filesystem::path ResolveTarget(const std::string& target);

int Main(int argc, char** argv);

}  // namespace app
