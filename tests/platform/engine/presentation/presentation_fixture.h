#pragma once
// What the presentation tests share: an engine with a scene from a few lines
// of JSON, component look-up by path, and a near-comparison of points.

#include <string>

#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/math.h"
#include "tests/support/test_scene.h"

namespace presentation_testing {

using namespace engine;

inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << ToString(actual) << " vs " << ToString(expected);
  EXPECT_NEAR(actual.y, expected.y, tolerance) << ToString(actual) << " vs " << ToString(expected);
  EXPECT_NEAR(actual.z, expected.z, tolerance) << ToString(actual) << " vs " << ToString(expected);
}

class PresentationTest : public ::testing::Test {
 protected:
  // Loads the scene and fails the test on any error.
  void Load(const std::string& json) {
    const auto errors = testing_support::LoadScene(e, json);
    ASSERT_TRUE(errors.empty()) << errors.front();
  }
  template <class T>
  T* Get(const std::string& path) {
    SceneObject* o = e.Find(path);
    return o ? o->GetComponent<T>() : nullptr;
  }

  Engine e;
};

}  // namespace presentation_testing
