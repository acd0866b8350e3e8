// The run's trace: the chosen values every K frames as JSON lines.

#include "tests/app/runner_fixture.h"

using namespace runner_testing;

namespace {

// Ninety frames traced every 30 give lines at frames 30, 60 and 90, with times 0.5, 1.0 and 1.5 s.
TEST_F(Runner, TraceWritesTheChosenValuesEveryKFramesAsJsonLines) {
  const std::string trace = (dir / "t.jsonl").string();
  // The space after the first comma is deliberate: the keys read back below have none, so items
  // must be trimmed. Local 99 and Ghost stand for things that do not exist.
  const std::string items =
      "timeScale, global:2,local:99,TOVELANDRA:position,TOVELANDRA:WaypointWalker._duration,"
      "TOVELANDRA:WaypointWalker.enabled,TOVELANDRA:localScale,Ghost,Ghost:WaypointWalker";
  ASSERT_EQ(RunCli({"run", kDemo, "--input", kDemoInput, "--frames", "90", "--trace-every", "30", "--trace", items,
                    "--trace-out", trace, "--report", (dir / "r.json").string()}),
            0)
      << lastError;
  std::vector<nlohmann::json> lines;
  std::ifstream in(trace);
  // Each line is parsed on its own, so a value spread over two lines would throw and fail the
  // test.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 3u);
  for (size_t i = 0; i < lines.size(); ++i) {
    const nlohmann::json& l = lines[i];
    EXPECT_EQ(l["frame"], 30 * int(i + 1));
    EXPECT_NEAR(l["time"].get<double>(), 0.5 * double(i + 1), 1e-9);
    EXPECT_EQ(l["timeScale"], 1.0);
    EXPECT_EQ(l["global:2"], false);
    // An absent variable or object is written as null under its key and does not stop the run,
    // since it is no mistake in the option itself.
    EXPECT_TRUE(l["local:99"].is_null());
    EXPECT_EQ(l["TOVELANDRA:position"].size(), 3u);
    EXPECT_EQ(l["TOVELANDRA:WaypointWalker._duration"], 1.5);
    EXPECT_EQ(l["TOVELANDRA:WaypointWalker.enabled"], true);
    EXPECT_EQ(l["TOVELANDRA:localScale"], nlohmann::json({1.0, 1.0, 1.0}));
    EXPECT_TRUE(l["Ghost"].is_null());
    EXPECT_TRUE(l["Ghost:WaypointWalker"].is_null());
  }
  // The walker starts for the gate at 0.5 s: she has moved by the last line.
  EXPECT_NE(lines[2]["TOVELANDRA:position"], lines[0]["TOVELANDRA:position"]);

  struct Bad {
    std::vector<std::string> args;
    std::string expected;
  };
  // Mistakes in the options are refused with status 2. An unknown component type belongs here
  // although an unknown object does not: Ghost:WaypointWalker gives null above, Nope is an error.
  // Trace and report cannot both go to standard output.
  const std::vector<Bad> bad = {
      {{"--trace", "TOVELANDRA:Nope.x", "--trace-out", trace}, "unknown component type 'Nope'"},
      {{"--trace", "timeScale,,scene", "--trace-out", trace}, "an empty item"},
      {{"--trace", "global:two", "--trace-out", trace}, "'global:two': a variable is named by its id"},
      {{"--trace", "TOVELANDRA:WaypointWalker.", "--trace-out", trace}, "no field name"},
      {{"--trace", "scene"}, "--trace needs --trace-out"},
      {{"--trace-out", trace}, "--trace-out needs --trace"},
      {{"--trace", "scene", "--trace-out", trace, "--trace-every", "0"}, "--trace-every must be 1 to 10000000"},
      {{"--trace", "scene", "--trace-out", "-", "--report", "-"}, "standard output carries the report"},
      {{"--trace", "scene", "--trace-out", (dir / "no" / "such" / "t.jsonl").string()}, "cannot be written"},
  };
  for (const Bad& b : bad) {
    // One frame keeps a case short should its options be accepted by mistake.
    std::vector<std::string> args = {"run", kDemo, "--frames", "1"};
    args.insert(args.end(), b.args.begin(), b.args.end());
    EXPECT_EQ(RunCli(args), 2) << b.expected;
    EXPECT_NE(lastError.find(b.expected), std::string::npos) << lastError;
  }
}

}  // namespace
