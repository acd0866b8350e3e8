/*
 * Checks the bounded log, which keeps a number of first lines for good and a number of last lines
 * in a ring, and counts what falls between. The log is reached through static calls, so each test
 * makes an Engine first to start from a fresh one. Most checks write numbered lines and compare
 * the texts that remain.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"

using engine::Log;

namespace {

std::vector<std::string> Texts() {
  std::vector<std::string> out;
  for (const auto& e : Log::Entries()) out.push_back(e.text);
  return out;
}

TEST(Log, KeepsTheFirstAndLastLinesAndCountsTheRest) {
  engine::Engine e;  // a fresh log with the default limits
  EXPECT_EQ(Log::FirstLimit(), Log::kDefaultFirst);
  EXPECT_EQ(Log::LastLimit(), Log::kDefaultLast);
  struct Case {
    size_t first, last;
    int written;
    std::vector<std::string> kept;
  };
  // With limits 2 and 3 and nine lines, 0 and 1 stay for good, the ring ends with 6, 7 and 8, and
  // 9 - 5 = 4 lines count as dropped.
  const std::vector<Case> cases = {
      {2, 3, 4, {"0", "1", "2", "3"}},          // under the bound: everything
      {2, 3, 5, {"0", "1", "2", "3", "4"}},     // exactly full
      {2, 3, 9, {"0", "1", "6", "7", "8"}},     // the ring wrapped once and a bit
      {2, 3, 14, {"0", "1", "11", "12", "13"}}, // ... and again, ending mid-ring
      {0, 2, 5, {"3", "4"}},
      {2, 0, 5, {"0", "1"}},
      {0, 0, 3, {}},
  };
  for (const Case& c : cases) {
    // The cases share one engine, so setting limits must also empty the log and its dropped count.
    Log::SetLimits(c.first, c.last);
    for (int i = 0; i < c.written; ++i) Log::Infof("{}", i);
    EXPECT_EQ(Texts(), c.kept) << c.first << "/" << c.last << " after " << c.written;
    EXPECT_EQ(Log::Dropped(), uint64_t(c.written) - c.kept.size());
  }
}

TEST(Log, ReadingInTheMiddleKeepsTheOrderOfLaterLines) {
  engine::Engine e;
  Log::SetLimits(1, 3);
  for (int i = 0; i < 5; ++i) Log::Infof("{}", i);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"0", "2", "3", "4"}));
  Log::Error("five");
  Log::Info("six");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"0", "4", "five", "six"}));
  EXPECT_EQ(Log::Entries()[2].level, engine::LogLevel::Error);
  EXPECT_EQ(Log::Count("five"), 1);
  EXPECT_FALSE(Log::Contains("3"));
  Log::Clear();
  EXPECT_TRUE(Log::Entries().empty());
  EXPECT_EQ(Log::Dropped(), 0u);
  EXPECT_EQ(Log::LastLimit(), 3u);  // clearing keeps the limits
}

TEST(Log, FormattedLinesMatchTheirTextForm) {
  engine::Engine e;
  Log::Errorf("'{}' at ({:.2f}, {:.2f})", "Gate", 1.0f, 2.5f);
  Log::Infof("{{braces}} and {}", 7);
  // Info takes its text as it is; only the formatting calls read braces.
  Log::Info("{not a format}");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"'Gate' at (1.00, 2.50)", "{braces} and 7", "{not a format}"}));
  EXPECT_EQ(Log::Entries()[0].level, engine::LogLevel::Error);
}

TEST(Log, ANewEngineStartsWithTheDefaultLimits) {
  {
    engine::Engine e;
    Log::SetLimits(1, 1);
  }
  engine::Engine e;
  EXPECT_EQ(Log::FirstLimit(), Log::kDefaultFirst);
  EXPECT_EQ(Log::LastLimit(), Log::kDefaultLast);
}

}  // namespace
