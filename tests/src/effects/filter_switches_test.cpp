// The look switches: the background blur's ramp and global 88, the glitch
// while an object is active, grey sprites, the colour bleed's ramp, a volume
// fading in, and the main camera's filters switched off.

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/presentation/image_filters.h"
#include "platform/engine/presentation/post_processing.h"
#include "platform/framework/variables.h"
#include "src/effects/filter_switches.h"
#include "tests/support/framework_fixture.h"
#include "tests/support/test_scene.h"

using namespace engine;

namespace {

// Each case builds its own small scene around one main camera, because several of these components
// act on that camera's filters rather than on their own object. Global 88 is declared as a bool
// here since BlurOff writes it.
class FilterSwitches : public testing_support::FrameworkFixture {
 protected:
  // Both arguments are spliced into the scene's JSON as text. The objects follow the camera and a
  // comma, so they must hold at least one object and no trailing comma, while the assets may stay
  // empty. The return type has to be void, because ASSERT_TRUE leaves the function with a bare
  // return.
  void Load(const std::string& objects, const std::string& assets = "") {
    ASSERT_TRUE(LoadScenes({{"s.json", R"({"scene": "S", "assets": [)" + assets + R"(], "objects": [
      {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]}, )" + objects + "]}"}},
                           R"("globals": [{"id": 88, "type": "bool"}])")
                    .empty());
  }
};

// The test counts frames instead of reading times, as the ramp moves by a fixed amount per frame.
// The cap of 100 frames turns a ramp that never arrives into a failed count instead of an endless
// loop.
TEST_F(FilterSwitches, BlurRampsUpBySpeedAndDownTwiceAsFast) {
  Load(R"({"name": "Blur", "components": [{"type": "MovieBlurFilter"}, {"type": "BlurBackground"}]})");
  auto* blur = engine().Find("Blur")->GetComponent<MovieBlurFilter>();
  auto* background = engine().Find("Blur")->GetComponent<game::BlurBackground>();
  background->BlurOn();
  int frames = 0;
  while (blur->radius < 800.f && frames < 100) Step(), ++frames;
  // Going up adds 50 a frame: 16 x 50 = 800.
  EXPECT_EQ(frames, 16);
  background->BlurOff();
  frames = 0;
  while (blur->radius > 0.f && frames < 100) Step(), ++frames;
  // Going down takes 100 a frame, so the same 800 is gone after 8.
  EXPECT_EQ(frames, 8);
  // A radius off the step passes the limit for one frame, then sits on it.
  blur->radius = 790.f;
  background->BlurOn();
  Step();
  // The step is added while the radius is still under the limit: 790 + 50 = 840. The clamp comes
  // on the following frame, which is why the next check reads 800.
  EXPECT_FLOAT_EQ(blur->radius, 840.f);
  Step();
  EXPECT_FLOAT_EQ(blur->radius, 800.f);
}

TEST_F(FilterSwitches, BlurOffRaisesGlobal88EvenWhenTheBlurWasNeverOnAndFadesBlack) {
  Load(R"({"name": "Blur", "components": [{"type": "MovieBlurFilter"}, {"type": "BlurBackground"}]},
          {"name": "blackcolor", "components": [{"type": "FadeInPostFX"}]})");
  // Anything with a "Fade" operation on "blackcolor" hears it; a volume fade will do here.
  auto* black = engine().Find("blackcolor")->GetComponent<game::FadeInPostFX>();
  // One frame passes first, to show that merely having the component in the scene leaves the
  // global down.
  Step();
  EXPECT_FALSE(variables().GetGlobalBool(88));
  engine().Find("Blur")->GetComponent<game::BlurBackground>()->BlurOff();
  // No frame runs after BlurOff, so both the global and the fade's start must happen inside the
  // call itself.
  EXPECT_TRUE(variables().GetGlobalBool(88));
  EXPECT_TRUE(black->_isFading);
}

TEST_F(FilterSwitches, BlurWithoutAFilterReportsOnce) {
  Load(R"({"name": "Blur", "components": [{"type": "BlurBackground"}]})");
  // The missing filter matters on every frame, so three frames would give three lines if the
  // report were not held to one.
  Step(3);
  const auto errors = Errors();
  EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                          [](const std::string& t) { return t.find("no movie-blur filter") != std::string::npos; }),
            1);
}

// The switch follows the object's active state. No frame is stepped anywhere in this case, so
// loading and SetActive alone must do the work.
TEST_F(FilterSwitches, GlitcherSwitchesTheMainCamerasGlitchAndReportsAMissingOne) {
  Load(R"({"name": "Beyond", "components": [{"type": "BeyondGlitcher"}]})");
  engine::SceneObject* beyond = engine().Find("Beyond");
  EXPECT_FALSE(Errors().empty());  // no glitch filter on the camera: reported, nothing else
  // The object is switched off before the filter is added, so that switching it on again is a
  // fresh activation. That one must find a filter which did not exist at the first, so a lookup
  // made once and kept would fail here.
  beyond->SetActive(false);
  auto* glitch = engine().Find("Main Camera")->AddComponent<GlitchFilter>();
  // The filter starts disabled, so the enabled state checked below can only come from the switch.
  glitch->SetEnabled(false);
  beyond->SetActive(true);
  EXPECT_TRUE(glitch->enabled());
  EXPECT_FLOAT_EQ(glitch->glitchAmount, 0.1f);
  beyond->SetActive(false);
  EXPECT_FALSE(glitch->enabled());
  EXPECT_FLOAT_EQ(glitch->glitchAmount, 0.f);
}

// Both sprites share the material Grey while the component's own mat is Other. Using two names
// separates the three places a value could land: the sprites' copies, the material they share, and
// mat.
TEST_F(FilterSwitches, GreyAmountGoesToEachSpritesOwnMaterialAndTheSharedOne) {
  Load(R"({"name": "A", "components": [{"type": "SpriteRenderer", "fields": {"sharedMaterial": "Grey"}}]},
          {"name": "B", "components": [{"type": "SpriteRenderer", "fields": {"sharedMaterial": "Grey"}}]},
          {"name": "Switch", "components": [{"type": "ChangeBWAmount", "fields": {"mat": "Other", "sprites": ["A", "B"], "greyamount": 0.6}}]})",
       R"({"type": "Material", "name": "Grey"}, {"type": "Material", "name": "Other"})");
  engine().Find("Switch")->GetComponent<game::ChangeBWAmount>()->BeyondModeOn();
  for (const char* name : {"A", "B"}) {
    auto* r = engine().Find(name)->GetComponent<SpriteRenderer>();
    EXPECT_FLOAT_EQ(r->material()->GetFloat("_EffectAmount"), 0.6f) << name;
  }
  // Grey was never given the value, so it still reads 0. Writing through the shared material
  // instead of the copies would show 0.6 here and would grey every other user of it too.
  EXPECT_FLOAT_EQ(engine().FindAsset<Material>("Grey")->GetFloat("_EffectAmount"), 0.f);  // own copies only
  EXPECT_FLOAT_EQ(engine().FindAsset<Material>("Other")->GetFloat("_EffectAmount"), 0.6f);
}

// The profile's ColorBleed entry starts out empty, so the blend value read below exists only once
// the component has written it. Reading through the asset, not the volume, shows that the shared
// profile itself changes.
TEST_F(FilterSwitches, BleedBreathesUpToItsMaximumOnTheSharedProfile) {
  Load(R"({"name": "Bleed", "components": [{"type": "PostProcessVolume", "fields": {"sharedProfile": "Tape"}},
            {"type": "ChromaticAbberationSineBreather", "fields": {"_speed": 0.5, "_min": 0.2, "_max": 0.8}}]})",
       R"({"type": "PostProcessProfile", "name": "Tape", "fields": {"custom": {"ColorBleed": {}}}})");
  const auto* profile = engine().FindAsset<PostProcessProfile>("Tape");
  Step(60);  // one real second: progress 0.5
  // Halfway between the ends: 0.2 + (0.8 - 0.2) x 0.5 = 0.5.
  EXPECT_NEAR(*profile->custom.Find("ColorBleed")->floats.Find("blend"), 0.5f, 0.01f);
  Step(120);
  // After three seconds the progress would be 1.5 if it ran on. It is held at its end, so the
  // blend rests on _max exactly.
  EXPECT_FLOAT_EQ(*profile->custom.Find("ColorBleed")->floats.Find("blend"), 0.8f);
}

// At speed 2 a fade takes half a second, 30 frames. Fast follows a straight curve, and Still has
// the same component with speed 0.
TEST_F(FilterSwitches, FadeFollowsItsCurveEndsAndASpeedOfZeroNeverCompletes) {
  Load(R"({"name": "Volume", "components": [{"type": "PostProcessVolume", "fields": {"weight": 0}}]},
          {"name": "Fast", "components": [{"type": "FadeInPostFX", "fields": {"_fadeSpeed": 2, "_targetVolume": "Volume",
            "_playOnAwake": true, "_fadeCurve": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]}}]},
          {"name": "Still", "components": [{"type": "FadeInPostFX", "fields": {"_fadeSpeed": 0, "_playOnAwake": true}}]})");
  auto* fast = engine().Find("Fast")->GetComponent<game::FadeInPostFX>();
  auto* still = engine().Find("Still")->GetComponent<game::FadeInPostFX>();
  Step(16);
  // 16 frames x 2 / 60 = 0.53, and the tolerance of 0.05 also accepts a fade that began one frame
  // later, at 0.5.
  EXPECT_NEAR(engine().Find("Volume")->GetComponent<PostProcessVolume>()->weight, 0.5f, 0.05f);
  Step(30);
  EXPECT_FLOAT_EQ(engine().Find("Volume")->GetComponent<PostProcessVolume>()->weight, 1.f);
  // A finished fade disables its own component. Still gains no progress, so it never reaches that
  // point and stays enabled.
  EXPECT_FALSE(fast->enabled());
  EXPECT_TRUE(still->enabled());
  EXPECT_FLOAT_EQ(still->_progress, 0.f);
}

TEST_F(FilterSwitches, TogglesTakeWhatTheMainCameraHasAndIgnoreTheRest) {
  Load(R"({"name": "Toggle", "components": [{"type": "TempShaderToggle"}]},
          {"name": "Remove", "components": [{"type": "REMOVECAMERAEFFECT"}]})");
  // Only grain and chromatic aberration on the camera: those two go off, the missing ones are skipped.
  engine::SceneObject* cam = engine().Find("Main Camera");
  // The filters are added after loading but before the first frame, so the toggle has to look for
  // them when it starts running, not while the scene loads.
  auto* grain = cam->AddComponent<FilmGrainFilter>();
  auto* chroma = cam->AddComponent<ChromaticAberrationFilter>();
  Step();
  EXPECT_FALSE(grain->enabled());
  EXPECT_FALSE(chroma->enabled());
  // A filter the camera lacks is no error for the toggle, unlike for BeyondGlitcher, which reports
  // it.
  EXPECT_TRUE(Errors().empty());
  auto* remove = engine().Find("Remove")->GetComponent<game::REMOVECAMERAEFFECT>();
  remove->TurnON();
  EXPECT_TRUE(grain->enabled());
  remove->TurnOFF();
  EXPECT_FALSE(grain->enabled());
}

}  // namespace
