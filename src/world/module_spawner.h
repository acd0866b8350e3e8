#pragma once
// Scenery modules that come in one after another: copies of the modules, in
// their list order and again from the first, at the spawner's position at a
// fixed interval. The copies travel by components of their own and are not
// tracked here.

#include <vector>

#include "platform/engine/core/asset.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/sequence.h"

namespace game {

class ModuleSpawner : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Template>> _modulePrefabsToSpawn;
  float _moduleInterval = 1.f;  // seconds between two copies
  float _startDelay = 0.f;      // seconds before the first

  // The sequence is its own: it stops for good when the object is
  // deactivated or destroyed and is not started again.
  void OnFirstTick() override;

 private:
  engine::Sequence Spawning();
};

}  // namespace game
