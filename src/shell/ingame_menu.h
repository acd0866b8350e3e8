#pragma once
// The in-game menu and what opening and closing it does to the game.
//
// Opening (the menu object's enable) raises the menu-open flag (the boolean
// global at position 113 of the framework's list), announces the pause, locks
// left and right movement and freezes player input. Closing (its disable,
// also when it is destroyed) announces the resume and drops the flag at once;
// movement comes back one frame later, from a free sequence, so the press
// that closed the menu never reaches the player character.
//
// The menu object is destroyed on every close; IngameMenuOpener shows a
// fresh copy of the authored (inactive) menu at each opening, under its own
// object, and holds the framework's pause while the copy is open. Keep the
// authored menu under an inactive holder ("IngameMenus/Patterns/PauseMenu"),
// so that "IngameMenus/PauseMenu" names the open copy and nothing else.

#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/sequence.h"
#include "platform/framework/action_list.h"

namespace game {

class IngameMenu : public engine::Component {
 public:
  static constexpr int MENU_OPEN_POSITION = 113;  // position (not id) of the menu-open flag in the global list
  static constexpr const char* CLOSE_ACTION = "Menu";

  // In-game menus enabled now (normally 0 or 1).
  static int OpenCount() { return _openCount; }
  static void ResetForTests() { _openCount = 0; }  // also run whenever an engine is made

  void OnEnable() override;
  void OnTick() override;
  void OnDisable() override;

  // One frame after a close: unlocks left and right and unfreezes, unless a menu is open again.
  static engine::Sequence _ReleaseControls();

 private:
  static int _openCount;
  bool raisedPaused_ = false;  // this opening raised game-paused, so its closing raises game-unpaused
};

// Shows a fresh copy of the authored in-game menu on "Menu" (or when bound,
// e.g. to the touch pause button) while the game is in normal play, and
// keeps the framework paused while that copy is open.
class IngameMenuOpener : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> _menu;  // the menu as authored, kept inactive: the pattern of each copy (made under this object)
  bool _pausesGame = true;                 // the framework's pause (game state Paused) while a copy is open

  // --- operations
  void Open();   // nothing while a menu is open or outside normal play
  void Close();  // destroys the open copy, as "Menu" does inside it
  bool IsOpen() const { return openMenu() != nullptr; }
  engine::SceneObject* openMenu() const;  // the open copy, or null once it is closing or gone

  // --- ticks
  void OnCreate() override;
  void OnTick() override;
  void OnLateTick() override;
  void OnDisable() override;

 private:
  bool CanOpen() const;
  void ReleasePauseIfClosed();
  void ReleasePause();

  engine::Ref<engine::SceneObject> open_;
  bool pausedGame_ = false;  // this opener began the framework's pause
};

class IngameMenu_BackToTitle : public engine::Component {
 public:
  engine::Ref<framework::ActionListAsset> _backToTitleAL;  // leaves for the title

  void Execute();
};

// Switches on one of the menu variants: entry v, v the int global variable 100.
class MenuSetterV2 : public engine::Component {
 public:
  static constexpr int VARIANT_VARIABLE = 100;

  std::vector<engine::Ref<engine::SceneObject>> _Menus;  // the variants; the others keep their authored state

  void OnFirstTick() override;
};

// Marks the in-game menu's buttons; no behaviour.
class MenuButtonHandler : public engine::Component {};

}  // namespace game
