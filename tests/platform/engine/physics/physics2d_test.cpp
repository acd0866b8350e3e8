/*
 * Builds small scenes in an Engine, advances them in fixed steps of 0.02 s and checks contact
 * callbacks, body motion, ray and point queries, and loading from scene text. The fixture's Box
 * makes an object with a collider and, if asked, a body; a ContactLog component then turns each
 * callback it receives into a short text. A log hears only what happens after it was added, so the
 * tests attach it before stepping. Each step is a whole frame, so objects destroyed beforehand are
 * gone once it ends.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/presentation/camera.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/physics/physics2d.h"
#include "tests/support/test_scene.h"

using namespace engine;

namespace {

// Writes every contact it receives as "kind:other object".
class ContactLog : public Component {
 public:
  std::vector<std::string> events;
  // What a receiver does on trigger enter (to test callbacks that change the world).
  enum class OnEnter { Nothing, DisableOther, DestroyOther, DeactivateSelf } onEnter = OnEnter::Nothing;
  // A copy taken on enter, so it can be read after the callback has returned. The pointers in it
  // are usable only while both objects exist.
  Collision2D lastCollision;

  void OnTriggerEnter(Collider2D& other) override {
    // Noted before the reaction runs. Switching the other collider off sends its exit from inside
    // that call, and noting later would put the exit ahead of its enter.
    Note("enter", other);
    switch (onEnter) {
      case OnEnter::DisableOther: other.SetEnabled(false); break;
      case OnEnter::DestroyOther: Engine::Current().Destroy(&other.object()); break;
      case OnEnter::DeactivateSelf: object().SetActive(false); break;
      case OnEnter::Nothing: break;
    }
  }
  void OnTriggerStay(Collider2D& other) override { Note("stay", other); }
  void OnTriggerExit(Collider2D& other) override { Note("exit", other); }
  void OnCollisionEnter(const Collision2D& c) override {
    lastCollision = c;
    Note("hit", *c.collider);
  }
  void OnCollisionExit(const Collision2D& c) override { Note("unhit", *c.collider); }

  void Note(const char* kind, Collider2D& other) { events.push_back(std::string(kind) + ":" + other.object().name); }
  int Count(const std::string& event) const { return int(std::count(events.begin(), events.end(), event)); }
  // The events with repeated stays folded into one, e.g. {"enter:A", "stay:A", "exit:A"}.
  std::vector<std::string> Folded() const {
    // Only neighbouring repeats are folded, so an enter, stay, enter sequence keeps both enters
    // and a flickering contact still shows.
    std::vector<std::string> out;
    for (const auto& e : events)
      if (out.empty() || out.back() != e) out.push_back(e);
    return out;
  }
};

}  // namespace

// The test framework builds a new fixture for each test, so no object or contact carries over from
// one test to the next. Cases looped within a single test share the engine and have to clean up
// themselves.
class Physics2DTest : public ::testing::Test {
 protected:
  // A box on a new object; a body is added unless `type` is empty.
  SceneObject* Box(const std::string& name, Vector2 at, Vector2 size = {1.f, 1.f}, bool trigger = false,
                   std::optional<RigidbodyType2D> type = std::nullopt) {
    SceneObject* o = e.CreateObject(name);
    o->transform().SetPosition(Vector3(at, 0.f));
    // Without a type the object has a collider but no body and stays where it is, which is how the
    // tests make floors and trigger zones.
    if (type) o->AddComponent<Rigidbody2D>()->bodyType = *type;
    auto* box = o->AddComponent<BoxCollider2D>();
    box->size = size;
    box->isTrigger = trigger;
    return o;
  }
  static ContactLog* Log(SceneObject* o) {
    // Reuses a log that is already there, so asking twice for the same object does not record
    // every event twice.
    if (auto* l = o->GetComponent<ContactLog>()) return l;
    return o->AddComponent<ContactLog>();
  }
  static Rigidbody2D* Body(SceneObject* o) { return o->GetComponent<Rigidbody2D>(); }
  // Physics steps: one fixed step per frame of 0.02 s.
  void Steps(int n) { testing_support::StepFrames(e, n, 0.02); }
  float Y(SceneObject* o) const { return o->transform().position().y; }

  Engine e;
};

TEST_F(Physics2DTest, BodyFallingThroughTriggerGivesEnterStayExitOnBothSides) {
  SceneObject* zone = Box("Zone", {0.f, 0.f}, {4.f, 1.f}, /*trigger*/ true);
  SceneObject* ball = Box("Ball", {0.f, 3.f}, {0.5f, 0.5f}, false, RigidbodyType2D::Dynamic);
  ContactLog* zoneLog = Log(zone);
  ContactLog* ballLog = Log(ball);

  // The boxes overlap while the ball's centre is between 0.75 and -0.75. It enters at about 6.6
  // units/s, so it spends roughly ten steps inside, which is why more than one stay is expected.
  Steps(150);  // 3 s: well past the zone

  EXPECT_LT(Y(ball), -2.f);
  EXPECT_EQ(zoneLog->Folded(), (std::vector<std::string>{"enter:Ball", "stay:Ball", "exit:Ball"}));
  EXPECT_EQ(ballLog->Folded(), (std::vector<std::string>{"enter:Zone", "stay:Zone", "exit:Zone"}));
  // Folded hides how often stay was sent, so the raw counts are compared too: both sides must get
  // one in the same steps.
  EXPECT_EQ(zoneLog->Count("stay:Ball"), ballLog->Count("stay:Zone"));
  EXPECT_GT(zoneLog->Count("stay:Ball"), 1);
}

TEST_F(Physics2DTest, LandingGivesCollisionEnterOnBothSidesAndLiftingGivesExit) {
  SceneObject* floor = Box("Floor", {0.f, 0.f}, {10.f, 1.f});
  SceneObject* crate = Box("Crate", {0.f, 2.f}, {1.f, 1.f}, false, RigidbodyType2D::Dynamic);
  ContactLog* floorLog = Log(floor);
  ContactLog* crateLog = Log(crate);

  Steps(100);
  EXPECT_NEAR(Y(crate), 1.f, 0.05f);  // resting on the floor's top at 0.5
  // A single hit over 100 steps: settling on the floor must not end the contact and begin it
  // again.
  EXPECT_EQ(floorLog->events, (std::vector<std::string>{"hit:Crate"}));
  EXPECT_EQ(crateLog->events, (std::vector<std::string>{"hit:Floor"}));
  const Collision2D& seenByCrate = crateLog->lastCollision;
  // The collision is described from the receiver's side: collider and object belong to the other
  // party, otherCollider is the receiver's own.
  EXPECT_EQ(seenByCrate.collider, floor->GetComponent<Collider2D>());
  EXPECT_EQ(seenByCrate.otherCollider, crate->GetComponent<Collider2D>());
  EXPECT_EQ(seenByCrate.object, floor);
  EXPECT_FALSE(Body(crate)->IsAwake());  // asleep on the floor, still in contact

  crate->transform().SetPosition({0.f, 5.f, 0.f});  // moved by code: the body teleports
  // One step is enough for the exit, even though the body was asleep when it was moved. Gravity
  // takes off only about 0.004 in that step, so the crate is still above 4.9.
  Steps(1);
  EXPECT_EQ(floorLog->events, (std::vector<std::string>{"hit:Crate", "unhit:Crate"}));
  EXPECT_EQ(crateLog->events, (std::vector<std::string>{"hit:Floor", "unhit:Floor"}));
  EXPECT_GT(Y(crate), 4.9f);
}

TEST_F(Physics2DTest, GravityScaleScalesTheFall) {
  struct Case {
    // Free fall over 1 s is 9.81 / 2 = 4.905. Fifty steps that update velocity before position sum
    // to about 5.00, so the range admits both. A negative scale falls upwards, hence the negative
    // drop.
    float gravityScale;
    float minDrop, maxDrop;  // after 1 s, world units
  } cases[] = {{1.f, 4.8f, 5.1f}, {0.f, 0.f, 0.f}, {2.f, 9.6f, 10.2f}, {-1.f, -5.1f, -4.8f}};
  for (const Case& c : cases) {
    SceneObject* o = Box("Body", {0.f, 0.f}, {1.f, 1.f}, false, RigidbodyType2D::Dynamic);
    Body(o)->gravityScale = c.gravityScale;
    Steps(50);
    const float drop = -Y(o);
    EXPECT_GE(drop, c.minDrop) << "gravityScale " << c.gravityScale;
    EXPECT_LE(drop, c.maxDrop) << "gravityScale " << c.gravityScale;
    EXPECT_NEAR(Body(o)->velocity.y, -9.81f * c.gravityScale, 0.01f) << "gravityScale " << c.gravityScale;
    // The bodies all start at the same place. The extra step lets the destruction finish, so the
    // next body does not begin inside the old one.
    e.Destroy(o);
    Steps(1);
  }
}

TEST_F(Physics2DTest, ConstraintsFreezeTheirAxes) {
  struct Case {
    RigidbodyConstraints2D constraints;
    bool movesX, movesY, turns;
  } cases[] = {
      {RigidbodyConstraints2D::None, true, true, true},
      {RigidbodyConstraints2D::FreezePositionX, false, true, true},
      {RigidbodyConstraints2D::FreezePositionY, true, false, true},
      {RigidbodyConstraints2D::FreezeRotation, true, true, false},
      {RigidbodyConstraints2D::FreezeAll, false, false, false},
  };
  for (const Case& c : cases) {
    SceneObject* o = Box("Body", {0.f, 0.f}, {1.f, 1.f}, false, RigidbodyType2D::Dynamic);
    Rigidbody2D* rb = Body(o);
    rb->constraints = c.constraints;
    rb->velocity = {3.f, 0.f};
    rb->AddTorque(5.f, ForceMode2D::Impulse);
    // In 0.5 s a free body covers 1.5 units in x and falls about 1.2 in y, well clear of the 0.5
    // thresholds, while a frozen axis stays near 0.
    Steps(25);
    const Vector3 p = o->transform().position();
    const int n = int(c.constraints);
    EXPECT_EQ(std::abs(p.x) > 0.5f, c.movesX) << "constraints " << n;
    EXPECT_EQ(std::abs(p.y) > 0.5f, c.movesY) << "constraints " << n;
    EXPECT_EQ(std::abs(o->transform().eulerAngles().z) > 1.f, c.turns) << "constraints " << n;
    if (!c.movesX) {
      // Freezing an axis also clears the velocity set on it before the step, and does not merely
      // hold the position.
      EXPECT_EQ(rb->velocity.x, 0.f) << "constraints " << n;
    }
    e.Destroy(o);
    Steps(1);
  }
}

TEST_F(Physics2DTest, RemovingConstraintsLetsTheBodyGo) {
  SceneObject* o = Box("Body", {0.f, 0.f}, {1.f, 1.f}, false, RigidbodyType2D::Dynamic);
  Body(o)->constraints = RigidbodyConstraints2D::FreezeAll;
  Steps(60);  // long enough to fall asleep
  EXPECT_FLOAT_EQ(Y(o), 0.f);
  Body(o)->constraints = RigidbodyConstraints2D::None;
  // Changing the constraints has to wake the sleeping body. After 0.2 s it has then fallen about
  // 0.2 units, past the 0.1 asked for.
  Steps(10);
  EXPECT_LT(Y(o), -0.1f);
}

TEST_F(Physics2DTest, ForcesAndImpulsesFollowTheMass) {
  SceneObject* o = Box("Body", {0.f, 0.f}, {1.f, 1.f}, false, RigidbodyType2D::Dynamic);
  Rigidbody2D* rb = Body(o);
  rb->mass = 2.f;
  rb->gravityScale = 0.f;
  rb->AddForce({4.f, 0.f}, ForceMode2D::Impulse);
  EXPECT_NEAR(rb->velocity.x, 2.f, 1e-4f);  // at once: impulse / mass
  rb->AddForce({0.f, 100.f});               // over the next step only
  // Two steps, to show that the force acts in one of them only: 100 / 2 * 0.02 = 1 unit/s, where a
  // force that stayed on would give 2.
  Steps(2);
  EXPECT_NEAR(rb->velocity.x, 2.f, 1e-4f);
  EXPECT_NEAR(rb->velocity.y, 100.f / 2.f * 0.02f, 1e-4f);
}

TEST_F(Physics2DTest, TransformFollowsTheBodyAndCodeMovesTeleportIt) {
  SceneObject* o = Box("Body", {2.f, 0.f}, {1.f, 1.f}, false, RigidbodyType2D::Kinematic);
  Rigidbody2D* rb = Body(o);
  rb->velocity = {1.f, 0.f};
  Steps(50);
  EXPECT_NEAR(o->transform().position().x, 3.f, 1e-3f);
  EXPECT_NEAR(rb->position().x, 3.f, 1e-3f);
  o->transform().SetPosition({-4.f, 1.f, 7.f});
  Steps(1);
  // The step begins from the position set by code and then adds one step of velocity: -4 + 1 *
  // 0.02.
  EXPECT_NEAR(rb->position().x, -4.f + 0.02f, 1e-4f);
  EXPECT_NEAR(rb->position().y, 1.f, 1e-4f);
  EXPECT_FLOAT_EQ(o->transform().position().z, 7.f);  // 2D physics leaves z alone

  for (const Vector2 target : {Vector2(-3.f, 1.5f), Vector2(20.f, -20.f)}) {  // a short move and a long one
    rb->MovePosition(target);
    Steps(1);
    // Exactly the target, without the extra 0.02 that the body's own velocity would add. For this
    // step the move takes the velocity's place, and the velocity is still there afterwards.
    EXPECT_NEAR(rb->position().x, target.x, 1e-4f);
    EXPECT_NEAR(rb->position().y, target.y, 1e-4f);
    EXPECT_NEAR(rb->velocity.x, 1.f, 1e-4f);  // the move leaves the body's velocity as it was
    EXPECT_NEAR(rb->velocity.y, 0.f, 1e-4f);
  }
}

TEST_F(Physics2DTest, SwitchingColliderOffEndsContactsAtOnce) {
  SceneObject* zone = Box("Zone", {0.f, 0.f}, {4.f, 4.f}, true);
  SceneObject* ball = Box("Ball", {0.f, 0.f}, {0.5f, 0.5f}, false, RigidbodyType2D::Dynamic);
  Body(ball)->gravityScale = 0.f;
  ContactLog* zoneLog = Log(zone);
  ContactLog* ballLog = Log(ball);
  Steps(1);
  ASSERT_EQ(zoneLog->events, (std::vector<std::string>{"enter:Ball"}));

  // No step runs between this call and the two checks, so the exits must be sent from within
  // SetEnabled, to both sides.
  ball->GetComponent<Collider2D>()->SetEnabled(false);
  EXPECT_EQ(zoneLog->events, (std::vector<std::string>{"enter:Ball", "exit:Ball"}));  // inside the call
  EXPECT_EQ(ballLog->events, (std::vector<std::string>{"enter:Zone", "exit:Zone"}));  // its object is still active
  Steps(3);
  EXPECT_EQ(zoneLog->Count("stay:Ball"), 0);

  // A collider switched back on counts as a new contact and gives enter again, not stay.
  ball->GetComponent<Collider2D>()->SetEnabled(true);
  Steps(1);
  EXPECT_EQ(zoneLog->events.back(), "enter:Ball");
}

TEST_F(Physics2DTest, DeactivatingOrDestroyingAnObjectEndsItsContacts) {
  struct Case {
    const char* name;
    bool destroy;
    std::vector<std::string> seenByZone;
  } cases[] = {{"deactivate", false, {"enter:Ball", "exit:Ball"}},
               // destruction waits for the end of the frame: that frame's step still sees it
               {"destroy", true, {"enter:Ball", "stay:Ball", "exit:Ball"}}};
  for (const Case& c : cases) {
    SceneObject* zone = Box("Zone", {0.f, 0.f}, {4.f, 4.f}, true);
    SceneObject* ball = Box("Ball", {0.f, 0.f}, {0.5f, 0.5f}, false, RigidbodyType2D::Dynamic);
    Body(ball)->gravityScale = 0.f;
    ContactLog* zoneLog = Log(zone);
    ContactLog* ballLog = Log(ball);
    Steps(1);
    if (c.destroy)
      e.Destroy(ball);
    else
      ball->SetActive(false);
    Steps(1);
    EXPECT_EQ(zoneLog->Folded(), c.seenByZone) << c.name;
    if (!c.destroy) {
      // Read only in the deactivate case: a destroyed ball has taken its log with it, and the
      // pointer is no longer valid.
      EXPECT_EQ(ballLog->events, (std::vector<std::string>{"enter:Zone"})) << c.name;  // switched off: no calls
    }
    EXPECT_EQ(Physics2D::World().ContactCount(), 0u) << c.name;
    e.Destroy(zone);
    // A deactivated ball still exists and must be removed before the next case, while a destroyed
    // one must not be touched again.
    if (!c.destroy) e.Destroy(ball);
    Steps(1);
  }
}

TEST_F(Physics2DTest, CallbacksMayChangeTheWorld) {
  // Two balls enter the zone in the same step; the zone's handler reacts to each enter.
  struct Case {
    const char* name;
    ContactLog::OnEnter action;
    // The value -1 marks the case where the handler switches its own object off: the zone then
    // gets one event in all, and which ball causes it is left open.
    int entersPerBall, exitsPerBall;  // seen by the zone
    bool exitFollowsEnter;            // each exit comes straight after its enter
  } cases[] = {
      {"disable other", ContactLog::OnEnter::DisableOther, 1, 1, true},
      {"destroy other", ContactLog::OnEnter::DestroyOther, 1, 1, false},  // exits at the end of the frame
      {"deactivate self", ContactLog::OnEnter::DeactivateSelf, -1, 0, false},  // only the first enter arrives
  };
  for (const Case& c : cases) {
    SceneObject* zone = Box("Zone", {0.f, 0.f}, {4.f, 4.f}, true);
    SceneObject* a = Box("A", {0.f, 0.f}, {0.5f, 0.5f}, false, RigidbodyType2D::Dynamic);
    // One unit from A with boxes half a unit wide, so the balls touch the zone but not each other.
    SceneObject* b = Box("B", {1.f, 0.f}, {0.5f, 0.5f}, false, RigidbodyType2D::Dynamic);
    Body(a)->gravityScale = Body(b)->gravityScale = 0.f;
    ContactLog* zoneLog = Log(zone);
    zoneLog->onEnter = c.action;
    // The handler may destroy a ball during Steps, which leaves the plain pointers a and b
    // unusable. A Ref tests false once its object is gone, so the cleanup loop can skip it.
    const std::vector<Ref<SceneObject>> made = {zone, a, b};
    Steps(3);
    const auto& events = zoneLog->events;
    if (c.entersPerBall < 0) {
      ASSERT_EQ(events.size(), 1u) << c.name;
      EXPECT_EQ(events[0].rfind("enter:", 0), 0u) << c.name;
    } else {
      for (const std::string ball : {"A", "B"}) {
        EXPECT_EQ(zoneLog->Count("enter:" + ball), c.entersPerBall) << c.name << " " << ball;
        EXPECT_EQ(zoneLog->Count("exit:" + ball), c.exitsPerBall) << c.name << " " << ball;
        const auto enter = std::find(events.begin(), events.end(), "enter:" + ball);
        if (c.exitFollowsEnter && enter != events.end()) {
          // An ASSERT, because the next line reads the event after the enter and there must be
          // one.
          ASSERT_NE(enter + 1, events.end()) << c.name;
          EXPECT_EQ(*(enter + 1), "exit:" + ball) << c.name;
        }
      }
    }
    EXPECT_EQ(Physics2D::World().ContactCount(), 0u) << c.name;
    for (const Ref<SceneObject>& o : made)
      if (o) e.Destroy(o.get());
    Steps(1);
  }
}

TEST_F(Physics2DTest, KinematicBodyMovedByCodeTripsAStaticTrigger) {
  SceneObject* zone = Box("Zone", {5.f, 0.f}, {1.f, 1.f}, true);
  SceneObject* walker = Box("Walker", {0.f, 0.f}, {1.f, 1.f}, false, RigidbodyType2D::Kinematic);
  ContactLog* zoneLog = Log(zone);
  Steps(1);
  EXPECT_TRUE(zoneLog->events.empty());
  // The walker has no velocity and is placed straight onto the zone. The first of the two steps
  // finds the overlap and gives enter, the second gives stay.
  walker->transform().SetPosition({5.f, 0.f, 0.f});
  Steps(2);
  EXPECT_EQ(zoneLog->Folded(), (std::vector<std::string>{"enter:Walker", "stay:Walker"}));
  walker->transform().SetPosition({0.f, 0.f, 0.f});
  Steps(1);
  EXPECT_EQ(zoneLog->events.back(), "exit:Walker");
}

TEST_F(Physics2DTest, ChildColliderMovesWithItsBodyAndReportsToBothObjects) {
  SceneObject* zone = Box("Zone", {0.f, -3.f}, {10.f, 1.f}, true);
  SceneObject* root = e.CreateObject("Root");
  root->AddComponent<Rigidbody2D>();
  SceneObject* foot = Box("Foot", {0.f, -1.f}, {0.5f, 0.5f});
  // The foot has a collider but no body of its own, so it attaches to the root's body and falls
  // with it.
  foot->transform().SetParent(&root->transform());
  ContactLog* rootLog = Log(root);
  ContactLog* footLog = Log(foot);
  Log(zone);

  // In 0.8 s the root falls about 3 units, and the foot needs only 1.25 to reach the zone's top at
  // -2.5. The contact is reported to the collider's object and also to the object that holds the
  // body.
  Steps(40);
  EXPECT_LT(foot->transform().position().y, -1.5f);  // carried down by the body
  EXPECT_EQ(footLog->events.front(), "enter:Zone");
  EXPECT_EQ(rootLog->events.front(), "enter:Zone");
  EXPECT_EQ(foot->GetComponent<Collider2D>()->attachedRigidbody(), Body(root));
}

TEST_F(Physics2DTest, UnsimulatedBodyLeavesTheWorld) {
  SceneObject* zone = Box("Zone", {0.f, 0.f}, {4.f, 4.f}, true);
  SceneObject* ball = Box("Ball", {0.f, 0.f}, {0.5f, 0.5f}, false, RigidbodyType2D::Dynamic);
  ContactLog* zoneLog = Log(zone);
  Steps(1);
  const float y = Y(ball);
  // Taking the body out of the simulation ends its contact without any stay in between, and
  // gravity no longer moves it. Setting it back starts a new contact with enter.
  Body(ball)->simulated = false;
  Steps(5);
  EXPECT_FLOAT_EQ(Y(ball), y);
  EXPECT_EQ(zoneLog->Folded(), (std::vector<std::string>{"enter:Ball", "exit:Ball"}));
  Body(ball)->simulated = true;
  Steps(1);
  EXPECT_EQ(zoneLog->events.back(), "enter:Ball");
}

TEST_F(Physics2DTest, RayAndPointQueries) {
  SceneObject* near = Box("Near", {0.f, 0.f}, {1.f, 1.f});
  // Box always places at z = 0, so the depth is set afterwards. Only the 3D ray query looks at it;
  // the plain 2D queries ignore z.
  near->transform().SetPosition({0.f, 0.f, -5.f});
  SceneObject* far = Box("Far", {0.f, 0.f}, {3.f, 3.f});
  SceneObject* hidden = Box("Hidden", {10.f, 0.f}, {1.f, 1.f});
  hidden->layer = int(kIgnoreRaycastLayer);
  SceneObject* trigger = Box("Trigger", {-10.f, 0.f}, {1.f, 1.f}, true);

  struct RayCase {
    Vector3 origin;
    float distance;
    const SceneObject* expected;
  } rays[] = {
      {{0.f, 0.f, -10.f}, kInfiniteDistance, near},  // nearer plane first
      {{1.f, 0.f, -10.f}, kInfiniteDistance, far},   // misses Near's square
      {{1.f, 0.f, -10.f}, 9.f, nullptr},             // Far's plane is 10 away
      {{0.f, 0.f, -10.f}, 4.f, nullptr},
      {{5.f, 0.f, -10.f}, kInfiniteDistance, nullptr},
      {{10.f, 0.f, -10.f}, kInfiniteDistance, nullptr},  // ignore-queries layer
      {{-10.f, 0.f, -10.f}, kInfiniteDistance, trigger},  // triggers are met
  };
  for (const RayCase& r : rays) {
    const RaycastHit2D hit = Physics2D::GetRayIntersection(Ray{r.origin, {0.f, 0.f, 1.f}}, r.distance);
    EXPECT_EQ(hit.object(), r.expected) << ToString(r.origin) << " within " << r.distance;
  }
  // The same ray that missed above now hits: passing kAllLayers as the mask brings back the layer
  // that the default leaves out.
  EXPECT_EQ(Physics2D::GetRayIntersection(Ray{{10.f, 0.f, -10.f}, {0.f, 0.f, 1.f}}, kInfiniteDistance, kAllLayers).object(),
            hidden);
  const RaycastHit2D atNear = Physics2D::GetRayIntersection(Ray{{0.2f, 0.f, -10.f}, {0.f, 0.f, 2.f}});
  // The direction had length 2, yet the distance is still in world units, from z = -10 to -5. The
  // query does not depend on the length of the direction.
  EXPECT_FLOAT_EQ(atNear.distance, 5.f);
  EXPECT_FLOAT_EQ(atNear.point.x, 0.2f);

  // 2D casts: the first surface met, with its normal; from inside, at once.
  const RaycastHit2D side = Physics2D::Raycast({-5.f, 1.f}, {2.f, 0.f});
  EXPECT_EQ(side.object(), far);
  // At y = 1 the ray passes above Near, whose top is at 0.5, and meets Far's left side at x =
  // -1.5, which is 3.5 from the start. The next cast stops at 3 and so finds nothing.
  EXPECT_NEAR(side.distance, 3.5f, 1e-4f);
  EXPECT_NEAR(side.normal.x, -1.f, 1e-4f);
  EXPECT_FALSE(Physics2D::Raycast({-5.f, 1.f}, {1.f, 0.f}, 3.f));
  // A zero direction gives no hit instead of a division by zero length.
  EXPECT_FALSE(Physics2D::Raycast({-5.f, 1.f}, {0.f, 0.f}));
  const RaycastHit2D inside = Physics2D::Raycast({1.f, 1.f}, {1.f, 0.f});
  EXPECT_EQ(inside.object(), far);
  EXPECT_EQ(inside.distance, 0.f);

  EXPECT_EQ(Physics2D::OverlapPoint({0.f, 0.f})->object().name, "Near");  // first registered of the two
  EXPECT_EQ(Physics2D::OverlapPoint({1.4f, 1.4f})->object().name, "Far");
  EXPECT_EQ(Physics2D::OverlapPoint({1.6f, 0.f}), nullptr);
  EXPECT_TRUE(far->GetComponent<Collider2D>()->OverlapPoint({1.4f, -1.4f}));

  // A switched-off collider is not met.
  near->GetComponent<Collider2D>()->SetEnabled(false);
  EXPECT_EQ(Physics2D::GetRayIntersection(Ray{{0.f, 0.f, -10.f}, {0.f, 0.f, 1.f}}).object(), far);
}

TEST_F(Physics2DTest, CollidersFollowOffsetScaleAndRotation) {
  SceneObject* box = Box("Box", {0.f, 0.f}, {2.f, 1.f});
  // The offset is in local units and scales with the object: 1 * 2 puts the centre at 2, and the
  // width becomes 2 * 2 = 4. No step runs in this test, so queries must see changes to the
  // transform directly.
  box->GetComponent<BoxCollider2D>()->offset = {1.f, 0.f};
  box->transform().localScale = {2.f, 1.f, 1.f};
  // Centre at x = 2, spanning 0..4 in x and -0.5..0.5 in y.
  EXPECT_TRUE(Physics2D::OverlapPoint({3.9f, 0.f}));
  EXPECT_FALSE(Physics2D::OverlapPoint({-0.1f, 0.f}));
  // Turns the offset along with the shape, so the centre moves from (2, 0) to (0, 2).
  box->transform().SetEulerAngles({0.f, 0.f, 90.f});
  // Now spanning 0..4 in y.
  EXPECT_TRUE(Physics2D::OverlapPoint({0.f, 3.9f}));
  EXPECT_FALSE(Physics2D::OverlapPoint({3.f, 0.f}));

  SceneObject* disc = e.CreateObject("Disc");
  disc->transform().SetPosition({10.f, 0.f, 0.f});
  auto* circle = disc->AddComponent<CircleCollider2D>();
  circle->radius = 1.f;
  // A circle cannot become an ellipse, so one scale is applied to the radius: 1 * 3 reaches from
  // 10 to 13 in x.
  disc->transform().localScale = {0.5f, 3.f, 1.f};  // the larger scale counts
  EXPECT_TRUE(Physics2D::OverlapPoint({12.9f, 0.f}));
  EXPECT_FALSE(Physics2D::OverlapPoint({13.1f, 0.f}));
}

TEST_F(Physics2DTest, BodiesAndCollidersAreAuthoredFromSceneFiles) {
  const auto errors = testing_support::LoadScene(e, R"({
    "objects": [
      {"name": "Crate", "position": [0, 3], "components": [
        {"type": "Rigidbody2D", "fields": {"bodyType": "Dynamic", "mass": 3, "gravityScale": 0.5,
                                           "drag": 0.1, "constraints": ["FreezePositionX", "FreezeRotation"]}},
        {"type": "BoxCollider2D", "fields": {"size": [1, 2], "offset": [0, 0.5], "isTrigger": false}}]},
      {"name": "Ball", "components": [
        {"type": "CircleCollider2D", "fields": {"radius": 0.25, "isTrigger": true}},
        {"type": "Rigidbody", "fields": {"constraints": "FreezeAll"}}]}
    ]})");
  ASSERT_TRUE(errors.empty()) << errors.front();
  auto* rb = e.Find("Crate")->GetComponent<Rigidbody2D>();
  EXPECT_EQ(rb->bodyType, RigidbodyType2D::Dynamic);
  EXPECT_EQ(rb->mass, 3.f);
  // The list of names in the scene text is combined into one flag value. Ball's constraints are
  // given as a single text instead, and both forms must load.
  EXPECT_EQ(rb->constraints, RigidbodyConstraints2D(5));
  EXPECT_EQ(e.Find("Crate")->GetComponent<BoxCollider2D>()->size, Vector2(1.f, 2.f));
  EXPECT_TRUE(e.Find("Ball")->GetComponent<CircleCollider2D>()->isTrigger);
  EXPECT_EQ(e.Find("Ball")->GetComponent<Rigidbody>()->constraints, RigidbodyConstraints::FreezeAll);

  std::vector<std::string> bad;
  bad = testing_support::LoadScene(e, R"({"objects": [{"name": "X", "components": [
      {"type": "Rigidbody2D", "fields": {"constraints": "FreezeSideways"}}]}]})", "Bad");
  // An unknown constraint name gives exactly one error, and that error has to name the field so
  // that the author of a scene can find it.
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_NE(bad[0].find("constraints"), std::string::npos);
}
