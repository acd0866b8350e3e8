#pragma once
// Hotspots: things in a scene the player can use. Using one runs its use
// interaction: a scene action list, a shared action-list asset, or both
// (the scene list first).

#include <string>

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/framework/action_list.h"

namespace framework {

class Hotspot : public engine::Component {
 public:
  // authored
  std::string hotspotName;                       // what the hotspot is called on screen
  engine::Ref<ActionList> useInteraction;        // scene list run on use
  engine::Ref<ActionListAsset> useInteractionAsset;  // shared list run on use

  bool HasUseInteraction() const { return useInteraction.get() || useInteractionAsset.get(); }
  // Runs the use interaction. Without one: an information line, nothing runs.
  void RunUseInteraction();
};

}  // namespace framework
