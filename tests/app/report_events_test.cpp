// The report's event lists: what a run did, in order, with the frame and the
// order within the frame.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/report_events.h"
#include "platform/engine/animation/animator.h"
#include "platform/engine/audio/audio.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/run_record.h"
#include "platform/framework/runtime.h"
#include "platform/framework/variables.h"
#include "tests/support/temp_game.h"

namespace {

using nlohmann::json;
using testing_support::TempGame;

// The ids are what the test writes to: global 1 is a number, and global 2 is a text, which is
// there to refuse a number.
const char* kGame = R"({"scenes": ["a.scene.json"], "startScene": "A",
  "globals": [{"id": 1, "type": "int", "value": 0}, {"id": 2, "type": "text", "value": "x"}]})";
// Box carries what the test sets off: a looping source at half volume, and an animator that leaves
// Idle for Run only on the trigger Go. Leaf is a template, so an instance of it can be told apart
// from a clone of Box.
const char* kScene = R"({"scene": "A",
  "assets": [{"type": "AudioClip", "name": "Beep", "fields": {"length": 2}},
             {"type": "AnimatorController", "name": "C", "fields": {
                "parameters": [{"name": "Go", "type": "Trigger"}],
                "layers": [{"states": [{"name": "Idle", "transitions": [
                             {"to": "Run", "conditions": [{"parameter": "Go", "mode": "Trigger"}]}]},
                           {"name": "Run"}]}]}}],
  "templates": {"Leaf": {"name": "Leaf"}},
  "locals": [{"id": 1, "type": "int", "value": 10}],
  "objects": [{"name": "Box", "components": [
    {"type": "AudioSource", "fields": {"clip": "Beep", "loop": true, "pitch": 1.5, "volume": 0.5}},
    {"type": "Animator", "fields": {"controller": "C"}}]}]})";

// `expected`'s keys, as they stand in `entry`.
json Subset(const json& entry, const json& expected) {
  // Only the expected keys are compared, so an entry may hold more than a case lists. A const json
  // object must not be indexed by a key it lacks; the placeholder avoids that and shows up in the
  // failure message.
  json out = json::object();
  for (const auto& [key, value] : expected.items()) out[key] = entry.contains(key) ? entry[key] : json("<missing>");
  return out;
}

// Everything worth listing happens between two steps. The first step brings the run to frame 1, so
// what the test does directly is listed under frame 1, and what the second step does under frame
// 2.
TEST(ReportEvents, ListWhatTheRunDidInOrder) {
  TempGame game;
  game.Write("a.scene.json", kScene);
  framework::Runtime runtime;
  runtime.dataDir = game.dataDir;
  engine::Diagnostics problems;
  ASSERT_TRUE(runtime.Load(game.Write("game.json", kGame), problems)) << problems.Text();
  engine::Engine& e = runtime.engine();
  // Keeping starts before the game does, so that nothing the run does comes too early to be
  // listed.
  app::KeepEvents(e);
  runtime.Start();
  runtime.Step(1.0 / 60);

  engine::SceneObject& box = *e.Find("Box");
  auto& source = *box.GetComponent<engine::AudioSource>();
  source.Play();
  // The scale multiplies the source's own volume: 0.5 of 0.5 is the 0.25 expected below.
  source.PlayOneShot(e.FindAsset<engine::AudioClip>("Beep"), 0.5f);
  framework::Variables& vars = runtime.variables();
  vars.SetGlobalInt(1, 4);
  vars.SetGlobalInt(1, 4);            // a write that changes nothing is a write
  vars.SetLocalInt(1, 11);
  vars.Global(2)->SetIntegerValue(3);  // refused: not a write
  vars.Global(2)->SetTextValue("y");
  engine::SceneObject* leaf = e.Instantiate(*e.FindAsset<engine::Template>("Leaf"));
  ASSERT_NE(leaf, nullptr);
  e.Clone(box);
  e.Destroy(leaf);
  e.Destroy(leaf);  // asked twice, listed once
  // Setting the trigger changes no state by itself. The animator acts on it in the step that
  // follows, which is why the change from Idle to Run is expected at frame 2.
  box.GetComponent<engine::Animator>()->SetTrigger("Go");
  runtime.Step(1.0 / 60);

  json report = json::object();
  app::AddEvents(report, e);
  const json& events = report["events"];
  struct Case {
    const char* list;
    size_t index;
    json expected;
  };
  // Sounds and variable writes both begin at order 0 in frame 1: the order counts within one list,
  // not across them. A case names only the keys it is about, so later entries leave out the frame.
  const Case cases[] = {
      {"sounds", 0, {{"frame", 1}, {"order", 0}, {"object", "Box"}, {"clip", "Beep"}, {"oneShot", false}, {"loop", true},
                     {"pitch", 1.5}, {"volume", 0.5}}},
      {"sounds", 1, {{"order", 1}, {"clip", "Beep"}, {"oneShot", true}, {"loop", false}, {"volume", 0.25}}},
      {"variableWrites", 0, {{"frame", 1}, {"order", 0}, {"scope", "global"}, {"id", 1}, {"old", 0}, {"new", 4}}},
      {"variableWrites", 1, {{"order", 1}, {"scope", "global"}, {"id", 1}, {"old", 4}, {"new", 4}}},
      {"variableWrites", 2, {{"order", 2}, {"scope", "local"}, {"id", 1}, {"old", 10}, {"new", 11}}},
      {"variableWrites", 3, {{"order", 3}, {"scope", "global"}, {"id", 2}, {"old", "x"}, {"new", "y"}}},
      {"created", 0, {{"frame", 1}, {"path", "Leaf"}, {"template", "Leaf"}}},
      {"created", 1, {{"path", "Box"}, {"template", nullptr}, {"cloneOf", "Box"}}},
      {"destroyed", 0, {{"frame", 1}, {"path", "Leaf"}}},
      {"animatorStates", 0, {{"frame", 2}, {"object", "Box"}, {"layer", 0}, {"from", "Idle"}, {"to", "Run"}}},
  };
  for (const Case& c : cases) {
    // An assertion, because the next line indexes the list and must not reach past its end.
    ASSERT_GT(events[c.list].size(), c.index) << c.list << "\n" << events.dump(1);
    EXPECT_EQ(Subset(events[c.list][c.index], c.expected), c.expected) << c.list << " " << c.index;
  }
  // Five setter calls were made on variables and one was refused, which leaves four.
  EXPECT_EQ(events["variableWrites"].size(), 4u);
  EXPECT_EQ(events["destroyed"].size(), 1u);
  // The key is there only when something was dropped, as the full-list test below shows.
  EXPECT_FALSE(report.contains("eventsDropped"));
}

// Nothing asked this engine to keep events, yet each list must still be present as an empty array,
// so that a reader of the report can index it without checking first.
TEST(ReportEvents, WithoutARecordTheListsAreEmpty) {
  engine::Engine e;
  json report = json::object();
  app::AddEvents(report, e);
  for (const char* list : app::kEventLists) EXPECT_EQ(report["events"][list], json::array()) << list;
}

TEST(ReportEvents, AFullListCountsWhatItCannotKeep) {
  engine::Engine e;
  engine::RunRecord& record = e.Service<engine::RunRecord>();
  // Two more than the record holds: the list stays at its limit and the two left over are counted
  // under the list's name.
  for (size_t i = 0; i < engine::RunRecord::kMaxEntries + 2; ++i) record.Add("sounds", {{"clip", "x"}});
  json report = json::object();
  app::AddEvents(report, e);
  EXPECT_EQ(report["events"]["sounds"].size(), engine::RunRecord::kMaxEntries);
  EXPECT_EQ(report["eventsDropped"], json({{"sounds", 2}}));
}

}  // namespace
