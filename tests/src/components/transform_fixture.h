#pragma once
// The follower and physics-tweak tests' shared fixture: an engine with objects
// made in code at given places, stepped frame by frame or up to a clock.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/time.h"
#include "platform/engine/physics/physics2d.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/presentation/ui.h"
#include "tests/support/test_scene.h"

namespace components_testing {

using namespace engine;
using testing_support::LoadScene;
using testing_support::StepFrames;

inline void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& what = "") {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what << " " << ToString(actual);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what << " " << ToString(actual);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what << " " << ToString(actual);
}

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

}  // namespace components_testing
