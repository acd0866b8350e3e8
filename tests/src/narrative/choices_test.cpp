/*
 * Runs the dialogue choice widget one frame at a time with scripted input and checks the slow
 * motion, the music pitch, the fill and the picked side. The fixture builds a main camera, two
 * effect cameras, music and the widget inside a Runtime; a test holds an action, steps, then reads
 * global flags 90 and 91 and the widget's progress. Progress is one signed number: below 0 leans
 * to the left option, above 0 to the right. The last two tests use their own Runtime, for the
 * pulsing colour offset and for the option labels.
 */
#include <gtest/gtest.h>

#include "platform/engine/audio/audio.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/options.h"
#include "platform/framework/runtime.h"
#include "src/narrative/choices.h"

using namespace engine;
using game::Choices;

namespace {

constexpr double kFrame = 1.0 / 60.0;

class DialogueChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& vars = runtime.variables();
    // A pick raises 90; 91 then tells the right side (true) from the left (false). They must be
    // registered before the first step.
    for (int id : {90, 91, 77}) vars.globals().Add(framework::Variable(id, framework::VariableType::Boolean));
    Engine& e = runtime.engine();
    SceneObject* main = e.CreateObject("Main Camera");
    main->tag = "MainCamera";
    main->AddComponent<Camera>()->orthographicSize = 5.f;
    cameras = e.CreateObject("Effect Cameras");
    cameras->tag = "ChoiceEffectCameras";
    SceneObject* c1 = e.CreateObject("Effect 1", cameras);
    c1->AddComponent<Camera>();
    primary = c1->AddComponent<game::CameraShaderRendererPrimary>();
    SceneObject* c2 = e.CreateObject("Effect 2", cameras);
    c2->AddComponent<Camera>();
    secondary = c2->AddComponent<game::CameraShaderRendererSecondary>();
    secondary->_maskGO = e.CreateObject("Mask");
    music = e.CreateObject("Music")->AddComponent<AudioSource>();
    // A start pitch other than 1 lets the tests tell "restored to what it was" from "reset to 1".
    music->pitch = 1.2f;

    widget = e.CreateObject("Choice");
    choices = widget->AddComponent<Choices>();
    choices->_leftButtonImage = e.CreateObject("Left", widget)->AddComponent<Image>();
    choices->_rightButtonImage = e.CreateObject("Right", widget)->AddComponent<Image>();
  }
  void Hold(const char* action, bool held) { runtime.input().GetPlayer(0).DriveAction(action, held); }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime.Step(kFrame);
  }
  // Frames until `done` holds, at most `limit`.
  template <class F>
  int FramesUntil(F done, int limit = 600) {
    // Counts from 1 and always steps before asking, so the result is the number of frames really
    // run. A condition that never holds gives -1, which callers catch with a range or
    // greater-than-0 check.
    for (int i = 1; i <= limit; ++i) {
      Step();
      if (done()) return i;
    }
    return -1;
  }
  bool Picked() { return runtime.variables().GetGlobalBool(90); }

  framework::Runtime runtime;
  SceneObject* cameras = nullptr;
  SceneObject* widget = nullptr;
  Choices* choices = nullptr;
  game::CameraShaderRendererPrimary* primary = nullptr;
  game::CameraShaderRendererSecondary* secondary = nullptr;
  AudioSource* music = nullptr;
};

TEST_F(DialogueChoice, EntrySlowsToItsTimescaleInAboutThreeQuartersOfASecond) {
  const int frames = FramesUntil([&] { return runtime.engine().timeScale() <= 0.15f + 1e-6f; });
  // The tolerance of 0.05 s accepts 42 to 47 frames.
  EXPECT_NEAR(frames * kFrame, 0.74, 0.05);
  EXPECT_NEAR(music->pitch, 0.5f, 1e-5);
}

TEST_F(DialogueChoice, SideFillsInHalfARealSecondEvenInSlowMotion) {
  Step(60);  // deep in slow motion
  ASSERT_NEAR(runtime.engine().timeScale(), 0.15f, 1e-5);
  Hold("DialogueOption2", true);
  // Filling from 0 to 1 at rate 2 takes 0.5 s, or 30 frames. If the fill ran on scaled time, 0.15
  // would stretch it to about 200 frames.
  const int frames = FramesUntil([&] { return Picked(); });
  EXPECT_NEAR(frames, 30, 1);
  EXPECT_TRUE(runtime.variables().GetGlobalBool(91));
  EXPECT_FALSE(cameras->activeSelf());
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Coconut"), 0.f);
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Banana"), 0.f);
}

TEST_F(DialogueChoice, TheOtherSideIsTakenBackFirstAtTheUnwindRate) {
  Step();
  choices->_choiceProgress = -0.4f;
  Hold("DialogueOption2", true);
  Step(4);  // 4 frames at rate 5 take back 0.333
  EXPECT_NEAR(choices->_choiceProgress, -0.4f + 4 * 5 * kFrame, 1e-4);
  EXPECT_LT(choices->_choiceProgress, 0.f);
  // The two cameras mirror each other: primary gets minus the progress, secondary the progress
  // itself. Here progress is about -0.067, so primary shows 0.067 and secondary -0.067.
  EXPECT_FLOAT_EQ(primary->amount, 0.4f - 4 * 5 * float(kFrame));  // the left side still leads
  EXPECT_FLOAT_EQ(secondary->amount, -primary->amount);
  // From -0.067 the first frame adds 5/60 and lands on about 0.017; the second adds only 2/60 and
  // reaches 0.05.
  Step(2);  // crosses 0 (overshooting at the unwind rate), then fills at rate 2
  const float crossed = choices->_choiceProgress;
  EXPECT_GT(crossed, 0.f);
  Step();
  EXPECT_NEAR(choices->_choiceProgress - crossed, 2 * kFrame, 1e-5);
  EXPECT_FLOAT_EQ(secondary->amount, choices->_choiceProgress);
  EXPECT_FLOAT_EQ(primary->amount, -choices->_choiceProgress);
}

TEST_F(DialogueChoice, BothHeldCountAsTheLeftOption) {
  Hold("DialogueOption1", true);
  Hold("DialogueOption2", true);
  ASSERT_GT(FramesUntil([&] { return Picked(); }), 0);
  EXPECT_FALSE(runtime.variables().GetGlobalBool(91));
}

TEST_F(DialogueChoice, ExactlyMinusOneAndOnePick) {
  for (float edge : {-1.f, 1.f}) {
    // Both passes share one set of variables, so the pick of the first must be cleared or the
    // second would pass without picking.
    runtime.variables().SetGlobalBool(90, false);
    Choices* c = runtime.engine().CreateObject("Choice")->AddComponent<Choices>();
    Step();
    c->_choiceProgress = edge;
    c->_unwindSpeed = 0.f;  // nothing drains this frame
    Step();
    EXPECT_TRUE(Picked()) << edge;
    EXPECT_EQ(runtime.variables().GetGlobalBool(91), edge > 0.f);
  }
}

TEST_F(DialogueChoice, NeitherHeldDrainsAndZeroStaysZero) {
  Step();
  EXPECT_EQ(choices->_choiceProgress, 0.f);
  choices->_choiceProgress = 0.5f;
  // 0.5 drained at 5 per second loses 0.083 a frame and is used up in exactly 6 frames. The
  // comparison with 0 leaves almost no tolerance, so the drain has to stop on 0 without swinging
  // past it.
  Step(6);
  EXPECT_FLOAT_EQ(choices->_choiceProgress, 0.f);
  EXPECT_FLOAT_EQ(choices->_rightButtonImage->fillAmount(), 0.f);
}

TEST_F(DialogueChoice, DestroyedWithoutPickRestoresTimeAndPitch) {
  // 20 frames is partway through the entry, which needs about 44. The return to normal speed must
  // then finish although the widget that began it is gone.
  Step(20);
  runtime.engine().Destroy(widget);
  Step(400);
  EXPECT_FLOAT_EQ(runtime.engine().timeScale(), 1.f);
  EXPECT_FLOAT_EQ(music->pitch, 1.2f);
  EXPECT_FALSE(Picked());
}

TEST_F(DialogueChoice, EarlyPickLetsEntryAndReleaseOverlapAndEndAtOne) {
  Hold("DialogueOption1", true);
  Step();
  choices->_choiceProgress = -1.f;  // pick at once, while the entry has barely begun
  // Long enough for both ramps to end. The entry must not win afterwards and leave the game at
  // 0.15.
  Step(400);
  EXPECT_TRUE(Picked());
  EXPECT_FLOAT_EQ(runtime.engine().timeScale(), 1.f);
  EXPECT_FLOAT_EQ(music->pitch, 1.2f);
}

TEST(MessyChoice, AberrationPulsesWhileVariable77IsSet) {
  framework::Runtime runtime;
  runtime.variables().globals().Add(framework::Variable(77, framework::VariableType::Integer));
  SceneObject* main = runtime.engine().CreateObject("Main Camera");
  auto* filter = main->AddComponent<ChromaticAberrationFilter>();
  // Starts away from 0 so that the reset at the first tick shows.
  filter->offset = 3.f;
  auto* messy = runtime.engine().CreateObject("Messy")->AddComponent<game::MessyChoiceEffect>();
  messy->maxOffset = 1.f;
  messy->offsetSpeed = 2.f;
  runtime.Step(0.05);
  EXPECT_FLOAT_EQ(filter->offset, 0.f);  // set to 0 at first tick
  runtime.variables().SetGlobalInt(77, 1);
  // Each tick moves the offset by 2 * 0.05 = 0.1, so ten ticks climb from 0 to the maximum of 1.
  for (int i = 0; i < 10; ++i) runtime.Step(0.05);
  EXPECT_NEAR(filter->offset, 1.f, 1e-5);  // 0 to 1 in half a scaled second
  runtime.Step(0.05);
  EXPECT_NEAR(filter->offset, 1.f, 1e-5);  // holds for one tick while it turns
  runtime.Step(0.05);
  EXPECT_NEAR(filter->offset, 0.9f, 1e-5);
  runtime.variables().SetGlobalInt(77, 0);
  runtime.Step(0.05);
  EXPECT_NEAR(filter->offset, 0.8f, 1e-5);  // settling while going down keeps falling
  // Sets the direction by hand, with 77 already cleared, to reach the other branch: falling goes
  // on in steps of 0.1, rising is cut off.
  messy->goingDown = false;
  filter->offset = 0.6f;
  runtime.Step(0.05);
  EXPECT_FLOAT_EQ(filter->offset, 0.f);  // settling while rising drops to 0 at once
}

}  // namespace

namespace {

TEST(ChoiceLabels, ShowTheLineInTheCurrentLanguageOrTheSourceText) {
  framework::Runtime runtime;
  auto& languages = framework::Languages::Current();
  languages.SetNames({"English", "Deutsch"});
  framework::SpeechLine line;
  line.id = 5;
  line.text = "Stay";
  line.translations = {"Bleib"};
  languages.AddLine(line);
  framework::Options::Current().SetLanguage(1);
  struct Case {
    int id;
    const char* shown;
  };
  // Language 0 is the source text, so language 1 reads the first translation. Id 6 has no line at
  // all. The label sits on a child, where the button has to find it.
  for (const Case c : {Case{5, "Bleib"}, Case{6, "börk"}}) {
    engine::SceneObject* half = runtime.engine().CreateObject("Half");
    half->AddComponent<game::ChoiceButton>()->_textID = c.id;
    auto* label = runtime.engine().CreateObject("Label", half)->AddComponent<engine::Text>();
    runtime.Step(1.0 / 60);
    EXPECT_EQ(label->text, c.shown) << c.id;
  }
}

}  // namespace
