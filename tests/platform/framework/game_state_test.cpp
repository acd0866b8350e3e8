/*
 * Checks which game state is in force when several things ask for one at once, and what pausing
 * does to time and to events. Blocking lists, dialog options and pauses each put a hold on the
 * shared StateHandler, and the strongest hold decides the state over a base value. The tests place
 * and release holds in various orders, then read the state, the engine's time scale and the events
 * that were sent. Variable changes are heard through the same Events object.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/builtin_actions.h"
#include "platform/framework/game_state.h"
#include "platform/framework/options.h"
#include "platform/framework/player_input.h"
#include "platform/framework/variables.h"
#include "tests/support/framework_fixture.h"

namespace framework {
namespace {

using testing_support::FrameworkFixture;

class FrameworkGameState : public FrameworkFixture {
 protected:
  // Also called by hand from the table test below, after it has replaced the runtime. Variable 7
  // has no label on purpose, which shows in the event text.
  void SetUp() override {
    ASSERT_EQ(LoadScenes({{"Main.json", R"({"scene": "Main", "objects": []})"}},
                         R"("globals": [{"id": 7, "type": "int"}, {"id": 8, "label": "stoppedatcabin", "type": "bool"}])"),
              std::vector<std::string>{});
  }
  StateHandler& state() { return StateHandler::Current(); }
};

TEST_F(FrameworkGameState, TheHighestHolderWins) {
  struct Case {
    const char* what;
    bool paused, options;
    int blocking;
    GameState base;
    GameState expect;
  };
  // From strongest to weakest: pause, dialog options, blocking lists, base. With one list blocking
  // and options shown, for example, the result is DialogOptions.
  const Case cases[] = {
      {"nothing holds", false, false, 0, GameState::Normal, GameState::Normal},
      {"a blocking list", false, false, 1, GameState::Normal, GameState::Cutscene},
      {"two blocking lists", false, false, 2, GameState::Normal, GameState::Cutscene},
      {"options over a cutscene", false, true, 1, GameState::Normal, GameState::DialogOptions},
      {"pause over everything", true, true, 1, GameState::Normal, GameState::Paused},
      {"a base set by a component", false, false, 0, GameState::Cutscene, GameState::Cutscene},
  };
  for (const Case& c : cases) {
    // Holds are not released at the end of a case, so each case needs a new runtime. The reset
    // comes first so that the old one is gone before the next is built.
    runtime.reset();
    runtime = std::make_unique<Runtime>();
    SetUp();
    state().SetGameState(c.base);
    for (int i = 0; i < c.blocking; ++i) state().BeginBlocking();
    state().SetDialogOptionsShown(c.options);
    if (c.paused) state().Pause();
    EXPECT_EQ(state().gameState(), c.expect) << c.what;
    EXPECT_EQ(runtime->gameStateName(), GameStateName(c.expect)) << c.what;
  }
}

TEST_F(FrameworkGameState, UnpausingReturnsToWhatHoldsUnderneath) {
  std::vector<GameState> changes;
  Events::Current().gameStateChanged.Subscribe([&](GameState s) { changes.push_back(s); });
  state().BeginBlocking();
  state().Pause();
  state().EndBlocking();  // the cutscene ends during the pause
  EXPECT_EQ(state().gameState(), GameState::Paused);
  state().Unpause();
  EXPECT_EQ(state().gameState(), GameState::Normal);
  // Ending the block under the pause sends nothing, because the state stays Paused. Unpausing then
  // goes straight to Normal, with no second Cutscene in between.
  EXPECT_EQ(changes, (std::vector<GameState>{GameState::Cutscene, GameState::Paused, GameState::Normal}));
  // SetGameState(Paused) pauses; any other state unpauses first.
  ActionSetGameState pause, normal;
  pause.state = GameState::Paused;
  pause.Run();
  EXPECT_TRUE(state().IsPaused());
  normal.Run();
  EXPECT_FALSE(state().IsPaused());
  EXPECT_EQ(state().gameState(), GameState::Normal);
}

TEST_F(FrameworkGameState, PausingFreezesTimeAndAScaleSetMeanwhileWaitsForTheUnpause) {
  int paused = 0, unpaused = 0;
  Events::Current().gamePaused.Subscribe([&] { ++paused; });
  Events::Current().gameUnpaused.Subscribe([&] { ++unpaused; });
  engine().SetTimeScale(0.5f);
  state().Pause();
  // Pauses do not nest: the second call sends no event, and a single Unpause is enough to end
  // both.
  state().Pause();
  EXPECT_EQ(engine().timeScale(), 0.f);
  EXPECT_TRUE(PlayerControls::Current().IsPaused());
  Step(10);
  // No frame ran before the pause, so game time must still be exactly zero after ten frozen
  // frames.
  EXPECT_EQ(engine().gameTime(), 0.0);
  PlayerControls::Current().SetTimeScale(0.15f);  // slow motion asked for while paused
  EXPECT_EQ(engine().timeScale(), 0.f);
  state().Unpause();
  state().Unpause();
  // The scale asked for during the pause wins over the 0.5 that was in force before it.
  EXPECT_FLOAT_EQ(engine().timeScale(), 0.15f);
  EXPECT_EQ(paused, 1);
  EXPECT_EQ(unpaused, 1);
  // Without the freeze the scale stays.
  Settings::Current().freezeTimeWhenPaused = false;
  state().Pause();
  EXPECT_FLOAT_EQ(engine().timeScale(), 0.15f);
  state().Unpause();
  EXPECT_FLOAT_EQ(engine().timeScale(), 0.15f);
}

TEST_F(FrameworkGameState, VariableChangesAreForwardedAsEvents) {
  std::vector<std::string> heard;
  Events::Current().variableChanged.Subscribe([&](const Variable& v, bool global) {
    heard.push_back(v.label + (global ? " global " : " local ") + v.TextValue());
  });
  variables().SetGlobalBool(8, true);
  variables().SetGlobalBool(8, true);  // unchanged: silent
  variables().SetGlobalInt(7, 3);
  // Two entries for three calls. The second starts with a space because variable 7 has an empty
  // label.
  EXPECT_EQ(heard, (std::vector<std::string>{"stoppedatcabin global true", " global 3"}));
}

}  // namespace
}  // namespace framework
