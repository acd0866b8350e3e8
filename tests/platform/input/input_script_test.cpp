// Reading input scripts: comments, quotes and line ends, errors with their
// line and column, any UTF-8, missing files, and garbage that never crashes.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/engine/core/diagnostics.h"
#include "platform/engine/core/log.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/input/scripted_device.h"
#include "tests/platform/input/input_fixture.h"

namespace {

using input::InputScript;
using input::InputSystem;
using input::ScriptedDevice;
using input_testing::ParseProblems;
using input_testing::RecordingHooks;

// ---------------------------------------------------------------- scripts: parse errors

TEST(InputScriptParse, AcceptsCommentsBlankLinesQuotesAndCrLf) {
  InputScript script;
  // The carriage returns must not stick to the last argument of a line, and the # inside quotes is
  // part of the name while the one after 0.25 starts a comment.
  ASSERT_EQ(ParseProblems("  # header\r\n\r\n1.5 key escape 0.25 # pause\r\n\t2 run \"a#b\"\r\n", "ok.txt", script), "");
  ASSERT_EQ(script.Events().size(), 2u);
  const input::ScriptEvent& key = script.Events()[0];
  EXPECT_EQ(key.line, 3);
  EXPECT_EQ(key.verb, input::ScriptVerb::Key);
  EXPECT_EQ(key.name, "Escape");  // canonical name
  EXPECT_DOUBLE_EQ(key.time, 1.5);
  // A lost duration would read as -1 here and fail the check.
  EXPECT_DOUBLE_EQ(key.duration.value_or(-1), 0.25);
  EXPECT_EQ(script.Events()[1].name, "a#b");
  EXPECT_EQ(script.FileName(), "ok.txt");
}

TEST(InputScriptParse, ErrorsNameTheFileAndLine) {
  struct Case {
    const char* script;
    const char* line;  // "LINE:" of the place
    const char* message;
  };
  // Each script holds one mistake. The last one puts it after two good lines, to show that the
  // line count carries on, and shows that a quoted word is not taken as a verb.
  const Case cases[] = {
      {"0 jump Menu", "1:", "unknown verb \"jump\" (expected one of action, axis,"},
      {"# c\n\n0.5 axis Horizontal abc", "3:", "bad VALUE \"abc\": expected a number"},
      {"x action Menu", "1:", "bad TIME \"x\": expected seconds, 0 or more"},
      {"-1 action Menu", "1:", "bad TIME \"-1\""},
      {"nan action Menu", "1:", "bad TIME \"nan\""},
      {"1", "1:", "missing VERB after the time"},
      {"0 action", "1:", "missing argument: usage is TIME action NAME [DUR]"},
      {"0 action Menu 1 2", "1:", "too many arguments: usage is TIME action NAME [DUR]"},
      {"0 action Menu -1", "1:", "bad DUR \"-1\""},
      {"0 action Menu soon", "1:", "bad DUR \"soon\""},
      {"0 axis Horizontal", "1:", "missing argument: usage is TIME axis NAME VALUE [DUR]"},
      {"0 key Nope", "1:", "unknown key \"Nope\""},
      {"0 mouse 3", "1:", "bad BUTTON \"3\": expected 0, 1 or 2"},
      {"0 mouse-move 1", "1:", "missing argument"},
      {"0 touch Press 1 2", "1:", "unknown touch PHASE \"Press\""},
      {"0 touch Began 1 2 -1", "1:", "bad FINGER \"-1\""},
      {"0 touch Began 1 y", "1:", "bad Y \"y\""},
      {"0 text", "1:", "missing argument: usage is TIME text CHARS"},
      {"0 text \"\"", "1:", "the text is empty"},
      {"0 text \"abc", "1:", "a double quote is not closed"},
      {"0 run \"a\"b", "1:", "a closing double quote must be followed by a space"},
      {"0 run a\"b\"", "1:", "a double quote may only start an argument"},
      {"0 run", "1:", "missing argument: usage is TIME run ACTION_LIST"},
      {"0 run a b", "1:", "too many arguments"},
      {"0 call Obj NoDot", "1:", "bad \"NoDot\": expected COMPONENT.OPERATION"},
      {"0 call Obj Comp.", "1:", "bad \"Comp.\""},
      {"0 call Obj", "1:", "missing argument"},
      {"0 call Obj C.Op [1, 2", "1:", "bad argument [1, 2: not valid JSON"},
      {"0 call Obj C.Op {\"a\" 1}", "1:", "bad argument {\"a\" 1}: not valid JSON"},
      {"0 call Obj C.Op [1]x", "1:", "a JSON argument must be followed by a space"},
      {"0 set global x 1", "1:", "bad ID \"x\""},
      {"0 set world 1 1", "1:", "bad \"world\": expected global or local"},
      {"0 set global 1", "1:", "missing argument"},
      {"0 gamepad Z", "1:", "unknown gamepad button \"Z\""},
      {"0 gamepad-axis LeftX", "1:", "missing argument"},
      {"0 fps 1e-20", "1:", "bad F \"1e-20\": frames per second from 1 to 10000"},
      {"0 fps 10001", "1:", "bad F \"10001\""},
      {"0 action Menu\n1 action Menu\n2 \"action\" Menu", "3:", "unknown verb \"action\""},
  };
  for (const Case& c : cases) {
    InputScript script;
    // The output script starts out filled, so that the file name check at the end of the loop can
    // tell whether a failed parse overwrote it.
    ASSERT_EQ(ParseProblems("0 run kept", "keep.txt", script), "");
    engine::Diagnostics problems;
    EXPECT_FALSE(InputScript::Parse(c.script, "in.txt", script, problems));
    // A hard assert, because front() on an empty list is undefined.
    ASSERT_EQ(problems.size(), 1u) << c.script;
    const engine::Diagnostic& d = problems.front();
    EXPECT_EQ(d.file, "in.txt");
    EXPECT_EQ(d.place.rfind(c.line, 0), 0u) << c.script << "\n  gave: " << d.Text();
    EXPECT_EQ(d.message.rfind(c.message, 0), 0u) << c.script << "\n  gave: " << d.Text();
    EXPECT_EQ(script.FileName(), "keep.txt") << "changed despite the error: " << c.script;
  }
}

TEST(InputScriptParse, ProblemsPointAtTheLineAndColumn) {
  // Columns count from 1 and in these cases point at the start of the bad word: in "0 touch Began
  // 1 2 -1" the finger begins at column 19. Too many arguments are reported at the verb instead,
  // an open quote at the quote itself, and bad UTF-8 at the first byte that breaks the encoding,
  // as in column 11 for the byte after "ab".
  const std::pair<const char*, const char*> cases[] = {
      {"0 jump Menu", "in.txt: 1:3: unknown verb"},
      {"# c\n\n0.5 axis Horizontal abc", "in.txt: 3:21: bad VALUE"},
      {"0 touch Began 1 2 -1", "in.txt: 1:19: bad FINGER"},
      {"x action Menu", "in.txt: 1:1: bad TIME"},
      {"0 text \"abc", "in.txt: 1:8: a double quote is not closed"},
      {"0 action Menu 1 2", "in.txt: 1:3: too many arguments"},
      {"0 set global x 1", "in.txt: 1:14: bad ID"},
      // Bytes that are not UTF-8 would end the run when they reach a message or JSON.
      {"0.5 call A W.GoTo \xff\xff" "1", "in.txt: 1:19: not UTF-8 text (byte 0xff)"},
      {"0 text \"ab\xc3\"", "in.txt: 1:11: not UTF-8 text (byte 0xc3)"},
      {"0 action M\xed\xa0\x80", "in.txt: 1:11: not UTF-8 text (byte 0xed)"},  // a surrogate
      {"0 set global 2 \xc0\xaf", "in.txt: 1:16: not UTF-8 text (byte 0xc0)"},  // overlong
  };
  for (const auto& [script, expected] : cases) {
    InputScript parsed;
    const std::string problems = ParseProblems(script, "in.txt", parsed);
    EXPECT_EQ(problems.rfind(expected, 0), 0u) << script << "\n  gave: " << problems;
  }
}

TEST(InputScriptParse, TextMayBeAnyUtf8AndCommentsAnyBytes) {
  InputScript parsed;
  // The text mixes sequences of two, three and four bytes. The bytes after the # are not valid
  // UTF-8, so this passes only if comments are left out of the encoding check.
  EXPECT_EQ(ParseProblems("0 text \"h\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x9f\" # \xff Latin-1 \xe9t\xe9\n", "in.txt", parsed), "");
  ASSERT_EQ(parsed.Events().size(), 1u);
  EXPECT_EQ(parsed.Events()[0].text, "h\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x9f");
}

TEST(InputScriptParse, LoadNamesAMissingFileAndWhatIsNotAFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"/nonexistent/in.txt", "/nonexistent/in.txt: no such file"},
      // Not an empty script, and no endless read.
      {"/tmp", "/tmp: is a directory, not a file"},
      {"/dev/zero", "/dev/zero: is a device, not a file"},
  };
  for (const auto& [path, expected] : cases) {
    InputScript script;
    engine::Diagnostics problems;
    EXPECT_FALSE(InputScript::Load(path, script, problems));
    // The whole text is compared here, not a prefix: a file that can't be read has no line or
    // column to report.
    EXPECT_EQ(problems.Text(), expected);
  }
}

TEST(InputScriptParse, GarbageNeverCrashesParserOrPlayer) {
  // Hand-picked edge cases come first: lone quotes, numbers too large for their type, empty names
  // and stray bytes. The entry with a zero byte passes its length, 10, because a string built from
  // the bare literal would stop at that byte.
  std::vector<std::string> lines = {
      "", "#", "\"", "\"\"", "0", "0 \"", "0 action \"\"", "0 action \\", "1e309 action Menu",
      "0 axis Horizontal 1e40", "0 axis Horizontal inf", "00000 action Menu 0", "0 text \"\\\\\"",
      "0 touch Began 1e30 -1e30 2147483647", "0 set local 99999999999 1", "+0 run +", "0 call \"\" A.B",
      "0 mouse 0 1e300", std::string("0 text \0\x01\xff", 10), "0 key \xc3\xa9", "   \t  ", "0 run a # b \"",
  };
  std::mt19937 rng(12345);  // fixed seed: the same garbage every run
  const std::string alphabet = "0123456789 .-+e\"#\\\tabcxyzAMNU:";
  for (int i = 0; i < 400; ++i) {
    std::string line;
    // Lengths run from 0 to 23, so empty lines turn up too.
    const int n = int(rng() % 24);
    for (int k = 0; k < n; ++k) line += alphabet[rng() % alphabet.size()];
    // Random characters rarely form a verb, so every second line gets a valid time and verb in
    // front to reach the argument checks: i = 0 gives "action", i = 2 gives "touch", and i = 1
    // stays pure noise.
    if (i % 2 == 0) line = fmt::format("{} {} ", rng() % 3, i % 4 == 0 ? "action" : "touch") + line;
    lines.push_back(line);
  }
  int accepted = 0;
  for (const std::string& line : lines) {
    InputScript script;
    const std::string error = ParseProblems(line, "fuzz.txt", script);
    if (!error.empty()) {
      EXPECT_EQ(error.rfind("fuzz.txt: 1:", 0), 0u) << error;
      continue;
    }
    ++accepted;
    InputSystem system;
    RecordingHooks hooks;
    ScriptedDevice dev(std::move(script));
    // Twelve steps of 0.25 reach 3.0 seconds, past the largest time put in front of the random
    // lines, which is 2.
    for (int f = 1; f <= 12; ++f) {
      dev.Apply(f * 0.25, system, hooks);
      system.BeginFrame(0.25);
      const float raw = system.GetPlayer(0).AxisRaw("Horizontal");
      // Written as two comparisons that must hold, so that NaN fails as well as a value out of
      // range.
      EXPECT_TRUE(raw >= -1.f && raw <= 1.f);
    }
  }
  // Guards the test itself: if the parser refused everything, the playing half of the loop would
  // never run and the test would still pass.
  EXPECT_GT(accepted, 5);
  // The log is shared by the whole program, and played garbage can leave errors in it that a later
  // test would count.
  engine::Log::Clear();
}

}  // namespace
