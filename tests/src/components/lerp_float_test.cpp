// Parameter smoothing: LerpFloat easing an animator parameter while its state plays.

#include "src/components/lerp_float.h"
#include "tests/src/components/transform_fixture.h"

using namespace components_testing;

namespace {

// ------------------------------------------------------ parameter smoothing

namespace {

// An animator whose state "Smooth" eases "Blend" (from 0) toward "Goal" (10).
Animator& LoadSmoother(Engine& e, float timeMultiplier) {
  const std::string scene = R"({"assets": [{"type": "AnimatorController", "name": "C", "fields": {
      "parameters": [{"name": "Blend", "type": "Float", "default": 0}, {"name": "Goal", "type": "Float", "default": 10}],
      "layers": [{"states": [
        {"name": "Smooth", "loop": true, "behaviours": [{"type": "LerpFloat", "fields": {
          "ParameterToLerp": "Blend", "TargetParameter": "Goal", "TimeMultiplier": )" +
                            std::to_string(timeMultiplier) + R"(}}]},
        {"name": "Plain", "loop": true}]}]}}],
    "objects": [{"name": "A", "components": [{"type": "Animator", "fields": {"controller": "C"}}]}]})";
  const auto errors = LoadScene(e, scene);
  EXPECT_TRUE(errors.empty()) << errors.front();
  return *e.Find("A")->GetComponent<Animator>();
}

}  // namespace

TEST_F(FollowerTest, LerpFloatApproachesTheTargetExponentiallyWhileItsStatePlays) {
  struct Case {
    float timeMultiplier;
    float afterOneFrame, afterTwoFrames;  // frames of 1/60 s
  } cases[] = {
      {0.f, 0.f, 0.f},      // leaves the parameter alone
      {6.f, 1.f, 1.9f},     // a tenth of the way each frame
      {60.f, 10.f, 10.f},   // the whole way
      {600.f, 10.f, 10.f},  // clamped at 1: never past the target
  };
  for (const Case& c : cases) {
    Engine local;
    Animator& a = LoadSmoother(local, c.timeMultiplier);
    local.Step(1.0 / 60);
    EXPECT_NEAR(a.GetFloat("Blend"), c.afterOneFrame, 1e-4f) << "TimeMultiplier " << c.timeMultiplier;
    local.Step(1.0 / 60);
    EXPECT_NEAR(a.GetFloat("Blend"), c.afterTwoFrames, 1e-4f) << "TimeMultiplier " << c.timeMultiplier;
    a.SetFloat("Goal", 20.f);
    a.Play("Plain");  // only while its state plays
    local.Step(1.0 / 60);
    EXPECT_NEAR(a.GetFloat("Blend"), c.afterTwoFrames, 1e-4f) << "TimeMultiplier " << c.timeMultiplier;
  }
}

}  // namespace
