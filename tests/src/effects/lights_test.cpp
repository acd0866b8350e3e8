// Bulbs and lamps: the carousel's run, the chase and blink program, the
// flickering lamp's lit periods, and rows that are too short or empty.

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/presentation/sprites.h"
#include "src/effects/lights.h"
#include "tests/support/framework_fixture.h"
#include "tests/support/test_scene.h"

using namespace engine;

namespace {

// A row of `bulbs` lights, each with `sprites` sprites named "s0", "s1", ...
std::string Row(const std::string& animator, int bulbs, int sprites, const std::string& fields) {
  std::string assets, objects, refs, list;
  for (int i = 0; i < sprites; ++i) {
    assets += (i ? ", " : "") + std::string(R"({"type": "Sprite", "name": "s)") + std::to_string(i) + R"("})";
    list += (i ? ", " : "") + std::string("\"s") + std::to_string(i) + "\"";
  }
  for (int k = 0; k < bulbs; ++k) {
    objects += R"(, {"name": "b)" + std::to_string(k) + R"(", "components": [{"type": "SpriteRenderer"},
      {"type": "AnimatedLight", "fields": {"_sprites": [)" + list + "]}}]}";
    refs += (k ? ", " : "") + std::string("\"b") + std::to_string(k) + "\"";
  }
  return R"({"scene": "L", "assets": [)" + assets + R"(], "objects": [{"name": "Row", "components": [{"type": ")" +
         animator + R"(", "fields": {"_lights": [)" + refs + "]" + fields + "}}]}" + objects + "]}";
}

// Each bulb's sprite number, in row order.
std::vector<int> Shown(Engine& e, int bulbs) {
  std::vector<int> out;
  for (int k = 0; k < bulbs; ++k) out.push_back(e.Find("b" + std::to_string(k))->GetComponent<game::AnimatedLight>()->spriteID());
  return out;
}

TEST(CarouselLights, ThreeDimBulbsRunAheadOfABrightOne) {
  struct Case {
    int bulbs;
    std::vector<std::vector<int>> steps;  // what the row shows after each step
  };
  for (const Case& c : {Case{6, {{0, 0, 0, 1, -1, -1}, {-1, 0, 0, 0, 1, -1}, {-1, -1, 0, 0, 0, 1}}},
                        Case{1, {{1}, {1}, {1}}},  // a row of one: the bright write wins every step
                        Case{3, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}}) {
    Engine e;
    ASSERT_TRUE(testing_support::LoadScene(e, Row("LightsAnimator_CarouselInside", c.bulbs, 2, R"(, "_waitBetweenBlinks": 0.5)"), "L").empty());
    for (size_t s = 0; s < c.steps.size(); ++s) {
      testing_support::StepFrames(e, s == 0 ? 1 : 30);
      EXPECT_EQ(Shown(e, c.bulbs), c.steps[s]) << c.bulbs << " bulbs, step " << s;
    }
  }
}

TEST(CarouselLights, AnEmptyRowIsReportedOnceAndKeepsTime) {
  Engine e;
  ASSERT_TRUE(testing_support::LoadScene(e, Row("LightsAnimator_CarouselInside", 0, 2, R"(, "_waitBetweenBlinks": 0)"), "L").empty());
  testing_support::StepFrames(e, 10);
  const auto* row = e.Find("Row")->GetComponent<game::LightsAnimator_CarouselInside>();
  EXPECT_EQ(row->_counter, 10);  // a wait of 0 is one frame, never a spin within one
  const auto logs = testing_support::LogTexts();
  EXPECT_EQ(std::count_if(logs.begin(), logs.end(), [](const std::string& t) { return t.find("has no bulbs") != std::string::npos; }), 1);
}

TEST(ChaseLights, StepsOneFrameApartAtSpeedZeroThenBlinks) {
  Engine e;
  ASSERT_TRUE(testing_support::LoadScene(e, Row("LightsAnimator", 4, 3, R"(, "_animationSpeed": 0, "_waitBetweenBlinks": 1)"), "L").empty());
  testing_support::StepFrames(e, 1);
  EXPECT_EQ(Shown(e, 4), (std::vector<int>{0, 1, 2, 0}));
  testing_support::StepFrames(e, 1);
  EXPECT_EQ(Shown(e, 4), (std::vector<int>{1, 2, 0, 1}));
  testing_support::StepFrames(e, 1);
  EXPECT_EQ(Shown(e, 4), (std::vector<int>{2, 0, 1, 2}));
  // Fifteen chases of three frames, then the blink begins with a dark pause of 1 s.
  testing_support::StepFrames(e, 43);
  EXPECT_EQ(Shown(e, 4), (std::vector<int>{-1, -1, -1, -1}));
  testing_support::StepFrames(e, 60);
  EXPECT_EQ(Shown(e, 4), (std::vector<int>{0, 0, 0, 0}));
  testing_support::StepFrames(e, 30);  // half a second of sprite 0, then dark again
  EXPECT_EQ(Shown(e, 4), (std::vector<int>{-1, -1, -1, -1}));
}

TEST(ChaseLights, BulbsWithTooFewSpritesShowNoneAndAreReported) {
  Engine e;
  ASSERT_TRUE(testing_support::LoadScene(e, Row("LightsAnimator", 3, 2, R"(, "_animationSpeed": 0)"), "L").empty());
  testing_support::StepFrames(e, 1);  // bulb k shows k mod 3; bulb 2 has no third sprite
  EXPECT_EQ(e.Find("b0")->GetComponent<SpriteRenderer>()->sprite.get(), e.FindAsset<Sprite>("s0"));
  EXPECT_EQ(e.Find("b1")->GetComponent<SpriteRenderer>()->sprite.get(), e.FindAsset<Sprite>("s1"));
  EXPECT_EQ(e.Find("b2")->GetComponent<SpriteRenderer>()->sprite.get(), nullptr);
  testing_support::StepFrames(e, 6);
  const auto logs = testing_support::LogTexts();
  EXPECT_EQ(std::count_if(logs.begin(), logs.end(), [](const std::string& t) { return t.find("has no sprite 2") != std::string::npos; }), 3);  // once a bulb
}

class FlickeringLamp : public testing_support::FrameworkFixture {};

TEST_F(FlickeringLamp, LitForFiveToNineWholeSecondsDarkForAMoment) {
  engine::Random::Seed(7);
  ASSERT_TRUE(LoadScenes({{"f.json", R"({"scene": "F", "objects": [
    {"name": "Lamp", "components": [{"type": "SpriteRenderer"}]},
    {"name": "Floor", "components": [{"type": "SpriteRenderer"}]},
    {"name": "Flick", "components": [{"type": "LjusrorFlick", "fields": {"Lamp": "Lamp", "Floor": "Floor"}}]}]})"}})
                  .empty());
  auto* flick = engine().Find("Flick")->GetComponent<game::LjusrorFlick>();
  auto* lamp = engine().Find("Lamp")->GetComponent<SpriteRenderer>();
  auto* floor = engine().Find("Floor")->GetComponent<SpriteRenderer>();
  // Each frame: dark frames come in runs of 0.2 s (12 frames) and both renderers go together.
  int dark = 0, longestDark = 0;
  for (int frame = 0; frame < 60 * 300; ++frame) {
    Step();
    ASSERT_EQ(lamp->enabled(), floor->enabled());
    dark = lamp->enabled() ? 0 : dark + 1;
    longestDark = std::max(longestDark, dark);
  }
  EXPECT_EQ(longestDark, 12);
  ASSERT_GE(flick->litPeriods().size(), 20u);
  const auto [lo, hi] = std::minmax_element(flick->litPeriods().begin(), flick->litPeriods().end());
  EXPECT_EQ(*lo, 5);
  EXPECT_EQ(*hi, 9);  // never 10
  // The flicker stops with its object.
  const size_t drawn = flick->litPeriods().size();
  engine().Find("Flick")->SetActive(false);
  Step(60 * 30);
  EXPECT_EQ(flick->litPeriods().size(), drawn);
}

}  // namespace
