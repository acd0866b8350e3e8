#pragma once
// Two small per-scene fixes: the vertical-sync count copied into global
// variable 89, and a framework constant identifier pinned to one number.

#include <cstdint>

#include "platform/engine/core/component.h"
#include "platform/engine/core/sequence.h"
#include "platform/framework/constant_id.h"

namespace game {

// At its first tick stores the engine's vertical-sync count in global
// variable 89 and writes the number to the log.
class SkipToNextScene : public engine::Component {
 public:
  static constexpr int kVSyncVariable = 89;

  void OnFirstTick() override;
};

// Pins the ConstantID of its own object to ARealConstantID: at creation,
// twice at the first tick and once more 0.1 s (game time) later, so it wins
// over whatever assigned another number meanwhile.
class ConstantifieTheConstantID : public engine::Component {
 public:
  static constexpr float kLastPinDelay = 0.1f;  // seconds of game time after the first tick

  engine::Ref<framework::ConstantID> _damnThisId;  // not read
  int32_t ARealConstantID = 252948;                // the identifier to enforce

  void OnCreate() override;
  void OnFirstTick() override;

 private:
  void Pin();
  engine::Sequence PinLater();
};

}  // namespace game
