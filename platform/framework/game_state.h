#pragma once
// The game state and the framework's events.
//
// The state is worked out from who holds it, highest first:
//
//   Paused         while paused (Pause / SetGameState(Paused)), until Unpause
//   DialogOptions  while a dialogue-options menu is on
//   Cutscene       while a blocking action list (a cutscene) runs
//   base           what SetGameState last set (Normal at start)
//
// so unpausing returns to whatever still holds, and a cutscene that ends
// while the game is paused leaves Normal behind once it unpauses. Per-engine
// services: every run starts Normal with no listeners.

#include <string>

#include "platform/engine/core/engine.h"

namespace framework {

enum class GameState { Normal = 0, Cutscene = 1, DialogOptions = 2, Paused = 3 };

// "Normal", "Cutscene", "DialogOptions", "Paused" (the runner's report).
const char* GameStateName(GameState state);

class ActionList;
class ActionListAsset;
struct Variable;

// What the framework announces. Listeners added or removed during a raise
// take effect from the next one (engine::Event).
class Events : public engine::EngineService {
 public:
  explicit Events(engine::Engine&) {}
  static Events& Current();  // the running engine's (made on first use)

  engine::Event<> gamePaused;
  engine::Event<> gameUnpaused;
  engine::Event<int> languageChanged;  // the new language index
  // A list begins: the scene list or the asset (the other is null), the
  // index of the first action, and whether it runs skipping.
  engine::Event<ActionList*, ActionListAsset*, int, bool> actionListStarted;
  // A story variable changed (the variables' notification, forwarded by the runtime).
  engine::Event<const Variable&, bool> variableChanged;  // the variable, whether global
  engine::Event<GameState> gameStateChanged;  // the new state
};

class StateHandler : public engine::EngineService {
 public:
  explicit StateHandler(engine::Engine& engine);
  static StateHandler& Current();  // the running engine's (made on first use)

  GameState gameState() const;
  bool IsNormal() const { return gameState() == GameState::Normal; }
  bool IsInCutscene() const { return gameState() == GameState::Cutscene; }
  bool IsInDialogOptions() const { return gameState() == GameState::DialogOptions; }
  bool IsPaused() const { return paused_; }

  // Paused pauses; anything else unpauses and becomes the base state.
  void SetGameState(GameState state);
  // Sets Paused and raises gamePaused (nothing when paused already). With
  // Settings::freezeTimeWhenPaused the engine's time scale goes to 0 until Unpause.
  void Pause();
  // Back to what holds underneath, the time scale restored, gameUnpaused
  // raised (nothing when not paused).
  void Unpause();

  // --- holders (the action lists and the menus call these)
  void BeginBlocking();  // a blocking list starts
  void EndBlocking();    // ... ends (stopped, skipped or done)
  int blockingCount() const { return blocking_; }
  void SetDialogOptionsShown(bool shown);

 private:
  template <class F>
  void Change(F&& f);
  void Announce(GameState before);

  engine::Engine& engine_;
  GameState base_ = GameState::Normal;
  bool paused_ = false;
  bool dialogOptions_ = false;
  int blocking_ = 0;
  float timeScaleBeforePause_ = 1.f;
  bool froze_ = false;  // this pause set the time scale to 0
};

}  // namespace framework
