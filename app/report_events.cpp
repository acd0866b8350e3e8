/*
 * Copies the lists kept by the engine's RunRecord service into the report. KeepEvents requests
 * that service, while AddEvents only looks it up and copes with its absence.
 */
#include "app/report_events.h"

#include "platform/engine/core/engine.h"
#include "platform/engine/core/run_record.h"

namespace app {

void KeepEvents(engine::Engine& engine) { engine.Service<engine::RunRecord>(); }

void AddEvents(nlohmann::json& report, const engine::Engine& engine) {
  const engine::RunRecord* record = engine.FindService<engine::RunRecord>();
  nlohmann::json events = record ? record->Lists() : nlohmann::json::object();
  // Fills in missing lists only; others the record holds stay.
  for (const char* list : kEventLists)
    if (!events.contains(list)) events[list] = nlohmann::json::array();
  report["events"] = std::move(events);
  if (record && !record->Dropped().empty()) report["eventsDropped"] = record->Dropped();
}

}  // namespace app
