// What the report and the trace show of an object beyond its authored
// fields: local placement, the run-time state components report, class-wide
// values, and objects found by path whether active or not.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/object_state.h"
#include "platform/engine/animation/animator.h"
#include "platform/engine/audio/audio.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/presentation/particles.h"
#include "platform/framework/characters.h"
#include "src/minigames/props/props.h"
#include "tests/support/test_scene.h"

namespace {

using nlohmann::json;

// Shared by the first two tests. Parent is shifted and turned so that Box's local and world
// placement differ, the Beep clip must still be sounding after the frames the first test steps,
// and Hidden is inactive to test lookup beneath it.
const char* kScene = R"({
  "assets": [{"type": "AudioClip", "name": "Beep", "fields": {"length": 2}},
             {"type": "AnimatorController", "name": "C", "fields": {
                "parameters": [{"name": "Speed", "type": "Float", "default": 0.5}, {"name": "Go", "type": "Trigger"}],
                "layers": [{"states": [{"name": "Idle"}, {"name": "Run"}]}]}}],
  "objects": [
    {"name": "Parent", "position": [1, 0, 0], "rotation": [0, 0, 90], "children": [
      {"name": "Box", "position": [2, 3, 0], "scale": [2, 1, 1], "components": [
        {"type": "AudioSource", "fields": {"clip": "Beep"}},
        {"type": "Animator", "fields": {"controller": "C"}},
        {"type": "ParticleSystem"}]}]},
    {"name": "Walker", "components": [{"type": "Character"}]},
    {"name": "Hidden", "active": false, "children": [{"name": "Inner"}]}]})";

TEST(ObjectState, EntriesShowLocalPlacementAndRunTimeState) {
  engine::Engine e;
  ASSERT_EQ(testing_support::LoadScene(e, kScene), std::vector<std::string>());
  engine::SceneObject& box = *e.Find("Parent/Box");
  box.GetComponent<engine::AudioSource>()->Play();
  box.GetComponent<engine::Animator>()->Play("Run");
  // Both Play calls come before these frames, and the particle system needs them to emit
  // something, since the count is checked to be above zero.
  testing_support::StepFrames(e, 30);

  const json entry = app::ObjectEntry(box);
  EXPECT_EQ(entry["path"], "Parent/Box");
  EXPECT_EQ(entry["localPosition"], json({2.0, 3.0, 0.0}));
  EXPECT_EQ(entry["localScale"], json({2.0, 1.0, 1.0}));
  EXPECT_EQ(entry["localRotation"], json({0.0, 0.0, 0.0}));  // no -0
  // A quarter turn about z takes the local (2, 3) to (-3, 2); adding the parent's x of 1 gives a
  // world x of -2.
  EXPECT_NEAR(entry["position"][0].get<double>(), 1.0 - 3.0, 1e-5);  // turned by the parent
  EXPECT_NEAR(app::ObjectEntry(*e.Find("Parent"))["localRotation"][2].get<double>(), 90.0, 1e-3);

  const json& state = entry["state"];
  const json sounding = {{"playing", true}, {"paused", false}, {"clipPlaying", true}, {"oneShots", 0}};
  // Checks only the listed keys, so others may sit beside them. A missing key reads as null and
  // fails the comparison with its name instead of throwing.
  for (const auto& [key, value] : sounding.items()) EXPECT_EQ(state["AudioSource"].value(key, json()), value) << key;
  EXPECT_EQ(state["AudioSource"]["isPlaying"], true) << "the state its registration declares, beside";
  EXPECT_EQ(state["Animator"]["layers"][0]["state"], "Run");
  // The whole object is compared, so an extra parameter would fail too. Speed keeps its default of
  // 0.5, and the trigger, never set, shows as false.
  EXPECT_EQ(state["Animator"]["parameters"], json({{"Speed", 0.5}, {"Go", false}}));
  EXPECT_EQ(state["ParticleSystem"]["state"], "playing");
  EXPECT_EQ(state["ParticleSystem"]["emissionRate"], 10.0);
  EXPECT_GT(state["ParticleSystem"]["particles"].get<int>(), 0);
  // Taken by value because the entry is a temporary; a reference into it would dangle after this
  // line.
  const json walker = app::ObjectEntry(*e.Find("Walker"))["state"]["Character"];
  EXPECT_EQ(walker["moveSpeed"], 0.0);
  EXPECT_EQ(walker["player"], false);
  EXPECT_EQ(walker["followingPath"], false);
  EXPECT_EQ(walker["look"], json({0.0, 0.0, 1.0}));
  // Authored fields stay where they were.
  EXPECT_EQ(entry["components"]["AudioSource"]["clip"], "Beep");
  // An object whose components report nothing has no state.
  EXPECT_FALSE(app::ObjectEntry(*e.Find("Parent")).contains("state"));
}

TEST(ObjectState, PathsFindInactiveObjectsButNotDestroyedOnes) {
  engine::Engine e;
  ASSERT_EQ(testing_support::LoadScene(e, kScene), std::vector<std::string>());
  struct Case {
    const char* path;
    bool found;
  };
  // A path must run in full from a root object: Box alone is not found though Parent/Box is, and
  // neither an empty path nor a trailing slash matches anything.
  const Case cases[] = {{"Parent", true}, {"Parent/Box", true}, {"Hidden/Inner", true}, {"Box", false},
                        {"Parent/Box/Deeper", false}, {"", false}, {"Parent/", false}};
  for (const Case& c : cases) {
    engine::SceneObject* o = app::FindByPath(e, c.path);
    EXPECT_EQ(o != nullptr, c.found) << c.path;
    if (o) {
      EXPECT_EQ(o->Path(), c.path);
    }
  }
  // No frame is stepped between the destroy and the lookup, so the object has to be unfindable at
  // once.
  e.Destroy(e.Find("Parent/Box"));
  EXPECT_EQ(app::FindByPath(e, "Parent/Box"), nullptr);
}

TEST(ObjectState, ClassWideValuesAreShownAndStartFreshWithEachEngine) {
  {
    // The inner scope ends this engine before the next one is made, while the static member it
    // changed lives on.
    engine::Engine e;
    game::Bridge_Plants::StopMoving = true;
    EXPECT_EQ(engine::Engine::ClassValues()["Bridge_Plants"], json({{"StopMoving", true}}));
  }
  // Constructing the new engine is what must bring the value back to false; without that, the true
  // set above would carry over into later tests in the same process.
  engine::Engine fresh;
  EXPECT_EQ(engine::Engine::ClassValues()["Bridge_Plants"], json({{"StopMoving", false}}));
}

}  // namespace
