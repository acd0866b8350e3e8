// Traffic spawners, the spawner slow-down and the animator wind-down.

#include "src/world/random_translate_lerp.h"
#include "src/world/traffic.h"
#include "tests/src/world/street_fixture.h"

using namespace world_testing;

namespace {

// The delay is random, so the test polls frame by frame for the first car and measures everything
// else from that moment.
TEST_F(Traffic, TheFirstCarComesAfterTheDelayAndEachLivesItsLifetime) {
  double first = -1;
  while (first < 0 && Time::GameTime() < 11) {
    e.Step(1.0 / 60);
    if (Live(traffic) > 0) first = Time::GameTime();
  }
  EXPECT_GE(first, 4.0);
  // The 1/30 s on top is two frames of slack, as a spawn shows up only at a frame's end.
  EXPECT_LE(first, 10.0 + 1.0 / 30);
  // The side is random too, so the car comes from whichever list has one. The Ref turns false once
  // the car is destroyed, which the last check relies on.
  const Ref<SceneObject> car = traffic->_spawnedObjectsGoingLeft.empty() ? traffic->_spawnedObjectsGoingRight[0]
                                                                          : traffic->_spawnedObjectsGoingLeft[0];
  const float x0 = car->transform().position().x;
  Until(first + 1.0);
  EXPECT_NEAR(std::fabs(car->transform().position().x - x0), 10.f, 0.2f);  // 10 units a second
  // The scene gives a lifetime of 3 s; the extra 0.1 s is slack.
  Until(first + 3.1);
  EXPECT_FALSE(car);
}

TEST_F(Traffic, APauseTakesEffectAfterTheNextSpawnAndAnUnpauseDrawsAFreshDelay) {
  auto* s = Fresh("Paused");
  // Equal bounds leave nothing to chance: spawns are due at 5 s and 10 s after the start.
  s->_minSpawnDelay = s->_maxSpawnDelay = 5.f;
  s->object().SetActive(true);
  ASSERT_EQ(Live(s), 0u);
  const double start = Time::GameTime();
  Until(start + 5.1);
  ASSERT_EQ(Live(s), 1u);
  Until(start + 6.0);
  // At 6 s the second countdown is one second old, so the pause arrives in the middle of it.
  s->PauseAndUnpause();
  Until(start + 9.9);
  EXPECT_EQ(Live(s), 1u);
  Until(start + 10.1);
  EXPECT_EQ(Live(s), 2u);  // the countdown under way still ends in a spawn
  Until(start + 30);
  EXPECT_EQ(Live(s), 2u);
  s->PauseAndUnpause();
  Until(start + 34.9);
  EXPECT_EQ(Live(s), 2u);
  // The unpause at 30 s starts a full 5 s delay, so the third spawn falls near 35 s.
  Until(start + 35.2);
  EXPECT_EQ(Live(s), 3u);
}

TEST_F(Traffic, ACarFromTheLeftFacesTheOtherWayAndDrawsInFront) {
  // At one car every 0.5 s this gives about a dozen, enough for both sides to have some.
  Until(6.0);
  ASSERT_FALSE(cars->_spawnedObjectsGoingLeft.empty());
  ASSERT_FALSE(cars->_spawnedObjectsGoingRight.empty());
  for (const auto& car : cars->_spawnedObjectsGoingLeft) {
    EXPECT_NEAR(std::fabs(car->transform().eulerAngles().y), 180.f, 0.01f);
    // The template's order is 3; cars starting on the left are drawn one above it, the others keep
    // it.
    EXPECT_EQ(car->GetComponent<SpriteRenderer>()->sortingOrder, 4);
    EXPECT_GT(car->transform().position().x, -10.f);  // moving right
  }
  for (const auto& car : cars->_spawnedObjectsGoingRight) {
    EXPECT_NEAR(car->transform().eulerAngles().y, 0.f, 0.01f);
    EXPECT_EQ(car->GetComponent<SpriteRenderer>()->sortingOrder, 3);
    EXPECT_LT(car->transform().position().x, 10.f);
  }
  // A car destroyed by something else drops out of the lists.
  const Ref<SceneObject> gone = cars->_spawnedObjectsGoingLeft.front();
  e.Destroy(gone.get());
  testing_support::StepFrames(e, 2);
  EXPECT_FALSE(gone);
  // New cars may have joined by now, so the check is that no entry is dead, not that the list is
  // shorter.
  for (const auto& car : cars->_spawnedObjectsGoingLeft) EXPECT_TRUE(car);
}

TEST_F(Traffic, NonPositiveDelaysSpawnOnceAFrameWithOneLine) {
  auto* s = Fresh("Flood");
  s->_minSpawnDelay = s->_maxSpawnDelay = 0.f;
  s->object().SetActive(true);
  testing_support::StepFrames(e, 10);
  EXPECT_LE(Live(s), 12u);
  EXPECT_GE(Live(s), 10u);
  int lines = 0;
  // The comparison adds 1 for each matching line, so the sum is the number of warnings.
  for (const auto& l : Log::Entries()) lines += l.text.find("spawn delays must be above 0") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(Traffic, TheTwisterWindsDownToNewStateAndResets) {
  auto* twister = e.FindComponent<TwisterSlowDowner>();
  Animator* a = twister->_animator.get();
  ASSERT_NE(a, nullptr);
  twister->StartSlowdown();
  // Half a second takes the speed from 1 to about 0.5; the 32 frames after it pass the full
  // second, where the state changes.
  testing_support::StepFrames(e, 30);
  EXPECT_NEAR(a->speed, 0.5f, 0.02f);
  EXPECT_EQ(a->CurrentStateName(0), "Spin");
  testing_support::StepFrames(e, 32);
  EXPECT_EQ(a->speed, 0.f);
  EXPECT_EQ(a->CurrentStateName(0), "New State");
  twister->ResetSlowdown();
  testing_support::StepFrames(e, 10);
  EXPECT_EQ(a->speed, 1.f);
}

// Both variables are Booleans set to true, so only their identity can explain why the second
// leaves the multiplier at 1 and the first drops it to 0.4.
TEST(SpawnerSlowDown, OnlyTheCabinVariableSlowsTheDrifters) {
  framework::Runtime runtime;
  framework::VariableList globals;
  globals.Add(framework::Variable(1, framework::VariableType::Boolean, "stoppedatcabin"));
  globals.Add(framework::Variable(2, framework::VariableType::Boolean, "other"));
  runtime.variables().SetGlobals(std::move(globals));
  SceneObject* o = runtime.engine().CreateObject("Clouds");
  auto* drifters = o->AddComponent<RandomTranslateLerp>();
  o->AddComponent<SpawnerSlowDownOnCabinFinishedMovinger>();
  runtime.Step(1.0 / 60);
  runtime.variables().SetGlobalBool(2, true);
  EXPECT_EQ(drifters->GetSpeedMultiplier(), 1.f);
  runtime.variables().SetGlobalBool(1, true);
  EXPECT_EQ(drifters->GetSpeedMultiplier(), 0.4f);
  EXPECT_TRUE(Log::Contains("Setting and stuff"));
  runtime.engine().Destroy(o);
  // The step lets the destruction go through before the variable changes again.
  runtime.Step(1.0 / 60);
  runtime.variables().SetGlobalBool(1, false);  // nobody listening any more: nothing happens
}

}  // namespace
