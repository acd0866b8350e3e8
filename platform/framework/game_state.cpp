/*
 * Works the game state out from separate holders and announces it only when the result differs.
 * Setters make their edits inside Change, which compares the state before and after; Pause and
 * Unpause also manage the time scale and raise their own events after the state change.
 */
#include "platform/framework/game_state.h"

#include "platform/framework/options.h"

namespace framework {

const char* GameStateName(GameState state) {
  switch (state) {
    case GameState::Normal: return "Normal";
    case GameState::Cutscene: return "Cutscene";
    case GameState::DialogOptions: return "DialogOptions";
    case GameState::Paused: return "Paused";
  }
  return "Normal";
}

Events& Events::Current() { return engine::Engine::Current().Service<Events>(); }

StateHandler::StateHandler(engine::Engine& engine) : engine_(engine) {}

StateHandler& StateHandler::Current() { return engine::Engine::Current().Service<StateHandler>(); }

GameState StateHandler::gameState() const {
  if (paused_) return GameState::Paused;
  if (dialogOptions_) return GameState::DialogOptions;
  if (blocking_ > 0) return GameState::Cutscene;
  return base_;
}

template <class F>
void StateHandler::Change(F&& f) {
  const GameState before = gameState();
  f();
  Announce(before);
}

void StateHandler::Announce(GameState before) {
  const GameState now = gameState();
  if (now != before) engine_.Service<Events>().gameStateChanged.Raise(now);
}

void StateHandler::SetGameState(GameState state) {
  if (state == GameState::Paused) {
    Pause();
    return;
  }
  // This can announce two changes: paused over a Cutscene base, setting Normal raises Cutscene
  // first, then Normal.
  if (paused_) Unpause();
  Change([&] { base_ = state; });
}

void StateHandler::Pause() {
  if (paused_) return;
  Change([&] {
    paused_ = true;
    // Remembered per pause, so Unpause restores the scale only if this pause froze it, even if the
    // setting changes meanwhile.
    froze_ = engine_.Service<Settings>().freezeTimeWhenPaused;
    if (froze_) {
      timeScaleBeforePause_ = engine_.timeScale();
      engine_.SetTimeScale(0.f);
    }
  });
  engine_.Service<Events>().gamePaused.Raise();
}

void StateHandler::Unpause() {
  if (!paused_) return;
  // Restored before anyone hears of it, so a scale set during the pause
  // (the player controls apply theirs on gameUnpaused) wins.
  if (froze_) engine_.SetTimeScale(timeScaleBeforePause_);
  froze_ = false;
  Change([&] { paused_ = false; });
  engine_.Service<Events>().gameUnpaused.Raise();
}

void StateHandler::BeginBlocking() {
  Change([&] { ++blocking_; });
}

void StateHandler::EndBlocking() {
  Change([&] {
    // An unmatched end must not take the count below zero, or the next BeginBlocking would not
    // register as a cutscene. With two lists running, the first end leaves 1 and announces
    // nothing.
    if (blocking_ > 0) --blocking_;
  });
}

void StateHandler::SetDialogOptionsShown(bool shown) {
  Change([&] { dialogOptions_ = shown; });
}

}  // namespace framework
