/*
 * Turns menus on and off, at once or with a fade, and keeps the game's pause and dialogue state in
 * step. TurnOn and TurnOff set the state, show or hide the interface object, then call
 * Menus::Changed, which works out pause and options afresh from the menus that are on. During a
 * fade nothing is updated per frame: alpha is computed from the real clock, and a scheduler
 * sequence calls Finish at the end. Show looks up or instantiates the interface object, and runs
 * again after a scene load.
 */
#include "platform/framework/menus.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/core/log.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/builtin_actions.h"
#include "platform/framework/game_state.h"

namespace framework {

using engine::Log;

namespace {

double Now() { return engine::Engine::Current().realTime(); }

}  // namespace

// ---------------------------------------------------------------------- Menu

Menu::~Menu() { StopFade(); }

float Menu::alpha() const {
  // A fade length of 0 counts as complete, which also avoids dividing by it. The clamp holds the
  // final value between the end of the fade and the call of Finish.
  const float progress =
      fadeSeconds_ > 0.f ? float(std::clamp((Now() - fadeStart_) / double(fadeSeconds_), 0.0, 1.0)) : 1.f;
  switch (state_) {
    case State::Off: return 0.f;
    case State::On: return 1.f;
    case State::FadingIn: return progress;
    case State::FadingOut: return 1.f - progress;
  }
  return 0.f;
}

void Menu::BeginFade(State to, float seconds) {
  // Turning round mid-fade goes on from the alpha reached.
  const float from = alpha();
  // The start is moved back by the part already done, so alpha must be read before the state and
  // times change. Fading in at alpha 0.25 and turned off over 2 seconds: done is 0.75, the start
  // lies 1.5 seconds back, alpha goes on from 0.25 and 0.5 seconds remain.
  const float done = to == State::FadingIn ? from : 1.f - from;
  state_ = to;
  fadeSeconds_ = seconds;
  fadeStart_ = Now() - double(done) * double(seconds);
  // The earlier sequence has to go first, or it would call Finish at the old end time and cut the
  // new fade short.
  StopFade();
  fade_ = engine::Engine::Current().scheduler().StartTied(FadeEnds(), id());
}

engine::Sequence Menu::FadeEnds() {
  const engine::Scheduler& scheduler = engine::Engine::Current().scheduler();
  const double end = fadeStart_ + double(fadeSeconds_);
  if (scheduler.RealTime() + engine::kSequenceTimeEpsilon < end) co_await engine::WaitRealSeconds(end - scheduler.RealTime());
  co_await engine::EndOfFrame();
  Finish();
}

void Menu::StopFade() {
  if (!fade_) return;
  // The destructor comes here too, possibly with no engine current; then only the handle is
  // cleared.
  if (engine::Engine* e = engine::Engine::TryCurrent()) e->scheduler().Stop(fade_);
  fade_ = {};
}

void Menu::Finish() {
  StopFade();
  if (state_ == State::FadingIn) state_ = State::On;
  if (state_ == State::FadingOut) {
    state_ = State::Off;
    Hide();
  }
}

void Menu::TurnOn(float seconds) {
  if (state_ == State::On) return;
  if (state_ == State::FadingIn) {
    // A length of zero, below zero or NaN completes the running fade now; a positive one leaves it
    // at its own pace. Changed is not needed, since IsOn is already true while fading in.
    if (!(seconds > 0.f)) Finish();
    return;
  }
  // Read before the state changes. A menu turned round from fading out still has its object shown,
  // so Show is skipped.
  const bool wasOff = state_ == State::Off;
  if (seconds > 0.f) {
    BeginFade(State::FadingIn, seconds);
  } else {
    StopFade();
    state_ = State::On;
  }
  // Show comes after the state change because ApplyElement does nothing while the menu is off.
  if (wasOff) Show();
  Menus::Current().Changed();
}

void Menu::TurnOff(float seconds) {
  if (state_ == State::Off) return;
  if (state_ == State::FadingOut) {
    if (!(seconds > 0.f)) Finish();
    return;
  }
  if (seconds > 0.f) {
    // The interface object stays active through the fade; Finish hides it.
    BeginFade(State::FadingOut, seconds);
  } else {
    StopFade();
    state_ = State::Off;
    Hide();
  }
  // IsOn is already false when a fade out starts, so a pause the menus began can end here, not at
  // the end of the fade.
  Menus::Current().Changed();
}

MenuElement* Menu::GetElement(std::string_view elementName) {
  for (MenuElement& e : elements)
    if (e.name == elementName) return &e;
  return nullptr;
}

bool Menu::SetElementVisibility(std::string_view elementName, bool visible) {
  MenuElement* e = GetElement(elementName);
  if (!e) {
    Log::Error(fmt::format("Menu '{}' has no element '{}'.", name, elementName));
    return false;
  }
  e->isVisible = visible;
  ApplyElement(*e);
  return true;
}

bool Menu::SetElementPosition(std::string_view elementName, const engine::Vector2& position) {
  MenuElement* e = GetElement(elementName);
  if (!e) {
    Log::Error(fmt::format("Menu '{}' has no element '{}'.", name, elementName));
    return false;
  }
  e->position = position;
  ApplyElement(*e);
  return true;
}

void Menu::SetSource(MenuSource newSource) {
  if (newSource == source) return;
  // The old source is hidden before the switch; Show then tests the new one and does nothing for a
  // Drawn menu.
  const bool shown = IsEnabled();
  if (shown) Hide();
  source = newSource;
  if (shown) Show();
}

void Menu::Recalculate() {
  ++recalculations_;
  if (IsEnabled())
    for (const MenuElement& e : elements) ApplyElement(e);
}

void Menu::Show() {
  if (source != MenuSource::Interface || interfaceObject.empty()) return;
  // The object of an earlier showing is tried first, then a scene object by name, then a new copy
  // of the template, so showing a menu again does not pile up copies.
  engine::SceneObject* o = instance_.get();
  if (!o) o = FindSceneObject(interfaceObject);
  engine::Engine& engine = engine::Engine::Current();
  if (!o)
    if (const auto* t = engine.FindAsset<engine::Template>(interfaceObject)) o = engine.Instantiate(*t);
  if (!o) {
    Log::Error(fmt::format("Menu '{}': no interface object or template '{}'.", name, interfaceObject));
    return;
  }
  instance_ = o;
  o->SetActive(true);
  for (const MenuElement& e : elements) ApplyElement(e);
}

void Menu::Hide() {
  if (engine::SceneObject* o = instance_.get()) o->SetActive(false);
}

void Menu::ApplyElement(const MenuElement& element) const {
  engine::SceneObject* o = instance_.get();
  if (source != MenuSource::Interface || !o || IsOff()) return;
  engine::Transform* t = o->transform().Find(element.name);
  if (!t) return;
  t->object().SetActive(element.isVisible);
  if (!element.position) return;
  if (auto* rect = t->object().GetComponent<engine::RectTransform>())
    rect->SetAnchoredPosition(*element.position);
  else
    t->localPosition = engine::Vector3(element.position->x, element.position->y, t->localPosition.z);
}

// --------------------------------------------------------------------- Menus

Menus::Menus(engine::Engine& engine) : engine_(engine) {
  loadedToken_ = engine_.sceneLoaded.Subscribe([this](const std::string&) { OnSceneLoaded(); });
}

Menus::~Menus() { engine_.sceneLoaded.Unsubscribe(loadedToken_); }

Menus& Menus::Current() { return engine::Engine::Current().Service<Menus>(); }

Menu* Menus::Find(std::string_view name) {
  engine::Engine* e = engine::Engine::TryCurrent();
  return e ? e->FindAsset<Menu>(name) : nullptr;
}

MenuElement* Menus::FindElement(std::string_view menu, std::string_view element) {
  Menu* m = Find(menu);
  return m ? m->GetElement(element) : nullptr;
}

std::vector<Menu*> Menus::All() const {
  std::vector<Menu*> out;
  for (const auto& [name, asset] : engine_.assets())
    if (auto* m = dynamic_cast<Menu*>(asset.get())) out.push_back(m);
  return out;
}

void Menus::RecalculateAll() {
  for (Menu* m : All()) m->Recalculate();
}

void Menus::TurnOnAppearing(MenuAppearType type) {
  for (Menu* m : All())
    if (m->appearType == type) m->TurnOn();
}

void Menus::TurnOffAppearing(MenuAppearType type) {
  for (Menu* m : All())
    if (m->appearType == type) m->TurnOff();
}

void Menus::Changed() {
  // Recomputed from all menus, so closing one pausing menu keeps the pause while another is still
  // on.
  bool pause = false, options = false;
  for (const Menu* m : All())
    if (m->IsOn()) {
      pause = pause || m->pausesGame;
      options = options || m->dialogOptions;
    }
  StateHandler& state = engine_.Service<StateHandler>();
  state.SetDialogOptionsShown(options);
  // Only a pause the menus began is ended by them.
  if (pause && !pausedByMenus_ && !state.IsPaused()) {
    // If the game was already paused by something else, this flag stays false and closing the menu
    // leaves that pause alone.
    pausedByMenus_ = true;
    state.Pause();
  } else if (!pause && pausedByMenus_) {
    pausedByMenus_ = false;
    state.Unpause();
  }
}

void Menus::OnSceneLoaded() {
  // The interface objects of shown menus went with the old scene; show them in the new one.
  for (Menu* m : All())
    if (m->IsEnabled() && m->source == MenuSource::Interface) m->Show();
}

// ---------------------------------------------------------------- registration

VQ_ASSET(Menu) {
  t.Field("source", &Menu::source);
  t.Field("interfaceObject", &Menu::interfaceObject);
  t.Field("appearType", &Menu::appearType);
  t.Field("pausesGame", &Menu::pausesGame);
  t.Field("dialogOptions", &Menu::dialogOptions);
  t.Field("fadeSeconds", &Menu::fadeSeconds);
  t.Field("elements", &Menu::elements);
}

}  // namespace framework

VQ_RECORD_FIELDS(framework::MenuElement) {
  r.Field("name", &framework::MenuElement::name);
  r.Field("isVisible", &framework::MenuElement::isVisible);
  r.Field("position", &framework::MenuElement::position);
}
