/*
 * Copies the vertical-sync count into a framework variable and forces a chosen number onto a
 * ConstantID. The second job sends every attempt through Pin, called at creation, at the first
 * tick and from a short delayed sequence.
 */
#include "src/shell/scene_fixes.h"

#include <string>

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/engine/presentation/screen.h"
#include "platform/engine/core/scene_object.h"
#include "platform/framework/variables.h"

namespace game {

using engine::Log;

// ----------------------------------------------------------- SkipToNextScene

void SkipToNextScene::OnFirstTick() {
  const int count = engine::Screen::vSyncCount();
  framework::Variables::Current().SetGlobalInt(kVSyncVariable, count);
  Log::Info(std::to_string(count));
}

// ------------------------------------------------- ConstantifieTheConstantID

void ConstantifieTheConstantID::OnCreate() { Pin(); }

void ConstantifieTheConstantID::OnFirstTick() {
  Pin();
  Pin();
  StartSequence(PinLater());
}

void ConstantifieTheConstantID::Pin() {
  // Looked up on every call, so a ConstantID added after creation is still caught by a later
  // attempt.
  if (auto* id = object().GetComponent<framework::ConstantID>()) {
    id->constantID = ARealConstantID;
    return;
  }
  // Pin runs several times, hence the once-only report.
  ReportMissingOnce("ConstantID to pin");
}

engine::Sequence ConstantifieTheConstantID::PinLater() {
  co_await engine::WaitSeconds(kLastPinDelay);
  Pin();
}

VQ_COMPONENT(SkipToNextScene) {}

VQ_COMPONENT(ConstantifieTheConstantID) {
  t.Field("_damnThisId", &ConstantifieTheConstantID::_damnThisId);
  t.Field("ARealConstantID", &ConstantifieTheConstantID::ARealConstantID);
}

}  // namespace game
