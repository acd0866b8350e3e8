/*
 * Keeps the player's step sounds and footprints in line with the ground being walked on. A surface
 * operation on FootstepChanger ends in Apply, which draws a walking sound, puts it with its
 * running partner into the Character on the same object, and passes a newly entered surface on to
 * FootstepSpawner. The spawner turns the surface and the active scene into two indices and keeps
 * them, so SpawnFootstep can place a footprint at each step without searching. ChangeFootstep
 * therefore has to come before SpawnFootstep, which leaves nothing while no surface is known.
 */
#include "src/player/footsteps.h"

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/scene_object.h"
#include "platform/framework/characters.h"
#include "src/player/player_common.h"
#include "src/shell/foundation/foundation.h"

VQ_RECORD_FIELDS(game::FootstepInfo) {
  r.Field("sceneName", &game::FootstepInfo::sceneName);
  r.Field("FootstepObject", &game::FootstepInfo::FootstepObject);
}

VQ_RECORD_FIELDS(game::SurfaceInfo) {
  r.Field("surfaceName", &game::SurfaceInfo::surfaceName);
  r.Field("FootstepVariations", &game::SurfaceInfo::FootstepVariations);
  r.Field("defaultFootstep", &game::SurfaceInfo::defaultFootstep);
}

namespace game {

// ---------------------------------------------------------- FootstepChanger

void FootstepChanger::OnFirstTick() {
  // Overwrites the authored reference even when the search finds nothing. An Apply that comes
  // before the first tick still talks to the authored spawner.
  footstepSpawner = object().GetComponentInChildren<FootstepSpawner>(true);
}

// On a new surface the sound is swapped at once. On the same surface it is swapped only when the
// source is silent and the draw differs from the last one. Going from SAND to CAVE with
// previouswalk 2 and a draw of 2 still sets the third cave sound; a further cave call that draws 2
// again, or comes while the source plays, changes nothing.
void FootstepChanger::Apply(const char* surface, const Clips& walk, const Clips* run) {
  // An empty walk list has nothing to draw from.
  if (walk.empty()) {
    engine::Log::Error(fmt::format("'{}': FootstepChanger has no walking sounds for {}.", object().Path(), surface));
    // Returning before currentSurface is touched leaves the spawner on the surface it had too.
    return;
  }
  const int r = engine::Random::Range(0, int(walk.size()));
  // Only a change of surface reaches the spawner, so repeated calls for the same ground do not
  // make it search again.
  if (currentSurface != surface) {
    canOverride = true;
    currentSurface = surface;
    if (FootstepSpawner* s = footstepSpawner.get())
      s->ChangeFootstep(surface);
    else
      ReportMissing("footstep spawner");
  }
  const engine::AudioSource* source = audiosource.get();
  // A missing audio source counts as silent. With a single walking sound the draw is the same each
  // time, so after the first call only a change of surface gets past this line.
  if (!canOverride && ((source && source->isPlaying()) || r == previouswalk)) return;
  canOverride = false;
  previouswalk = r;
  framework::Character* character = object().GetComponent<framework::Character>();
  if (!character) {
    ReportMissing("character");
    return;
  }
  character->walkSound = walk[size_t(r)];
  // A null list, as WalkingOnBridge passes, leaves the running sound of the previous surface in
  // place.
  if (!run) return;
  // A run list shorter than the walk list keeps the run sound it had.
  if (r < int(run->size()))
    character->runSound = (*run)[size_t(r)];
  else
    engine::Log::Error(fmt::format("'{}': FootstepChanger has no running sound {} for {}.", object().Path(), r, surface));
}

// ---------------------------------------------------------- FootstepSpawner

void FootstepSpawner::ChangeFootstep(std::string surfaceName) {
  // Reset first, so that an unknown name ends as "no surface" and not as the previous one. With
  // duplicate names the first entry wins.
  SurfaceIndex = -1;
  for (size_t i = 0; i < Footsteps.size(); ++i)
    if (Footsteps[i].surfaceName == surfaceName) {
      SurfaceIndex = int(i);
      break;
    }
  // SceneIndex may keep an old value here; SpawnFootstep does not read it while SurfaceIndex is
  // negative.
  if (SurfaceIndex < 0) return;
  SceneIndex = -1;
  // The scene is looked up now and not at each step, so the index holds for the scene that is
  // active during this call. If the second variation names that scene, SceneIndex becomes 1; if
  // none does, it stays -1 and the default footprint is used.
  const std::string& scene = engine::Engine::Current().ActiveSceneName();
  const auto& variations = Footsteps[size_t(SurfaceIndex)].FootstepVariations;
  for (size_t i = 0; i < variations.size(); ++i)
    if (variations[i].sceneName == scene) {
      SceneIndex = int(i);
      break;
    }
}

void FootstepSpawner::SpawnFootstep() {
  if (SurfaceIndex < 0) return;
  // The indices were stored by an earlier call and Footsteps is a public list, so they are checked
  // against its present size before use.
  if (SurfaceIndex >= int(Footsteps.size())) {
    engine::Log::Error("Surface index out of range in " + player::TextForm(*this));
    return;
  }
  const SurfaceInfo& surface = Footsteps[size_t(SurfaceIndex)];
  // A surface with neither a variation for this scene nor a default is allowed to leave no
  // footprint, so this is no error.
  if (SceneIndex < 0 && !surface.defaultFootstep) return;
  if (SceneIndex >= int(surface.FootstepVariations.size())) {
    engine::Log::Error("Scene index out of range in " + player::TextForm(*this));
    return;
  }
  const engine::Transform* point = SpawnPoint.get();
  if (!point) {
    engine::Log::Error("No spawnpoint set in: " + player::TextForm(*this));
    return;
  }
  // A variation whose FootstepObject is empty does not fall back to the default: that scene simply
  // gets no footprint.
  const engine::Template* footprint =
      SceneIndex < 0 ? surface.defaultFootstep.get() : surface.FootstepVariations[size_t(SceneIndex)].FootstepObject.get();
  if (!footprint) return;
  engine::Vector3 at = point->position();
  // Mirrors the point about the renderer's own x. With the renderer at 10 and the foot at 10.5, a
  // flipped sprite puts the footprint at 2 * 10 - 10.5 = 9.5. The rotation is not mirrored.
  if (const engine::SpriteRenderer* r = Renderer.get(); r && r->flipX) at.x = 2.f * r->transform().position().x - at.x;
  engine::Engine::Current().Instantiate(*footprint, at, point->rotation());
}

// ------------------------------------------------------------ registration

VQ_COMPONENT(FootstepChanger) {
  t.Field("audiosource", &FootstepChanger::audiosource);
  t.Field("GrassWalk", &FootstepChanger::GrassWalk);
  t.Field("GrassRun", &FootstepChanger::GrassRun);
  t.Field("BridgeWalk", &FootstepChanger::BridgeWalk);
  t.Field("BridgeRun", &FootstepChanger::BridgeRun);
  t.Field("ConcreteWalk", &FootstepChanger::ConcreteWalk);
  t.Field("ConcreteRun", &FootstepChanger::ConcreteRun);
  t.Field("GrusWalk", &FootstepChanger::GrusWalk);
  t.Field("GrusRun", &FootstepChanger::GrusRun);
  t.Field("IndoorWalk", &FootstepChanger::IndoorWalk);
  t.Field("IndoorRun", &FootstepChanger::IndoorRun);
  t.Field("IndoorCarpetWalk", &FootstepChanger::IndoorCarpetWalk);
  t.Field("IndoorCarpetRun", &FootstepChanger::IndoorCarpetRun);
  t.Field("KitchenWalk", &FootstepChanger::KitchenWalk);
  t.Field("KitchenRun", &FootstepChanger::KitchenRun);
  t.Field("CabinWalk", &FootstepChanger::CabinWalk);
  t.Field("CabinRun", &FootstepChanger::CabinRun);
  t.Field("CaveWalk", &FootstepChanger::CaveWalk);
  t.Field("CaveRun", &FootstepChanger::CaveRun);
  t.Field("SandWalk", &FootstepChanger::SandWalk);
  t.Field("SandRun", &FootstepChanger::SandRun);
  t.Field("NestWalk", &FootstepChanger::NestWalk);
  t.Field("NestRun", &FootstepChanger::NestRun);
  t.Field("FoxholeWalk", &FootstepChanger::FoxholeWalk);
  t.Field("FoxholeRun", &FootstepChanger::FoxholeRun);
  // One list serves both gaits: WalkingOnCeramic passes it as the walking and the running list.
  t.Field("Ceramic", &FootstepChanger::Ceramic);
  t.Field("footstepSpawner", &FootstepChanger::footstepSpawner);
  t.Operation("WalkingOnGrass", &FootstepChanger::WalkingOnGrass);
  t.Operation("WalkingOnGrus", &FootstepChanger::WalkingOnGrus);
  t.Operation("WalkingOnCeramic", &FootstepChanger::WalkingOnCeramic);
  t.Operation("WalkingOnBridge", &FootstepChanger::WalkingOnBridge);
  t.Operation("WalkingOnConcrete", &FootstepChanger::WalkingOnConcrete);
  t.Operation("WalkingIndoors", &FootstepChanger::WalkingIndoors);
  t.Operation("WalkingOnCarpet", &FootstepChanger::WalkingOnCarpet);
  t.Operation("WalkingInKitchen", &FootstepChanger::WalkingInKitchen);
  t.Operation("WalkingInCabin", &FootstepChanger::WalkingInCabin);
  t.Operation("WalkingInCave", &FootstepChanger::WalkingInCave);
  t.Operation("WalkingOnSand", &FootstepChanger::WalkingOnSand);
  t.Operation("WalkingInNest", &FootstepChanger::WalkingInNest);
  t.Operation("WalkingInFoxhole", &FootstepChanger::WalkingInFoxhole);
}

VQ_COMPONENT(FootstepSpawner) {
  // SurfaceIndex and SceneIndex are left out, being results of ChangeFootstep and not settings.
  t.Field("Footsteps", &FootstepSpawner::Footsteps);
  t.Field("SpawnPoint", &FootstepSpawner::SpawnPoint);
  t.Field("Renderer", &FootstepSpawner::Renderer);
  t.Operation("ChangeFootstep", &FootstepSpawner::ChangeFootstep);
  t.Operation("SpawnFootstep", &FootstepSpawner::SpawnFootstep);
}

}  // namespace game
