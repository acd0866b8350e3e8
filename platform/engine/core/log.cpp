#include "platform/engine/core/log.h"

#include <algorithm>
#include <cstdio>

namespace engine {
namespace {

struct LogState {
  std::vector<LogEntry> entries;
  int64_t frame = 0;
  double time = 0.0;
  bool echo = false;
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  s.entries.push_back({s.frame, s.time, level, std::string(text)});
  if (s.echo) {
    std::fprintf(stderr, "[%lld %.3f] %s: %.*s\n", static_cast<long long>(s.frame), s.time,
                 LogLevelName(level), static_cast<int>(text.size()), text.data());
  }
}

const std::vector<LogEntry>& Log::Entries() { return State().entries; }
void Log::Clear() { State().entries.clear(); }

bool Log::Contains(std::string_view text) { return Count(text) > 0; }

int Log::Count(std::string_view text) {
  const auto& e = State().entries;
  return static_cast<int>(std::count_if(e.begin(), e.end(), [&](const LogEntry& l) { return l.text == text; }));
}

void Log::SetStamp(int64_t frame, double time) {
  State().frame = frame;
  State().time = time;
}

void Log::SetEcho(bool echo) { State().echo = echo; }

const char* LogLevelName(LogLevel level) { return level == LogLevel::Error ? "error" : "info"; }

}  // namespace engine
