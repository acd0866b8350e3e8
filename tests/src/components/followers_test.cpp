// Transform followers, the overlay and the timed teleport.

#include "src/components/followers.h"
#include "tests/src/components/transform_fixture.h"

using namespace components_testing;

namespace {

// --------------------------------------------------------------- followers

TEST_F(FollowerTest, FollowTransformTracksOnPhysicsTicksAndStaysWhenTheTargetGoes) {
  SceneObject* target = Make("Target", {1.f, 2.f, 3.f});
  auto* f = Make("Follower")->AddComponent<game::FollowTransform>();
  // TransformToFollow stores a handle to the target's transform, not a copy of its position. The
  // later SetPosition on the target therefore reaches the follower without the field being
  // assigned again.
  f->TransformToFollow = &target->transform();
  f->Offset = {0.f, 1.f, 0.f};
  Frames(1);  // 1/60 s: no physics step yet
  ExpectNear(f->transform().position(), Vector3(0.f));
  // The second frame brings the clock to 2/60 s, by which time a physics step has run. The
  // follower then stands at target plus Offset: {1, 2, 3} + {0, 1, 0} = {1, 3, 3}.
  Frames(1);
  ExpectNear(f->transform().position(), {1.f, 3.f, 3.f});

  target->transform().SetPosition({5.f, 0.f, 0.f});
  // Two frames again, because a single one may pass without a physics step and leave the old
  // position in place.
  Frames(2);
  ExpectNear(f->transform().position(), {5.f, 1.f, 0.f});
  // The follower outlives its target here. It has to notice that the target is gone and keep its
  // last position, without jumping to the origin or to the bare Offset.
  e.Destroy(target);
  Frames(5);
  ExpectNear(f->transform().position(), {5.f, 1.f, 0.f});
  EXPECT_TRUE(Log::Entries().empty());  // a follower without a target is quiet
}

TEST_F(FollowerTest, CopiersPutTheirObjectOnTheTargetInTheirPhase) {
  SceneObject* target = Make("Target", {2.f, -1.f, 4.f});
  // The turn of 30 degrees tells two results apart. An offset added along world axes gives x = 2 +
  // 1 = 3, while one turned with the target would give about 2.87.
  target->transform().SetEulerAngles({0.f, 0.f, 30.f});

  auto* offset = Make("Offset")->AddComponent<game::OffsetFromTransform>();
  offset->TransformToOffsetFrom = &target->transform();
  offset->Offset = {1.f, 0.f, 0.f};
  auto* child = Make("Child")->AddComponent<game::ChildPosition>();
  child->_targetTransform = &target->transform();
  auto* temp = Make("Temp")->AddComponent<game::TotalTempMoveWithOtherTransform>();
  temp->otherTransform = &target->transform();
  // The start position differs from the expected one on all three axes, so the check fails if an
  // axis is left unwritten.
  auto* dog = Make("Leash", {0.f, 9.f, 9.f})->AddComponent<game::FreezeTransformPos>();
  dog->doggy = target;

  Frames(1);  // frame ticks only
  ExpectNear(child->transform().position(), {2.f, -1.f, 4.f}, "ChildPosition");
  ExpectNear(temp->transform().position(), {2.f, -1.f, 4.f}, "TotalTempMoveWithOtherTransform");
  // x equals the target's 2 and y lies 1.432 below the target's -1. z ends at 0, which is neither
  // the target's 4 nor the 9 it started with.
  ExpectNear(dog->transform().position(), {2.f, -2.432f, 0.f}, "FreezeTransformPos");
  ExpectNear(offset->transform().position(), Vector3(0.f), "OffsetFromTransform waits for a physics tick");
  Frames(1);
  // The target's {2, -1, 4} plus {1, 0, 0}, unrotated. The next check shows that the target's
  // rotation is copied as well, although it does not turn the offset.
  ExpectNear(offset->transform().position(), {3.f, -1.f, 4.f}, "OffsetFromTransform");
  EXPECT_NEAR(offset->transform().eulerAngles().z, 30.f, 1e-3f);
}

TEST_F(FollowerTest, CopiersWithoutATargetReportItOnceAndStayPut) {
  // Places away from the origin make a wrong move to a zero position visible.
  auto* child = Make("Child", {1.f, 1.f, 1.f})->AddComponent<game::ChildPosition>();
  auto* offset = Make("Offset", {2.f, 2.f, 2.f})->AddComponent<game::OffsetFromTransform>();
  Make("Leash")->AddComponent<game::FreezeTransformPos>();
  // Ten frames give both the frame ticks and the physics ticks several chances to repeat a
  // message, so a count of 1 proves that it is held back after the first time.
  Frames(10);
  ExpectNear(child->transform().position(), {1.f, 1.f, 1.f});
  ExpectNear(offset->transform().position(), {2.f, 2.f, 2.f});
  EXPECT_EQ(Log::Count("'Child': ChildPosition has no _targetTransform."), 1);
  EXPECT_EQ(Log::Count("'Offset': OffsetFromTransform has no TransformToOffsetFrom."), 1);
  EXPECT_EQ(Log::Count("'Leash': FreezeTransformPos has no doggy."), 1);
}

TEST_F(FollowerTest, StopRotationKeepsAChildUprightUnderASpinningParent) {
  SceneObject* parent = Make("Spinner");
  SceneObject* child = Make("Upright", {1.f, 0.f, 0.f}, parent);
  auto* stop = child->AddComponent<game::StopRotation>();
  stop->newRotation = {10.f, 20.f, 30.f};
  for (int i = 0; i < 10; ++i) {
    // The parent turns before the tick, so the child has a fresh 17 degrees to cancel in each
    // round, up to 170 degrees in total.
    parent->transform().Rotate({0.f, 0.f, 17.f});
    Frames(1);
    const Vector3 euler = child->transform().eulerAngles();
    // Angles just below a full turn count as near zero: 359.9995 folds to 0.0005. A plain
    // comparison with 0 would fail on such rounding.
    for (float a : {euler.x, euler.y, euler.z}) EXPECT_NEAR(std::min(a, 360.f - a), 0.f, 1e-3f) << "frame " << i;
    // The component writes zero into newRotation itself, so the {10, 20, 30} set above never shows
    // in the pose.
    EXPECT_EQ(stop->newRotation, Vector3(0.f));
  }
}

TEST_F(FollowerTest, TeleportRepeatsEveryIntervalAndNeverWithoutRepeating) {
  auto* hop = Make("Hopper")->AddComponent<game::TeleportToPositionAfterSeconds>();
  hop->_secondsUntilTeleport = 2.f;
  hop->_targetPosition = {4.f, 5.f, 0.f};
  hop->_repeating = true;
  // It has the same wait and target as the hopper but leaves _repeating at its default. It must
  // still be in place after three intervals.
  auto* still = Make("Still", {1.f, 1.f, 0.f})->AddComponent<game::TeleportToPositionAfterSeconds>();
  still->_secondsUntilTeleport = 2.f;
  still->_targetPosition = {4.f, 5.f, 0.f};

  const double start = 1.0 / 60;  // the sequence starts at the first tick, in the first frame
  for (int round = 1; round <= 3; ++round) {
    hop->transform().SetPosition({-1.f, 0.f, 0.f});  // moved away in between
    // Stops three frames short of the deadline, at about 1.967 s for round 1, whose jump is due at
    // about 2.017 s. This catches a jump that comes early as well as one that is missing.
    Until(start + 2.0 * round - 0.05);
    ExpectNear(hop->transform().position(), {-1.f, 0.f, 0.f}, "before round " + std::to_string(round));
    Until(start + 2.0 * round);
    ExpectNear(hop->transform().position(), {4.f, 5.f, 0.f}, "at round " + std::to_string(round));
  }
  ExpectNear(still->transform().position(), {1.f, 1.f, 0.f}, "not repeating");

  hop->_repeating = false;  // ends after the wait that is running
  Until(start + 8.0);
  // The clock is past the wait that began at start + 6, so the object is moved away only now. A
  // sequence still running would bring it back at start + 10 or start + 12.
  hop->transform().SetPosition({-1.f, 0.f, 0.f});
  Until(start + 12.0);
  ExpectNear(hop->transform().position(), {-1.f, 0.f, 0.f}, "after clearing _repeating");
}

TEST_F(FollowerTest, OverlayKeepsTheElementOverItsWorldObject) {
  SceneObject* cam = Make("Main Camera", {0.f, 0.f, -10.f});
  // The overlay finds its camera through this tag, so without it the first check would have no
  // main camera to work with.
  cam->tag = Camera::kMainCameraTag;
  Camera* camera = cam->AddComponent<Camera>();
  SceneObject* world = Make("Lamp", {2.f, 1.f, 0.f});
  SceneObject* label = Make("Label");
  // The rect has to be added before the overlay, which looks for it once, when it is created.
  label->AddComponent<RectTransform>();
  auto* overlay = label->AddComponent<game::RectTransformOverlayTransform>();
  overlay->_transformToOverlay = &world->transform();
  EXPECT_EQ(overlay->_rect.get(), label->GetComponent<RectTransform>());  // taken at creation

  Frames(1);
  ExpectNear(label->transform().position(), camera->WorldToScreenPoint({2.f, 1.f, 0.f}));
  // The world origin lies straight ahead of the camera at {0, 0, -10}, so it projects to the
  // middle of the screen, half the pixel width and height.
  world->transform().SetPosition({0.f, 0.f, 0.f});
  Frames(1);
  const Vector3 centre = label->transform().position();
  EXPECT_NEAR(centre.x, camera->pixelWidth() / 2.f, 1e-2f);
  EXPECT_NEAR(centre.y, camera->pixelHeight() / 2.f, 1e-2f);

  // Without a main camera or its own rect it holds still and says so once.
  cam->SetActive(false);
  // The world object moves while no camera is active, so a label that still followed would leave
  // the centre.
  world->transform().SetPosition({3.f, 3.f, 0.f});
  Frames(3);
  ExpectNear(label->transform().position(), centre);
  EXPECT_EQ(Log::Count("'Label': RectTransformOverlayTransform finds no main camera."), 1);
  auto* bare = Make("Bare")->AddComponent<game::RectTransformOverlayTransform>();
  bare->_transformToOverlay = &world->transform();
  // With the camera back, the missing RectTransform is the one thing left for this overlay to
  // report.
  cam->SetActive(true);
  Frames(3);
  EXPECT_EQ(Log::Count("'Bare': RectTransformOverlayTransform has no RectTransform."), 1);
}

}  // namespace
