// The switches of the screen's looks: background blur, glitch, grey sprites,
// volume fades, the colour bleed's swell, and the camera filters.

#include "src/effects/postfx_switches.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/core/log.h"
#include "platform/framework/variables.h"
#include "tests/support/framework_fixture.h"

using namespace engine;
using namespace game;

namespace {

// Volume and Other point at the same profile, so a change made through one can be read through the
// other. The glitch filter starts disabled, and the camera has film grain and hole blur but
// neither of the other filters that the toggle looks for. The fade's curve is given as pairs of
// time and value.
constexpr const char* kLooks = R"({"scene": "Looks",
  "assets": [
    {"type": "Material", "name": "Grey"},
    {"type": "PostProcessProfile", "name": "Bleed", "fields": {"custom": {"ColorBleed": {"floats": {"blend": 0.5}}}}}],
  "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}, {"type": "MovieBlurFilter"},
      {"type": "GlitchFilter", "enabled": false}, {"type": "FilmGrainFilter"}, {"type": "HoleBlurFilter"},
      {"type": "BlurBackground"}, {"type": "REMOVECAMERAEFFECT"}]},
    {"name": "Gate", "components": [{"type": "BeyondGlitcher"}]},
    {"name": "A", "components": [{"type": "SpriteRenderer"}]},
    {"name": "B", "components": [{"type": "SpriteRenderer"}]},
    {"name": "Beyond", "components": [{"type": "ChangeBWAmount", "fields": {"mat": "Grey", "sprites": ["A", "B"], "greyamount": 0.7}}]},
    {"name": "Volume", "components": [{"type": "PostProcessVolume", "fields": {"sharedProfile": "Bleed", "weight": 0}},
      {"type": "ChromaticAbberationSineBreather", "fields": {"_speed": 0.5, "_min": 0.2, "_max": 1}},
      {"type": "FadeInPostFX", "fields": {"_fadeSpeed": 2, "_fadeCurve": [[0, 0], [1, 1]], "_targetVolume": "Volume"}}]},
    {"name": "Other", "components": [{"type": "PostProcessVolume", "fields": {"sharedProfile": "Bleed"}}]}
  ]})";

// Every case gets the same full scene, so the components run side by side. An active breather, for
// instance, is at work in the blur case too.
class PostFXSwitches : public testing_support::FrameworkFixture {
 protected:
  void SetUp() override {
    const auto errors = LoadScenes({{"Looks.json", kLooks}},
                                   R"("globals": [{"id": 88, "label": "blur off", "type": "bool"}])");
    ASSERT_TRUE(errors.empty()) << errors.front();
  }
  // An unknown object name gives null instead of a crash inside the helper.
  template <class T>
  T* Get(const char* name) {
    SceneObject* o = engine().Find(name);
    return o ? o->GetComponent<T>() : nullptr;
  }
};

TEST_F(PostFXSwitches, TheBlurRampsByFramesAndBlurOffAlwaysRaises88) {
  auto* blur = Get<BlurBackground>("Main Camera");
  auto* filter = Get<MovieBlurFilter>("Main Camera");
  blur->BlurOff();  // never on: still raised
  EXPECT_TRUE(framework::Variables::Current().GetGlobalBool(88));
  // No frame has run since BlurOff, so the ramp still begins at 0.
  blur->BlurOn();
  Step(15);
  // 15 x 50 = 750. Steps of 50 and 100 are exact in a float, which is why plain equality will do
  // here.
  EXPECT_EQ(filter->radius, 750.f);
  Step();
  EXPECT_EQ(filter->radius, 800.f) << "800 in 16 frames";
  blur->BlurOff();
  Step(7);
  // The way down is twice as fast: 800 - 7 x 100 = 100.
  EXPECT_EQ(filter->radius, 100.f);
  Step();
  EXPECT_EQ(filter->radius, 0.f) << "clear in 8 frames";
}

TEST_F(PostFXSwitches, TheGlitchRunsWhileItsObjectIsActive) {
  auto* glitch = Get<GlitchFilter>("Main Camera");
  SceneObject* gate = engine().Find("Gate");
  // The filter is disabled in the scene and no frame has been stepped, so the gate's activation
  // during loading must have switched it on.
  EXPECT_TRUE(glitch->enabled()) << "switched on with the gate";
  EXPECT_FLOAT_EQ(glitch->glitchAmount, 0.1f);
  gate->SetActive(false);
  EXPECT_FALSE(glitch->enabled());
  EXPECT_EQ(glitch->glitchAmount, 0.f);
  gate->SetActive(true);
  EXPECT_TRUE(glitch->enabled());
}

TEST_F(PostFXSwitches, BeyondModeGreysEachSpritesOwnMaterialAndTheSharedOne) {
  Get<ChangeBWAmount>("Beyond")->BeyondModeOn();
  for (const char* name : {"A", "B"}) {
    auto* r = Get<SpriteRenderer>(name);
    // The instance is checked before material() is called, so that call cannot be what created it.
    // The scene gives these sprites no material of their own.
    ASSERT_TRUE(r->HasMaterialInstance());
    EXPECT_FLOAT_EQ(r->material()->GetFloat("_EffectAmount"), 0.7f);
  }
  EXPECT_FLOAT_EQ(Get<ChangeBWAmount>("Beyond")->mat->GetFloat("_EffectAmount"), 0.7f);
}

TEST_F(PostFXSwitches, TheBleedSwellsOnTheSharedProfileAndHoldsAtItsTop) {
  // The value is read through a volume that has no breather, which proves that the shared profile
  // was written and not a copy.
  auto* other = Get<PostProcessVolume>("Other");
  Step(60);  // one real second at half speed: halfway
  // 0.2 + (1 - 0.2) x 0.5 = 0.6. The 0.5 stored in the profile plays no part, because the breather
  // overwrites it.
  EXPECT_NEAR(other->sharedProfile->custom["ColorBleed"].floats["blend"], 0.6f, 0.02f) << "shared by every volume";
  // Three seconds at half speed would make the progress 1.5, so the value must be held at _max.
  Step(120);
  EXPECT_EQ(other->sharedProfile->custom["ColorBleed"].floats["blend"], 1.f);
}

TEST_F(PostFXSwitches, AVolumeFadesInAlongItsCurveThenTheFaderSwitchesOff) {
  auto* fade = Get<FadeInPostFX>("Volume");
  auto* volume = Get<PostProcessVolume>("Volume");
  // Without _playOnAwake the fader waits for Fade, and the frames before that call must not count
  // towards its progress.
  Step(5);
  EXPECT_EQ(volume->weight, 0.f) << "not playing on awake";
  fade->Fade();
  // Progress grows by 2 / 60 a frame, so 15 frames make 0.5 and 30 make 1. The curve is a straight
  // line, so the weight equals the progress.
  Step(15);
  EXPECT_NEAR(volume->weight, 0.5f, 1e-4);
  Step(15);
  EXPECT_EQ(volume->weight, 1.f);
  EXPECT_FALSE(fade->enabled());

  // The fade is set back by hand, because the finished fader has disabled itself and would
  // otherwise stay at full progress.
  fade->SetEnabled(true);
  fade->_progress = 0.f;
  fade->_fadeSpeed = 0.f;  // never completes
  Step(120);
  EXPECT_TRUE(fade->enabled());
  // The weight drops from 1 to 0 because the running fader keeps writing the curve's value at
  // progress 0. A fader that had stopped working would have left it at 1.
  EXPECT_EQ(volume->weight, 0.f);
}

TEST_F(PostFXSwitches, CameraFiltersSwitchOffAndOnAndMissingOnesAreLeftAlone) {
  auto* remove = Get<REMOVECAMERAEFFECT>("Main Camera");
  Step();
  remove->TurnOFF();
  EXPECT_FALSE(Get<FilmGrainFilter>("Main Camera")->enabled());
  EXPECT_FALSE(Get<HoleBlurFilter>("Main Camera")->enabled());
  // Grain has to be on again before the toggle is added, or its being off afterwards would prove
  // nothing.
  remove->TurnON();
  EXPECT_TRUE(Get<FilmGrainFilter>("Main Camera")->enabled());

  // The camera has grain and hole blur but no noisy glitch or aberration.
  SceneObject* toggler = engine().CreateObject("Toggle");
  auto* toggle = toggler->AddComponent<TempShaderToggle>();
  Step();
  EXPECT_FALSE(Get<FilmGrainFilter>("Main Camera")->enabled());
  EXPECT_FALSE(Get<HoleBlurFilter>("Main Camera")->enabled());
  // The toggle keeps a reference for each filter it looked for, and these stay empty when the
  // camera has none.
  EXPECT_FALSE(toggle->glitch);
  EXPECT_FALSE(toggle->chroma);
}

}  // namespace
