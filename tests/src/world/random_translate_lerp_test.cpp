// The drifting-object spawners.

#include "src/world/random_translate_lerp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "tests/support/test_scene.h"

using namespace engine;
using game::MovingObjectType;
using game::RandomTranslateLerp;
using game::RandomTranslateLerpSpawnAtPrefabY;

namespace {

// Builds spawners of drifting objects in a bare engine, steps frames of chosen length and checks
// what is alive, where it is and how old it is. Type makes a kind with its own template, and
// Spawner puts the kinds on an inactive object. Switching that object on is what creates the
// spawner, so a test must set a field such as the warm-up time before that. Objects drift one unit
// a second to the right, so at normal speed x equals age in seconds. The seed is fixed to make
// draws repeatable.
class Drifters : public ::testing::Test {
 protected:
  void SetUp() override { Random::Seed(3); }
  Template* Kind(const std::string& name) {
    auto t = std::make_unique<Template>();
    t->name = name;
    t->data = {{"name", name}, {"components", nlohmann::json::array()}};
    // Taken before the move, because the engine owns the template afterwards. The pointer serves
    // for as long as the engine keeps the asset.
    Template* raw = t.get();
    e.AddAsset(std::move(t));
    return raw;
  }
  // By default a kind lives 100 s, so that nothing expires during a short test, and is never
  // flipped.
  MovingObjectType Type(const std::string& name, float factor = 1.f, float life = 100.f, float flip = 0.f) {
    MovingObjectType k;
    k._viewPrefab = Kind(name);
    k._spawnChanceFactor = factor;
    k._lifeTime = life;
    k._flipChance = flip;
    return k;
  }
  // A spawner made inactive, filled, then switched on (so its creation sees the fields).
  template <class T = RandomTranslateLerp>
  T* Spawner(std::vector<MovingObjectType> kinds, float interval = 100.f) {
    SceneObject* o = e.CreateObject("Spawner");
    o->SetActive(false);
    auto* s = o->AddComponent<T>();
    s->_movingObjectTypes = std::move(kinds);
    s->_scrollDirection = {1.f, 0.f};
    // Equal bounds take the chance out of the interval.
    s->_minSpawnInterval = s->_maxSpawnInterval = interval;
    return s;
  }
  void Frames(int n, double dt = 1.0 / 60) { testing_support::StepFrames(e, n, dt); }
  static std::string KindOf(const game::MovingObject& o) { return o.movingObjectData()._viewPrefab->name; }

  Engine e;
};

TEST_F(Drifters, TheFirstTickSpawnsAndAWarmUpPlacesObjectsWhereTheyWouldBe) {
  auto* now = Spawner({Type("Cloud")});
  now->object().SetActive(true);
  // Without a warm-up, switching on spawns nothing; the first object comes with the first frame.
  EXPECT_TRUE(now->_aliveObjects.empty());
  Frames(1);
  ASSERT_EQ(now->_aliveObjects.size(), 1u);

  auto* warm = Spawner({Type("Cloud")}, 0.4f);
  warm->_prewarmTime = 1.f;
  warm->object().SetActive(true);  // creation runs the warm-up
  ASSERT_EQ(warm->_aliveObjects.size(), 3u);  // at 0, 0.4 and 0.8 s
  EXPECT_LE(warm->_prewarmTime, 0.f);
  // After one second of warm-up, the objects from 0, 0.4 and 0.8 s have drifted for 1, 0.6 and 0.2
  // s.
  EXPECT_NEAR(warm->_aliveObjects[0].view()->transform().position().x, 1.f, 0.02f);
  EXPECT_NEAR(warm->_aliveObjects[1].view()->transform().position().x, 0.6f, 0.02f);
  EXPECT_NEAR(warm->_aliveObjects[2].view()->transform().position().x, 0.2f, 0.02f);
  EXPECT_EQ(&warm->_aliveObjects[0].view()->transform().parent()->object(), &warm->object());
}

TEST_F(Drifters, ALongFrameStillSpawnsOnceAndFallsBehind) {
  auto* s = Spawner({Type("Cloud")}, 0.2f);
  s->object().SetActive(true);
  Frames(1, 0.5);
  EXPECT_EQ(s->_aliveObjects.size(), 1u);
  // The timer goes 0 - 0.5 + 0.2 = -0.3, then -0.3 - 0.5 + 0.2 = -0.6. The debt is kept, but each
  // frame pays off just one spawn.
  EXPECT_NEAR(s->_timeUntilNextSpawn, -0.3f, 1e-5f);
  Frames(1, 0.5);
  EXPECT_EQ(s->_aliveObjects.size(), 2u);
  EXPECT_NEAR(s->_timeUntilNextSpawn, -0.6f, 1e-5f);
  // Each spawn starts where it would be had it come on time.
  EXPECT_NEAR(s->_aliveObjects[0].view()->transform().position().x, 1.f, 1e-5f);
  EXPECT_NEAR(s->_aliveObjects[1].view()->transform().position().x, 0.8f, 1e-5f);
}

TEST_F(Drifters, SelectionFactorsAreDrawBoundsNotWeights) {
  struct Case {
    float first, second;
    bool consecutive;
    // If each kind draws up to its factor and the highest wins, B beats A outright in the half of
    // its draws above 1 and in half of the rest: 0.75. Weights of 1 and 2 would give 0.67, outside
    // the tolerance of 0.03.
    double secondShare;
  } cases[] = {{1.f, 2.f, false, 0.75}, {1.f, 1.f, false, 0.5}};
  for (const Case& c : cases) {
    // Short lives keep the live list small; the pick of each frame is the one remembered.
    auto* s = Spawner({Type("A", c.first, 0.01f), Type("B", c.second, 0.01f)}, 0.001f);
    s->_allowConsecutiveSpawns = c.consecutive;
    s->object().SetActive(true);
    // Counts the frames that picked the second kind, not time.
    int seconds = 0;
    const int frames = 4000;
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      seconds += s->_previousRandomlySpawnedType == 1;
    }
    EXPECT_NEAR(double(seconds) / frames, c.secondShare, 0.03) << c.second;
    // A spawner left running would go on using up random draws in the next case.
    e.Destroy(&s->object());
    Frames(1);
  }
}

TEST_F(Drifters, TheConsecutiveRuleAlternatesEqualKindsAndLogsForASingleKind) {
  // The interval is shorter than a frame, so each frame spawns one object.
  auto* s = Spawner({Type("A"), Type("B")}, 0.001f);
  s->object().SetActive(true);
  Frames(200);
  for (size_t i = 1; i < s->_aliveObjects.size(); ++i)
    EXPECT_NE(KindOf(s->_aliveObjects[i]), KindOf(s->_aliveObjects[i - 1]));

  auto* single = Spawner({Type("C")}, 0.001f);
  single->object().SetActive(true);
  Frames(3);
  // A single kind cannot alternate, so it repeats and logs instead of skipping the spawn.
  EXPECT_EQ(single->_aliveObjects.size(), 3u);
  int lines = 0;
  for (const auto& l : Log::Entries()) lines += l.text.find("Go buy a lottery ticket immediately.") != std::string::npos;
  // The whole log is counted, so this also shows that the two-kind spawner never wrote the line.
  EXPECT_EQ(lines, 2);  // every spawn after the first
}

TEST_F(Drifters, NeighboursExpiringTogetherGoInTwoSteps) {
  auto* s = Spawner({Type("A", 1.f, 0.25f)}, 0.001f);
  s->_followQueueInsteadOfPickingRandomly = true;
  s->object().SetActive(true);
  Frames(1, 0.1);    // A, 0.1 s old
  Frames(1, 0.001);  // B, late by 0.1 s: as old as A
  ASSERT_EQ(s->_aliveObjects.size(), 2u);
  // Otherwise the next frames would add new objects and spoil the counts.
  s->StopSpawning();
  Frames(1, 0.2);  // both past their lifetime: A goes, B slides into its place unexamined
  ASSERT_EQ(s->_aliveObjects.size(), 1u);
  // B is about 0.3 s old against a lifetime of 0.25, yet stays for one more frame.
  EXPECT_GT(s->_aliveObjects[0].currentLifetime(), 0.25f);
  Frames(1, 0.001);
  EXPECT_TRUE(s->_aliveObjects.empty());
}

TEST_F(Drifters, FlipsMultiplierPauseAndBadLists) {
  auto* s = Spawner({Type("A", 1.f, 100.f, 1.f)}, 0.5f);
  s->object().SetActive(true);
  Frames(1);
  // A flip chance of 1 mirrors every object, seen as a negative x scale.
  EXPECT_LT(s->_aliveObjects[0].view()->transform().localScale.x, 0.f);
  s->SetSpeedMultiplier(0.4f);
  EXPECT_TRUE(Log::Contains("Setting and stuff"));
  const float x = s->_aliveObjects[0].view()->transform().position().x;
  const float age = s->_aliveObjects[0].currentLifetime();
  Frames(6);
  // Six frames are 0.1 s, and at 0.4 speed that is 0.04 units. Age still grows by the full 0.1, so
  // slower objects travel less far in their lifetime.
  EXPECT_NEAR(s->_aliveObjects[0].view()->transform().position().x - x, 0.04f, 1e-5f);
  EXPECT_NEAR(s->_aliveObjects[0].currentLifetime() - age, 0.1f, 1e-5f);
  s->Pause();
  Frames(60);
  // Pausing stops ageing as well: sixty frames add nothing.
  EXPECT_NEAR(s->_aliveObjects[0].currentLifetime() - age, 0.1f, 1e-5f);

  auto* empty = Spawner<RandomTranslateLerpSpawnAtPrefabY>({});
  empty->object().SetActive(true);
  Frames(3);
  EXPECT_TRUE(empty->_aliveObjects.empty());
  // The message names the derived type, so the log tells which of the two spawners is empty.
  EXPECT_TRUE(Log::Contains("'Spawner': RandomTranslateLerpSpawnAtPrefabY has no moving object types to spawn."));
}

}  // namespace
