#pragma once
// The engine's log: information and error lines, each stamped with the frame
// and game time it was written in. Kept for the run so tests and the runner's
// report can read it; optionally echoed to standard error.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

struct LogEntry {
  int64_t frame = 0;   // frame number the line was written in (0 before the first frame)
  double time = 0.0;   // game clock in seconds when written
  LogLevel level = LogLevel::Info;
  std::string text;
};

class Log {
 public:
  static void Info(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  static const std::vector<LogEntry>& Entries();
  static void Clear();
  // True when some line's text equals `text` exactly.
  static bool Contains(std::string_view text);
  // How many lines' texts equal `text` exactly.
  static int Count(std::string_view text);

  // The engine stamps lines with its current frame and clock.
  static void SetStamp(int64_t frame, double time);
  // Echo every line to standard error as it is written (the runner's --verbose).
  static void SetEcho(bool echo);
};

const char* LogLevelName(LogLevel level);

}  // namespace engine
