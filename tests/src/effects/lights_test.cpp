// Bulbs, chasing and blinking rows, the carousel's running light, the flickering lamp.

#include "src/effects/lights.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/time.h"
#include "tests/support/test_scene.h"

using namespace engine;
using namespace game;

namespace {

// The order of _sprites gives the numbers used throughout: 0 is Dim, 1 is Bright and 2 is Red.
// Lone has only two sprites, which makes 2 out of range for it. The row components are not in the
// scene, because each case adds its own and fills in its bulbs by hand.
constexpr const char* kRow = R"({
  "assets": [{"type": "Sprite", "name": "Dim"}, {"type": "Sprite", "name": "Bright"}, {"type": "Sprite", "name": "Red"}],
  "objects": [
    {"name": "B0", "components": [{"type": "SpriteRenderer"}, {"type": "AnimatedLight", "fields": {"_sprites": ["Dim", "Bright", "Red"]}}]},
    {"name": "B1", "components": [{"type": "SpriteRenderer"}, {"type": "AnimatedLight", "fields": {"_sprites": ["Dim", "Bright", "Red"]}}]},
    {"name": "B2", "components": [{"type": "SpriteRenderer"}, {"type": "AnimatedLight", "fields": {"_sprites": ["Dim", "Bright", "Red"]}}]},
    {"name": "B3", "components": [{"type": "SpriteRenderer"}, {"type": "AnimatedLight", "fields": {"_sprites": ["Dim", "Bright", "Red"]}}]},
    {"name": "Lone", "components": [{"type": "SpriteRenderer"}, {"type": "AnimatedLight", "fields": {"_sprites": ["Dim", "Bright"]}}]},
    {"name": "Lamp", "components": [{"type": "SpriteRenderer"}]},
    {"name": "Floor", "components": [{"type": "SpriteRenderer"}]},
    {"name": "Buzz", "components": [{"type": "AudioSource"}, {"type": "Sound"}]}
  ]})";

class Lights : public ::testing::Test {
 protected:
  // The seed is fixed so that the lamp's random waits come out the same on every run. The lamp
  // case needs both its shortest and its longest wait to turn up.
  void SetUp() override {
    Random::Seed(2);
    const auto errors = testing_support::LoadScene(e, kRow);
    ASSERT_TRUE(errors.empty()) << errors.front();
  }
  AnimatedLight* Bulb(const char* name) { return e.Find(name)->GetComponent<AnimatedLight>(); }
  // A dark bulb is a renderer without a sprite, not a disabled renderer, so "off" stands for an
  // empty sprite reference.
  std::string Shown(const char* name) {
    const Sprite* s = e.Find(name)->GetComponent<SpriteRenderer>()->sprite.get();
    return s ? s->name : std::string("off");
  }
  std::vector<std::string> Row() { return {Shown("B0"), Shown("B1"), Shown("B2"), Shown("B3")}; }
  // The object is made inactive so that the component does not begin before the test has filled in
  // its fields. The caller must switch the object on afterwards, or nothing runs.
  template <class T>
  T* Add(const char* name) {
    SceneObject* o = e.CreateObject(name);
    o->SetActive(false);
    return o->AddComponent<T>();
  }
  Engine e;
};

TEST_F(Lights, ABulbShowsItsNumberOrNothing) {
  AnimatedLight* b = Bulb("B0");
  b->SetSpriteID(1);
  EXPECT_EQ(Shown("B0"), "Bright");
  EXPECT_EQ(b->spriteID(), 1);
  const FieldInfo* property = b->type().FindField("spriteID");  // as a scene or a script sets it
  ASSERT_NE(property, nullptr);
  // The direction of the names is easy to mistake: read takes the JSON value into the bulb, and
  // write gives the bulb's value back as JSON. Setting the property must change the shown sprite
  // just as SetSpriteID does.
  ASSERT_TRUE(property->read(Json(2), *b, ReadContext()));
  EXPECT_EQ(Shown("B0"), "Red");
  EXPECT_EQ(property->write(*b, WriteContext()), Json(2));
  b->SetSpriteID(AnimatedLight::kOff);
  EXPECT_EQ(Shown("B0"), "off");
  // The same bad number is given twice on purpose: the bulb stays dark both times, but the log
  // line appears once.
  Bulb("Lone")->SetSpriteID(2);
  Bulb("Lone")->SetSpriteID(2);
  EXPECT_EQ(Shown("Lone"), "off");
  EXPECT_EQ(Log::Count("'Lone': AnimatedLight has no sprite 2 (it has 2)."), 1);
}

// The bulbs start shifted by one sprite each, wrapping after the third, so B3 matches B0. Each
// step moves every bulb on by one. The order in which _lights is filled is therefore the order of
// the pattern.
TEST_F(Lights, AChaseAtSpeedZeroStepsEveryFrameThenTheRowBlinks) {
  auto* row = Add<LightsAnimator>("Row");
  for (const char* name : {"B0", "B1", "B2", "B3"}) row->_lights.push_back(Bulb(name));
  row->object().SetActive(true);
  e.Step(1.0 / 60);
  using Names = std::vector<std::string>;
  EXPECT_EQ(Row(), (Names{"Dim", "Bright", "Red", "Dim"}));
  e.Step(1.0 / 60);
  EXPECT_EQ(Row(), (Names{"Bright", "Red", "Dim", "Bright"}));
  e.Step(1.0 / 60);
  EXPECT_EQ(Row(), (Names{"Red", "Dim", "Bright", "Red"}));
  // Three frames have already run, so this reaches frame 46. Fifteen chases of three steps take
  // frames 1 to 45, and frame 46 is the first dark one.
  testing_support::StepFrames(e, 15 * 3 - 2);
  EXPECT_EQ(Row(), (Names{"off", "off", "off", "off"})) << "fifteen chases, then the blink's first pause";
  // The dark second lasts 60 frames, so 70 lands about ten frames into the lit half second, well
  // away from either edge.
  testing_support::StepFrames(e, 70);  // dark for a second, then all on the first sprite for half a second
  EXPECT_EQ(Row(), (Names{"Dim", "Dim", "Dim", "Dim"}));
}

// All bulbs are set dim apart from one, which moves along the row by one place per step and wraps
// round.
TEST_F(Lights, TheCarouselRunsOneBrightBulbAheadOfThreeDimOnes) {
  auto* row = Add<LightsAnimator_CarouselInside>("Carousel");
  for (const char* name : {"B0", "B1", "B2", "B3"}) row->_lights.push_back(Bulb(name));
  row->_waitBetweenBlinks = 0.5f;
  row->object().SetActive(true);
  e.Step(1.0 / 60);
  using Names = std::vector<std::string>;
  // The first step lights the last bulb, not the first; the second step then wraps to B0.
  EXPECT_EQ(Row(), (Names{"Dim", "Dim", "Dim", "Bright"}));
  // A wait of 0.5 seconds is 30 frames, so the second step falls on frame 31 and the counter has
  // reached 2.
  testing_support::StepFrames(e, 30);
  EXPECT_EQ(Row(), (Names{"Bright", "Dim", "Dim", "Dim"}));
  EXPECT_EQ(row->_counter, 2);

  // One bulb: the later write wins, so it is bright at every step.
  auto* lone = Add<LightsAnimator_CarouselInside>("Lone row");
  lone->_lights.push_back(Bulb("Lone"));
  lone->object().SetActive(true);
  for (int step = 0; step < 3; ++step) {
    testing_support::StepFrames(e, 60);
    EXPECT_EQ(Shown("Lone"), "Bright");
  }
  // No bulbs: one line, and the run goes on without them.
  auto* empty = Add<LightsAnimator_CarouselInside>("Empty row");
  empty->object().SetActive(true);
  // Three seconds give room for several steps, so the single line shows that the report is not
  // repeated with each one.
  testing_support::StepFrames(e, 180);
  EXPECT_EQ(Log::Count("'Empty row': LightsAnimator_CarouselInside has no _lights."), 1);
}

// The lamp is watched from outside for 200 simulated seconds. Each change from on to off closes
// one lit stretch, and each change from off to on opens the next.
TEST_F(Lights, TheLampIsLitForFiveToNineWholeSecondsBetweenFlicks) {
  auto* lamp = Add<LjusrorFlick>("Flicker");
  lamp->Lamp = e.Find("Lamp")->GetComponent<SpriteRenderer>();
  lamp->Floor = e.Find("Floor")->GetComponent<SpriteRenderer>();
  lamp->Buzz = e.Find("Buzz")->GetComponent<framework::Sound>();
  lamp->object().SetActive(true);
  const auto* shade = lamp->Lamp.get();
  std::vector<double> lit;
  double litSince = 0.0;
  // The lamp counts as lit from time 0, so the first stretch is measured from there.
  bool was = true;
  for (int frame = 0; frame < 60 * 200; ++frame) {
    e.Step(1.0 / 60);
    const bool on = shade->enabled();
    if (was && !on) lit.push_back(Time::GameTime() - litSince);
    if (!was && on) {
      // The floor's light must come back in the same frame as the lamp.
      EXPECT_TRUE(lamp->Floor->enabled());
      litSince = Time::GameTime();
    }
    was = on;
  }
  // Enough stretches are needed for the rare ends to show up. At nine seconds or less each, 200
  // seconds leave room for more than fifteen.
  ASSERT_GT(lit.size(), 15u);
  bool five = false, nine = false;
  for (double t : lit) {
    // A stretch can only be seen to end on a frame, so the limits allow for a frame or so of 1/60
    // second on either side.
    EXPECT_GE(t, 5.0 - 0.02);
    EXPECT_LT(t, 9.0 + 0.05) << "never 10";
    // The waits are whole seconds, so anything under 5.5 was a 5 and anything over 8.5 was a 9.
    // Together the two flags prove that both ends of the range are drawn.
    five |= t < 5.5;
    nine |= t > 8.5;
  }
  EXPECT_TRUE(five && nine);
}

}  // namespace
