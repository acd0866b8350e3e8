// Old television and tape looks: the tape counter, the tube picture, the
// stack's three custom effects on pixels and on their shaders' sheets, the
// grain changer and the tape overlay.

#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/core/time.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/presentation/post_processing.h"
#include "platform/engine/presentation/screen.h"
#include "platform/engine/render/passes.h"
#include "platform/framework/game_state.h"
#include "platform/framework/variables.h"
#include "platform/input/input_system.h"
#include "src/effects/retro.h"
#include "tests/support/framework_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/test_scene.h"

using namespace engine;

namespace {

// ---------------------------------------------------------------- VHSTimer

TEST(VhsTimer, ShowsHoursMinutesAndSeconds) {
  struct Case {
    double seconds;
    const char* shown;
  };
  // Fractions are cut off, not rounded, so 59.99 still shows 59. 3725.9 is 1 x 3600 + 2 x 60 +
  // 5.9, hence 01:02:05. The hours do not wrap at 100 but grow to a third digit, and a negative
  // time shows as zero.
  for (const Case c : {Case{0.0, "00:00:00"}, Case{59.99, "00:00:59"}, Case{3725.9, "01:02:05"},
                       Case{359999.0, "99:59:59"}, Case{360000.0, "100:00:00"}, Case{-1.0, "00:00:00"}})
    EXPECT_EQ(game::VHSTimer::Format(c.seconds), c.shown) << c.seconds;
}

TEST(VhsTimer, AnHourOfFramesDoesNotDrift) {
  // Summed in single precision, 1/60 steps lose about 3 s an hour (the
  // counter would show 01:02:02 here); the counter keeps double precision.
  Engine e;
  SceneObject* o = e.CreateObject("Counter");
  // The text sits on the same object as the timer, which writes its string there.
  auto* text = o->AddComponent<Text>();
  auto* timer = o->AddComponent<game::VHSTimer>();
  // About 223,554 steps. The end point of 3725.9 is close below the next second, so a gain of a
  // tenth of a second would already show as 06.
  const int frames = int(3725.9 * 60.0);
  for (int i = 0; i < frames; ++i) e.Step(1.0 / 60.0);
  EXPECT_EQ(text->text, "01:02:05");
  // The shown text hides any error smaller than a second, so the raw sum is checked as well, to
  // within three frames.
  EXPECT_NEAR(timer->_timer, 3725.9, 0.05);
  // It runs in scaled time: with the time scale at 0 it stands still.
  Time::SetTimeScale(0.f);
  e.Step(1.0 / 60.0);
  EXPECT_EQ(text->text, "01:02:05");
  // The scale is set through a static call and not on this engine, so it is put back to 1 for
  // whatever runs next.
  Time::SetTimeScale(1.f);
}

// --------------------------------------------------------------------- CRT

TEST(Crt, PassesTheMaterialItsValuesInOrder) {
  Engine e;
  SceneObject* cam = e.CreateObject("Camera");
  cam->AddComponent<Camera>();
  auto* crt = cam->AddComponent<game::CRT>();
  // The material is built from this shader, so it has to be set before the first frame.
  crt->curShader = Shader::Find(game::kTubeShader);
  crt->scanSize = game::CRTScanLinesSizes::S1024;
  crt->rgb1 = {0.25f, 0.5f, 0.75f, 0.1f};
  crt->Gamma = 2.2f;
  e.Step(1.0 / 60.0);
  Material* m = crt->curMaterial();
  ASSERT_NE(m, nullptr);
  // The enum value stands for a square texture size: S1024 gives 1024 for both width and height.
  EXPECT_EQ(m->GetVector("_TextureSize"), Vector4(1024, 1024, 0, 0));
  EXPECT_FLOAT_EQ(m->GetFloat("_Gamma"), 2.2f);
  // A colour travels as separate floats, one per channel, so the green part of rgb1 arrives under
  // its own name.
  EXPECT_FLOAT_EQ(m->GetFloat("_rgb1G"), 0.5f);
  EXPECT_FALSE(m->HasProperty("_rgb1A"));  // the alpha is not passed
  // The test never sets Distortion, so 0.1 is the component's default reaching the material.
  EXPECT_FLOAT_EQ(m->GetFloat("_Distortion"), 0.1f);
  // Disabling drops the material; the next use makes a new one.
  crt->SetEnabled(false);
  // The component keeps its own Gamma of 2.2, but the values are passed on only when a frame runs.
  // No frame has run since the new material was made, so its _Gamma still reads 0.
  crt->SetEnabled(true);
  EXPECT_NE(crt->curMaterial(), nullptr);
  EXPECT_FLOAT_EQ(crt->curMaterial()->GetFloat("_Gamma"), 0.f);
}

// Two ways of doing without the effect: lacking a shader, the component stays on and copies its
// input, whereas lacking support for image effects, it disables itself.
TEST(Crt, WithoutAShaderThePicturePassesThroughAndWithoutImageEffectsItSwitchesOff) {
  Engine e;
  SceneObject* cam = e.CreateObject("Camera");
  cam->AddComponent<Camera>();
  auto* crt = cam->AddComponent<game::CRT>();
  // 8 x 4 pixels make 128 bytes. Multiples of 7, cut to a byte, are all different over that
  // length, so a shifted or swapped copy could not match.
  render::Image in(8, 4), out;
  for (size_t i = 0; i < in.rgba.size(); ++i) in.rgba[i] = uint8_t(i * 7);
  // The call is made directly, with no camera drawing involved, so only the component's own
  // copying is tested.
  crt->OnRenderImage(in, out, 0, 0.0);
  EXPECT_EQ(out.rgba, in.rgba);

  Engine second;
  // Support is taken away before the component is added, so it must notice by its first frame.
  Screen::SetSupportsImageEffects(false);
  SceneObject* other = second.CreateObject("Camera");
  auto* off = other->AddComponent<game::CRT>();
  second.Step(1.0 / 60.0);
  EXPECT_FALSE(off->enabled());
}

// -------------------------------------------- the stack's custom effects

class RetroLooks : public ::testing::Test {
 protected:
  // The meadow seen by one camera, with whatever the case adds.
  void Load(const std::string& extraAssets, const std::string& extraObjects) {
    // The extra text is appended after entries that are already there, so anything passed in must
    // start with a comma. An empty string leaves the scene as it is.
    testing_support::LoadBesideDemo(e, R"({"scene": "Test", "assets": [
      {"type": "Sprite", "name": "Meadow", "fields": {"file": "art/meadow.png", "pixelsPerUnit": 27}},
      {"type": "Sprite", "name": "Tovelandra", "fields": {"file": "art/tovelandra.png", "pixelsPerUnit": 64}})" +
                                           extraAssets + R"(],
     "objects": [
      {"name": "Backdrop", "position": [0, 0, 5], "components": [{"type": "SpriteRenderer", "fields": {"sprite": "Meadow"}}]},
      {"name": "TOVELANDRA", "position": [-2, -1.6, 0], "components": [{"type": "SpriteRenderer", "fields": {"sprite": "Tovelandra"}}]})" +
                                           extraObjects + "]}");
  }
  Engine e;
};

// Each effect is checked in three ways: its picture against a stored one, the values that reached
// its shader, and a picture without it to show that it does something.
TEST_F(RetroLooks, EachCustomEffectSetsItsSheetAndDrawsItsLook) {
  struct Case {
    const char* effect;
    const char* shader;
    const char* golden;
  };
  for (const Case c : {Case{"VHS_Glitch", game::kVhsGlitchShader, "retro_vhs_glitch"},
                       Case{"VHS_Glitch2", game::kVhsGlitch2Shader, "retro_vhs_glitch2"},
                       Case{"ColorBleed", game::kColorBleedShader, "retro_color_bleed"}}) {
    // Every case has an engine of its own instead of the fixture's, so no volume or profile from
    // the case before can blend into this one.
    Engine run;
    // The effect's name becomes the key under custom, and only blend is given, which leaves speed
    // to its default. The leading comma is needed because the text follows the sprite asset.
    const std::string profile = std::string(R"(, {"type": "PostProcessProfile", "name": "Tape", "fields": {"custom": {")") +
                                c.effect + R"(": {"floats": {"blend": 0.9}}}}})";
    testing_support::LoadBesideDemo(run, R"({"scene": "Test", "assets": [
      {"type": "Sprite", "name": "Meadow", "fields": {"file": "art/meadow.png", "pixelsPerUnit": 27}})" + profile + R"(],
     "objects": [
      {"name": "Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
      {"name": "Backdrop", "position": [0, 0, 5], "components": [{"type": "SpriteRenderer", "fields": {"sprite": "Meadow"}}]},
      {"name": "Volume", "components": [{"type": "PostProcessVolume", "fields": {"sharedProfile": "Tape", "weight": 0.5}}]}]})");
    // A fixed number of equal steps puts the clock at half a second on every run, so a look that
    // moves with time gives the same picture.
    for (int i = 0; i < 30; ++i) run.Step(1.0 / 60.0);
    const render::Image frame = testing_support::DrawGoldenFrame(run);
    testing_support::ExpectGolden(frame, c.golden);
    // Half the way from the default 0.5 toward the profile's 0.9; the speed keeps its default.
    const Material* sheet = render::PropertySheet(c.shader);
    ASSERT_NE(sheet, nullptr);
    // With a weight of 0.5 the blend is 0.5 + (0.9 - 0.5) x 0.5 = 0.7. Seeing 0.9 would mean that
    // the volume's weight was ignored.
    EXPECT_FLOAT_EQ(sheet->GetFloat("_Blend"), 0.7f) << c.effect;
    EXPECT_FLOAT_EQ(sheet->GetFloat("_Speed"), 0.5f) << c.effect;
    // The look changes the picture.
    run.Find("Volume")->GetComponent<PostProcessVolume>()->SetEnabled(false);
    // It is the same scene with only the volume off. Without this check an effect that draws
    // nothing could still match a stored picture that also lacks it.
    EXPECT_NE(testing_support::DrawGoldenFrame(run).rgba, frame.rgba) << c.effect;
  }
}

TEST_F(RetroLooks, TheTubePicture) {
  // The component is set up from scene fields here, so this also covers reading the shader by name
  // and the scan size by its enum name.
  Load("", R"(, {"name": "Camera", "position": [0, 0, -10], "components": [{"type": "Camera"},
      {"type": "CRT", "fields": {"curShader": "Custom/CRT", "Distortion": 0.3, "scanSize": "S64",
        "rgb1": [1, 0.9, 0.8, 1], "rgb2": [0.8, 0.9, 1, 1], "Gamma": 1.2}}]})");
  e.Step(1.0 / 60.0);
  const render::Image frame = testing_support::DrawGoldenFrame(e);
  testing_support::ExpectGolden(frame, "retro_crt");
  // The corners lie outside the curved glass: black.
  const uint8_t* corner = frame.at(0, 0);
  // The sum of red, green and blue is 0 only if all three are 0. Alpha is left out of it.
  EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
}

// ------------------------------------------------ the grain while a TV is on

TEST(VhsTvCameraEffectChanger, LowersTheGrainWhileEnabled) {
  // The changer is driven only by being switched on and off, and no frame is stepped, so each
  // value must be set inside the enabling or disabling itself.
  Engine e;
  ASSERT_TRUE(testing_support::LoadScene(e, R"({"scene": "T", "assets": [
    {"type": "PostProcessProfile", "name": "P", "fields": {"grain": {"intensity": 0.6}}}],
   "objects": [{"name": "Volume", "components": [{"type": "PostProcessVolume", "fields": {"sharedProfile": "P"}}]},
               {"name": "TV", "components": [{"type": "VHS_TVCameraEffectChanger", "fields": {"_postFXVolume": "Volume"}}]}]})",
                                          "T")
                  .empty());
  auto* changer = e.Find("TV")->GetComponent<game::VHS_TVCameraEffectChanger>();
  ASSERT_NE(changer->grain(), nullptr);
  // The profile's 0.6 is already replaced by the time loading has finished.
  EXPECT_FLOAT_EQ(changer->grain()->intensity, 0.2f);
  changer->SetEnabled(false);
  // Switching off sets the grain to 1 and does not bring back the 0.6 from the profile.
  EXPECT_FLOAT_EQ(changer->grain()->intensity, 1.f);
  changer->SetEnabled(true);
  EXPECT_FLOAT_EQ(changer->grain()->intensity, 0.2f);
}

// The profile has another effect but no grain, so the lookup runs on a real profile and still
// comes back empty.
TEST(VhsTvCameraEffectChanger, AVolumeWithoutGrainIsReportedAndLeftAlone) {
  // Without grain the changer must not make or set one when it is switched on and off.
  Engine e;
  ASSERT_TRUE(testing_support::LoadScene(e, R"({"scene": "T", "assets": [
    {"type": "PostProcessProfile", "name": "P", "fields": {"chromaticAberration": {"intensity": 0.3}}}],
   "objects": [{"name": "Volume", "components": [{"type": "PostProcessVolume", "fields": {"sharedProfile": "P"}}]},
               {"name": "TV", "components": [{"type": "VHS_TVCameraEffectChanger", "fields": {"_postFXVolume": "Volume"}}]}]})",
                                          "T")
                  .empty());
  const auto logs = testing_support::LogTexts();
  // The message is in the log straight after loading, before the test touches the component.
  EXPECT_NE(std::find(logs.begin(), logs.end(), "Cannot find PostFX 'Grain'"), logs.end());
  auto* changer = e.Find("TV")->GetComponent<game::VHS_TVCameraEffectChanger>();
  // Both switches are used, because each of them writes to the grain and either could create one.
  changer->SetEnabled(false);
  changer->SetEnabled(true);
  const auto* profile = e.FindAsset<PostProcessProfile>("P");
  // The grain must still be absent, not present with some default, since an added one would change
  // the look of every volume that uses this profile.
  EXPECT_FALSE(profile->grain.has_value());
  EXPECT_FLOAT_EQ(profile->chromaticAberration->intensity, 0.3f);
}

// ------------------------------------------------------------- the overlay

class VhsLogic : public testing_support::FrameworkFixture {};

TEST_F(VhsLogic, OverlayAndStickFollowTheGameState) {
  // Three links must hold for the stick to play the tape: VHSLOGIC names the hotspot, the
  // hotspot's use interaction names the object Play, and the action list on that object logs a
  // line. That line is the test's only evidence that it ran.
  ASSERT_TRUE(LoadScenes({{"v.json", R"({"scene": "V", "locals": [{"id": 0, "type": "bool"}],
    "objects": [
      {"name": "Back", "components": [{"type": "SpriteRenderer"}]},
      {"name": "Tape", "components": [{"type": "SpriteRenderer"}]},
      {"name": "Play", "components": [{"type": "Hotspot", "fields": {"useInteraction": "Play"}},
        {"type": "ActionList", "fields": {"actions": [{"type": "ActionLog", "fields": {"text": "The tape plays."}}]}}]},
      {"name": "Logic", "components": [{"type": "VHSLOGIC", "fields": {"play": "Play", "back": "Back", "vhs": "Tape"}}]}]})"}})
                  .empty());
  struct Case {
    framework::GameState state;
    bool shown;
    bool plays;
  };
  auto* back = engine().Find("Back")->GetComponent<SpriteRenderer>();
  auto* tape = engine().Find("Tape")->GetComponent<SpriteRenderer>();
  // The overlay and the stick obey different rules. Both work in normal play, dialogue options
  // keep the picture but block the stick, and a cutscene or a pause stops both.
  for (const Case c : {Case{framework::GameState::Normal, true, true}, Case{framework::GameState::DialogOptions, true, false},
                       Case{framework::GameState::Cutscene, false, false}, Case{framework::GameState::Paused, false, false}}) {
    // The log is emptied for each case, or the line from the Normal case would count as a play in
    // the ones after it.
    engine::Log::Clear();
    framework::StateHandler::Current().SetGameState(c.state);
    ::input::InputSystem::Current().Engine().DriveAxis("Horizontal", -1.f);
    Step(2);
    EXPECT_EQ(back->enabled(), c.shown) << int(c.state);
    EXPECT_EQ(tape->enabled(), c.shown) << int(c.state);
    EXPECT_EQ(!FramesOf("The tape plays.").empty(), c.plays) << int(c.state);
    // Every case begins from Normal, and the last part of the test relies on ending there too.
    framework::StateHandler::Current().SetGameState(framework::GameState::Normal);
  }
  // Once local variable 0 is true the stick does nothing.
  engine::Log::Clear();
  // The state is Normal again, in which the tape played before, so it is the variable and not the
  // state that keeps the stick from working.
  variables().SetLocalBool(0, true);
  Step(2);
  EXPECT_TRUE(FramesOf("The tape plays.").empty());
}

}  // namespace
