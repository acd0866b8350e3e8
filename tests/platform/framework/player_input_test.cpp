// The framework's player controls: the input hooks, locks, move speed, the
// cutscene and the pause, facing, walk and run sounds, and the time scale.

#include <cmath>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/audio/audio.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/framework/characters.h"
#include "platform/framework/game_state.h"
#include "platform/framework/options.h"
#include "platform/framework/player_input.h"
#include "platform/framework/sounds.h"
#include "tests/support/temp_game.h"

namespace {

using engine::Vector3;
using framework::Character;
using framework::PlayerControls;
using testing_support::TempGame;

// The game time of one Step(). Expected positions are speed times kDt: a full walk at 2 units a
// second moves 2 / 60, about 0.033 units.
constexpr float kDt = 1.f / 60.f;

// The run speed is twice the walk speed, so a run shows as a moveSpeed of 2. The runThreshold of 2
// is out of reach for an axis that goes to 1, which means that a test has to lower it or hold the
// run action to make the player run. The bystander has the same component, to show that input
// passes it by.
const char* kPlayerScene = R"({
  "scene": "Walk",
  "assets": [
    {"type": "AudioClip", "name": "Step", "fields": {"length": 0.5}},
    {"type": "AudioClip", "name": "RunStep", "fields": {"length": 0.5}},
    {"type": "AnimatorController", "name": "Body", "fields": {
      "parameters": [{"name": "MoveSpeed", "type": "Float", "default": 0}],
      "layers": [{"name": "Base", "defaultState": "Idle", "states": [{"name": "Idle", "length": 1, "loop": true}]}]}}
  ],
  "objects": [
    {"name": "TOVELANDRA", "components": [
      {"type": "AudioSource"},
      {"type": "Character", "fields": {"walkSpeed": 2, "runSpeed": 4, "runThreshold": 2,
                                       "walkSound": "Step", "runSound": "RunStep"}}],
     "children": [{"name": "VOD", "components": [{"type": "Animator", "fields": {"controller": "Body"}}]}]},
    {"name": "Bystander", "position": [5, 0, 0], "components": [{"type": "Character"}]}
  ]
})";

// Runs the walk scene with the axis hook replaced, so that a test steers the player by writing to
// axes and then stepping the game. The buttons keep their default hooks until a test replaces
// them.
class FrameworkControls : public ::testing::Test {
 protected:
  void SetUp() override {
    game.Start(game.Write("walk.scene.json", kPlayerScene));
    // The hook looks in the map at the time of the call, so a change to axes counts from the next
    // step without setting the hook again. An axis that is not in the map reads 0.
    controls().axisValue = [this](std::string_view axis) {
      const auto it = axes.find(std::string(axis));
      return it == axes.end() ? 0.f : it->second;
    };
  }
  PlayerControls& controls() { return PlayerControls::Current(); }
  Character& player() { return *Character::Player(); }
  Vector3 position() { return player().transform().position(); }
  engine::Engine& engine() { return game.runtime->engine(); }

  TempGame game;
  std::map<std::string, float> axes;
};

TEST_F(FrameworkControls, DefaultHooksReadTheEnginesOwnInput) {
  PlayerControls& c = controls();
  // SetUp has replaced the axis hook; without this reset AxisValue would read the empty axes map
  // and give 0.
  c.ResetHooks();
  game.runtime->input().Engine().DriveButton("InteractionA", true);
  game.runtime->input().Engine().DriveAxis("Horizontal", 1.f);
  game.Step();
  EXPECT_TRUE(c.ButtonWentDown("InteractionA"));
  EXPECT_TRUE(c.ButtonHeld("InteractionA"));
  EXPECT_FALSE(c.ButtonWentUp("InteractionA"));
  EXPECT_GT(c.AxisValue("Horizontal"), 0.f);
  // Player 0's path is separate: it does not reach the default hooks.
  game.runtime->input().GetPlayer(0).DriveAction("Menu", true);
  game.Step();
  EXPECT_FALSE(c.ButtonWentDown("Menu"));
}

TEST_F(FrameworkControls, ReplacedHooksAreWhatThePlayerIsMovedBy) {
  int reads = 0;
  controls().axisValue = [&](std::string_view axis) {
    ++reads;
    return axis == "Horizontal" ? -0.5f : 0.f;
  };
  game.Step();
  EXPECT_GT(reads, 0);
  // Half an axis to the left at walk speed 2 for one step: -0.5 * 2 / 60, about -0.0167.
  EXPECT_NEAR(position().x, -0.5f * 2.f * kDt, 1e-6f);
  controls().axisValue = nullptr;  // an empty hook reads 0
  game.Step();
  EXPECT_EQ(player().moveSpeed(), 0.f);
}

// One row of the lock table: the two axis values, the locks that are set, and the sign of the
// movement expected on x and y.
struct LockCase {
  const char* name;
  float h, v;
  bool left, right, up, down, frozen;
  int dx, dy;  // expected direction of the step
};

class FrameworkControlsLocks : public FrameworkControls, public ::testing::WithParamInterface<LockCase> {};

// A lock takes away one direction of one axis and leaves the rest alone: with left and right
// locked, input of (-1, 1) still moves the player up. Just the signs are compared, so the test
// does not depend on how fast a diagonal step is.
TEST_P(FrameworkControlsLocks, HoldBackTheirDirectionOnly) {
  const LockCase& c = GetParam();
  axes = {{"Horizontal", c.h}, {"Vertical", c.v}};
  PlayerControls& k = controls();
  k.leftLocked = c.left;
  k.rightLocked = c.right;
  k.upLocked = c.up;
  k.downLocked = c.down;
  k.frozen = c.frozen;
  game.Step();
  const Vector3 p = position();
  // Rounding noise below 1e-7 counts as standing still; a full walk step is about 0.033, far above
  // it.
  auto sign = [](float x) { return std::abs(x) < 1e-7f ? 0 : (x > 0 ? 1 : -1); };
  EXPECT_EQ(sign(p.x), c.dx);
  EXPECT_EQ(sign(p.y), c.dy);
  // isMoving follows what is left after the locks, not the raw input: pushing against a locked
  // direction counts as standing.
  EXPECT_EQ(player().isMoving(), c.dx != 0 || c.dy != 0);
}

// The lambda at the end turns the name field into the test's name, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Framework, FrameworkControlsLocks,
    ::testing::Values(LockCase{"Free", 1, 1, false, false, false, false, false, 1, 1},
                      LockCase{"LeftLockedMovingLeft", -1, 0, true, false, false, false, false, 0, 0},
                      LockCase{"LeftLockedMovingRight", 1, 0, true, false, false, false, false, 1, 0},
                      LockCase{"RightLockedMovingRight", 1, 0, false, true, false, false, false, 0, 0},
                      LockCase{"LeftAndRightLockedStillGoesUp", -1, 1, true, true, false, false, false, 0, 1},
                      LockCase{"UpLocked", 0, 1, false, false, true, false, false, 0, 0},
                      LockCase{"DownLockedMovingUp", 0, 1, false, false, false, true, false, 0, 1},
                      LockCase{"DownLocked", 1, -1, false, false, false, true, false, 1, 0},
                      LockCase{"Frozen", 1, 1, false, false, false, false, true, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameworkControls, FrozenAlsoHoldsBackInteractionPresses) {
  // This hook reports a press for any button, so the false below can come only from frozen. No
  // step is needed between the two: the flag is read when the question is asked.
  controls().buttonWentDown = [](std::string_view) { return true; };
  EXPECT_TRUE(controls().InteractionWentDown("InteractionA"));
  controls().frozen = true;
  EXPECT_FALSE(controls().InteractionWentDown("InteractionA"));
}

// One row of the speed table. moveSpeed is a ratio to the walk speed: 1 is a full walk and 2 the
// scene's run, 4 / 2.
struct SpeedCase {
  const char* name;
  float h;
  float runThreshold;
  bool runHeld;
  float walkSpeedScale;
  float moveSpeed;  // expected
  bool running;
};

class FrameworkControlsSpeed : public FrameworkControls, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(FrameworkControlsSpeed, MoveSpeedIsSpeedOverWalkSpeed) {
  const SpeedCase& c = GetParam();
  axes = {{"Horizontal", c.h}};
  Character& p = player();
  // The character's fields are set before the step, which is what turns them and the axis into a
  // speed.
  p.runThreshold = c.runThreshold;
  p.runAction = "Run";
  p.walkSpeedScale = c.walkSpeedScale;
  controls().buttonHeld = [&](std::string_view a) { return c.runHeld && a == "Run"; };
  game.Step();
  EXPECT_NEAR(p.moveSpeed(), c.moveSpeed, 1e-5f);
  EXPECT_EQ(p.isRunning(), c.running);
  // Multiplying by walkSpeed turns the ratio back into units a second: a run covers 2 * 2 / 60,
  // about 0.067 units.
  EXPECT_NEAR(position().x, c.moveSpeed * p.walkSpeed * kDt, 1e-6f);
  // The body's animator gets the same number.
  auto* vod = engine().Find("TOVELANDRA/VOD")->GetComponent<engine::Animator>();
  EXPECT_NEAR(vod->GetFloat("MoveSpeed"), c.moveSpeed, 1e-5f);
}

// A walk scales with the axis, so 0.5 gives 0.5, but a run goes at full speed however far the axis
// is pushed: 0.95 over a threshold of 0.9 gives 2, and so does 0.3 with the run action held. The
// threshold itself already counts as running, as RunAtThreshold shows with 1 against 1.
INSTANTIATE_TEST_SUITE_P(
    Framework, FrameworkControlsSpeed,
    ::testing::Values(SpeedCase{"Standing", 0, 2, false, 1, 0, false},
                      SpeedCase{"HalfWalk", 0.5f, 2, false, 1, 0.5f, false},
                      SpeedCase{"FullWalk", 1, 2, false, 1, 1, false},
                      SpeedCase{"RunAtThreshold", 1, 1, false, 1, 2, true},
                      SpeedCase{"RunAboveThreshold", 0.95f, 0.9f, false, 1, 2, true},
                      SpeedCase{"RunHeld", 0.3f, 2, true, 1, 2, true},
                      SpeedCase{"ScaledWalk", 1, 2, false, 0.5f, 0.5f, false},
                      SpeedCase{"ScaleZeroStands", 1, 2, false, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameworkControls, NoInputMovementDuringACutsceneOrThePause) {
  axes = {{"Horizontal", 1.f}};
  framework::StateHandler& state = framework::StateHandler::Current();
  state.BeginBlocking();
  game.Step();
  EXPECT_EQ(position().x, 0.f);
  EXPECT_EQ(player().moveSpeed(), 0.f);
  // The block ends before the pause begins, so that the pause has to hold the player back by
  // itself.
  state.EndBlocking();
  state.Pause();
  game.Step();
  EXPECT_EQ(player().moveSpeed(), 0.f);
  state.Unpause();
  // The axis was held all along; movement picks up again without a new press.
  game.Step();
  EXPECT_GT(position().x, 0.f);
}

TEST_F(FrameworkControls, OnlyThePlayerCharacterTakesInput) {
  axes = {{"Horizontal", 1.f}};
  game.Step(3);
  Character* bystander = engine().Find("Bystander")->GetComponent<Character>();
  EXPECT_FALSE(bystander->IsPlayer());
  // Three steps at full axis leave it exactly at its authored x of 5.
  EXPECT_EQ(bystander->transform().position().x, 5.f);
  EXPECT_EQ(bystander->moveSpeed(), 0.f);
}

// Horizontal movement sets the look direction to -x or +x, and the sign of the rotation's y tells
// the side: negative for left, positive for right.
TEST_F(FrameworkControls, FacesTheWayItMoves) {
  Character& p = player();
  EXPECT_EQ(p.lookDirection(), Vector3(0, 0, 1));  // the authored (identity) rotation
  EXPECT_EQ(p.transform().rotation().y, 0.f);
  axes = {{"Horizontal", -1.f}};
  game.Step();
  EXPECT_EQ(p.lookDirection(), Vector3(-1, 0, 0));
  EXPECT_LT(p.transform().rotation().y, 0.f);
  axes = {{"Horizontal", 0.f}, {"Vertical", 1.f}};
  game.Step();
  EXPECT_EQ(p.lookDirection(), Vector3(-1, 0, 0));  // straight up keeps the facing
  axes = {{"Horizontal", 1.f}};
  game.Step();
  EXPECT_EQ(p.lookDirection(), Vector3(1, 0, 0));
  EXPECT_GT(p.transform().rotation().y, 0.f);
  // A step without input first, so that LookLeft alone turns the player, who still faces right
  // from the step before.
  axes = {};
  game.Step();
  p.LookLeft();
  EXPECT_LT(p.transform().rotation().y, 0.f);
}

TEST_F(FrameworkControls, WalkAndRunSoundsLoopWhileMoving) {
  Character& p = player();
  auto* source = engine().Find("TOVELANDRA")->GetComponent<engine::AudioSource>();
  axes = {{"Horizontal", 0.5f}};
  game.Step();
  EXPECT_EQ(source->clip.get(), p.walkSound.get());
  EXPECT_TRUE(source->isClipPlaying());
  EXPECT_TRUE(source->loop);
  // The same axis value of 0.5 now passes the threshold, so the walk turns into a run and the clip
  // changes without a stop in between.
  p.runThreshold = 0.4f;
  game.Step();
  EXPECT_EQ(source->clip.get(), p.runSound.get());
  axes = {};
  game.Step();
  EXPECT_FALSE(source->isPlaying());
  // A slot filled later is what plays next.
  p.walkSound = p.runSound.get();
  // With the threshold back at 2, an axis of 0.5 is a walk again and plays from the walk slot.
  p.runThreshold = 2.f;
  axes = {{"Horizontal", 0.5f}};
  game.Step();
  EXPECT_EQ(source->clip.get(), p.runSound.get());
}

// ---------------------------------------------------------------- time scale

TEST_F(FrameworkControls, TimeScaleSetterIgnoresZeroAndBelow) {
  PlayerControls& c = controls();
  // NaN compares false with everything, so a check for "zero or less" would not catch it; the
  // setter has to turn it away as well.
  for (float bad : {0.f, -1.f, std::nanf("")}) {
    // A good value goes in before the bad one, so the check shows that the old scale is kept.
    c.SetTimeScale(0.5f);
    c.SetTimeScale(bad);
    EXPECT_EQ(engine().timeScale(), 0.5f) << bad;
  }
  c.SetTimeScale(0.15f);
  EXPECT_FLOAT_EQ(engine().timeScale(), 0.15f);
}

// During a pause the engine's scale stays 0 and the setter keeps its value in pendingTimeScale.
// Unpausing applies that value and clears it: 0.5 before the pause, 0.25 set during it, 0.25 after
// it. The ignored 0 does not overwrite the waiting 0.25.
TEST_F(FrameworkControls, TimeScaleSetWhilePausedWaitsForTheUnpause) {
  PlayerControls& c = controls();
  framework::StateHandler& state = framework::StateHandler::Current();
  c.SetTimeScale(0.5f);
  state.Pause();
  ASSERT_EQ(engine().timeScale(), 0.f);  // the pause froze time
  c.SetTimeScale(0.25f);
  c.SetTimeScale(0.f);  // still ignored
  EXPECT_EQ(engine().timeScale(), 0.f);
  EXPECT_EQ(c.pendingTimeScale(), 0.25f);
  state.Unpause();
  EXPECT_EQ(engine().timeScale(), 0.25f);
  EXPECT_FALSE(c.pendingTimeScale().has_value());

  // Nothing set during the pause: the pause gives back what it found.
  state.Pause();
  state.Unpause();
  EXPECT_EQ(engine().timeScale(), 0.25f);
}

}  // namespace
