/*
 * Sends an object to the next waypoint on each press and counts the arrivals. OnTick passes next_
 * to GoTo, which picks the target, starts the shared straight-line move and starts a watcher; the
 * watcher waits for the position to match and then raises the global counter.
 */
#include "src/shell/demo/waypoint_walker.h"

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/framework/variables.h"
#include "src/shell/foundation/foundation.h"
#include "src/shell/foundation/input_actions_probe.h"

namespace game {

void WaypointWalker::OnTick() {
  if (InputActionsProbe::input().ActionDown("InteractionA")) GoTo(next_);
}

void WaypointWalker::GoTo(int index) {
  if (_waypoints.empty()) {
    engine::Log::Error(fmt::format("'{}': WaypointWalker has no waypoints.", object().Path()));
    return;
  }
  const int count = int(_waypoints.size());
  // Adding count before the second remainder handles negatives: with 3 waypoints, -1 becomes 2 and
  // 3 becomes 0.
  index = ((index % count) + count) % count;
  engine::Transform* target = _waypoints[size_t(index)].get();
  if (!target) {
    engine::Log::Error(fmt::format("'{}': waypoint {} is missing.", object().Path(), index));
    return;
  }
  // Advanced only after the target is found, so a failed call leaves next_ unchanged.
  next_ = (index + 1) % count;
  engine::Log::Info(fmt::format("Walking to {}.", target->object().name));
  SceneObjectExtensions::LerpTo(object(), target->position(), _duration);
  // Ends the watcher of an interrupted walk, so it cannot count an arrival later.
  StopAllSequences();
  StartSequence(WatchArrival(target->position()));
}

engine::Sequence WaypointWalker::WatchArrival(engine::Vector3 target) {
  // The exact comparison relies on _LerpTo finishing by setting the target itself.
  co_await engine::WaitUntil([this, target] { return transform().position() == target; });
  auto& vars = framework::Variables::Current();
  vars.SetGlobalInt(_arrivalsVariable, vars.GetGlobalInt(_arrivalsVariable) + 1);
  engine::Log::Info(fmt::format("Arrived at ({:.1f}, {:.1f}).", target.x, target.y));
}

VQ_COMPONENT(WaypointWalker) {
  t.Field("_waypoints", &WaypointWalker::_waypoints);
  t.Field("_duration", &WaypointWalker::_duration);
  t.Field("_arrivalsVariable", &WaypointWalker::_arrivalsVariable);
  t.Operation("GoTo", &WaypointWalker::GoTo);
  t.Writes(engine::GlobalVariableIn("_arrivalsVariable"), "counts the arrivals");
}

}  // namespace game
