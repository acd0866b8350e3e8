/*
 * Checks that the language menu appears until a language has been chosen, and that text sizes
 * follow the language from then on. The launch tests start a temporary game several times over one
 * data directory, so the preferences written by one run decide what the next one shows. The demo
 * tests run the same path through the real template, from picking a language to the welcome text.
 * The font tests need no game files: they build labels in a bare runtime, switch the language and
 * step frames to watch sizes change and zooms advance.
 */
#include "src/shell/language_choice.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/options.h"
#include "platform/framework/runtime.h"
#include "src/persistence/preference_store.h"
#include "tests/support/temp_game.h"

using namespace engine;
using game::PreferenceKeys;
using game::PreferenceStore;

namespace {

// One frame at 60 a second, so that 60 steps make the one second a full zoom takes.
constexpr double kFrame = 1.0 / 60.0;

// ------------------------------------------------------- LanguageSelectMenu

const char* kTitleScene = R"({"scene": "Title", "objects": [
  {"name": "LanguageMenu", "components": [{"type": "LanguageSelectMenu", "fields": {"_nextMenu": "MainMenu"}}]},
  {"name": "MainMenu", "active": false}
]})";

// Keeps one temporary game for the whole test. Launching again starts a new run over the same data
// directory, as a player's next start would.
class LanguageChoice : public ::testing::Test {
 protected:
  // Includes the first step, because the menu decides in its first tick whether to show itself.
  // Pointers to objects of an earlier launch are not valid afterwards.
  void Launch(const char* scene = kTitleScene) {
    game.Write("title.scene.json", scene);
    game.Start(game.Write("game.json", R"({"scenes": ["title.scene.json"]})"));
    game.Step();
  }
  // Walks the objects, inactive ones included, and keeps the first whose path matches. Returns
  // null when there is none.
  SceneObject* Object(const std::string& path) {
    SceneObject* found = nullptr;
    game.runtime->engine().ForEachObject([&](SceneObject& o) {
      if (!found && o.Path() == path) found = &o;
    });
    return found;
  }
  // False for an object that does not exist as well as for one hidden by itself or by a parent.
  bool Shown(const std::string& path) { return Object(path) && Object(path)->activeInHierarchy(); }
  // A key that was never written reads as 0. Where "never written" has to be told from a stored 0,
  // the tests ask HasKey.
  static int Pref(const char* key) { return PreferenceStore::GetInt(key); }

  testing_support::TempGame game;
};

TEST_F(LanguageChoice, FreshInstallShowsTheMenuWritesTheDefaultsAndMarksTheLaunchWhenLeft) {
  // Does what Launch does but leaves out the step, so the preferences can be read before the menu
  // has run.
  game.Write("title.scene.json", kTitleScene);
  game.Start(game.Write("game.json", R"({"scenes": ["title.scene.json"]})"));
  EXPECT_EQ(Pref(PreferenceKeys::POSTFX_ENABLED), 0);  // nothing before the menu's first tick
  EXPECT_EQ(Pref(PreferenceKeys::VSYNC_ENABLED), 0);
  game.Step();
  EXPECT_TRUE(Shown("LanguageMenu"));
  EXPECT_FALSE(Shown("MainMenu"));
  EXPECT_EQ(Pref(PreferenceKeys::POSTFX_ENABLED), 1);
  EXPECT_EQ(Pref(PreferenceKeys::VSYNC_ENABLED), 1);
  // Showing the menu does not count as a launch yet; that mark waits until the menu is left.
  EXPECT_FALSE(PreferenceStore::HasKey(PreferenceKeys::HAS_LAUNCHED_BEFORE));

  // Switching the menu off is what records the launch, inside this call and without a step.
  Object("LanguageMenu")->SetActive(false);  // the player has chosen
  EXPECT_EQ(Pref(PreferenceKeys::HAS_LAUNCHED_BEFORE), 1);

  Launch();  // the next start, same data directory
  EXPECT_FALSE(Shown("LanguageMenu"));
  EXPECT_TRUE(Shown("MainMenu"));
  EXPECT_EQ(Pref(PreferenceKeys::HAS_LAUNCHED_BEFORE), 1);
}

TEST_F(LanguageChoice, QuittingWhileTheMenuIsUpBringsItBackAtTheNextLaunch) {
  struct Case {
    const char* how;
    bool disableAfterQuit;  // a shutdown that switches the menu off, or a run that simply ends
  };
  // In both cases no language was chosen, so the launch must not be recorded and the menu has to
  // return.
  for (const Case c : {Case{"quit, then the menu goes", true}, Case{"the run ends", false}}) {
    Launch();
    if (c.disableAfterQuit) {
      // Quit has to come before the menu is switched off. It sets applicationIsQuitting, which
      // keeps the disabling that follows from being taken for a choice; in the opposite order
      // HAS_LAUNCHED_BEFORE would be written.
      game.runtime->engine().Quit();
      Object("LanguageMenu")->SetActive(false);
      EXPECT_TRUE(Object("LanguageMenu")->GetComponent<game::LanguageSelectMenu>()->applicationIsQuitting) << c.how;
    }
    game.Stop();
    Launch();
    EXPECT_TRUE(Shown("LanguageMenu")) << c.how;
    EXPECT_FALSE(Shown("MainMenu")) << c.how;
    EXPECT_FALSE(PreferenceStore::HasKey(PreferenceKeys::HAS_LAUNCHED_BEFORE)) << c.how;
    EXPECT_EQ(Pref(PreferenceKeys::POSTFX_ENABLED), 1) << c.how;
    game.Stop();
    // Empties the preferences so the second case begins as a fresh install too. The game is
    // stopped first, so no running game is using the directory while it is removed.
    std::filesystem::remove_all(game.dataDir);
    std::filesystem::create_directories(game.dataDir);
  }
}

TEST_F(LanguageChoice, TheDefaultsAreWrittenOnlyOnTheFirstLaunch) {
  Launch();
  // Records the launch before the two settings are changed. Without it, the next start would count
  // as the first again and write both defaults back to 1.
  Object("LanguageMenu")->SetActive(false);
  PreferenceStore::SetInt(PreferenceKeys::POSTFX_ENABLED, 0);  // the player turned them off later
  PreferenceStore::SetInt(PreferenceKeys::VSYNC_ENABLED, 0);
  Launch();
  EXPECT_EQ(Pref(PreferenceKeys::POSTFX_ENABLED), 0);
  EXPECT_EQ(Pref(PreferenceKeys::VSYNC_ENABLED), 0);
}

TEST_F(LanguageChoice, ALaterLaunchWithoutANextMenuSaysSoAndStillHidesTheMenu) {
  const char* scene = R"({"scene": "Title", "objects": [{"name": "LanguageMenu", "components": [{"type": "LanguageSelectMenu"}]}]})";
  // The first launch gets by without a next menu, because the language menu itself stays on
  // screen. The second has to move on to one, and there the missing field is reported.
  Launch(scene);
  Object("LanguageMenu")->SetActive(false);
  Launch(scene);
  EXPECT_TRUE(Log::Contains("'LanguageMenu': LanguageSelectMenu has no next menu (_nextMenu)."));
  EXPECT_FALSE(Shown("LanguageMenu"));
}

// ------------------------------------------------ the demo's first launch

std::string ReadSource(const std::string& relative) {
  // A file that cannot be opened gives an empty string, not an error. For the game's JSON that
  // ends in a parse exception.
  std::ifstream in(std::string(VQ_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The demo's language data and first-launch template, placed in one scene.
class LanguageDemoMenu : public LanguageChoice {
 protected:
  // Starts the demo's real data around a single scene. It is called twice in one test, so copying
  // skips files that exist; without that option the second copy would fail on them.
  void LaunchDemo() {
    std::filesystem::copy(std::string(VQ_SOURCE_DIR) + "/scenes/demo/sounds", game.root / "sounds",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);  // its clips
    std::filesystem::copy(std::string(VQ_SOURCE_DIR) + "/scenes/demo/art", game.root / "art",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);  // its pictures
    game.Write("templates/language_menu.json", ReadSource("scenes/demo/templates/language_menu.json"));
    // The demo game's languages, speech lines and assets, around a scene of our own.
    nlohmann::json file = nlohmann::json::parse(ReadSource("scenes/demo/game.json"), nullptr, true, true);
    // The scene list is replaced in the next line, so a start scene named by the demo would no
    // longer be in it.
    file.erase("startScene");
    file["scenes"] = {"title.scene.json"};
    // Just the four texts of the welcome are kept. Language 0 uses the value itself and the
    // translations begin with language 1, so the third entry belongs to language 3, Brazilian
    // Portuguese.
    file["globals"] = nlohmann::json::parse(R"([
      {"id": 93, "type": "text", "value": "A town by the sea.", "translations": ["", "", "Uma cidade à beira-mar."]},
      {"id": 94, "type": "text"}, {"id": 95, "type": "text"}, {"id": 96, "type": "text"}])");
    file["templates"] = {{"FirstLaunch", "templates/language_menu.json"}};
    game.Write("title.scene.json", R"({"scene": "Title", "objects": [
      {"name": "EventSystem", "components": [{"type": "EventSystem"}]}, {"template": "FirstLaunch"}]})");
    game.Start(game.Write("game.json", file.dump(2)));
    game.Step();
  }
  // Clicks without stepping a frame, so the checks after it see what the click does directly.
  void Click(const std::string& path) {
    SceneObject* o = Object(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_NE(o->GetComponent<Button>(), nullptr) << path;
    EXPECT_TRUE(o->GetComponent<Button>()->Click()) << path;
  }
  // Finds a component by its object's path, or null if either is missing. The callers use the
  // result without a check, so a wrong path in them crashes the test.
  template <class T>
  T* On(const std::string& path) {
    SceneObject* o = Object(path);
    return o ? o->GetComponent<T>() : nullptr;
  }
  // The tests compare this pointer with the one from Asset, so the flag has to be the very sprite
  // the game loaded and not one that looks alike.
  Sprite* Flag() { return On<Image>("FirstLaunch/LanguageSelect/Flag")->sprite.get(); }
  Sprite* Asset(const char* name) { return game.runtime->engine().FindAsset<Sprite>(name); }
};

TEST_F(LanguageDemoMenu, FirstLaunchPicksALanguageLeavesForTheWelcomeAndIsSkippedNextTime) {
  LaunchDemo();
  EXPECT_TRUE(Shown("FirstLaunch/LanguageSelect"));
  EXPECT_FALSE(Shown("FirstLaunch/Welcome"));
  // The clicks below change these labels in place, so the pointers stay usable until the second
  // LaunchDemo.
  auto* prompt = On<TextLabel>("FirstLaunch/LanguageSelect/Prompt");
  auto* value = On<TextLabel>("FirstLaunch/LanguageSelect/Language/Value");
  EXPECT_EQ(prompt->text, "Choose your language");
  EXPECT_EQ(prompt->fontSize, 60.f);
  EXPECT_EQ(value->text, "English");
  EXPECT_EQ(Flag(), Asset("Flags/English"));

  // One click changes the prompt, the language's name, both font sizes and the flag together, with
  // no frame in between.
  Click("FirstLaunch/LanguageSelect/Language/Next");
  EXPECT_EQ(prompt->text, "Wähle deine Sprache");
  EXPECT_EQ(prompt->fontSize, 54.f);
  EXPECT_EQ(value->text, "Deutsch");
  EXPECT_EQ(value->fontSize, 70.f);
  EXPECT_EQ(Flag(), Asset("Flags/German"));
  // The first click goes from German back to English, the second from English past the start of
  // the list to its last language.
  Click("FirstLaunch/LanguageSelect/Language/Previous");
  Click("FirstLaunch/LanguageSelect/Language/Previous");  // wraps to the last
  EXPECT_EQ(value->text, "Brazilian Portuguese");
  EXPECT_EQ(value->fontSize, 55.f);

  Click("FirstLaunch/LanguageSelect/Continue");
  EXPECT_FALSE(Shown("FirstLaunch/LanguageSelect"));
  EXPECT_TRUE(Shown("FirstLaunch/Welcome"));
  EXPECT_EQ(Pref(PreferenceKeys::HAS_LAUNCHED_BEFORE), 1);
  // 70 frames are about 1.17 seconds, a little past the second after which the line appears.
  game.Step(70);  // the welcome's first line after a second
  auto* line = On<Text>("FirstLaunch/Welcome/Line0");
  EXPECT_TRUE(line->enabled());
  // The line is read from global 93 in the chosen language, so this also proves that the choice
  // reached the framework and not just the menu's labels.
  EXPECT_EQ(line->text, "Uma cidade à beira-mar.");

  // The same data directory again: both the launch mark and the chosen language have to come from
  // what the first run stored.
  LaunchDemo();
  EXPECT_FALSE(Shown("FirstLaunch/LanguageSelect"));
  EXPECT_TRUE(Shown("FirstLaunch/Welcome"));
  EXPECT_EQ(framework::Options::Current().language(), 3);  // the framework kept the choice
  std::vector<std::string> errors;
  for (const auto& l : Log::Entries())
    if (l.level == LogLevel::Error) errors.push_back(l.text);
  EXPECT_EQ(errors, std::vector<std::string>{});
}

// ----------------------------------------------------------- FontSizeSetter

const std::vector<std::string> kLanguages = {"English", "Russian", "German", "French",
                                             "Brazilian Portuguese", "Japanese", "Spanish"};

// Works with a runtime that loads no game, so the language names have to be given by hand before a
// setter looks up its sizes.
class FontSizes : public ::testing::Test {
 protected:
  void SetUp() override { framework::Languages::Current().SetNames(kLanguages); }
  Engine& E() { return runtime.engine(); }
  // A label with a setter (and a zoomer, when asked), created once the fields are set.
  TextLabel* Label(const char* name, std::vector<game::LanguageFontSizes> sizes, float labelSize = 36.f,
                   game::FontZoomer** zoomer = nullptr, bool withSetter = true) {
    SceneObject* o = E().CreateObject(name);
    // The object stays off while it is put together. The components read their fields on being
    // enabled, so switching it on earlier would make them start with their defaults.
    o->SetActive(false);
    auto* label = o->AddComponent<TextLabel>();
    label->fontSize = labelSize;
    if (withSetter) o->AddComponent<game::FontSizeSetter>()->_languageFontSizes = std::move(sizes);
    // The pointer is handed out through `zoomer`, as the function already returns the label.
    if (zoomer) *zoomer = o->AddComponent<game::FontZoomer>();
    o->SetActive(true);
    return label;
  }
  // Entry i: size 40 + i, zoomed 50 + i.
  static std::vector<game::LanguageFontSizes> Graded() {
    std::vector<game::LanguageFontSizes> sizes;
    // Different numbers for each language make a wrong index visible: language 5 must give 45 and
    // 55.
    for (int i = 0; i < int(kLanguages.size()); ++i) sizes.push_back({kLanguages[size_t(i)], 40 + i, 50 + i});
    return sizes;
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime.Step(kFrame);
  }
  static void SetLanguage(int index) { framework::Options::Current().SetLanguage(index); }

  framework::Runtime runtime;
};

TEST_F(FontSizes, TheDefaultListNamesTheSevenLanguagesAt48And60) {
  const auto sizes = game::FontSizeSetter::DefaultSizes();
  ASSERT_EQ(sizes.size(), kLanguages.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_EQ(sizes[i].language(), kLanguages[i]);
    EXPECT_EQ(sizes[i].fontSize(), 48);
    EXPECT_EQ(sizes[i].fontZoomedSize(), 60);
  }
  // A setter that is given no list starts with the default one, so its field is already filled
  // after construction.
  EXPECT_EQ(game::FontSizeSetter()._languageFontSizes.size(), 7u);
}

TEST_F(FontSizes, SwitchingToLanguage5SetsEveryLabelToTheSixthEntryAtOnce) {
  TextLabel* graded = Label("Graded", Graded());
  TextLabel* plain = Label("Plain", game::FontSizeSetter::DefaultSizes());
  // The label was made with size 36. Being enabled was enough for the setter to replace it with
  // the size of language 0.
  EXPECT_EQ(graded->fontSize, 40.f);
  EXPECT_EQ(plain->fontSize, 48.f);
  SetLanguage(5);
  EXPECT_EQ(graded->fontSize, 45.f);
  EXPECT_EQ(plain->fontSize, 48.f);
  auto* setter = graded->object().GetComponent<game::FontSizeSetter>();
  EXPECT_EQ(setter->currentFontSize(), 45);
  EXPECT_EQ(setter->currentFontSizeZoomed(), 55);
}

TEST_F(FontSizes, ASwitchedOffSetterMissesChangesAndCatchesUpWhenSwitchedOn) {
  TextLabel* label = Label("Graded", Graded());
  auto* setter = label->object().GetComponent<game::FontSizeSetter>();
  // While off, the setter does not hear of the change to language 3. Switching it on makes it read
  // the current language, so the label goes from 40 to 43.
  setter->SetEnabled(false);
  SetLanguage(3);
  EXPECT_EQ(label->fontSize, 40.f);
  setter->SetEnabled(true);
  EXPECT_EQ(label->fontSize, 43.f);
}

TEST_F(FontSizes, ALanguageTheListLacksWritesALineAndKeepsTheSize) {
  TextLabel* label = Label("Short", {{"English", 30, 40}, {"Russian", 31, 41}});
  // The list has entries for languages 0 and 1, so 4 is past its end. The size stays at the last
  // one that was set, 30, and the message gives both numbers.
  SetLanguage(4);
  EXPECT_EQ(label->fontSize, 30.f);
  EXPECT_TRUE(Log::Contains("'Short': FontSizeSetter has no font sizes for language 4 (it lists 2)."));
}

// --------------------------------------------------------------- FontZoomer

TEST_F(FontSizes, ZoomerWithoutASetterZoomsFromTheLabelsSizeInOneSecond) {
  game::FontZoomer* zoomer = nullptr;
  SceneObject* o = E().CreateObject("Caption");
  o->SetActive(false);
  TextLabel* label = o->AddComponent<TextLabel>();
  label->fontSize = 30.f;
  zoomer = o->AddComponent<game::FontZoomer>();
  zoomer->_zoomedSize = 50.f;
  o->SetActive(true);
  // With no setter on the object, the label's own size at the moment of enabling becomes the size
  // to return to.
  EXPECT_EQ(zoomer->_originalSize, 30.f);
  Step();  // so that the step taken inside the call has a frame's delta
  zoomer->Zoom(true);
  EXPECT_TRUE(zoomer->_isZoomed);
  // From 30 to 50 in 60 frames is a third of a point per frame. The call itself took the first
  // step, so 29 more make 30 and the label stands halfway at 40. The 31 after that are one more
  // than needed to reach 50.
  Step(29);
  EXPECT_NEAR(label->fontSize, 40.f, 0.01f);
  Step(31);
  EXPECT_EQ(label->fontSize, 50.f);
}

TEST_F(FontSizes, ZoomReversedHalfwayShrinksBackFromWhereItIsInHalfASecond) {
  game::FontZoomer* zoomer = nullptr;
  TextLabel* label = Label("Caption", game::FontSizeSetter::DefaultSizes(), 36.f, &zoomer);
  ASSERT_EQ(label->fontSize, 48.f);
  ASSERT_EQ(zoomer->_zoomedSize, 60.f);
  Step();
  zoomer->Zoom(true);
  // From 48 to 60 is 12 points a second, or 0.2 a frame, so 30 steps bring the label to 54.
  Step(29);  // with the step taken at the call: half a second
  const float half = label->fontSize;
  EXPECT_NEAR(half, 54.f, 0.01f);
  zoomer->Zoom(false);
  EXPECT_FALSE(zoomer->_isZoomed);
  float previous = half;
  int frames = 0;
  // The limit of 120 frames ends the loop if the label never gets back to 48, so a broken zoom
  // fails the test and does not hang it.
  while (label->fontSize > 48.f && frames < 120) {
    Step();
    ++frames;
    EXPECT_LE(label->fontSize, previous);  // never back up towards the zoomed size
    previous = label->fontSize;
  }
  EXPECT_EQ(label->fontSize, 48.f);
  // The 6 points back at 0.2 a frame take 30 steps, one of them inside the Zoom call, so about 29
  // are counted here. The range allows one frame of rounding either way.
  EXPECT_GE(frames, 28);
  EXPECT_LE(frames, 30);
}

TEST_F(FontSizes, ZoomerTakesItsSizesFromTheLanguageAndFollowsIt) {
  game::FontZoomer* zoomer = nullptr;
  TextLabel* label = Label("Caption", Graded(), 36.f, &zoomer);
  // When a setter is present, both zoom sizes come from its entry for the current language, not
  // from the label's 36.
  EXPECT_EQ(zoomer->_originalSize, 40.f);
  EXPECT_EQ(zoomer->_zoomedSize, 50.f);
  zoomer->Zoom(true);
  // Ten frames more than a whole zoom takes, so the label is at rest on its target before the
  // language changes.
  Step(70);
  EXPECT_EQ(label->fontSize, 50.f);
  SetLanguage(2);
  EXPECT_EQ(label->fontSize, 52.f);  // zoomed stays zoomed, at the new language's size
  zoomer->Zoom(false);
  Step(70);
  EXPECT_EQ(label->fontSize, 42.f);
  // The same rule while unzoomed: the label jumps straight to the normal size of language 6, which
  // is 46.
  SetLanguage(6);
  EXPECT_EQ(label->fontSize, 46.f);
}

TEST_F(FontSizes, SwitchingTheZoomerOffPutsTheLabelBackUnzoomedForGood) {
  struct Case {
    const char* how;
    bool wholeObject;
  };
  // Switching off the component alone and switching off the whole object have to end the zoom in
  // the same way.
  for (const Case c : {Case{"component off", false}, Case{"object off", true}}) {
    game::FontZoomer* zoomer = nullptr;
    TextLabel* label = Label(c.how, game::FontSizeSetter::DefaultSizes(), 36.f, &zoomer);
    zoomer->Zoom(true);
    // About a third of the way: at 0.2 a frame the label is near 52, neither at its normal size
    // nor at 60.
    Step(20);
    ASSERT_GT(label->fontSize, 48.f);
    if (c.wholeObject)
      label->object().SetActive(false);
    else
      zoomer->SetEnabled(false);
    // The size goes back within the call that switches the zoomer off, with no frame stepped and
    // no gradual shrinking.
    EXPECT_EQ(label->fontSize, 48.f) << c.how;
    EXPECT_FALSE(zoomer->_isZoomed) << c.how;
    // Long enough for the interrupted zoom to have finished, if it were still running.
    Step(60);
    EXPECT_EQ(label->fontSize, 48.f) << c.how;  // the zoom does not carry on
  }
}

TEST_F(FontSizes, ZoomerWithoutALabelSaysSoAndIgnoresZooms) {
  SceneObject* o = E().CreateObject("Bare");
  // The object is active, so the zoomer is enabled as it is added and reports the missing label
  // right there.
  auto* zoomer = o->AddComponent<game::FontZoomer>();
  EXPECT_TRUE(Log::Contains("'Bare': FontZoomer has no text label."));
  zoomer->Zoom(true);
  Step(5);
  // Neither the Zoom call nor the five frames may repeat the message.
  EXPECT_EQ(Log::Count("'Bare': FontZoomer has no text label."), 1);
}

}  // namespace
