/*
 * Checks that JSON scene and game files become engine objects holding the values written in them,
 * and that a faulty file is refused with an error naming its place. The component Authored is
 * registered here so that scenes can fill its fields by name. Single scenes go to
 * testing_support::LoadScene as text, while games go to LoadGame from files that the GameFiles
 * fixture writes into a temporary folder. The error tests search only the first error for the
 * expected text, so the mistake under test has to be the one reported first.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/scene_file.h"
#include "tests/support/test_scene.h"

using namespace engine;

namespace {

enum class Mood { Calm, Cross, Sleepy };

// A record rather than a component: it appears in scenes only as an element of Authored's route
// array, so errors inside it need an array index in their place, as in /fields/route/0/lable.
struct Waypoint {
  std::string label;
  Vector2 at{0.f};
};

// Holds fields of different kinds for the reader to fill. The defaults differ from the values in
// ReadsEveryKindOfField (count 0 against -3, mood Calm against Sleepy), so a field the reader
// skipped would fail its check.
class Authored : public Component {
 public:
  bool flag = false;
  int count = 0;
  float speed = 1.f;
  std::string text;
  Vector3 offset{0.f};
  Color tint = Color::White();
  Mood mood = Mood::Calm;
  std::vector<int> numbers;
  std::vector<Waypoint> route;
  Ref<SceneObject> target;
  Ref<Transform> pivot;
};

}  // namespace

// The BadEnum case quotes these names in this order ("one of: Calm, Cross, Sleepy"), so a change
// here must be made there too.
VQ_ENUM(Mood, Calm, Cross, Sleepy);
VQ_RECORD(Waypoint);
VQ_RECORD_FIELDS(Waypoint) {
  r.Field("label", &Waypoint::label);
  r.Field("at", &Waypoint::at);
}
// The strings are the keys scenes use under "fields", and errors quote them. The misspelt "speeed"
// in the error cases relies on no field having that name.
VQ_COMPONENT(Authored) {
  t.Field("flag", &Authored::flag);
  t.Field("count", &Authored::count);
  t.Field("speed", &Authored::speed);
  t.Field("text", &Authored::text);
  t.Field("offset", &Authored::offset);
  t.Field("tint", &Authored::tint);
  t.Field("mood", &Authored::mood);
  t.Field("numbers", &Authored::numbers);
  t.Field("route", &Authored::route);
  t.Field("target", &Authored::target);
  t.Field("pivot", &Authored::pivot);
}

TEST(SceneFile, ReadsEveryKindOfField) {
  Engine e;
  // The position gives only two numbers, which vectors accept (2 to 3). References are written as
  // object names, with a slash leading to a child: "B/C" is the object C under B.
  const auto errors = testing_support::LoadScene(e, R"({
    "objects": [
      {"name": "A", "tag": "Player", "layer": 5, "position": [1, 2], "rotation": [0, 0, 90], "scale": [2, 2, 2],
       "components": [{"type": "Authored", "fields": {
         "flag": true, "count": -3, "speed": 2.5, "text": "hi", "offset": [1, 2, 3], "tint": "#ff000080",
         "mood": "Sleepy", "numbers": [1, 2, 3], "route": [{"label": "start", "at": [4, 5]}],
         "target": "B", "pivot": "B/C"}}]},
      {"name": "B", "active": false, "children": [{"name": "C"}]}
    ]})");
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  ASSERT_TRUE(errors.empty()) << errors.front();
  SceneObject* a = e.Find("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->tag, "Player");
  EXPECT_EQ(a->layer, 5);
  EXPECT_NEAR(a->transform().eulerAngles().z, 90.f, 1e-3);
  const auto* c = a->GetComponent<Authored>();
  EXPECT_TRUE(c->flag);
  EXPECT_EQ(c->count, -3);
  EXPECT_FLOAT_EQ(c->speed, 2.5f);
  EXPECT_EQ(c->text, "hi");
  EXPECT_EQ(c->offset, Vector3(1, 2, 3));
  // The last two digits of "#ff000080" are the alpha: hex 80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(c->tint.a, 128.f / 255.f, 1e-6);
  EXPECT_EQ(c->mood, Mood::Sleepy);
  EXPECT_EQ(c->numbers, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(c->route.at(0).label, "start");
  EXPECT_EQ(c->route.at(0).at, Vector2(4, 5));
  EXPECT_EQ(c->target->name, "B");  // inactive objects can be referenced
  // The reference names an object, but the field is a Ref<Transform>, so it resolves to that
  // object's transform; going back through object() shows that it is the right one.
  EXPECT_EQ(c->pivot->object().name, "C");
}

// One faulty scene. The name becomes part of the test's name, so it must be unique and made of
// letters and digits, without spaces.
struct BadScene {
  const char* name;
  const char* json;
  const char* expected;  // part of the error
};

class SceneFileErrors : public ::testing::TestWithParam<BadScene> {};

// The scene is loaded under the name "bad", and errors must give the file as bad.json besides the
// place inside it.
TEST_P(SceneFileErrors, NameThePlace) {
  Engine e;
  const auto errors = testing_support::LoadScene(e, GetParam().json, "bad");
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.front().find(GetParam().expected), std::string::npos) << errors.front();
  EXPECT_NE(errors.front().find("bad.json"), std::string::npos) << errors.front();
}

// Places are JSON pointers once the text parses, and line:column counted from 1 when it does not.
// In Malformed, column 27 is the "]" after the trailing comma; in NumberBeyondADoubleOnALaterLine,
// column 38 is the minus sign. The value 1e39 fits a double (up to about 1.8e308) but not a float
// (up to about 3.4e38), so it parses and is refused only when the field is read, with a pointer
// instead of a column.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneFileErrors,
    ::testing::Values(
        BadScene{"UnknownComponent", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                 "/objects/0/components/0/type (object 'A', component 'Nope'): unknown component type 'Nope'"},
        BadScene{"UnknownField", R"({"objects": [{"name": "A", "components": [{"type": "Authored", "fields": {"speeed": 1}}]}]})",
                 "/objects/0/components/0/fields/speeed (object 'A', component 'Authored', field 'speeed'): unknown field"},
        BadScene{"WrongType", R"({"objects": [{"name": "A", "components": [{"type": "Authored", "fields": {"count": "three"}}]}]})",
                 "field 'count'): expected a number"},
        BadScene{"NotWhole", R"({"objects": [{"name": "A", "components": [{"type": "Authored", "fields": {"count": 1.5}}]}]})",
                 "expected a whole number"},
        BadScene{"BadEnum", R"({"objects": [{"name": "A", "components": [{"type": "Authored", "fields": {"mood": "Grumpy"}}]}]})",
                 "unknown value \"Grumpy\" (one of: Calm, Cross, Sleepy)"},
        BadScene{"BadRecordField", R"({"objects": [{"name": "A", "components": [{"type": "Authored", "fields": {"route": [{"lable": "x"}]}}]}]})",
                 "/fields/route/0/lable"},
        BadScene{"Unresolved", R"({"objects": [{"name": "A", "components": [{"type": "Authored", "fields": {"target": "Ghost"}}]}]})",
                 "field 'target'): reference \"Ghost\" does not resolve to an object"},
        BadScene{"ShortVector", R"({"objects": [{"name": "A", "components": [{"type": "Authored", "fields": {"offset": [1]}}]}]})",
                 "field 'offset'): expected an array of 2 to 3 numbers"},
        BadScene{"UnknownObjectKey", R"({"objects": [{"name": "A", "colour": 3}]})", "/objects/0/colour"},
        BadScene{"BadLayer", R"({"objects": [{"name": "A", "layer": 40}]})", "/objects/0/layer (object 'A'): layer must be 0 to 31"},
        BadScene{"NoTemplate", R"({"objects": [{"template": "Fox"}]})", "no template named \"Fox\""},
        BadScene{"Malformed", R"({"objects": [{"name": "A",]})", "bad.json: 1:27: malformed JSON"},
        // Beyond a double the parser gives up; the place is the number's.
        BadScene{"NumberBeyondADouble", R"({"objects": [{"name": "A", "components": [{"type": "Authored", "fields": {"speed": 1e400}}]}]})",
                 "bad.json: 1:84: malformed JSON: number overflow parsing '1e400'"},
        BadScene{"NumberBeyondADoubleOnALaterLine", "{\n  \"objects\": [{\"name\": \"A\", \"layer\": -2e308}]}",
                 "bad.json: 2:38: malformed JSON: number overflow"},
        // Beyond a float a field would hold infinity.
        BadScene{"FloatBeyondAFloat", R"({"objects": [{"name": "A", "components": [{"type": "Authored", "fields": {"speed": 1e39}}]}]})",
                 "field 'speed'): out of range for a float: 1e+39"},
        BadScene{"VectorBeyondAFloat", R"({"objects": [{"name": "A", "components": [{"type": "Authored", "fields": {"offset": [0, -4e38]}}]}]})",
                 "/fields/offset/1 (object 'A', component 'Authored', field 'offset'): out of range for a float: -4e+38"},
        BadScene{"ColourBeyondAFloat", R"({"objects": [{"name": "A", "components": [{"type": "Authored", "fields": {"tint": [1, 1, 1e39]}}]}]})",
                 "/fields/tint/2"}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives each test an empty folder of its own with a "scenes" subfolder, and removes it afterwards.
class GameFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests running in parallel out of each other's
    // folders.
    dir = std::filesystem::temp_directory_path() / ("vq_game_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier run that was killed may have left a folder under the same name.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "scenes");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // LoadGame reads it. An existing file is replaced, which the loops over cases use for game.json;
  // the folder must already exist, as a stream does not create one.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
  std::filesystem::path dir;
};

TEST_F(GameFiles, LoadsScenesAndTemplatesRelativeToTheGame) {
  // box.json lies beside game.json and not beside the scene that uses it: template paths start
  // from the game's folder.
  Write("game.json", R"({"scenes": ["scenes/a.scene.json"], "templates": {"Box": "box.json"}})");
  Write("scenes/a.scene.json", R"({"scene": "Alpha", "objects": [{"template": "Box", "name": "B1"}]})");
  Write("box.json", R"({"name": "Box", "components": [{"type": "Authored", "fields": {"count": 2}}]})");
  Engine e;
  Diagnostics errors;
  auto game = LoadGame(e, dir / "game.json", errors);
  ASSERT_TRUE(game) << errors.Text();
  // game.json names no start scene, so the only scene listed is taken, under the name written
  // inside its file.
  EXPECT_EQ(game->startScene, "Alpha");
  e.LoadSceneNow("Alpha");
  ASSERT_NE(e.Find("B1"), nullptr);
  // The object took its name from the scene and its component from the template.
  EXPECT_EQ(e.Find("B1")->GetComponent<Authored>()->count, 2);
}

TEST_F(GameFiles, RefusesBadFilesWithTheirNames) {
  struct Case {
    std::string game;
    std::string expected;
  };
  // Columns point at the offending character: 14 in broken.json is the "}" that closes an open
  // array, 33 in huge.json the first digit of 1e400. The case with "Elsewhere" lists typo.json,
  // which has a mistake of its own, yet the unknown start scene must be the first error.
  const std::vector<Case> cases = {
      {R"({"scenes": ["missing.json"]})", "missing.json: no such file"},
      {R"({"scenes": ["../outside.json"]})", "leads outside the game's folder"},
      {R"({"scenes": ["/etc/passwd"]})", "must be relative to the game's folder"},
      {R"({"scenes": ["scenes/broken.json"]})", "broken.json: 1:14: malformed JSON"},
      {R"({"scenes": ["scenes/huge.json"]})", "huge.json: 1:33: malformed JSON: number overflow"},
      {R"({"scenes": [], "globals": [{"id": 1, "type": "float", "value": 1e999}]})", "game.json: 1:64: malformed JSON"},
      {R"({"scenes": ["scenes/typo.json"]})", "typo.json: /objects/0/components/0/fields/speeed"},
      {R"({"scenes": ["scenes/typo.json"], "startScene": "Elsewhere"})", "no scene named \"Elsewhere\""},
      {R"({"scenes": 3})", "/scenes: expected an array"},
  };
  Write("scenes/broken.json", R"({"objects": [}])");
  Write("scenes/huge.json", R"({"objects": [{"name": "A", "x": 1e400}]})");
  Write("scenes/typo.json", R"({"objects": [{"name": "A", "components": [{"type": "Authored", "fields": {"speeed": 1}}]}]})");
  for (const Case& c : cases) {
    Write("game.json", c.game);
    Engine e;
    Diagnostics errors;
    EXPECT_FALSE(LoadGame(e, dir / "game.json", errors)) << c.game;
    // Ends the test here if nothing was reported, since front() below needs at least one error.
    ASSERT_FALSE(errors.empty()) << c.game;
    EXPECT_NE(errors.front().Text().find(c.expected), std::string::npos) << errors.Text();
  }
}

namespace {

// Nested(2) gives "[[0]]": the depth counts the arrays, not the value inside.
std::string Nested(int depth, const std::string& inner = "0") {
  return std::string(size_t(depth), '[') + inner + std::string(size_t(depth), ']');
}

// A chain of `depth` objects, each the only child of the one before; the last has `inner` as its children.
std::string Chain(int depth, const std::string& inner = "") {
  std::string s;
  for (int i = 0; i < depth; ++i) s += R"({"name": "L)" + std::to_string(i) + R"(", "children": [)";
  // Closes the innermost object; the loop below closes the other depth - 1. Chain(2) opens L0 and
  // L1, then adds "]}" twice. A depth of 0 would leave a stray "]}", so it must be at least 1.
  s += inner + "]}";
  for (int i = 1; i < depth; ++i) s += "]}";
  return s;
}

}  // namespace

TEST_F(GameFiles, RefusesJsonNestedTooDeepWithItsPlace) {
  const std::string limit = std::to_string(kMaxJsonDepth);
  struct Case {
    std::string game;
    std::string expected;  // empty: loads
  };
  // The scene object counts as one level.
  Write("scenes/deep.json", "{\"objects\": [],\n \"comment\": " + Nested(100000) + "}");
  // The outer object plus kMaxJsonDepth - 1 arrays make exactly kMaxJsonDepth levels, the deepest
  // that loads; the next file has one more.
  Write("scenes/atLimit.json", R"({"objects": [], "comment": )" + Nested(kMaxJsonDepth - 1) + "}");
  Write("scenes/overLimit.json", R"({"objects": [], "comment": )" + Nested(kMaxJsonDepth) + "}");
  // Brackets inside texts and comments are no nesting.
  Write("scenes/texts.json", "{\"objects\": [{\"name\": \"" + std::string(5000, '[') + "\\\"{\"}], // " +
                                 std::string(5000, '{') + "\n /* " + std::string(5000, '[') + " */ \"comment\": \"]]\"}");
  Write("box.json", Nested(100000));
  const std::vector<Case> cases = {
      {R"({"scenes": ["scenes/deep.json"]})", "deep.json: 2:" + std::to_string(12 + kMaxJsonDepth) + ": malformed JSON: arrays and objects nest deeper than " + limit},
      {R"({"scenes": ["scenes/atLimit.json"]})", ""},
      {R"({"scenes": ["scenes/overLimit.json"]})", "overLimit.json: 1:"},
      {R"({"scenes": ["scenes/texts.json"]})", ""},
      {R"({"scenes": ["scenes/atLimit.json"], "templates": {"Box": "box.json"}})", "box.json: 1:" + std::to_string(kMaxJsonDepth + 1) + ":"},
      {R"({"scenes": ["scenes/atLimit.json"], "globals": )" + Nested(100000) + "}", "game.json: 1:"},
  };
  for (const Case& c : cases) {
    Write("game.json", c.game);
    Engine e;
    Diagnostics errors;
    const bool loaded = LoadGame(e, dir / "game.json", errors).has_value();
    if (c.expected.empty()) {
      EXPECT_TRUE(loaded) << c.game << ": " << errors.Text();
      continue;
    }
    EXPECT_FALSE(loaded) << c.game;
    ASSERT_FALSE(errors.empty()) << c.game;
    EXPECT_NE(errors.front().Text().find(c.expected), std::string::npos) << errors.Text();
  }
}

TEST_F(GameFiles, RefusesObjectTreesNestedTooDeep) {
  const std::string limit = std::to_string(kMaxTreeDepth);
  // Each object in a chain costs two JSON levels, its own and its "children" array. The JSON limit
  // must therefore stay above twice the tree limit, or these files would be refused as malformed
  // before their objects are counted.
  Write("scenes/atLimit.json", R"({"objects": [)" + Chain(kMaxTreeDepth) + "]}");
  Write("scenes/overLimit.json", R"({"objects": [)" + Chain(kMaxTreeDepth + 1) + "]}");
  // A template of 200 levels under an object 60 deep: 260 levels in all.
  Write("scenes/viaTemplate.json", R"({"objects": [)" + Chain(60, R"({"template": "Tower"})") + "]}");
  // Together with the 60 levels above it this passes the limit only while kMaxTreeDepth is below
  // 260; a higher limit needs a taller tower. The error names tower.json, where the level too many
  // is written.
  Write("tower.json", Chain(200));
  struct Case {
    std::string scene;
    std::string expected;  // empty: loads
  };
  // "/objects/0" is level 1, so kMaxTreeDepth further steps lead to level kMaxTreeDepth + 1, the
  // first object refused.
  std::string deepPointer = "/objects/0";
  for (int i = 0; i < kMaxTreeDepth; ++i) deepPointer += "/children/0";
  const std::vector<Case> cases = {
      {"scenes/atLimit.json", ""},
      {"scenes/overLimit.json", "overLimit.json: " + deepPointer + " (object '"},
      {"scenes/viaTemplate.json", "tower.json: "},
  };
  for (const Case& c : cases) {
    Write("game.json", R"({"scenes": [")" + c.scene + R"("], "templates": {"Tower": "tower.json"}})");
    Engine e;
    Diagnostics errors;
    const auto game = LoadGame(e, dir / "game.json", errors);
    if (c.expected.empty()) {
      ASSERT_TRUE(game) << c.scene << ": " << errors.Text();
      e.LoadSceneNow(game->startScene);
      // Names count from L0, so this is the last object of the chain: the tree was built to its
      // full depth, not cut short.
      EXPECT_NE(e.Find(std::string("L") + std::to_string(kMaxTreeDepth - 1)), nullptr);
      continue;
    }
    EXPECT_FALSE(game) << c.scene;
    ASSERT_FALSE(errors.empty()) << c.scene;
    EXPECT_NE(errors.front().Text().find(c.expected), std::string::npos) << errors.Text();
    EXPECT_NE(errors.front().Text().find("objects nest deeper than " + limit + " levels"), std::string::npos)
        << errors.Text();
  }
}
