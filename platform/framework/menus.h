#pragma once
// Menus: named assets of the game (or a scene) file's "assets", turned on and
// off by the story and the interface.
//
// A menu's source is either the framework's own drawn menu (Drawn: nothing
// in the scene, only its state and elements) or an interface object
// (Interface: the scene object named `interfaceObject`, or else a copy of the
// template of that name, is switched on while the menu is shown and off
// after; an element's visibility and position go to the child object of the
// same name, when there is one).
//
// States and fades (real seconds, so pause and slow motion never hold them):
//   TurnOn   Off/FadingOut -> FadingIn (-> On when the fade ends), or On at once
//   TurnOff  On/FadingIn   -> FadingOut (-> Off when the fade ends), or Off at once
// IsOn() holds from TurnOn to TurnOff (fading in too), IsOff() only when fully
// off, IsEnabled() whenever it is shown at all (not IsOff()). A fade ends in
// the scheduler's late pass of the frame whose real clock reaches its end: a
// sequence tied to the menu itself waits for it, so the fade goes on across
// scene changes and whatever happens to the interface object; turning round
// or cutting the fade short stops it. A menu that
// pauses the game pauses it while on; one that shows dialogue options makes
// the game state DialogOptions while on.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/asset.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/math.h"

namespace framework {

enum class MenuSource { Drawn, Interface };
// When the framework shows it by itself: never (Manual), while a
// conversation's options are up, or while a line is spoken with subtitles on.
enum class MenuAppearType { Manual, DuringConversation, WhenSpeechPlays };

struct MenuElement {
  std::string name;
  bool isVisible = true;
  std::optional<engine::Vector2> position;  // the menu's units (an interface element's anchored position); unset: as authored
};

class Menu : public engine::Asset {
 public:
  ~Menu() override;

  // authored
  MenuSource source = MenuSource::Drawn;
  std::string interfaceObject;  // Interface: the scene object (or template) shown as this menu
  MenuAppearType appearType = MenuAppearType::Manual;
  bool pausesGame = false;
  bool dialogOptions = false;  // shows the choices of a conversation
  float fadeSeconds = 0.5f;    // real seconds of the menu's own fade (TurnOnWithFade, TurnOffWithFade)
  std::vector<MenuElement> elements;

  // --- on and off
  void TurnOn(float seconds = 0.f);
  void TurnOff(float seconds = 0.f);
  void TurnOnWithFade() { TurnOn(fadeSeconds); }
  void TurnOffWithFade() { TurnOff(fadeSeconds); }
  bool IsOn() const { return state_ == State::On || state_ == State::FadingIn; }
  bool IsOff() const { return state_ == State::Off; }
  bool IsFading() const { return state_ == State::FadingIn || state_ == State::FadingOut; }
  bool IsEnabled() const { return !IsOff(); }
  float alpha() const;  // 0 off .. 1 on

  // --- elements (false, with an error line, when there is no such element)
  MenuElement* GetElement(std::string_view name);
  bool SetElementVisibility(std::string_view name, bool visible);
  bool SetElementPosition(std::string_view name, const engine::Vector2& position);

  // --- presentation
  void SetSource(MenuSource newSource);
  // Lays the menu out again (after a change of screen size). Headless, it
  // counts and puts the elements on the interface object again.
  void Recalculate();
  int recalculations() const { return recalculations_; }
  // The interface object shown for it now (Interface menus while shown), or null.
  engine::SceneObject* interfaceInstance() const { return instance_.get(); }

 private:
  friend class Menus;
  enum class State { Off, FadingIn, On, FadingOut };
  void BeginFade(State to, float seconds);
  engine::Sequence FadeEnds();  // calls Finish at the fade's end
  void StopFade();
  void Finish();  // the fade has ended
  void Show();
  void Hide();
  void ApplyElement(const MenuElement& element) const;

  State state_ = State::Off;
  double fadeStart_ = 0.0;  // real clock
  float fadeSeconds_ = 0.f;
  engine::SequenceHandle fade_;
  int recalculations_ = 0;
  engine::Ref<engine::SceneObject> instance_;
};

class Menus : public engine::EngineService {
 public:
  explicit Menus(engine::Engine& engine);
  ~Menus() override;
  static Menus& Current();  // the running engine's (made on first use)

  // The menu with that name, or null (silently: components ask every frame).
  static Menu* Find(std::string_view name);
  // An element of a menu, or null.
  static MenuElement* FindElement(std::string_view menu, std::string_view element);
  std::vector<Menu*> All() const;

  void RecalculateAll();
  // Turns on (off) every menu of that appear type.
  void TurnOnAppearing(MenuAppearType type);
  void TurnOffAppearing(MenuAppearType type);

 private:
  friend class Menu;
  void Changed();  // a menu turned on or off: pause and dialogue options follow
  void OnSceneLoaded();

  engine::Engine& engine_;
  bool pausedByMenus_ = false;
  int loadedToken_ = 0;
};

}  // namespace framework

VQ_ENUM(framework::MenuSource, Drawn, Interface);
VQ_ENUM(framework::MenuAppearType, Manual, DuringConversation, WhenSpeechPlays);
VQ_RECORD(framework::MenuElement);
