/*
 * Runs real Engine instances frame by frame and checks what components, transforms, templates,
 * scenes, sequences, operations and references do. In the lifecycle tests a Recorder appends each
 * hook it receives to the vector behind gCalls, and the test compares that vector with an exact
 * expected order. Those tests usually clear the vector before the action under test, since
 * creation already logs calls. Time moves only through Step or StepFrames, so deferred work such
 * as destruction or a scene change shows after the next step. The registrations below give
 * Recorder and Holder the names that scene JSON and calls by name use.
 */
#include <functional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/time.h"
#include "tests/support/test_scene.h"

using namespace engine;
using testing_support::LoadScene;
using testing_support::StepFrames;

namespace {

// Points at the fixture's vector while an EngineLifecycle test runs and is null otherwise, so
// Recorders made in the plain TEST cases record nothing.
std::vector<std::string>* gCalls = nullptr;

// Records every lifecycle call as "name:hook".
class Recorder : public Component {
 public:
  // Hooks that run inside AddComponent see this default, because Make assigns the real label only
  // afterwards. That is why expected lists contain "r:create" and not "a:create".
  std::string label = "r";
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void OnFirstTick() override { Note("first"); }
  void OnTick() override { Note("tick"); }
  void OnLateTick() override { Note("late"); }
  void OnPhysicsTick() override { Note("physics"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }
  void Note(const char* hook) {
    if (gCalls) gCalls->push_back(label + ":" + hook);
  }
  // Two parameters of different types let the operation test send too few arguments or the wrong
  // kind. With times at 0 it logs nothing.
  void Shout(std::string text, int times) {
    for (int i = 0; i < times; ++i) Log::Info(text);
  }
};

// Has no hooks and no registration; it only gives FindComponents something to count.
class Quiet : public Component {};

// Holds a reference to an object, to a component, to a list of transforms and to a template, plus
// a plain number, so the template test can tell references that must be redirected into a copy
// from values that are just copied.
class Holder : public Component {
 public:
  Ref<SceneObject> other;
  Ref<Recorder> recorder;
  std::vector<Ref<Transform>> points;
  Ref<Template> prefab;
  int count = 0;
};

}  // namespace

// Scene JSON sets "label" and Call finds "Shout" by these strings, so renaming one means changing
// the JSON and the calls in the tests below.
VQ_COMPONENT(Recorder) {
  t.Field("label", &Recorder::label);
  t.Operation("Shout", &Recorder::Shout);
}
VQ_COMPONENT(Holder) {
  t.Field("other", &Holder::other);
  t.Field("recorder", &Holder::recorder);
  t.Field("points", &Holder::points);
  t.Field("prefab", &Holder::prefab);
  t.Field("count", &Holder::count);
}

// Gives each test its own engine and an empty call list. Creation hooks may fire as soon as a
// component is added, so gCalls is set in SetUp, before the test body makes anything.
class EngineLifecycle : public ::testing::Test {
 protected:
  void SetUp() override { gCalls = &calls; }
  // The fixture's members are destroyed after TearDown, and calls goes before e because it is
  // declared later. Clearing the pointer here keeps a hook that fires while the engine goes away
  // from writing to a dead vector.
  void TearDown() override { gCalls = nullptr; }
  // Makes an object with one Recorder, both named label; without a parent the object is a root.
  // The label is set after AddComponent has returned, too late for the create and enable calls of
  // an active object.
  Recorder* Make(const std::string& label, SceneObject* parent = nullptr) {
    SceneObject* o = e.CreateObject(label, parent);
    auto* r = o->AddComponent<Recorder>();
    r->label = label;
    return r;
  }
  Engine e;
  std::vector<std::string> calls;
};

TEST_F(EngineLifecycle, RunsPhasesInFrameOrder) {
  // Created at once (with its label still the default), then first tick, physics, tick, late.
  Make("a");
  EXPECT_EQ(calls, (std::vector<std::string>{"r:create", "r:enable"}));
  calls.clear();
  // The step equals one fixed physics step of 0.02 s, so exactly one physics call is expected
  // between the first tick and the tick.
  e.Step(0.02);
  EXPECT_EQ(calls, (std::vector<std::string>{"a:first", "a:physics", "a:tick", "a:late"}));
}

TEST_F(EngineLifecycle, NoPhysicsTicksWhileTimeIsFrozen) {
  Make("a");
  // A scale of 0 stops game time and with it the physics steps, but frames still run: five frames
  // give five ticks and no physics.
  e.SetTimeScale(0.f);
  StepFrames(e, 5);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "a:physics"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "a:tick"), 5);
  e.SetTimeScale(1.f);
  calls.clear();
  StepFrames(e, 10, 0.01);  // 0.1 s: five fixed steps of 0.02
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "a:physics"), 5);
}

TEST_F(EngineLifecycle, PhysicsCatchUpEndsForAnyDelta) {
  // At a clock of 1e15 s adding a fixed step no longer changes it; each frame still ends, with at most a
  // third of a second of steps caught up.
  Make("a");
  // Both deltas go to the same engine, so the tiny one is tried with the clock already near 1e15.
  // Neighbouring doubles there lie 0.125 apart, so adding 0.02 rounds back to the same value, and
  // a loop that waits for the clock to catch up would not end.
  for (const double delta : {1e15, 1e-300}) {
    calls.clear();
    e.Step(delta);
    // A third of a second holds 16.7 steps of 0.02 s; 18 leaves a little room for rounding and for
    // a step already due.
    EXPECT_LE(std::count(calls.begin(), calls.end(), "a:physics"), 18) << delta;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "a:tick"), 1) << delta;
  }
}

TEST_F(EngineLifecycle, DeactivateAndReactivate) {
  Recorder* parent = Make("p");
  Make("c", &parent->object());
  e.Step(0.02);
  calls.clear();
  // Disabling happens inside SetActive, parent before child, since the calls are compared before
  // any further step. The child's own flag is untouched, so it comes back with its parent.
  parent->object().SetActive(false);
  EXPECT_EQ(calls, (std::vector<std::string>{"p:disable", "c:disable"}));
  calls.clear();
  e.Step(0.02);
  EXPECT_TRUE(calls.empty());
  parent->object().SetActive(true);
  e.Step(0.02);
  // Enable again, never creation or first tick again.
  EXPECT_EQ(calls, (std::vector<std::string>{"p:enable", "c:enable", "p:physics", "c:physics", "p:tick", "c:tick",
                                             "p:late", "c:late"}));
}

TEST_F(EngineLifecycle, SequencesOnAnInactiveObjectNeverRun) {
  SceneObject* parent = e.CreateObject("parent");
  SceneObject* child = e.CreateObject("child", parent);
  Recorder* r = child->AddComponent<Recorder>();
  parent->SetActive(false);  // the child is inactive in the hierarchy
  int steps = 0;
  // The counter comes in as a pointer parameter and not as a capture: parameters are copied into
  // the coroutine's frame, while captures stay in the lambda object and would dangle if that went
  // first.
  auto count = [](int* n) -> Sequence {
    for (;;) {
      ++*n;
      co_await NextFrame();
    }
  };
  // The child's own flag is still on; only its parent is off. Both ways of starting, tied to an
  // object or owned by a component, must go by the state in the hierarchy and hand back a handle
  // that is not running.
  const SequenceHandle tied = e.scheduler().StartTied(count(&steps), child->id());
  const SequenceHandle owned = e.scheduler().StartOwned(count(&steps), r->id(), child->id());
  e.Step(0.02);
  EXPECT_EQ(steps, 0);  // not even up to the first wait
  EXPECT_FALSE(e.scheduler().IsRunning(tied));
  EXPECT_FALSE(e.scheduler().IsRunning(owned));
  parent->SetActive(true);
  e.scheduler().StartTied(count(&steps), child->id());
  // Exactly 1 also shows that the two refused sequences were dropped and not kept for the
  // reactivation, as either of them would have added to the count.
  EXPECT_EQ(steps, 1);  // active again: runs at once
}

TEST_F(EngineLifecycle, InactiveObjectCreatesOnFirstActivation) {
  SceneObject* o = e.CreateObject("later");
  // Switched off before the component is added, so creation is held back as well. By the time it
  // runs the label is set, hence "later:create" where other tests see "r:create".
  o->SetActive(false);
  auto* r = o->AddComponent<Recorder>();
  r->label = "later";
  e.Step(0.02);
  EXPECT_TRUE(calls.empty());
  o->SetActive(true);
  e.Step(0.02);
  EXPECT_EQ(calls, (std::vector<std::string>{"later:create", "later:enable", "later:first", "later:physics",
                                             "later:tick", "later:late"}));
}

TEST_F(EngineLifecycle, DisabledComponentKeepsOwnedSequences) {
  Recorder* r = Make("a");
  int steps = 0;
  auto counter = [](int* n) -> Sequence {
    while (true) {
      ++*n;
      co_await NextFrame();
    }
  };
  // The sequence runs to its first wait at once, which makes steps 1. The three frames below bring
  // it to 4 although the component is disabled.
  r->StartSequence(counter(&steps));
  r->SetEnabled(false);
  EXPECT_EQ(calls.back(), "a:disable");
  StepFrames(e, 3);
  EXPECT_EQ(steps, 4);
  r->object().SetActive(false);  // deactivation stops them for good
  // Reactivating does not restart a stopped sequence, so the count must still be 4 after three
  // more frames.
  r->object().SetActive(true);
  StepFrames(e, 3);
  EXPECT_EQ(steps, 4);
}

TEST_F(EngineLifecycle, DestructionIsDeferredToTheEndOfTheFrame) {
  Recorder* r = Make("a");
  Make("child", &r->object());
  e.Step(0.02);
  calls.clear();
  Ref<Recorder> ref = r;
  // Destroy only marks the object. The next step still gives it and its child a full frame, then
  // disables the whole subtree and after that destroys it, parent first in both passes.
  e.Destroy(&r->object());
  EXPECT_TRUE(ref);  // still there until the end of the frame
  e.Step(0.02);
  EXPECT_FALSE(ref);
  EXPECT_EQ(calls, (std::vector<std::string>{"a:physics", "child:physics", "a:tick", "child:tick", "a:late",
                                             "child:late", "a:disable", "child:disable", "a:destroy", "child:destroy"}));
  EXPECT_EQ(e.ObjectCount(), 0u);
}

TEST_F(EngineLifecycle, DestroyingAComponentLeavesTheObject) {
  Recorder* r = Make("a");
  // Held as a Ref and not a raw pointer, so the check after the step can tell whether the object
  // itself survived.
  Ref<SceneObject> obj = &r->object();
  e.Destroy(r);
  e.Step(0.02);
  EXPECT_TRUE(obj);
  EXPECT_EQ(obj->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(calls.back(), "a:destroy");
  // The transform only goes with its object.
  e.Destroy(&obj->transform());
  EXPECT_TRUE(Log::Contains("'a': a Transform cannot be destroyed on its own; destroy the object."));
}

TEST_F(EngineLifecycle, ComponentMadeDuringPhysicsGetsFirstTickBeforeItsTick) {
  class Spawner : public Component {
   public:
    bool done = false;
    // Creates one object in the middle of the physics phase. The done flag matters because this
    // hook runs on each physics step and would otherwise spawn again.
    void OnPhysicsTick() override {
      if (done) return;
      done = true;
      auto* r = Engine::Current().CreateObject("spawned")->AddComponent<Recorder>();
      r->label = "s";
    }
  };
  e.CreateObject("spawner")->AddComponent<Spawner>();
  e.Step(0.02);
  // Create and enable run at once, still under the default label. The first tick then comes in the
  // same frame, ahead of the tick, and there is no "s:physics" because that step was already under
  // way.
  EXPECT_EQ(calls, (std::vector<std::string>{"r:create", "r:enable", "s:first", "s:tick", "s:late"}));
}

// Engine lookups skip whatever is inactive in the hierarchy, whether by bare name at any depth, by
// path, by tag or by component type. Transform::Find and FindComponents with true also see
// inactive things.
TEST(EngineFind, ActiveObjectsOnlyAndPaths) {
  Engine e;
  SceneObject* root = e.CreateObject("Root");
  SceneObject* child = e.CreateObject("Child", root);
  child->tag = "Fox";
  EXPECT_EQ(e.Find("Child"), child);
  EXPECT_EQ(e.Find("Root/Child"), child);
  EXPECT_EQ(e.FindWithTag("Fox"), child);
  child->SetActive(false);
  EXPECT_EQ(e.Find("Child"), nullptr);
  EXPECT_EQ(e.FindWithTag("Fox"), nullptr);
  EXPECT_EQ(root->transform().Find("Child"), &child->transform());  // transforms see inactive children
  root->AddComponent<Quiet>();
  EXPECT_EQ(e.FindComponents<Quiet>().size(), 1u);
  root->SetActive(false);
  EXPECT_TRUE(e.FindComponents<Quiet>().empty());
  EXPECT_EQ(e.FindComponents<Quiet>(true).size(), 1u);
  // An inactive sibling of the same name does not hide an active one on a path.
  root->SetActive(true);
  // The first Child was switched off itself, so turning Root back on does not revive it. The path
  // search has to pass over it and go on to the twin.
  SceneObject* twin = e.CreateObject("Child", root);
  EXPECT_EQ(e.Find("Root/Child"), twin);
}

TEST(EngineTransform, WorldAndLocalPlacement) {
  Engine e;
  SceneObject* parent = e.CreateObject("P");
  parent->transform().localPosition = {10, 0, 0};
  parent->transform().SetLocalEulerAngles({0, 0, 90});
  parent->transform().localScale = {2, 2, 1};
  SceneObject* child = e.CreateObject("C", parent);
  child->transform().localPosition = {1, 0, 0};
  // The parent's scale turns (1, 0, 0) into (2, 0, 0), its quarter turn about z makes that (0, 2,
  // 0), and its position moves it to (10, 2, 0). Another order of scale, rotation and translation
  // would give a different point.
  const Vector3 p = child->transform().position();
  EXPECT_NEAR(p.x, 10.f, 1e-5);
  EXPECT_NEAR(p.y, 2.f, 1e-5);
  EXPECT_NEAR(child->transform().eulerAngles().z, 90.f, 1e-3);

  child->transform().SetPosition({0, 0, 0});
  EXPECT_NEAR(child->transform().position().x, 0.f, 1e-5);
  // Reparenting keeps the world placement when asked.
  child->transform().SetParent(nullptr, true);
  EXPECT_NEAR(child->transform().position().x, 0.f, 1e-5);
  // The parent's scale of 2 has to be folded into the child's own local scale, or the child would
  // shrink to 1 on leaving it.
  EXPECT_NEAR(child->transform().lossyScale().x, 2.f, 1e-5);
  EXPECT_EQ(e.roots().size(), 2u);
}

// World values are kept between reads; each change above an object (a field
// written directly, a parent moved, rotated, scaled or swapped) shows in the
// next read as if it were computed afresh.
TEST(EngineTransform, WorldValuesFollowEveryChangeAbove) {
  Engine e;
  SceneObject* a = e.CreateObject("A");
  SceneObject* b = e.CreateObject("B", a);
  SceneObject* c = e.CreateObject("C", b);
  SceneObject* d = e.CreateObject("D");
  d->transform().localPosition = {-5, 5, 0};
  b->transform().localPosition = {1, 0, 0};
  c->transform().localPosition = {0, 2, 0};
  // Works out C's world position from the local fields alone. It walks up the parents, puts each
  // in front so the top comes first, and multiplies translation, rotation and scale level by
  // level, so no kept world value can leak into the expected result.
  const auto fresh = [&] {
    glm::mat4 m(1.f);
    std::vector<const Transform*> chain;
    for (const SceneObject* o = c; o; o = o->parent()) chain.insert(chain.begin(), &o->transform());
    for (const Transform* t : chain)
      m = m * glm::translate(glm::mat4(1.f), t->localPosition) * glm::mat4_cast(t->localRotation) *
          glm::scale(glm::mat4(1.f), t->localScale);
    return Vector3(m * glm::vec4(0, 0, 0, 1));
  };
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // The changes build on each other, so their order matters. The first puts C at (3+1, 2, 0) = (4,
  // 2, 0); the quarter turn of B then swings C's offset (0, 2, 0) to (-2, 0, 0), which gives (2,
  // 0, 0). The moves of D and of the old top A only mean something once B hangs under D.
  const std::vector<Change> changes = {
      {"top's field written", [&] { a->transform().localPosition = {3, 0, 0}; }},
      {"middle rotated", [&] { b->transform().SetLocalEulerAngles({0, 0, 90}); }},
      {"top scaled", [&] { a->transform().localScale = {2, 3, 1}; }},
      {"own field written", [&] { c->transform().localPosition.x = 4; }},
      {"middle given a new parent", [&] { b->transform().SetParent(&d->transform(), false); }},
      {"new top moved", [&] { d->transform().Translate({1, 1, 0}); }},
      {"old top moved (no longer above)", [&] { a->transform().localPosition = {100, 0, 0}; }},
      {"middle placed in the world", [&] { b->transform().SetPosition({7, 8, 0}); }},
  };
  for (const Change& change : changes) {
    (void)c->transform().position();  // read before, so a stale value would show
    change.apply();
    const Vector3 got = c->transform().position(), want = fresh();
    EXPECT_NEAR(got.x, want.x, 1e-4) << change.what;
    EXPECT_NEAR(got.y, want.y, 1e-4) << change.what;
    // Column 3 of the matrix holds the translation, so the matrix and position() must agree.
    EXPECT_NEAR(c->transform().LocalToWorld()[3].x, want.x, 1e-4) << change.what;
  }
}

TEST(EngineTransform, EulerRoundTrip) {
  for (Vector3 angles : {Vector3(0, 0, 0), Vector3(30, 40, 50), Vector3(0, 0, 270), Vector3(10, 200, 5)}) {
    // The angles may come back as a different triple for the same rotation, so the test compares
    // quaternions. The absolute value is needed because q and -q are the same rotation and their
    // dot product is -1.
    const Vector3 back = EulerFromQuaternion(QuaternionFromEuler(angles));
    const Quaternion a = QuaternionFromEuler(angles), b = QuaternionFromEuler(back);
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.f, 1e-4) << angles.x << "," << angles.y << "," << angles.z;
  }
}

TEST(EngineTemplates, CopiesWithReferencesIntoTheCopy) {
  Engine e;
  // "Fox/Ear" is a path from the template's own root, while "Den" names an object in the scene.
  // The first must lead into each copy, the second to the one shared object.
  const auto errors = LoadScene(e, R"({
    "templates": {"Fox": {"name": "Fox", "position": [1, 2, 0], "components": [
      {"type": "Holder", "fields": {"other": "Fox/Ear", "recorder": "Fox/Ear", "count": 3}}],
      "children": [{"name": "Ear", "components": [{"type": "Recorder", "fields": {"label": "ear"}}]}]}},
    "objects": [{"name": "Den", "position": [10, 0, 0]},
                {"name": "Spawner", "components": [{"type": "Holder", "fields": {"prefab": "Fox", "points": ["Den"]}}]}]
  })");
  ASSERT_TRUE(errors.empty()) << errors.front();
  SceneObject* den = e.Find("Den");
  auto* spawner = e.Find("Spawner")->GetComponent<Holder>();
  ASSERT_TRUE(spawner->prefab);
  EXPECT_EQ(spawner->points.at(0)->object().name, "Den");

  SceneObject* a = e.Instantiate(*spawner->prefab, den);
  // An explicit position is taken as a world position: x stays 5 although the parent stands at 10.
  // The quaternion lists w first, so this is no rotation.
  SceneObject* b = e.Instantiate(*spawner->prefab, Vector3(5, 5, 0), Quaternion(1, 0, 0, 0), den);
  EXPECT_NEAR(a->transform().position().x, 11.f, 1e-5);  // template placement, relative to the parent
  EXPECT_NEAR(b->transform().position().x, 5.f, 1e-5);
  auto* ha = a->GetComponent<Holder>();
  auto* hb = b->GetComponent<Holder>();
  EXPECT_EQ(ha->other.get(), a->children().at(0));
  // Each copy must refer to its own Ear; a reference left on the template or on the other copy
  // would have a different parent.
  EXPECT_EQ(hb->recorder->object().parent(), b);
  EXPECT_EQ(ha->count, 3);

  // A copy of a live object: inner references follow the copy, outer ones stay.
  ha->points = {&den->transform()};
  ha->count = 7;
  // The source sits at local x 1 under Den at 10. With true the copy keeps the world placement, so
  // it stands at 11 even without a parent.
  SceneObject* c = e.Clone(*a, nullptr, true);
  auto* hc = c->GetComponent<Holder>();
  EXPECT_EQ(hc->other.get(), c->children().at(0));
  EXPECT_EQ(hc->points.at(0).get(), &den->transform());
  EXPECT_EQ(hc->count, 7);
  EXPECT_NEAR(c->transform().position().x, 11.f, 1e-5);
}

TEST(EngineScenes, ChangeAtEndOfFrameKeepsKeptObjects) {
  Engine e;
  Diagnostics errors;
  for (const char* name : {"One", "Two"}) {
    auto data = ParseJson(std::string(R"({"objects": [{"name": "In)") + name + R"("}]})", name, errors);
    e.AddScene({name, *data, name});
  }
  std::vector<std::string> loaded;
  // Subscribed before the first load, so the list also proves that LoadSceneNow announces its
  // scene.
  e.sceneLoaded.Subscribe([&](const std::string& s) { loaded.push_back(s); });
  e.LoadSceneNow("One");
  SceneObject* kept = e.CreateObject("Manager");
  e.KeepAcrossScenes(kept);
  // Returns true once the change is accepted; the swap itself waits for the end of the frame. An
  // unknown name, as tried further down, returns false and logs an error.
  EXPECT_TRUE(e.LoadScene("Two"));
  EXPECT_NE(e.Find("InOne"), nullptr);  // not before the frame ends
  e.Step(0.02);
  EXPECT_EQ(e.Find("InOne"), nullptr);
  EXPECT_NE(e.Find("InTwo"), nullptr);
  EXPECT_EQ(e.Find("Manager"), kept);
  EXPECT_EQ(e.ActiveSceneName(), "Two");
  EXPECT_EQ(loaded, (std::vector<std::string>{"One", "Two"}));
  EXPECT_FALSE(e.LoadScene("Nowhere"));
  EXPECT_TRUE(Log::Contains("Scene 'Nowhere' is not in the game."));
}

TEST(EngineScheduler, SchedulerCurrentIsTheRunningEnginesOwn) {
  // Has to come before the first Engine here, since the death is expected only while none exists.
  // The statement runs in a child process, so the test itself goes on.
  EXPECT_DEATH(Scheduler::Current(), "no engine is running");  // nothing stands in
  Engine outer;
  EXPECT_EQ(&Scheduler::Current(), &outer.scheduler());
  {
    Engine inner;
    EXPECT_EQ(&Scheduler::Current(), &inner.scheduler());
  }
  // Destroying the inner engine must make the outer one current again and not leave nothing
  // current.
  EXPECT_EQ(&Scheduler::Current(), &outer.scheduler());
}

TEST(EngineOperations, CallByNameWithArguments) {
  Engine e;
  auto* r = e.CreateObject("a")->AddComponent<Recorder>();
  EXPECT_TRUE(r->Call("Shout", {"hey", 2}));
  EXPECT_EQ(Log::Count("hey"), 2);
  // Three ways to fail follow: too few arguments, a number where text is expected, and a name that
  // was not registered. Each returns false.
  EXPECT_FALSE(r->Call("Shout", {"hey"}));
  EXPECT_FALSE(r->Call("Shout", {1, 2}));
  EXPECT_FALSE(r->Call("Whisper"));
  EXPECT_TRUE(r->object().SendMessage("Shout", {"ho", 1}));
  EXPECT_TRUE(Log::Contains("ho"));
  // Delayed call by name, on game time.
  r->CallLater("Shout", 0.5f);  // wrong arity: logged when it comes due, nothing else happens
  r->Call("Shout", {"x", 0});
  // Half a second of game time falls on frame 30 with StepFrames' default step, and the check
  // below wants the error on exactly that frame. Forty frames leave room to see one that comes
  // late.
  StepFrames(e, 40);
  EXPECT_TRUE(std::any_of(Log::Entries().begin(), Log::Entries().end(),
                          [](const LogEntry& l) { return l.level == LogLevel::Error && l.text.find("Shout") != std::string::npos && l.frame == 30; }));
}

TEST(EngineRefs, DestroyedThingsReadAsMissing) {
  // Declared outside the block so that it outlives the engine; reading it afterwards must not
  // reach into the engine's freed storage.
  Ref<SceneObject> survivor;
  {
    Engine e;
    SceneObject* o = e.CreateObject("gone");
    Ref<SceneObject> ref = o;
    Ref<Transform> t = &o->transform();
    survivor = o;
    e.Destroy(o);
    e.Step(0.02);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(t);
    // A new object may take the slot; the old reference still reads as missing.
    SceneObject* fresh = e.CreateObject("fresh");
    EXPECT_FALSE(ref);
    EXPECT_NE(ref.get(), fresh);
  }
  EXPECT_FALSE(survivor);  // from an engine that no longer exists
}
