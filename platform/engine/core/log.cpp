#include "platform/engine/core/log.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

namespace engine {
namespace {

// A late line's storage is made at least this large when first used, so the
// lines that later reuse it rarely need more.
constexpr size_t kLateLineCapacity = 96;

struct LogState {
  // The first `first` lines, then up to `last` late lines used as a ring
  // whose oldest line is at first + ringStart.
  std::vector<LogEntry> entries;
  size_t first = Log::kDefaultFirst;
  size_t last = Log::kDefaultLast;
  size_t ringStart = 0;
  uint64_t dropped = 0;
  uint64_t errors = 0;  // error lines written, kept or not
  fmt::memory_buffer formatted;
  int64_t frame = 0;
  double time = 0.0;
  bool echo = false;
};

LogState& State() {
  static LogState state;
  return state;
}

void Store(LogState& s, LogLevel level, std::string_view text) {
  if (s.entries.size() < s.first + s.last) {
    LogEntry& e = s.entries.emplace_back();
    e.frame = s.frame;
    e.time = s.time;
    e.level = level;
    if (s.entries.size() > s.first) e.text.reserve(std::max(text.size(), kLateLineCapacity));
    e.text.assign(text);
    return;
  }
  ++s.dropped;
  if (s.last == 0) return;
  LogEntry& e = s.entries[s.first + s.ringStart];
  e.frame = s.frame;
  e.time = s.time;
  e.level = level;
  e.text.assign(text);
  if (++s.ringStart == s.last) s.ringStart = 0;
}

}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  s.errors += level == LogLevel::Error;
  Store(s, level, text);
  if (s.echo) {
    std::fprintf(stderr, "[%lld %.3f] %s: %.*s\n", static_cast<long long>(s.frame), s.time,
                 LogLevelName(level), static_cast<int>(text.size()), text.data());
  }
}

void Log::Format(LogLevel level, fmt::string_view format, fmt::format_args args) {
  LogState& s = State();
  // A line logged while formatting another (a formatter that logs) gets its own buffer.
  fmt::memory_buffer nested;
  const bool inUse = s.formatted.size() != 0;
  fmt::memory_buffer& buffer = inUse ? nested : s.formatted;
  fmt::vformat_to(fmt::appender(buffer), format, args);
  Write(level, std::string_view(buffer.data(), buffer.size()));
  buffer.clear();
}

const std::vector<LogEntry>& Log::Entries() {
  LogState& s = State();
  if (s.ringStart != 0) {
    const auto late = s.entries.begin() + std::ptrdiff_t(s.first);
    std::rotate(late, late + std::ptrdiff_t(s.ringStart), s.entries.end());
    s.ringStart = 0;
  }
  return s.entries;
}

void Log::Clear() {
  LogState& s = State();
  s.entries.clear();
  s.ringStart = 0;
  s.dropped = 0;
  s.errors = 0;
}

bool Log::Contains(std::string_view text) { return Count(text) > 0; }

int Log::Count(std::string_view text) {
  const auto& e = State().entries;
  return static_cast<int>(std::count_if(e.begin(), e.end(), [&](const LogEntry& l) { return l.text == text; }));
}

void Log::SetLimits(size_t first, size_t last) {
  Clear();
  State().first = first;
  State().last = last;
}

size_t Log::FirstLimit() { return State().first; }
size_t Log::LastLimit() { return State().last; }
uint64_t Log::Dropped() { return State().dropped; }
uint64_t Log::ErrorCount() { return State().errors; }

void Log::SetStamp(int64_t frame, double time) {
  State().frame = frame;
  State().time = time;
}

void Log::SetEcho(bool echo) { State().echo = echo; }

const char* LogLevelName(LogLevel level) { return level == LogLevel::Error ? "error" : "info"; }

}  // namespace engine
