#pragma once
// The component tests' shared fixture: an engine with a scene loaded from
// JSON, objects found by name (inactive ones too), stepped frame by frame.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/scene_file.h"
#include "platform/engine/core/time.h"
#include "platform/engine/physics/physics2d.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/presentation/particles.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "tests/support/test_scene.h"

namespace components_testing {

using namespace engine;
using testing_support::LoadScene;
using testing_support::StepFrames;

class EnablerTest : public ::testing::Test {
 protected:
  void Load(const std::string& json) {
    const auto errors = LoadScene(e, json);
    ASSERT_TRUE(errors.empty()) << errors.front();
  }
  // Any object by name, inactive ones included.
  SceneObject* Obj(const std::string& name) const {
    SceneObject* found = nullptr;
    e.ForEachObject([&](SceneObject& o) {
      if (!found && o.name == name) found = &o;
    });
    return found;
  }
  template <class T>
  T* Get(const std::string& name) const {
    SceneObject* o = Obj(name);
    return o ? o->GetComponent<T>() : nullptr;
  }
  bool Active(const std::string& name) const { return Obj(name) && Obj(name)->activeSelf(); }
  void Step(int frames = 1) { StepFrames(e, frames); }

  Engine e;
};

}  // namespace components_testing
