#pragma once
// A framework runtime with the walking scenes' local variables (0, 1, 8 as
// integers, 2 as a boolean) and a player character whose move speed is set
// by walking a long looped path at a chosen walk-speed scale.

#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/framework/characters.h"
#include "platform/framework/runtime.h"

namespace testing_support {

class SceneryFixture : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  void SetUp() override {
    framework::VariableList locals;
    for (int id : {0, 1, 8}) locals.Add(framework::Variable(id, framework::VariableType::Integer));
    locals.Add(framework::Variable(2, framework::VariableType::Boolean));
    runtime.variables().SetLocals(std::move(locals));
    engine::Random::Seed(5);
  }
  engine::Engine& E() { return runtime.engine(); }
  framework::Variables& Vars() { return runtime.variables(); }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime.Step(kFrame);
  }
  // "TOVELANDRA" walking at move speed `speed` (0: standing).
  framework::Character* MakePlayer(float speed) {
    engine::SceneObject* o = E().CreateObject(framework::Character::kPlayerName);
    auto* path = E().CreateObject("Path")->AddComponent<framework::Path>();
    path->nodes = {{-1000.f, 0.f, 0.f}, {1000.f, 0.f, 0.f}};
    path->loop = true;
    auto* c = o->AddComponent<framework::Character>();
    c->path = path;
    c->walkSpeedScale = speed;
    return c;
  }

  template <class T>
  T* AddAsset(const std::string& name) {
    auto asset = std::make_unique<T>();
    asset->name = name;
    T* raw = asset.get();
    E().AddAsset(std::move(asset));
    return raw;
  }

  // Log lines that contain `text`.
  static int LinesWith(std::string_view text) {
    int n = 0;
    for (const auto& l : engine::Log::Entries()) n += l.text.find(text) != std::string::npos;
    return n;
  }

  framework::Runtime runtime;
};

}  // namespace testing_support
