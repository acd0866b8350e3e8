/*
 * Runs the main menu's buttons, picks its background and keeps one of its elements selected. The
 * Continue button shows itself by whether an autosave exists, and LastSelectedUI reads that result
 * by searching for active buttons by name. Its tick first refreshes its candidates, then either
 * restores a lost selection from _lastselect or records the present one there. _lastselect is thus
 * both the memory and the next choice, and the bound operations steer the selection by writing it
 * or by raising fui.
 */
#include "src/shell/foundation/foundation.h"
#include "src/shell/main_menu.h"

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/framework/menus.h"
#include "platform/framework/options.h"
#include "platform/framework/save_system.h"
#include "platform/framework/variables.h"

namespace game {

using engine::Engine;
using engine::EventSystem;
using engine::Log;
using engine::SceneObject;

namespace {

constexpr const char* kMainMenu = "MainMenu";  // the framework menu
constexpr const char* kContinueButton = "B_Continue";
constexpr const char* kNewGameButton = "B_NewGame";
constexpr const char* kBackButton = "Back";
constexpr const char* kEventSystemObject = "EventSystem";

}  // namespace

// --------------------------------------------------------- MainMenu_NewGame

void MainMenu_NewGame::Execute() {
  // With the event system off, LastSelectedUI::KeepSelection finds no current one and stops
  // putting the selection back.
  if (EventSystem* events = EventSystem::current()) events->SetEnabled(false);
  if (framework::ActionListAsset* list = _actionListAsset.get())
    list->Run();
  else
    ReportMissing("action list asset");
}

// -------------------------------------------------------- MainMenu_Continue

void MainMenu_Continue::OnFirstTick() {
  // Decided once, on the first tick: a save made later doesn't bring the button back by itself.
  // When switched off, the object is no longer found by name.
  object().SetActive(framework::SaveStore::Current().HasSave(framework::SaveStore::kAutosaveID));
}

void MainMenu_Continue::Execute() { framework::SaveStore::Current().LoadAutosave(); }

// --------------------------------------------------------- MainMenuBGSetter

void MainMenuBGSetter::OnCreate() {
  // An image on the same object replaces the authored reference; without one the authored
  // reference stays.
  if (auto* own = object().GetComponent<engine::Image>()) _image = own;
}

void MainMenuBGSetter::OnFirstTick() {
  // The value is an index into _images. With three images 0 to 2 are valid; 3 or -1 logs an error
  // and leaves the sprite as it was.
  const int v = framework::Variables::Current().GetGlobalIntAtPosition(kBackgroundPosition);
  if (v < 0 || v >= int(_images.size())) {
    Log::Error(fmt::format("'{}': MainMenuBGSetter has no background {} (it has {}).", object().Path(), v,
                           _images.size()));
    return;
  }
  if (engine::Image* image = _image.get())
    image->sprite = _images[size_t(v)];
  else
    ReportMissing("image");
}

// ----------------------------------------------------------------- ExitGame

void ExitGame::ApplicationQuit() { Engine::Current().Quit(); }

// ----------------------------------------------------------- LastSelectedUI

void LastSelectedUI::OnFirstTick() {
  // Needs a selection already set at this point; otherwise the delayed select isn't started and
  // KeepSelection alone gives the focus.
  if (_lastselect) StartSequence(SelectLater());
}

// The order matters: the buttons are looked up before KeepSelection, so an empty selection is
// filled with this frame's choice. The fui step comes last and overrides both, selecting the Back
// button on each tick while the flag is set; nothing in this class clears it.
void LastSelectedUI::OnTick() {
  ShowCheatText();
  if (Engine::Current().ActiveSceneName() == kMainMenuScene) FindMainMenuButtons();
  KeepSelection();
  if (!fui) return;
  _lastselect = Engine::Current().Find(kBackButton);
  if (EventSystem* events = EventSystem::current()) events->SetSelected(_lastselect.get());
}

// Takes effect through KeepSelection, and only if nothing is selected by then; otherwise the
// present selection overwrites _lastselect. RememberContinue works the same way.
void LastSelectedUI::FindFallBack() { _lastselect = _fallback; }
void LastSelectedUI::RememberContinue() { _lastselect = _continue; }
void LastSelectedUI::FixLoadMenu() { fui = true; }

// Runs in whatever scene is active. The cursor setting is written only while the menu is shown,
// and is left as it stands when the menu goes.
void LastSelectedUI::ShowCheatText() const {
  const framework::Menu* menu = framework::Menus::Find(kMainMenu);
  const bool shown = menu && menu->IsEnabled();
  if (SceneObject* hint = cheattext.get()) hint->SetActive(shown);
  if (shown) framework::Settings::Current().cursorDisplay = framework::CursorDisplay::Never;
}

void LastSelectedUI::FindMainMenuButtons() {
  const Engine& engine = Engine::Current();
  SceneObject* continueButton = engine.Find(kContinueButton);  // active objects only: absent without a save
  _continue = continueButton;
  _fallback = engine.Find(kNewGameButton);
  // Without a Continue button, a choice FindFallBack made stays while its button is shown.
  SceneObject* last = _lastselect.get();
  // With a Continue button this resets _lastselect on each tick, and KeepSelection then replaces
  // it with the present selection if there is one. So Continue is chosen when the selection is
  // lost. Without that button, an empty or hidden _lastselect becomes null.
  if (continueButton || !last || !last->activeInHierarchy()) _lastselect = continueButton;
}

// Copies in one direction per tick: from _lastselect to an empty selection, or from the selection
// to _lastselect. A click that clears the selection is therefore undone at the next tick.
void LastSelectedUI::KeepSelection() {
  EventSystem* events = EventSystem::current();
  if (!events) return;  // switched off (New game) or none: nothing takes a selection
  if (!events->selected())
    events->SetSelected(_lastselect.get());
  else
    _lastselect = events->selected();
}

// Finds the event system by object name instead of through current(). _lastselect is read after
// the wait, so the element selected is the latest one, not the one set when the sequence began.
engine::Sequence LastSelectedUI::SelectLater() {
  co_await engine::WaitSeconds(kFirstSelectDelay);
  SceneObject* holder = Engine::Current().Find(kEventSystemObject);
  EventSystem* events = holder ? holder->GetComponent<EventSystem>() : nullptr;
  if (!events) {
    Log::Error(fmt::format("'{}': LastSelectedUI found no event system on '{}'.", object().Path(), kEventSystemObject));
    co_return;
  }
  events->SetSelected(_lastselect.get());
}

// ------------------------------------------------------------ registration

VQ_COMPONENT(MainMenu_NewGame) {
  t.Field("_actionListAsset", &MainMenu_NewGame::_actionListAsset);
  t.Operation("Execute", &MainMenu_NewGame::Execute);
}

VQ_COMPONENT(MainMenu_Continue) { t.Operation("Execute", &MainMenu_Continue::Execute); }

VQ_COMPONENT(MainMenuBGSetter) {
  t.Field("_images", &MainMenuBGSetter::_images);
  t.Field("_image", &MainMenuBGSetter::_image);
}

VQ_COMPONENT(ExitGame) { t.Operation("ApplicationQuit", &ExitGame::ApplicationQuit); }

VQ_COMPONENT(Continue) {}

// _lastselect is registered as a field as well as being written by the ticks: an authored value is
// what lets OnFirstTick start the delayed select.
VQ_COMPONENT(LastSelectedUI) {
  t.Field("_lastselect", &LastSelectedUI::_lastselect);
  t.Field("_fallback", &LastSelectedUI::_fallback);
  t.Field("_continue", &LastSelectedUI::_continue);
  t.Field("fui", &LastSelectedUI::fui);
  t.Field("cheattext", &LastSelectedUI::cheattext);
  t.Operation("FindFallBack", &LastSelectedUI::FindFallBack);
  t.Operation("RememberContinue", &LastSelectedUI::RememberContinue);
  t.Operation("FixLoadMenu", &LastSelectedUI::FixLoadMenu);
}

}  // namespace game
