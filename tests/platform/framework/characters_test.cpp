// Characters following paths: the nodes in turn, backwards, standing, loops.

#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/framework/characters.h"
#include "tests/support/temp_game.h"

namespace {

using engine::Vector3;
using framework::Character;
using testing_support::TempGame;

// Line sits at x 10, so its nodes lie at (10, 0), (11, 0) and (11, 1) in the world, 2 units in
// all. The walker starts on the first one and has Line as its path already, so it moves without
// being asked.
const char* kPathScene = R"({
  "scene": "Paths",
  "objects": [
    {"name": "Line", "position": [10, 0, 0], "components": [{"type": "Path", "fields": {"nodes": [[0, 0], [1, 0], [1, 1]]}}]},
    {"name": "Ring", "components": [{"type": "Path", "fields": {"nodes": [[0, 0], [1, 0]], "loop": true}}]},
    {"name": "Walker", "position": [10, 0, 0], "components": [{"type": "Character", "fields": {"walkSpeed": 6, "path": "Line"}}]}
  ]
})";

// The fixture is built anew for each test, so every test begins with the walker at the start of
// Line.
class FrameworkPaths : public ::testing::Test {
 protected:
  void SetUp() override { game.Start(game.Write("paths.scene.json", kPathScene)); }
  Character& walker() { return *game.runtime->engine().Find("Walker")->GetComponent<Character>(); }
  Vector3 at() { return walker().transform().position(); }

  TempGame game;
};

TEST_F(FrameworkPaths, FollowsTheNodesAndStandsAtTheEnd) {
  game.Step(5);  // 6 units/s: 0.1 a frame
  EXPECT_NEAR(at().x, 10.5f, 1e-4f);
  EXPECT_NEAR(walker().moveSpeed(), 1.f, 1e-6f);
  EXPECT_EQ(walker().lookDirection(), Vector3(1, 0, 0));
  game.Step(10);  // round the corner, up toward the last node
  EXPECT_NEAR(at().x, 11.f, 1e-4f);
  EXPECT_NEAR(at().y, 0.5f, 1e-4f);
  game.Step(10);
  EXPECT_NEAR(at().y, 1.f, 1e-4f);
  EXPECT_FALSE(walker().IsFollowingPath());
  EXPECT_EQ(walker().moveSpeed(), 0.f);
}

TEST_F(FrameworkPaths, ANegativeScaleRunsThePathBackwards) {
  game.Step(25);
  ASSERT_FALSE(walker().IsFollowingPath());
  // The sign gives the direction and the size gives the pace: 6 units/s times 2 is 0.2 a frame, so
  // five frames cover the 1 unit from (11, 1) down to (11, 0).
  walker().SetWalkSpeedScale(-2.f);
  game.Step(5);  // 0.2 a frame back down toward node 1
  EXPECT_NEAR(at().y, 0.f, 1e-4f);
  EXPECT_NEAR(walker().moveSpeed(), 2.f, 1e-6f);
  EXPECT_TRUE(walker().isRunning());
  // Ten frames could cover 2 units but only 1 is left, so the walker must stop at the first node
  // and not overshoot it.
  game.Step(10);
  EXPECT_NEAR(at().x, 10.f, 1e-4f);
  EXPECT_FALSE(walker().IsFollowingPath());
  EXPECT_EQ(walker().lookDirection(), Vector3(-1, 0, 0));
}

TEST_F(FrameworkPaths, AScaleOfZeroStandsAndTheSamePathKeepsItsProgress) {
  game.Step(3);
  const Vector3 before = at();
  walker().SetWalkSpeedScale(0.f);
  game.Step(3);
  EXPECT_EQ(at(), before);
  EXPECT_EQ(walker().moveSpeed(), 0.f);
  walker().SetWalkSpeedScale(1.f);
  auto* line = game.runtime->engine().Find("Line")->GetComponent<framework::Path>();
  // Three frames took it to 10.3 before the stand. Three more reach 10.6 only if asking for the
  // path it is already on does not start it over.
  for (int i = 0; i < 3; ++i) {
    walker().MoveAlongPath(line);  // as scenes do every frame
    game.Step();
  }
  EXPECT_NEAR(at().x, 10.6f, 1e-4f);
}

TEST_F(FrameworkPaths, ALoopGoesRoundAndStopMovingStands) {
  auto* ring = game.runtime->engine().Find("Ring")->GetComponent<framework::Path>();
  walker().MoveAlongPath(ring);  // walks to the ring's first node from where it stands
  // 120 frames are 12 units: 10 to reach the ring's first node, then one full lap of 2. Without
  // the loop the walker would have stopped at the second node.
  game.Step(120);
  EXPECT_TRUE(walker().IsFollowingPath());
  EXPECT_GE(at().x, -1e-4f);
  EXPECT_LE(at().x, 1.f + 1e-4f);
  walker().StopMoving();
  const Vector3 stopped = at();
  game.Step(3);
  EXPECT_EQ(at(), stopped);
  EXPECT_FALSE(walker().IsFollowingPath());
}

}  // namespace
