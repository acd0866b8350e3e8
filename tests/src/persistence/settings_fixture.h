#pragma once
// The settings widgets' shared fixture (sliders and toggles).

#include <memory>

#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/framework/menus.h"
#include "platform/framework/runtime.h"
#include "platform/framework/variables.h"

namespace settings_testing {

inline constexpr double kFrame = 1.0 / 60.0;

// A runtime without a game file; widgets are built in code. Objects start
// switched off so that a widget's creation call sees the fields set.
class SettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& vars = runtime.variables();
    vars.globals().Add(framework::Variable(84, framework::VariableType::Integer));
    vars.globals().Add(framework::Variable(85, framework::VariableType::Boolean));
    auto menu = std::make_unique<framework::Menu>();
    menu->name = "MainMenu";
    E().AddAsset(std::move(menu));
  }
  engine::Engine& E() { return runtime.engine(); }
  engine::SceneObject* Inactive(const char* name) {
    engine::SceneObject* o = E().CreateObject(name);
    o->SetActive(false);
    return o;
  }
  template <class T>
  T* Child(engine::SceneObject* parent, const char* name) {
    return E().CreateObject(name, parent)->AddComponent<T>();
  }
  void Stick(float value) { runtime.input().GetPlayer(0).DriveAxis("UIHorizontal", value); }
  void Submit() {
    runtime.input().GetPlayer(0).DriveAction("UISubmit", true);
    Step();
    runtime.input().GetPlayer(0).DriveAction("UISubmit", false);
    Step();
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime.Step(kFrame);
  }
  int Recalculations() { return framework::Menus::Find("MainMenu")->recalculations(); }
  framework::Variables& vars() { return runtime.variables(); }

  framework::Runtime runtime;
};

}  // namespace settings_testing
