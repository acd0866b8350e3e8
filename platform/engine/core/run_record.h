#pragma once
// What happened during a run, as lists in the order it happened: sounds
// played, objects made and destroyed while the game ran, animator state
// changes and story-variable writes. A runner asks for it
// (`Engine::Service<RunRecord>()`); without one nothing is kept, and the
// places that report to it pay one look-up.
//
// Each list keeps its first kMaxEntries entries and counts the rest, so a run
// of any length keeps bounded memory. Every entry starts with the frame it
// happened in; writes also carry their order within that frame.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine/core/engine.h"

namespace engine {

class RunRecord : public EngineService {
 public:
  static constexpr size_t kMaxEntries = 100000;

  explicit RunRecord(Engine& engine) : engine_(engine) {}

  // The current engine's record; null when no runner asked for one.
  static RunRecord* Active();

  // Appends `entry` (an object) to `list`, adding "frame" and "order" (how
  // many entries of the list came before it in the same frame).
  void Add(std::string_view list, nlohmann::json entry);

  // {"sounds": [...], "created": [...], ...}: the lists that have entries.
  nlohmann::json Lists() const;
  // {"sounds": 12}: how many entries each full list could not keep.
  const std::map<std::string, uint64_t, std::less<>>& Dropped() const { return dropped_; }

 private:
  Engine& engine_;
  struct List {
    nlohmann::json entries = nlohmann::json::array();
    int64_t frame = -1;
    int order = 0;
  };
  std::map<std::string, List, std::less<>> lists_;
  std::map<std::string, uint64_t, std::less<>> dropped_;
};

}  // namespace engine
