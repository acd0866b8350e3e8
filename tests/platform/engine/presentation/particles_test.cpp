/*
 * Checks how particle systems emit, age, stop, pause and pass commands on to their children,
 * mostly by counting live particles after a known stretch of time. Systems live on objects of the
 * fixture's engine, and they advance as its frames are stepped, while calls such as Stop and Clear
 * show their effect at once. The expected counts follow from rate, lifetime and frame length, so a
 * change to a default or to the step shifts them.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/presentation/particles.h"
#include "tests/support/test_scene.h"

using namespace engine;
using testing_support::StepFrames;

class ParticleSystemTest : public ::testing::Test {
 protected:
  ParticleSystem* System(const std::string& name, SceneObject* parent = nullptr) {
    return e.CreateObject(name, parent)->AddComponent<ParticleSystem>();
  }
  // Frames of 0.1 s: at the default 10 per second, one particle each.
  void Tenths(int n) { StepFrames(e, n, 0.1); }

  Engine e;
};

TEST_F(ParticleSystemTest, EmitsAtItsRateAndParticlesLiveTheirLifetime) {
  ParticleSystem* p = System("Rain");  // plays on awake, loops, 10 per second, 5 s lifetime
  EXPECT_TRUE(p->isPlaying());
  EXPECT_TRUE(p->isEmitting());
  Tenths(10);
  EXPECT_EQ(p->particleCount(), 10);
  // Seven seconds have passed, but only the last five seconds' particles still live: 5 s * 10 per
  // second = 50.
  Tenths(60);
  EXPECT_EQ(p->particleCount(), 50);  // as many die as are born
  p->emission.rateOverTimeMultiplier = 0.5f;
  // At half rate the steady count is 5 s * 5 per second = 25. Ten seconds is long enough for the
  // particles born at the full rate to die out.
  Tenths(100);
  EXPECT_EQ(p->particleCount(), 25);
  p->emission.enabled = false;
  EXPECT_FALSE(p->isEmitting());
  EXPECT_TRUE(p->isPlaying());
  Tenths(50);
  EXPECT_EQ(p->particleCount(), 0);
}

TEST_F(ParticleSystemTest, StopEndsEmissionAndOneCycleEndsByItself) {
  ParticleSystem* p = System("Puff");
  p->startLifetime = 1.f;
  Tenths(5);
  p->Stop();
  EXPECT_FALSE(p->isPlaying());
  EXPECT_FALSE(p->isEmitting());
  EXPECT_TRUE(p->IsAlive());  // the particles out live on
  Tenths(10);
  EXPECT_FALSE(p->IsAlive());

  p->looping = false;
  p->duration = 1.f;
  // The burst adds 7 at the start of the cycle, and ten frames at 10 per second add 10, which
  // makes 17.
  p->emission.bursts = {{0.f, 7}};
  p->Play();
  Tenths(10);
  EXPECT_EQ(p->particleCount(), 17);  // the burst and one second's rate
  EXPECT_FALSE(p->isEmitting());
  EXPECT_TRUE(p->isPlaying());  // until its particles are gone
  // One frame more than the 1 s lifetime, so that the last particles of the cycle are gone too.
  Tenths(11);
  EXPECT_FALSE(p->isPlaying());
  EXPECT_EQ(p->particleCount(), 0);

  p->Play();
  Tenths(3);
  p->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_FALSE(p->IsAlive());
}

TEST_F(ParticleSystemTest, PlayAndStopReachChildrenUnlessAskedNot) {
  ParticleSystem* root = System("Rain");
  ParticleSystem* child = System("Splash", &root->object());
  // Both systems began playing when created, so they are stopped and emptied one by one to give a
  // known start.
  for (ParticleSystem* p : {root, child}) p->Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
  child->playOnAwake = false;

  root->Play(false);
  EXPECT_TRUE(root->isPlaying());
  EXPECT_FALSE(child->isPlaying());
  root->Stop();
  root->Play();
  EXPECT_TRUE(child->isPlaying());
  Tenths(2);
  // Clear called on the root empties the child as well, after two frames in which it emitted.
  root->Clear();
  EXPECT_EQ(child->particleCount(), 0);
  root->Stop(false);
  EXPECT_TRUE(child->isPlaying());
  root->Stop();
  EXPECT_FALSE(child->isPlaying());
}

TEST_F(ParticleSystemTest, AwakeningDeactivationAndTextForms) {
  const auto errors = testing_support::LoadScene(e, R"({"objects": [
    {"name": "Sleeper", "components": [{"type": "ParticleSystem", "fields": {
      "playOnAwake": false, "looping": false, "duration": 2, "startLifetime": 0.5, "maxParticles": 3,
      "emission": {"enabled": true, "rateOverTime": 100, "rateOverTimeMultiplier": 1, "bursts": [{"time": 0, "count": 2}]}}}]},
    {"name": "Waker", "components": [{"type": "ParticleSystem"}]}]})");
  ASSERT_TRUE(errors.empty()) << errors.front();
  auto* sleeper = e.Find("Sleeper")->GetComponent<ParticleSystem>();
  auto* waker = e.Find("Waker")->GetComponent<ParticleSystem>();
  EXPECT_FALSE(sleeper->isPlaying());
  EXPECT_TRUE(waker->isPlaying());
  sleeper->Play();
  // One frame would give 100 * 0.1 = 10 particles plus the burst of 2, but maxParticles holds the
  // count at 3.
  Tenths(1);
  EXPECT_EQ(sleeper->particleCount(), 3);  // capped

  Tenths(1);
  // Deactivation drops the live particles at once, unlike a plain Stop, which lets them live out
  // their time.
  waker->object().SetActive(false);
  EXPECT_FALSE(waker->IsAlive());
  waker->object().SetActive(true);
  EXPECT_TRUE(waker->isPlaying());  // plays on every awakening

  EXPECT_EQ(sleeper->ToString(), "Sleeper (ParticleSystem)");
  EXPECT_EQ(sleeper->EmissionToString(), "Sleeper (ParticleSystem.EmissionModule, enabled)");
  sleeper->emission.enabled = false;
  EXPECT_EQ(sleeper->EmissionToString(), "Sleeper (ParticleSystem.EmissionModule, disabled)");
}

TEST_F(ParticleSystemTest, PausedSystemsHoldAndFrozenTimeFreezesThem) {
  ParticleSystem* p = System("Rain");
  Tenths(3);
  p->Pause();
  Tenths(10);
  EXPECT_EQ(p->particleCount(), 3);
  EXPECT_TRUE(p->isPaused());
  // Play after a pause resumes with the 3 particles kept, so the two frames at normal speed at the
  // end bring the count to 5.
  p->Play();
  // At time scale 0 the frames still run but no game time passes, so nothing is born and nothing
  // ages.
  e.SetTimeScale(0.f);
  Tenths(10);
  EXPECT_EQ(p->particleCount(), 3);
  e.SetTimeScale(1.f);
  Tenths(2);
  EXPECT_EQ(p->particleCount(), 5);
}
