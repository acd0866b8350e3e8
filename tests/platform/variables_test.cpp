/*
 * Checks typed variables from their JSON form up to the manager that holds a global and a local
 * list. Lists are built by Load, which fails the test on any reported problem, and are then read
 * and written by id, by position or through the variable itself. Refused reads and writes are
 * judged by their return value and by the lines they leave in engine::Log, which is shared, so
 * tests clear it before they count. The later tests follow change notices through listeners that
 * write, unsubscribe or swap lists in the middle of a round.
 */
#include "platform/framework/variables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"

namespace framework {
namespace {

using nlohmann::json;

// Counts over the whole log, so a caller that wants the errors of one step clears the log first.
int ErrorCount() {
  int count = 0;
  for (const auto& entry : engine::Log::Entries()) count += entry.level == engine::LogLevel::Error;
  return count;
}

// Keeps the order of the log, so an expected list also fixes the order in which errors were
// written.
std::vector<std::string> ErrorTexts() {
  std::vector<std::string> texts;
  for (const auto& entry : engine::Log::Entries()) {
    if (entry.level == engine::LogLevel::Error) texts.push_back(entry.text);
  }
  return texts;
}

// `where` becomes the path in problem messages, so "locals" reports under /locals. A reported
// problem fails the test but the list is still returned; text that is not JSON at all makes
// json::parse throw.
VariableList Load(std::string_view text, std::string_view where = "globals") {
  engine::Diagnostics problems;
  VariableList list = VariableList::FromJson(json::parse(text), engine::ReadContext("game.json", problems, "/" + std::string(where)));
  EXPECT_EQ(problems.Text(), "");
  return list;
}

// Ids deliberately differ from positions, so mixing the two addressing ways shows.
constexpr const char* kGlobals = R"([
  {"id": 30, "label": "tickets", "type": "int", "value": 4},
  {"id": 0, "label": "menuOpen", "type": "bool", "value": false},
  {"id": 2, "label": "speed", "type": "float", "value": 0.5},
  {"id": 36, "label": "question", "type": "text", "value": "Hello", "translations": ["Hallo", "Bonjour"]},
  {"id": 1, "type": "int", "value": 11}
])";

// Ids 1 and 2 exist among the globals too, with other values: global 1 is 11 and local 1 is 3. A
// lookup in the wrong list therefore gives a wrong number instead of passing by luck.
constexpr const char* kLocals = R"([
  {"id": 2, "label": "result", "type": "int", "value": 0},
  {"id": 1, "label": "hole", "type": "int", "value": 3}
])";

// Gives a test its own manager with five globals and two locals. The log outlives the fixture, so
// it is cleared on both sides: earlier errors don't count here and the ones made here don't reach
// the next test.
class VariablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::Clear();
    vars.SetGlobals(Load(kGlobals));
    vars.SetLocals(Load(kLocals, "locals"));
  }
  void TearDown() override { engine::Log::Clear(); }

  Variables vars;
};

TEST(VariablesLoad, ReadsEveryTypeWithDefaults) {
  const VariableList list = Load(R"([
    {"id": 30, "label": "tickets", "type": "int", "value": 7},
    {"id": 36, "label": "question", "type": "text", "value": "Hello", "translations": ["Hallo", "Bonjour"]},
    {"id": 90, "type": "bool"},
    {"id": 5, "type": "int"},
    {"id": 6, "type": "float", "value": 3},
    {"id": 7, "type": "float"},
    {"id": 8, "type": "text"},
    {"id": 9, "type": "bool", "value": true},
    {"id": 10, "type": "int", "value": -2147483648}
  ])");
  // Fatal on a wrong count, since the checks below dereference what the lookups return without
  // testing for null.
  ASSERT_EQ(list.Size(), 9);

  const Variable* tickets = list.GetAtPosition(0);
  EXPECT_EQ(tickets->id, 30);
  EXPECT_EQ(tickets->label, "tickets");
  EXPECT_EQ(tickets->type, VariableType::Integer);
  EXPECT_EQ(tickets->IntegerValue(), 7);

  const Variable* question = list.GetVariable(36);
  EXPECT_EQ(question->type, VariableType::Text);
  EXPECT_EQ(question->TextValue(), "Hello");
  EXPECT_EQ(question->translations, (std::vector<std::string>{"Hallo", "Bonjour"}));

  EXPECT_EQ(list.GetVariable(90)->type, VariableType::Boolean);
  EXPECT_EQ(list.GetVariable(90)->label, "");
  EXPECT_FALSE(list.GetVariable(90)->BooleanValue());
  EXPECT_EQ(list.GetVariable(5)->IntegerValue(), 0);
  EXPECT_EQ(list.GetVariable(6)->FloatValue(), 3.0f);  // a whole number is a fine float
  EXPECT_EQ(list.GetVariable(7)->FloatValue(), 0.0f);
  EXPECT_EQ(list.GetVariable(8)->TextValue(), "");
  EXPECT_TRUE(list.GetVariable(9)->BooleanValue());
  // The lowest int is accepted; the refusal table below has 2147483648, one above the highest, as
  // its counterpart.
  EXPECT_EQ(list.GetVariable(10)->IntegerValue(), std::numeric_limits<int>::min());

  EXPECT_EQ(Load("[]").Size(), 0);
}

// One bad entry refuses the whole list. In the second case entry 0 is valid, yet nothing of it is
// kept. The path in the message counts entries from 0, so the 5 after it is /globals/1.
TEST(VariablesLoad, RefusesBadInputNamingFileAndPlace) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"id": 1})", "game.json: /globals: expected an array of variables"},
      {R"([{"id": 1, "type": "int"}, 5])", "game.json: /globals/1: expected an object"},
      {R"([{"type": "int"}])", "game.json: /globals/0/id: missing"},
      {R"([{"id": "3", "type": "int"}])", "game.json: /globals/0/id: expected a number, got \"3\""},
      {R"([{"id": 2.5, "type": "int"}])", "game.json: /globals/0/id: expected a whole number in range"},
      {R"([{"id": -1, "type": "int"}])", "game.json: /globals/0/id: expected a whole number 0 or more"},
      {R"([{"id": 1, "type": "int"}, {"id": 2, "type": "int"}, {"id": 1, "type": "bool"}])",
       "game.json: /globals/2/id: duplicate id 1 (also entry 0)"},
      {R"([{"id": 1}])", "game.json: /globals/0/type: missing"},
      {R"([{"id": 1, "type": "string"}])", "game.json: /globals/0/type: unknown type \"string\""},
      {R"([{"id": 1, "type": 3}])", "game.json: /globals/0/type: expected a string"},
      {R"([{"id": 1, "type": "bool", "value": 1}])", "game.json: /globals/0/value: expected true or false"},
      {R"([{"id": 1, "type": "int", "value": 1.5}])", "game.json: /globals/0/value: expected a whole number"},
      {R"([{"id": 1, "type": "int", "value": "4"}])", "game.json: /globals/0/value: expected a number"},
      {R"([{"id": 1, "type": "int", "value": 2147483648}])", "game.json: /globals/0/value: expected a whole number"},
      {R"([{"id": 1, "type": "float", "value": "x"}])", "game.json: /globals/0/value: expected a number"},
      {R"([{"id": 1, "type": "float", "value": 1e300}])", "game.json: /globals/0/value: out of range for a float"},
      {R"([{"id": 1, "type": "text", "value": 3}])", "game.json: /globals/0/value: expected a string"},
      {R"([{"id": 1, "type": "int", "translations": ["a"]}])",
       "game.json: /globals/0/translations: only text variables have translations"},
      {R"([{"id": 1, "type": "text", "translations": "a"}])", "game.json: /globals/0/translations: expected an array"},
      {R"([{"id": 1, "type": "text", "translations": ["a", 2]}])",
       "game.json: /globals/0/translations/1: expected a string"},
      {R"([{"id": 1, "type": "int", "label": 4}])", "game.json: /globals/0/label: expected a string"},
      {R"([{"id": 1, "type": "int", "vaule": 4}])", "game.json: /globals/0/vaule: unknown field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    engine::Diagnostics problems;
    const VariableList list = VariableList::FromJson(json::parse(c.json), engine::ReadContext("game.json", problems, "/globals"));
    // Fatal, because front() on an empty list of problems is undefined.
    ASSERT_FALSE(problems.empty());
    // Searching backwards from index 0 can match only at the start, so this is a prefix test: the
    // message may go on after the expected text.
    EXPECT_EQ(problems.front().Text().rfind(c.error, 0), 0u) << problems.Text();
    EXPECT_TRUE(list.Empty());
  }
}

TEST(VariablesLoad, ToJsonRoundTrips) {
  VariableList list = Load(kGlobals);
  // 0.1f has no exact decimal or binary form, so it shows whether writing and reading the number
  // gives back the same float.
  list.GetVariable(2)->SetFloatValue(0.1f);
  // Language 3 is one past the two translations present, so the list grows to Hallo, Bonjour,
  // Hola.
  list.GetVariable(36)->SetTextValue("Hola", 3);
  const json once = list.ToJson();
  // Going through Load also proves that the written form passes the reader without a problem.
  const VariableList again = Load(once.dump());
  EXPECT_EQ(again.ToJson(), once);
  EXPECT_EQ(again.GetVariable(2)->FloatValue(), 0.1f);
  EXPECT_EQ(again.GetVariable(36)->TextValue(3), "Hola");
  EXPECT_EQ(again.GetVariable(30)->label, "tickets");
  EXPECT_EQ(again.GetAtPosition(4)->id, 1);  // order kept
}

// Id 0 is a real id, not a mark for none. Id 4 is missing while position 4 exists, and position 1
// holds id 0, so a swapped lookup fails in either direction. Failed lookups on the list itself
// return null.
TEST(VariablesList, IdAndPositionAreDifferentAddresses) {
  VariableList list = Load(kGlobals);
  EXPECT_EQ(list.GetVariable(0)->label, "menuOpen");
  EXPECT_EQ(list.GetAtPosition(0)->label, "tickets");
  EXPECT_EQ(list.GetVariable(1)->IntegerValue(), 11);
  EXPECT_EQ(list.GetAtPosition(1)->id, 0);
  EXPECT_EQ(list.GetVariable(4), nullptr);
  EXPECT_EQ(list.GetAtPosition(4)->id, 1);
  EXPECT_EQ(list.GetAtPosition(5), nullptr);
  EXPECT_EQ(list.GetAtPosition(-1), nullptr);
  EXPECT_EQ(list.GetVariableByLabel("question")->id, 36);
  EXPECT_EQ(list.GetVariableByLabel("nothing"), nullptr);

  std::vector<int> ids;
  for (const Variable& v : list) ids.push_back(v.id);
  EXPECT_EQ(ids, (std::vector<int>{30, 0, 2, 36, 1}));

  // A taken id is refused even with another type, so the size below is 6: the five loaded and the
  // one with id 113, which goes to the end.
  EXPECT_FALSE(list.Add(Variable(30, VariableType::Boolean)));
  EXPECT_TRUE(list.Add(Variable(113, VariableType::Boolean, "late")));
  EXPECT_EQ(list.Size(), 6);
  EXPECT_EQ(list.GetAtPosition(5)->label, "late");
}

TEST(VariablesConversion, ReadsConvertBetweenNumbersAndBools) {
  struct Case {
    VariableType type;
    float written;  // through SetFloatValue, which every numeric type takes
    bool asBool;
    int asInt;
    float asFloat;
    const char* asText;
  };
  // Ints cut towards zero, so -2.75 becomes -2, and they stop at the int limits: 3e9 is stored as
  // 2147483647. Reading that back as a float gives 2147483648, the nearest float there is. A bool
  // takes anything but zero as true and forgets the amount, so 0.25 reads back as 1.
  const Case cases[] = {
      {VariableType::Boolean, 1.0f, true, 1, 1.0f, "true"},
      {VariableType::Boolean, 0.0f, false, 0, 0.0f, "false"},
      {VariableType::Boolean, 0.25f, true, 1, 1.0f, "true"},
      {VariableType::Integer, 7.0f, true, 7, 7.0f, "7"},
      {VariableType::Integer, 0.0f, false, 0, 0.0f, "0"},
      {VariableType::Integer, -2.75f, true, -2, -2.0f, "-2"},
      {VariableType::Integer, 3e9f, true, std::numeric_limits<int>::max(), 2147483648.0f, "2147483647"},
      {VariableType::Float, 2.75f, true, 2, 2.75f, "2.75"},
      {VariableType::Float, -2.75f, true, -2, -2.75f, "-2.75"},
      {VariableType::Float, 0.0f, false, 0, 0.0f, "0"},
      {VariableType::Float, -3e9f, true, std::numeric_limits<int>::min(), -3e9f, "-3000000000"},
  };
  engine::Log::Clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(VariableTypeName(c.type)) + " " + c.asText);
    Variable v(1, c.type);
    ASSERT_TRUE(v.SetFloatValue(c.written));
    EXPECT_EQ(v.BooleanValue(), c.asBool);
    EXPECT_EQ(v.IntegerValue(), c.asInt);
    EXPECT_EQ(v.FloatValue(), c.asFloat);
    EXPECT_EQ(v.TextValue(), c.asText);
  }
  // Cutting, clamping and converting are ordinary results and log nothing.
  EXPECT_EQ(ErrorCount(), 0);

  Variable flag(3, VariableType::Boolean);
  EXPECT_TRUE(flag.SetIntegerValue(5));
  // 1, not 5: the bool keeps just true.
  EXPECT_EQ(flag.IntegerValue(), 1);
  Variable number(4, VariableType::Float);
  EXPECT_TRUE(number.SetBooleanValue(true));
  EXPECT_EQ(number.FloatValue(), 1.0f);
}

TEST(VariablesConversion, TextAndNumbersDoNotMixAndBadFloatsAreRefused) {
  engine::Log::Clear();
  Variables vars;
  vars.SetGlobals(Load(kGlobals));

  // Taken from the manager, so the messages say "Global"; the loose variable at the end has no
  // such word.
  Variable& text = *vars.Global(36);
  // A refused read answers with the zero of the asked type, and a refused write returns false and
  // leaves the old value, here still "Hello".
  EXPECT_FALSE(text.BooleanValue());
  EXPECT_EQ(text.IntegerValue(), 0);
  EXPECT_EQ(text.FloatValue(), 0.0f);
  EXPECT_FALSE(text.SetIntegerValue(3));
  EXPECT_FALSE(text.SetBooleanValue(true));
  EXPECT_FALSE(text.SetFloatValue(1.0f));
  EXPECT_EQ(text.TextValue(), "Hello");

  Variable& tickets = *vars.Global(30);
  EXPECT_FALSE(tickets.SetTextValue("5"));
  // Not a number and infinity are refused outright, whereas a finite value that is too large for
  // an int is clamped.
  EXPECT_FALSE(tickets.SetFloatValue(std::nanf("")));
  EXPECT_FALSE(tickets.SetFloatValue(std::numeric_limits<float>::infinity()));
  EXPECT_EQ(tickets.IntegerValue(), 4);

  // Nine lines for nine refused calls, in call order; the two reads that check the kept values add
  // none.
  EXPECT_EQ(ErrorTexts(), (std::vector<std::string>{
                              "Global variable 36 (text) cannot be read as bool.",
                              "Global variable 36 (text) cannot be read as int.",
                              "Global variable 36 (text) cannot be read as float.",
                              "Global variable 36 (text) cannot take an int value.",
                              "Global variable 36 (text) cannot take a bool value.",
                              "Global variable 36 (text) cannot take a float value.",
                              "Global variable 30 (int) cannot take a text value.",
                              "Global variable 30 (int) cannot take a non-finite value.",
                              "Global variable 30 (int) cannot take a non-finite value.",
                          }));

  // A variable outside any manager says so plainly.
  engine::Log::Clear();
  Variable loose(8, VariableType::Integer);
  EXPECT_FALSE(loose.SetTextValue("x"));
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Variable 8 (int) cannot take a text value."});
}

TEST(VariablesText, TranslationsFallBackToTheOriginal) {
  VariableList list = Load(kGlobals);
  Variable& question = *list.GetVariable(36);
  // Language 0 is the original and language n reads translations[n - 1]. Past the end, as 3 is
  // here, or below zero the original answers.
  EXPECT_EQ(question.TextValue(0), "Hello");
  EXPECT_EQ(question.TextValue(1), "Hallo");
  EXPECT_EQ(question.TextValue(2), "Bonjour");
  EXPECT_EQ(question.TextValue(3), "Hello");
  EXPECT_EQ(question.TextValue(-1), "Hello");

  // Writing language 4 makes the list four long; the skipped slot for language 3 is filled with an
  // empty string.
  EXPECT_TRUE(question.SetTextValue("Hola", 4));
  EXPECT_EQ(question.translations, (std::vector<std::string>{"Hallo", "Bonjour", "", "Hola"}));
  EXPECT_EQ(question.TextValue(3), "Hello");  // the gap is untranslated
  EXPECT_EQ(question.TextValue(4), "Hola");

  // An empty string takes a translation away, so reads in that language follow the original again.
  EXPECT_TRUE(question.SetTextValue("", 1));
  EXPECT_EQ(question.TextValue(1), "Hello");
  // Without a language the original is written. Language 1 was emptied above and shows the new
  // text, while language 2 keeps its own.
  EXPECT_TRUE(question.SetTextValue("Hi"));
  EXPECT_EQ(question.TextValue(1), "Hi");
  EXPECT_EQ(question.TextValue(2), "Bonjour");

  engine::Log::Clear();
  // A language above the limit is refused before the list grows, so a wild number cannot make it
  // huge.
  EXPECT_FALSE(question.SetTextValue("x", Variable::kMaxLanguages + 1));
  EXPECT_EQ(ErrorCount(), 1);
  EXPECT_EQ(question.translations.size(), 4u);

  // Numbers ignore the language.
  EXPECT_EQ(list.GetVariable(30)->TextValue(2), "4");
}

TEST_F(VariablesTest, ByIdAndByPositionNeverMix) {
  EXPECT_EQ(vars.GetGlobalInt(1), 11);
  EXPECT_EQ(vars.GetGlobalIntAtPosition(1), 0);  // position 1 is the bool with id 0
  // Position 0 is the variable with id 30, which the next line reads back by id.
  EXPECT_TRUE(vars.SetGlobalIntAtPosition(0, 9));
  EXPECT_EQ(vars.GetGlobalInt(30), 9);
  EXPECT_FALSE(vars.GetGlobalBool(0));
  EXPECT_TRUE(vars.SetGlobalBool(0, true));
  EXPECT_TRUE(vars.GetGlobalBoolAtPosition(1));
  EXPECT_EQ(vars.GetGlobalTextAtPosition(3, 2), "Bonjour");
  EXPECT_EQ(vars.GetGlobalText(36, 1), "Hallo");
  EXPECT_TRUE(vars.SetGlobalFloatAtPosition(2, 1.5f));
  EXPECT_EQ(vars.GetGlobalFloat(2), 1.5f);

  EXPECT_EQ(vars.GetLocalInt(1), 3);
  EXPECT_EQ(vars.GetLocalIntAtPosition(1), 3);
  EXPECT_TRUE(vars.SetLocalInt(2, 6));
  EXPECT_EQ(vars.GetLocalIntAtPosition(0), 6);
  // Position 1 is local id 1, an int holding 3; writing false turns it into 0.
  EXPECT_TRUE(vars.SetLocalBoolAtPosition(1, false));
  EXPECT_EQ(vars.GetLocalInt(1), 0);
  // Both ways lead to the same stored object, not to equal copies.
  EXPECT_EQ(vars.GlobalAtPosition(3), vars.Global(36));
  EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(VariablesTest, MissingIdOrPositionWritesOneErrorLine) {
  struct Case {
    std::function<bool(Variables&)> call;  // true when the call answered with its empty value
    const char* error;
  };
  // Global id 31 does not exist. Ids 30 and 0 exist among the globals only, so the local cases
  // show that a local lookup does not fall back to them. Position 5 is just past the five globals
  // and position 2 just past the two locals.
  const Case cases[] = {
      {[](Variables& v) { return !v.GetGlobalBool(31); }, "Global variable 31 not found."},
      {[](Variables& v) { return v.GetGlobalInt(31) == 0; }, "Global variable 31 not found."},
      {[](Variables& v) { return v.GetGlobalFloat(31) == 0.0f; }, "Global variable 31 not found."},
      {[](Variables& v) { return v.GetGlobalText(31).empty(); }, "Global variable 31 not found."},
      {[](Variables& v) { return !v.SetGlobalInt(31, 1); }, "Global variable 31 not found."},
      {[](Variables& v) { return !v.SetGlobalText(31, "a"); }, "Global variable 31 not found."},
      {[](Variables& v) { return v.Global(31) == nullptr; }, "Global variable 31 not found."},
      {[](Variables& v) { return v.GetLocalInt(30) == 0; }, "Local variable 30 not found."},
      {[](Variables& v) { return !v.SetLocalBool(30, true); }, "Local variable 30 not found."},
      {[](Variables& v) { return v.Local(0) == nullptr; }, "Local variable 0 not found."},
      {[](Variables& v) { return !v.GetGlobalBoolAtPosition(113); }, "Global variable at position 113 not found."},
      {[](Variables& v) { return !v.SetGlobalBoolAtPosition(5, true); }, "Global variable at position 5 not found."},
      {[](Variables& v) { return v.GetGlobalTextAtPosition(-1).empty(); }, "Global variable at position -1 not found."},
      {[](Variables& v) { return v.GlobalAtPosition(99) == nullptr; }, "Global variable at position 99 not found."},
      {[](Variables& v) { return v.GetLocalIntAtPosition(2) == 0; }, "Local variable at position 2 not found."},
      {[](Variables& v) { return !v.SetLocalFloatAtPosition(15, 1.0f); }, "Local variable at position 15 not found."},
      {[](Variables& v) { return v.LocalAtPosition(15) == nullptr; }, "Local variable at position 15 not found."},
  };
  // Compared at the end, to show that a write to a missing address neither creates a variable nor
  // changes another one.
  const json before = vars.globals().ToJson();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    engine::Log::Clear();
    EXPECT_TRUE(c.call(vars));
    // Exactly one line per call, even for the text and position variants.
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{c.error});
  }
  EXPECT_EQ(vars.globals().ToJson(), before);
}

TEST_F(VariablesTest, EveryWritePathNotifiesOncePerChange) {
  std::vector<std::string> seen;
  // Notes each notice as "g30=5" or "l2=8". TextValue() reads the original text, so a changed
  // translation shows up with the unchanged original.
  vars.Subscribe([&](const Variable& v, bool global) {
    seen.push_back(std::string(global ? "g" : "l") + std::to_string(v.id) + "=" + v.TextValue());
  });

  vars.SetGlobalInt(30, 5);
  vars.SetGlobalInt(30, 5);  // same value: no news
  // Writes through a pointer, a list or a loop must report just like the manager's own setters.
  vars.GlobalAtPosition(1)->SetBooleanValue(true);
  vars.globals().GetVariable(2)->SetFloatValue(0.75f);
  for (Variable& v : vars.locals()) v.SetIntegerValue(8);
  vars.SetLocalIntAtPosition(0, 8);  // already 8
  vars.SetGlobalText(36, "Bye");
  vars.SetGlobalText(36, "Tschuess", 1);  // a translation is a change too
  // false picks the locals, so this is local 2 going from 8 to 9.
  vars.SetFromText(false, 2, "9");
  // Text is refused by an int variable, and a refused write is no change and gives no notice.
  vars.SetGlobalText(30, "refused");
  vars.SetGlobalInt(31, 1);  // missing
  vars.globals().Add(Variable(200, VariableType::Integer));  // may move every stored variable
  // The new variable and, on the next line, an old one must both still report after the list has
  // grown. Adding itself gave no notice.
  vars.SetGlobalInt(200, 1);
  vars.SetGlobalInt(30, 6);

  EXPECT_EQ(seen, (std::vector<std::string>{"g30=5", "g0=true", "g2=0.75", "l2=8", "l1=8", "g36=Bye", "g36=Bye",
                                            "l2=9", "g200=1", "g30=6"}));

  // A copy taken out of the manager is detached: writing it tells no one and changes nothing inside.
  seen.clear();
  Variable copy = *vars.Global(30);
  copy.SetIntegerValue(100);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(vars.GetGlobalInt(30), 6);
}

TEST_F(VariablesTest, ListenersMayUnsubscribeWhileNotified) {
  std::vector<std::string> calls;
  int selfToken = 0;
  int victimToken = 0;
  int lateToken = 0;
  // The token is captured by reference because Subscribe returns it only after the lambda has been
  // made.
  selfToken = vars.Subscribe([&](const Variable&, bool) {
    calls.push_back("self");
    vars.Unsubscribe(selfToken);
  });
  // Stands between the other two, so it removes "victim" before its turn in the same round. The
  // check on lateToken makes it subscribe "late" just once and relies on tokens not being 0.
  vars.Subscribe([&](const Variable&, bool) {
    calls.push_back("killer");
    vars.Unsubscribe(victimToken);
    if (!lateToken) lateToken = vars.Subscribe([&](const Variable&, bool) { calls.push_back("late"); });
  });
  victimToken = vars.Subscribe([&](const Variable&, bool) { calls.push_back("victim"); });

  vars.SetGlobalInt(30, 1);
  // "victim" is gone before its turn, and "late", added during this round, has to wait for the
  // next one.
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "killer"}));

  calls.clear();
  vars.SetGlobalInt(30, 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"killer", "late"}));

  calls.clear();
  // lateToken keeps its old value, so the listener above does not subscribe a new "late" in the
  // round that follows.
  vars.Unsubscribe(lateToken);
  vars.Unsubscribe(12345);  // unknown token: nothing happens
  vars.SetGlobalInt(30, 3);
  EXPECT_EQ(calls, (std::vector<std::string>{"killer"}));
}

TEST_F(VariablesTest, ListenersMayWriteAndReplaceListsWhileNotified) {
  // A listener that writes another variable: the nested news reaches everyone, in order.
  std::vector<std::string> calls;
  // Reacts to id 30 alone, so its own write to local 2 does not set it off again and the nesting
  // ends after one level.
  const int chain = vars.Subscribe([&](const Variable& v, bool) {
    if (v.id == 30) vars.SetLocalInt(2, v.IntegerValue() * 10);
  });
  const int log = vars.Subscribe([&](const Variable& v, bool global) {
    calls.push_back(std::string(global ? "g" : "l") + std::to_string(v.id) + "=" + v.TextValue());
  });
  vars.SetGlobalInt(30, 7);
  // The nested round runs to its end inside the first listener, before the outer round gets to the
  // second. So l2=70 comes ahead of the g30=7 that caused it.
  EXPECT_EQ(calls, (std::vector<std::string>{"l2=70", "g30=7"}));
  vars.Unsubscribe(chain);

  // A listener that loads a scene: the changed local is gone, so later listeners hear nothing of it.
  calls.clear();
  vars.Unsubscribe(log);
  // The list holding the changed variable is replaced inside the call, so v is read before
  // SetLocals and not touched after it. The new list has no id 1, which leaves nothing to tell the
  // next listener.
  vars.Subscribe([&](const Variable& v, bool global) {
    if (!global && v.id == 1) {
      vars.SetLocals(Load(R"([{"id": 5, "type": "int"}, {"id": 6, "type": "int"}, {"id": 7, "type": "int"}])", "locals"));
    }
  });
  vars.Subscribe([&](const Variable& v, bool) { calls.push_back(std::to_string(v.id)); });
  vars.SetLocalInt(1, 4);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(vars.locals().Size(), 3);
  // Shows that the listeners survived the swap: a new local going from 0 to 1 reaches the second
  // one as usual.
  vars.SetLocalInt(5, 1);
  EXPECT_EQ(calls, std::vector<std::string>{"5"});

  // Even Reset in the middle of a round is safe.
  vars.Subscribe([&](const Variable&, bool) { vars.Reset(); });
  // Reset empties both the stored variables and the round's own subject while listeners are being
  // called; the write has to return normally.
  vars.SetGlobalInt(30, 8);
  EXPECT_TRUE(vars.globals().Empty());
}

TEST_F(VariablesTest, SceneLoadReplacesLocalsQuietly) {
  int notified = 0;
  vars.Subscribe([&](const Variable&, bool) { ++notified; });
  vars.SetLocals(Load(R"([{"id": 15, "type": "bool", "value": true}, {"id": 1, "type": "int", "value": 42}])",
                      "locals"));
  // Local 1 goes from 3 to 42 through the swap, but loading a list is not counted as a change to
  // its variables.
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(vars.locals().Size(), 2);
  EXPECT_EQ(vars.GetLocalInt(1), 42);
  EXPECT_EQ(vars.GetLocalIntAtPosition(1), 42);
  EXPECT_EQ(vars.GetGlobalInt(30), 4);  // globals stay

  engine::Log::Clear();
  EXPECT_EQ(vars.GetLocalInt(2), 0);
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Local variable 2 not found."});

  // The new list's variables report to the manager as locals.
  bool sawLocal = false;
  vars.Subscribe([&](const Variable& v, bool global) { sawLocal = !global && v.id == 15; });
  // Loaded as true, so false is a real change; writing true again would give no notice.
  EXPECT_TRUE(vars.SetLocalBool(15, false));
  EXPECT_TRUE(sawLocal);
  EXPECT_EQ(notified, 1);

  // Assigning through the accessor works the same way as SetLocals.
  vars.locals() = Load(R"([{"id": 3, "type": "int"}])", "locals");
  EXPECT_EQ(notified, 1);
  // Id 3 starts at 0, so writing 1 is a change. The count going to 2 shows that the assigned list
  // is tied to the manager.
  vars.SetLocalInt(3, 1);
  EXPECT_EQ(notified, 2);
}

TEST_F(VariablesTest, SetFromTextParsesForTheVariableType) {
  // Takes the place of the fixture's globals, with one variable per type.
  vars.SetGlobals(Load(R"([
    {"id": 1, "type": "bool"}, {"id": 2, "type": "int"}, {"id": 3, "type": "float"}, {"id": 4, "type": "text"}
  ])"));
  struct Case {
    int id;
    const char* text;
    bool accepted;
    const char* after;  // TextValue afterwards
  };
  // The cases run in order on the same four variables, so a refused one expects what the last
  // accepted one left: "4.5" leaves the 5 from " 5 ", and "abc" leaves the 1000 from "1e3". Spaces
  // around an int are dropped but text keeps them. An empty string is a value for text alone.
  // Numbers outside the type's range are refused here, not clamped as SetFloatValue does for ints.
  const Case cases[] = {
      {1, "true", true, "true"},   {1, "0", true, "false"},    {1, "1", true, "true"},
      {1, "FALSE", true, "false"}, {1, "yes", false, "false"}, {1, "2", false, "false"},
      {1, "", false, "false"},     {2, "42", true, "42"},      {2, "-7", true, "-7"},
      {2, "+3", true, "3"},        {2, " 5 ", true, "5"},      {2, "4.5", false, "5"},
      {2, "12abc", false, "5"},    {2, "", false, "5"},        {2, "99999999999", false, "5"},
      {2, "+-1", false, "5"},      {3, "0.25", true, "0.25"},  {3, "-3", true, "-3"},
      {3, "1e3", true, "1000"},    {3, "abc", false, "1000"},  {3, "nan", false, "1000"},
      {3, "inf", false, "1000"},   {3, "1e99", false, "1000"}, {4, "Hello world", true, "Hello world"},
      {4, " spaced ", true, " spaced "}, {4, "", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " '" + c.text + "'");
    engine::Log::Clear();
    EXPECT_EQ(vars.SetFromText(true, c.id, c.text), c.accepted);
    EXPECT_EQ(vars.Global(c.id)->TextValue(), c.after);
    // A refusal writes exactly one line, and the read just above adds none.
    EXPECT_EQ(ErrorCount(), c.accepted ? 0 : 1);
  }

  engine::Log::Clear();
  EXPECT_FALSE(vars.SetFromText(true, 2, "x"));
  EXPECT_EQ(ErrorTexts(),
            std::vector<std::string>{"Global variable 2 (int) cannot take \"x\": expected a whole number in int range."});
  engine::Log::Clear();
  EXPECT_FALSE(vars.SetFromText(false, 9, "1"));
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Local variable 9 not found."});
}

TEST_F(VariablesTest, ReportValuesAreTypedAndKeyedById) {
  vars.SetGlobalText(36, "Hallo!", 1);  // translations stay out of the report
  EXPECT_EQ(vars.globals().ValuesJson(),
            json::parse(R"({"30": 4, "0": false, "2": 0.5, "36": "Hello", "1": 11})"));
  EXPECT_EQ(vars.locals().ValuesJson(), json::parse(R"({"2": 0, "1": 3})"));
  // No variables give an empty object, not null.
  EXPECT_EQ(VariableList().ValuesJson(), json::object());
  EXPECT_TRUE(vars.globals().ValuesJson()["0"].is_boolean());
  // The comparison above would not notice 4.0 in place of 4, since nlohmann::json compares numbers
  // by value across its number types. So the stored kind is asked for separately.
  EXPECT_TRUE(vars.globals().ValuesJson()["30"].is_number_integer());
}

TEST(VariablesCurrent, FallsBackToTheBuiltInManager) {
  // Taken before SetCurrent is called here, so it is the built-in manager as long as no earlier
  // test left another one set.
  Variables& builtIn = Variables::Current();
  {
    Variables mine;
    Variables::SetCurrent(&mine);
    EXPECT_EQ(&Variables::Current(), &mine);
  }  // destroying the current manager must not leave it dangling
  EXPECT_EQ(&Variables::Current(), &builtIn);

  Variables other;
  Variables::SetCurrent(&other);
  // Null means the built-in manager, here while `other` is still alive.
  Variables::SetCurrent(nullptr);
  EXPECT_EQ(&Variables::Current(), &builtIn);
}

}  // namespace
}  // namespace framework
