// Cameras: the main camera, their fields and point mapping.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_file.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/presentation/screen.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/engine/render/png.h"
#include "tests/platform/engine/presentation/presentation_fixture.h"
#include "tests/support/test_scene.h"

using namespace engine;
using presentation_testing::ExpectNear;
using presentation_testing::PresentationTest;
using testing_support::LoadScene;
using testing_support::StepFrames;

namespace {

// ----------------------------------------------------------------- cameras

TEST_F(PresentationTest, MainCameraIsTheFirstUsableTaggedOne) {
  // Three cameras come before the expected one and each fails a different check: a disabled
  // component, an inactive object, a missing tag. "Later" also qualifies, so the pick also depends
  // on scene order.
  Load(R"({"objects": [
    {"name": "Off", "tag": "MainCamera", "components": [{"type": "Camera", "enabled": false}]},
    {"name": "Hidden", "tag": "MainCamera", "active": false, "components": [{"type": "Camera"}]},
    {"name": "Untagged", "components": [{"type": "Camera"}]},
    {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
    {"name": "Later", "tag": "MainCamera", "components": [{"type": "Camera"}]}]})");
  EXPECT_EQ(Camera::main(), Get<Camera>("Main Camera"));
  // No frame is stepped between these changes and the checks, so main() has to reflect the current
  // state at once. Deactivating the object and disabling the component both rule a camera out, and
  // with none left the result is null.
  e.Find("Main Camera")->SetActive(false);
  EXPECT_EQ(Camera::main(), Get<Camera>("Later"));
  Get<Camera>("Later")->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(PresentationTest, CameraFieldsAndReplacementShader) {
  // A culling mask of 5 is binary 101, so bits 0 and 2 are set and the camera draws layers 0 and 2
  // but not 1.
  Load(R"({"objects": [{"name": "Cam", "components": [{"type": "Camera", "fields": {
             "orthographic": false, "fieldOfView": 40, "nearClipPlane": 0.1, "farClipPlane": 50, "cullingMask": 5,
             "depthTextureMode": "Depth", "backgroundColor": [0, 0, 0, 0], "depth": 2, "targetTexture": "Left"}}]}]})");
  auto* cam = Get<Camera>("Cam");
  EXPECT_FALSE(cam->orthographic);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 40.f);
  EXPECT_EQ(cam->depthTextureMode, DepthTextureMode::Depth);
  EXPECT_EQ(cam->targetTexture, "Left");
  EXPECT_TRUE(cam->DrawsLayer(0));
  EXPECT_FALSE(cam->DrawsLayer(1));
  EXPECT_TRUE(cam->DrawsLayer(2));
  // A 32-bit mask has layers 0 to 31. Shifting by 32 is undefined in C++ and on some processors
  // wraps round to bit 0, which is set here, so the range has to be tested before the shift.
  EXPECT_FALSE(cam->DrawsLayer(32));

  // -1 has all 32 bits set, including the sign bit that stands for layer 31.
  cam->cullingMask = -1;
  EXPECT_TRUE(cam->DrawsLayer(31));
  cam->cullingMask = ~(1 << 1);  // everything but layer 1
  EXPECT_FALSE(cam->DrawsLayer(1));
  EXPECT_TRUE(cam->DrawsLayer(31));

  EXPECT_EQ(cam->replacementShader(), nullptr);
  cam->SetReplacementShader(Shader::Find("Custom/Camera 2"), "RenderType");
  EXPECT_EQ(cam->replacementShader()->name, "Custom/Camera 2");
  EXPECT_EQ(cam->replacementTag(), "RenderType");
  // The reset has to clear the tag together with the shader, so that no old tag is left for the
  // next replacement.
  cam->ResetReplacementShader();
  EXPECT_EQ(cam->replacementShader(), nullptr);
  EXPECT_EQ(cam->replacementTag(), "");
}

TEST_F(PresentationTest, CameraPictureIsTheScreenSize) {
  auto* cam = e.CreateObject("Cam")->AddComponent<Camera>();
  EXPECT_EQ(cam->pixelWidth(), 1920);
  EXPECT_EQ(cam->pixelHeight(), 1080);
  // The picture size follows the screen without a new camera or a stepped frame.
  Screen::SetResolution(1280, 720, false);
  EXPECT_EQ(cam->pixelWidth(), 1280);
  EXPECT_FLOAT_EQ(cam->aspect(), 1280.f / 720.f);
}

// A camera at (3, 1, -10) looking along +z, orthographic size 5 on 1920x1080:
// the view spans 5 * 16/9 units either side of x = 3 and 5 either side of y = 1.
struct MappingCase {
  // Becomes the suffix of the generated test's name, so it must be unique and hold only letters,
  // digits and underscores.
  const char* name;
  Vector3 world;
  // x and y are fractions of the picture from its bottom left corner; z is the distance ahead of
  // the camera in world units, negative behind it.
  Vector3 viewport;
};

// Builds a fresh engine and camera for each case. Only the position is set, so the expected values
// rest on the default orthographic size, screen size and near plane.
class PresentationCameraOrthographic : public ::testing::TestWithParam<MappingCase> {
 protected:
  PresentationCameraOrthographic() {
    SceneObject* o = e.CreateObject("Cam");
    // The offset is non-zero on every axis, so a mapping that dropped the camera's position would
    // miss on each of them.
    o->transform().localPosition = {3, 1, -10};
    cam = o->AddComponent<Camera>();
  }
  Engine e;
  Camera* cam = nullptr;
};

// Half the view's width in world units: the half height of 5 times the aspect, about 8.889.
constexpr float kHalfWidth = 5.f * 1920.f / 1080.f;

TEST_P(PresentationCameraOrthographic, MapsExactlyBothWays) {
  const MappingCase& c = GetParam();
  ExpectNear(cam->WorldToViewportPoint(c.world), c.viewport, 1e-6f);
  ExpectNear(cam->ViewportToWorldPoint(c.viewport), c.world, 1e-5f);
  // Screen points are viewport points times the picture size, with z left as it is: (1, 1, 10)
  // becomes (1920, 1080, 10). The screen check allows 1e-3 because floats near 1920 are already
  // about 1e-4 apart.
  const Vector3 screen(c.viewport.x * 1920.f, c.viewport.y * 1080.f, c.viewport.z);
  ExpectNear(cam->WorldToScreenPoint(c.world), screen, 1e-3f);
  ExpectNear(cam->ScreenToWorldPoint(screen), c.world, 1e-5f);
  // Rays leave the near plane straight ahead, through the point.
  const Ray ray = cam->ViewportPointToRay(c.viewport);
  ExpectNear(ray.direction, {0, 0, 1}, 1e-6f);
  ExpectNear(ray.origin, {c.world.x, c.world.y, -10.f + cam->nearClipPlane}, 1e-5f);
  // The ray starts at the near plane, so that distance comes off the depth. For the point behind
  // the camera the distance is negative and GetPoint walks backwards, to z = -12.
  ExpectNear(ray.GetPoint(c.viewport.z - cam->nearClipPlane), c.world, 1e-5f);
}

// Half of the half width to the right gives 0.5 + 0.25 = 0.75, and z = 90 seen from -10 is a depth
// of 100. Nothing is clamped: y = 11 is 10 above the centre of a view 10 high, so it maps to 0.5 +
// 1 = 1.5.
INSTANTIATE_TEST_SUITE_P(
    Presentation, PresentationCameraOrthographic,
    ::testing::Values(MappingCase{"Centre", {3, 1, 0}, {0.5f, 0.5f, 10}},
                      MappingCase{"TopRight", {3 + kHalfWidth, 6, 0}, {1, 1, 10}},
                      MappingCase{"BottomLeft", {3 - kHalfWidth, -4, 0}, {0, 0, 10}},
                      MappingCase{"DepthDoesNotScale", {3 + kHalfWidth / 2, 1, 90}, {0.75f, 0.5f, 100}},
                      MappingCase{"BehindTheCamera", {3, 3.5f, -12}, {0.5f, 0.75f, -2}},
                      MappingCase{"OutsideTheView", {3 - 2 * kHalfWidth, 11, 0}, {-0.5f, 1.5f, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PresentationTest, OrthographicSizeAndRotationChangeTheMapping) {
  SceneObject* o = e.CreateObject("Cam");
  auto* cam = o->AddComponent<Camera>();
  cam->orthographicSize = 2.f;
  // With size 2 the top edge is at y = 2. A depth of 0 is an ordinary point here, as an
  // orthographic view does not divide by depth.
  ExpectNear(cam->WorldToViewportPoint({0, 2, 0}), {0.5f, 1.f, 0.f});
  // Turned half round about y it looks along -z, with +x on its left.
  o->transform().SetLocalEulerAngles({0, 180, 0});
  ExpectNear(cam->WorldToViewportPoint({2.f * 16.f / 9.f, 0, -4}), {0.f, 0.5f, 4.f});
  ExpectNear(cam->ViewportPointToRay({0.5f, 0.5f, 0}).direction, {0, 0, -1});
  // Scale is ignored.
  o->transform().localScale = {3, 3, 3};
  // Had the scale counted, an inverse of the full transform would shrink the offsets to a third
  // and give about x = 0.333 at depth 1.333.
  ExpectNear(cam->WorldToViewportPoint({2.f * 16.f / 9.f, 0, -4}), {0.f, 0.5f, 4.f});
}

TEST_F(PresentationTest, PerspectiveMapping) {
  SceneObject* o = e.CreateObject("Cam");
  auto* cam = o->AddComponent<Camera>();
  cam->orthographic = false;
  cam->fieldOfView = 90.f;  // half height = distance
  const float aspect = 16.f / 9.f;
  ExpectNear(cam->WorldToViewportPoint({0, 0, 4}), {0.5f, 0.5f, 4});
  ExpectNear(cam->WorldToViewportPoint({0, 4, 4}), {0.5f, 1.f, 4});
  // At distance 2 the half height is 2 and the half width 2 * 16/9, so this is the bottom left
  // corner. In the next check y = 0.5 is half of the half height at distance 1, hence 0.75.
  ExpectNear(cam->WorldToViewportPoint({-2 * aspect, -2, 2}), {0.f, 0.f, 2});
  ExpectNear(cam->WorldToViewportPoint({aspect, 0.5f, 1}), {1.f, 0.75f, 1});
  // The viewport z picks the depth at which the point is placed; at 10 the top right corner lies
  // 10 up and 10 * 16/9 across.
  ExpectNear(cam->ViewportToWorldPoint({1.f, 1.f, 10}), {10 * aspect, 10, 10});
  ExpectNear(cam->ViewportToWorldPoint(cam->WorldToViewportPoint({1.5f, -0.5f, 3})), {1.5f, -0.5f, 3});
  // A point level with the camera has no place on screen: it maps to the centre, not to infinity.
  ExpectNear(cam->WorldToViewportPoint({1, 1, 0}), {0.5f, 0.5f, 0});

  const Ray centre = cam->ViewportPointToRay({0.5f, 0.5f, 0});
  ExpectNear(centre.origin, {0, 0, cam->nearClipPlane});
  ExpectNear(centre.direction, {0, 0, 1});
  const Ray corner = cam->ViewportPointToRay({1, 1, 0});
  ExpectNear(corner.direction, glm::normalize(Vector3(aspect, 1, 1)));
  // The camera sits at the world origin, so the ray's start is already length(origin) along the
  // line to the target. The target is about 2.272 * 5 = 11.36 away, and only the rest is left to
  // travel.
  ExpectNear(corner.GetPoint(glm::length(Vector3(aspect, 1, 1)) * 5.f - glm::length(corner.origin)),
             {5 * aspect, 5, 5}, 1e-3f);

  // The field of view at 60 degrees: tan(30) of the distance above the centre is the top.
  cam->fieldOfView = 60.f;
  // 10 * tan(30) is about 5.774; half the field of view counts, since the angle spans top to
  // bottom.
  const float top = 10.f * std::tan(glm::radians(30.f));
  ExpectNear(cam->WorldToViewportPoint({0, top, 10}), {0.5f, 1.f, 10});
}

}  // namespace
