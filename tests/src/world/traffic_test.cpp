// Traffic spawners, the spawner slow-down and the animator wind-down; the module spawner.

#include "src/world/traffic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/time.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/runtime.h"
#include "src/world/module_spawner.h"
#include "src/world/random_translate_lerp.h"
#include "tests/support/test_scene.h"

using namespace engine;
using namespace game;

namespace {

constexpr const char* kStreet = R"({
  "templates": {
    "Car": {"name": "Car", "components": [{"type": "SpriteRenderer", "fields": {"sortingOrder": 3}}]},
    "Module1": {"name": "Module1"}, "Module2": {"name": "Module2"}, "Module3": {"name": "Module3"}},
  "assets": [{"type": "AnimatorController", "name": "Twist", "fields": {
    "layers": [{"defaultState": "Spin", "states": [{"name": "Spin"}, {"name": "New State"}]}]}}],
  "objects": [
    {"name": "Left", "position": [-10, 0, 0]}, {"name": "Right", "position": [10, 0, 0]},
    {"name": "Traffic", "components": [{"type": "MovingObjectSpawner", "fields": {
      "_objectsToSpawn": ["Car"], "_lifetime": 3, "_leftSpawnPos": "Left", "_rightSpawnPos": "Right",
      "OffsetSortingOrderLeft": 2, "OffsetSortingOrderRight": -1, "LeftRotation": 30}}]},
    {"name": "Cars", "components": [{"type": "CarSpawner", "fields": {
      "_carsToSpawn": ["Car"], "_minSpawnDelay": 0.5, "_maxSpawnDelay": 0.5, "_lifetime": 100,
      "_leftSpawnPos": "Left", "_rightSpawnPos": "Right"}}]},
    {"name": "Twister", "components": [{"type": "Animator", "fields": {"controller": "Twist"}},
                                       {"type": "TwisterSlowDowner"}]},
    {"name": "Modules", "position": [4, 2, 0], "components": [{"type": "ModuleSpawner", "fields": {
      "_modulePrefabsToSpawn": ["Module1", "Module2", "Module3"], "_moduleInterval": 1, "_startDelay": 2}}]}
  ]})";

class Traffic : public ::testing::Test {
 protected:
  void SetUp() override {
    Random::Seed(9);
    const auto errors = testing_support::LoadScene(e, kStreet);
    ASSERT_TRUE(errors.empty()) << errors.front();
    traffic = e.FindComponent<MovingObjectSpawner>();
    cars = e.FindComponent<CarSpawner>();
  }
  // Advances to game time `t` (frames of 1/60 s).
  void Until(double t) {
    while (Time::GameTime() + 1e-9 < t) e.Step(1.0 / 60);
  }
  size_t Live(const TrafficSpawner* s) const {
    return s->_spawnedObjectsGoingLeft.size() + s->_spawnedObjectsGoingRight.size();
  }
  // A street spawner made inactive (so its creation sees the fields set before it is switched on).
  MovingObjectSpawner* Fresh(const std::string& name) {
    SceneObject* o = e.CreateObject(name);
    o->SetActive(false);
    auto* s = o->AddComponent<MovingObjectSpawner>();
    s->_objectsToSpawn = traffic->_objectsToSpawn;
    s->_leftSpawnPos = traffic->_leftSpawnPos;
    s->_rightSpawnPos = traffic->_rightSpawnPos;
    s->_lifetime = 100.f;
    return s;
  }
  std::vector<std::string> Named(const std::string& prefix) {
    std::vector<std::string> out;
    e.ForEachObject([&](SceneObject& o) {
      if (o.name.rfind(prefix, 0) == 0) out.push_back(o.name);
    });
    return out;
  }

  Engine e;
  MovingObjectSpawner* traffic = nullptr;
  CarSpawner* cars = nullptr;
};

TEST_F(Traffic, TheFirstCarComesAfterTheDelayAndEachLivesItsLifetime) {
  double first = -1;
  while (first < 0 && Time::GameTime() < 11) {
    e.Step(1.0 / 60);
    if (Live(traffic) > 0) first = Time::GameTime();
  }
  EXPECT_GE(first, 4.0);
  EXPECT_LE(first, 10.0 + 1.0 / 30);
  const Ref<SceneObject> car = traffic->_spawnedObjectsGoingLeft.empty() ? traffic->_spawnedObjectsGoingRight[0]
                                                                          : traffic->_spawnedObjectsGoingLeft[0];
  const float x0 = car->transform().position().x;
  Until(first + 1.0);
  EXPECT_NEAR(std::fabs(car->transform().position().x - x0), 10.f, 0.2f);  // 10 units a second
  Until(first + 3.1);
  EXPECT_FALSE(car);
}

TEST_F(Traffic, APauseTakesEffectAfterTheNextSpawnAndAnUnpauseDrawsAFreshDelay) {
  auto* s = Fresh("Paused");
  s->_minSpawnDelay = s->_maxSpawnDelay = 5.f;
  s->object().SetActive(true);
  ASSERT_EQ(Live(s), 0u);
  const double start = Time::GameTime();
  Until(start + 5.1);
  ASSERT_EQ(Live(s), 1u);
  Until(start + 6.0);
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
  Until(start + 35.2);
  EXPECT_EQ(Live(s), 3u);
}

TEST_F(Traffic, ACarFromTheLeftFacesTheOtherWayAndDrawsInFront) {
  Until(6.0);
  ASSERT_FALSE(cars->_spawnedObjectsGoingLeft.empty());
  ASSERT_FALSE(cars->_spawnedObjectsGoingRight.empty());
  for (const auto& car : cars->_spawnedObjectsGoingLeft) {
    EXPECT_NEAR(std::fabs(car->transform().eulerAngles().y), 180.f, 0.01f);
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
  for (const auto& l : Log::Entries()) lines += l.text.find("spawn delays must be above 0") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(Traffic, TheTwisterWindsDownToNewStateAndResets) {
  auto* twister = e.FindComponent<TwisterSlowDowner>();
  Animator* a = twister->_animator.get();
  ASSERT_NE(a, nullptr);
  twister->StartSlowdown();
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

TEST_F(Traffic, ModulesComeInTheirOrderAtTheirInterval) {
  struct Expect {
    double at;
    std::vector<std::string> made;
  } expects[] = {{1.9, {}},
                 {2.05, {"Module1"}},
                 {3.05, {"Module1", "Module2"}},
                 {4.05, {"Module1", "Module2", "Module3"}},
                 {5.05, {"Module1", "Module1", "Module2", "Module3"}}};
  for (const Expect& x : expects) {
    Until(x.at);
    auto made = Named("Module");
    std::erase(made, "Modules");
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, x.made) << x.at;
  }
  e.ForEachObject([&](SceneObject& o) {
    if (o.name == "Module2") {
      EXPECT_EQ(o.transform().position(), Vector3(4.f, 2.f, 0.f));
    }
  });
}

TEST(ModuleSpawnerTest, AnEmptyListSaysSoAndStops) {
  Engine e;
  auto* s = e.CreateObject("Empty")->AddComponent<ModuleSpawner>();
  (void)s;
  testing_support::StepFrames(e, 3);
  EXPECT_TRUE(Log::Contains("'Empty': ModuleSpawner has no modules to spawn."));
}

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
  runtime.Step(1.0 / 60);
  runtime.variables().SetGlobalBool(1, false);  // nobody listening any more: nothing happens
}

}  // namespace
