#pragma once
// Footsteps by surface. Scene triggers (or action lists) tell FootstepChanger
// which ground the player walks on; it puts a walking and a running sound
// into the framework character's sound slots and tells FootstepSpawner,
// whose SpawnFootstep (an animation event) leaves the surface's footprint
// for the current scene at the foot.

#include <string>
#include <vector>

#include "platform/engine/audio/audio.h"
#include "platform/engine/core/asset.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/component.h"
#include "platform/engine/presentation/sprites.h"

namespace game {

struct FootstepInfo {
  std::string sceneName;                         // a scene's name
  engine::Ref<engine::Template> FootstepObject;  // the footprint in that scene
};

struct SurfaceInfo {
  std::string surfaceName;                       // "GRUS", "SAND", ...
  std::vector<FootstepInfo> FootstepVariations;  // per scene
  engine::Ref<engine::Template> defaultFootstep;  // elsewhere; optional
};

class FootstepSpawner : public engine::Component {
 public:
  // authored
  std::vector<SurfaceInfo> Footsteps;
  engine::Ref<engine::Transform> SpawnPoint;       // the foot
  engine::Ref<engine::SpriteRenderer> Renderer;    // mirrored: the footprint is mirrored about it

  // run-time state
  int SurfaceIndex = -1;  // -1: no surface
  int SceneIndex = -1;    // -1: the surface's default

  void ChangeFootstep(std::string surfaceName);
  void SpawnFootstep();
};

class FootstepChanger : public engine::Component {
 public:
  using Clips = std::vector<engine::Ref<engine::AudioClip>>;

  // authored
  engine::Ref<engine::AudioSource> audiosource;
  Clips GrassWalk, GrassRun, BridgeWalk, BridgeRun, ConcreteWalk, ConcreteRun, GrusWalk, GrusRun;
  Clips IndoorWalk, IndoorRun, IndoorCarpetWalk, IndoorCarpetRun, KitchenWalk, KitchenRun, CabinWalk, CabinRun;
  Clips CaveWalk, CaveRun, SandWalk, SandRun, NestWalk, NestRun, FoxholeWalk, FoxholeRun, Ceramic;
  engine::Ref<FootstepSpawner> footstepSpawner;  // replaced at the first tick by the first on this object or below

  // run-time state
  std::string currentSurface;
  int previouswalk = 0;  // shared by all surfaces
  bool canOverride = false;

  void OnFirstTick() override;

  void WalkingOnGrass() { Apply("GRUS", GrassWalk, &GrassRun); }
  void WalkingOnGrus() { Apply("GRUS", GrusWalk, &GrusRun); }
  void WalkingOnCeramic() { Apply("CERAMIC", Ceramic, &Ceramic); }
  void WalkingOnBridge() { Apply("BRIDGE", BridgeWalk, nullptr); }
  void WalkingOnConcrete() { Apply("CONCRETE", ConcreteWalk, &ConcreteRun); }
  void WalkingIndoors() { Apply("INDOOR", IndoorWalk, &IndoorRun); }
  void WalkingOnCarpet() { Apply("CARPET", IndoorCarpetWalk, &IndoorCarpetRun); }
  void WalkingInKitchen() { Apply("KITCHEN", KitchenWalk, &KitchenRun); }
  void WalkingInCabin() { Apply("CABIN", CabinWalk, &CabinRun); }
  void WalkingInCave() { Apply("CAVE", CaveWalk, &CaveRun); }
  void WalkingOnSand() { Apply("SAND", SandWalk, &SandRun); }
  void WalkingInNest() { Apply("NEST", NestWalk, &NestRun); }
  void WalkingInFoxhole() { Apply("FOXHOLE", FoxholeWalk, &FoxholeRun); }

 private:
  // A surface operation: walk list, run list (null: the run slot is left alone).
  void Apply(const char* surface, const Clips& walk, const Clips* run);
};

}  // namespace game

VQ_RECORD(game::FootstepInfo);
VQ_RECORD(game::SurfaceInfo);
