/*
 * Runs small shared helpers against an engine that the tests step by hand, so times and positions
 * can be worked out in advance. The LerpTo tests move one object and read its position between
 * frames: the move starts inside the call, goes on with each engine step and ends with the
 * object's deactivation or a newer move. The remaining tests cover value, random, lookup, animator
 * and event helpers, each with its own engine. The input probe is the exception and needs a whole
 * Runtime, because the player it returns belongs to one.
 */
#include <gtest/gtest.h>

#include "platform/engine/core/time.h"
#include "platform/framework/runtime.h"
#include "src/shell/foundation/foundation.h"
#include "src/shell/foundation/input_actions_probe.h"
#include "tests/support/test_scene.h"

using namespace engine;
using game::SceneObjectExtensions;

namespace {

// Each test gets a fresh engine, which owns Mover; the plain pointer is good only while that
// object exists.
class LerpTo : public ::testing::Test {
 protected:
  void SetUp() override { mover = e.CreateObject("Mover"); }
  Vector3 At() const { return mover->transform().position(); }
  Engine e;
  SceneObject* mover = nullptr;
};

TEST_F(LerpTo, FirstStepShowsTheStartAndEndsExactlyOnTheTarget) {
  mover->transform().SetPosition({1, 1, 0});
  e.Step(0.025);  // the first step runs inside the call, with this frame's delta
  SceneObjectExtensions::LerpTo(*mover, {5, 1, 0}, 0.1f);
  EXPECT_EQ(At(), Vector3(1, 1, 0));
  testing_support::StepFrames(e, 3, 0.025);
  // Three frames cover 0.075 of the 0.1 s, so x is 1 + 4 * 0.75 = 4. The fourth frame finishes the
  // move and the two after it change nothing.
  EXPECT_NEAR(At().x, 4.f, 1e-4);
  testing_support::StepFrames(e, 3, 0.025);
  EXPECT_EQ(At(), Vector3(5, 1, 0));
}

TEST_F(LerpTo, StartedFromATickTheFrameShowsTheStart) {
  class Starter : public Component {
   public:
    void OnTick() override {
      // Without the flag each tick would begin a new move, and every new move shows its start
      // first.
      if (!started) SceneObjectExtensions::LerpTo(object(), {1, 0, 0}, 0.1f);
      started = true;
    }
    bool started = false;
  };
  mover->AddComponent<Starter>();
  e.Step(0.025);
  EXPECT_EQ(At(), Vector3(0, 0, 0));
  e.Step(0.025);
  EXPECT_NEAR(At().x, 0.25f, 1e-5);
}

TEST_F(LerpTo, SecondCallInTheSameFrameTakesOver) {
  SceneObjectExtensions::LerpTo(*mover, {10, 0, 0}, 1.f);
  SceneObjectExtensions::LerpTo(*mover, {0, 4, 0}, 0.5f);
  // Forty frames are about 0.67 s, past the second move's 0.5 s but short of the first one's 1 s.
  // If the first were still alive, it would be counted as running here.
  testing_support::StepFrames(e, 40);
  EXPECT_EQ(At(), Vector3(0, 4, 0));
  EXPECT_EQ(Scheduler::Current().RunningCount(), 0u);
}

TEST_F(LerpTo, ZeroDurationLandsAtTheFirstStep) {
  e.Step(1.0 / 60);  // so the frame delta is not 0
  // No frame follows the call, so the target has to be reached inside it.
  SceneObjectExtensions::LerpTo(*mover, {3, 3, 3}, 0.f);
  EXPECT_EQ(At(), Vector3(3, 3, 3));
}

TEST_F(LerpTo, FreezesWhileTimeScaleIsZero) {
  e.SetTimeScale(0.f);
  e.Step(1.0 / 60);
  SceneObjectExtensions::LerpTo(*mover, {2, 0, 0}, 0.5f);
  testing_support::StepFrames(e, 60);
  EXPECT_EQ(At(), Vector3(0, 0, 0));
  e.SetTimeScale(1.f);
  // The frozen move was kept, not dropped: once time runs again, forty frames are enough for its
  // full 0.5 s.
  testing_support::StepFrames(e, 40);
  EXPECT_EQ(At(), Vector3(2, 0, 0));
}

TEST_F(LerpTo, DeactivationStopsTheMoveForGood) {
  SceneObjectExtensions::LerpTo(*mover, {6, 0, 0}, 1.f);
  // Thirty frames are about half of the one second, so the object is stopped well between 0 and 6.
  // Switching it on again must not pick the move up.
  testing_support::StepFrames(e, 30);
  mover->SetActive(false);
  const Vector3 stopped = At();
  mover->SetActive(true);
  testing_support::StepFrames(e, 60);
  EXPECT_EQ(At(), stopped);
  EXPECT_GT(stopped.x, 0.f);
  EXPECT_LT(stopped.x, 6.f);
  // On an inactive object nothing starts.
  mover->SetActive(false);
  // A duration of 0 would land on the target within the call, so an unchanged position shows that
  // nothing began.
  SceneObjectExtensions::LerpTo(*mover, {9, 0, 0}, 0.f);
  EXPECT_EQ(At(), stopped);
}

TEST(Foundation, SmallHelpers) {
  Engine e;
  const Vector3 v(1, 2, 3);
  EXPECT_EQ(game::Vector3Extensions::Copy(v), v);
  // An argument that is left out or is nullopt keeps the vector's own component. A 0 counts as
  // given, as the next line shows by replacing x.
  EXPECT_EQ(game::Vector3Extensions::Copy(v, std::nullopt, std::nullopt, 9.f), Vector3(1, 2, 9));
  EXPECT_EQ(game::Vector3Extensions::Copy(v, 0.f), Vector3(0, 2, 3));
  // To is the target minus the start: (4 - 1, 4 - 2, 4 - 3) = (3, 2, 1).
  EXPECT_EQ(game::Vector3Extensions::To(v, Vector3(4, 4, 4)), Vector3(3, 2, 1));

  Random::Seed(7);
  int heads = 0;
  for (int i = 0; i < 10000; ++i) heads += game::RandomUtilities::Coinflip();
  // The standard deviation of 10000 fair flips is 50, so 300 is six of them, and the fixed seed
  // keeps the result repeatable.
  EXPECT_NEAR(heads, 5000, 300);

  SceneObject* parent = e.CreateObject("P");
  for (int i = 0; i < 3; ++i) e.CreateObject("c" + std::to_string(i), parent);
  std::set<Transform*> seen;
  for (int i = 0; i < 200; ++i) seen.insert(game::TransformExtensions::GetRandomChild(parent->transform()));
  EXPECT_EQ(seen.size(), 3u);
  const std::vector<int> list = {4, 5};
  std::set<int> picked;
  for (int i = 0; i < 100; ++i) picked.insert(game::ListExtensions::GetRandom(list));
  EXPECT_EQ(picked, (std::set<int>{4, 5}));

  game::IntID* id = nullptr;
  // A failed lookup returns false and leaves the pointer null. The component type comes from the
  // pointer that is passed in.
  EXPECT_FALSE(SceneObjectExtensions::GetComponent(*parent, id));
  EXPECT_EQ(id, nullptr);
  parent->AddComponent<game::IntID>()->_id = 4;
  EXPECT_TRUE(SceneObjectExtensions::GetComponent(parent->transform(), id));
  EXPECT_EQ(id->id(), 4);
}

TEST(Foundation, AnimatorHelpersLookAtLayerZeroOnly) {
  Engine e;
  const auto errors = testing_support::LoadScene(e, R"({
    "assets": [{"type": "AnimatorController", "name": "Hammer", "fields": {"layers": [
      {"name": "Base", "states": [{"name": "Idle", "length": 1, "loop": true}, {"name": "Left", "length": 0.5}]},
      {"name": "Face", "states": [{"name": "Left", "length": 1}, {"name": "Blink", "length": 1}]}]}}],
    "objects": [{"name": "H", "components": [{"type": "Animator", "fields": {"controller": "Hammer"}}]}]
  })");
  ASSERT_TRUE(errors.empty()) << errors.front();
  auto* a = e.Find("H")->GetComponent<Animator>();
  EXPECT_TRUE(game::AnimatorExtensions::CurrentStateIs(*a, "Idle"));
  // Blink plays on layer 1 while layer 0 stays in Idle, so the helper must answer no.
  a->Play("Blink", 1);
  EXPECT_FALSE(game::AnimatorExtensions::CurrentStateIs(*a, "Blink"));
  testing_support::StepFrames(e, 90);
  EXPECT_NEAR(game::AnimatorExtensions::CurrentStateProgress(*a), 1.5f, 0.02f);  // a looping state grows past 1
}

TEST(Foundation, SceneFieldAndSimpleEvent) {
  Engine e;
  game::SceneField field;
  field.m_SceneName = "Mainmenu";
  // The field converts to a string by itself, so it can be passed wherever a scene name is
  // expected.
  const std::string& name = field;
  EXPECT_EQ(name, "Mainmenu");
  EXPECT_EQ(field.SceneName(), "Mainmenu");
  game::SimpleEvent ev;
  int fired = 0;
  ev.AddListener([&] { ++fired; });
  ev.Invoke();
  EXPECT_EQ(fired, 1);
}

TEST(Foundation, InputProbeCachesPlayerZero) {
  // The runtime has to exist before input() is called. Comparing addresses shows that the probe
  // hands out the runtime's own player and not a copy.
  framework::Runtime runtime;
  ::input::Player& p = game::InputActionsProbe::input();
  EXPECT_EQ(&p, &runtime.input().GetPlayer(0));
  EXPECT_EQ(&game::InputActionsProbe::input(), &p);
}

}  // namespace
