#pragma once
// The main menu (scene "Mainmenu"): background choice, Continue, New game,
// Exit, and the selection kept for keyboard and gamepad navigation. The
// scene is expected to hold the objects "B_Continue", "B_NewGame", "Back"
// and "EventSystem", and the game a framework menu named "MainMenu".

#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/sequence.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/action_list.h"

namespace game {

inline constexpr const char* kMainMenuScene = "Mainmenu";

// Runs the new-game action list once: the press switches the interface's
// event system off first, so a second press never reaches a button.
class MainMenu_NewGame : public engine::Component {
 public:
  engine::Ref<framework::ActionListAsset> _actionListAsset;  // the list that starts a new game

  void Execute();
};

// Shown only when the autosave (save 0) exists; continues it.
class MainMenu_Continue : public engine::Component {
 public:
  void OnFirstTick() override;

  void Execute();  // loads the autosave
};

// Shows entry v of _images, v being the global variable at position 99.
class MainMenuBGSetter : public engine::Component {
 public:
  static constexpr int kBackgroundPosition = 99;  // position in the global list, not an id

  std::vector<engine::Ref<engine::Sprite>> _images;  // one per value the story may leave at position 99
  engine::Ref<engine::Image> _image;                 // the image on this object, from creation

  void OnCreate() override;
  void OnFirstTick() override;
};

class ExitGame : public engine::Component {
 public:
  void ApplicationQuit();  // the program ends after this frame
};

// Empty marker; no behaviour.
class Continue : public engine::Component {};

// Keeps one button selected so keyboard and gamepad always have a focus.
class LastSelectedUI : public engine::Component {
 public:
  static constexpr float kFirstSelectDelay = 1.f;  // seconds of game time

  engine::Ref<engine::SceneObject> _lastselect;  // the button to keep selected
  engine::Ref<engine::SceneObject> _fallback;    // the button to fall back to
  engine::Ref<engine::SceneObject> _continue;    // the Continue button
  bool fui = false;                              // once true, "Back" is selected every frame
  engine::Ref<engine::SceneObject> cheattext;    // optional developer hint shown with the main menu

  void OnFirstTick() override;
  void OnTick() override;

  void FindFallBack();      // _lastselect becomes _fallback
  void RememberContinue();  // _lastselect becomes _continue
  void FixLoadMenu();       // pins the selection to "Back" from now on

 private:
  void ShowCheatText() const;
  void FindMainMenuButtons();
  void KeepSelection();
  engine::Sequence SelectLater();
};

}  // namespace game
