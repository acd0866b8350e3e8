/*
 * Opens an in-game menu by cloning an authored pattern, and locks the player's controls while a
 * menu is enabled. The opener pauses the game if asked, then activates the clone, whose enable
 * raises the shared open count, sets the global menu flag and freezes the controls. Closing
 * destroys the clone; its disable clears the flag, and the controls come free a frame later. The
 * opener watches for that closing and takes back only a pause it made itself. Two smaller
 * components run an action list and show the menu variant that a global variable selects.
 */
#include "src/shell/ingame_menu.h"

#include <utility>

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/framework/game_state.h"
#include "platform/framework/player_input.h"
#include "platform/framework/variables.h"
#include "src/shell/foundation/foundation.h"
#include "src/shell/foundation/input_actions_probe.h"

namespace game {

using engine::Log;
using engine::SceneObject;

namespace {

void RaiseIfHeard(engine::Event<>& event) {
  if (event.Count() > 0) event.Raise();
}

}  // namespace

// ---------------------------------------------------------------- IngameMenu

int IngameMenu::_openCount = 0;

// _openCount is static and outlives any scene, hence the engine reset hook. The bool exists only
// to register it during static initialisation.
[[maybe_unused]] static const bool kIngameMenuReset = [] {
  engine::Engine::AddResetHook([] { IngameMenu::ResetForTests(); });
  return true;
}();

void IngameMenu::OnEnable() {
  ++_openCount;
  framework::Variables::Current().SetGlobalBoolAtPosition(MENU_OPEN_POSITION, true);
  // Raised here only when the framework is not paused: its pause and unpause raise them.
  raisedPaused_ = !framework::StateHandler::Current().IsPaused();
  if (raisedPaused_) RaiseIfHeard(framework::Events::Current().gamePaused);
  framework::PlayerControls& controls = framework::PlayerControls::Current();
  controls.leftLocked = true;
  controls.rightLocked = true;
  controls.frozen = true;
}

void IngameMenu::OnTick() {
  if (InputActionsProbe::input().ActionDown(CLOSE_ACTION)) SceneObjectExtensions::Destroy(object());
}

void IngameMenu::OnDisable() {
  // Kept from going below zero: at -1, the next menu to open would bring the count to 0 and look
  // closed to _ReleaseControls.
  if (_openCount > 0) --_openCount;
  // Free, so it outlives the menu object it is started from.
  engine::Engine::Current().scheduler().StartFree(_ReleaseControls());
  // Raised only if this menu raised the matching pause event; the exchange clears the mark so it
  // cannot be raised twice.
  if (std::exchange(raisedPaused_, false)) RaiseIfHeard(framework::Events::Current().gameUnpaused);
  framework::Variables::Current().SetGlobalBoolAtPosition(MENU_OPEN_POSITION, false);
}

engine::Sequence IngameMenu::_ReleaseControls() {
  co_await engine::NextFrame();
  // The count is read after the wait, not before: closing takes it from 1 to 0, and a menu enabled
  // within that frame brings it back to 1.
  if (_openCount > 0) co_return;  // reopened meanwhile: its locks stay
  framework::PlayerControls& controls = framework::PlayerControls::Current();
  controls.leftLocked = false;
  controls.rightLocked = false;
  controls.frozen = false;
}

// ---------------------------------------------------------- IngameMenuOpener

SceneObject* IngameMenuOpener::openMenu() const {
  // A menu that awaits destruction or is switched off counts as closed, even while the reference
  // still resolves.
  SceneObject* o = open_.get();
  return o && !o->IsDestroyPending() && o->activeInHierarchy() ? o : nullptr;
}

bool IngameMenuOpener::CanOpen() const {
  // The open count spans the whole class, so a menu opened by another opener blocks this one too.
  return !IsOpen() && IngameMenu::OpenCount() == 0 && framework::StateHandler::Current().IsNormal();
}

void IngameMenuOpener::Open() {
  if (!CanOpen()) return;
  SceneObject* pattern = _menu.get();
  if (!pattern) {
    Log::Error(fmt::format("'{}': IngameMenuOpener has no menu to open.", object().Path()));
    return;
  }
  SceneObject* copy = engine::Engine::Current().Clone(*pattern, &object(), false);
  if (!copy) return;
  open_ = copy;
  // Paused first: the framework's pause raises game-paused, so the menu coming
  // on does not raise it a second time.
  framework::StateHandler& state = framework::StateHandler::Current();
  // pausedGame_ is set only when this opener does the pausing; a game that was already paused
  // stays paused after the menu closes.
  if (_pausesGame && !state.IsPaused()) {
    pausedGame_ = true;
    state.Pause();
  }
  copy->SetActive(true);
}

void IngameMenuOpener::Close() {
  if (SceneObject* o = openMenu()) SceneObjectExtensions::Destroy(*o);
}

void IngameMenuOpener::OnCreate() {
  if (!_menu) Log::Error(fmt::format("'{}': IngameMenuOpener has no menu to open.", object().Path()));
}

void IngameMenuOpener::OnTick() {
  // Released before the key is read, because CanOpen needs the normal state and a pause left by a
  // closed menu would block it. An unset _menu was reported at creation, so key presses do not
  // repeat the error.
  ReleasePauseIfClosed();
  if (InputActionsProbe::input().ActionDown(IngameMenu::CLOSE_ACTION) && _menu) Open();
}

// Also late, so a menu closed during the frame's ticks resumes the game in the same frame.
void IngameMenuOpener::OnLateTick() { ReleasePauseIfClosed(); }

// A disabled opener stops ticking and would no longer notice the menu closing, so the pause is
// given back here.
void IngameMenuOpener::OnDisable() { ReleasePause(); }

void IngameMenuOpener::ReleasePauseIfClosed() {
  if (pausedGame_ && !IsOpen()) ReleasePause();
}

void IngameMenuOpener::ReleasePause() {
  if (!pausedGame_) return;
  // Cleared before Unpause, so a listener that leads back here finds nothing to release. The state
  // is checked as well, since other code may have ended the pause already.
  pausedGame_ = false;
  framework::StateHandler& state = framework::StateHandler::Current();
  if (state.IsPaused()) state.Unpause();
}

// ---------------------------------------------------- IngameMenu_BackToTitle

void IngameMenu_BackToTitle::Execute() {
  if (framework::ActionListAsset* list = _backToTitleAL.get())
    list->Run();
  else
    Log::Error(fmt::format("'{}': IngameMenu_BackToTitle has no action list.", object().Path()));
}

// --------------------------------------------------------------- MenuSetterV2

void MenuSetterV2::OnFirstTick() {
  const int v = framework::Variables::Current().GetGlobalInt(VARIANT_VARIABLE);
  // The range is tested before indexing: with 3 menus, 0 to 2 are accepted, while -1, 3 or an
  // empty slot gives null and the error below. The other variants are not switched off.
  SceneObject* variant = v >= 0 && size_t(v) < _Menus.size() ? _Menus[size_t(v)].get() : nullptr;
  if (variant)
    variant->SetActive(true);
  else
    Log::Error(fmt::format("'{}': MenuSetterV2 has no menu variant {}.", object().Path(), v));
}

// --------------------------------------------------------------- registration

VQ_COMPONENT(IngameMenu) {}

VQ_COMPONENT(IngameMenuOpener) {
  t.Field("_menu", &IngameMenuOpener::_menu);
  t.Field("_pausesGame", &IngameMenuOpener::_pausesGame);
  t.Operation("Open", &IngameMenuOpener::Open);
  t.Operation("Close", &IngameMenuOpener::Close);
}

VQ_COMPONENT(IngameMenu_BackToTitle) {
  t.Field("_backToTitleAL", &IngameMenu_BackToTitle::_backToTitleAL);
  t.Operation("Execute", &IngameMenu_BackToTitle::Execute);
}

VQ_COMPONENT(MenuSetterV2) { t.Field("_Menus", &MenuSetterV2::_Menus); }

VQ_COMPONENT(MenuButtonHandler) {}

}  // namespace game
