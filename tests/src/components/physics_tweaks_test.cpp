// The 2D physics tweaks: delayed gravity, torque and freed constraints.

#include "src/components/followers.h"
#include "src/components/physics_tweaks.h"
#include "tests/src/components/transform_fixture.h"

using namespace components_testing;

namespace {

// ------------------------------------------------------------ physics tweaks

class PhysicsTweakTest : public FollowerTest {
 protected:
  // A dynamic body with a small box on a new object.
  Rigidbody2D* Body(const std::string& name, Vector3 at = Vector3(0.f)) {
    // The body is returned rather than the object, since tests can reach the object through
    // rb->object().
    SceneObject* o = Make(name, at);
    auto* rb = o->AddComponent<Rigidbody2D>();
    o->AddComponent<BoxCollider2D>()->size = {0.5f, 0.5f};
    return rb;
  }
};

TEST_F(PhysicsTweakTest, DelayedGravityHoldsTheBodyUntilItIsPushedFarEnough) {
  // The distance must be exceeded, not just reached: with 0 and no push, 0 is not more than 0, so
  // the body goes on hanging.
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
    // A fresh engine per case keeps bodies, velocities and clock time from carrying over into the
    // next one.
    Engine local;
    SceneObject* o = local.CreateObject("Apple");
    auto* rb = o->AddComponent<Rigidbody2D>();
    // Neither value is zero, so the test can tell the switched-off state from the restored one.
    rb->gravityScale = 2.f;
    rb->drag = 0.5f;
    o->AddComponent<BoxCollider2D>();
    auto* dg = o->AddComponent<game::DelayedGravity>();
    dg->distanceToGravity = c.distanceToGravity;
    StepFrames(local, 60);  // a second of hanging still
    // The component has taken over both values: it saved 2 and 0.5 in its initial fields and set
    // the body's own to 0.
    EXPECT_EQ(rb->gravityScale, 0.f);
    EXPECT_EQ(rb->drag, 0.f);
    EXPECT_EQ(dg->initialGravityScale, 2.f);
    EXPECT_EQ(dg->initialLinearDrag, 0.5f);
    EXPECT_EQ(o->transform().position(), Vector3(0.f));
    // With gravity and drag at 0 the speed holds, so the distance after 30 frames is half the
    // push. A push of 1 covers 0.5 and stays below the distance of 1, while a push of 4 covers 2
    // and passes it.
    rb->velocity = {c.push, 0.f};
    StepFrames(local, 30);
    EXPECT_EQ(rb->gravityScale, c.gravityBack ? 2.f : 0.f) << "distance " << c.distanceToGravity << " push " << c.push;
    EXPECT_EQ(rb->drag, c.gravityBack ? 0.5f : 0.f);
    // Once it has given the values back, the component disables itself. A body that has not gone
    // far enough keeps it enabled.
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
  // Drag would bend the growth of the spin, and the proportional checks below rely on a straight
  // line.
  rb->angularDrag = 0.f;
  auto* spin = rb->object().AddComponent<game::AddTorgueToRigidBody>();
  EXPECT_EQ(spin->forcepower, 50);
  // The step of 0.02 s replaces the default frame length, so that equal numbers of frames add
  // equal amounts of spin.
  Frames(2, 0.02);
  const float first = rb->angularVelocity;
  EXPECT_GT(first, 0.f);  // counter-clockwise
  Frames(8, 0.02);
  // Ten frames in total against the first two, so the speed must be 10 / 2 = 5 times the first
  // reading.
  EXPECT_NEAR(rb->angularVelocity, 5.f * first, 1e-2f * first);  // a force, not an impulse: steady growth
  spin->forcepower = -50;
  // Ten frames of the opposite torque cancel the ten before them, which brings the spin back to
  // about 0. It also shows that forcepower is read while running and not just at the start.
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

  // The call must be harmless while rb2D and rb are still empty, and the constraints therefore
  // stay as they were.
  both->RemoveConstrains();  // before its first tick it knows no bodies
  EXPECT_EQ(rb2->constraints, RigidbodyConstraints2D::FreezeAll);
  // The first tick fetches the two bodies. The rest of the half second shows that the frozen body
  // does not fall.
  Frames(30);
  EXPECT_EQ(rb2->object().transform().position(), Vector3(0.f));
  EXPECT_EQ(both->rb2D.get(), rb2);
  EXPECT_EQ(both->rb.get(), rb3);
  // Calling by name returns true when the method is found, which is what a scene's event binding
  // depends on.
  EXPECT_TRUE(both->Call("RemoveConstrains"));  // as scenes bind it
  // This object has neither kind of body, so the call has to pass over both empty references.
  none->RemoveConstrains();
  EXPECT_EQ(rb2->constraints, RigidbodyConstraints2D::None);
  EXPECT_EQ(rb3->constraints, RigidbodyConstraints::None);
  Frames(30);
  EXPECT_LT(rb2->object().transform().position().y, -0.5f);  // falls once free
}

TEST_F(PhysicsTweakTest, TweaksAreAuthoredWithTheirDefaults) {
  // Components are written with few or no fields, so that the defaults can be read back. "Hop" is
  // a reference by object name, which the loader resolves to that object's transform.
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
  // The wait starts at the first tick, at 1/60 s, and lasts 1 s, so the jump falls on frame 61.
  Frames(61);  // 1 s after the first tick
  ExpectNear(Pos(e.Find("Hop")), {1.f, 2.f, 3.f});
  Frames(2);  // the follower moves at the next physics step
  // Hop's new place {1, 2, 3} plus the authored Offset {0, 1, 0}.
  ExpectNear(Pos(e.Find("Follow")), {1.f, 3.f, 3.f});
}

}  // namespace
