// Sprite, mask and image fades: the sequence-driven ones step once per frame,
// the per-frame ones step in their frame tick; all freeze at time scale 0.

#include "src/components/fades.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/time.h"
#include "platform/framework/variables.h"
#include "tests/support/test_scene.h"

using namespace engine;
using namespace game;
using testing_support::LogTexts;
using testing_support::StepFrames;

namespace {

// One simulated frame in seconds. At speed 1 a fade moves alpha by this much per frame, so the
// expected values below are written as multiples of it.
constexpr float kFrame = 1.f / 60.f;

// Loads a small scene from JSON into a real engine, sends a fade its start message, steps whole
// frames and compares the alpha with a value worked out by hand. The variable store is declared
// before the engine, so it is destroyed after the engine that points to it, and TearDown also
// detaches it first. Load already runs one frame, so a component that works from its first tick is
// one frame ahead of the count given to StepFrames.
class FadeTest : public ::testing::Test {
 protected:
  void SetUp() override { e.Install(&vars); }
  void TearDown() override { e.Install<framework::Variables>(nullptr); }

  // Loads the objects (a JSON array) and steps one frame so first ticks have run.
  void Load(const std::string& objects, const std::string& assets = "[]") {
    const auto errors = testing_support::LoadScene(e, R"({"assets": )" + assets + R"(, "objects": )" + objects + "}");
    // A fatal assertion in a helper returns from the helper only, so a test would still run on
    // after a failed load; the first error is printed to explain what follows.
    ASSERT_TRUE(errors.empty()) << errors.front();
    e.Step(1.0 / 60);
  }
  template <class T>
  T* Get(const std::string& path = "A") {
    // Gives null when either the object or the component is not found. The alpha helpers below
    // dereference the result directly, so their path must name an object that has the component.
    SceneObject* o = e.Find(path);
    return o ? o->GetComponent<T>() : nullptr;
  }
  float Alpha(const std::string& path = "A") { return Get<SpriteRenderer>(path)->color.a; }
  float ImageAlpha(const std::string& path = "A") { return Get<Image>(path)->color.a; }
  void Call(const std::string& type, const std::string& op, std::vector<nlohmann::json> args = {}, const std::string& path = "A") {
    // The message goes to the object and not to one chosen component, so type serves only to label
    // a failure. The path must exist, because the result of Find is used unchecked.
    ASSERT_TRUE(e.Find(path)->SendMessage(op, args)) << type << "." << op;
  }

  framework::Variables vars;
  Engine e;
};

// One sprite with alpha `alpha` and the given component.
std::string Sprite(const std::string& component, const std::string& fields = "{}", float alpha = 1.f) {
  // The three colour channels differ from each other, so a fade that wrote more than alpha would
  // show up. The object is named A to match the default path of the helpers.
  return R"([{"name": "A", "components": [{"type": "SpriteRenderer", "fields": {"color": [1, 0.5, 0.25, )" +
         std::to_string(alpha) + R"(]}}, {"type": ")" + component + R"(", "fields": )" + fields + "}]}]";
}

// ------------------------------------------------- SpriteRendererAlphaFade

TEST_F(FadeTest, AlphaFadeOutStartsFromTheCurrentAlphaThenFadeInReachesTheCurvesEnd) {
  // Fading out plays the curve backwards after moving its last key to the current alpha. With 0.4
  // as that key, the halfway point of the straight curve is 0.2, which is what the check after 30
  // frames expects.
  Load(Sprite("SpriteRendererAlphaFade", R"({"_fadeCurve": [[0, 0], [1, 1]]})", 0.4f));
  auto* fade = Get<SpriteRendererAlphaFade>();
  // The scene sets neither field: the renderer is picked up from the same object and the speed is
  // the default.
  EXPECT_EQ(fade->_spriteRenderer.get(), Get<SpriteRenderer>());
  EXPECT_FLOAT_EQ(fade->_speed, 1.f);

  Call("SpriteRendererAlphaFade", "FadeOut");
  EXPECT_FLOAT_EQ(Alpha(), 0.4f);  // the first step shows the start
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"0.4", "0.4"}));
  EXPECT_EQ(fade->_fadeCurve.keys().back().value, 0.4f);  // the curve keeps the moved key
  StepFrames(e, 30);
  EXPECT_NEAR(Alpha(), 0.2f, 0.01f);
  StepFrames(e, 30);  // 1 / _speed seconds
  EXPECT_NEAR(Alpha(), 0.f, 0.01f);
  // A few spare frames let the sequence get past its end. Only then is the alpha compared exactly
  // and the scheduler expected to be empty.
  StepFrames(e, 3);
  EXPECT_EQ(Alpha(), 0.f);
  EXPECT_EQ(Scheduler::Current().RunningCount(), 0u);
  // Packs the three channels into one vector so that a single comparison shows the fade left them
  // alone.
  const Vector3 rgb(Get<SpriteRenderer>()->color.r, Get<SpriteRenderer>()->color.g, Get<SpriteRenderer>()->color.b);
  EXPECT_EQ(rgb, Vector3(1, 0.5f, 0.25f));

  // Drops the two lines of the fade-out, so the next check sees only what the fade-in writes.
  Log::Clear();
  Call("SpriteRendererAlphaFade", "FadeIn");
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"0", "0"}));
  EXPECT_EQ(Alpha(), 0.f);
  StepFrames(e, 30);
  EXPECT_NEAR(Alpha(), 0.5f, 0.02f);
  StepFrames(e, 32);
  EXPECT_EQ(Alpha(), 1.f);  // the authored end, not where the fade-out had started
}

TEST_F(FadeTest, AlphaFadeSpeedSetsTheDuration) {
  // The duration is 1 / _speed, here 0.25 s or 15 frames. The checks sit on both sides of that:
  // below 1 after 14 frames, exactly 1 after 16.
  Load(Sprite("SpriteRendererAlphaFade", R"({"_speed": 4, "_fadeCurve": [[0, 0], [1, 1]]})", 0.f));
  Call("SpriteRendererAlphaFade", "FadeIn");
  StepFrames(e, 14);
  EXPECT_LT(Alpha(), 1.f);
  StepFrames(e, 2);
  EXPECT_EQ(Alpha(), 1.f);
}

TEST_F(FadeTest, AlphaFadeStopsWhenItsObjectIsDeactivated) {
  Load(Sprite("SpriteRendererAlphaFade", R"({"_fadeCurve": [[0, 0], [1, 1]]})", 0.f));
  Call("SpriteRendererAlphaFade", "FadeIn");
  StepFrames(e, 10);
  // The pointer is kept because a lookup by path does not return an inactive object. The alpha is
  // then read through it while the object is off.
  SceneObject* a = e.Find("A");
  a->SetActive(false);
  const float held = a->GetComponent<SpriteRenderer>()->color.a;
  a->SetActive(true);
  // The fade had run for only 10 of its 60 frames, so a sequence that survived or restarted on
  // enabling would change the alpha here.
  StepFrames(e, 10);
  EXPECT_EQ(Alpha(), held);
}

TEST_F(FadeTest, AlphaFadeFreezesAtTimeScaleZero) {
  Load(Sprite("SpriteRendererAlphaFade", R"({"_fadeCurve": [[0, 0], [1, 1]]})", 0.f));
  Call("SpriteRendererAlphaFade", "FadeIn");
  StepFrames(e, 10);
  Time::SetTimeScale(0.f);
  StepFrames(e, 2);  // the first frame still moves by the delta read before the pause
  const float held = Alpha();
  StepFrames(e, 20);
  EXPECT_EQ(Alpha(), held);
}

TEST_F(FadeTest, AlphaFadeWithoutARendererWritesOneLine) {
  // The object has the fade but nothing to draw with. The message must still be accepted, as Call
  // asserts, and the fade gives up with one log line and leaves no sequence running.
  Load(R"([{"name": "A", "components": [{"type": "SpriteRendererAlphaFade"}]}])");
  Call("SpriteRendererAlphaFade", "FadeIn");
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"'A': SpriteRendererAlphaFade has no sprite renderer."}));
  EXPECT_EQ(Scheduler::Current().RunningCount(), 0u);
}

// --------------------------------------------------------- SpriteMaskFader

struct MaskCase {
  const char* name;
  const char* fields;
  const char* operation;
  float first, middle, last;  // cutoff at the start, after half the time, at the end
};

class FadeMask : public FadeTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(FadeMask, MovesTheCutoffOverTheDuration) {
  const MaskCase& c = GetParam();
  // The mask starts at 0.5, which is not the first value of any case, so the check right after the
  // call proves that the fader writes its start value at once.
  Load(std::string(R"([{"name": "A", "components": [{"type": "SpriteMask", "fields": {"alphaCutoff": 0.5}},
                                                     {"type": "SpriteMaskFader", "fields": )") + c.fields + "}]}]");
  auto* mask = Get<SpriteMask>();
  Call("SpriteMaskFader", c.operation);
  EXPECT_NEAR(mask->alphaCutoff, c.first, 1e-5);
  // The default duration is 1 s, so 30 frames are half of it. The 40 after that go 10 frames past
  // the end, enough for the sequence to finish.
  StepFrames(e, 30);
  EXPECT_NEAR(mask->alphaCutoff, c.middle, 1e-3);
  StepFrames(e, 40);
  // The frame that reaches the end makes no update: the last value is one frame short.
  EXPECT_NEAR(mask->alphaCutoff, c.last, 1e-3);
  EXPECT_EQ(Scheduler::Current().RunningCount(), 0u);
}

// The last values follow from stopping one frame short. From 1 down to 0 that leaves 1 - 59/60 =
// 1/60; from 0.2 up to 0.8 it leaves 0.8 - 0.6/60 = 0.79. The names must be unique and hold only
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Fade, FadeMask,
    ::testing::Values(MaskCase{"OutWithoutCurve", "{}", "FadeOut", 1.f, 0.5f, 1.f / 60},
                      MaskCase{"OutWithCurve", R"({"curve": [[0, 0], [1, 1]]})", "FadeOut", 1.f, 0.5f, 1.f / 60},
                      MaskCase{"In", R"({"startAlphaCutout": 0.2, "endAlphaCutout": 0.8})", "FadeIn", 0.2f, 0.5f,
                               0.8f - 0.6f / 60},
                      // A falling curve turns a fade-in round.
                      MaskCase{"CurveShapesIt", R"({"curve": [[0, 1], [1, 0]]})", "FadeIn", 1.f, 0.5f, 1.f / 60}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FadeTest, MaskFaderWithoutDurationChangesNothing) {
  // The cutoff of 0.5 lies between the default ends 0 and 1, so a jump to either end would be
  // noticed. With no duration the value stays as loaded, though the mask reference is still filled
  // in.
  Load(R"([{"name": "A", "components": [{"type": "SpriteMask", "fields": {"alphaCutoff": 0.5}},
                                        {"type": "SpriteMaskFader", "fields": {"duration": 0}}]}])");
  Call("SpriteMaskFader", "FadeIn");
  StepFrames(e, 2);
  EXPECT_EQ(Get<SpriteMask>()->alphaCutoff, 0.5f);
  EXPECT_EQ(Get<SpriteMaskFader>()->mask.get(), Get<SpriteMask>());
}

// ------------------------------------------------------- FadeInInteraction

class FadeInteraction : public FadeTest {
 protected:
  void SetUp() override {
    // The base must run first: it installs the variables before Load steps the first frame.
    FadeTest::SetUp();
    Load(Sprite("FadeInInteraction"));
    // A plain pointer, valid as long as object A and its renderer exist. No test of this fixture
    // destroys either of them; one removes only the fade component.
    renderer = Get<SpriteRenderer>();
  }
  SpriteRenderer* renderer = nullptr;
};

TEST_F(FadeInteraction, StartsHiddenAndFadesInThenOut) {
  // The scene gives the sprite alpha 1, so both the hidden renderer and the zero alpha come from
  // the component itself.
  EXPECT_FALSE(renderer->enabled());
  EXPECT_EQ(renderer->color.a, 0.f);
  Call("FadeInInteraction", "FadeStart");
  EXPECT_TRUE(renderer->enabled());
  // The first step runs inside the call, so one frame's worth of alpha is there before any frame
  // is stepped.
  EXPECT_NEAR(renderer->color.a, kFrame, 1e-6);
  // With the step made by the call this allows 63 steps for a fade that needs about 60. The end
  // value is not cut to 1, hence the range below.
  StepFrames(e, 62);
  EXPECT_GE(renderer->color.a, 1.f);
  EXPECT_LT(renderer->color.a, 1.f + 2 * kFrame);  // may end a little above 1
  EXPECT_EQ(Scheduler::Current().RunningCount(), 0u);

  Call("FadeInInteraction", "FadeStop");
  // Each step takes 2/60, so the full way is 30 steps, one of them made by the call. After 29 more
  // frames alpha is about 0 but the renderer is still on; it goes off within the next two frames.
  StepFrames(e, 29);  // _fadeOutSpeed 2: half a second
  EXPECT_TRUE(renderer->enabled());
  StepFrames(e, 2);
  EXPECT_LE(renderer->color.a, 0.f);
  EXPECT_FALSE(renderer->enabled());
}

TEST_F(FadeInteraction, StopDuringAStartFadesOutFromFull) {
  Call("FadeInInteraction", "FadeStart");
  StepFrames(e, 20);
  // One step from the call and 20 from the frames make 21.
  EXPECT_NEAR(renderer->color.a, 21 * kFrame, 1e-4);
  Call("FadeInInteraction", "FadeStop");
  EXPECT_NEAR(renderer->color.a, 1.f - 2 * kFrame, 1e-5);  // jumps to full, then steps down
  StepFrames(e, 10);
  // Eleven steps of 2/60 since the stop. If the fade-in were still running as well, it would add
  // 1/60 per frame and the sum would not match.
  EXPECT_NEAR(renderer->color.a, 1.f - 22 * kFrame, 1e-4);  // only the fade-out runs
  EXPECT_EQ(Scheduler::Current().RunningCount(), 1u);
}

TEST_F(FadeInteraction, StartDuringAStopRestartsFromZero) {
  Call("FadeInInteraction", "FadeStart");
  // Long enough for the fade-in to finish, so the stop that follows interrupts nothing.
  StepFrames(e, 70);
  Call("FadeInInteraction", "FadeStop");
  StepFrames(e, 10);
  Call("FadeInInteraction", "FadeStart");
  // The fade-out had reached 1 - 22/60, about 0.63. The restart ignores that and begins at 0, with
  // the first step already added.
  EXPECT_NEAR(renderer->color.a, kFrame, 1e-6);
  StepFrames(e, 10);
  EXPECT_NEAR(renderer->color.a, 11 * kFrame, 1e-4);
  EXPECT_TRUE(renderer->enabled());
}

TEST_F(FadeInteraction, DeactivationEndsTheFadeForGood) {
  Call("FadeInInteraction", "FadeStart");
  StepFrames(e, 10);
  SceneObject* a = e.Find("A");
  a->SetActive(false);
  // Checked without stepping a frame: switching the object off removes the sequence at once.
  EXPECT_EQ(Scheduler::Current().RunningCount(), 0u);
  a->SetActive(true);
  const float held = renderer->color.a;
  StepFrames(e, 10);
  EXPECT_EQ(renderer->color.a, held);
}

TEST_F(FadeInteraction, RemovingTheComponentStopsItsFade) {
  Call("FadeInInteraction", "FadeStart");
  e.Destroy(Get<FadeInInteraction>());
  // The sequence is expected to be gone after one frame; the further frames would run into it if
  // it still used the destroyed component.
  StepFrames(e, 1);
  EXPECT_EQ(Scheduler::Current().RunningCount(), 0u);
  StepFrames(e, 5);  // nothing left pointing at the removed component
}

// ---------------------------------------------------------- per-frame fades

TEST_F(FadeTest, AlphaInOutWaitsForLocalVariableTwo) {
  engine::Diagnostics problems;
  // The variable has to exist before Load, because Load already runs a tick that looks it up. It
  // starts at 0, which keeps the fade waiting.
  vars.SetLocals(framework::VariableList::FromJson(nlohmann::json::parse(R"([{"id": 2, "type": "int", "value": 0}])"),
                                                   engine::ReadContext("test", problems, "/locals")));
  // Alpha 0.9 lies above the highest value this fade can write, 0.2 + 0.5 = 0.7, so a write made
  // too early could not go unnoticed.
  Load(Sprite("FadeAlphaInOut", R"({"min": 0.2, "max": 0.5})", 0.9f));
  StepFrames(e, 5);
  EXPECT_FLOAT_EQ(Alpha(), 0.9f);
  EXPECT_FALSE(Get<FadeAlphaInOut>()->fading);

  vars.SetLocalInt(2, 1);
  StepFrames(e, 1);
  EXPECT_TRUE(Get<FadeAlphaInOut>()->fading);
  // A triangle wave with a period of one second: it climbs from 0 to 0.5 and falls back. At t =
  // 0.75 it gives 0.5 - 0.25 = 0.25, so alpha is 0.45. Note that max is the height added to min,
  // not the upper bound.
  const auto pingPong = [](double t) { const double w = std::fmod(t, 1.0); return float(0.5 - std::fabs(w - 0.5)); };
  // The wave is read from the game clock and not from the moment the fade began, so alpha jumps to
  // wherever the wave is at that time.
  EXPECT_NEAR(Alpha(), 0.2f + pingPong(Time::GameTime()), 1e-5);
  vars.SetLocalInt(2, 0);  // stays set
  for (int i = 0; i < 40; ++i) {
    StepFrames(e, 1);
    EXPECT_NEAR(Alpha(), 0.2f + pingPong(Time::GameTime()), 1e-5);
    EXPECT_LE(Alpha(), 0.7f + 1e-6);
  }
}

TEST_F(FadeTest, AlphaInOutWithoutTheVariableSaysSoOnce) {
  // No locals are installed here, so the lookup fails in each of the 11 frames, yet only one line
  // may be written.
  Load(Sprite("FadeAlphaInOut", R"({"max": 1})"));
  StepFrames(e, 10);
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Local variable 2 not found."}));
  EXPECT_FALSE(Get<FadeAlphaInOut>()->fading);
}

TEST_F(FadeTest, BlackBackgroundFadesUpToItsMaxAndHidesAtZero) {
  Load(Sprite("FadeBlackBG", R"({"speed": 1, "START": true})", 0.f));
  auto* bg = Get<FadeBlackBG>();
  auto* r = Get<SpriteRenderer>();
  EXPECT_TRUE(bg->fading);  // START flipped it in the first frame
  EXPECT_FALSE(bg->START);
  EXPECT_TRUE(r->enabled());
  // At speed 1 the default max of 0.3 is reached after 18 frames; the other 42 show that alpha is
  // held there.
  StepFrames(e, 60);
  EXPECT_FLOAT_EQ(r->color.a, 0.3f);  // held at max

  // Called on the component directly; Fade flips the direction. From 0.3 the way down takes 18
  // frames, so after 17 about 1/60 is left and after 19 alpha is cut to 0 and the renderer is off.
  ASSERT_TRUE(bg->Call("Fade"));
  StepFrames(e, 17);
  EXPECT_GT(r->color.a, 0.f);
  EXPECT_TRUE(r->enabled());
  StepFrames(e, 2);
  EXPECT_EQ(r->color.a, 0.f);
  EXPECT_FALSE(r->enabled());
}

TEST_F(FadeTest, BlackBackgroundAtRestDropsToZero) {
  // Speed 6 takes 0.1 per frame. The frame run by Load lowers 1 to 0.9 and the clamp brings it to
  // 0.3; three more frames reach about 0 and the fourth covers rounding.
  Load(Sprite("FadeBlackBG", R"({"speed": 6})", 1.f));
  auto* r = Get<SpriteRenderer>();
  EXPECT_FLOAT_EQ(r->color.a, 0.3f);  // lowered, then clamped to max
  StepFrames(e, 4);
  EXPECT_EQ(r->color.a, 0.f);
  EXPECT_FALSE(r->enabled());
}

TEST_F(FadeTest, GhostNeverGoesBelowItsFloor) {
  Load(Sprite("FadeGhost", R"({"fadeOutSpeed": 1})"));
  StepFrames(e, 10);
  EXPECT_EQ(Alpha(), 1.f);  // not started
  Call("FadeGhost", "FadeStart");
  StepFrames(e, 15);
  EXPECT_NEAR(Alpha(), 0.75f, 1e-4);
  // At this speed 100 frames would go far below zero, so the exact 0.5 comes from the default
  // maxFade acting as a floor. The fading flag stays set there.
  StepFrames(e, 100);
  EXPECT_EQ(Alpha(), 0.5f);
  EXPECT_TRUE(Get<FadeGhost>()->fading);
}

TEST_F(FadeTest, VozadSignGivesItsColourToTheExtras) {
  Load(R"([{"name": "A", "components": [{"type": "SpriteRenderer", "fields": {"color": [0.2, 0.4, 0.6, 1]}},
                                         {"type": "FadeVozadSign", "fields": {"fadeOutSpeed": 1, "extras": ["B", "C"]}}]},
           {"name": "B", "components": [{"type": "SpriteRenderer"}]},
           {"name": "C", "components": [{"type": "SpriteRenderer", "fields": {"color": [1, 0, 0, 1]}}]}])");
  StepFrames(e, 5);
  EXPECT_EQ(Get<SpriteRenderer>("C")->color, (Color{1, 0, 0, 1}));  // not started
  Call("FadeVozadSign", "FadeStart");
  // The floor of 0.5 is reached after 30 frames. The extras take the whole colour of A, its alpha
  // included, so the white B and the red C end up equal to it.
  StepFrames(e, 200);
  const Color expected{0.2f, 0.4f, 0.6f, 0.5f};
  EXPECT_EQ(Get<SpriteRenderer>("A")->color, expected);
  EXPECT_EQ(Get<SpriteRenderer>("B")->color, expected);
  EXPECT_EQ(Get<SpriteRenderer>("C")->color, expected);

  // A lost extra is reported once; the others still follow.
  e.Destroy(e.Find("B"));
  // The fade is still on at its floor, so lifting alpha above 0.5 sets it moving again: five
  // frames lead to 0.9 - 5/60, about 0.817, and C must show the same.
  Get<SpriteRenderer>("A")->color.a = 0.9f;
  StepFrames(e, 5);
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"'A': FadeVozadSign has no sprite renderer in one of its extras."}));
  EXPECT_NEAR(Get<SpriteRenderer>("C")->color.a, 0.9f - 5 * kFrame, 1e-4);
}

TEST_F(FadeTest, ImageThingKeepsFadingBelowZero) {
  Load(R"([{"name": "A", "components": [{"type": "Image"}, {"type": "FadeImageThing"}]}])");
  ASSERT_TRUE(Get<FadeImageThing>()->Call("Fade"));
  // Two seconds at the default speed of 1 take alpha from 1 to -1, as this fade has no lower
  // limit.
  StepFrames(e, 120);
  EXPECT_NEAR(ImageAlpha(), -1.f, 1e-3);
}

struct OpacityCase {
  int pow;
  float end;  // alpha once the fade is done
};

class FadeOpacityPower : public FadeTest, public ::testing::WithParamInterface<OpacityCase> {};

TEST_P(FadeOpacityPower, EasesByThePower) {
  const OpacityCase& c = GetParam();
  Load(Sprite("FadeOpacity", R"({"_fadeSpeed": 2, "_pow": )" + std::to_string(c.pow) + "}"));
  StepFrames(e, 7);  // 8 frames of 1/60 s at speed 2: progress 0.2667
  const float progress = 16.f / 60.f;
  EXPECT_NEAR(Get<FadeOpacity>()->_progress, progress, 1e-5);
  // Alpha is the remaining share raised to the power. With 0.7333 remaining, power 1 gives 0.7333,
  // power 2 about 0.538 and power 3 about 0.394.
  EXPECT_NEAR(Alpha(), std::pow(1.f - progress, float(c.pow)), 1e-5);
  StepFrames(e, 30);
  EXPECT_EQ(Get<FadeOpacity>()->_progress, 1.f);
  EXPECT_EQ(Alpha(), c.end);
}

// Power 0 is the odd case: any remaining share to the power 0 is 1, even 0 itself, so the sprite
// stays opaque while the progress still runs to 1.
INSTANTIATE_TEST_SUITE_P(Fade, FadeOpacityPower,
                         ::testing::Values(OpacityCase{0, 1.f}, OpacityCase{1, 0.f}, OpacityCase{2, 0.f}, OpacityCase{3, 0.f}),
                         [](const auto& info) { return "Pow" + std::to_string(info.param.pow); });

TEST_F(FadeTest, ImageFaderInstantAlphaThenFadesToTheOldTarget) {
  Load(R"([{"name": "A", "components": [{"type": "Image", "fields": {"color": [1, 1, 1, 0]}}, {"type": "ImageFader"}]}])");
  // Only the shown alpha is set; the target stays 0. That is why the next frames fade the image
  // back down from 1.
  Call("ImageFader", "SetTargetAlphaInstant", {1});
  EXPECT_EQ(ImageAlpha(), 1.f);
  EXPECT_EQ(Get<ImageFader>()->_targetAlpha, 0.f);
  StepFrames(e, 1);
  EXPECT_NEAR(ImageAlpha(), 1.f - kFrame, 1e-6);
  StepFrames(e, 59);
  EXPECT_NEAR(ImageAlpha(), 0.f, 1e-5);
  StepFrames(e, 2);
  EXPECT_EQ(ImageAlpha(), 0.f);

  Call("ImageFader", "SetTargetAlpha", {0.5});
  // Half a second is needed from 0 to 0.5, so 15 frames are halfway. The 20 after that would
  // overshoot to about 0.58 if the step were not limited by the target.
  StepFrames(e, 15);
  EXPECT_NEAR(ImageAlpha(), 0.25f, 1e-5);
  StepFrames(e, 20);
  EXPECT_EQ(ImageAlpha(), 0.5f);  // lands on the target
}

TEST_F(FadeTest, PerFrameFadesFreezeAtTimeScaleZero) {
  Load(R"([{"name": "A", "components": [{"type": "Image"}, {"type": "ImageFader"}]},
           {"name": "B", "components": [{"type": "SpriteRenderer"}, {"type": "FadeGhost", "fields": {"fading": true, "fadeOutSpeed": 1}}]}])");
  StepFrames(e, 5);
  Time::SetTimeScale(0.f);
  // The values are taken right after the pause with no spare frames, unlike in the sequence test:
  // these fades use the delta of their own tick, which is 0 from the next frame on.
  const float image = ImageAlpha(), ghost = Alpha("B");
  StepFrames(e, 30);
  EXPECT_EQ(ImageAlpha(), image);
  EXPECT_EQ(Alpha("B"), ghost);
}

TEST_F(FadeTest, CanvasFadeToZeroHidesTheNearestGroup) {
  // Hint has no group of its own and finds the one on its parent. Loose has none on itself or
  // above, which gives the single log line.
  Load(R"([{"name": "Panel", "components": [{"type": "CanvasGroup"}], "children": [
             {"name": "Hint", "components": [{"type": "TestCanvasFadeToZero"}]}]},
           {"name": "Loose", "components": [{"type": "TestCanvasFadeToZero"}]}])");
  EXPECT_EQ(Get<CanvasGroup>("Panel")->alpha, 0.f);
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"'Loose': TestCanvasFadeToZero has no canvas group on its object or above."}));
  Get<CanvasGroup>("Panel")->alpha = 1.f;
  SceneObject* hint = e.Find("Panel/Hint");
  // Alpha was put back to 1 just before, so only the new enabling can bring it to 0. No frame is
  // stepped in between.
  hint->SetActive(false);
  hint->SetActive(true);
  EXPECT_EQ(Get<CanvasGroup>("Panel")->alpha, 0.f);  // again on every enable
}

TEST_F(FadeTest, FieldsHaveTheirDefaults) {
  // The parts share one object so that the unset references resolve to the neighbours on it. The
  // values are read after one frame has already run.
  Load(R"([{"name": "A", "components": [{"type": "SpriteRenderer"}, {"type": "Image"}, {"type": "SpriteMask"},
    {"type": "SpriteRendererAlphaFade"}, {"type": "SpriteMaskFader"}, {"type": "FadeInInteraction"},
    {"type": "FadeBlackBG"}, {"type": "FadeGhost"}, {"type": "FadeVozadSign"}, {"type": "FadeImageThing"},
    {"type": "FadeOpacity"}, {"type": "ImageFader"}, {"type": "FadeOutDuringLoad", "fields": {"currentMusic": "A"}}]}])");
  EXPECT_EQ(Get<SpriteMaskFader>()->startAlphaCutout, 0.f);
  EXPECT_EQ(Get<SpriteMaskFader>()->endAlphaCutout, 1.f);
  EXPECT_EQ(Get<SpriteMaskFader>()->duration, 1.f);
  EXPECT_EQ(Get<FadeInInteraction>()->_fadeInSpeed, 1.f);
  EXPECT_EQ(Get<FadeInInteraction>()->_fadeOutSpeed, 2.f);
  EXPECT_EQ(Get<FadeInInteraction>()->_targetSpriteRenderer.get(), Get<SpriteRenderer>());
  EXPECT_EQ(Get<FadeBlackBG>()->max, 0.3f);
  EXPECT_EQ(Get<FadeBlackBG>()->_spriteRenderer.get(), Get<SpriteRenderer>());
  EXPECT_EQ(Get<FadeGhost>()->fadeOutSpeed, 0.1f);
  EXPECT_EQ(Get<FadeGhost>()->maxFade, 0.5f);
  EXPECT_EQ(Get<FadeVozadSign>()->maxFade, 0.5f);
  EXPECT_EQ(Get<FadeImageThing>()->fadeOutSpeed, 1.f);
  EXPECT_EQ(Get<FadeOpacity>()->_fadeSpeed, 1.f);
  EXPECT_EQ(Get<FadeOpacity>()->_renderer.get(), Get<SpriteRenderer>());
  EXPECT_EQ(Get<ImageFader>()->_fadeSpeed, 1.f);
  EXPECT_EQ(Get<ImageFader>()->_image.get(), Get<Image>());
  EXPECT_EQ(Get<FadeOutDuringLoad>()->currentMusic.get(), e.Find("A"));
}

}  // namespace
