// The report's summary for people.

#include "app/report.h"
#include "tests/app/runner_fixture.h"

using namespace runner_testing;

namespace {

// Widening a float to double exposes its rounding: double(0.15f) is about 0.150000006 and
// double(0.1f) about 0.100000001. The summary has to print 0.15 and 0.1, also for numbers inside
// an array, as global 4 checks.
TEST(Summary, RoundsNumbersForPeople) {
  const nlohmann::json report = {{"frames", 3},   {"time", 0.05},       {"gameTime", 0.05}, {"scene", "S"},
                                 {"gameState", "Normal"}, {"timeScale", double(0.15f)},
                                 {"globals", {{"3", double(0.15f)}, {"4", {double(0.1f), 2}}}},
                                 {"locals", nlohmann::json::object()}, {"log", nlohmann::json::array()},
                                 {"objects", nlohmann::json::array()}};
  const std::string s = app::Summary(report);
  EXPECT_NE(s.find("time scale 0.15\n"), std::string::npos) << s;
  EXPECT_NE(s.find(" 3=0.15 4=[0.1, 2]"), std::string::npos) << s;
}

}  // namespace
