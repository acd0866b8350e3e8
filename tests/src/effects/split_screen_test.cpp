// Split screen: together and apart at the threshold, the split angle, the
// second camera's start from the first one's view, figures at one spot, a
// bar of no width, and the split on pixels.

#include <cmath>

#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/presentation/camera.h"
#include "src/effects/split_screen.h"
#include "tests/support/golden.h"
#include "tests/support/test_scene.h"

using namespace engine;

namespace {

class SplitScreenTest : public ::testing::Test {
 protected:
  void Load(float width = 2.f) {
    testing_support::LoadBesideDemo(e, R"({"scene": "Test", "assets": [
      {"type": "Sprite", "name": "Meadow", "fields": {"file": "art/meadow.png", "pixelsPerUnit": 10}},
      {"type": "Sprite", "name": "Tovelandra", "fields": {"file": "art/tovelandra.png", "pixelsPerUnit": 48}},
      {"type": "Sprite", "name": "Fox", "fields": {"file": "art/fox.png", "pixelsPerUnit": 32}}],
     "objects": [
      {"name": "Main Camera", "tag": "MainCamera", "position": [0, 6, -5], "components": [
        {"type": "Camera", "fields": {"orthographic": false, "fieldOfView": 60}},
        {"type": "SplitScreen", "fields": {"player1": "P1", "player2": "P2", "splitDistance": 5,
          "splitterColor": [1, 1, 1, 1], "splitterWidth": )" + std::to_string(width) + R"(}}]},
      {"name": "Ground", "position": [0, 0, 8], "components": [{"type": "SpriteRenderer", "fields": {"sprite": "Meadow"}}]},
      {"name": "P1", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "Tovelandra"}}]},
      {"name": "P2", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "Fox"}}]}]})");
    split = e.Find("Main Camera")->GetComponent<game::SplitScreen>();
  }
  void Place(const Vector3& a, const Vector3& b) {
    e.Find("P1")->transform().SetPosition(a);
    e.Find("P2")->transform().SetPosition(b);
  }
  float BarAngle() const { return glm::degrees(glm::angle(split->splitter->transform().localRotation)) *
                                  (glm::axis(split->splitter->transform().localRotation).z < 0.f ? -1.f : 1.f); }
  Engine e;
  game::SplitScreen* split = nullptr;
};

TEST_F(SplitScreenTest, ExactlyTheSplitDistanceApartStaysTogether) {
  Load();
  Place({0, 0, 0}, {5, 0, 0});
  testing_support::StepFrames(e, 3);
  EXPECT_FALSE(split->isSplit());
  EXPECT_FALSE(split->camera2->activeSelf());
  Place({0, 0, 0}, {5.01f, 0, 0});
  // The second camera starts from the first one's view (as it stood before this frame's move).
  const Vector3 before = split->camera1->transform().position();
  testing_support::StepFrames(e, 1);
  EXPECT_TRUE(split->isSplit());
  ASSERT_TRUE(split->camera2->activeSelf());
  EXPECT_EQ(split->camera2->transform().position(), before);
  // Together again: the second camera goes off, and stays off whatever switches it on.
  Place({0, 0, 0}, {1, 0, 0});
  testing_support::StepFrames(e, 1);
  EXPECT_FALSE(split->isSplit());
  split->camera2->SetActive(true);
  testing_support::StepFrames(e, 1);
  EXPECT_FALSE(split->camera2->activeSelf());
}

TEST_F(SplitScreenTest, TheBarTurnsWithTheDirectionBetweenTheFigures) {
  Load();
  struct Case {
    Vector3 p2;
    float angle;
  };
  for (const Case c : {Case{{8, 0, 0}, 90.f},     // level, p1 left: a vertical split
                       Case{{-8, 0, 0}, -90.f},   // p1 right of p2
                       Case{{0, 0, 8}, 180.f},    // straight ahead
                       Case{{0, 0, -8}, 0.f}}) {
    Place({0, 0, 0}, c.p2);
    testing_support::StepFrames(e, 1);
    EXPECT_NEAR(std::remainder(BarAngle() - c.angle, 360.f), 0.f, 0.01f) << c.p2.x << ", " << c.p2.z;
  }
}

TEST_F(SplitScreenTest, FiguresAtOneSpotKeepAnAngleAndStayTogether) {
  Load();
  Place({1, 0, 0}, {1, 0, 0});
  testing_support::StepFrames(e, 2);
  EXPECT_FALSE(split->isSplit());
  const Quaternion q = split->splitter->transform().localRotation;
  EXPECT_FALSE(std::isnan(q.w) || std::isnan(q.z));
  const Vector3 cam = split->camera1->transform().position();
  EXPECT_FALSE(std::isnan(cam.x) || std::isnan(cam.y) || std::isnan(cam.z));
}

TEST_F(SplitScreenTest, ABarOfNoWidthIsReportedAndDrawnThin) {
  Load(0.f);
  testing_support::StepFrames(e, 1);
  bool reported = false;
  for (const auto& t : testing_support::LogTexts()) reported = reported || t.find("splitterWidth of 0") != std::string::npos;
  EXPECT_TRUE(reported);
  const Vector3 p = split->split->transform().localPosition, s = split->split->transform().localScale;
  EXPECT_TRUE(std::isfinite(p.y) && std::isfinite(s.y));
}

TEST_F(SplitScreenTest, ApartEachCameraShowsItsOwnFigure) {
  Load();
  Place({-6, 0, 0}, {6, 0, 0});
  testing_support::StepFrames(e, 120);  // both cameras settle
  ASSERT_TRUE(split->isSplit());
  const Vector3 c1 = split->camera1->transform().position(), c2 = split->camera2->transform().position();
  EXPECT_NEAR(c1.x, -3.5f, 0.05f);  // at most half the split distance from its own figure, toward the other
  EXPECT_NEAR(c2.x, 3.5f, 0.05f);
  EXPECT_NEAR(c1.y, 6.f, 0.05f);
  testing_support::ExpectGolden(testing_support::DrawGoldenFrame(e), "split_screen");
}

}  // namespace
