// Footsteps by surface: sounds applied on a change of surface and on quiet
// repeats, footprints by surface and scene, mirrored about the sprite.

#include "src/player/footsteps.h"

#include <gtest/gtest.h>

#include "platform/engine/audio/audio.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/framework/characters.h"
#include "tests/src/player/player_scene.h"
#include "tests/support/framework_fixture.h"

using game::FootstepChanger;
using game::FootstepSpawner;
using testing_support::CountNamed;

namespace {

// Builds a JSON array of clip names: Clips("sw", 2) gives ["sw0", "sw1"], and n = 0 gives an empty
// array.
std::string Clips(const std::string& prefix, int n) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += (i ? ", \"" : "\"") + prefix + std::to_string(i) + "\"";
  return out + "]";
}

class Footsteps : public testing_support::FrameworkFixture {
 protected:
  // changerFields is placed straight after a comma, so it needs at least one field to keep the
  // JSON valid. An empty spawnerJson leaves out both Feet and Foot, and spawner is then null.
  void Load(const std::string& changerFields, const std::string& spawnerJson = kSpawner, const std::string& scene = "Park") {
    std::string assets;
    // Seven prefixes with four numbers each make 28 clips, sw0 to one3. The tests name clips from
    // this set in their lists.
    for (const char* p : {"sw", "sr", "gw", "gr", "uw", "ur", "one"})
      for (int i = 0; i < 4; ++i)
        assets += std::string(assets.empty() ? "" : ", ") + R"({"type": "AudioClip", "name": ")" + p + std::to_string(i) +
                  R"(", "fields": {"length": 0.3}})";
    const std::string player = R"({"type": "AudioSource"}, {"type": "Character"},
      {"type": "FootstepChanger", "fields": {"audiosource": "TOVELANDRA", )" + changerFields + "}}";
    const std::string children = spawnerJson.empty() ? "" : R"(, "children": [{"name": "Feet", "components": [)" + spawnerJson +
                                                            R"(]}, {"name": "Foot", "position": [0.3, -1, 0]}])";
    const std::string text = std::string(R"({"scene": ")") + scene + R"(", "templates": {"Grass": {"name": "Grass"},
        "Sand": {"name": "Sand"}, "ParkSand": {"name": "ParkSand"}}, "assets": [)" + assets + R"(], "objects": [
      {"name": "TOVELANDRA", "position": [5, 0, 0], "components": [)" + player + R"(, {"type": "SpriteRenderer"}])" +
                             children + "}]}";
    ASSERT_EQ(LoadScenes({{"Park.json", text}}), std::vector<std::string>{});
    engine::SceneObject* p = engine().Find("TOVELANDRA");
    changer = p->GetComponent<FootstepChanger>();
    character = p->GetComponent<framework::Character>();
    source = p->GetComponent<engine::AudioSource>();
    spawner = p->GetComponentInChildren<FootstepSpawner>();
    // One frame passes before the test makes its first call on the components.
    Step();
  }
  // A missing sound reads as an empty string, so tests can clear walkSound and see whether a call
  // set it again.
  std::string Walk() const { return character->walkSound ? character->walkSound->name : ""; }
  std::string Run() const { return character->runSound ? character->runSound->name : ""; }

  // The order gives the indices the tests use: GRUS 0, SAND 1, CAVE 2. CAVE has no prints, and
  // there is no entry for the bridge. SAND has two scene variations, of which Park is at index 1.
  static constexpr const char* kSpawner = R"({"type": "FootstepSpawner", "fields": {"SpawnPoint": "TOVELANDRA/Foot",
      "Renderer": "TOVELANDRA", "Footsteps": [
        {"surfaceName": "GRUS", "defaultFootstep": "Grass"},
        {"surfaceName": "SAND", "defaultFootstep": "Sand",
         "FootstepVariations": [{"sceneName": "Beach", "FootstepObject": "Grass"}, {"sceneName": "Park", "FootstepObject": "ParkSand"}]},
        {"surfaceName": "CAVE"}]}})";

  FootstepChanger* changer = nullptr;
  framework::Character* character = nullptr;
  engine::AudioSource* source = nullptr;
  FootstepSpawner* spawner = nullptr;
};

TEST_F(Footsteps, QuietRepeatsChangeTheSoundUnlessTheIndexRepeats) {
  Load(R"("SandWalk": )" + Clips("sw", 4) + R"(, "SandRun": )" + Clips("sr", 4));
  engine::Random::Seed(3);
  changer->WalkingOnSand();
  const std::string first = Walk();
  // Dropping the two-letter prefix leaves the index, so a walk sound "sw2" requires the run sound
  // "sr2".
  EXPECT_EQ(Run(), "sr" + first.substr(2));  // the run sound of the same index
  int changes = 0, repeats = 0;
  for (int i = 0; i < 30; ++i) {
    const std::string before = Walk();
    // previouswalk holds the index applied last. It is read before the call so that an unchanged
    // sound can be matched with an unchanged index.
    const int index = changer->previouswalk;
    changer->WalkingOnSand();
    (Walk() != before ? changes : repeats) += 1;
    if (Walk() == before) {
      EXPECT_EQ(changer->previouswalk, index);
    }
  }
  // With four clips and 30 calls both outcomes are expected, and the fixed seed keeps the draws
  // the same from run to run.
  EXPECT_GT(changes, 0);
  EXPECT_GT(repeats, 0);  // a drawn repeat is skipped, not drawn again
  // While the footstep source plays, nothing changes on the same surface.
  source->clip = engine().FindAsset<engine::AudioClip>("one0");
  // The clip is only 0.3 seconds long; looping keeps the source busy for all the calls below.
  source->loop = true;
  source->Play();
  const std::string held = Walk();
  for (int i = 0; i < 10; ++i) changer->WalkingOnSand();
  EXPECT_EQ(Walk(), held);
}

TEST_F(Footsteps, OneClipSurfaceAppliesOnlyOnAChangeOfSurface) {
  Load(R"("SandWalk": ["one0"], "SandRun": ["one1"], "GrassWalk": )" + Clips("gw", 2) + R"(, "GrassRun": )" +
       Clips("gr", 2) + R"(, "GrusWalk": ["uw0"], "GrusRun": ["ur0"])");
  // Starting on grass makes the next call a change of surface. Sand must then apply its only clip,
  // index 0, whatever index grass had drawn.
  changer->WalkingOnGrass();
  changer->WalkingOnSand();
  EXPECT_EQ(Walk(), "one0");
  EXPECT_EQ(Run(), "one1");
  // Clearing the sound makes a skipped call visible, because an applied one would put "one0" back.
  character->walkSound = nullptr;
  changer->WalkingOnSand();
  EXPECT_EQ(Walk(), "");  // index 0 again: skipped
  // Grass and Grus are one surface: no change, so the repeat rule holds.
  changer->WalkingOnGrus();
  // Grus and grass share entry 0 of the spawner's list, so going from one to the other leaves
  // SurfaceIndex alone.
  EXPECT_EQ(spawner->SurfaceIndex, 0);
  character->walkSound = nullptr;
  changer->WalkingOnGrass();
  EXPECT_EQ(spawner->SurfaceIndex, 0);
}

TEST_F(Footsteps, ShortListsAndAMissingSpawnerWriteALine) {
  Load(R"("SandWalk": )" + Clips("sw", 3) + R"(, "SandRun": ["sr0"])", "");
  changer->WalkingInCave();  // no walk list at all
  // The spawner is missing too, but this is the only line: without walking sounds the call reports
  // nothing further.
  EXPECT_EQ(Errors(), std::vector<std::string>{"'TOVELANDRA': FootstepChanger has no walking sounds for CAVE."});
  engine::Log::Clear();
  // -1 equals no list index, so the first draw cannot count as a repeat.
  changer->previouswalk = -1;
  engine::Random::Seed(1);
  // Sand has three walk clips but one run clip, so only index 1 or 2 lacks a run sound. The loop
  // draws until one comes up, and the ASSERT below stops the test if 20 tries were not enough.
  for (int i = 0; i < 20 && changer->previouswalk < 1; ++i) {
    changer->canOverride = true;
    changer->WalkingOnSand();
  }
  ASSERT_GE(changer->previouswalk, 1);
  // The walk sound is applied even though the run list is too short for the same index.
  EXPECT_EQ(Walk(), "sw" + std::to_string(changer->previouswalk));
  const auto errors = Errors();
  ASSERT_GE(errors.size(), 2u);
  EXPECT_EQ(errors[0], "'TOVELANDRA': FootstepChanger has no footstep spawner.");
  EXPECT_NE(errors.back().find("FootstepChanger has no running sound"), std::string::npos);
}

TEST_F(Footsteps, FootprintBySurfaceAndScene) {
  Load(R"("SandWalk": ["sw0"], "SandRun": ["sr0"], "GrassWalk": ["gw0"], "GrassRun": ["gr0"], "CaveWalk": ["gw1"],
          "CaveRun": ["gr1"], "BridgeWalk": ["gw2"])");
  spawner->SpawnFootstep();  // no surface yet
  changer->WalkingOnSand();
  spawner->SpawnFootstep();
  EXPECT_EQ(CountNamed(engine(), "ParkSand"), 1);  // this scene's variation
  changer->WalkingOnGrass();
  spawner->SpawnFootstep();
  EXPECT_EQ(CountNamed(engine(), "Grass"), 1);
  changer->WalkingInCave();  // known surface without prints: silent
  spawner->SpawnFootstep();
  changer->WalkingOnBridge();  // unknown surface: nothing
  EXPECT_EQ(spawner->SurfaceIndex, -1);
  spawner->SpawnFootstep();
  // One Grass and one ParkSand make 2. The calls before any surface, in the cave and on the bridge
  // must have added nothing, and the plain Sand print must not appear beside its variation.
  EXPECT_EQ(CountNamed(engine(), "Grass") + CountNamed(engine(), "ParkSand") + CountNamed(engine(), "Sand"), 2);
  // BridgeRun is not set at all, and that must stay quiet too.
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(Footsteps, MirroredFootprintLandsOnTheOtherSide) {
  Load(R"("GrassWalk": ["gw0"])");
  changer->WalkingOnGrass();
  engine().Find("TOVELANDRA")->GetComponent<engine::SpriteRenderer>()->flipX = true;
  spawner->SpawnFootstep();
  engine::SceneObject* print = engine().Find("Grass");
  ASSERT_NE(print, nullptr);
  // The walker stands at x = 5 and Foot 0.3 to its right, at 5.3. Mirrored about the sprite that
  // becomes 5 - 0.3 = 4.7.
  EXPECT_NEAR(print->transform().position().x, 4.7f, 1e-5f);
  // Without a parent the print stays where it landed when the walker moves on.
  EXPECT_EQ(print->parent(), nullptr);
}

TEST_F(Footsteps, SpawnerErrorsNameTheComponent) {
  Load(R"("GrassWalk": ["gw0"], "GrassRun": ["gr0"])");
  changer->WalkingOnGrass();
  spawner->SpawnPoint = nullptr;
  spawner->SpawnFootstep();
  // SpawnPoint is still null here, yet the expected line is about the surface index, so the index
  // checks have to come before the spawn point check.
  spawner->SurfaceIndex = 7;
  spawner->SpawnFootstep();
  // Entry 1 is SAND, the only one with scene variations. It has two, so a SceneIndex of 5 is out
  // of range.
  spawner->SurfaceIndex = 1;
  spawner->SceneIndex = 5;
  spawner->SpawnFootstep();
  EXPECT_EQ(Errors(), (std::vector<std::string>{"No spawnpoint set in: Feet (FootstepSpawner)",
                                                "Surface index out of range in Feet (FootstepSpawner)",
                                                "Scene index out of range in Feet (FootstepSpawner)"}));
}

}  // namespace
