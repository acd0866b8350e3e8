// Scrolling backgrounds and constant movers.

#include "src/scenery/scrolling.h"

#include <gtest/gtest.h>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/log.h"
#include "platform/engine/presentation/sprites.h"
#include "src/minigames/props/props.h"
#include "tests/src/scenery/scenery_fixture.h"

using namespace engine;
using namespace game;

namespace {

// Places movers and scrollers on fresh sprite objects, runs them for counted frames of 1/60 s, and
// compares positions, texture offsets and logged lines with speed times time. Make adds the sprite
// renderer before the component under test, so the renderer is already there when that component
// is created. Scrollers that follow the player get their speed from a character walking a long
// path, whose walkSpeedScale the tests change between runs.
class Scrolling : public testing_support::SceneryFixture {
 protected:
  template <class T>
  T* Make(const char* name, Vector3 at = Vector3(0.f)) {
    SceneObject* o = E().CreateObject(name);
    o->transform().SetPosition(at);
    o->AddComponent<SpriteRenderer>();
    return o->AddComponent<T>();
  }
  static float X(const Component* c) { return c->transform().position().x; }
  static Vector2 Offset(const Component* c) {
    return c->object().GetComponent<SpriteRenderer>()->material()->mainTextureOffset();
  }
};

TEST_F(Scrolling, ThePathScrollRunsAtFactorThreeAndWalksAtOne) {
  // The factor depends on the player going faster than 1: exactly 1 still counts as walking.
  struct Case {
    float playerSpeed, factor;
  } cases[] = {{1.5f, 3.f}, {0.5f, 1.f}, {1.f, 1.f}};
  framework::Character* player = MakePlayer(0.f);
  auto* scroll = Make<ThePathScroll>("Path");
  scroll->ScrollWithMovement = true;
  for (const Case& c : cases) {
    player->walkSpeedScale = c.playerSpeed;
    Step(2);  // the player's speed shows from its next tick on
    // The same scroller runs through all cases and `a` keeps growing, so only the gain over 60
    // frames, one second, can equal the factor.
    const float before = scroll->a;
    Step(60);
    EXPECT_FLOAT_EQ(scroll->speedBooster, c.factor) << c.playerSpeed;
    EXPECT_NEAR(scroll->a - before, c.factor, 1e-3f) << c.playerSpeed;
    EXPECT_NEAR(Offset(scroll).y, -0.02f, 1e-6f);
  }
}

TEST_F(Scrolling, ThePathScrollWithoutThePlayerSaysSoOnceAndStands) {
  auto* scroll = Make<ThePathScroll>("Path");
  scroll->ScrollWithMovement = true;
  // Thirty frames without a player must neither move the scroll nor repeat the message.
  Step(30);
  EXPECT_EQ(scroll->a, 0.f);
  EXPECT_EQ(LinesWith("ThePathScroll has no player character"), 1);
}

TEST_F(Scrolling, MoveHorizontallyLoopsANonObjectAndParksACar) {
  auto* loop = Make<MoveHorizontally>("Prop", {10.f, 1.f, 3.f});
  loop->start = 10.f;
  loop->end = -10.f;
  loop->speed = 20.f;
  auto* car = Make<MoveHorizontally>("Car", {10.f, 0.f, 0.f});
  car->isCar = true;
  car->start = 10.f;
  car->end = -10.f;
  car->speed = 20.f;
  // Only the car must hold still here; the prop is already on its way, 20 units a second over a
  // span of 20, so one trip takes a second.
  Step(30);
  EXPECT_EQ(X(car), 10.f);  // waits for its engine
  car->StartCar();
  float lowest = 10.f;
  int wraps = 0;
  float last = X(loop);
  for (int i = 0; i < 60 * 5; ++i) {
    Step();
    // The prop moves towards lower x, so a rise can only be a return to the start. Five more
    // seconds give about five of them, and asking for four leaves room at the edges.
    if (X(loop) > last) ++wraps;
    last = X(loop);
    lowest = std::min(lowest, X(loop));
  }
  EXPECT_GE(wraps, 4);
  EXPECT_GE(lowest, -10.f);
  // The prop was created at z 3, so its z is not kept while it loops.
  EXPECT_EQ(loop->transform().position().z, 0.f);
  EXPECT_EQ(X(car), -10.f);
}

TEST_F(Scrolling, BridgeStuffHoldsWhileTheBridgeIsStopped) {
  auto* bridge = Make<MoveHorizontally>("Plant", {5.f, 0.f, 0.f});
  bridge->isBridgeStuff = true;
  bridge->start = 5.f;
  bridge->end = -5.f;
  bridge->speed = 6.f;
  auto* other = Make<MoveHorizontally>("Prop", {5.f, 0.f, 0.f});
  other->start = 5.f;
  other->end = -5.f;
  other->speed = 6.f;
  // The flag is static and outlives this test's objects. The reset further down is therefore also
  // what keeps it from holding bridge items in later tests.
  Bridge_Plants::StopMoving = true;
  // At 6 units a second 30 frames cover 3 units of a span of 10, so no wrap can bring an item back
  // to 5 and hide its movement.
  Step(30);
  EXPECT_EQ(X(bridge), 5.f);
  EXPECT_LT(X(other), 5.f);  // only the bridge's items read the flag
  Bridge_Plants::ResetStopMoving();
  Step(30);
  EXPECT_LT(X(bridge), 5.f);
}

TEST_F(Scrolling, MoveVerticallyMirrorsOnEachWrap) {
  auto* m = Make<MoveVertically>("Drop", {0.f, 2.f, 0.f});
  m->start = 2.f;
  m->end = 0.f;
  m->speed = 60.f;  // one unit a frame
  auto* sprite = m->object().GetComponent<SpriteRenderer>();
  // From 2 the first frame leads to 1 and the second to 0, where it is put back to 2 within the
  // same frame. Each wrap toggles flipX, so the second one restores the sprite.
  Step(2);
  EXPECT_EQ(m->transform().position().y, 2.f);  // reached the end: back at the start
  EXPECT_TRUE(sprite->flipX);
  Step(2);
  EXPECT_FALSE(sprite->flipX);
}

TEST_F(Scrolling, JustMoveHorizontallyFogDriftsWithThePlayer) {
  auto* fog = Make<JustMoveHorizontally>("Fog");
  fog->IsFog = true;
  // Set to show that fog does not obey this flag: further down it still drifts once the player
  // walks.
  fog->StopMoving = true;
  Step(60);
  EXPECT_EQ(X(fog), 0.f);  // no player: nothing, and one line
  EXPECT_EQ(LinesWith("'Fog': JustMoveHorizontally has no player."), 1);
  fog->player = MakePlayer(0.f);
  Step(60);
  EXPECT_EQ(fog->MoveSpeed, -0.4f);  // standing: the rule only sets the speed
  EXPECT_EQ(X(fog), 0.f);
  fog->player->walkSpeedScale = 1.f;
  Step(2);
  const float x0 = X(fog);
  Step(60);
  // The drift has the opposite sign of MoveSpeed: at -1 the fog gains one unit in a second.
  EXPECT_NEAR(X(fog) - x0, 1.f, 1e-3f);
  EXPECT_EQ(fog->MoveSpeed, -1.f);
}

TEST_F(Scrolling, MoveHorizontalByCommandLoopsBackOnlyWhenAsked) {
  auto* forever = Make<MoveHorizontalByCommand>("A");
  forever->moveSpeed = 1.f;
  forever->ReverseDirection = true;
  forever->stopPositionX = 0.5f;
  Step(10);
  EXPECT_EQ(X(forever), 0.f);
  // Nothing moves before this call. Afterwards 120 frames at 1 unit a second lead to 2, well past
  // the stop position of 0.5.
  forever->MoveMyself();
  Step(120);
  EXPECT_NEAR(X(forever), 2.f, 1e-3f);  // without the teleport it goes on

  auto* looping = Make<MoveHorizontalByCommand>("B");
  looping->moving = true;
  looping->ReverseDirection = true;
  looping->TeleportBackWhenStopped = true;
  looping->startPositionX = -1.f;
  looping->stopPositionX = 1.f;
  // Fast enough to pass the stop position within the first frames. The return to -1 also replaces
  // this speed by a random one, which is why only its range is checked.
  looping->moveSpeed = 6.f;
  Step(60);
  EXPECT_LT(X(looping), 1.f);
  EXPECT_GE(looping->moveSpeed, MoveHorizontalByCommand::kMinRandomSpeed);
  EXPECT_LE(looping->moveSpeed, MoveHorizontalByCommand::kMaxRandomSpeed);
}

TEST_F(Scrolling, MoveChurchStopsInTheFrameItPassesTheMark) {
  // A non-zero local variable 0 sets the church going. On arrival it is cleared and variable 1 is
  // set, and the church then stays where it is even if more frames pass.
  Vars().SetLocalInt(0, 1);
  auto* church = Make<MoveChurch>("Church", {-2.f, 1.f, 0.f});
  church->_speed = 30.f;  // half a unit a frame
  SceneObject* fence = E().CreateObject("Fence");
  church->frontfence = fence;
  Step();  // -2.5: not above the mark any more
  EXPECT_FLOAT_EQ(X(church), -2.5f);
  // The fence does not share the church's half-unit step: one frame takes it from 0 to -5.
  EXPECT_FLOAT_EQ(fence->transform().localPosition.x, -5.f);
  EXPECT_TRUE(Log::Entries().empty());
  Step();
  EXPECT_FALSE(Vars().GetLocalBool(0));
  EXPECT_TRUE(Vars().GetLocalBool(1));
  Step(10);
  EXPECT_FLOAT_EQ(X(church), -2.5f);
}

TEST_F(Scrolling, MoveChurchWithoutItsFenceMovesAndSaysSoOnce) {
  Vars().SetLocalInt(0, 1);
  auto* church = Make<MoveChurch>("Church", {0.f, 0.f, 0.f});
  church->_speed = 6.f;
  // A tenth of a unit a frame brings it to -1, still short of the mark, so the missing fence is
  // met in every frame and reported once.
  Step(10);
  EXPECT_NEAR(X(church), -1.f, 1e-4f);
  EXPECT_EQ(LinesWith("'Church': MoveChurch has no frontfence."), 1);
}

TEST_F(Scrolling, ConstantMoversFollowTheirOwnAxes) {
  auto* up = Make<ConstantTranslate>("Up");
  auto* left = Make<ConstantTranslate>("Left");
  left->_localDirection = ConstantTranslate::Direction::Left;
  // A quarter turn about z takes the local left (-1, 0) to (0, -1), which shows that the direction
  // follows the object's own rotation.
  left->transform().SetEulerAngles({0.f, 0.f, 90.f});  // its left is world down
  auto* spin = Make<ConstantRotate>("Spin");
  // The rate is per millisecond: 0.09 times 1000 gives 90 degrees a second.
  spin->_rotation = {0.f, 0.f, 0.09f};  // 90 degrees a second
  auto* vent = Make<RotateVent>("Vent");
  vent->rotateSpeeds = 1.f;
  Step(60);
  EXPECT_NEAR(up->transform().position().y, 1.f, 1e-3f);
  EXPECT_NEAR(left->transform().position().y, -1.f, 1e-3f);
  EXPECT_NEAR(spin->transform().eulerAngles().z, 90.f, 0.05f);
  // Physics runs at 50 steps a second, apart from the frames, so the tolerance allows one step
  // more or less.
  EXPECT_NEAR(vent->transform().eulerAngles().z, 50.f, 1.01f);  // one degree per physics step
  vent->StopRotating();
  const float z = vent->transform().eulerAngles().z;
  Step(30);
  EXPECT_EQ(vent->transform().eulerAngles().z, z);
}

TEST_F(Scrolling, ScrollBGFollowsThePlayerOnlyInFollowMode) {
  auto* always = Make<ScrollBG>("Sky");
  auto* follow = Make<ScrollBG>("Ground");
  follow->ScrollWithMovement = true;
  follow->player = MakePlayer(0.f);
  Step(60);
  EXPECT_NEAR(always->a, 1.f, 1e-3f);
  EXPECT_EQ(follow->a, 0.f);
  follow->player->walkSpeedScale = 1.f;
  // One frame more than a second, because the new walk speed shows a tick late. The tolerance of
  // 0.02 is slightly more than one frame's gain of 1/60.
  Step(61);
  EXPECT_NEAR(follow->a, 1.f, 0.02f);
  EXPECT_NEAR(Offset(always).x, (always->a - 1.f / 60.f) * always->scrollSpeed, 1e-4f);  // shown before it moved on
}

}  // namespace
