#pragma once
// The extras display: nine entries, each marked and showing its extra when
// the framework global variable of that entry (59 for the first .. 67 for
// the ninth) holds 1. Decided once, at the first tick.

#include <array>

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/hotspots.h"

namespace game {

class EternalUnlockables : public engine::Component {
 public:
  static constexpr int ENTRY_COUNT = 9;

  // the marks, given greensprite when unlocked
  engine::Ref<engine::SpriteRenderer> s1, s2, s3, s4, s5, s6, s7, s8, s9;
  // the extras, shown (renderer switched on) when unlocked
  engine::Ref<engine::SpriteRenderer> k1, k2, k3, k4, k5, k6, k7, k8, k9;
  // the entries' hotspots (authored; nothing here reads them)
  engine::Ref<framework::Hotspot> h1, h2, h3, h4, h5, h6, h7, h8, h9;
  engine::Ref<engine::Sprite> greensprite;  // the mark of an unlocked entry

  void OnFirstTick() override;

 private:
  std::array<engine::Ref<engine::SpriteRenderer>*, ENTRY_COUNT> Marks();
  std::array<engine::Ref<engine::SpriteRenderer>*, ENTRY_COUNT> Extras();
};

}  // namespace game
