// The story check: names and ids that break the story refused, and the shipped
// games passing.

#include "tests/app/runner_fixture.h"

using namespace runner_testing;

namespace {

// Each case writes the game file and the first scene afresh, runs the check command on them, then
// compares the exit status (0 passed, 2 refused) and looks for a piece of the message in standard
// error.
TEST_F(Runner, CheckRefusesNamesAndIdsThatBreakTheStory) {
  // A two-scene game; each case puts one mistake into the first scene's action list.
  const std::string game = R"({"scenes": ["a.scene.json", "b.scene.json"],
      "globals": [{"id": 1, "type": "int"}, {"id": 30, "type": "int"}],
      "speech": [{"id": 10, "text": "Hello"}],
      "assets": [{"type": "Menu", "name": "Pause"}]})";
  // Written once because no case changes it. The game lists it, which makes "b" a valid target for
  // a scene change while "c" is not.
  Write("b.scene.json", R"({"objects": []})");
  // Wraps one action so that it is the sole entry of the ActionList on Lists/Story. The scene
  // declares locals 1 and 2, so local 3 or 9 is the mistake in the cases that name it.
  auto scene = [](const std::string& action) {
    return R"({"locals": [{"id": 1, "type": "int"}, {"id": 2, "type": "int"}],
        "objects": [{"name": "Lists", "children": [{"name": "Story", "components": [
          {"type": "ActionList", "fields": {"actions": [)" + action + "]}}]}]}]}";
  };
  struct Case {
    std::string action;
    std::string expected;  // in standard error; empty: the check passes
  };
  // The path down the JSON that scene() builds: Lists, its child Story, the first component, the
  // first action. Changing the nesting there changes this prefix too.
  const std::string where = "a.scene.json: /objects/0/children/0/components/0/fields/actions/0/fields/";
  // Passing cases sit beside refused ones so that a check that refuses too much also fails. With
  // byPosition the number counts from 0: the two globals are at 0 and 1, so 2 is just past the
  // end. A list target may be a bare name or a path.
  const std::vector<Case> cases = {
      {R"({"type": "ActionChangeScene", "fields": {"scene": "b"}})", ""},
      {R"({"type": "ActionChangeScene", "fields": {"scene": "c"}})",
       where + "scene (object 'Lists/Story', component 'ActionChangeScene', field 'scene'): no scene named \"c\""},
      {R"({"type": "ActionSetVariable", "fields": {"variable": 31, "value": 1}})",
       "field 'variable'): no global variable 31 (the game declares 1, 30)"},
      {R"({"type": "ActionSetVariable", "fields": {"scope": "Local", "variable": 3, "value": 1}})",
       "no local variable 3 (the scene 'a' declares 1, 2)"},
      {R"({"type": "ActionSetVariable", "fields": {"scope": "Local", "variable": 2, "value": 1}})", ""},
      {R"({"type": "ActionCheckVariable", "fields": {"variable": 2, "byPosition": true}})",
       "no global variable at position 2 (the game declares 2)"},
      {R"({"type": "ActionSpeech", "fields": {"lineID": 11}})", "field 'lineID'): no speech line 11"},
      {R"({"type": "ActionSpeech", "fields": {"lineID": 10}})", ""},
      {R"({"type": "ActionMenu", "fields": {"menu": "Paws"}})", "no menu named \"Paws\" (the game has: Pause)"},
      {R"({"type": "ActionLog", "fields": {"text": "tickets {global:1"}})", "a placeholder is not closed: \"{global:1\""},
      {R"({"type": "ActionLog", "fields": {"text": "{globl:1}"}})", "unknown placeholder \"{globl:1}\""},
      {R"({"type": "ActionLog", "fields": {"text": "{local:9} of {global:30}"}})", "no local variable 9"},
      {R"({"type": "ActionCheckVariable", "fields": {"variable": 1, "ifTrue": "Story", "ifFalse": "Lists/Story"}})", ""},
      {R"({"type": "ActionCheckVariable", "fields": {"variable": 1, "ifTrue": "Stroy"}})",
       "field 'ifTrue'): no action list named \"Stroy\" (neither a list asset nor an object with an ActionList in the scene 'a')"},
  };
  for (const Case& c : cases) {
    const std::string file = Write("game.json", game);
    Write("a.scene.json", scene(c.action));
    const int rc = RunCli({"check", file});
    if (c.expected.empty()) {
      EXPECT_EQ(rc, 0) << c.action << "\n" << lastError;
    } else {
      EXPECT_EQ(rc, 2) << c.action;
      // A substring is enough, so most cases give just the part of the message that tells their
      // mistake apart.
      EXPECT_NE(lastError.find(c.expected), std::string::npos) << c.action << "\n" << lastError;
    }
  }
  // The cabinet's own needs: locals 1 and 2 in its scene, global 30.
  Write("a.scene.json", R"({"locals": [{"id": 1, "type": "int"}], "objects": [{"name": "Cabinet", "components": [
      {"type": "Whackalogic"}]}]})");
  // Global 30 and local 1 are declared, which leaves local 2 as the one thing the component lacks.
  EXPECT_EQ(RunCli({"check", Write("game.json", game)}), 2);
  EXPECT_NE(lastError.find("(object 'Cabinet', component 'Whackalogic'): no local variable 2 (the scene 'a' declares 1)"),
            std::string::npos) << lastError;
  // A misspelt top-level key of a game file.
  for (const char* key : {"startscene", "sceens"}) {
    // The scenes key is present and its scene passes, so the extra key is the sole reason for the
    // refusal.
    EXPECT_EQ(RunCli({"check", Write("game.json", R"({"scenes": ["b.scene.json"], ")" + std::string(key) + R"(": 1})")}), 2);
    EXPECT_NE(lastError.find("game.json: /" + std::string(key) + ": unknown key \"" + key + "\" in a game file"),
              std::string::npos) << lastError;
  }
}

// Reads the games from the source tree, not from files the test writes. The last path is a lone
// scene file, which the check command takes as well as a game file.
TEST_F(Runner, ShippedGamesPassTheCheck) {
  for (const char* game : {"/scenes/demo/game.json", "/scenes/walkway/game.json", "/scenes/library/showcase.scene.json"})
    EXPECT_EQ(RunCli({"check", std::string(VQ_SOURCE_DIR) + game}), 0) << game << "\n" << lastError;
}

}  // namespace
