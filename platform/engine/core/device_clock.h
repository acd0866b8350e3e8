#pragma once
// The device's local date and time, as a calendar or a wall clock reads it.
//
// By default it is the machine's local time. A run can set it instead
// (`SetStart`): the clock then starts at that moment and advances with the
// engine's real clock, so a headless run that shows a calendar or a clock
// is the same every time. Per engine: every run starts on the machine's time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/core/engine.h"

namespace engine {

struct LocalDateTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59

  // Parses "YYYY-MM-DDTHH:MM:SS" (a space may stand for the T; seconds may be
  // left out). Nothing when the text or the date is not valid.
  static std::optional<LocalDateTime> Parse(std::string_view text);
  std::string ToString() const;  // "YYYY-MM-DDTHH:MM:SS"
  // Seconds since 1970-01-01T00:00:00 of the same calendar (no time zone).
  int64_t ToSeconds() const;
  static LocalDateTime FromSeconds(int64_t seconds);
};

class DeviceClock : public EngineService {
 public:
  explicit DeviceClock(Engine& engine) : engine_(engine) {}

  // The running engine's clock.
  static DeviceClock& Current();

  // From now on the clock shows `start` plus the real seconds run since this call.
  void SetStart(const LocalDateTime& start);
  // Back to the machine's local time.
  void UseSystemTime() { start_.reset(); }
  bool IsSet() const { return start_.has_value(); }

  LocalDateTime Now() const;

 private:
  Engine& engine_;
  std::optional<LocalDateTime> start_;
  double startRealTime_ = 0.0;
};

}  // namespace engine
