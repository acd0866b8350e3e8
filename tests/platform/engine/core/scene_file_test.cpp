/*
 * Checks how authored JSON becomes live objects, and how mistakes in it are reported. Authored has
 * a field of each kind the reader is tried with, and its registration links the JSON keys to the
 * members. The first tests load scenes from strings through LoadScene; the GameFiles tests write a
 * small game folder and go through LoadGame, which also resolves file paths. Failing cases look at
 * the first error only, so the order of reporting matters as well as the wording.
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

// A nested record, so that a list field can hold JSON objects and an error path can reach inside
// one of them.
struct Waypoint {
  std::string label;
  Vector2 at{0.f};
};

// The defaults differ from the values in the scene below, so a field that was silently skipped
// fails its check.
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

// The names double as the JSON spelling, and their order here is the order in which the bad-value
// error lists them.
VQ_ENUM(Mood, Calm, Cross, Sleepy);
VQ_RECORD(Waypoint);
VQ_RECORD_FIELDS(Waypoint) {
  r.Field("label", &Waypoint::label);
  r.Field("at", &Waypoint::at);
}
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
  // A refers to B, which comes later in the file, so references can only be resolved once the
  // objects exist. "B/C" is a path, and the pivot field takes the transform of the object it leads
  // to. The position gives two numbers, which a three-part vector accepts.
  const auto errors = testing_support::LoadScene(e, R"({
    "objects": [
      {"name": "A", "tag": "Player", "layer": 5, "position": [1, 2], "rotation": [0, 0, 90], "scale": [2, 2, 2],
       "components": [{"type": "Authored", "fields": {
         "flag": true, "count": -3, "speed": 2.5, "text": "hi", "offset": [1, 2, 3], "tint": "#ff000080",
         "mood": "Sleepy", "numbers": [1, 2, 3], "route": [{"label": "start", "at": [4, 5]}],
         "target": "B", "pivot": "B/C"}}]},
      {"name": "B", "active": false, "children": [{"name": "C"}]}
    ]})");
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
  // The last two digits of the colour are its alpha: hex 80 is 128 of 255.
  EXPECT_NEAR(c->tint.a, 128.f / 255.f, 1e-6);
  EXPECT_EQ(c->mood, Mood::Sleepy);
  EXPECT_EQ(c->numbers, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(c->route.at(0).label, "start");
  EXPECT_EQ(c->route.at(0).at, Vector2(4, 5));
  EXPECT_EQ(c->target->name, "B");  // inactive objects can be referenced
  EXPECT_EQ(c->pivot->object().name, "C");
}

struct BadScene {
  const char* name;
  const char* json;
  const char* expected;  // part of the error
};

class SceneFileErrors : public ::testing::TestWithParam<BadScene> {};

// An error must say what is wrong and where, down to the JSON path. The scene is loaded under the
// name "bad", which appears in the messages as bad.json.
TEST_P(SceneFileErrors, NameThePlace) {
  Engine e;
  const auto errors = testing_support::LoadScene(e, GetParam().json, "bad");
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.front().find(GetParam().expected), std::string::npos) << errors.front();
  EXPECT_NE(errors.front().find("bad.json"), std::string::npos) << errors.front();
}

// The misspelt keys are the input under test; correcting one would let its scene load. In
// Malformed, 1:27 is line and column counted from 1: the bracket after the trailing comma is the
// 27th character. The lambda makes each case name part of the test name, so names must be unique
// and free of spaces and punctuation.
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
        BadScene{"BadLayer", R"({"objects": [{"name": "A", "layer": 40}]})", "layer must be 0 to 31"},
        BadScene{"NoTemplate", R"({"objects": [{"template": "Fox"}]})", "no template named \"Fox\""},
        BadScene{"Malformed", R"({"objects": [{"name": "A",]})", "bad.json: 1:27: malformed JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

class GameFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep runs side by side out of each other's folders.
    dir = std::filesystem::temp_directory_path() / ("vq_game_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "scenes");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Opening a stream does not create folders, so SetUp has to make "scenes" before a test writes
  // into it.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
  std::filesystem::path dir;
};

TEST_F(GameFiles, LoadsScenesAndTemplatesRelativeToTheGame) {
  Write("game.json", R"({"scenes": ["scenes/a.scene.json"], "templates": {"Box": "box.json"}})");
  Write("scenes/a.scene.json", R"({"scene": "Alpha", "objects": [{"template": "Box", "name": "B1"}]})");
  Write("box.json", R"({"name": "Box", "components": [{"type": "Authored", "fields": {"count": 2}}]})");
  Engine e;
  Diagnostics errors;
  auto game = LoadGame(e, dir / "game.json", errors);
  ASSERT_TRUE(game) << errors.Text();
  // game.json names no start scene, so the one listed scene is used, under the name from its
  // "scene" key and not its file name.
  EXPECT_EQ(game->startScene, "Alpha");
  e.LoadSceneNow("Alpha");
  // The name given beside "template" replaces the template's own, while the components still come
  // from box.json.
  ASSERT_NE(e.Find("B1"), nullptr);
  EXPECT_EQ(e.Find("B1")->GetComponent<Authored>()->count, 2);
}

TEST_F(GameFiles, RefusesBadFilesWithTheirNames) {
  struct Case {
    std::string game;
    std::string expected;
  };
  // The first three cases fail on the path alone: no such file, a way out of the folder, an
  // absolute path. In broken.json the stray brace is the 14th character, hence 1:14. The case with
  // an unknown startScene also lists the scene with the typo, and the missing start scene must be
  // the error that comes first.
  const std::vector<Case> cases = {
      {R"({"scenes": ["missing.json"]})", "missing.json: no such file"},
      {R"({"scenes": ["../outside.json"]})", "leads outside the game's folder"},
      {R"({"scenes": ["/etc/passwd"]})", "must be relative to the game's folder"},
      {R"({"scenes": ["scenes/broken.json"]})", "broken.json: 1:14: malformed JSON"},
      {R"({"scenes": ["scenes/typo.json"]})", "typo.json: /objects/0/components/0/fields/speeed"},
      {R"({"scenes": ["scenes/typo.json"], "startScene": "Elsewhere"})", "no scene named \"Elsewhere\""},
      {R"({"scenes": 3})", "/scenes: expected an array"},
  };
  Write("scenes/broken.json", R"({"objects": [}])");
  Write("scenes/typo.json", R"({"objects": [{"name": "A", "components": [{"type": "Authored", "fields": {"speeed": 1}}]}]})");
  for (const Case& c : cases) {
    // Overwrites the file from the previous case; the scene files stay the same throughout.
    Write("game.json", c.game);
    Engine e;
    // Fresh for each case, as an error left from an earlier one would be read as the first.
    Diagnostics errors;
    EXPECT_FALSE(LoadGame(e, dir / "game.json", errors)) << c.game;
    ASSERT_FALSE(errors.empty()) << c.game;
    EXPECT_NE(errors.front().Text().find(c.expected), std::string::npos) << errors.Text();
  }
}
