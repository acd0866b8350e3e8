#pragma once
// Demo: walks its object from waypoint to waypoint when the player presses
// "InteractionA", counting arrivals in a global story variable.

#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/scene_object.h"

namespace game {

class WaypointWalker : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Transform>> _waypoints;
  float _duration = 1.f;       // seconds of game time per leg
  int _arrivalsVariable = 1;   // global variable counting arrivals

  void OnTick() override;
  // Walks to waypoint `index` (wraps around).
  void GoTo(int index);

 private:
  engine::Sequence WatchArrival(engine::Vector3 target);

  int next_ = 0;
};

}  // namespace game
