/*
 * Runs a hotspot's scene list and then its shared asset, and registers the authored fields and the
 * run operation under their names.
 */
#include "platform/framework/hotspots.h"

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_object.h"

namespace framework {

void Hotspot::RunUseInteraction() {
  if (!HasUseInteraction()) {
    engine::Log::Info(fmt::format("'{}': Hotspot has no use interaction.", object().Path()));
    return;
  }
  // Each reference is tested separately, so a hotspot with just one of them still runs it.
  if (ActionList* list = useInteraction.get()) list->Run();
  if (ActionListAsset* asset = useInteractionAsset.get()) asset->Run();
}

VQ_COMPONENT(Hotspot) {
  t.Field("hotspotName", &Hotspot::hotspotName);
  t.Field("useInteraction", &Hotspot::useInteraction);
  t.Field("useInteractionAsset", &Hotspot::useInteractionAsset);
  t.Operation("RunUseInteraction", &Hotspot::RunUseInteraction);
}

}  // namespace framework
