/*
 * Runs a scene's item action lists from three input actions. The first tick subscribes to the
 * pause events, whose handlers switch the component itself off and on, and the frame tick reads
 * the input while it is on. The subscriptions last until the component is destroyed, not until it
 * is disabled: a paused component must still hear the unpaused event to come back.
 */
#include "src/shell/ingame_menu_shortcuts.h"

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_object.h"
#include "platform/framework/game_state.h"
#include "platform/framework/variables.h"
#include "src/shell/foundation/input_actions_probe.h"

namespace game {

void FortChooser::OnFirstTick() {
  framework::Events& events = framework::Events::Current();
  // Held by reference: an event never reaches a component that is gone.
  const engine::Ref<FortChooser> self(this);
  pausedToken_ = events.gamePaused.Subscribe([self] {
    if (FortChooser* me = self.get()) me->SetEnabled(false);
  });
  unpausedToken_ = events.gameUnpaused.Subscribe([self] {
    if (FortChooser* me = self.get()) me->SetEnabled(true);
  });
}

void FortChooser::OnDestroy() {
  framework::Events& events = framework::Events::Current();
  events.gamePaused.Unsubscribe(pausedToken_);
  events.gameUnpaused.Unsubscribe(unpausedToken_);
}

void FortChooser::OnTick() {
  ::input::Player& input = InputActionsProbe::input();
  // The three tests are independent, so presses in the same frame are handled one after another,
  // in this order.
  if (input.ActionDown("Item0")) RunOrLog(_teddy, "_teddy");
  if (input.ActionDown("Item1")) RunOrLog(_diary, "_diary");
  // The blocking local is read at the press, so a change to it counts from the next press.
  if (input.ActionDown("Item2") &&
      !framework::Variables::Current().GetLocalBoolAtPosition(COLORING_BOOK_BLOCKED_POSITION))
    RunOrLog(_coloringBook, "_coloringBook");
}

// An empty reference is reported under its field's name, and the tick goes on to the other items.
void FortChooser::RunOrLog(const engine::Ref<framework::ActionList>& list, const char* field) const {
  if (framework::ActionList* l = list.get())
    l->Run();
  else
    ReportMissing(field);
}

VQ_COMPONENT(FortChooser) {
  t.Field("_diary", &FortChooser::_diary);
  t.Field("_teddy", &FortChooser::_teddy);
  t.Field("_coloringBook", &FortChooser::_coloringBook);
}

VQ_COMPONENT(FortBackButton) {}

}  // namespace game
