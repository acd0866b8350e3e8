/*
 * Loads one JSON scene into an engine for each test and gives the tests pointers to its two street
 * spawners. SetUp seeds the random generator and then loads the scene, and Until steps the engine
 * until the game clock reaches the wanted time. Live reads the spawners' own left and right lists,
 * so it sees just what they still keep. Fresh borrows its templates and spawn points from the
 * loaded spawner, so it works only after SetUp.
 */
#pragma once
// The street tests' shared fixture: traffic spawners, a twister and a module
// spawner in one scene, stepped to a game time.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/time.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/runtime.h"
#include "src/world/traffic.h"
#include "tests/support/test_scene.h"

namespace world_testing {

using namespace engine;
using namespace game;

// Both spawners share the end points at x -10 and 10. "Cars" has equal minimum and maximum delays,
// which fixes its pace at one spawn every 0.5 s, while "Traffic" sets no delays and so runs on the
// component's defaults.
inline constexpr const char* kStreet = R"({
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
    // Seeded before the load, so draws made while the scene comes up repeat as well.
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
    // Long enough that nothing expires during a test, so Live counts every spawn so far.
    s->_lifetime = 100.f;
    return s;
  }
  std::vector<std::string> Named(const std::string& prefix) {
    std::vector<std::string> out;
    e.ForEachObject([&](SceneObject& o) {
      // rfind from position 0 can match only at the start, which makes this a prefix test.
      if (o.name.rfind(prefix, 0) == 0) out.push_back(o.name);
    });
    return out;
  }

  Engine e;
  MovingObjectSpawner* traffic = nullptr;
  CarSpawner* cars = nullptr;
};

}  // namespace world_testing
