#pragma once
// The engine's log: information and error lines, each stamped with the frame
// and game time it was written in. Kept for the run so tests and the runner's
// report can read it; optionally echoed to standard error.
//
// The kept log is bounded: the first lines of a run and the last ones
// (Log::kDefaultFirst and Log::kDefaultLast unless SetLimits says otherwise);
// the lines in between are counted as dropped. Once the log is full, writing
// a line reuses the storage of the oldest kept late line, and the formatting
// forms (Infof, Errorf) format into a reused buffer, so a steady frame that
// logs makes no heap allocation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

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
  static constexpr size_t kDefaultFirst = 100000;
  static constexpr size_t kDefaultLast = 10000;

  static void Info(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);
  // The same, formatted in place: Log::Infof("{} at {:.2f}", name, x).
  template <class... A>
  static void Infof(fmt::format_string<A...> format, A&&... args) {
    Format(LogLevel::Info, format, fmt::make_format_args(args...));
  }
  template <class... A>
  static void Errorf(fmt::format_string<A...> format, A&&... args) {
    Format(LogLevel::Error, format, fmt::make_format_args(args...));
  }
  static void Format(LogLevel level, fmt::string_view format, fmt::format_args args);

  // The kept lines, oldest first (the first lines, then the last ones).
  static const std::vector<LogEntry>& Entries();
  static void Clear();
  // True when some kept line's text equals `text` exactly.
  static bool Contains(std::string_view text);
  // How many kept lines' texts equal `text` exactly.
  static int Count(std::string_view text);

  // Keeps the first `first` and the last `last` lines of a run; clears the log.
  static void SetLimits(size_t first, size_t last);
  static size_t FirstLimit();
  static size_t LastLimit();
  // Lines written since the last Clear that are no longer kept.
  static uint64_t Dropped();
  // Error lines written since the last Clear, dropped ones included.
  static uint64_t ErrorCount();

  // The engine stamps lines with its current frame and clock.
  static void SetStamp(int64_t frame, double time);
  // Echo every line to standard error as it is written (the runner's --verbose).
  static void SetEcho(bool echo);
};

const char* LogLevelName(LogLevel level);

}  // namespace engine
