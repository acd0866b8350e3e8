/*
 * Converts between calendar dates and seconds since 1970, and gives the device's local time from
 * either the system or a start set by the run. Parse checks the text and the ranges, ToSeconds and
 * FromSeconds go through day counts, and Now adds the elapsed real seconds to the start that
 * SetStart stored.
 */
#include "platform/engine/core/device_clock.h"

#include <cmath>
#include <ctime>

#include <fmt/format.h>

namespace engine {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date, and back
// (the usual era-based civil-date arithmetic).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so the leap day falls at the end of the year and January and
  // February belong to the year before. 1970-01-01 becomes year 1969, era 4, day 306 of its year,
  // and the result is 0.
  y -= m <= 2;
  // Rounds down for negative years too; plain division would round toward zero and give the wrong
  // era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, so mp 10 and 11 are January and February, and the year goes up
  // by one again for them below.
  const unsigned mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(int64_t(yoe) + era * 400 + (m <= 2));
}

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

bool ReadNumber(std::string_view text, size_t at, size_t digits, int& out) {
  if (at + digits > text.size()) return false;
  out = 0;
  for (size_t i = at; i < at + digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<LocalDateTime> LocalDateTime::Parse(std::string_view text) {
  LocalDateTime t;
  // The length is settled first, so the fixed positions indexed below exist. 16 characters means
  // no seconds, and second keeps its 0.
  if (text.size() != 16 && text.size() != 19) return std::nullopt;
  if (!ReadNumber(text, 0, 4, t.year) || text[4] != '-' || !ReadNumber(text, 5, 2, t.month) || text[7] != '-' ||
      !ReadNumber(text, 8, 2, t.day) || (text[10] != 'T' && text[10] != ' ') || !ReadNumber(text, 11, 2, t.hour) ||
      text[13] != ':' || !ReadNumber(text, 14, 2, t.minute))
    return std::nullopt;
  if (text.size() == 19 && (text[16] != ':' || !ReadNumber(text, 17, 2, t.second))) return std::nullopt;
  // The month has to be checked before DaysInMonth uses it as an index. Hour, minute and second
  // need no lower bound, since only digits were accepted.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 ||
      t.minute > 59 || t.second > 59)
    return std::nullopt;
  return t;
}

std::string LocalDateTime::ToString() const {
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", year, month, day, hour, minute, second);
}

int64_t LocalDateTime::ToSeconds() const {
  return DaysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 + second;
}

LocalDateTime LocalDateTime::FromSeconds(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division rounds toward zero, so times before 1970 need a borrow: -1 gives day -1 and rest
  // 86399, which is 1969-12-31T23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  LocalDateTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = int(rest / 3600);
  t.minute = int(rest / 60 % 60);
  t.second = int(rest % 60);
  return t;
}

DeviceClock& DeviceClock::Current() { return Engine::Current().Service<DeviceClock>(); }

void DeviceClock::SetStart(const LocalDateTime& start) {
  start_ = start;
  startRealTime_ = engine_.realTime();
}

LocalDateTime DeviceClock::Now() const {
  if (start_) {
    // The small addition keeps a sum of frame times that ends just below a whole second, such as
    // 1.9999999, from showing the second before.
    const double run = std::floor(engine_.realTime() - startRealTime_ + 1e-6);
    return LocalDateTime::FromSeconds(start_->ToSeconds() + int64_t(run));
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                       local.tm_sec};
}

}  // namespace engine
