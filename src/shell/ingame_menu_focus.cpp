/*
 * Moves the event system's selection to a menu's element after the menu opens, and sets the cursor
 * and input method around a menu's life. Enabling the focus setter finds an event system and
 * starts a sequence that waits one frame before it selects; the late tick then records what is
 * selected. hasSelected links the two: recording starts once the first focus was given. The cursor
 * part writes the framework's shared settings directly and keeps no earlier values to put back.
 */
#include "src/shell/ingame_menu_focus.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/framework/options.h"

namespace game {

using engine::Log;
using engine::SceneObject;

// ---------------------------------------------------- EventSystemFocusSetter

void EventSystemFocusSetter::OnEnable() {
  if (!_relatedEventSystem) {
    engine::EventSystem* found = engine::EventSystem::current();
    if (!found) found = engine::Engine::Current().FindComponent<engine::EventSystem>();
    _relatedEventSystem = found;
  }
  // Cleared before the sequence starts, so the late tick of the opening frame can't overwrite the
  // remembered element with a selection from before this menu.
  hasSelected = false;
  StartSequence(_SelectNextFrame());
}

engine::Sequence EventSystemFocusSetter::_SelectNextFrame() {
  co_await engine::NextFrame();
  hasSelected = true;
  engine::EventSystem* events = _relatedEventSystem.get();
  if (!events) {
    Log::Info(fmt::format("'{}': EventSystemFocusSetter found no event system.", object().Path()));
    co_return;
  }
  events->SetSelected(FirstFocus());
}

// The remembered element wins without a check that it is active; the activeSelf test applies to
// the authored first choice alone. The result is null when the backup is needed but empty.
SceneObject* EventSystemFocusSetter::FirstFocus() const {
  if (_shouldRememberLastSelectedElement)
    if (SceneObject* remembered = _previouslySelectedElement.get()) return remembered;
  if (SceneObject* first = _selectedElement.get(); first && first->activeSelf()) return first;
  return _backupSelectedElement.get();
}

void EventSystemFocusSetter::OnLateTick() {
  const engine::EventSystem* events = _relatedEventSystem.get();
  SceneObject* selected = events ? events->selected() : nullptr;
  if (!hasSelected || !_shouldRememberLastSelectedElement || !selected) return;
  const bool remembered = std::any_of(_elementsThatShouldBeRemembered.begin(), _elementsThatShouldBeRemembered.end(),
                                      [&](const engine::Ref<SceneObject>& e) { return e.get() == selected; });
  // Focus on an unlisted element resets the memory to the authored first choice: with A listed and
  // B not, focusing A and then B makes the next opening start on _selectedElement.
  _previouslySelectedElement = remembered ? engine::Ref<SceneObject>(selected) : _selectedElement;
}

// --------------------------------------------------- OnDisabledResetControls

void OnDisabledResetControls::OnTick() { framework::Settings::Current().cursorDisplay = framework::CursorDisplay::Always; }

void OnDisabledResetControls::OnDisable() {
  framework::Settings& settings = framework::Settings::Current();
  settings.inputMethod = framework::InputMethod::KeyboardOrController;
  settings.hideLockedCursor = true;
  settings.cursorDisplay = framework::CursorDisplay::Never;
}

// --------------------------------------------------------------- registration

VQ_COMPONENT(EventSystemFocusSetter) {
  t.Field("_selectedElement", &EventSystemFocusSetter::_selectedElement);
  t.Field("_backupSelectedElement", &EventSystemFocusSetter::_backupSelectedElement);
  t.Field("_shouldRememberLastSelectedElement", &EventSystemFocusSetter::_shouldRememberLastSelectedElement);
  t.Field("_elementsThatShouldBeRemembered", &EventSystemFocusSetter::_elementsThatShouldBeRemembered);
  t.Field("_previouslySelectedElement", &EventSystemFocusSetter::_previouslySelectedElement);
  t.Field("_relatedEventSystem", &EventSystemFocusSetter::_relatedEventSystem);
  t.Field("hasSelected", &EventSystemFocusSetter::hasSelected);
}

VQ_COMPONENT(OnDisabledResetControls) {}

}  // namespace game
