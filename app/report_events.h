#pragma once
// The report's lists of what happened during the run, in order (sounds
// played, objects created and destroyed, animator state changes, variable
// writes), kept by engine::RunRecord.

#include <nlohmann/json.hpp>

namespace engine {
class Engine;
}

namespace app {

// The lists every report carries under "events" (empty when nothing was kept).
inline constexpr const char* kEventLists[] = {"sounds", "created", "destroyed", "animatorStates", "variableWrites"};

// Starts keeping the lists; before the run starts, so nothing is missed.
void KeepEvents(engine::Engine& engine);
// Adds "events" (and "eventsDropped" when a list was full) to the report.
void AddEvents(nlohmann::json& report, const engine::Engine& engine);

}  // namespace app
