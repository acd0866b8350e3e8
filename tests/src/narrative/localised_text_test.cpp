/*
 * Checks the components that keep labels, images, font sizes and objects in line with the chosen
 * language, and the timed presentation labels. Each test first loads a scene through Run, then
 * changes the language through the framework options and looks at the components. Translated
 * labels, images and font sizes answer within the language change itself, so they are read without
 * a step, while text copying, waits and fades need frames. Language 0 is the source text, and
 * language n uses translation n - 1.
 */
#include "src/narrative/localised_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/options.h"
#include "tests/support/framework_fixture.h"

using namespace engine;

namespace {

// A game in four languages with a few speech lines and the presentation's
// four text variables; each test brings its scene.
class Localised : public testing_support::FrameworkFixture {
 protected:
  std::vector<std::string> Run(const std::string& objects, const std::string& languages = kLanguages) {
    // Tests pass only the object list; the speech line, the globals and the sprites are the same
    // for all of them. The result is what LoadScenes reports, which each test requires to be empty
    // before it touches the scene.
    const std::string scene = R"({"scene": "A", "objects": [)" + objects + "]}";
    const std::string extra = R"("languages": )" + languages + R"(,
      "speech": [{"id": 7, "text": "Hello", "translations": ["Hallo", "", "Olá"]}],
      "globals": [
        {"id": 93, "type": "text", "value": "one", "translations": ["eins"]},
        {"id": 94, "type": "text", "value": "two"},
        {"id": 95, "type": "text", "value": "three"},
        {"id": 96, "type": "text", "value": "four"}],
      "assets": [{"type": "Sprite", "name": "Flag/en"}, {"type": "Sprite", "name": "Flag/de"},
                 {"type": "Sprite", "name": "Flag/old"}])";
    return LoadScenes({{"A.json", scene}}, extra);
  }
  template <class T>
  T* On(const char* path) {
    SceneObject* found = nullptr;
    // Walks over every object instead of using Find, because some tests need a component on an
    // object that is still inactive. The first object with the path wins, and an unknown path
    // gives null.
    engine().ForEachObject([&](SceneObject& o) {
      if (!found && o.Path() == path) found = &o;
    });
    return found ? found->GetComponent<T>() : nullptr;
  }
  static void SetLanguage(int index) { framework::Options::Current().SetLanguage(index); }
  Sprite* SpriteNamed(const char* name) { return engine().FindAsset<Sprite>(name); }

  // The order fixes the indices the tests use: 0 English, 1 German, 2 French, 3 Brazilian
  // Portuguese.
  static inline const std::string kLanguages = R"(["English", "German", "French", "Brazilian Portuguese"])";
};

// ---------------------------------------------------------- Fw_TranslateText

TEST_F(Localised, TranslateTextShowsTheLineInTheCurrentLanguage) {
  ASSERT_EQ(Run(R"({"name": "Label", "components": [{"type": "TextLabel"},
      {"type": "Fw_TranslateText", "fields": {"_targetVariableIndex": 7}}]},
    {"name": "Missing", "components": [{"type": "TextLabel"},
      {"type": "Fw_TranslateText", "fields": {"_targetVariableIndex": 99}}]})"),
            std::vector<std::string>{});
  auto* label = On<TextLabel>("Label");
  const std::pair<int, const char*> cases[] = {{0, "Hello"}, {1, "Hallo"}, {2, "Hello"}, {3, "Olá"}};
  for (const auto& [language, text] : cases) {
    SetLanguage(language);
    EXPECT_EQ(label->text, text) << "language " << language;  // an empty translation shows the line's own text
    EXPECT_EQ(On<TextLabel>("Missing")->text, "ERROR");
  }
}

TEST_F(Localised, ASwitchedOffTranslateTextMissesChangesAndCatchesUpOnEnable) {
  ASSERT_EQ(Run(R"({"name": "ByComponent", "components": [{"type": "TextLabel"},
      {"type": "Fw_TranslateText", "fields": {"_targetVariableIndex": 7}}]},
    {"name": "ByObject", "components": [{"type": "TextLabel"},
      {"type": "Fw_TranslateText", "fields": {"_targetVariableIndex": 7}}]})"),
            std::vector<std::string>{});
  // There are two ways to switch it off, disabling the component or deactivating its object, and
  // both must behave alike.
  for (const char* path : {"ByComponent", "ByObject"}) {
    auto* translate = On<game::Fw_TranslateText>(path);
    auto* label = On<TextLabel>(path);
    // The first pass leaves the language at 3, so the second has to be set back for "Hello" to be
    // the expected starting text.
    SetLanguage(0);
    auto set = [&](bool on) {
      std::string(path) == "ByObject" ? translate->object().SetActive(on) : translate->SetEnabled(on);
    };
    set(false);
    // The change happens while the component is off. The label must keep its old text now and
    // catch up as soon as it is on again, without another language change or a step.
    SetLanguage(1);
    EXPECT_EQ(label->text, "Hello") << path;
    set(true);
    EXPECT_EQ(label->text, "Hallo") << path;
    SetLanguage(3);
    EXPECT_EQ(label->text, "Olá") << path;
  }
}

// ------------------------------------------------------------------ FixText

TEST_F(Localised, FixTextCopiesTheTextAndOpaqueColourEveryFrame) {
  // The source colour has alpha 0.1 while the copy is expected with alpha 1: red, green and blue
  // are taken over, transparency is not. The target label is found on a child object.
  ASSERT_EQ(Run(R"({"name": "Legacy", "components": [
      {"type": "Text", "fields": {"text": "Old words", "color": [0.2, 0.4, 0.6, 0.1]}}, {"type": "FixText"}],
     "children": [{"name": "Rich", "components": [{"type": "TextLabel"}]}]})"),
            std::vector<std::string>{});
  Step();
  auto* rich = On<TextLabel>("Legacy/Rich");
  EXPECT_EQ(rich->text, "Old words");
  EXPECT_EQ(rich->color, (Color{0.2f, 0.4f, 0.6f, 1.f}));
  // A change made after the first copy must arrive too, so copying once at the start would not be
  // enough.
  On<Text>("Legacy")->text = "New words";
  Step();
  EXPECT_EQ(rich->text, "New words");
}

TEST_F(Localised, FixTextWithoutATargetSaysSoOnce) {
  ASSERT_EQ(Run(R"({"name": "Legacy", "components": [{"type": "Text"}, {"type": "FixText"}]})"),
            std::vector<std::string>{});
  Step(5);
  EXPECT_EQ(Log::Count("'Legacy': FixText has no rich text label on it or below."), 1);
}

// ---------------------------------------------------------- ImageTranslator

TEST_F(Localised, ImageTranslatorPicksTheSpriteByLanguageNameAndKeepsItWhenThereIsNone) {
  // Sprites are matched by the name of the language, not by its index. French and Brazilian
  // Portuguese are left out on purpose, to see the previous sprite stay while a message is
  // written.
  ASSERT_EQ(Run(R"({"name": "Flag", "components": [{"type": "Image", "fields": {"sprite": "Flag/old"}},
      {"type": "ImageTranslator", "fields": {"_translatedImagesToSerialize": [
        {"language": "English", "sprite": "Flag/en"}, {"language": "German", "sprite": "Flag/de"}]}}]})"),
            std::vector<std::string>{});
  auto* image = On<Image>("Flag");
  EXPECT_EQ(image->sprite.get(), SpriteNamed("Flag/old"));  // nothing before the first tick
  Step();
  EXPECT_EQ(image->sprite.get(), SpriteNamed("Flag/en"));
  SetLanguage(1);
  EXPECT_EQ(image->sprite.get(), SpriteNamed("Flag/de"));
  SetLanguage(2);
  EXPECT_EQ(image->sprite.get(), SpriteNamed("Flag/de"));
  EXPECT_EQ(Log::Count("No French translation for this image!"), 1);
  SetLanguage(3);
  EXPECT_TRUE(Log::Contains("No Brazilian Portuguese translation for this image!"));
}

TEST_F(Localised, ImageTranslatorReportsAMissingLanguageAtItsFirstTickAndAListedTwice) {
  // English, the starting language, is not listed, so the first tick already has something to
  // report. German is listed twice with different sprites, which shows which entry is used.
  ASSERT_EQ(Run(R"({"name": "Flag", "components": [{"type": "Image", "fields": {"sprite": "Flag/old"}},
      {"type": "ImageTranslator", "fields": {"_translatedImagesToSerialize": [
        {"language": "German", "sprite": "Flag/de"}, {"language": "German", "sprite": "Flag/en"}]}}]})"),
            std::vector<std::string>{});
  Step();
  EXPECT_TRUE(Log::Contains("No English translation for this image!"));
  EXPECT_TRUE(Log::Contains("'Flag': ImageTranslator lists \"German\" twice; the first sprite is kept."));
  EXPECT_EQ(On<Image>("Flag")->sprite.get(), SpriteNamed("Flag/old"));
  SetLanguage(1);
  EXPECT_EQ(On<Image>("Flag")->sprite.get(), SpriteNamed("Flag/de"));
}

TEST_F(Localised, ImageTranslatorStopsListeningWhenDestroyed) {
  // The empty list makes any reaction visible: a listener still attached after destruction would
  // write the message for German.
  ASSERT_EQ(Run(R"({"name": "Flag", "components": [{"type": "Image"},
      {"type": "ImageTranslator", "fields": {"_translatedImagesToSerialize": []}}]})"),
            std::vector<std::string>{});
  Step();
  // The object is gone only after the following step, so the language must not change before it.
  engine().Destroy(engine().Find("Flag"));
  Step();
  SetLanguage(1);
  EXPECT_FALSE(Log::Contains("No German translation for this image!"));
}

// ------------------------------------------ SetSizeOfTextIfLanguageIsBrazil

TEST_F(Localised, OnlyBrazilianPortugueseSpelledExactlyGets55) {
  ASSERT_EQ(Run(R"({"name": "Label", "components": [{"type": "TextLabel"}, {"type": "SetSizeOfTextIfLanguageIsBrazil"}]})",
                R"(["English", "Brazilian Portuguese", "brazilian portuguese", "Portuguese", "Brazilian Portuguese "])"),
            std::vector<std::string>{});
  auto* label = On<TextLabel>("Label");
  EXPECT_EQ(label->fontSize, 70.f);  // at enable
  // Goes back to 0 and again to 1 at the end, so the size must change in both directions and not
  // only the first time.
  const std::pair<int, float> cases[] = {{1, 55.f}, {2, 70.f}, {3, 70.f}, {4, 70.f}, {0, 70.f}, {1, 55.f}};
  for (const auto& [language, size] : cases) {
    SetLanguage(language);
    EXPECT_EQ(label->fontSize, size) << framework::Options::Current().languageName();
  }
}

TEST_F(Localised, BrazilSizeFollowsOnlyWhileEnabledAndRefreshesOnEnable) {
  ASSERT_EQ(Run(R"({"name": "Label", "components": [{"type": "TextLabel"}, {"type": "SetSizeOfTextIfLanguageIsBrazil"}]})"),
            std::vector<std::string>{});
  auto* sizer = On<game::SetSizeOfTextIfLanguageIsBrazil>("Label");
  auto* label = On<TextLabel>("Label");
  sizer->SetEnabled(false);
  SetLanguage(3);
  EXPECT_EQ(label->fontSize, 70.f);
  sizer->SetEnabled(true);
  EXPECT_EQ(label->fontSize, 55.f);
}

// -------------------------------------------------------- TutorialLanguages

TEST_F(Localised, TutorialLanguagesActivatesTheCurrentLanguagesObjectOnEnable) {
  // The list goes by index, so the object for language 3 may be called "Brazil" although the
  // language has a longer name. Everything starts inactive, which lets the test choose the
  // language before the component is enabled.
  ASSERT_EQ(Run(R"({"name": "Tutorial", "active": false, "components": [{"type": "TutorialLanguages", "fields": {
        "_Languages": ["English", "German", "French", "Brazil"]}}]},
      {"name": "English", "active": false}, {"name": "German", "active": false},
      {"name": "French", "active": false}, {"name": "Brazil", "active": false})"),
            std::vector<std::string>{});
  SetLanguage(2);
  On<game::TutorialLanguages>("Tutorial")->object().SetActive(true);
  // Find passes over inactive objects, so a result other than null means that the object was
  // activated.
  EXPECT_TRUE(engine().Find("French") != nullptr);
  EXPECT_EQ(engine().Find("German"), nullptr);
  EXPECT_EQ(engine().Find("English"), nullptr);
}

TEST_F(Localised, TutorialLanguagesWithoutAnEntryForTheLanguageSaysSo) {
  ASSERT_EQ(Run(R"({"name": "Tutorial", "active": false, "components": [{"type": "TutorialLanguages", "fields": {
        "_Languages": ["English"]}}]}, {"name": "English", "active": false})"),
            std::vector<std::string>{});
  // Index 3 lies beyond the single entry; the component must write a message instead of reading
  // past its list.
  SetLanguage(3);
  On<game::TutorialLanguages>("Tutorial")->object().SetActive(true);
  EXPECT_TRUE(Log::Contains("'Tutorial': TutorialLanguages has no object for language 3 (it lists 1)."));
}

// --------------------------------------------------------- PresentationText

std::string PresentationScene(int t1, int t2, int t3, int t4) {
  // Builds five hidden, fully transparent labels. Each piece begins with a comma because it is
  // appended after the presentation object in the same JSON list.
  std::string labels;
  for (int i = 0; i < 5; ++i) {
    labels += R"(, {"name": "Label)" + std::to_string(i) + R"(", "components": [
      {"type": "Text", "enabled": false, "fields": {"text": "authored )" + std::to_string(i) + R"(", "color": [1, 1, 1, 0]}},
      {"type": "FadePresentationText"}]})";
  }
  return R"({"name": "Presentation", "components": [{"type": "PresentationText", "fields": {
      "_text": ["Label0", "Label1", "Label2", "Label3", "Label4"],
      "textTime1": )" + std::to_string(t1) + R"(, "textTime2": )" + std::to_string(t2) +
         R"(, "textTime3": )" + std::to_string(t3) + R"(, "textTime4": )" + std::to_string(t4) + "}}]}" + labels;
}

TEST_F(Localised, PresentationStepsFireInOrderOfTheirWaitsWhicheverFieldHoldsThem) {
  // The waits are 3, 1, 4 and 2 seconds. Sorted, they become the times of steps 0 to 3, so it
  // doesn't matter which field holds which wait.
  ASSERT_EQ(Run(PresentationScene(3, 1, 4, 2)), std::vector<std::string>{});
  auto* presentation = On<game::PresentationText>("Presentation");
  // One digit for each label, in order: "01001" means that labels 1 and 4 are visible and the
  // others hidden.
  auto shown = [&] {
    std::string s;
    for (int i = 0; i < 5; ++i) s += On<Text>(("Label" + std::to_string(i)).c_str())->enabled() ? '1' : '0';
    return s;
  };
  struct Expect {
    int frame;  // 60 frames a second
    int textVal;
    const char* shown;
  };
  const Expect expects[] = {
      // the waits count from the first tick, in frame 1
      {60, 0, "00000"},  {61, 1, "10000"},  // step 0 at 1 s, from textTime2
      {120, 1, "10000"}, {121, 2, "01001"}, // step 1 at 2 s (textTime4), with label 4
      {181, 3, "00101"},                    // step 2 at 3 s (textTime1)
      {241, 4, "00011"},                    // step 3 at 4 s (textTime3)
  };
  int frame = 0;
  for (const Expect& e : expects) {
    // The frame count only goes forward, so the expectations must stay in rising order.
    while (frame < e.frame) {
      Step();
      ++frame;
    }
    EXPECT_EQ(presentation->textVal, e.textVal) << "frame " << e.frame;
    EXPECT_EQ(shown(), e.shown) << "frame " << e.frame;
  }
  EXPECT_EQ(On<Text>("Label0")->text, "one");
  EXPECT_EQ(On<Text>("Label1")->text, "two");
  EXPECT_EQ(On<Text>("Label2")->text, "three");
  EXPECT_EQ(On<Text>("Label3")->text, "four");
  EXPECT_EQ(On<Text>("Label4")->text, "authored 4");
  Step(300);
  EXPECT_EQ(presentation->textVal, 4);  // each step fires once
}

TEST_F(Localised, PresentationTextsFollowTheLanguageAndAnUnknownStepDoesNothing) {
  // Waits of 100 seconds keep the timed steps out of the way, so only the direct calls to
  // ChangeText act.
  ASSERT_EQ(Run(PresentationScene(100, 100, 100, 100)), std::vector<std::string>{});
  auto* presentation = On<game::PresentationText>("Presentation");
  SetLanguage(1);
  presentation->ChangeText(0);
  EXPECT_EQ(On<Text>("Label0")->text, "eins");
  EXPECT_TRUE(On<Text>("Label0")->enabled());
  presentation->ChangeText(7);
  // The counter belongs to the timed steps: neither the direct step 0 nor the unknown step 7 moves
  // it.
  EXPECT_EQ(presentation->textVal, 0);
  Step(121);  // label 0 was told to fade out after 2 s
  EXPECT_TRUE(On<game::FadePresentationText>("Label0")->fade);
  EXPECT_FALSE(On<game::FadePresentationText>("Label1")->fade);
}

TEST_F(Localised, AMissingPresentationLabelWritesALineAndTheOtherStepsGoOn) {
  // Label 1 is listed as null and label 4 lies past the end of the list. Step 1 needs both and has
  // to report each of them, while still hiding label 0 and leaving its text from step 0 in place.
  ASSERT_EQ(Run(R"({"name": "Presentation", "components": [{"type": "PresentationText", "fields": {
      "_text": ["Label0", null], "textTime1": 0, "textTime2": 0}}]},
    {"name": "Label0", "components": [{"type": "Text", "enabled": false}, {"type": "FadePresentationText"}]})"),
            std::vector<std::string>{});
  Step(2);
  EXPECT_TRUE(On<Text>("Label0")->enabled() == false);  // step 1 hid it again
  EXPECT_TRUE(Log::Contains("'Presentation': PresentationText has no label 1."));
  EXPECT_TRUE(Log::Contains("'Presentation': PresentationText has no label 4."));
  EXPECT_EQ(On<Text>("Label0")->text, "one");
}

// ----------------------------------------------------- FadePresentationText

class PresentationFade : public Localised {
 protected:
  // A fatal failure here keeps the test body from running, so the two pointers below are not used
  // after a failed load.
  void SetUp() override {
    ASSERT_EQ(Run(R"({"name": "Label", "components": [
        {"type": "Text", "fields": {"color": [1, 1, 1, 0]}}, {"type": "FadePresentationText"}]})"),
              std::vector<std::string>{});
    label = On<Text>("Label");
    fader = On<game::FadePresentationText>("Label");
  }
  Text* label = nullptr;
  game::FadePresentationText* fader = nullptr;
};

TEST_F(PresentationFade, FadesInForASecondStaysThenFadesOutOnceTheWaitIsOver) {
  // Starts the fade by method name with a JSON number, where the next test calls the method
  // directly.
  EXPECT_TRUE(label->object().SendMessage("CallingDrFade", {Json(2.0)}));
  struct Expect {
    int frame;
    float alpha;
  };
  // Alpha rises by 1 per second up to frame 60, rests until the 2 s wait ends at frame 120, then
  // falls at the same rate: 0.5 at frame 150 and 0 at 180. Frame 240 shows that it stops at 0. The
  // tolerance of 0.02 is little more than one frame's change of 1/60.
  const Expect expects[] = {{30, 0.5f}, {60, 1.f}, {119, 1.f}, {150, 0.5f}, {180, 0.f}, {240, 0.f}};
  int frame = 0;
  for (const Expect& e : expects) {
    while (frame < e.frame) {
      Step();
      ++frame;
    }
    EXPECT_NEAR(label->color.a, e.alpha, 0.02f) << "frame " << e.frame;
  }
  EXPECT_TRUE(fader->fade);
}

TEST_F(PresentationFade, AHiddenLabelStopsFadingInAndStillFadesOut) {
  fader->CallingDrFade(2.f);
  Step(30);
  // Hidden halfway through the fade-in, at an alpha of about 0.5. The next 60 frames reach frame
  // 90, still inside the wait, so alpha must stand still and the fade-out must not have begun.
  label->SetEnabled(false);
  const float reached = label->color.a;
  Step(60);
  EXPECT_EQ(label->color.a, reached);
  EXPECT_FALSE(fader->fade);
  // Reaches frame 130, about ten frames into the fade-out, so alpha has dropped but the fade is
  // not over. The wait therefore runs on while the label is hidden.
  Step(40);  // past the 2 s wait
  EXPECT_TRUE(fader->fade);
  EXPECT_LT(label->color.a, reached);
  Step(60);
  EXPECT_EQ(label->color.a, 0.f);
}

}  // namespace
