/*
 * Plays whole shots in small scenes written as JSON: the fixture loads them, Fire presses the
 * button for a frame, and the tests step frames until the acorn has flown, struck and been cleared
 * away. Reactions are read from outside. Each cutscene only writes its own word to the log, so the
 * number of log lines tells which reaction ran and how often. The rest comes from the slingshot's
 * public fields, the sounds and CheckForAcorn::isHit, which is shared by the program and outlives
 * a scene change.
 */
#include <gtest/gtest.h>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/log.h"
#include "platform/engine/physics/physics2d.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/sounds.h"
#include "src/minigames/slingshot/slingshot.h"
#include "tests/support/framework_fixture.h"

using game::AngryTovelandra;
using game::CheckForAcorn;

namespace {

std::string LogCutscene(const std::string& name, const std::string& text) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "Cutscene", "fields": {"actions": [{"type": "ActionLog", "fields": {"text": ")" +
         text + R"("}}]}}]})";
}
// The clip "ring" lasts 0.5 s, so a sound that plays it once has to be checked soon after it
// starts.
std::string Sound(const std::string& name) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "AudioSource", "fields": {"clip": "ring"}}, {"type": "Sound"}]})";
}
// A target three units to the right of the slingshot.
std::string Target(const std::string& name, const std::string& tag = "Untagged") {
  // The box is 0.5 wide and 4 tall around (3, 0), so it spans x 2.75 to 3.25 and y -2 to 2, and a
  // level shot from the origin must meet it. The name matters as well as the tag: "FireAlarm" and
  // "Wall" are both untagged here, yet react differently.
  return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [3, 0, 0], "components": [
    {"type": "BoxCollider2D", "fields": {"size": [0.5, 4]}}, {"type": "Animator", "fields": {"controller": "Hits"}},
    {"type": "CheckForAcorn", "fields": {"LineObject": "Sling", "Wrongs": "Wrongs", "Shakes": "Shakes", "Win": "Win",
      "HitHamster": "Bonk", "HitAlarm": "Bell", "ContinuousAlarm": "Ringing"}}]})";
}

// What both scenes share, in the game file.
constexpr const char* kSlingResources = R"("assets": [{"type": "AudioClip", "name": "ring", "fields": {"length": 0.5}},
      {"type": "AnimatorController", "name": "Hits", "fields": {"layers": [{"name": "Base", "states": [
        {"name": "rest"}, {"name": "DrugHit"}, {"name": "GuardHit"}, {"name": "AccountHit"}]}]}}],
    "templates": {"Acorn": {"name": "Acorn", "tag": "Acorn", "position": [0, 0, 0], "components": [
      {"type": "Rigidbody2D", "fields": {"gravityScale": 0}}, {"type": "CircleCollider2D", "fields": {"radius": 0.1}},
      {"type": "SpriteRenderer"}], "children": [{"name": "Bits", "components": [{"type": "ParticleSystem", "fields": {"playOnAwake": false}}]}]}})";

// The slingshot at the origin aiming right, acorns without gravity, and the targets given.
std::string SlingScene(const std::string& name, const std::string& targets) {
  // Local 1 starts at 1, so finding 0 later proves that something wrote it. The comma before the
  // targets is added only when there are some, because a trailing comma would break the JSON. Aim
  // sits one unit right of its parents at the origin, which makes the shot level.
  return R"({"scene": ")" + name + R"(", "locals": [{"id": 1, "type": "int", "value": 1}],
    "objects": [)" + LogCutscene("Wrongs", "wrong") + "," + LogCutscene("Shakes", "shake") + "," + LogCutscene("Win", "win") +
         "," + Sound("Bonk") + "," + Sound("Bell") + "," + Sound("Ringing") + "," + Sound("Draw") + "," + Sound("Shoot") + R"(,
      {"name": "Meter", "components": [{"type": "Canvas"}], "children": [{"name": "Bar", "components": [{"type": "Image"}],
        "children": [{"name": "Aim", "position": [1, 0, 0]}]}]},
      {"name": "AlarmLight", "components": [{"type": "SpriteRenderer", "enabled": false}]},
      {"name": "AlarmLight2", "components": [{"type": "SpriteRenderer", "enabled": false}]},
      {"name": "Sling", "components": [{"type": "AngryTovelandra", "fields": {"Acorn": "Acorn", "Aim": "Meter/Bar/Aim",
        "PowerAim": "Meter", "SlingShotDraw": "Draw", "SlingShotShoot": "Shoot", "cooldown": "Meter/Bar"}}]})" +
         (targets.empty() ? "" : ",") + targets + "]}";
}

class Slingshot : public testing_support::FrameworkFixture {
 protected:
  // Loads both scenes and starts in "Sling". The step comes before the lookup so that the objects
  // have lived through a frame when a test first reads them.
  void Load(const std::string& targets) {
    ASSERT_EQ(LoadScenes({{"Sling.json", SlingScene("Sling", targets)}, {"Other.json", SlingScene("Other", Target("Drugdealer", "Hamster"))}},
                         kSlingResources, "Sling"),
              std::vector<std::string>{});
    Step();
    sling = engine().Find("Sling")->GetComponent<AngryTovelandra>();
  }
  // The button is held for one frame. The release is only set here and is seen by the next frame
  // the caller steps, so two shots need at least one step between them.
  void Fire() {
    runtime->input().Engine().DriveButton("InteractionA", true);
    Step();
    runtime->input().Engine().DriveButton("InteractionA", false);
  }
  bool Playing(const char* sound) { return engine().Find(sound)->GetComponent<framework::Sound>()->IsPlaying(); }
  AngryTovelandra* sling = nullptr;
};

TEST_F(Slingshot, FiringAtTheTopUsesThePowerOfTheNextPhysicsTick) {
  Load("");
  // Wait for the top of the swing (one second after arming), then fire.
  float last = 0.f;
  // Ends on the first frame where the power drops, leaving the highest value seen in last.
  while (!(sling->power < last)) {
    last = sling->power;
    Step();
  }
  ASSERT_NEAR(last, sling->maxForce, 0.05f);
  // This is already on the falling side of the swing, so a launch a little later must have less
  // power than this.
  const float atPress = sling->power;
  Fire();
  EXPECT_TRUE(sling->bulletaway);
  EXPECT_EQ(engine().FindWithTag("Acorn"), nullptr);  // it leaves at the next physics tick
  Step(2);
  const auto* acorn = engine().FindWithTag("Acorn");
  ASSERT_NE(acorn, nullptr);
  // With no gravity on the acorn, its speed comes from the launch alone. The bound below is a
  // force of power times 1000 acting on a unit mass for 0.02 s: a power of 1 would give 20 units a
  // second.
  const float speed = glm::length(acorn->GetComponent<engine::Rigidbody2D>()->velocity);
  // The force of the tick that launched it: less than at the press, and along the aim.
  EXPECT_LT(speed, atPress * 1000.f * 0.02f);
  EXPECT_GT(acorn->transform().position().x, 0.f);
  EXPECT_NEAR(acorn->transform().position().y, 0.f, 1e-3);
  EXPECT_FALSE(sling->canShoot);
  EXPECT_FALSE(engine().Find("Meter")->GetComponent<engine::Canvas>()->enabled());
}

TEST_F(Slingshot, TheAlarmWinsForTheRestOfTheRunEvenInAnotherScene) {
  Load(Target("FireAlarm"));
  Fire();
  Step(30);
  EXPECT_EQ(engine::Log::Count("win"), 1);
  EXPECT_EQ(engine::Log::Count("shake"), 2);
  EXPECT_TRUE(CheckForAcorn::isHit);
  EXPECT_EQ(variables().GetLocalInt(1), 0);
  EXPECT_TRUE(engine().Find("AlarmLight2")->GetComponent<engine::SpriteRenderer>()->enabled());
  EXPECT_TRUE(Playing("Bell"));
  EXPECT_FALSE(Playing("Ringing"));
  // The ringing is sampled three times after the shot: off at 30 frames, on at 90, off again at
  // 330. It therefore follows the bell and stops by itself.
  Step(60);
  EXPECT_TRUE(Playing("Ringing"));
  Step(60 * 4);
  EXPECT_FALSE(Playing("Ringing"));
  EXPECT_EQ(engine().FindWithTag("Acorn"), nullptr);  // smashed and gone after a second
  // Disarmed: the button does nothing now.
  Fire();
  // Five frames are enough to prove that nothing was fired: an armed slingshot has its acorn out
  // two frames after the press.
  Step(5);
  EXPECT_EQ(engine().FindWithTag("Acorn"), nullptr);
  // A hamster in the next scene no longer reacts: the flag is the program's.
  engine().LoadScene("Other");
  Step(2);
  // The earlier pointer belonged to the scene that was just left, so the slingshot has to be
  // looked up again.
  sling = engine().Find("Sling")->GetComponent<AngryTovelandra>();
  Fire();
  // The same target logs "wrong" within 20 frames when the flag is clear, so a count of 0 after 30
  // is not merely too early.
  Step(30);
  EXPECT_EQ(engine::Log::Count("wrong"), 0);
  EXPECT_TRUE(CheckForAcorn::isHit);
}

TEST_F(Slingshot, AWrongHitReactsAndRearmsASecondLater) {
  Load(Target("Drugdealer", "Hamster"));
  Fire();
  Step(20);
  EXPECT_EQ(engine::Log::Count("wrong"), 1);
  EXPECT_FALSE(CheckForAcorn::isHit);  // cleared in the same frame it was set
  EXPECT_EQ(engine().Find("Drugdealer")->GetComponent<engine::Animator>()->CurrentStateName(0), "DrugHit");
  EXPECT_TRUE(Playing("Bonk"));
  // Still locked 20 frames after the shot and armed by 80, which brackets the delay without fixing
  // the exact frame.
  EXPECT_FALSE(sling->canShoot);
  Step(60);
  EXPECT_TRUE(sling->canShoot);
  EXPECT_TRUE(Playing("Draw"));
}

TEST_F(Slingshot, PlainObstaclesRearmAtOnceAndTheWaterTakesAnything) {
  // The water's surface is at y -2.5 and the crate's underside at -1.75, so the crate has 0.75
  // units to fall. It must still be in the air at the first checks, or "wrong" would already be 1.
  // The acorn flies above both, at y 0.
  Load(Target("Wall") + R"(, {"name": "Water", "position": [0, -3, 0], "components": [{"type": "BoxCollider2D", "fields": {"size": [10, 1]}},
    {"type": "CheckForAcorn", "fields": {"LineObject": "Sling", "Wrongs": "Wrongs", "Shakes": "Shakes"}}]},
    {"name": "Crate", "position": [0, -1.5, 0], "components": [{"type": "Rigidbody2D"}, {"type": "BoxCollider2D", "fields": {"size": [0.5, 0.5]}}]})");
  Fire();
  Step(20);
  EXPECT_TRUE(sling->canShoot);
  EXPECT_EQ(engine().FindWithTag("Acorn"), nullptr);
  EXPECT_EQ(engine::Log::Count("wrong"), 0);
  // The crate falls into the water: it has no sprite or circle, and still goes.
  Step(60 * 2);
  EXPECT_EQ(engine::Log::Count("wrong"), 1);
  EXPECT_EQ(engine().Find("Crate"), nullptr);
}

}  // namespace
