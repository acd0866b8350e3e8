// Transform followers, the overlay, the timed teleport, parameter smoothing
// and the 2D physics tweaks.

#include "src/components/followers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/animation/animator.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/physics/physics2d.h"
#include "platform/engine/core/time.h"
#include "platform/engine/presentation/ui.h"
#include "src/components/lerp_float.h"
#include "src/components/physics_tweaks.h"
#include "tests/support/test_scene.h"

using namespace engine;
using testing_support::LoadScene;
using testing_support::StepFrames;

namespace {

void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& what = "") {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what << " " << ToString(actual);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what << " " << ToString(actual);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what << " " << ToString(actual);
}

}  // namespace

class FollowerTest : public ::testing::Test {
 protected:
  SceneObject* Make(const std::string& name, Vector3 at = Vector3(0.f), SceneObject* parent = nullptr) {
    SceneObject* o = e.CreateObject(name, parent);
    o->transform().SetPosition(at);
    return o;
  }
  Vector3 Pos(const SceneObject* o) const { return o->transform().position(); }
  void Frames(int n, double delta = 1.0 / 60) { StepFrames(e, n, delta); }
  // Advances until the game clock reaches `seconds` (frames of 1/60 s).
  void Until(double seconds) {
    while (Time::GameTime() + 1e-9 < seconds) e.Step(1.0 / 60);
  }

  Engine e;
};

// --------------------------------------------------------------- followers

TEST_F(FollowerTest, FollowTransformTracksOnPhysicsTicksAndStaysWhenTheTargetGoes) {
  SceneObject* target = Make("Target", {1.f, 2.f, 3.f});
  auto* f = Make("Follower")->AddComponent<game::FollowTransform>();
  f->TransformToFollow = &target->transform();
  f->Offset = {0.f, 1.f, 0.f};
  Frames(1);  // 1/60 s: no physics step yet
  ExpectNear(f->transform().position(), Vector3(0.f));
  Frames(1);
  ExpectNear(f->transform().position(), {1.f, 3.f, 3.f});

  target->transform().SetPosition({5.f, 0.f, 0.f});
  Frames(2);
  ExpectNear(f->transform().position(), {5.f, 1.f, 0.f});
  e.Destroy(target);
  Frames(5);
  ExpectNear(f->transform().position(), {5.f, 1.f, 0.f});
  EXPECT_TRUE(Log::Entries().empty());  // a follower without a target is quiet
}

TEST_F(FollowerTest, CopiersPutTheirObjectOnTheTargetInTheirPhase) {
  SceneObject* target = Make("Target", {2.f, -1.f, 4.f});
  target->transform().SetEulerAngles({0.f, 0.f, 30.f});

  auto* offset = Make("Offset")->AddComponent<game::OffsetFromTransform>();
  offset->TransformToOffsetFrom = &target->transform();
  offset->Offset = {1.f, 0.f, 0.f};
  auto* child = Make("Child")->AddComponent<game::ChildPosition>();
  child->_targetTransform = &target->transform();
  auto* temp = Make("Temp")->AddComponent<game::TotalTempMoveWithOtherTransform>();
  temp->otherTransform = &target->transform();
  auto* dog = Make("Leash", {0.f, 9.f, 9.f})->AddComponent<game::FreezeTransformPos>();
  dog->doggy = target;

  Frames(1);  // frame ticks only
  ExpectNear(child->transform().position(), {2.f, -1.f, 4.f}, "ChildPosition");
  ExpectNear(temp->transform().position(), {2.f, -1.f, 4.f}, "TotalTempMoveWithOtherTransform");
  ExpectNear(dog->transform().position(), {2.f, -2.432f, 0.f}, "FreezeTransformPos");
  ExpectNear(offset->transform().position(), Vector3(0.f), "OffsetFromTransform waits for a physics tick");
  Frames(1);
  ExpectNear(offset->transform().position(), {3.f, -1.f, 4.f}, "OffsetFromTransform");
  EXPECT_NEAR(offset->transform().eulerAngles().z, 30.f, 1e-3f);
}

TEST_F(FollowerTest, CopiersWithoutATargetReportItOnceAndStayPut) {
  auto* child = Make("Child", {1.f, 1.f, 1.f})->AddComponent<game::ChildPosition>();
  auto* offset = Make("Offset", {2.f, 2.f, 2.f})->AddComponent<game::OffsetFromTransform>();
  Make("Leash")->AddComponent<game::FreezeTransformPos>();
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
    parent->transform().Rotate({0.f, 0.f, 17.f});
    Frames(1);
    const Vector3 euler = child->transform().eulerAngles();
    for (float a : {euler.x, euler.y, euler.z}) EXPECT_NEAR(std::min(a, 360.f - a), 0.f, 1e-3f) << "frame " << i;
    EXPECT_EQ(stop->newRotation, Vector3(0.f));
  }
}

TEST_F(FollowerTest, TeleportRepeatsEveryIntervalAndNeverWithoutRepeating) {
  auto* hop = Make("Hopper")->AddComponent<game::TeleportToPositionAfterSeconds>();
  hop->_secondsUntilTeleport = 2.f;
  hop->_targetPosition = {4.f, 5.f, 0.f};
  hop->_repeating = true;
  auto* still = Make("Still", {1.f, 1.f, 0.f})->AddComponent<game::TeleportToPositionAfterSeconds>();
  still->_secondsUntilTeleport = 2.f;
  still->_targetPosition = {4.f, 5.f, 0.f};

  const double start = 1.0 / 60;  // the sequence starts at the first tick, in the first frame
  for (int round = 1; round <= 3; ++round) {
    hop->transform().SetPosition({-1.f, 0.f, 0.f});  // moved away in between
    Until(start + 2.0 * round - 0.05);
    ExpectNear(hop->transform().position(), {-1.f, 0.f, 0.f}, "before round " + std::to_string(round));
    Until(start + 2.0 * round);
    ExpectNear(hop->transform().position(), {4.f, 5.f, 0.f}, "at round " + std::to_string(round));
  }
  ExpectNear(still->transform().position(), {1.f, 1.f, 0.f}, "not repeating");

  hop->_repeating = false;  // ends after the wait that is running
  Until(start + 8.0);
  hop->transform().SetPosition({-1.f, 0.f, 0.f});
  Until(start + 12.0);
  ExpectNear(hop->transform().position(), {-1.f, 0.f, 0.f}, "after clearing _repeating");
}

TEST_F(FollowerTest, OverlayKeepsTheElementOverItsWorldObject) {
  SceneObject* cam = Make("Main Camera", {0.f, 0.f, -10.f});
  cam->tag = Camera::kMainCameraTag;
  Camera* camera = cam->AddComponent<Camera>();
  SceneObject* world = Make("Lamp", {2.f, 1.f, 0.f});
  SceneObject* label = Make("Label");
  label->AddComponent<RectTransform>();
  auto* overlay = label->AddComponent<game::RectTransformOverlayTransform>();
  overlay->_transformToOverlay = &world->transform();
  EXPECT_EQ(overlay->_rect.get(), label->GetComponent<RectTransform>());  // taken at creation

  Frames(1);
  ExpectNear(label->transform().position(), camera->WorldToScreenPoint({2.f, 1.f, 0.f}));
  world->transform().SetPosition({0.f, 0.f, 0.f});
  Frames(1);
  const Vector3 centre = label->transform().position();
  EXPECT_NEAR(centre.x, camera->pixelWidth() / 2.f, 1e-2f);
  EXPECT_NEAR(centre.y, camera->pixelHeight() / 2.f, 1e-2f);

  // Without a main camera or its own rect it holds still and says so once.
  cam->SetActive(false);
  world->transform().SetPosition({3.f, 3.f, 0.f});
  Frames(3);
  ExpectNear(label->transform().position(), centre);
  EXPECT_EQ(Log::Count("'Label': RectTransformOverlayTransform finds no main camera."), 1);
  auto* bare = Make("Bare")->AddComponent<game::RectTransformOverlayTransform>();
  bare->_transformToOverlay = &world->transform();
  cam->SetActive(true);
  Frames(3);
  EXPECT_EQ(Log::Count("'Bare': RectTransformOverlayTransform has no RectTransform."), 1);
}

// ------------------------------------------------------ parameter smoothing

namespace {

// An animator whose state "Smooth" eases "Blend" (from 0) toward "Goal" (10).
Animator& LoadSmoother(Engine& e, float timeMultiplier) {
  const std::string scene = R"({"assets": [{"type": "AnimatorController", "name": "C", "fields": {
      "parameters": [{"name": "Blend", "type": "Float", "default": 0}, {"name": "Goal", "type": "Float", "default": 10}],
      "layers": [{"states": [
        {"name": "Smooth", "loop": true, "behaviours": [{"type": "LerpFloat", "fields": {
          "ParameterToLerp": "Blend", "TargetParameter": "Goal", "TimeMultiplier": )" +
                            std::to_string(timeMultiplier) + R"(}}]},
        {"name": "Plain", "loop": true}]}]}}],
    "objects": [{"name": "A", "components": [{"type": "Animator", "fields": {"controller": "C"}}]}]})";
  const auto errors = LoadScene(e, scene);
  EXPECT_TRUE(errors.empty()) << errors.front();
  return *e.Find("A")->GetComponent<Animator>();
}

}  // namespace

TEST_F(FollowerTest, LerpFloatApproachesTheTargetExponentiallyWhileItsStatePlays) {
  struct Case {
    float timeMultiplier;
    float afterOneFrame, afterTwoFrames;  // frames of 1/60 s
  } cases[] = {
      {0.f, 0.f, 0.f},      // leaves the parameter alone
      {6.f, 1.f, 1.9f},     // a tenth of the way each frame
      {60.f, 10.f, 10.f},   // the whole way
      {600.f, 10.f, 10.f},  // clamped at 1: never past the target
  };
  for (const Case& c : cases) {
    Engine local;
    Animator& a = LoadSmoother(local, c.timeMultiplier);
    local.Step(1.0 / 60);
    EXPECT_NEAR(a.GetFloat("Blend"), c.afterOneFrame, 1e-4f) << "TimeMultiplier " << c.timeMultiplier;
    local.Step(1.0 / 60);
    EXPECT_NEAR(a.GetFloat("Blend"), c.afterTwoFrames, 1e-4f) << "TimeMultiplier " << c.timeMultiplier;
    a.SetFloat("Goal", 20.f);
    a.Play("Plain");  // only while its state plays
    local.Step(1.0 / 60);
    EXPECT_NEAR(a.GetFloat("Blend"), c.afterTwoFrames, 1e-4f) << "TimeMultiplier " << c.timeMultiplier;
  }
}

// ------------------------------------------------------------ physics tweaks

class PhysicsTweakTest : public FollowerTest {
 protected:
  // A dynamic body with a small box on a new object.
  Rigidbody2D* Body(const std::string& name, Vector3 at = Vector3(0.f)) {
    SceneObject* o = Make(name, at);
    auto* rb = o->AddComponent<Rigidbody2D>();
    o->AddComponent<BoxCollider2D>()->size = {0.5f, 0.5f};
    return rb;
  }
};

TEST_F(PhysicsTweakTest, DelayedGravityHoldsTheBodyUntilItIsPushedFarEnough) {
  struct Case {
    float distanceToGravity;
    float push;         // world units per second along x, given once
    bool gravityBack;   // after half a second
  } cases[] = {
      {0.f, 0.f, false},   // never moved: hangs for good
      {0.f, 0.01f, true},  // any movement at all
      {1.f, 1.f, false},   // half a unit in half a second: not far enough
      {1.f, 4.f, true},
  };
  for (const Case& c : cases) {
    Engine local;
    SceneObject* o = local.CreateObject("Apple");
    auto* rb = o->AddComponent<Rigidbody2D>();
    rb->gravityScale = 2.f;
    rb->drag = 0.5f;
    o->AddComponent<BoxCollider2D>();
    auto* dg = o->AddComponent<game::DelayedGravity>();
    dg->distanceToGravity = c.distanceToGravity;
    StepFrames(local, 60);  // a second of hanging still
    EXPECT_EQ(rb->gravityScale, 0.f);
    EXPECT_EQ(rb->drag, 0.f);
    EXPECT_EQ(dg->initialGravityScale, 2.f);
    EXPECT_EQ(dg->initialLinearDrag, 0.5f);
    EXPECT_EQ(o->transform().position(), Vector3(0.f));
    rb->velocity = {c.push, 0.f};
    StepFrames(local, 30);
    EXPECT_EQ(rb->gravityScale, c.gravityBack ? 2.f : 0.f) << "distance " << c.distanceToGravity << " push " << c.push;
    EXPECT_EQ(rb->drag, c.gravityBack ? 0.5f : 0.f);
    EXPECT_EQ(dg->enabled(), !c.gravityBack);
    if (c.gravityBack) {
      const float y = o->transform().position().y;
      StepFrames(local, 10);
      EXPECT_LT(o->transform().position().y, y) << "falls once gravity is back";
    }
  }
}

TEST_F(PhysicsTweakTest, DelayedGravityWithoutABodyReportsAndSwitchesOff) {
  auto* dg = Make("Apple")->AddComponent<game::DelayedGravity>();
  Frames(3);
  EXPECT_FALSE(dg->enabled());
  EXPECT_EQ(Log::Count("'Apple': DelayedGravity has no Rigidbody2D."), 1);
}

TEST_F(PhysicsTweakTest, AddTorqueSpinsTheBodyUpSteadily) {
  Rigidbody2D* rb = Body("Wheel");
  rb->gravityScale = 0.f;
  rb->angularDrag = 0.f;
  auto* spin = rb->object().AddComponent<game::AddTorgueToRigidBody>();
  EXPECT_EQ(spin->forcepower, 50);
  Frames(2, 0.02);
  const float first = rb->angularVelocity;
  EXPECT_GT(first, 0.f);  // counter-clockwise
  Frames(8, 0.02);
  EXPECT_NEAR(rb->angularVelocity, 5.f * first, 1e-2f * first);  // a force, not an impulse: steady growth
  spin->forcepower = -50;
  Frames(10, 0.02);
  EXPECT_NEAR(rb->angularVelocity, 0.f, 1e-2f * first);

  Make("Loose")->AddComponent<game::AddTorgueToRigidBody>();
  Frames(5, 0.02);
  EXPECT_EQ(Log::Count("'Loose': AddTorgueToRigidBody has no Rigidbody2D."), 1);
}

TEST_F(PhysicsTweakTest, RemoveConstrainsFreesWhicheverBodiesThereAre) {
  Rigidbody2D* rb2 = Body("Both");
  rb2->constraints = RigidbodyConstraints2D::FreezeAll;
  auto* rb3 = rb2->object().AddComponent<Rigidbody>();
  rb3->constraints = RigidbodyConstraints::FreezeAll;
  auto* both = rb2->object().AddComponent<game::RigidbodyConstrains>();
  auto* none = Make("Neither")->AddComponent<game::RigidbodyConstrains>();

  both->RemoveConstrains();  // before its first tick it knows no bodies
  EXPECT_EQ(rb2->constraints, RigidbodyConstraints2D::FreezeAll);
  Frames(30);
  EXPECT_EQ(rb2->object().transform().position(), Vector3(0.f));
  EXPECT_EQ(both->rb2D.get(), rb2);
  EXPECT_EQ(both->rb.get(), rb3);
  EXPECT_TRUE(both->Call("RemoveConstrains"));  // as scenes bind it
  none->RemoveConstrains();
  EXPECT_EQ(rb2->constraints, RigidbodyConstraints2D::None);
  EXPECT_EQ(rb3->constraints, RigidbodyConstraints::None);
  Frames(30);
  EXPECT_LT(rb2->object().transform().position().y, -0.5f);  // falls once free
}

TEST_F(PhysicsTweakTest, TweaksAreAuthoredWithTheirDefaults) {
  const auto errors = LoadScene(e, R"({"objects": [
    {"name": "Apple", "components": [{"type": "Rigidbody2D"}, {"type": "DelayedGravity", "fields": {"distanceToGravity": 0.5}},
                                     {"type": "AddTorgueToRigidBody"}, {"type": "RigidbodyConstrains"}]},
    {"name": "Hop", "components": [{"type": "TeleportToPositionAfterSeconds", "fields": {
      "_secondsUntilTeleport": 1, "_targetPosition": [1, 2, 3], "_repeating": true}}]},
    {"name": "Follow", "components": [{"type": "FollowTransform", "fields": {"TransformToFollow": "Hop", "Offset": [0, 1, 0]}},
                                      {"type": "StopRotation", "fields": {"newRotation": [0, 0, 45]}}]}]})");
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(e.Find("Apple")->GetComponent<game::DelayedGravity>()->distanceToGravity, 0.5f);
  EXPECT_EQ(e.Find("Apple")->GetComponent<game::AddTorgueToRigidBody>()->forcepower, 50);
  EXPECT_EQ(e.Find("Follow")->GetComponent<game::FollowTransform>()->TransformToFollow.get(), &e.Find("Hop")->transform());
  Frames(61);  // 1 s after the first tick
  ExpectNear(Pos(e.Find("Hop")), {1.f, 2.f, 3.f});
  Frames(2);  // the follower moves at the next physics step
  ExpectNear(Pos(e.Find("Follow")), {1.f, 3.f, 3.f});
}
