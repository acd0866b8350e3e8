// A bird on the ground and the birds of a flock.

#include "src/world/birds.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/time.h"
#include "platform/engine/physics/physics2d.h"
#include "tests/support/test_scene.h"

using namespace engine;
using namespace game;

namespace {

// The bird's animator: "WALK", "SCARED" and "LAND" return to rest when they
// end, "FLY_AWAY" goes on to its loop, "LAND_LOOP" to "LAND" after half a second.
constexpr const char* kSquare = R"({
  "assets": [{"type": "AnimatorController", "name": "Bird", "fields": {"layers": [{"defaultState": "Rest", "states": [
    {"name": "Rest", "loop": true},
    {"name": "WALK", "length": 0.5, "transitions": [{"to": "Rest", "hasExitTime": true, "exitTime": 1}]},
    {"name": "SCARED", "length": 0.5, "transitions": [{"to": "Rest", "hasExitTime": true, "exitTime": 1}]},
    {"name": "FLY_AWAY", "length": 0.5, "transitions": [{"to": "FLY_AWAY_LOOP", "hasExitTime": true, "exitTime": 1}]},
    {"name": "FLY_AWAY_LOOP", "loop": true},
    {"name": "LAND_LOOP", "length": 0.5, "transitions": [{"to": "LAND", "hasExitTime": true, "exitTime": 1}]},
    {"name": "LAND", "length": 0.5, "transitions": [{"to": "Rest", "hasExitTime": true, "exitTime": 1}]},
    {"name": "Fly", "loop": true}, {"name": "Soaring", "loop": true}]}]}}],
  "objects": [
    {"name": "Bird", "components": [{"type": "BoxCollider2D", "fields": {"isTrigger": true}},
      {"type": "AI_Bird", "fields": {"_flyAwaySounds": ["Flap"]}}],
     "children": [{"name": "Art", "components": [{"type": "Animator", "fields": {"controller": "Bird"}}]}]},
    {"name": "Flap", "components": [{"type": "Sound"}]},
    {"name": "Cat", "tag": "BirdScarer", "components": [{"type": "BoxCollider2D"}]},
    {"name": "Dog", "tag": "BirdFlyAwayer", "components": [{"type": "BoxCollider2D"}]},
    {"name": "Leaf", "components": [{"type": "BoxCollider2D"}]},
    {"name": "Flock", "position": [0, 0, 4], "components": [{"type": "Animator", "fields": {"controller": "Bird"}},
      {"type": "ZezaFlockMovement", "fields": {"minimumSpeed": 2, "MaximumSpeed": 4, "_dir": 1, "_verticalSpeed": 2}}]}
  ]})";

class Birds : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed seed makes the random directions, waits and speeds the same in every run.
    Random::Seed(4);
    // The flag is static and outlives the engine, so it is cleared before and after each test.
    // Otherwise a test that releases the flock would change the ones that follow.
    ZezaFlockMovement::_releaseTheBirds = false;
    const auto errors = testing_support::LoadScene(e, kSquare);
    ASSERT_TRUE(errors.empty()) << errors.front();
    bird = e.FindComponent<AI_Bird>();
    flock = e.FindComponent<ZezaFlockMovement>();
  }
  void TearDown() override { ZezaFlockMovement::_releaseTheBirds = false; }
  void Step(int frames = 1) { testing_support::StepFrames(e, frames); }
  // Takes a point in game time, not a duration. The small tolerance keeps rounding in the sum of
  // 1/60 steps from costing an extra frame.
  void Until(double t) {
    while (Time::GameTime() + 1e-9 < t) e.Step(1.0 / 60);
  }
  std::string State() const { return bird->_animator->CurrentStateName(0); }
  // The tests hand these colliders to the trigger methods themselves, so no real overlap is
  // needed. The name must exist in the scene, as the result is dereferenced unchecked.
  Collider2D& Tagged(const char* name) { return *e.Find(name)->GetComponent<Collider2D>(); }
  // Steps until the bird's state is `state`, at most `seconds`; the time it took.
  double TimeUntil(const std::string& state, double seconds) {
    const double start = Time::GameTime();
    while (State() != state && Time::GameTime() - start < seconds) Step();
    // A state that is never reached gives about `seconds`, so callers have to compare the result
    // with their limit or check the state as well.
    return Time::GameTime() - start;
  }

  Engine e;
  AI_Bird* bird = nullptr;
  ZezaFlockMovement* flock = nullptr;
};

TEST_F(Birds, WalksBackTowardsItsStartOnceOutOfRange) {
  // Far right of its start, every walk goes left; within the range both ways occur.
  bool left = false, right = false;
  for (int walk = 0; walk < 40; ++walk) {
    // Odd walks begin 5 units to the right of the start and even ones on it. Twenty walks of each
    // kind give both directions room to turn up.
    bird->transform().SetPosition({walk % 2 ? 5.f : 0.f, 0.f, 0.f});
    const float before = bird->transform().position().x;
    Until(Time::GameTime() + 1.0 / 60);
    while (State() != "WALK") Step();
    Step(3);
    const float moved = bird->transform().position().x - before;
    if (walk % 2) {
      EXPECT_LT(moved, 0.f) << "walk " << walk;
      // No turn means facing left; the scarer test uses 180 degrees for facing right.
      EXPECT_EQ(bird->transform().rotation().y, 0.f);
    } else {
      (moved < 0 ? left : right) = true;
    }
    while (State() == "WALK") Step();
  }
  EXPECT_TRUE(left && right);
}

TEST_F(Birds, AScarerMakesItHopTheWayItFacesAndWalkAgainAfter) {
  Step(2);
  // Leaf has no tag, so touching it must not disturb the bird.
  bird->OnTriggerEnter(Tagged("Leaf"));
  EXPECT_NE(State(), "SCARED");
  bird->transform().SetEulerAngles({0.f, 180.f, 0.f});
  bird->OnTriggerEnter(Tagged("Cat"));
  EXPECT_EQ(State(), "SCARED");
  const float x = bird->transform().position().x;
  Step(10);
  // Ten frames at 3 units a second come to 0.5 units. The frame of the contact itself adds
  // nothing.
  EXPECT_NEAR(bird->transform().position().x - x, 3.f * 10 / 60, 1e-3) << "hops right at 3 units per second, from the next frame";
  bird->OnTriggerEnter(Tagged("Dog"));  // nothing while scared
  EXPECT_EQ(State(), "SCARED");
  // SCARED lasts 0.5 s and ten frames have used 0.17 s of it, so no walk can begin for another
  // 0.33 s.
  EXPECT_GT(TimeUntil("WALK", 5.0), 0.3) << "walks again after the hop, from a new idle loop";
  EXPECT_EQ(State(), "WALK");
}

TEST_F(Birds, AFlyAwayerWhileLandingPutsTheLandingOff) {
  bird->MakeBurbsFly();
  EXPECT_EQ(State(), "FLY_AWAY");
  Until(30.0);
  EXPECT_EQ(State(), "FLY_AWAY_LOOP") << "taken off by the scene: no landing until a fly-awayer comes";
  bird->OnTriggerEnter(Tagged("Dog"));
  const double firstWait = TimeUntil("LAND_LOOP", 20.0);
  // The wait before landing lies between 5 and 10 s. The upper bound allows one more frame,
  // because the state is looked at only between frames.
  EXPECT_GE(firstWait, 5.0 - 1e-6);
  EXPECT_LE(firstWait, 10.0 + 1.0 / 60);
  // Twelve frames are 0.2 s, well inside the 0.5 s of LAND_LOOP, so the next contacts meet a bird
  // that is still coming down.
  Step(12);
  ASSERT_EQ(State(), "LAND_LOOP");
  bird->OnTriggerEnter(Tagged("Cat"));  // airborne: a scarer does nothing
  EXPECT_EQ(State(), "LAND_LOOP");
  bird->OnTriggerEnter(Tagged("Dog"));  // the landing is cancelled: it finishes the animation and stands
  // About 0.3 s of LAND_LOOP and 0.5 s of LAND remain, so Rest comes after some 0.8 s. A result of
  // 2 would mean it never came.
  EXPECT_EQ(TimeUntil("Rest", 2.0) < 2.0, true);
  const Vector3 standing = bird->transform().position();
  const double secondWait = TimeUntil("LAND_LOOP", 20.0);
  // The new wait began at the contact, but is measured only from the moment the bird stands. That
  // took less than 2 s, so at least 3 of the 5 s must be left.
  EXPECT_GE(secondWait, 5.0 - 2.0);
  EXPECT_EQ(bird->transform().position().x, standing.x) << "no idle loop runs while it waits";
  EXPECT_EQ(State(), "LAND_LOOP") << "the landing starts over";
  TimeUntil("Rest", 2.0);
  EXPECT_LT(TimeUntil("WALK", 5.0), 5.0) << "a new idle loop after landing";
}

TEST_F(Birds, AFlyAwayerThatStaysKeepsItAloftOneCheckASecond) {
  // A fly-awayer may merely scare the bird, so contact is repeated until it takes off, at most 60
  // times. Each scare is waited out, since contacts do nothing while it lasts.
  for (int i = 0; i < 60 && State() != "FLY_AWAY"; ++i) {
    bird->OnTriggerEnter(Tagged("Dog"));
    if (State() == "SCARED") TimeUntil("Rest", 2.0);
  }
  ASSERT_EQ(State(), "FLY_AWAY");
  // 30 s of contact, reported every frame: the landing wait starts over every second.
  for (int frame = 0; frame < 30 * 60; ++frame) {
    bird->OnTriggerStay(Tagged("Dog"));
    Step();
    // The shortest wait is 5 s and contact starts it over every second, so none of the 1800 frames
    // may show a landing.
    ASSERT_TRUE(State() == "FLY_AWAY" || State() == "FLY_AWAY_LOOP") << "frame " << frame;
  }
  // The longest wait is 10 s, with one second of slack for the once-a-second check. A bird that
  // never lands returns about 12 and fails.
  EXPECT_LE(TimeUntil("LAND_LOOP", 12.0), 11.0) << "lands once the contact ends";
}

TEST_F(Birds, TakingOffWithoutSoundsSaysSoAndFlies) {
  // Sounds are optional: an empty list costs a log line but must not stop the take-off.
  bird->_flyAwaySounds.clear();
  bird->MakeBurbsFly();
  EXPECT_EQ(State(), "FLY_AWAY");
  EXPECT_TRUE(Log::Contains("'Bird': AI_Bird has no _flyAwaySounds."));
}

TEST_F(Birds, ADeactivatedBirdStaysStillAfterwards) {
  // Switching off ends the running idle loop, and switching on again does not start a new one.
  // Twenty seconds is far longer than an active bird goes without a walk.
  bird->object().SetActive(false);
  bird->object().SetActive(true);
  const Vector3 p = bird->transform().position();
  Until(20.0);
  EXPECT_EQ(bird->transform().position(), p);
  EXPECT_EQ(State(), "Rest");
}

TEST_F(Birds, AFlockBirdWaitsForReleaseThenClimbsFromItsSecondFrame) {
  Step(3);
  EXPECT_EQ(flock->transform().position(), Vector3(0, 0, 4)) << "not released";
  flock->ReleaseTheBirds();
  const float speed = flock->_MoveSpeed;
  EXPECT_GE(speed, 2.f);
  EXPECT_LE(speed, 4.f);
  Step();
  // With _dir at 1 the bird moves towards negative x, by one frame's share of the speed drawn
  // between 2 and 4.
  EXPECT_NEAR(flock->transform().position().x, -speed / 60, 1e-5);
  EXPECT_EQ(flock->transform().position().y, 0.f) << "the first frame uses the earlier vertical speed";
  // The scene places the bird at z 4, and its first moving frame puts it on 0.
  EXPECT_EQ(flock->transform().position().z, 0.f);
  Step();
  // One frame's climb after two moving frames: 2 / 60, about 0.033.
  EXPECT_NEAR(flock->transform().position().y, 2.f / 60, 1e-5);

  // The release holds for every later flock, in every later scene.
  ASSERT_TRUE(testing_support::LoadScene(e, R"({"objects": []})", "Later").empty());
  SceneObject* late = e.CreateObject("Late");
  auto* second = late->AddComponent<ZezaFlockMovement>();
  // Equal bounds leave the draw no choice, so the speed is exactly 1. The fields are set after the
  // component was added, hence the explicit new draw.
  second->minimumSpeed = second->MaximumSpeed = 1.f;
  second->ChangeMoveSpeed();
  Step();
  // Nobody called ReleaseTheBirds on this bird; it moves because the flag is shared by the whole
  // type.
  EXPECT_LT(late->transform().position().x, 0.f);
}

TEST_F(Birds, CutSpeedTwiceQuartersWhatIsDrawnAfterwards) {
  flock->CutSpeed();
  flock->CutSpeed();
  // Each cut halves the range itself, not just the current speed: 2 to 1 to 0.5, and 4 to 2 to 1.
  // Later draws therefore stay slow.
  EXPECT_EQ(flock->minimumSpeed, 0.5f);
  EXPECT_EQ(flock->MaximumSpeed, 1.f);
  EXPECT_EQ(flock->_SoarSpeed, 1.5f);
  // Twenty draws, since a single one could fall inside the range by luck.
  for (int i = 0; i < 20; ++i) {
    flock->ChangeMoveSpeed();
    EXPECT_GE(flock->_MoveSpeed, 0.5f);
    EXPECT_LE(flock->_MoveSpeed, 1.f);
  }
}

TEST_F(Birds, AFlockBirdAlternatesFlappingAndSoaring) {
  // First soar after 1 to 3 s, at the soaring speed, for one second.
  Until(4.0);
  bool soared = false;
  for (int frame = 0; frame < 10 * 60; ++frame) {
    // The flag and the animator have to agree on every soaring frame. The bird is never released
    // here, so the alternation does not depend on release.
    if (flock->soaring) {
      soared = true;
      EXPECT_EQ(flock->_animator->CurrentStateName(0), "Soaring");
    }
    Step();
  }
  // Without this the test would also pass if the bird never soared, as the check in the loop would
  // never run.
  EXPECT_TRUE(soared);
}

}  // namespace
