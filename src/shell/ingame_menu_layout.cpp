/*
 * Sets how the dialogue-choice menus are drawn and when they appear, slows game time on request,
 * and switches speech skipping. The first tick picks the keyboard menu's source from one global
 * variable; the frame tick polls another and lowers the engine's time scale step by step, then
 * restores it once the request ends. endonce carries that state between ticks. The layout
 * operations act on the framework's menus and settings, looking the menus up by name at each call.
 */
#include "src/shell/ingame_menu_layout.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/time.h"
#include "platform/framework/game_state.h"
#include "platform/framework/menus.h"
#include "platform/framework/options.h"
#include "platform/framework/player_input.h"
#include "platform/framework/variables.h"

namespace game {

using engine::Log;
using engine::Time;

namespace {

framework::Menu* FindMenuOrLog(const char* name, const engine::Component& who) {
  framework::Menu* menu = framework::Menus::Find(name);
  if (!menu) Log::Error(fmt::format("'{}': {}: there is no menu '{}'.", who.object().Path(), who.TypeName(), name));
  return menu;
}

}  // namespace

// ------------------------------------------------------------ ChangeUILayout

void ChangeUILayout::OnFirstTick() {
  const bool useInterface = framework::Variables::Current().GetGlobalInt(SOURCE_VARIABLE) != 0;
  if (framework::Menu* menu = FindMenuOrLog(KEYBOARD_MENU, *this))
    menu->SetSource(useInterface ? framework::MenuSource::Interface : framework::MenuSource::Drawn);
}

// OnTick calls this before it looks at AllowQuillosMessyCode, so a missing variable is reported
// even with the slow motion disallowed. A text variable counts as not asked, and so does a number
// other than 1.
bool ChangeUILayout::SlowMotionAsked() {
  const framework::Variable* v = framework::Variables::Current().globals().GetVariable(SLOW_MOTION_VARIABLE);
  if (!v) ReportOnce("slow-motion variable", fmt::format("Global variable {} not found.", SLOW_MOTION_VARIABLE));
  return v && v->type != framework::VariableType::Text && v->IntegerValue() == 1;
}

void ChangeUILayout::OnTick() {
  if (SlowMotionAsked() && AllowQuillosMessyCode) {
    const float scale = Time::TimeScale();
    if (scale > _lowestTimeScale) {
      // With scale 1, _speed 0.5 and a delta of 0.02 s the scale becomes 0.99. The delta is game
      // time, so the steps shrink as time slows. The max keeps a large step from making the scale
      // negative.
      Time::SetTimeScale(std::max(0.f, scale - _speed * Time::DeltaTime()));
      endonce = false;  // only a slow-down makes a restore due
    }
    // Leaves even when the floor is reached, so the low scale is held until the request ends.
    return;
  }
  // Without this test each normal tick would force the scale to 1 and undo a time scale set
  // elsewhere.
  if (endonce) return;
  // Exactly 1, at once, also during a pause.
  Time::SetTimeScale(1.f);
  endonce = true;
}

// The two menus are looked up separately: a missing one is logged, and the other menu and the
// setting still change.
void ChangeUILayout::ShowDuringConversations(const char* shown, const char* manual, bool keyboardControl) const {
  if (framework::Menu* m = FindMenuOrLog(shown, *this)) m->appearType = framework::MenuAppearType::DuringConversation;
  if (framework::Menu* m = FindMenuOrLog(manual, *this)) m->appearType = framework::MenuAppearType::Manual;
  framework::Settings::Current().keyboardControlsDialogOptions = keyboardControl;
}

void ChangeUILayout::GamepadMode() { ShowDuringConversations(GAMEPAD_MENU, KEYBOARD_MENU, false); }

void ChangeUILayout::KeyboardMode() { ShowDuringConversations(KEYBOARD_MENU, GAMEPAD_MENU, true); }

// ------------------------------------------------------------------- NonSkip

void NonSkip::NoSkip() { framework::Settings::Current().allowSpeechSkipping = false; }

void NonSkip::YesSkip() { framework::Settings::Current().allowSpeechSkipping = true; }

// --------------------------------------------------------------- registration

VQ_COMPONENT(ChangeUILayout) {
  t.Field("AllowQuillosMessyCode", &ChangeUILayout::AllowQuillosMessyCode);
  t.Field("_lowestTimeScale", &ChangeUILayout::_lowestTimeScale);
  t.Field("_speed", &ChangeUILayout::_speed);
  t.Field("endonce", &ChangeUILayout::endonce);
  t.Operation("GamepadMode", &ChangeUILayout::GamepadMode);
  t.Operation("KeyboardMode", &ChangeUILayout::KeyboardMode);
}

VQ_COMPONENT(NonSkip) {
  t.Operation("NoSkip", &NonSkip::NoSkip);
  t.Operation("YesSkip", &NonSkip::YesSkip);
}

}  // namespace game
