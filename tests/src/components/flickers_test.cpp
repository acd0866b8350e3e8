// Flickers, breathers and shakes: they run by themselves every frame tick.

#include "src/components/flickers.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/time.h"
#include "tests/support/test_scene.h"

using namespace engine;
using namespace game;
using testing_support::LogTexts;
using testing_support::StepFrames;

namespace {

// Loads sprites and images that animate without being told to, steps them frame by frame and works
// out the same value again from the game clock or from the component's own timer. Where the motion
// is random, the tests check bounds and count distinct values instead. Load runs one frame itself,
// so totals over a whole test are one higher than the frames stepped after it.
class FlickerTest : public ::testing::Test {
 protected:
  // A fixed seed makes the random offsets and speeds the same on each run, so checks on counts and
  // extremes do not change their outcome by chance.
  void SetUp() override { Random::Seed(7); }
  // Loads the objects (a JSON array) and steps one frame.
  void Load(const std::string& objects) {
    const auto errors = testing_support::LoadScene(e, R"({"objects": )" + objects + "}");
    // This leaves only Load on failure, not the test that called it.
    ASSERT_TRUE(errors.empty()) << errors.front();
    e.Step(1.0 / 60);
  }
  template <class T>
  T* Get(const std::string& path) {
    // Null when the object or the component is not found; SpriteColor uses the result unchecked,
    // so it needs a path that has a sprite renderer.
    SceneObject* o = e.Find(path);
    return o ? o->GetComponent<T>() : nullptr;
  }
  Color SpriteColor(const std::string& path) { return Get<SpriteRenderer>(path)->color; }

  Engine e;
};

// ----------------------------------------------- SpriteRendererAlphaFlicker

TEST_F(FlickerTest, NoStrengthHoldsTheAlphaFromCreation) {
  // With strength 0 the noise has no share, and the stored alpha is placed between the default
  // bounds 0 and 1, which leaves 0.35 as it is.
  Load(R"([{"name": "A", "components": [{"type": "SpriteRenderer", "fields": {"color": [0.1, 0.2, 0.3, 0.35]}},
                                        {"type": "SpriteRendererAlphaFlicker", "fields": {"_flickerStrength": 0}}]}])");
  auto* flicker = Get<SpriteRendererAlphaFlicker>("A");
  // The offset is drawn at random, so only its range can be checked.
  EXPECT_GE(flicker->_startTimeOffset, 0.f);
  EXPECT_LE(flicker->_startTimeOffset, 10.f);
  for (int i = 0; i < 60; ++i) {
    StepFrames(e, 1);
    EXPECT_EQ(SpriteColor("A"), (Color{0.1f, 0.2f, 0.3f, 0.35f}));
  }
}

TEST_F(FlickerTest, FullStrengthFollowsTheNoiseBetweenTheBounds) {
  Load(R"([{"name": "A", "components": [{"type": "SpriteRenderer", "fields": {"color": [1, 0, 0, 1]}},
             {"type": "SpriteRendererAlphaFlicker", "fields": {"_flickerStrength": 1, "_minAlpha": 0.2, "_maxAlpha": 0.6}}]}])");
  const auto* flicker = Get<SpriteRendererAlphaFlicker>("A");
  std::set<float> seen;
  for (int i = 0; i < 120; ++i) {
    StepFrames(e, 1);
    // The 5 is the default _flickerSpeed. The offset moves each component to its own place in the
    // noise.
    const float x = float(Time::GameTime()) * 5.f + flicker->_startTimeOffset;
    // At full strength the stored alpha has no influence: a noise value of 0.5 gives 0.2 + 0.4 *
    // 0.5 = 0.4.
    const float expected = Lerp(0.2f, 0.6f, Noise(x, x));
    const Color c = SpriteColor("A");
    EXPECT_NEAR(c.a, expected, 1e-5);
    EXPECT_GE(c.a, 0.2f);
    EXPECT_LE(c.a, 0.6f);
    EXPECT_EQ(c.r, 1.f);
    seen.insert(c.a);
  }
  // An alpha that stood still would leave a single entry in the set, while 120 frames of noise
  // should give many.
  EXPECT_GT(seen.size(), 50u);  // it moves
}

TEST_F(FlickerTest, CopiesStartedTogetherFlickerApart) {
  Load(R"([{"name": "A", "components": [{"type": "SpriteRenderer"}, {"type": "SpriteRendererAlphaFlicker", "fields": {"_flickerStrength": 1}}]},
           {"name": "B", "components": [{"type": "SpriteRenderer"}, {"type": "SpriteRendererAlphaFlicker", "fields": {"_flickerStrength": 1}}]}])");
  EXPECT_NE(Get<SpriteRendererAlphaFlicker>("A")->_startTimeOffset, Get<SpriteRendererAlphaFlicker>("B")->_startTimeOffset);
  int differing = 0;
  for (int i = 0; i < 30; ++i) {
    StepFrames(e, 1);
    // The comparison counts as 0 or 1. A few equal frames are tolerated, since two noise curves
    // may cross or touch.
    differing += SpriteColor("A").a != SpriteColor("B").a;
  }
  EXPECT_GT(differing, 25);
}

TEST_F(FlickerTest, FlickerFallsBackToTheImage) {
  // Strength 0 makes the result exact: the stored 0.5 is halfway between 0.5 and 1, so 0.5 + 0.5 *
  // 0.5 = 0.75. The second object has neither a sprite nor an image.
  Load(R"([{"name": "Img", "components": [{"type": "Image", "fields": {"color": [0, 1, 0, 0.5]}},
                                          {"type": "SpriteRendererAlphaFlicker", "fields": {"_flickerStrength": 0, "_minAlpha": 0.5, "_maxAlpha": 1}}]},
           {"name": "Bare", "components": [{"type": "SpriteRendererAlphaFlicker"}]}])");
  StepFrames(e, 3);
  EXPECT_EQ(Get<Image>("Img")->color, (Color{0.f, 1.f, 0.f, 0.75f}));  // stored 0.5, placed between 0.5 and 1
  EXPECT_EQ(Get<SpriteRendererAlphaFlicker>("Img")->_image.get(), Get<Image>("Img"));
  EXPECT_TRUE(LogTexts().empty());  // with neither, it just does nothing
}

// --------------------------------------- SpriteRendererAlphaFlickerMultiple

TEST_F(FlickerTest, MultipleFlickersEverySpriteInStepWithTheFirstsColour) {
  // The sprites start with different colours. Both must end up with the colour of the first in the
  // list, which the blue of 1 on the second one proves, as it was loaded with 0.
  Load(R"([{"name": "Group", "components": [{"type": "SpriteRendererAlphaFlickerMultiple", "fields": {
             "_flickerStrength": 1, "_spriteRenderers": ["Group/One", "Group/Two"]}}], "children": [
             {"name": "One", "components": [{"type": "SpriteRenderer", "fields": {"color": [0.5, 0.5, 1, 1]}}]},
             {"name": "Two", "components": [{"type": "SpriteRenderer", "fields": {"color": [1, 0, 0, 1]}}]}]}])");
  for (int i = 0; i < 40; ++i) {
    StepFrames(e, 1);
    const float x = float(Time::GameTime()) * 5.f;  // no offset
    const Color one = SpriteColor("Group/One"), two = SpriteColor("Group/Two");
    EXPECT_EQ(one, two);
    // The default bounds are 0 and 1, so alpha is the noise value itself.
    EXPECT_NEAR(one.a, Noise(x, x), 1e-5);
    EXPECT_EQ(two.b, 1.f);
  }
}

TEST_F(FlickerTest, MultipleWithAnEmptyListSwitchesItsObjectOff) {
  Load(R"([{"name": "Group", "components": [{"type": "SpriteRendererAlphaFlickerMultiple"}]}])");
  // The object is off after its first failure, so these frames must not add a second line.
  StepFrames(e, 5);
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{
                            "SpriteRendererAlphaFlickerMultile has no sprite renderers to target. Did you forget to add them?"}));
  EXPECT_EQ(e.Find("Group"), nullptr);  // inactive
  EXPECT_EQ(Log::Entries().front().level, LogLevel::Error);
}

// ------------------------------------------------------------ image pulses

TEST_F(FlickerTest, ImageAlphaSinPulsesBetweenTheBounds) {
  Load(R"([{"name": "A", "components": [{"type": "Image", "fields": {"color": [0.2, 0.3, 0.4, 1]}},
             {"type": "ImageAlphaSin", "fields": {"_minAlpha": 0.2, "_maxAlpha": 0.8, "_speed": 3}}]}])");
  auto* pulse = Get<ImageAlphaSin>("A");
  for (int i = 0; i < 90; ++i) {
    StepFrames(e, 1);
    // The timer grows by 3/60 a frame. Load ran one frame and this pass has stepped i + 1, which
    // makes i + 2; in the first pass the timer is 0.1.
    EXPECT_NEAR(pulse->_timer, 3.f * float(i + 2) / 60.f, 1e-4);
    const Color c = Get<Image>("A")->color;
    // The sine is moved from -1..1 to 0..1 before it is placed between the bounds. A timer of 0
    // would give 0.5 and so the middle alpha, 0.5.
    EXPECT_NEAR(c.a, Lerp(0.2f, 0.8f, (std::sin(pulse->_timer) + 1.f) / 2.f), 1e-5);
    EXPECT_EQ(c.r, 0.2f);
  }
}

TEST_F(FlickerTest, ImageFadeFlickerNeverSettles) {
  Load(R"([{"name": "A", "components": [{"type": "Image", "fields": {"color": [1, 0, 0, 1]}},
             {"type": "ImageFadeFlicker", "fields": {"image": "A"}}]}])");
  auto* flicker = Get<ImageFadeFlicker>("A");
  std::set<float> speeds;
  float low = 1.f, high = 0.f;
  int turns = 0;
  bool rising = flicker->fade;
  // Twenty seconds, long enough for several speed changes and many turns.
  for (int i = 0; i < 60 * 20; ++i) {
    StepFrames(e, 1);
    const Color c = Get<Image>("A")->color;
    EXPECT_EQ(c.r, 1.f);
    EXPECT_EQ(c.g, 1.f);  // white, whatever the tint was
    EXPECT_EQ(c.a, flicker->fadeval);
    EXPECT_GE(flicker->fadeSpeed, 0.5f);
    EXPECT_LE(flicker->fadeSpeed, 1.4f);
    EXPECT_LE(flicker->timer, 3.f);
    speeds.insert(flicker->fadeSpeed);
    // At the slowest speed, 0.5 per second, climbing from 0 to 1 takes 120 frames. Earlier samples
    // would pull the lowest value below the lower bound of 0.35.
    if (i > 120) {  // past the first climb from 0
      low = std::min(low, c.a);
      high = std::max(high, c.a);
    }
    turns += flicker->fade != rising;
    rising = flicker->fade;
  }
  // With at most 3 seconds between draws, 20 seconds hold at least six of them.
  EXPECT_GT(speeds.size(), 5u);  // redrawn every 1 to 3 seconds
  // One sweep covers 0.65 and takes at most 1.3 s at the slowest speed, so more than ten turns fit
  // even then.
  EXPECT_GT(turns, 10);
  // The tolerance covers the frame that crosses a bound: at the top speed of 1.4 a frame moves
  // alpha by about 0.023.
  EXPECT_NEAR(low, 0.35f, 0.03f);
  EXPECT_NEAR(high, 1.f, 0.03f);
}

TEST_F(FlickerTest, ImageFadeFlickerWithoutAnImageSaysSoOnce) {
  Load(R"([{"name": "A", "components": [{"type": "ImageFadeFlicker"}]}])");
  StepFrames(e, 5);
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"'A': ImageFadeFlicker has no image."}));
}

// ----------------------------------------------------------- motion

TEST_F(FlickerTest, SineBreatherWithoutSpeedStaysAndStillLogs) {
  // The power is not zero, so only the missing speed keeps the object in place. The offset is
  // logged even when it is zero: one line from Load and nine from the frames make ten.
  Load(R"([{"name": "A", "position": [1, 2, 3], "components": [{"type": "SpriteSineBreather", "fields": {"_power": [4, 5]}}]}])");
  StepFrames(e, 9);
  EXPECT_EQ(e.Find("A")->transform().position(), Vector3(1, 2, 3));
  EXPECT_EQ(Log::Count("(0.00, 0.00, 0.00)"), 10);
  EXPECT_EQ(Get<SpriteSineBreather>("A")->_originalPosition, Vector3(1, 2, 3));
}

TEST_F(FlickerTest, SineBreatherDriftsAlongALine) {
  Load(R"([{"name": "Parent", "position": [10, 0, 0], "children": [
             {"name": "A", "position": [1, 2, 3], "components": [{"type": "SpriteSineBreather", "fields": {"_speed": 2, "_power": [1, 0.5]}}]}]}])");
  auto* breather = Get<SpriteSineBreather>("Parent/A");
  // The parent adds 10 to the child's own x of 1. The motion below is measured from this point,
  // not from the local position.
  EXPECT_EQ(breather->_originalPosition, Vector3(11, 2, 3));  // world position
  for (int i = 0; i < 60; ++i) {
    // Read before the step, because the component places the object with its current progress and
    // advances it afterwards.
    const float s = std::sin(breather->_progress);
    StepFrames(e, 1);
    const Vector3 at = e.Find("Parent/A")->transform().position();
    EXPECT_NEAR(at.x, 11.f + s, 1e-5);
    // Both axes use the same sine with powers 1 and 0.5, so the path is a straight line on which y
    // moves half as far as x.
    EXPECT_NEAR(at.y, 2.f + 0.5f * s, 1e-5);
    EXPECT_NEAR(at.z, 3.f, 1e-6);
  }
  EXPECT_EQ(Log::Entries().size(), 61u);  // one line a frame
}

TEST_F(FlickerTest, PerlinShakeStaysAroundItsPlace) {
  Load(R"([{"name": "Canvas", "children": [{"name": "A", "position": [100, 50, 9],
             "components": [{"type": "RectTransform"}, {"type": "Image"},
                            {"type": "ImagePerlinShake", "fields": {"_shakeSpeed": 3, "_shakeAmount": 20}}]}]}])");
  auto* shake = Get<ImagePerlinShake>("Canvas/A");
  EXPECT_EQ(shake->_startPosition, Vector3(100, 50, 9));
  EXPECT_EQ(shake->_rectTransform.get(), Get<RectTransform>("Canvas/A"));
  EXPECT_EQ(shake->_image.get(), Get<Image>("Canvas/A"));
  std::set<float> xs;
  for (int i = 0; i < 120; ++i) {
    StepFrames(e, 1);
    const Vector3 at = e.Find("Canvas/A")->transform().localPosition;
    const float t = float(Time::GameTime()) * 3.f;
    // Noise in 0..1 is stretched to -1..1 and scaled by the amount: a value of 0.75 moves the
    // image by 0.5 * 20 = 10. The y axis reads the noise one unit further on, so the two axes do
    // not move together.
    EXPECT_NEAR(at.x, 100.f + (2.f * Noise(t, t + 3.f) - 1.f) * 20.f, 1e-3);
    EXPECT_NEAR(at.y, 50.f + (2.f * Noise(t + 1.f, t + 4.f) - 1.f) * 20.f, 1e-3);
    // The shake writes 0 here, although the object was placed at z 9 and the stored start keeps
    // that 9.
    EXPECT_EQ(at.z, 0.f);
    // Slightly wider than the amount of 20, so this is a coarse bound beside the exact checks
    // above.
    EXPECT_LE(std::fabs(at.x - 100.f), 25.f);
    xs.insert(at.x);
  }
  EXPECT_GT(xs.size(), 50u);

  // Frozen time freezes the shake.
  Time::SetTimeScale(0.f);
  // Taken straight after time stops. The position depends on the game clock, so once the clock
  // stands still it must stay exactly equal.
  const Vector3 held = e.Find("Canvas/A")->transform().localPosition;
  StepFrames(e, 10);
  EXPECT_EQ(e.Find("Canvas/A")->transform().localPosition, held);
}

TEST_F(FlickerTest, PerlinShakeStartsFromItsPlaceAfterReenabling) {
  Load(R"([{"name": "A", "position": [100, 50, 0], "components": [{"type": "ImagePerlinShake", "fields": {"_shakeAmount": 20}}]}])");
  StepFrames(e, 30);
  SceneObject* a = e.Find("A");
  a->SetActive(false);
  // Switching off puts the object back where it started. Enabling records the current place as the
  // new centre, so without this each off and on would shift the centre by the last shake offset.
  EXPECT_EQ(a->transform().localPosition, Vector3(100, 50, 0));
  a->SetActive(true);
  EXPECT_EQ(Get<ImagePerlinShake>("A")->_startPosition, Vector3(100, 50, 0));
}

TEST_F(FlickerTest, FieldsHaveTheirDefaults) {
  // The multiple flicker gets a list because an empty one would switch the object off, and the
  // lookups below would then find nothing.
  Load(R"([{"name": "A", "components": [{"type": "SpriteRenderer"}, {"type": "SpriteRendererAlphaFlicker"},
             {"type": "SpriteRendererAlphaFlickerMultiple", "fields": {"_spriteRenderers": ["A"]}},
             {"type": "ImageFadeFlicker"}, {"type": "ImagePerlinShake"}, {"type": "Sparklor", "fields": {"player": "A"}}]}])");
  const auto* f = Get<SpriteRendererAlphaFlicker>("A");
  EXPECT_EQ(f->_flickerSpeed, 5.f);
  EXPECT_EQ(f->_flickerStrength, 0.5f);
  EXPECT_EQ(f->_maxAlpha, 1.f);
  EXPECT_EQ(f->_minAlpha, 0.f);
  // A frame of flicker has already run, so a white original colour means it was stored before any
  // new alpha was written to the sprite.
  EXPECT_EQ(f->_originalColor, Color::White());
  EXPECT_EQ(Get<SpriteRendererAlphaFlickerMultiple>("A")->_originalColor, Color::White());
  auto* image = Get<ImageFadeFlicker>("A");
  EXPECT_EQ(image->min, 0.35f);
  EXPECT_EQ(image->maxspeed, 1.4f);
  EXPECT_EQ(image->minspeed, 0.5f);
  EXPECT_EQ(Get<ImagePerlinShake>("A")->_shakeSpeed, 1.f);
  EXPECT_EQ(Get<ImagePerlinShake>("A")->_shakeAmount, 1.f);
  EXPECT_EQ(Get<Sparklor>("A")->player.get(), e.Find("A"));
}

}  // namespace
