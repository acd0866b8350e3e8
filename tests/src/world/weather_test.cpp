// Rain, lightning, falling stones, leaves on the ground and leaf bursts.

#include "src/world/weather.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/time.h"
#include "src/shell/foundation/foundation.h"
#include "tests/support/test_scene.h"

using namespace engine;
using namespace game;

namespace {

// Each test brings its own scene, so there is no SetUp: Load must come before Get, Count or Step
// are of use.
class Weather : public ::testing::Test {
 protected:
  void Load(const std::string& json) {
    Random::Seed(6);
    const auto errors = testing_support::LoadScene(e, json);
    ASSERT_TRUE(errors.empty()) << errors.front();
  }
  void Step(int frames = 1) { testing_support::StepFrames(e, frames); }
  template <class T>
  T* Get(const char* name) {
    // A missing object gives null, and most callers use the result unchecked, so a name must match
    // the scene text exactly.
    SceneObject* o = e.Find(name);
    return o ? o->GetComponent<T>() : nullptr;
  }
  int Count(const std::string& prefix) {
    int n = 0;
    // Matches by prefix, so no other object in a counted scene may have a name that begins the
    // same way.
    e.ForEachObject([&](SceneObject& o) { n += o.name.rfind(prefix, 0) == 0; });
    return n;
  }
  Engine e;
};

// The fade speed of 0.5 makes a full fade last 2 s, or 120 frames. The curve is flat at 1, so the
// rate follows progress alone: after 30 frames progress is 0.25 and the rate is 0.25 * 2 = 0.5.
TEST_F(Weather, ASecondRainStartDuringTheFadeKeepsTheFullRate) {
  Load(R"({"objects": [{"name": "Rain", "components": [{"type": "ParticleSystem", "fields": {"playOnAwake": false}},
    {"type": "StartRain", "fields": {"_rainParticles": ["Rain"], "_rainFadeInSpeed": 0.5, "_rainFadeInCurve": [[0, 1], [1, 1]]}}]}]})");
  auto* system = Get<ParticleSystem>("Rain");
  auto* rain = Get<StartRain>("Rain");
  system->emission.rateOverTimeMultiplier = 2.f;
  rain->StartRainNow();
  EXPECT_TRUE(system->isPlaying());
  EXPECT_EQ(system->emission.rateOverTimeMultiplier, 0.f);
  Step(30);  // progress 0.25
  EXPECT_NEAR(system->emission.rateOverTimeMultiplier, 0.5f, 1e-4);
  // The multiplier stands at 0.5 here. Taking that as the new goal would end the fade at 0.5, so
  // the check for 2 shows that the first goal was kept.
  rain->StartRainNow();
  Step(120);  // the whole fade again, to the rate the first one aimed at
  EXPECT_NEAR(system->emission.rateOverTimeMultiplier, 2.f, 1e-4);
  rain->StopRainNow();
  EXPECT_FALSE(system->isPlaying());
  rain->StartRainNow();  // a start after the fade ended takes the multiplier as it is
  Step(120);
  EXPECT_NEAR(system->emission.rateOverTimeMultiplier, 2.f, 1e-4);
}

// Bolts and sounds come in pairs because one index, lastBolt, picks from both lists. debugStrike
// is already set, so the first step strikes without waiting for a random moment. The mask's x
// scale of 2 is there to show that a strike leaves x alone.
constexpr const char* kStorm = R"({"objects": [
  {"name": "Mask", "scale": [2, 1, 1]},
  {"name": "Bolt0", "components": [{"type": "SpriteRenderer"}]},
  {"name": "Bolt1", "components": [{"type": "SpriteRenderer"}]},
  {"name": "Clap0", "components": [{"type": "AudioSource"}, {"type": "Sound"}]},
  {"name": "Clap1", "components": [{"type": "AudioSource"}, {"type": "Sound"}]},
  {"name": "Flash", "components": [{"type": "SpriteRenderer"}]},
  {"name": "Storm", "components": [{"type": "ThunderStrikes", "fields": {"ThunderMask": "Mask",
    "thunders": ["Bolt0", "Bolt1"], "strikeSounds": ["Clap0", "Clap1"], "thunderFlash": "Flash", "debugStrike": true}}]}]})";

TEST_F(Weather, ADebugStrikeShrinksTheMaskFlashesAndHidesOneBolt) {
  Load(kStorm);
  auto* storm = Get<ThunderStrikes>("Storm");
  Step();
  const double struckAt = Time::GameTime();
  EXPECT_FALSE(storm->debugStrike);
  EXPECT_TRUE(storm->thunderStrike);
  // The bolt is chosen at random, so the test works out which one was struck and expects the
  // opposite state of the other.
  const char* struck = storm->lastBolt == 0 ? "Bolt0" : "Bolt1";
  const char* other = storm->lastBolt == 0 ? "Bolt1" : "Bolt0";
  EXPECT_FALSE(Get<SpriteRenderer>(struck)->enabled());
  EXPECT_TRUE(Get<SpriteRenderer>(struck)->flipX);
  EXPECT_TRUE(Get<SpriteRenderer>(other)->enabled());
  const float pitch = Get<AudioSource>(storm->lastBolt == 0 ? "Clap0" : "Clap1")->pitch;
  EXPECT_GE(pitch, 0.95f);
  EXPECT_LE(pitch, 1.05f);
  // The flash starts at 0.3 and loses 5 a second, and the strike's own frame already takes one
  // share: 0.3 - 5/60 is about 0.217. It reaches zero after 0.06 s, less than four frames, so the
  // four further steps are enough.
  EXPECT_NEAR(Get<SpriteRenderer>("Flash")->color.a, 0.3f - 5.f / 60, 1e-5);
  Step(4);
  EXPECT_LE(Get<SpriteRenderer>("Flash")->color.a, 0.f) << "the flash fades in 0.06 s";
  EXPECT_EQ(e.Find("Mask")->transform().localScale.x, 2.f);
  EXPECT_EQ(e.Find("Mask")->transform().localScale.z, 0.f);
  while (storm->thunderStrike && Time::GameTime() < 30.0) Step();
  // The distance is 20.7, which at 2 a second takes 10.35 s. The tolerance of 0.05 s is three
  // frames.
  EXPECT_NEAR(Time::GameTime() - struckAt, (38 - 17.3) / 2, 0.05) << "38 down to 17.3 at 2 a second";
  // The loop stops on the frame that ends the strike; the rest scale and the bolt's return are
  // checked one frame later.
  Step();
  EXPECT_EQ(e.Find("Mask")->transform().localScale.y, 38.f) << "back at rest";
  EXPECT_TRUE(Get<SpriteRenderer>(struck)->enabled());
}

// Neither storm has bolts or sounds. The plain one must log both gaps and still flash, while the
// one marked as the path must not mention bolts.
TEST_F(Weather, AStrikeWithTooFewBoltsOrSoundsSaysSoAndStillFlashes) {
  Load(R"({"objects": [{"name": "Flash", "components": [{"type": "SpriteRenderer"}]},
    {"name": "Storm", "components": [{"type": "ThunderStrikes", "fields": {"thunderFlash": "Flash"}}]},
    {"name": "Path", "components": [{"type": "ThunderStrikes", "fields": {"IsThisThePath": true, "thunderFlash": "Flash"}}]}]})");
  Get<ThunderStrikes>("Storm")->StrikeThunder();
  EXPECT_TRUE(Get<ThunderStrikes>("Storm")->thunderStrike);
  EXPECT_GT(Get<SpriteRenderer>("Flash")->color.a, 0.f);
  // The index is drawn even though the lists are empty, so the expected messages are built from
  // it.
  const int bolt = Get<ThunderStrikes>("Storm")->lastBolt;
  EXPECT_TRUE(Log::Contains(fmt::format("'Storm': ThunderStrikes has no thunder bolt {}.", bolt)));
  EXPECT_TRUE(Log::Contains(fmt::format("'Storm': ThunderStrikes has no strike sound {}.", bolt)));
  // The first storm's lines contain "bolt" as well, so only entries added after this point are
  // searched.
  const size_t lines = Log::Entries().size();
  Get<ThunderStrikes>("Path")->StrikeThunder();  // the path's variant with no bolts does nothing about them
  for (size_t i = lines; i < Log::Entries().size(); ++i)
    EXPECT_EQ(Log::Entries()[i].text.find("bolt"), std::string::npos) << Log::Entries()[i].text;
}

TEST_F(Weather, AFallingStoneDropsAndIsGoneAfterItsTime) {
  Load(R"({"objects": [{"name": "Stone", "position": [1, 5, 3], "components": [{"type": "FallingStones"}]}]})");
  Step(6);
  const Vector3 p = e.Find("Stone")->transform().position();
  // Six frames at 10 units a second are one unit, so y goes from 5 to 4. The stone's z also moves,
  // from 3 to 0.
  EXPECT_NEAR(p.y, 5.f - 10.f * 6 / 60, 1e-4);
  EXPECT_EQ(p.z, 0.f);
  // This makes 36 frames in all, or 0.6 s, by which time the stone must be gone.
  Step(30);
  EXPECT_EQ(e.Find("Stone"), nullptr);
}

// The runner is 40 units up with no gravity, so a kick can depend only on its horizontal place and
// speed. The narrow x range keeps the three leaves of "Ground" close to it.
constexpr const char* kLeaves = R"({"objects": [
  {"name": "Ground", "components": [{"type": "EnvironmentalLeaves", "fields": {"Interactors": ["Runner"],
    "minXPosition": -0.4, "maxXPosition": 0.4}}],
   "children": [{"name": "L0"}, {"name": "L1"}, {"name": "L2"}]},
  {"name": "Far", "position": [3, 0, 0], "components": [{"type": "EnvironmentalLeaves"}], "children": [{"name": "F0"}]},
  {"name": "Runner", "position": [0, 40, 0], "components": [{"type": "Rigidbody2D", "fields": {"gravityScale": 0}}]}]})";

TEST_F(Weather, OnlyFastBodiesKickLeavesWithinReachWhateverTheirHeight) {
  Load(kLeaves);
  auto* ground = Get<EnvironmentalLeaves>("Ground");
  auto* body = Get<Rigidbody2D>("Runner");
  Step();
  ASSERT_EQ(ground->leaves().size(), 3u);
  for (const auto& leaf : ground->leaves()) {
    EXPECT_GE(leaf.restingHeight, -1.5f);
    EXPECT_LE(leaf.restingHeight, -0.8f);
    EXPECT_EQ(leaf.transform->localPosition.y, leaf.restingHeight);
  }
  // Compares with exact zero, which works because a leaf nobody has kicked has had nothing added
  // to its velocity.
  auto still = [&] {
    for (const auto& leaf : ground->leaves())
      if (leaf.velocity != Vector2(0.f)) return false;
    return true;
  };
  // The two speeds stand on either side of the limit: 2.9 must leave the leaves alone and 3 must
  // move them.
  body->velocity = {-2.9f, 0.f};
  e.Step(0.02);
  EXPECT_TRUE(still());
  // Puts the body back at x 0, so both speeds are tried from the same place.
  body->transform().SetPosition({0.f, 40.f, 0.f});
  body->velocity = {-3.f, 0.f};
  e.Step(0.02);
  for (const auto& leaf : ground->leaves()) {
    EXPECT_LT(leaf.velocity.x, 0.f) << "it flies the way the body runs";
    EXPECT_GT(leaf.velocity.y, 0.f);
  }
  EXPECT_EQ(Get<EnvironmentalLeaves>("Far")->leaves()[0].velocity, Vector2(0.f)) << "3 units away";
}

TEST_F(Weather, AKickedLeafRisesAsFastAsTheBodyLessTheSpreadAndSettlesOnItsNewHeight) {
  Load(kLeaves);
  auto* ground = Get<EnvironmentalLeaves>("Ground");
  // The body is taken out so that the first step sets up the leaves without a kick. With drag at
  // 0, only the downward pull changes a leaf's speed afterwards.
  ground->Interactors.clear();
  ground->drag = 0.f;
  Step();
  auto* body = Get<Rigidbody2D>("Runner");
  ground->Interactors.push_back(body);
  body->velocity = {-4.f, 0.f};
  ground->OnPhysicsTick();  // one kick, seen before the flight step changes it
  ground->Interactors.clear();
  for (const auto& leaf : ground->leaves()) {
    // The tick has already applied one step of the -7 pull, so this adds it back to get the speed
    // of the kick itself. That must be the body's speed of 4 less a spread of up to 0.5, so
    // between 3.5 and 4.
    const float up = leaf.velocity.y - (-7.f * Time::FixedDeltaTime());
    EXPECT_GE(up, 4.f - 0.5f - 1e-4);
    EXPECT_LE(up, 4.f + 1e-4);
  }
  // Six seconds in all. A leaf rising at 4 against a pull of 7 turns after about 0.6 s, so there
  // is ample time to land.
  for (int i = 0; i < 300; ++i) e.Step(0.02);
  for (const auto& leaf : ground->leaves()) {
    EXPECT_EQ(leaf.velocity, Vector2(0.f));
    EXPECT_EQ(leaf.transform->localPosition.y, leaf.restingHeight) << "settles exactly";
  }
}

// Equal minimum and maximum times make the bursts regular: 0.5 s between bursts and 0.1 s between
// leaves. The eight state names matter, since one of the eight draws releases nothing.
constexpr const char* kBursts = R"({
  "templates": {"Leaf": {"name": "Leaf", "components": [{"type": "SpriteRenderer"}, {"type": "Animator"}]}},
  "assets": [{"type": "Sprite", "name": "Day", "fields": {"color": "#00ff00"}}],
  "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [2, 0, -10], "components": [{"type": "Camera"}]},
    {"name": "Anchor", "position": [5, 0, 0]},
    {"name": "Spawner", "components": [{"type": "trailer_Leafspawner", "fields": {"leaf": "Leaf", "fallingleaf": "Leaf",
      "_leafSprites": ["Day"], "_animationClipName": ["A", "B", "C", "D", "E", "F", "G", "H"], "leafy": "Anchor",
      "_minLeaves": 3, "maxLeaves": 3, "_DestroyTimer": 1, "BlowingLeaf": true, "AutoGenerate": true,
      "_GenerationTimeMin": 0.5, "_GenerationTimeMax": 0.5, "_minSpawnTime": 0.1, "_maxSpawnTime": 0.1}}]}]})";

TEST_F(Weather, BurstsReleaseTheirCountAndAnEighthStateReleasesNothing) {
  Load(kBursts);
  auto* spawner = Get<trailer_Leafspawner>("Spawner");
  // Turned off so that the spawner's own bursts don't add to the leaves counted here.
  spawner->AutoGenerate = false;
  // Released leaves counted by the release calls that made a copy.
  int made = 0, calls = 0;
  // No frame is stepped inside the loop, so no leaf is removed and each difference is 1 or 0.
  for (int i = 0; i < 800; ++i) {
    const int before = Count("Leaf");
    spawner->ReleaseBlowingLeaf();
    ++calls;
    made += Count("Leaf") - before;
  }
  // About 100 of the 800 calls should make nothing; the tolerance accepts 68 to 132.
  EXPECT_NEAR(double(calls - made) / calls, 1.0 / 8, 0.04);
  SceneObject* any = e.Find("Leaf");
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(any->transform().position().z, -5.f);
  EXPECT_GE(any->transform().position().x, 5.f);
  // The removal timer is 1 s and 90 frames are 1.5 s, so all of the leaves are due.
  Step(90);  // removals after one second
  EXPECT_EQ(Count("Leaf"), 0);
}

TEST_F(Weather, ABurstHasFromTheLowerToBelowTheUpperCount) {
  Load(kBursts);
  auto* authored = Get<trailer_Leafspawner>("Spawner");
  authored->AutoGenerate = false;
  // The upper count is left out of the draw: 3 to 6 gives 3, 4 or 5. When both ends are 3, the
  // burst still has 3 leaves.
  for (auto [high, least, most] : {std::tuple{3, 3, 3}, std::tuple{6, 3, 5}}) {
    SceneObject* o = e.CreateObject("Bursts");
    // Inactive while the fields are filled in, so the spawner doesn't start on its defaults.
    o->SetActive(false);
    auto* spawner = o->AddComponent<trailer_Leafspawner>();
    spawner->leaf = authored->leaf;
    spawner->leafy = authored->leafy;
    spawner->_leafSprites = authored->_leafSprites;
    spawner->BlowingLeaf = spawner->AutoGenerate = true;
    spawner->_minLeaves = 3;
    spawner->_GenerationTimeMin = spawner->_GenerationTimeMax = 0.5f;
    spawner->_minSpawnTime = spawner->_maxSpawnTime = 0.1f;
    o->SetActive(true);
    spawner->maxLeaves = high;
    // With a single name no release comes up empty, so the leaves seen are the burst's full count.
    spawner->_animationClipName = {"A"};
    // Far longer than the 30 s run, so the count only grows and each change is a release.
    spawner->_DestroyTimer = 1000;
    // Leaves of one burst come 0.1 s apart; bursts are 0.5 s apart.
    std::vector<int> bursts;
    // A start of -1 puts the first leaf more than 0.3 s after "last", which opens a burst before
    // back() is used.
    double last = -1.0;
    int seen = Count("Leaf");
    for (int frame = 0; frame < 60 * 30; ++frame) {
      Step();
      const int now = Count("Leaf");
      if (now == seen) continue;
      // 0.3 s lies between the two gaps, 0.1 s within a burst and 0.5 s between bursts, so it
      // tells them apart.
      if (Time::GameTime() - last > 0.3) bursts.push_back(0);
      bursts.back() += now - seen;
      seen = now;
      last = Time::GameTime();
    }
    ASSERT_GT(bursts.size(), 10u);
    bursts.pop_back();  // the last may be cut short
    // Both ends must turn up at least once, otherwise a range that is too narrow would pass. With
    // 3 to 3 the same burst sets both flags.
    bool lowest = false, highest = false;
    for (int n : bursts) {
      EXPECT_GE(n, least);
      EXPECT_LE(n, most);
      lowest |= n == least;
      highest |= n == most;
    }
    EXPECT_TRUE(lowest && highest) << "maxLeaves " << high;
    // The spawner and its leaves go before the next round, so the two do not mix.
    SceneObjectExtensions::Destroy(*o);
    e.ForEachObject([&](SceneObject& leaf) {
      if (leaf.name == "Leaf") SceneObjectExtensions::Destroy(leaf);
    });
    Step();
  }
}

TEST_F(Weather, AFallingLeafStartsAboveTheCameraTurnedOnItsSide) {
  Load(kBursts);
  auto* spawner = Get<trailer_Leafspawner>("Spawner");
  // The offset comes out as exactly 1, with the upper end left out, so the camera's x of 2 becomes
  // 3.
  spawner->_minHoffsetFallingLeaf = 1;
  spawner->_maxHoffsetFallingLeaf = 2;
  spawner->ReleaseFallingLeaf();
  SceneObject* leaf = e.Find("Leaf");
  ASSERT_NE(leaf, nullptr);
  // No frame is stepped after the release, so this is the starting place, before the leaf falls.
  EXPECT_EQ(leaf->transform().position(), Vector3(3, 6, -5));
  EXPECT_NEAR(leaf->transform().eulerAngles().z, 270.f, 1e-3);
}

}  // namespace
