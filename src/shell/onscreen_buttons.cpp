/*
 * Keeps on-screen buttons in step with the active scene, the game state or a saved preference. The
 * touch buttons collect two images at creation, apply their scene rule at once and after each
 * scene load, then decide again every frame. They hide by disabling components through Switch,
 * which passes over missing parts and leaves the object itself active. The extras button works
 * differently: it chooses between Unlock and Lock at its first tick, and only Unlock connects a
 * press to the action list.
 */
#include "src/shell/onscreen_buttons.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/game_state.h"
#include "src/persistence/preference_store.h"

namespace game {

using engine::Log;

namespace {

void Switch(engine::Component* part, bool on) {
  if (part) part->SetEnabled(on);
}

}  // namespace

// --------------------------------------------------------- TouchButtonImages

void TouchButtonImages::OnCreate() {
  // A lookup that finds nothing leaves the reference as it was, so an image authored into the
  // field still serves.
  if (engine::Image* own = object().GetComponent<engine::Image>()) _image = own;
  if (engine::Transform* first = transform().GetChild(0))
    if (engine::Image* child = first->object().GetComponent<engine::Image>()) _childImage = child;
  // Worth a log line but no stop, since Show skips whichever image is missing. With both missing,
  // the line names only the own image.
  if (!_image || !_childImage)
    Log::Info(fmt::format("'{}': {} has no {} image.", object().Path(), TypeName(), !_image ? "own" : "child"));
  ApplySceneRule();
  // Held by reference: a load never reaches a component that is gone.
  const engine::Ref<TouchButtonImages> self(this);
  // The token lets OnDestroy drop this subscription.
  loadedToken_ = engine::Engine::Current().sceneLoaded.Subscribe([self](const std::string&) {
    if (TouchButtonImages* button = self.get()) button->ApplySceneRule();
  });
}

void TouchButtonImages::OnDestroy() { engine::Engine::Current().sceneLoaded.Unsubscribe(loadedToken_); }

void TouchButtonImages::Show(bool shown) const {
  Switch(_image.get(), shown);
  Switch(_childImage.get(), shown);
}

bool TouchButtonImages::ActiveSceneIsIn(const std::vector<std::string>& scenes) const {
  // Names must match exactly, case included. An empty list matches no scene, so the scene rule
  // then shows the pause button everywhere and the skip button nowhere.
  const std::string& active = engine::Engine::Current().ActiveSceneName();
  return std::find(scenes.begin(), scenes.end(), active) != scenes.end();
}

// ---------------------------------------------------------- TouchPauseButton

void TouchPauseButton::ApplySceneRule() { Show(!ActiveSceneIsIn(_scenesWithoutPauseButton)); }

void TouchPauseButton::OnTick() {
  // The scene rule has already hidden the button here; without this return, normal play would show
  // it again.
  if (ActiveSceneIsIn(_scenesWithoutPauseButton)) return;
  Show(framework::StateHandler::Current().IsNormal());
}

// ----------------------------------------------------------- TouchSkipButton

void TouchSkipButton::ApplySceneRule() { Show(ActiveSceneIsIn(_scenesWithSkipButton)); }

// The scene alone decides: shown in its scenes whatever the game state.
void TouchSkipButton::OnTick() { ApplySceneRule(); }

// ------------------------------------------------------------ FadeBackButton

void FadeBackButton::OnTick() {
  _hide = framework::StateHandler::Current().IsNormal();
  // The parts are looked up afresh each frame and absent ones are skipped, so an object needs only
  // some of the three.
  Switch(object().GetComponent<engine::SpriteRenderer>(), _hide);
  Switch(object().GetComponent<engine::Image>(), _hide);
  Switch(object().GetComponentInChildren<engine::TextLabel>(), _hide);
}

// ---------------------------------------------------------- CinematicsButton

void CinematicsButton::OnFirstTick() {
  // Just the value 1 unlocks; 0 or 2 locks. It is read once, so a preference changed later does
  // not alter this button.
  if (PreferenceStore::GetInt(_targetPref) == 1)
    Unlock();
  else
    Lock();
}

void CinematicsButton::Unlock() {
  // The look changes before the button is sought, so without a button the extra still appears
  // unlocked but gets no click handler.
  SetActive(_playImage, true);
  SetActive(_lockImage, false);
  SetLabel(_unlockedButtonText);
  engine::Transform* holder = transform().GetChild(BUTTON_CHILD);
  engine::Button* button = holder ? holder->object().GetComponent<engine::Button>() : nullptr;
  if (!button) {
    Log::Error(fmt::format("'{}': CinematicsButton has no button on child {}.", object().Path(), BUTTON_CHILD));
    return;
  }
  const engine::Ref<CinematicsButton> self(this);
  button->onClick.AddListener([self] {
    CinematicsButton* me = self.get();
    if (!me) return;
    // Looked up at the press, not when the listener is added, so a player assigned or destroyed in
    // between is handled.
    if (Fw_PlayActionList* player = me->_alPlayer.get())
      player->Interact();
    else
      Log::Error(fmt::format("'{}': CinematicsButton has no action-list player.", me->object().Path()));
  });
}

void CinematicsButton::Lock() {
  SetActive(_playImage, false);
  SetActive(_lockImage, true);
  SetLabel(_lockedButtonText);
}

void CinematicsButton::SetLabel(const std::string& text) const {
  if (engine::TextLabel* label = _buttonText.get())
    label->text = text;
  else
    Log::Info(fmt::format("'{}': CinematicsButton has no label.", object().Path()));
}

void CinematicsButton::SetActive(const engine::Ref<engine::SceneObject>& target, bool active) {
  if (engine::SceneObject* o = target.get()) o->SetActive(active);
}

// --------------------------------------------------------------- registration

VQ_COMPONENT(TouchPauseButton) {
  t.Field("_scenesWithoutPauseButton", &TouchPauseButton::_scenesWithoutPauseButton);
  t.Reads(engine::NamedIn(engine::NeedKind::Scene, "_scenesWithoutPauseButton"));
  t.Field("_image", &TouchPauseButton::_image);
  t.Field("_childImage", &TouchPauseButton::_childImage);
}

VQ_COMPONENT(TouchSkipButton) {
  t.Field("_scenesWithSkipButton", &TouchSkipButton::_scenesWithSkipButton);
  t.Reads(engine::NamedIn(engine::NeedKind::Scene, "_scenesWithSkipButton"));
  t.Field("_image", &TouchSkipButton::_image);
  t.Field("_childImage", &TouchSkipButton::_childImage);
}

// OnTick overwrites the field every frame, so an authored value does not last.
VQ_COMPONENT(FadeBackButton) { t.Field("_hide", &FadeBackButton::_hide); }

VQ_COMPONENT(CinematicsButton) {
  t.Field("_targetPref", &CinematicsButton::_targetPref);
  t.Field("_playImage", &CinematicsButton::_playImage);
  t.Field("_lockImage", &CinematicsButton::_lockImage);
  t.Field("_buttonText", &CinematicsButton::_buttonText);
  t.Field("_lockedButtonText", &CinematicsButton::_lockedButtonText);
  t.Field("_unlockedButtonText", &CinematicsButton::_unlockedButtonText);
  t.Field("_alPlayer", &CinematicsButton::_alPlayer);
}

}  // namespace game
