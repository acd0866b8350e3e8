/*
 * Appends entries to named lists, stamping each with the engine's frame and its position within
 * that frame. A list is created on its first entry; once full it stays as it is and the surplus is
 * counted by name.
 */
#include "platform/engine/core/run_record.h"

namespace engine {

RunRecord* RunRecord::Active() {
  Engine* e = Engine::TryCurrent();
  return e ? e->FindService<RunRecord>() : nullptr;
}

void RunRecord::Add(std::string_view list, nlohmann::json entry) {
  auto it = lists_.find(list);
  if (it == lists_.end()) it = lists_.emplace(std::string(list), List{}).first;
  List& l = it->second;
  const int64_t frame = engine_.frameCount();
  if (l.frame != frame) {
    l.frame = frame;
    l.order = 0;
  }
  const int order = l.order++;
  if (l.entries.size() >= kMaxEntries) {
    ++dropped_[it->first];
    return;
  }
  nlohmann::json e = {{"frame", frame}, {"order", order}};
  // Keys in `entry` win over the stamped "frame" and "order".
  e.update(entry);
  l.entries.push_back(std::move(e));
}

nlohmann::json RunRecord::Lists() const {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [name, list] : lists_) out[name] = list.entries;
  return out;
}

}  // namespace engine
