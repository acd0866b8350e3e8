/*
 * Instantiates scenery modules in list order, over and over, from a single sequence that the first
 * tick starts only when the list has entries.
 */
#include "src/world/module_spawner.h"

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/scene_object.h"
#include "src/shell/foundation/foundation.h"

namespace game {

void ModuleSpawner::OnFirstTick() {
  // An empty list would walk a pass with no wait in it, without end.
  if (_modulePrefabsToSpawn.empty()) {
    ReportMissing("modules to spawn");
    return;
  }
  StartSequence(Spawning());
}

engine::Sequence ModuleSpawner::Spawning() {
  co_await engine::WaitSeconds(_startDelay);
  for (;;) {
    for (size_t i = 0; i < _modulePrefabsToSpawn.size(); ++i) {
      if (const engine::Template* module = _modulePrefabsToSpawn[i].get()) {
        // The position is read for each copy, so a spawner that has moved places later modules at
        // its new spot.
        if (engine::SceneObject* copy = engine::Engine::Current().Instantiate(*module))
          copy->transform().SetPosition(transform().position());
      } else {
        ReportMissing("module (a listed one is gone)");
      }
      // A missing module still uses up its interval, so a list of gone entries keeps waiting
      // instead of spinning.
      co_await engine::WaitSeconds(_moduleInterval);
    }
  }
}

VQ_COMPONENT(ModuleSpawner) {
  t.Field("_modulePrefabsToSpawn", &ModuleSpawner::_modulePrefabsToSpawn);
  t.Field("_moduleInterval", &ModuleSpawner::_moduleInterval);
  t.Field("_startDelay", &ModuleSpawner::_startDelay);
}

}  // namespace game
