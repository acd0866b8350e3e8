/*
 * Runs the whack-a-fox cabinet without a scene file: SetUp creates the variables, the four foxes
 * and the action lists in code, and each Step advances the runtime by a sixtieth of a second.
 * Tests either start a whole game with StartGame or set begin themselves, which lets them swing
 * with no foxes rising. Swings go through the smoothed input axes, so they take several frames.
 * Scoreboard, camera and lamps are driven straight through the manager's InvokeOnHit and
 * InvokeOnMiss.
 */
#include <gtest/gtest.h>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/random.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/runtime.h"
#include "src/minigames/whackafox/whackalogic.h"

using namespace engine;
using game::Whackalogic;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Counts its runs: shows which lists the cabinet ran.
class CountRuns : public framework::Action {
 public:
  // The counter stays the caller's and must outlive the action list that holds this.
  explicit CountRuns(int* counter) : counter_(counter) {}
  float Run() override {
    ++*counter_;
    return 0.f;
  }

 private:
  int* counter_;
};

class WhackAFox : public ::testing::Test {
 protected:
  // The three variables must exist before a game runs: global 30 holds the tickets, local 1 the
  // hole whose fox counts as up, and local 2 the result. Everything is wired before the first
  // step, so the cabinet never runs a frame without its foxes or lists.
  void SetUp() override {
    auto& vars = runtime.variables();
    vars.globals().Add(framework::Variable(30, framework::VariableType::Integer));
    framework::VariableList locals;
    locals.Add(framework::Variable(1, framework::VariableType::Integer));
    locals.Add(framework::Variable(2, framework::VariableType::Integer));
    vars.SetLocals(std::move(locals));
    Engine& e = runtime.engine();
    SceneObject* cabinet = e.CreateObject("Cabinet");
    logic = cabinet->AddComponent<Whackalogic>();
    for (int hole = 1; hole <= 4; ++hole) {
      SceneObject* fox = e.CreateObject("Fox" + std::to_string(hole), cabinet);
      // Hole n stands at x = n, and each fox starts hidden with its sprite off.
      fox->transform().SetPosition({float(hole), Whackalogic::FOXY_HIDDEN_HEIGHT, 0});
      auto* r = fox->AddComponent<SpriteRenderer>();
      r->SetEnabled(false);
      (hole == 1 ? logic->foxy1 : hole == 2 ? logic->foxy2 : hole == 3 ? logic->foxy3 : logic->foxy4) = r;
    }
    logic->hitter = e.CreateObject("hitter")->AddComponent<framework::ActionList>();
    logic->misser = e.CreateObject("misser")->AddComponent<framework::ActionList>();
    logic->gameover = e.CreateObject("gameover")->AddComponent<framework::ActionList>();
    logic->leave = e.CreateObject("leave")->AddComponent<framework::Cutscene>();
    logic->leave->actions.emplace_back(std::make_unique<CountRuns>(&leaves));
    logic->gameover->actions.emplace_back(std::make_unique<CountRuns>(&gameOvers));
    // A fixed seed gives the same order of foxes on every run, so the timing of these tests
    // repeats.
    Random::Seed(11);
  }
  // 0 means that no fox can be hit.
  int Hole() { return runtime.variables().GetLocalInt(1); }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime.Step(kFrame);
  }
  void Axis(const char* name, float v) { runtime.input().Engine().DriveAxis(name, v); }
  // Pushes the stick toward hole 1..4 until the hammer swings (the engine's
  // axes are smoothed, so that takes a few frames), then lets go.
  void SwingAt(int hole) {
    // Hole 1 is left, 2 up, 3 down and 4 right.
    const char* axis = hole == 1 || hole == 4 ? "Horizontal" : "Vertical";
    Axis(axis, hole == 1 || hole == 3 ? -1.f : 1.f);
    // A swing is recognised by canHit turning false. If the hammer is already locked, no frame is
    // stepped at all.
    for (int i = 0; i < 30 && logic->canHit; ++i) Step();
    Axis(axis, 0.f);
  }

  framework::Runtime runtime;
  Whackalogic* logic = nullptr;
  int leaves = 0, gameOvers = 0;
};

TEST_F(WhackAFox, AGameShowsExactlyNineRealFoxes) {
  // A value the game would not leave behind, so the 0 read at the end must have been written by
  // it.
  runtime.variables().SetLocalInt(2, -7);
  logic->StartGame();
  int risen = 0;
  // The 40 seconds are only a cap that keeps a game which never ends from hanging the test.
  for (int i = 0; i < 60 * 40 && logic->begin; ++i) {
    const int before = logic->total;
    Step();
    // Adds up the increases frame by frame, so a total that was reset or jumped during the game
    // would not go unnoticed.
    risen += logic->total - before;
  }
  EXPECT_FALSE(logic->begin);
  EXPECT_EQ(risen, 9);
  EXPECT_EQ(logic->total, 9);
  Step(2);
  EXPECT_EQ(gameOvers, 1);
  EXPECT_EQ(runtime.variables().GetLocalInt(2), 0);  // nothing hit: the result is 0
  // The ninth fox, not hit, stays up.
  int up = 0;
  for (auto* fox : {logic->foxy1.get(), logic->foxy2.get(), logic->foxy3.get(), logic->foxy4.get()})
    up += fox->transform().position().y == Whackalogic::FOXY_UP_HEIGHT;
  EXPECT_EQ(up, 1);
}

TEST_F(WhackAFox, HardModeAboveFourTickets) {
  // 4 and 5 lie on either side of the limit. StartGame is called again while the first game runs,
  // and must work out the mode anew.
  for (auto [tickets, hard] : {std::pair{4, false}, std::pair{5, true}}) {
    runtime.variables().SetGlobalInt(30, tickets);
    logic->StartGame();
    EXPECT_EQ(logic->_isHardMode, hard) << tickets;
  }
}

TEST_F(WhackAFox, SwingWithNoFoxIsAMissBelowZero) {
  // Set directly instead of calling StartGame, so no fox rises and hole 0 makes the swing a miss.
  logic->begin = true;
  SwingAt(2);
  EXPECT_EQ(logic->successfulHits, -1);
  EXPECT_FALSE(logic->canHit);
  // Locked for the cool-down: 0.8 s of climbing plus the frame that unlocks.
  SwingAt(2);
  EXPECT_EQ(logic->successfulHits, -1);
  // Locked while 0.8 s of frame deltas add up, plus the frame that unlocks
  // (48 or 49 deltas of 1/60 s, as the float sum rounds).
  int frames = 0;
  // The locked swing above used up no frames, so this counts from the moment the hammer locked.
  while (!logic->canHit && frames < 100) {
    Step();
    ++frames;
  }
  EXPECT_GE(frames, 49);
  EXPECT_LE(frames, 50);
}

TEST_F(WhackAFox, DiagonalSwingsTwiceAtMostOneHit) {
  logic->begin = true;
  // Only the variable is set and no fox is moved, because the hit is judged by the hole number.
  runtime.variables().SetLocalInt(1, 2);  // a fox is up in the upper hole
  Axis("Horizontal", -1.f);
  Axis("Vertical", 1.f);
  for (int i = 0; i < 30 && logic->canHit; ++i) Step();
  EXPECT_EQ(logic->successfulHits, 0);  // one miss (left), one hit (up), in the same frame
  // A score of 0 could also mean that nothing was swung; the cleared hole shows that the hit did
  // land.
  EXPECT_EQ(Hole(), 0);
}

TEST_F(WhackAFox, FoxJustSentDownStillCountsUntilTheNext) {
  logic->StartGame();
  while (Hole() == 0) Step();
  const int hole = Hole();
  // Let the next real fox's sending-down begin; the hole variable still names this one.
  while (logic->foxy1->transform().position().y == Whackalogic::FOXY_UP_HEIGHT ||
         logic->foxy2->transform().position().y == Whackalogic::FOXY_UP_HEIGHT ||
         logic->foxy3->transform().position().y == Whackalogic::FOXY_UP_HEIGHT ||
         logic->foxy4->transform().position().y == Whackalogic::FOXY_UP_HEIGHT)
    Step();
  // The fox has left its full height but the variable still names it, which is the short overlap
  // this test needs.
  ASSERT_EQ(Hole(), hole);
  SwingAt(hole);
  EXPECT_EQ(logic->successfulHits, 1);
}

TEST_F(WhackAFox, LeaveRunsWithoutStoppingTheGame) {
  logic->StartGame();
  Step(90);
  runtime.input().Engine().DriveButton("InteractionB", true);
  Step();
  runtime.input().Engine().DriveButton("InteractionB", false);
  EXPECT_EQ(leaves, 1);
  const int before = logic->total;
  Step(60 * 4);
  // Four seconds may or may not finish the game, so either still running or all nine shown is
  // accepted.
  EXPECT_TRUE(logic->begin || logic->total == 9);
  EXPECT_GT(logic->total, before);
}

TEST_F(WhackAFox, ScoreboardStaysInRangeWhileTheResultDoesNot) {
  Engine& e = runtime.engine();
  auto* manager = e.CreateObject("Manager")->AddComponent<game::Whackafox_GameManager>();
  SceneObject* board = e.CreateObject("Board");
  auto* score = board->AddComponent<game::Whackafox_Scoreboard>();
  // Nine digits, 0 to 8, start hidden; the index in the list is the number shown.
  for (int n = 0; n <= 8; ++n) {
    SceneObject* digit = e.CreateObject(std::to_string(n), board);
    digit->SetActive(false);
    score->_numberGOs.push_back(digit);
  }
  // One frame lets the scoreboard start before the manager sends it anything.
  Step();
  // Ten hits would make 10 but stop at 8, and twelve misses from there would make -4 but stop at
  // 0.
  for (int i = 0; i < 10; ++i) manager->InvokeOnHit();
  EXPECT_EQ(score->currentScore(), 8);
  EXPECT_TRUE(score->_numberGOs[8]->activeSelf());
  EXPECT_FALSE(score->_numberGOs[7]->activeSelf());
  for (int i = 0; i < 12; ++i) manager->InvokeOnMiss();
  EXPECT_EQ(score->currentScore(), 0);
  EXPECT_TRUE(score->_numberGOs[0]->activeSelf());
}

TEST_F(WhackAFox, HitsPunchAndMissesShakeAfterAMoment) {
  Engine& e = runtime.engine();
  SceneObject* cam = e.CreateObject("Main Camera");
  auto* camera = cam->AddComponent<Camera>();
  auto* shaker = cam->AddComponent<game::CameraShaker>();
  auto* puncher = cam->AddComponent<game::CameraPuncher>();
  puncher->_targetCamera = camera;
  auto* manager = e.CreateObject("Manager")->AddComponent<game::Whackafox_GameManager>();
  EXPECT_EQ(game::Whackafox_GameManager::instance(), manager);
  Step();
  manager->InvokeOnHit();
  // Two frames are 0.033 s, short of the 0.05 s delay; two more make 0.067 s and pass it. The
  // trauma fades once set, so the check comes right after and asks for more than 0.9, not exactly
  // 1.
  Step(2);
  EXPECT_FLOAT_EQ(puncher->_trauma, 0.f);  // called by name 0.05 s later
  Step(2);
  EXPECT_GT(puncher->_trauma, 0.9f);
  EXPECT_GT(shaker->_trauma.x, 0.9f);
}

TEST_F(WhackAFox, LampsChaseThenFlash) {
  Engine& e = runtime.engine();
  auto* manager = e.CreateObject("Manager")->AddComponent<game::Whackafox_GameManager>();
  SceneObject* row = e.CreateObject("Lamps");
  auto* animator = row->AddComponent<game::Whackafox_LightAnimator>();
  for (int k = 0; k < 3; ++k) {
    SceneObject* lamp = e.CreateObject("Lamp" + std::to_string(k), row);
    lamp->AddComponent<SpriteRenderer>();
    animator->_lights.push_back(lamp->AddComponent<game::Whackafox_Light>());
  }
  using Color = game::Whackafox_Light::Color;
  Step();
  EXPECT_EQ(animator->_lights[0]->color(), Color::Pink);  // (0 + 1) % 3
  // The same rule gives (2 + 1) % 3 = 0 for the last lamp, which is Blue.
  EXPECT_EQ(animator->_lights[2]->color(), Color::Blue);
  manager->InvokeOnHit();
  EXPECT_EQ(animator->_lights[1]->color(), Color::Green);
  // 0.75 s is 45 frames. The chase has moved on by then, so only the end of the green flash is
  // checked, not a particular colour.
  Step(int(0.75 / kFrame));
  EXPECT_NE(animator->_lights[1]->color(), Color::Green);  // back to the chase
}

}  // namespace
