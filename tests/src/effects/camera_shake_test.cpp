/*
 * Drives camera shake, punch and stutter with fixed time steps and compares the camera with
 * hand-computed values. Each test adds one effect to the fixture's camera, which rests at {1, 2,
 * -10}, then adds trauma or sets a curve and steps the engine. Shake and stutter show in the
 * camera's position, and punch in its field of view or orthographic size. A first step usually
 * comes before trauma is added, so that the effect starts from rest.
 */
#include <gtest/gtest.h>

#include "platform/engine/presentation/camera.h"
#include "platform/engine/core/time.h"
#include "src/effects/camera_shake.h"
#include "tests/support/test_scene.h"

using namespace engine;
using game::CameraPuncher;
using game::CameraShaker;
using testing_support::StepFrames;

namespace {

class CameraFeedback : public ::testing::Test {
 protected:
  void SetUp() override {
    cameraObject = e.CreateObject("Main Camera");
    cameraObject->transform().SetPosition({1, 2, -10});
    camera = cameraObject->AddComponent<Camera>();
  }
  Engine e;
  SceneObject* cameraObject = nullptr;
  Camera* camera = nullptr;
};

TEST_F(CameraFeedback, ShakeTraumaDecaysSubtractingFirstThenClamping) {
  auto* shaker = cameraObject->AddComponent<CameraShaker>();
  e.Step(0.1);
  shaker->AddTrauma(1.f);
  shaker->AddTrauma(1.f);
  EXPECT_EQ(shaker->_trauma, Vector3(2.f));  // no clamping when added
  e.Step(0.1);
  EXPECT_EQ(shaker->_trauma, Vector3(1.f));  // 2 - 2 * 0.1, then clamped
  // The trauma loses 2 * 0.1 = 0.2 per step, so four steps leave about 0.2 of the 1. The next two
  // steps take it past zero, where it must stop.
  StepFrames(e, 4, 0.1);
  EXPECT_GT(shaker->_trauma.x, 0.f);
  StepFrames(e, 2, 0.1);
  EXPECT_EQ(shaker->_trauma, Vector3(0.f));  // a trauma of 1 is gone after about half a second
  // At rest the camera stands exactly on its rest pose.
  EXPECT_EQ(cameraObject->transform().position(), Vector3(1, 2, -10));
}

TEST_F(CameraFeedback, ShakeOnOneAxisMovesOnlyThatAxis) {
  auto* shaker = cameraObject->AddComponent<CameraShaker>();
  // Without falloff the trauma stays at 1 for all 30 frames, so the shake has time to show.
  shaker->_falloffSpeed = 0.f;
  shaker->AddTrauma(Vector3(1, 0, 0));
  bool movedX = false;
  for (int i = 0; i < 30; ++i) {
    e.Step(1.0 / 60);
    const Vector3 p = cameraObject->transform().position();
    // The offset may be close to zero in a given frame, so one clear movement during the run is
    // enough.
    movedX = movedX || std::abs(p.x - 1.f) > 1e-3f;
    EXPECT_FLOAT_EQ(p.y, 2.f);
    EXPECT_FLOAT_EQ(p.z, -10.f);
    // At full trauma the offset along x stays within 2 units of the rest position.
    EXPECT_LE(std::abs(p.x - 1.f), 2.f + 1e-4f);
  }
  EXPECT_TRUE(movedX);
}

TEST_F(CameraFeedback, ShakeFreezesWhileTimeStands) {
  auto* shaker = cameraObject->AddComponent<CameraShaker>();
  shaker->AddTrauma(1.f);
  e.Step(1.0 / 60);
  e.SetTimeScale(0.f);
  // The pose is sampled after one step at time scale 0, so the comparison below is between frozen
  // frames alone.
  e.Step(1.0 / 60);
  const Vector3 frozen = cameraObject->transform().position();
  const Vector3 trauma = shaker->_trauma;
  StepFrames(e, 10);
  EXPECT_EQ(cameraObject->transform().position(), frozen);
  EXPECT_EQ(shaker->_trauma, trauma);
}

TEST_F(CameraFeedback, PunchSpringsBackWithinOneOverFalloff) {
  // A perspective camera is punched through fieldOfView, while the orthographic one in the next
  // test changes orthographicSize.
  camera->orthographic = false;
  camera->fieldOfView = 60.f;
  auto* puncher = cameraObject->AddComponent<CameraPuncher>();
  puncher->_targetCamera = camera;
  puncher->OnCreate();  // authored before creation in a scene; here the camera was set after
  e.Step(0.1);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 60.f);  // trauma 0: at rest
  puncher->AddTrauma(1.f);
  puncher->AddTrauma(1.f);
  // Unlike the shaker, the puncher clamps as trauma is added: 1 + 1 stays 1.
  EXPECT_FLOAT_EQ(puncher->_trauma, 1.f);
  e.Step(0.1);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 59.f);  // narrowed by 1 at once
  // Ten steps of 0.1 s make one second, enough for the trauma to run out and the view to return to
  // 60.
  StepFrames(e, 10, 0.1);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 60.f);
  EXPECT_FLOAT_EQ(puncher->_trauma, 0.f);
}

TEST_F(CameraFeedback, PunchMinimumIsTestedFirst) {
  // An orthographic camera of size 5 under the default minimum of 40 is lifted to 40.
  auto* puncher = cameraObject->AddComponent<CameraPuncher>();
  puncher->_targetCamera = camera;
  // The first OnCreate ran inside AddComponent, before the target camera was assigned, so it is
  // run again by hand.
  puncher->OnCreate();
  e.Step(0.1);
  EXPECT_FLOAT_EQ(camera->orthographicSize, 40.f);
}

TEST_F(CameraFeedback, StutterFollowsItsCurveAndLoops) {
  auto* stutter = cameraObject->AddComponent<game::CameraStutterer>();
  stutter->_curve = AnimationCurve({{0.f, 0.f, 0.f, 0.f}, {1.f, 1.f, 0.f, 0.f}});
  stutter->_power = 2.f;
  stutter->_speed = 2.f;
  e.Step(0.25);
  // Progress is still 0, so y is 2 * 0. The camera's own y of 2 is replaced, not added to.
  EXPECT_FLOAT_EQ(cameraObject->transform().position().y, 0.f);
  e.Step(0.25);
  // Each step adds 0.25 * 2 = 0.5 to the progress after the curve is read, so this step reads the
  // curve at 0.5. The next one goes from 1 to 1.5 and wraps to 0.
  EXPECT_NEAR(cameraObject->transform().position().y, 2.f * stutter->_curve.Evaluate(0.5f), 1e-5);
  e.Step(0.25);
  EXPECT_FLOAT_EQ(stutter->_stutterProgress, 0.f);  // above 1 starts again at 0
  // The stutter moves y and leaves the camera's x at its rest value.
  EXPECT_FLOAT_EQ(cameraObject->transform().position().x, 1.f);
}

}  // namespace
