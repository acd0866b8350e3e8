/*
 * Checks the settings widgets on a bare runtime. Most are built in code on an inactive object
 * whose fields are set before it is switched on, which triggers creation; the stick-driven sliders
 * then also need SetEnabled before they react. Stick sets the input and Step runs frames of a
 * sixtieth of a second, so delays are checked as frame counts. Bars, pictures and languages are
 * stepped by direct calls instead. The checks follow a change to where it lands: the label, the
 * screen, variable 84, or the framework's volumes and language.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/audio/audio.h"
#include "platform/engine/core/log.h"
#include "platform/engine/presentation/screen.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/game_state.h"
#include "platform/framework/options.h"
#include "platform/framework/sounds.h"
#include "src/persistence/settings_sliders.h"
#include "tests/src/persistence/settings_fixture.h"
#include "tests/support/test_scene.h"

using namespace engine;
using settings_testing::SettingsFixture;

namespace {

// ------------------------------------------------------ Slider_Alternatives

class SettingsAlternatives : public SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    auto step = std::make_unique<AudioClip>();
    step->name = "Sounds/Step";
    step->length = 0.1f;
    // The raw pointer is taken before the move: the engine owns the clip from AddAsset on, and
    // each Build gives the same clip to a new source.
    clip = step.get();
    E().AddAsset(std::move(step));
  }
  // May be called again within one test. The members then point at the newest widget, so destroy
  // the old one first, while slider still leads to it.
  void Build(std::vector<std::string> elements = {"A", "B", "C"}) {
    SceneObject* o = Inactive("Quality");
    slider = o->AddComponent<game::Slider_Alternatives>();
    slider->_elements = std::move(elements);
    label = Child<TextLabel>(o, "Value");
    slider->_text = label;
    left = Child<RectTransform>(o, "Left");
    right = Child<RectTransform>(o, "Right");
    slider->_leftArrow = left;
    slider->_rightArrow = right;
    SceneObject* sound = E().CreateObject("Step", o);
    source = sound->AddComponent<AudioSource>();
    source->clip = clip;
    slider->_sound = sound->AddComponent<framework::Sound>();
    // Switching the object on comes last, because creation needs the fields. The slider turns
    // itself off at that point, so a test has to call SetEnabled before the stick counts.
    o->SetActive(true);
  }
  // The label after each frame in which it changed, while the stick is held for `frames`.
  std::vector<std::string> Trace(float stick, int frames) {
    std::vector<std::string> shown;
    Stick(stick);
    for (int i = 0; i < frames; ++i) {
      Step();
      // Frames that repeat the last label are skipped, so C, C, B, B becomes C, B. The first
      // frame's label is recorded whether it changed or not.
      if (shown.empty() || shown.back() != label->text) shown.push_back(label->text);
    }
    Stick(0.f);
    return shown;
  }

  game::Slider_Alternatives* slider = nullptr;
  TextLabel* label = nullptr;
  RectTransform* left = nullptr;
  RectTransform* right = nullptr;
  AudioSource* source = nullptr;
  AudioClip* clip = nullptr;
};

TEST_F(SettingsAlternatives, SwitchesItselfOffAtCreationAndIgnoresTheStickUntilSwitchedOn) {
  Build();
  EXPECT_FALSE(slider->enabled());
  Stick(1.f);
  Step(30);
  // Thirty frames are half a second, longer than one repeat delay, so an enabled slider would have
  // stepped by now. The empty label shows that not even the first element has been written.
  EXPECT_EQ(slider->listIndex(), 0);
  EXPECT_EQ(label->text, "");
  slider->SetEnabled(true);
  // The stick is still held, so the first enabled frame steps at once, from index 0 back to index
  // 2.
  Step();
  EXPECT_EQ(label->text, "C");
}

TEST_F(SettingsAlternatives, HeldRightStepsToThePreviousElementOnceEveryThreeTenthsOfASecond) {
  Build();
  slider->SetEnabled(true);
  std::vector<int> stepFrames;
  Stick(1.f);
  for (int frame = 1; frame <= 60; ++frame) {
    const int before = slider->listIndex();
    Step();
    if (slider->listIndex() != before) stepFrames.push_back(frame);
  }
  // Steps at 0, 0.3, 0.6 and 0.9 seconds: first to the last element (wrapping), then backwards.
  ASSERT_EQ(stepFrames.size(), 4u);
  // At a sixtieth of a second per frame, 0.3 seconds are 18 frames; 19 leaves room for rounding in
  // the summed time. Even with gaps of 19, steps starting on frame 1 fall on 20, 39 and 58, so the
  // fourth is still inside the 60 frames.
  for (size_t i = 1; i < stepFrames.size(); ++i) {
    EXPECT_GE(stepFrames[i] - stepFrames[i - 1], 18);
    EXPECT_LE(stepFrames[i] - stepFrames[i - 1], 19);
  }
  EXPECT_EQ(label->text, "C");  // A -> C -> B -> A -> C
  EXPECT_EQ(slider->listIndex(), 2);
}

TEST_F(SettingsAlternatives, HeldSticksWalkTheListAndWrapAtBothEnds) {
  struct Case {
    float stick;
    int frames;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {1.f, 60, {"C", "B", "A", "C"}},    // right: previous element, from the first to the last
      {-1.f, 60, {"B", "C", "A", "B"}},   // left: next element, from the last to the first
      {1.f, 10, {"C"}},                   // a short push is one step
  };
  for (const Case& c : cases) {
    Build();
    slider->SetEnabled(true);
    EXPECT_EQ(Trace(c.stick, c.frames), c.shown) << "stick " << c.stick << " for " << c.frames << " frames";
    // A new slider for each case starts at the first element again. The 20 frames that follow are
    // a third of a second, just over the 0.3 second delay.
    E().Destroy(&slider->object());
    Step(20);  // the stick back at rest and the delay over
  }
}

TEST_F(SettingsAlternatives, TheStickMustPassHalfWay) {
  struct Case {
    float stick;
    const char* shown;
  };
  // 0.5 is exact in binary, so the first two rows test the limit itself: half way is not enough in
  // either direction. The rows that show A also prove that the label was written, since it starts
  // empty.
  const Case cases[] = {{0.5f, "A"}, {-0.5f, "A"}, {0.49f, "A"}, {0.51f, "C"}, {-0.51f, "B"}, {0.f, "A"}};
  for (const Case& c : cases) {
    Build();
    slider->SetEnabled(true);
    Stick(c.stick);
    Step();
    EXPECT_EQ(label->text, c.shown) << "stick " << c.stick;
    Stick(0.f);
    E().Destroy(&slider->object());
    Step(20);
  }
}

TEST_F(SettingsAlternatives, AStepPlaysTheStepSound) {
  Build();
  slider->SetEnabled(true);
  // One frame with the stick at rest shows that switching on is silent. The clip lasts 0.1
  // seconds, about six frames, so it is still playing right after the step that starts it.
  Step();
  EXPECT_FALSE(source->isPlaying());
  Stick(1.f);
  Step();
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(SettingsAlternatives, ArrowPulseGrowsToTheUsedScaleAndSettlesExactlyBack) {
  Build();
  slider->SetEnabled(true);
  Step();  // creation took the left arrow's scale as the default
  EXPECT_FLOAT_EQ(slider->_arrowDefaultScale, 1.f);
  Stick(1.f);
  float largest = 0.f;
  for (int i = 0; i < 12; ++i) {
    Step();
    largest = std::max(largest, right->transform().localScale.x);
    // Letting go after the first frame leaves a single pulse, and the remaining frames let it run
    // out. Twelve frames are 0.2 seconds, short of the 0.3 second repeat.
    Stick(0.f);
  }
  // Frames sample the curve and may miss its top, so the peak is only required to lie between 1.15
  // and 1.2. The tiny extra on the upper limit allows for float rounding.
  EXPECT_GT(largest, 1.15f);
  EXPECT_LE(largest, 1.2f + 1e-6f);
  EXPECT_EQ(right->transform().localScale, Vector3(1.f));  // the last step's sine is 0 or below
  EXPECT_EQ(left->transform().localScale, Vector3(1.f));   // only the pushed arrow pulses
}

TEST_F(SettingsAlternatives, KeepsRepeatingWhileThePauseHoldsTheTimeScaleAtZero) {
  Build();
  slider->SetEnabled(true);
  // At a time scale of 0 scaled time stands still and the delay would never run out, so the slider
  // has to count unscaled time. The trace must equal the one without a pause.
  framework::StateHandler::Current().Pause();
  ASSERT_EQ(E().timeScale(), 0.f);
  EXPECT_EQ(Trace(1.f, 60), (std::vector<std::string>{"C", "B", "A", "C"}));
  Stick(1.f);
  Step(10);
  EXPECT_LE(right->transform().localScale.x, 1.2f + 1e-6f);
}

TEST_F(SettingsAlternatives, AnEmptyListWritesOneLineAndCarriesOn) {
  Build({});
  slider->SetEnabled(true);
  Stick(1.f);
  Step(40);
  // The stick is held for 40 frames, two thirds of a second, yet the line is counted once, so it
  // is not repeated per step or per frame. The index stays at 0 and does not wrap to -1.
  EXPECT_EQ(Log::Count("'Quality': Slider_Alternatives has no elements to show."), 1);
  EXPECT_EQ(slider->listIndex(), 0);
}

// -------------------------------------------------------- Slider_Resolution

class SettingsResolution : public SettingsFixture {
 protected:
  void Build(int variable84) {
    // Variable 84 holds the list index, 0 to 3 for these sizes; 4, one past the end, stands for
    // any other size. It is set before the object is switched on, so the first tick finds it.
    vars().SetGlobalInt(84, variable84);
    SceneObject* o = Inactive("Resolution");
    slider = o->AddComponent<game::Slider_Resolution>();
    slider->_elements = {{1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}};
    label = Child<TextLabel>(o, "Value");
    slider->_text = label;
    o->SetActive(true);
  }
  game::Slider_Resolution* slider = nullptr;
  TextLabel* label = nullptr;
};

TEST_F(SettingsResolution, FirstTickTakesVariable84AndShowsTheScreenSize) {
  // This size is not in the list, and element 2 is 1600x900, so the label must have come from the
  // screen and not from the index.
  Screen::SetResolution(2560, 1440, true);
  Build(2);
  Step();
  EXPECT_FALSE(slider->enabled());
  EXPECT_EQ(slider->listIndex(), 2);
  EXPECT_EQ(slider->lastIndex, 2);
  EXPECT_EQ(label->text, "2560x1440");
}

TEST_F(SettingsResolution, AStepAppliesAtOnceAndNoStepLeavesEverythingAlone) {
  struct Case {
    int start;        // variable 84
    float stick;
    int index;        // variable 84 and lastIndex afterwards
    const char* shown;
    Resolution screen;
    int recalculations;
  };
  // From 4, right gives 3, while left runs past the end to 0. In the first row the screen already
  // has the size shown, so the 0 recalculations are what prove that nothing was applied.
  const Case cases[] = {
      {3, 0.f, 3, "1920x1080", {1920, 1080}, 0},   // back on lastIndex: nothing to apply
      {3, 1.f, 2, "1600x900", {1600, 900}, 1},     // right: the previous size
      {0, 1.f, 3, "1920x1080", {1920, 1080}, 1},   // wrapping to the last
      {3, -1.f, 0, "1280x720", {1280, 720}, 1},    // left past the last: the first
      {4, 1.f, 3, "1920x1080", {1920, 1080}, 1},   // from "any other size"
      {4, -1.f, 0, "1280x720", {1280, 720}, 1},
  };
  for (const Case& c : cases) {
    Screen::SetResolution(1920, 1080, false);
    // The counter runs on across the cases, so each one compares with its own start. Building and
    // the first tick lie inside the measured span and must add nothing, or the first row would not
    // end at 0.
    const int before = Recalculations();
    Build(c.start);
    Step();  // first tick
    slider->SetEnabled(true);
    Stick(c.stick);
    Step();
    Stick(0.f);
    EXPECT_EQ(vars().GetGlobalInt(84), c.index) << "from " << c.start << " stick " << c.stick;
    EXPECT_EQ(slider->lastIndex, c.index);
    EXPECT_EQ(label->text, c.shown);
    EXPECT_EQ(Screen::currentResolution(), c.screen);
    EXPECT_FALSE(Screen::fullScreen());  // kept as it was
    EXPECT_EQ(Recalculations() - before, c.recalculations);
    E().Destroy(&slider->object());
    Step(20);
  }
}

TEST_F(SettingsResolution, AHeldStickAppliesEachSizeItPasses) {
  Build(3);
  Step();
  slider->SetEnabled(true);
  Stick(1.f);
  // Variable 84 is read while the stick is still held, so a slider that waited for its release
  // would leave just the starting 3 here. From 3 the steps give 2, 1 and 0 and then wrap to 3.
  std::vector<int> applied;
  for (int i = 0; i < 60; ++i) {
    Step();
    if (applied.empty() || applied.back() != vars().GetGlobalInt(84)) applied.push_back(vars().GetGlobalInt(84));
  }
  EXPECT_EQ(applied, (std::vector<int>{2, 1, 0, 3}));
}

// ---------------------------------------------------------------- Slider_Bar

class SettingsBar : public SettingsFixture {
 protected:
  game::Slider_Bar* Build(float start, const char* name = "Bar") {
    SceneObject* o = Inactive(name);
    auto* bar = o->AddComponent<game::Slider_Bar>();
    bar->_startFillAmount = start;
    bar->_fillImage = Child<Image>(o, "Fill");
    // Attached before the object is switched on, so that an event raised during creation would be
    // caught too. All bars of one test add to the same list.
    bar->OnFillChanged.AddListener([this](float v) { raised.push_back(v); });
    o->SetActive(true);
    return bar;
  }
  std::vector<float> raised;
};

TEST_F(SettingsBar, CreationShowsTheStartFillClampedWithoutRaisingTheEvent) {
  const std::pair<float, float> cases[] = {{0.5f, 0.5f}, {0.3f, 0.3f}, {1.5f, 1.f}, {-2.f, 0.f}};
  for (const auto& [start, shown] : cases) {
    game::Slider_Bar* bar = Build(start);
    EXPECT_FLOAT_EQ(bar->fillAmount(), shown) << start;
    EXPECT_FLOAT_EQ(bar->_fillImage->fillAmount(), shown) << start;
    EXPECT_FALSE(bar->enabled());
  }
  EXPECT_TRUE(raised.empty());
}

TEST_F(SettingsBar, StepsClampAndRaiseTheEventEveryTime) {
  struct Case {
    float start;
    bool increase;
    float after;
  };
  // A step is 0.1 and the result is held between 0 and 1: 0.95 would become 1.05 and is cut to 1.
  // At either end the value stays where it is, yet the event is still raised once.
  const Case cases[] = {{0.95f, true, 1.f},  {1.f, true, 1.f},  {0.5f, true, 0.6f},
                        {0.05f, false, 0.f}, {0.f, false, 0.f}, {0.5f, false, 0.4f}};
  for (const Case& c : cases) {
    raised.clear();
    game::Slider_Bar* bar = Build(c.start);
    c.increase ? bar->StepIncrease() : bar->StepDecrease();
    EXPECT_FLOAT_EQ(bar->fillAmount(), c.after) << c.start << (c.increase ? " +" : " -");
    EXPECT_FLOAT_EQ(bar->_fillImage->fillAmount(), c.after);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_FLOAT_EQ(raised[0], c.after);
  }
}

TEST_F(SettingsBar, SetFillAmountClampsAndRaisesTheStoredValue) {
  game::Slider_Bar* bar = Build(0.5f);
  bar->SetFillAmount(3.f);
  bar->SetFillAmount(3.f);  // no change, still raised
  bar->SetFillAmount(-1.f);
  // Listeners get what was stored, not what was passed in: 3, 3 and -1 arrive as 1, 1 and 0.
  EXPECT_EQ(raised, (std::vector<float>{1.f, 1.f, 0.f}));
}

TEST_F(SettingsBar, AuthoredListenersTakeTheValueOrTheirOwnArguments) {
  // The Mirror entry has no args, so it receives the event's value. Fixed has its own, and 0.25 is
  // passed whatever the bar is set to.
  std::vector<std::string> errors = testing_support::LoadScene(E(), R"({"objects": [
    {"name": "Mirror", "components": [{"type": "Image"}]},
    {"name": "Fixed", "components": [{"type": "Image"}]},
    {"name": "Bar", "components": [{"type": "Slider_Bar", "fields": {"OnFillChanged": [
      {"object": "Mirror", "component": "Image", "operation": "SetFillAmount"},
      {"object": "Fixed", "component": "Image", "operation": "SetFillAmount", "args": [0.25]}]}}]}
  ]})");
  ASSERT_TRUE(errors.empty()) << errors.front();
  auto* bar = E().Find("Bar")->GetComponent<game::Slider_Bar>();
  bar->SetFillAmount(0.7f);
  EXPECT_FLOAT_EQ(E().Find("Mirror")->GetComponent<Image>()->fillAmount(), 0.7f);
  EXPECT_FLOAT_EQ(E().Find("Fixed")->GetComponent<Image>()->fillAmount(), 0.25f);
}

TEST_F(SettingsBar, AListenerWhoseOperationFitsNeitherWayIsRefusedWhenTheFileLoads) {
  // The operation exists, but StepIncrease takes no argument, so neither the event's value nor the
  // authored 1 can be passed to it. The error comes back from loading, before the bar raises
  // anything.
  std::vector<std::string> errors = testing_support::LoadScene(E(), R"({"objects": [
    {"name": "Bar", "components": [{"type": "Slider_Bar", "fields": {"OnFillChanged": [
      {"object": "Bar", "component": "Slider_Bar", "operation": "StepIncrease", "args": [1]}]}}]}
  ]})");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Slider_Bar has no operation 'StepIncrease' taking 1 argument(s)"), std::string::npos)
      << errors[0];
}

// ------------------------------------------------------------ VolumeSliders

TEST_F(SettingsBar, VolumeBarsShowAndWriteTheFrameworkVolumes) {
  framework::Options& options = framework::Options::Current();
  // Three different volumes, none equal to the bars' start fill of 0.5, so a bar that was skipped
  // or given another one's volume would show.
  options.SetVolume(framework::SoundType::Speech, 0.2f);
  options.SetVolume(framework::SoundType::Music, 0.4f);
  options.SetVolume(framework::SoundType::SFX, 0.6f);
  game::Slider_Bar* dialogue = Build(0.5f, "Dialogue");
  game::Slider_Bar* music = Build(0.5f, "Music");
  game::Slider_Bar* sfx = Build(0.5f, "Effects");
  SceneObject* o = Inactive("Volumes");
  auto* volumes = o->AddComponent<game::VolumeSliders>();
  volumes->_dialogueSlider = dialogue;
  volumes->_musicSlider = music;
  volumes->_sfxSlider = sfx;
  o->SetActive(true);
  Step();
  EXPECT_FLOAT_EQ(dialogue->fillAmount(), 0.2f);
  EXPECT_FLOAT_EQ(music->fillAmount(), 0.4f);
  EXPECT_FLOAT_EQ(sfx->fillAmount(), 0.6f);

  // One step of 0.1 takes 0.4 up and 0.6 down to the same 0.5. No frame runs before the checks, so
  // the volumes must be written as the bars raise their events.
  music->StepIncrease();
  sfx->StepDecrease();
  dialogue->SetFillAmount(1.f);
  EXPECT_FLOAT_EQ(options.musicVolume(), 0.5f);
  EXPECT_FLOAT_EQ(options.sfxVolume(), 0.5f);
  EXPECT_FLOAT_EQ(options.speechVolume(), 1.f);

  // The bars outlive this object, so its listeners have to come off them; otherwise the next
  // change would still reach the destroyed component and set the music volume to 0.
  E().Destroy(o);
  Step();
  music->SetFillAmount(0.f);  // gone with the component
  EXPECT_FLOAT_EQ(options.musicVolume(), 0.5f);
}

TEST_F(SettingsBar, VolumeSlidersWithoutABarSayWhichAndDriveTheOthers) {
  game::Slider_Bar* music = Build(0.5f, "Music");
  SceneObject* o = Inactive("Volumes");
  // The other two bars stay unset. Each missing bar gives a log line naming its field, and the
  // music bar must be connected all the same.
  o->AddComponent<game::VolumeSliders>()->_musicSlider = music;
  o->SetActive(true);
  Step();
  EXPECT_TRUE(Log::Contains("'Volumes': VolumeSliders has no dialogue bar (_dialogueSlider)."));
  EXPECT_TRUE(Log::Contains("'Volumes': VolumeSliders has no effects bar (_sfxSlider)."));
  music->SetFillAmount(0.3f);
  EXPECT_FLOAT_EQ(framework::Options::Current().musicVolume(), 0.3f);
}

// ------------------------------------------------------------- Slider_Images

TEST_F(SettingsFixture, SettingsImagesStepThroughTheSpritesAndWrap) {
  std::vector<Ref<Sprite>> sprites;
  for (const char* name : {"Frame0", "Frame1", "Frame2"}) {
    auto s = std::make_unique<Sprite>();
    s->name = name;
    // The reference is taken while s still holds the sprite; after the move below the engine owns
    // it and s is null.
    sprites.emplace_back(s.get());
    E().AddAsset(std::move(s));
  }
  SceneObject* o = Inactive("Pictures");
  auto* slider = o->AddComponent<game::Slider_Images>();
  auto* image = o->AddComponent<Image>();
  slider->_sprites = sprites;
  slider->_targetImage = image;
  // Starting at 1 and not 0 shows that creation applies the authored index.
  slider->_currentSpriteIndex = 1;
  o->SetActive(true);
  EXPECT_EQ(image->sprite, sprites[1]);

  struct Case {
    bool increment;
    int index;
  };
  // Each row carries on from the one before: 1 goes to 2 and wraps to 0, then decrementing wraps
  // to 2 and walks through 1 and 0 to 2 again.
  const Case cases[] = {{true, 2}, {true, 0}, {false, 2}, {false, 1}, {false, 0}, {false, 2}};
  for (const Case& c : cases) {
    c.increment ? slider->Increment() : slider->Decrement();
    EXPECT_EQ(slider->GetIndex(), c.index);
    EXPECT_EQ(image->sprite, sprites[size_t(c.index)]);
  }
}

TEST_F(SettingsFixture, SettingsImagesStartingOutOfRangeWriteOneLine) {
  SceneObject* o = Inactive("Pictures");
  auto* slider = o->AddComponent<game::Slider_Images>();
  slider->_targetImage = o->AddComponent<Image>();
  // No sprites are set, so index 3 points outside an empty list. Switching the object on reports
  // this and falls back to 0, without a frame having to run.
  slider->_currentSpriteIndex = 3;
  o->SetActive(true);
  EXPECT_TRUE(Log::Contains("'Pictures': Slider_Images has no sprite at index 3 (it has 0)."));
  EXPECT_EQ(slider->GetIndex(), 0);
}

// ---------------------------------------------------------- Slider_Languages

class SettingsLanguages : public SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    // The order gives the language numbers used below: 0 is English, 1 German and 2 French.
    framework::Languages::Current().SetNames({"English", "German", "French"});
  }
  game::Slider_Languages* Build() {
    SceneObject* o = Inactive("Language");
    auto* slider = o->AddComponent<game::Slider_Languages>();
    label = Child<TextLabel>(o, "Value");
    slider->_text = label;
    o->SetActive(true);
    return slider;
  }
  TextLabel* label = nullptr;
};

TEST_F(SettingsLanguages, FirstTickTakesTheFrameworksLanguages) {
  // Chosen before the slider exists, so the slider has to read index 1 from the framework on its
  // first tick.
  framework::Options::Current().SetLanguage(1);
  game::Slider_Languages* slider = Build();
  Step();
  EXPECT_EQ(slider->_numLanguages, 3);
  EXPECT_EQ(slider->_listIndex, 1);
  EXPECT_EQ(label->text, "German");
}

TEST_F(SettingsLanguages, IncreaseAndDecreaseWrapAndTheLabelFollowsTheFramework) {
  game::Slider_Languages* slider = Build();
  Step();
  struct Case {
    bool increase;
    int language;
    const char* shown;
  };
  const Case cases[] = {{true, 1, "German"}, {true, 2, "French"}, {true, 0, "English"},
                        {false, 2, "French"}, {false, 1, "German"}};
  for (const Case& c : cases) {
    c.increase ? slider->Increase() : slider->Decrease();
    EXPECT_EQ(framework::Options::Current().language(), c.language);
    EXPECT_EQ(label->text, c.shown);
  }
  // No Step follows, so the label must be changed by the framework's event; a slider that looked
  // once per frame would still show German.
  framework::Options::Current().SetLanguage(0);  // changed elsewhere
  EXPECT_EQ(label->text, "English");
}

TEST_F(SettingsLanguages, StopsListeningWhenDestroyed) {
  game::Slider_Languages* slider = Build();
  Step();
  // Counted while the slider is listening. Others may listen as well, so the check is for one
  // fewer and not for zero.
  const size_t listening = framework::Events::Current().languageChanged.Count();
  E().Destroy(&slider->object());
  Step();
  EXPECT_EQ(framework::Events::Current().languageChanged.Count(), listening - 1);
  // A listener left behind would be called here on a destroyed slider.
  framework::Options::Current().SetLanguage(2);  // nothing left to reach
}

}  // namespace
