/*
 * Checks the effect cameras that draw with a replacement shader and publish their amount as a
 * global shader value. The fixture supplies a tagged main camera and builds effect cameras while
 * inactive, so that switching them on runs their setup with the Camera already present. Tests then
 * set an amount, step the engine and read back the zoom, the mask tilt or the shader global. The
 * order matters, because enabling and the primary's first tick reset the amount.
 */
#include <gtest/gtest.h>

#include "platform/engine/presentation/camera.h"
#include "platform/engine/presentation/sprites.h"
#include "src/effects/camera_shader_renderer.h"
#include "tests/support/test_scene.h"

using namespace engine;
using game::CameraShaderRendererPrimary;
using game::CameraShaderRendererSecondary;

namespace {

class EffectCameras : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneObject* main = e.CreateObject("Main Camera");
    main->tag = "MainCamera";
    // An unusual position, so that the primary test can tell that its effect camera stands where
    // the main camera does.
    main->transform().SetPosition({3, 1, -10});
    main->AddComponent<Camera>()->orthographicSize = 5.f;
  }
  template <class T>
  T* MakeEffectCamera(const char* name) {
    SceneObject* o = e.CreateObject(name);
    o->SetActive(false);  // authored together, then switched on
    o->AddComponent<Camera>();
    T* c = o->AddComponent<T>();
    o->SetActive(true);
    return c;
  }
  Engine e;
};

TEST_F(EffectCameras, PrimaryZoomFollowsItsOwnSideOnly) {
  auto* primary = MakeEffectCamera<CameraShaderRendererPrimary>("Effect 1");
  auto* camera = primary->object().GetComponent<Camera>();
  EXPECT_EQ(camera->replacementShader(), Shader::Find("Custom/Camera 1"));
  EXPECT_EQ(camera->replacementTag(), "RenderType");
  struct Case {
    float amount;
    float size;
  };
  // From the main camera's size of 5, an amount of 0.5 gives 4.5, and 1.5 counts as 1 and gives 4.
  // The negative amount also gives 4, not 4.5 or 5.5.
  for (const Case c : {Case{0.5f, 4.5f}, Case{1.5f, 4.f}, Case{-0.5f, 4.f}, Case{0.f, 5.f}}) {
    e.Step(1.0 / 60);  // the first tick resets the amount; set it after
    primary->amount = c.amount;
    e.Step(1.0 / 60);
    EXPECT_FLOAT_EQ(camera->orthographicSize, c.size) << c.amount;
    // The shader global receives the raw amount, so 1.5 arrives unclamped even though the zoom
    // stops at 1.
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Coconut"), c.amount);
  }
  EXPECT_EQ(primary->transform().position(), Vector3(3, 1, -10));
  primary->object().SetActive(false);
  // Disabling must take the replacement shader off again, or the camera would go on drawing with
  // it.
  EXPECT_EQ(camera->replacementShader(), nullptr);
}

TEST_F(EffectCameras, SecondaryTiltsTheMaskWithoutClamping) {
  SceneObject* mask = e.CreateObject("Mask");
  mask->transform().SetEulerAngles({10, 20, 0});
  auto* secondary = MakeEffectCamera<CameraShaderRendererSecondary>("Effect 2");
  secondary->_maskGO = mask;
  // The tilt is 90 + 2 * amount degrees: -1 gives 88, 1 gives 92 and 3 gives 96, with no limit at
  // 1.
  for (auto [amount, degrees] : {std::pair{-1.f, 88.f}, std::pair{1.f, 92.f}, std::pair{3.f, 96.f}}) {
    secondary->amount = amount;
    e.Step(1.0 / 60);
    EXPECT_NEAR(mask->transform().eulerAngles().z, degrees, 1e-3) << amount;
    // Only z is driven, so the mask's authored x of 10 has to survive.
    EXPECT_NEAR(mask->transform().eulerAngles().x, 10.f, 1e-3);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Banana"), amount);
  }
  // Re-enabling resets the amount before the next late tick.
  secondary->object().SetActive(false);
  secondary->object().SetActive(true);
  // No step has run since the object was switched on, so the reset of both the field and the
  // global happens on enabling.
  EXPECT_FLOAT_EQ(secondary->amount, 0.f);
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Banana"), 0.f);
}

TEST_F(EffectCameras, SecondaryWithoutMaskSaysSoOnce) {
  MakeEffectCamera<CameraShaderRendererSecondary>("Effect 2");
  // Three frames give the message a chance to repeat.
  testing_support::StepFrames(e, 3);
  EXPECT_EQ(Log::Count("'Effect 2': CameraShaderRendererSecondary has no mask object to tilt."), 1);
}

TEST_F(EffectCameras, SingleClassPicksItsSide) {
  SceneObject* o = e.CreateObject("Either");
  o->SetActive(false);
  auto* camera = o->AddComponent<Camera>();
  auto* c = o->AddComponent<game::CameraShaderRenderer>();
  // Both fields are set while the object is inactive, since the side has to be known when it is
  // enabled. The second side means the "Custom/Camera 2" shader and the "_Banana" global.
  c->_isSecondCamera = true;
  c->_amount = -0.25f;
  o->SetActive(true);
  e.Step(1.0 / 60);
  EXPECT_EQ(camera->depthTextureMode, DepthTextureMode::Depth);
  EXPECT_EQ(camera->replacementShader(), Shader::Find("Custom/Camera 2"));
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Banana"), -0.25f);
  // The first side's global stays at 0, so the amount went to the chosen side alone.
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Coconut"), 0.f);
}

}  // namespace
