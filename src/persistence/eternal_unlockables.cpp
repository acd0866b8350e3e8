/*
 * Brings the extras display in line with the unlock variables. The first tick walks the nine
 * entries once, using the entry number to find the variable, the mark and the extra that belong
 * together. A variable that changes later has no effect on this component.
 */
#include "src/persistence/eternal_unlockables.h"

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_object.h"
#include "platform/framework/variables.h"
#include "src/persistence/preference_store.h"

namespace game {

// Gives the separately named fields an order the loop can index. Position 0 is entry 1, and the
// order must match Extras and the variable ids, or a mark would turn green for the wrong extra.
std::array<engine::Ref<engine::SpriteRenderer>*, EternalUnlockables::ENTRY_COUNT> EternalUnlockables::Marks() {
  return {&s1, &s2, &s3, &s4, &s5, &s6, &s7, &s8, &s9};
}

std::array<engine::Ref<engine::SpriteRenderer>*, EternalUnlockables::ENTRY_COUNT> EternalUnlockables::Extras() {
  return {&k1, &k2, &k3, &k4, &k5, &k6, &k7, &k8, &k9};
}

void EternalUnlockables::OnFirstTick() {
  framework::Variables& variables = framework::Variables::Current();
  const auto marks = Marks();
  const auto extras = Extras();
  for (int i = 1; i <= ENTRY_COUNT; ++i) {
    // Entry numbers start at 1, so entry 1 gives 59 - 1 + 1 = 59 and entry 9 gives 67. The arrays
    // start at 0, hence the i - 1 below.
    const int id = SettingsVariables::FIRST_UNLOCKED_EXTRA - 1 + i;
    if (variables.GetGlobalInt(id) != 1) continue;  // keeps its authored look
    // Mark and extra are handled independently: a missing one is logged by its field name, and the
    // other is still updated.
    if (engine::SpriteRenderer* mark = marks[size_t(i - 1)]->get())
      mark->sprite = greensprite;
    else
      engine::Log::Info(fmt::format("'{}': EternalUnlockables has no mark s{}.", object().Path(), i));
    if (engine::SpriteRenderer* extra = extras[size_t(i - 1)]->get())
      extra->SetEnabled(true);
    else
      engine::Log::Info(fmt::format("'{}': EternalUnlockables has no extra k{}.", object().Path(), i));
  }
}

VQ_COMPONENT(EternalUnlockables) {
  t.Field("s1", &EternalUnlockables::s1);
  t.Field("s2", &EternalUnlockables::s2);
  t.Field("s3", &EternalUnlockables::s3);
  t.Field("s4", &EternalUnlockables::s4);
  t.Field("s5", &EternalUnlockables::s5);
  t.Field("s6", &EternalUnlockables::s6);
  t.Field("s7", &EternalUnlockables::s7);
  t.Field("s8", &EternalUnlockables::s8);
  t.Field("s9", &EternalUnlockables::s9);
  t.Field("k1", &EternalUnlockables::k1);
  t.Field("k2", &EternalUnlockables::k2);
  t.Field("k3", &EternalUnlockables::k3);
  t.Field("k4", &EternalUnlockables::k4);
  t.Field("k5", &EternalUnlockables::k5);
  t.Field("k6", &EternalUnlockables::k6);
  t.Field("k7", &EternalUnlockables::k7);
  t.Field("k8", &EternalUnlockables::k8);
  t.Field("k9", &EternalUnlockables::k9);
  t.Field("h1", &EternalUnlockables::h1);
  t.Field("h2", &EternalUnlockables::h2);
  t.Field("h3", &EternalUnlockables::h3);
  t.Field("h4", &EternalUnlockables::h4);
  t.Field("h5", &EternalUnlockables::h5);
  t.Field("h6", &EternalUnlockables::h6);
  t.Field("h7", &EternalUnlockables::h7);
  t.Field("h8", &EternalUnlockables::h8);
  t.Field("h9", &EternalUnlockables::h9);
  t.Field("greensprite", &EternalUnlockables::greensprite);
}

}  // namespace game
