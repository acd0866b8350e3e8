/*
 * Types codes into a keypad, turns two kinds of wheel padlock and checks the labels that show
 * their digits, each in a small scene built from JSON text. Results are read from variables, from
 * component state and from log lines that count how often a list ran. Global 48 lets the keypad
 * accept its code, 81 records that it was solved, and 50 does the same for the number padlock. The
 * digit labels look for an object named "Code", so the lock has to carry that name.
 */
#include <gtest/gtest.h>

#include "platform/engine/audio/audio.h"
#include "platform/engine/core/log.h"
#include "src/minigames/padlocks/padlocks.h"
#include "tests/support/framework_fixture.h"

using game::CodePuzzle;
using game::JanitorPadlock;
using game::Padlockpuzzle;

namespace {

// This is a fragment of a JSON object, not a whole one. NumberPadlock::Load searches it for the
// exact text of the entry for 50, so the two spellings must stay alike. The clip lasts 0.1 s,
// about six frames, so a test that expects a sound has to ask before stepping on.
constexpr const char* kFlags = R"("globals": [{"id": 48, "type": "bool"}, {"id": 50, "type": "bool"}, {"id": 81, "type": "bool"}],
  "assets": [{"type": "AudioClip", "name": "beep", "fields": {"length": 0.1}}])";

// A list that writes one log line, so a test can count its runs.
std::string LogList(const std::string& name, const std::string& text) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "Cutscene", "fields": {"actions": [{"type": "ActionLog", "fields": {"text": ")" +
         text + R"("}}]}}]})";
}

std::string Source(const std::string& name) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "AudioSource", "fields": {"clip": "beep"}}]})";
}

class Keypad : public testing_support::FrameworkFixture {
 protected:
  // Locals 0 to 3 are the four places of the display. One frame runs before a test gets the
  // keypad.
  void SetUp() override {
    const std::string scene = R"({"scene": "Keypad", "locals": [
      {"id": 0, "type": "text"}, {"id": 1, "type": "text"}, {"id": 2, "type": "text"}, {"id": 3, "type": "text"}],
      "objects": [)" + LogList("Open", "Keypad opens.") + "," + Source("Right") + "," + Source("Wrong") + "," +
                              Source("Key") + R"(,
      {"name": "Code", "components": [{"type": "CodePuzzle", "fields": {"cutscene": "Open",
        "sfx_correct": "Right", "sfx_wrong": "Wrong", "sfx_keystroke": "Key"}}]}]})";
    ASSERT_EQ(LoadScenes({{"Keypad.json", scene}}, kFlags), std::vector<std::string>{});
    Step();
    keypad = engine().Find("Code")->GetComponent<CodePuzzle>();
  }
  bool Playing(const char* source) { return engine().Find(source)->GetComponent<engine::AudioSource>()->isPlaying(); }
  // Joins the display variables, which is what a player would see. The keypad's own places are
  // read through Place and can differ once it is solved.
  std::string Shown() {
    std::string s;
    for (int i = 0; i < 4; ++i) s += variables().GetLocalText(i);
    return s;
  }
  // AddLetter takes a string, so the digits are passed as strings of one character.
  void Type(const std::string& digits) {
    for (char c : digits) keypad->AddLetter(std::string(1, c));
  }

  CodePuzzle* keypad = nullptr;
};

TEST_F(Keypad, RightCodeBeforeTheStoryAllowsItCountsAsWrong) {
  // 3917 is the right code, as the next test shows, but global 48 is still false here.
  Type("3917");
  EXPECT_EQ(Shown(), "3917");
  keypad->CheckLetters();
  EXPECT_TRUE(Playing("Wrong"));
  EXPECT_FALSE(Playing("Right"));
  // Keys during the wait fill nothing: every place is full.
  Type("12");
  EXPECT_EQ(Shown(), "3917");
  Step(59);
  EXPECT_EQ(Shown(), "3917");
  // The 60th frame after the enter completes a wait of one second, and the display empties. An
  // asterisk stands for an empty place.
  Step(1);
  EXPECT_EQ(Shown(), "****");
  EXPECT_FALSE(variables().GetGlobalBool(81));
  EXPECT_EQ(engine::Log::Count("Keypad opens."), 0);
}

TEST_F(Keypad, AcceptedCodeSolvesOnceAndFreezesTheDisplay) {
  variables().SetGlobalBool(48, true);
  Type("3917");
  keypad->CheckLetters();
  EXPECT_TRUE(variables().GetGlobalBool(81));
  EXPECT_TRUE(Playing("Right"));
  // A second enter after solving does not run the success again.
  keypad->CheckLetters();
  // 70 frames are more than the one-second wait, so a late second run of the list would also be
  // counted.
  Step(70);
  EXPECT_EQ(engine::Log::Count("Keypad opens."), 1);
  keypad->ResetButton();
  Step(2);
  // The reset still empties the keypad's own places, while the display keeps the solved code.
  EXPECT_EQ(keypad->Place(0), "*");
  EXPECT_EQ(Shown(), "3917");  // solved: the display variables are no longer written
}

TEST_F(Keypad, EnterWithAShortCodeDoesNothing) {
  variables().SetGlobalBool(48, true);
  Type("391");
  keypad->CheckLetters();
  // The three digits survive longer than the one second after which a wrong code is cleared, so
  // this enter did not count as a wrong code.
  Step(70);
  EXPECT_FALSE(Playing("Wrong"));
  EXPECT_FALSE(Playing("Right"));
  EXPECT_EQ(Shown(), "391*");
}

class NumberPadlock : public testing_support::FrameworkFixture {
 protected:
  // `locals` must be a JSON array with at least five numbers, the stored wheel positions. With
  // `solved` set, global 50 is true from the start.
  void Load(bool solved, const std::string& locals = "[0, 0, 0, 0, 0]") {
    const auto values = nlohmann::json::parse(locals);
    std::string list;
    for (int i = 0; i < 5; ++i)
      list += (i ? "," : "") + std::string(R"({"id": )") + std::to_string(i) + R"(, "type": "int", "value": )" +
              values[size_t(i)].dump() + "}";
    const std::string scene = R"({"scene": "Padlock", "locals": [)" + list + R"(], "objects": [)" +
                              LogList("Open", "Padlock opens.") + "," + LogList("Click", "click") + R"(,
      {"name": "Code", "components": [{"type": "Padlockpuzzle", "fields": {"cutscene": "Open", "sfx": "Click"}}]},
      {"name": "Digit5", "components": [{"type": "TextLabel"}, {"type": "ShowCodeNumbers", "fields": {"myIndex": 5}}]}]})";
    std::string flags = kFlags;
    const std::string unsolved = R"({"id": 50, "type": "bool"})";
    // The entry is swapped as text. Were it not found, find would give npos and replace would
    // throw.
    if (solved) flags.replace(flags.find(unsolved), unsolved.size(), R"({"id": 50, "type": "bool", "value": true})");
    ASSERT_EQ(LoadScenes({{"Padlock.json", scene}}, flags), std::vector<std::string>{});
    Step();
    padlock = engine().Find("Code")->GetComponent<Padlockpuzzle>();
  }
  std::vector<int> Locals() {
    std::vector<int> v;
    for (int i = 0; i < 5; ++i) v.push_back(variables().GetLocalInt(i));
    return v;
  }
  Padlockpuzzle* padlock = nullptr;
};

TEST_F(NumberPadlock, StartsAtItsWheelsWrapsAndOpensOnce) {
  Load(false);
  // An unsolved padlock sets its own starting positions over the zeros that were stored.
  EXPECT_EQ(Locals(), (std::vector<int>{5, 2, 0, 3, 5}));
  // The key names the wheel, not a digit: "5" turns the fifth wheel, kept in local 4, by one step.
  for (int i = 0; i < 5; ++i) padlock->AddLetter("5");
  EXPECT_EQ(variables().GetLocalInt(4), 0);  // 5 steps from 5: 9 wraps to 0
  padlock->AddLetter("6");                   // not a wheel key
  padlock->AddLetter("");
  // The five turns click; the unknown key and the empty one make no sound.
  EXPECT_EQ(engine::Log::Count("click"), 5);
  Step();
  EXPECT_EQ(engine().Find("Digit5")->GetComponent<engine::TextLabel>()->text, "0");
  // 5,2,0,3,0 -> 6,0,3,9,4
  for (auto [key, turns] : {std::pair{"1", 1}, {"2", 8}, {"3", 3}, {"4", 6}, {"5", 4}})
    for (int t = 0; t < turns; ++t) padlock->AddLetter(key);
  // Wheel 2 goes from 2 through 8 turns to 10, which wraps to 0. The others do not wrap: 5 + 1, 0
  // + 3, 3 + 6 and 0 + 4.
  EXPECT_EQ(Locals(), (std::vector<int>{6, 0, 3, 9, 4}));
  // Several frames pass with the combination still set, so a list started again on a later frame
  // would raise the count.
  Step(3);
  EXPECT_EQ(engine::Log::Count("Padlock opens."), 1);
}

TEST_F(NumberPadlock, SolvedPadlockComesBackAsItWasLeft) {
  Load(true, "[6, 0, 3, 9, 4]");
  // A solved padlock keeps the stored wheels and does not return to 5, 2, 0, 3, 5.
  EXPECT_EQ(padlock->binaryValues, Padlockpuzzle::COMBINATION);
  Step(3);
  EXPECT_EQ(engine::Log::Count("Padlock opens."), 0);  // solved: no check
}

class StickPadlock : public testing_support::FrameworkFixture {
 protected:
  // `wheels` wheels of three numbers each; the combination as given.
  // `firstStart` is the stored position of wheel 0.
  void Load(int wheels, const std::string& combination, int firstStart = 0) {
    std::string locals, objects, list;
    for (int w = 0; w < wheels; ++w) {
      // The wheel variables have the ids 20, 21 and so on, but the test reads them by position in
      // the list, so wheel 0 is position 0.
      locals += (w ? "," : "") + std::string(R"({"id": )") + std::to_string(20 + w) + R"(, "type": "int", "value": )" +
                std::to_string(w ? 0 : firstStart) + "}";
      const std::string name = "W" + std::to_string(w);
      // The text opens with a comma because the wheels are appended after the Padlock object in
      // the list of children.
      objects += R"(,{"name": ")" + name + R"(", "children": [{"name": "Sel", "components": [{"type": "SpriteRenderer", "enabled": false}]},
        {"name": "0"}, {"name": "1"}, {"name": "2"}]})";
      list += std::string(w ? "," : "") + R"({"_selectorGO": "Lock/)" + name + R"(/Sel", "_numberGOs": ["Lock/)" + name +
              R"(/0", "Lock/)" + name + R"(/1", "Lock/)" + name + R"(/2"]})";
    }
    // The animator sits on Lock, the parent of the padlock object, and no field refers to it, so
    // the component has to find it by itself.
    const std::string scene = R"({"scene": "Janitor", "locals": [)" + locals + R"(],
      "assets": [{"type": "AnimatorController", "name": "Shakes", "fields": {"layers": [{"name": "Base", "states": [
        {"name": "idle"}, {"name": "shake1"}, {"name": "shake2"}]}]}}],
      "objects": [)" +
                              LogList("Solve", "Solved.") + "," + LogList("Dial", "dial") + R"(,
      {"name": "Lock", "components": [{"type": "Animator", "fields": {"controller": "Shakes"}}], "children": [
        {"name": "Padlock", "components": [{"type": "JanitorPadlock", "fields": {"_wheels": [)" +
                              list + R"(], "_correctCombination": )" + combination +
                              R"(, "_solveCutscene": "Solve", "_dialSFX": "Dial"}}]})" + objects + "]}]}";
    ASSERT_EQ(LoadScenes({{"Janitor.json", scene}}), std::vector<std::string>{});
    lock = engine().Find("Lock/Padlock")->GetComponent<JanitorPadlock>();
  }
  // Pushes the stick for one frame, then waits out the input pause.
  void Push(const char* axis, float value) {
    runtime->input().GetPlayer(0).DriveAxis(axis, value);
    Step();
    runtime->input().GetPlayer(0).DriveAxis(axis, 0.f);
    // 40 frames are about 0.67 s, a little more than the input pause of 0.6 s, so the next push is
    // accepted.
    Step(40);
  }
  // Find passes over inactive objects, so null means that the number is hidden.
  bool Shown(int wheel, int number) { return engine().Find("Lock/W" + std::to_string(wheel) + "/" + std::to_string(number)) != nullptr; }
  JanitorPadlock* lock = nullptr;
};

TEST_F(StickPadlock, EdgesChangeNothingTurnsWrapAndStoreThePosition) {
  Load(3, "[2, 0, 1]");
  runtime->input().GetPlayer(0).DriveAxis("Vertical", 1.f);  // up on the top wheel
  Step();
  EXPECT_EQ(lock->_selectorIndex, 0);
  EXPECT_FLOAT_EQ(lock->_inputDelayRemaining, 0.6f);  // the pause restarted anyway
  // A push of 0 just lets go of the stick and waits until the pause is over.
  Push("Vertical", 0.f);
  Push("Horizontal", -1.f);  // 0 -> 2: wraps to the last number
  EXPECT_TRUE(Shown(0, 2));
  EXPECT_FALSE(Shown(0, 0));
  // The new position is stored as soon as the wheel turns, not when the lock opens.
  EXPECT_EQ(variables().GetLocalIntAtPosition(0), 2);
  EXPECT_TRUE(lock->_animator->IsCurrentState(0, "shake2"));
  // Down past the last of three wheels stays on the third, not a fifth.
  for (int i = 0; i < 4; ++i) Push("Vertical", -1.f);
  EXPECT_EQ(lock->_selectorIndex, 2);
  EXPECT_TRUE(engine().Find("Lock/W2/Sel")->GetComponent<engine::SpriteRenderer>()->enabled());
  EXPECT_FALSE(engine().Find("Lock/W0/Sel")->GetComponent<engine::SpriteRenderer>()->enabled());
  // Wheel 0 was turned to 2 and wheel 1 was never touched, so this turn completes 2, 0, 1.
  Push("Horizontal", 1.f);  // wheel 2: 0 -> 1, the combination is right
  EXPECT_EQ(engine::Log::Count("Solved."), 1);
  // The two turns make the dial sound; moving the selector and pushing against an edge do not.
  EXPECT_EQ(engine::Log::Count("dial"), 2);
  EXPECT_TRUE(testing_support::FrameworkFixture::Errors().empty());
}

TEST_F(StickPadlock, AShortCombinationNeverOpensAndSaysSoOnce) {
  Load(2, "[0]");
  // There are two turns, so a length check that reports on every turn would write two lines
  // instead of one.
  Push("Horizontal", 1.f);
  Push("Horizontal", -1.f);  // back to 0, 0: would match a read past the list's end
  EXPECT_EQ(engine::Log::Count("Solved."), 0);
  EXPECT_EQ(testing_support::FrameworkFixture::Errors(),
            std::vector<std::string>{"'Lock/Padlock': JanitorPadlock has 2 wheels but a combination of 1."});
}

TEST_F(StickPadlock, AStoredPositionPastTheNumbersShowsTheFirstWithOneLine) {
  Load(2, "[0, 0]", 7);
  EXPECT_TRUE(Shown(0, 0));
  EXPECT_FALSE(Shown(0, 1));
  EXPECT_FALSE(Shown(0, 2));
  EXPECT_EQ(testing_support::FrameworkFixture::Errors(),
            std::vector<std::string>{"JanitorPadlock: wheel 0 has no number 7; showing 0."});
  // The wheel turns on from the 0 it shows, not from the stored 7, and so lands on 1.
  Push("Horizontal", 1.f);  // turns on from there
  EXPECT_TRUE(Shown(0, 1));
}

class CodeLabels : public testing_support::FrameworkFixture {};

// Without the lock object the digit label and the show/hide switch each write
// one line, however many frames pass, and nothing is read from it.
TEST_F(CodeLabels, MissingLockObjectWritesOneLineEach) {
  const std::string scene = R"({"scene": "Keypad", "objects": [
    {"name": "Digit1", "components": [{"type": "TextLabel"}, {"type": "ShowCodeNumbers", "fields": {"myIndex": 1}}]},
    {"name": "Switch", "components": [{"type": "ActivateCode"}]}]})";
  ASSERT_EQ(LoadScenes({{"Keypad.json", scene}}, kFlags), std::vector<std::string>{});
  // Several frames give a label that looks for the lock again and again the chance to repeat its
  // line.
  Step(5);
  engine().Find("Switch")->GetComponent<game::ActivateCode>()->StartCode();
  Step();
  EXPECT_EQ(engine().Find("Digit1")->GetComponent<engine::TextLabel>()->text, "");
  EXPECT_EQ(Errors(), (std::vector<std::string>{"'Switch': ActivateCode has no lock object \"Code\".",
                                                "'Digit1': ShowCodeNumbers has no lock object \"Code\"."}));
}

}  // namespace
