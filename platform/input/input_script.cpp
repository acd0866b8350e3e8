/*
 * Parses input scripts, in which a line gives a time, a verb and arguments, into a list of events
 * ordered by time. InputScript::Parse goes line by line: ParseLine splits the line with Tokenize,
 * finds the verb in kVerbs and has a LineParser check the arguments and fill the event. The line
 * then goes to ParseSessionLine, which reads the "#@" settings that Tokenize passes over as
 * comments. Errors travel up as text, empty meaning success, and the first one ends the parse with
 * the output untouched. CheckNames is a separate, later step, because it needs the bindings.
 */
#include "platform/input/input_script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "platform/engine/core/file_read.h"
#include "platform/input/input_system.h"

namespace input {
namespace {

// `quoted` is kept because `text` has lost its quotes: a quoted verb is refused, and a single
// quoted argument of the text verb is taken unescaped.
struct Token {
  std::string text;
  size_t begin = 0;  // offsets in the line, quotes included
  size_t end = 0;
  bool quoted = false;
};

struct VerbInfo {
  std::string_view name;
  ScriptVerb verb;
  std::string_view usage;  // the arguments, as docs/input.md writes them
  int minArgs;
  int maxArgs;  // -1: any number
};

// The counts leave out TIME and VERB. LineParser reads required arguments without a bounds check,
// so minArgs has to cover each index its case uses. A new verb needs a row here and a case in
// LineParser::Parse.
constexpr VerbInfo kVerbs[] = {
    {"action", ScriptVerb::Action, "NAME [DUR]", 1, 2},
    {"axis", ScriptVerb::Axis, "NAME VALUE [DUR]", 2, 3},
    {"engine-button", ScriptVerb::EngineButton, "NAME [DUR]", 1, 2},
    {"engine-axis", ScriptVerb::EngineAxis, "NAME VALUE [DUR]", 2, 3},
    {"key", ScriptVerb::Key, "KEY [DUR]", 1, 2},
    {"mouse", ScriptVerb::Mouse, "BUTTON [DUR]", 1, 2},
    {"mouse-move", ScriptVerb::MouseMove, "X Y", 2, 2},
    {"touch", ScriptVerb::Touch, "PHASE X Y [FINGER]", 3, 4},
    {"text", ScriptVerb::Text, "CHARS", 1, -1},
    {"gamepad", ScriptVerb::Gamepad, "BUTTON [DUR]", 1, 2},
    {"gamepad-axis", ScriptVerb::GamepadAxis, "AXIS VALUE [DUR]", 2, 3},
    {"call", ScriptVerb::Call, "OBJECT_PATH COMPONENT.OPERATION [ARGS...]", 2, -1},
    {"set", ScriptVerb::Set, "global|local ID VALUE", 3, 3},
    {"run", ScriptVerb::Run, "ACTION_LIST", 1, 1},
    {"fps", ScriptVerb::Fps, "F", 1, 1},
};

const VerbInfo* FindVerb(std::string_view name) {
  for (const VerbInfo& v : kVerbs) {
    if (v.name == name) return &v;
  }
  return nullptr;
}

// '\r' counts as space, so lines ending in \r\n read the same as lines ending in \n.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Split a line into arguments: whitespace separates, double quotes group
// (with \" and \\ inside), `#` outside quotes ends the line.
std::string Tokenize(std::string_view line, std::vector<Token>& out, size_t& column) {
  out.clear();
  size_t i = 0;
  while (i < line.size()) {
    if (IsSpace(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '#') break;
    Token token;
    token.begin = i;
    // An empty pair of quotes still makes a token, with empty text; this is how set global 3 ""
    // passes an empty value.
    if (line[i] == '"') {
      token.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // A backslash escapes only a quote or another backslash. Before anything else it stays in
        // the text, so "a\b" keeps all three characters.
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          token.text += line[i++];
        } else {
          token.text += c;
        }
      }
      if (!closed) return column = token.begin, "a double quote is not closed";
      if (i < line.size() && !IsSpace(line[i]) && line[i] != '#') {
        return column = i, "a closing double quote must be followed by a space";
      }
    } else {
      // A '#' ends a plain argument even with no space before it: a#b gives a, and the rest is a
      // comment.
      while (i < line.size() && !IsSpace(line[i]) && line[i] != '#') {
        if (line[i] == '"') return column = i, "a double quote may only start an argument";
        token.text += line[i++];
      }
    }
    token.end = i;
    out.push_back(std::move(token));
  }
  return {};
}

bool ParseDouble(std::string_view text, double& out) {
  // from_chars takes no leading '+', so it is removed here. A second sign is refused, or "+-1"
  // would read as -1.
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) return false;
  }
  double v = 0.0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up, so "1.5s" fails. from_chars also reads "inf" and "nan", which
  // isfinite turns away. `out` keeps its value on failure.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool ParseInt(std::string_view text, int& out) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
  out = v;
  return true;
}

// One line's parse; errors are returned without the file and place, the
// argument they are about in BadArgument().
class LineParser {
 public:
  // Skips the TIME and VERB tokens, so `tokens` must hold at least two; ParseLine checks that
  // first. The line's characters, the verb and the event are not copied and must outlive the
  // parser.
  LineParser(std::string_view line, const std::vector<Token>& tokens, const VerbInfo& verb, ScriptEvent& event)
      : line_(line), args_(tokens.begin() + 2, tokens.end()), verb_(verb), event_(event) {}

  std::string Parse() {
    const int count = int(args_.size());
    if (count < verb_.minArgs) return Usage("missing argument");
    if (verb_.maxArgs >= 0 && count > verb_.maxArgs) return Usage("too many arguments");
    event_.verb = verb_.verb;
    // Each helper reads the argument at its index and returns "" when it is good, so a sum is
    // empty only when all its parts are. In touch Began 100 200 1 the phase is argument 0, the
    // position 1 and 2, and the finger 3.
    switch (verb_.verb) {
      case ScriptVerb::Action:
      case ScriptVerb::EngineButton: return Name(0) + Duration(1);
      case ScriptVerb::Axis:
      case ScriptVerb::EngineAxis: return Name(0) + Value(1) + Duration(2);
      case ScriptVerb::Key: return KeyName() + Duration(1);
      case ScriptVerb::Mouse: return MouseButton() + Duration(1);
      case ScriptVerb::MouseMove: return Position(0);
      case ScriptVerb::Touch: return Phase() + Position(1) + Finger(3);
      case ScriptVerb::Text: return Text();
      case ScriptVerb::Gamepad: return GamepadButton() + Duration(1);
      case ScriptVerb::GamepadAxis: return GamepadAxis() + Value(1) + Duration(2);
      case ScriptVerb::Call: return Call();
      case ScriptVerb::Set: return Set();
      case ScriptVerb::Run: return Name(0);
      case ScriptVerb::Fps: return FrameRate();
    }
    // Reached only by a verb that has a row in kVerbs but no case above.
    return "unhandled verb";
  }

  // The offset in the line of the argument the last error is about (the verb for usage errors).
  size_t BadOffset() const { return bad_ < args_.size() ? args_[bad_].begin : verbOffset_; }
  void SetVerbOffset(size_t offset) { verbOffset_ = offset; }

 private:
  // Notes which argument (args_.size(): the verb) a problem is about.
  std::string Bad(size_t i, std::string problem) {
    bad_ = i;
    return problem;
  }

  // An index one past the last argument stands for the verb, since a missing argument has no place
  // of its own to point at.
  std::string Usage(std::string_view problem) {
    return Bad(args_.size(), fmt::format("{}: usage is TIME {} {}", problem, verb_.name, verb_.usage));
  }

  std::string Name(size_t i) {
    if (args_[i].text.empty()) return Bad(i, "the name is empty");
    event_.name = args_[i].text;
    // Kept, counted from 1, so that CheckNames can still point at the name once the line's tokens
    // are gone.
    event_.column = int(args_[i].begin) + 1;
    return {};
  }

  std::string Number(size_t i, std::string_view what, double& out) {
    if (!ParseDouble(args_[i].text, out)) return Bad(i, fmt::format("bad {} \"{}\": expected a number", what, args_[i].text));
    return {};
  }

  std::string Value(size_t i) {
    double v = 0.0;
    if (auto error = Number(i, "VALUE", v); !error.empty()) return error;
    // A value out of range is clamped, not refused: 5 becomes 1.
    event_.value = float(std::clamp(v, -1.0, 1.0));
    return {};
  }

  std::string FrameRate() {
    double f = 0.0;
    if (auto error = Number(0, "F", f); !error.empty()) return error;
    if (!(f >= kMinFrameRate) || f > kMaxFrameRate)
      return fmt::format("bad F \"{}\": frames per second from {} to {}", args_[0].text, kMinFrameRate, kMaxFrameRate);
    event_.value = float(f);
    return {};
  }

  std::string Duration(size_t i) {
    // The duration is optional; without it the event keeps the one it was created with.
    if (i >= args_.size()) return {};
    double d = 0.0;
    if (auto error = Number(i, "DUR", d); !error.empty()) return error;
    if (d < 0.0) return Bad(i, fmt::format("bad DUR \"{}\": a duration is 0 or more seconds", args_[i].text));
    event_.duration = d;
    return {};
  }

  std::string Position(size_t i) {
    double x = 0.0, y = 0.0;
    if (auto error = Number(i, "X", x); !error.empty()) return error;
    if (auto error = Number(i + 1, "Y", y); !error.empty()) return error;
    event_.position = glm::vec2(float(x), float(y));
    return {};
  }

  std::string KeyName() {
    const int key = FindKey(args_[0].text);
    if (key < 0) return fmt::format("unknown key \"{}\" (the key names are in docs/input.md)", args_[0].text);
    // Stores the table's spelling, so key escape gives the name "Escape".
    event_.name = std::string(kKeyNames[key]);
    event_.index = key;
    return {};
  }

  std::string MouseButton() {
    int b = -1;
    if (!ParseInt(args_[0].text, b) || b < 0 || b >= kMouseButtonCount) {
      return fmt::format("bad BUTTON \"{}\": expected 0, 1 or 2", args_[0].text);
    }
    event_.index = b;
    event_.name = std::to_string(b);
    return {};
  }

  std::string GamepadButton() {
    const int b = FindGamepadButton(args_[0].text);
    if (b < 0) return fmt::format("unknown gamepad button \"{}\"", args_[0].text);
    event_.name = std::string(kGamepadButtonNames[b]);
    event_.index = b;
    return {};
  }

  std::string GamepadAxis() {
    const int a = FindGamepadAxis(args_[0].text);
    if (a < 0) return fmt::format("unknown gamepad axis \"{}\"", args_[0].text);
    event_.name = std::string(kGamepadAxisNames[a]);
    event_.index = a;
    return {};
  }

  std::string Phase() {
    if (!FindTouchPhase(args_[0].text, event_.phase)) {
      return fmt::format("unknown touch PHASE \"{}\" (Began, Moved, Stationary, Ended or Cancelled)", args_[0].text);
    }
    return {};
  }

  std::string Finger(size_t i) {
    event_.index = 0;
    if (i >= args_.size()) return {};
    if (!ParseInt(args_[i].text, event_.index) || event_.index < 0) {
      return Bad(i, fmt::format("bad FINGER \"{}\": expected a whole number, 0 or more", args_[i].text));
    }
    return {};
  }

  std::string Text() {
    // A single quoted argument gives its unescaped text. Otherwise the raw line is cut from the
    // first argument to the end of the last, which keeps the spaces and quotes between them: the
    // arguments "a"  b stay exactly as written. Trailing spaces and a comment fall outside the
    // cut.
    if (args_.size() == 1 && args_[0].quoted) {
      event_.text = args_[0].text;
    } else {
      event_.text = std::string(line_.substr(args_.front().begin, args_.back().end - args_.front().begin));
    }
    if (event_.text.empty()) return "the text is empty";
    return {};
  }

  std::string Call() {
    // Name() also stores the path and its column; only its message is replaced by a more exact
    // one.
    if (auto error = Name(0); !error.empty()) return "the object path is empty";
    const std::string& target = args_[1].text;
    // The last dot divides the two: "A.B.Run" gives component "A.B" and operation "Run". A dot at
    // either end would leave one side empty and is refused.
    const size_t dot = target.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == target.size()) {
      return Bad(1, fmt::format("bad \"{}\": expected COMPONENT.OPERATION", target));
    }
    event_.text = target.substr(0, dot);
    event_.operation = target.substr(dot + 1);
    for (size_t i = 2; i < args_.size(); ++i) event_.args.push_back(args_[i].text);
    return {};
  }

  std::string Set() {
    const std::string& scope = args_[0].text;
    if (scope != "global" && scope != "local") return fmt::format("bad \"{}\": expected global or local", scope);
    event_.global = scope == "global";
    if (!ParseInt(args_[1].text, event_.index) || event_.index < 0) {
      return Bad(1, fmt::format("bad ID \"{}\": expected a variable id, 0 or more", args_[1].text));
    }
    // The value stays text here and may be empty.
    event_.text = args_[2].text;
    return {};
  }

  std::string_view line_;
  std::vector<Token> args_;
  // Starts at 0, so a helper that reads argument 0 can return its error without calling Bad().
  size_t bad_ = 0;  // index into args_ of what an error is about; args_.size(): the verb
  size_t verbOffset_ = 0;
  const VerbInfo& verb_;
  ScriptEvent& event_;
};

// One line; "" when it is fine (or blank), else the problem, with the
// 0-based offset in the line it is about in `column`.
std::string ParseLine(std::string_view line, ScriptEvent& event, bool& isEvent, size_t& column) {
  std::vector<Token> tokens;
  isEvent = false;
  column = 0;
  if (auto error = Tokenize(line, tokens, column); !error.empty()) return error;
  if (tokens.empty()) return {};
  isEvent = true;
  if (!ParseDouble(tokens[0].text, event.time) || event.time < 0.0) {
    column = tokens[0].begin;
    return fmt::format("bad TIME \"{}\": expected seconds, 0 or more", tokens[0].text);
  }
  // `column` moves on before each check, so an early return already has the right place. For the
  // line "2.5" alone it is 3, just past the time, which InputScript::Parse reports as column 4.
  column = tokens[0].end;
  if (tokens.size() < 2) return "missing VERB after the time";
  column = tokens[1].begin;
  // A quoted verb is refused even when its text matches a row.
  const VerbInfo* verb = tokens[1].quoted ? nullptr : FindVerb(tokens[1].text);
  if (!verb) {
    std::string list;
    for (const VerbInfo& v : kVerbs) list += fmt::format("{}{}", list.empty() ? "" : ", ", v.name);
    return fmt::format("unknown verb \"{}\" (expected one of {})", tokens[1].text, list);
  }
  LineParser parser(line, tokens, *verb, event);
  parser.SetVerbOffset(tokens[1].begin);
  std::string error = parser.Parse();
  if (!error.empty()) column = parser.BadOffset();
  return error;
}

}  // namespace

std::string_view ScriptVerbName(ScriptVerb verb) {
  for (const VerbInfo& v : kVerbs) {
    if (v.verb == verb) return v.name;
  }
  return "?";
}

namespace {

// `#@ seed N`, `#@ fps F`, `#@ frames N`: "" when the line is none of them or
// a good one, else what is wrong with it.
std::string ParseSessionLine(std::string_view line, InputScript::Session& session) {
  while (!line.empty() && IsSpace(line.front())) line.remove_prefix(1);
  // Only a line that starts with "#@", after any spaces, is a session line; the same mark behind
  // an event is a plain comment.
  if (line.substr(0, 2) != "#@") return {};
  std::istringstream in{std::string(line.substr(2))};
  std::string key, value, extra;
  in >> key >> value;
  if (key.empty() || value.empty() || (in >> extra))
    return "a session line reads \"#@ seed N\", \"#@ fps F\" or \"#@ frames N\"";
  char* end = nullptr;
  // The strto functions report overflow through errno but never set it back to 0, so an old value
  // would look like a failure.
  errno = 0;
  if (key == "seed") {
    const unsigned long long v = std::strtoull(value.c_str(), &end, 10);
    // A character left at `end` means the value isn't a whole number. The '-' needs its own test
    // because strtoull accepts "-1" and wraps it to a huge value.
    if (*end || errno || value[0] == '-') return fmt::format("bad seed \"{}\": expected a whole number, 0 or more", value);
    session.seed = uint64_t(v);
  } else if (key == "fps") {
    const double v = std::strtod(value.c_str(), &end);
    // Overflow gives infinity here, so isfinite does the work that errno does for the other two
    // settings.
    if (*end || !std::isfinite(v) || !(v > 0.0) || v > 10000.0)
      return fmt::format("bad fps \"{}\": expected a number above 0 and at most 10000", value);
    session.fps = v;
  } else if (key == "frames") {
    const long long v = std::strtoll(value.c_str(), &end, 10);
    if (*end || errno || v < 0 || v > 10'000'000)
      return fmt::format("bad frames \"{}\": expected a whole number from 0 to 10000000", value);
    session.frames = int64_t(v);
  } else {
    return fmt::format("unknown session line \"#@ {}\" (expected seed, fps or frames)", key);
  }
  return {};
}

}  // namespace

bool InputScript::Parse(std::string_view text, std::string_view fileName, InputScript& out,
                        engine::Diagnostics& problems) {
  std::vector<ScriptEvent> events;
  Session session;
  int lineNumber = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    ++lineNumber;
    ScriptEvent event;
    event.line = lineNumber;
    bool isEvent = false;
    size_t column = 0;
    if (auto error = ParseLine(line, event, isEvent, column); !error.empty()) {
      problems.Error(std::string(fileName), engine::TextPlace(lineNumber, int(column) + 1), std::move(error));
      return false;
    }
    if (auto error = ParseSessionLine(line, session); !error.empty()) {
      problems.Error(std::string(fileName), engine::TextPlace(lineNumber, 1), std::move(error));
      return false;
    }
    if (isEvent) events.push_back(std::move(event));
    start = end + 1;
  }
  // Stable, so events with equal times keep their order in the file. The times are finite by now,
  // which the comparison needs to give a consistent order.
  std::stable_sort(events.begin(), events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
  out.events_ = std::move(events);
  out.session_ = session;
  out.fileName_ = std::string(fileName);
  return true;
}

bool InputScript::Load(const std::string& path, InputScript& out, engine::Diagnostics& problems) {
  std::string text;
  // A read error concerns the whole file, so its place is left empty.
  if (const engine::ReadProblem problem = engine::ReadRegularFile(path, engine::kMaxInputScriptBytes, text)) {
    problems.Error(path, {}, problem.text);
    return false;
  }
  return Parse(text, path, out, problems);
}

// Key and gamepad names were checked during the parse; this covers the four verbs whose names come
// from the bindings. It stops at the first unknown one, and since the events are sorted that is
// the first in time, not in the file.
bool InputScript::CheckNames(InputSystem& input, engine::Diagnostics& problems) const {
  for (const ScriptEvent& e : events_) {
    bool known = true;
    std::string_view what;
    switch (e.verb) {
      case ScriptVerb::Action: known = input.GetPlayer(0).HasAction(e.name), what = "action"; break;
      case ScriptVerb::Axis: known = input.GetPlayer(0).HasAxis(e.name), what = "axis"; break;
      case ScriptVerb::EngineButton: known = input.Engine().HasButton(e.name), what = "engine button"; break;
      case ScriptVerb::EngineAxis: known = input.Engine().HasAxis(e.name), what = "engine axis"; break;
      default: break;
    }
    if (!known) {
      problems.Error(fileName_, engine::TextPlace(e.line, e.column),
                     fmt::format("unknown {} \"{}\" (not in the bindings)", what, e.name));
      return false;
    }
  }
  return true;
}

}  // namespace input
