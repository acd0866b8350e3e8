// The demo's settings menu template: every slider and toggle loads, copies
// again cleanly, and its buttons reach the widgets.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/engine/core/log.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/options.h"
#include "platform/framework/runtime.h"
#include "src/persistence/preference_store.h"
#include "src/persistence/settings_sliders.h"
#include "src/persistence/settings_toggles.h"
#include "tests/support/temp_game.h"

using namespace engine;
using game::PreferenceKeys;
using game::PreferenceStore;

namespace {

// ---------------------------------------------------------- the demo's menu

std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(VQ_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A game made of the demo's language data, its menu templates and one scene
// that places the settings menu.
class SettingsDemoMenu : public ::testing::Test {
 protected:
  // Runs before each test and builds a whole game on disk. The order matters: clips, pictures,
  // templates and the scene must all be written before Start is given the game file that names
  // them.
  void SetUp() override {
    // With skip_existing, a file already in the game's folder under the same name is kept, where a
    // plain copy would throw.
    std::filesystem::copy(std::string(VQ_SOURCE_DIR) + "/scenes/demo/sounds", game.root / "sounds",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);  // its clips
    std::filesystem::copy(std::string(VQ_SOURCE_DIR) + "/scenes/demo/art", game.root / "art",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);  // its pictures
    game.Write("templates/settings_menu.json", ReadSource("scenes/demo/templates/settings_menu.json"));
    game.Write("templates/language_menu.json", ReadSource("scenes/demo/templates/language_menu.json"));
    // The demo game's languages, speech lines and assets, around a scene of our own.
    nlohmann::json file = nlohmann::json::parse(ReadSource("scenes/demo/game.json"), nullptr, true, true);
    // The scene list is replaced just below, so a start scene kept from the demo's file could name
    // a scene that is no longer listed.
    file.erase("startScene");
    file["scenes"] = {"menus.scene.json"};
    // This assignment replaces the whole list of globals, so only these six ids are declared;
    // anything else in the menu that needs a global must be added here.
    file["globals"] = nlohmann::json::parse(R"([
      {"id": 84, "type": "int", "value": 3}, {"id": 85, "type": "bool", "value": true},
      {"id": 93, "type": "text"}, {"id": 94, "type": "text"}, {"id": 95, "type": "text"}, {"id": 96, "type": "text"}])");
    file["templates"] = {{"SettingsMenu", "templates/settings_menu.json"}, {"FirstLaunch", "templates/language_menu.json"}};
    game.Write("menus.scene.json", R"({"scene": "Menus", "objects": [
      {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
      {"template": "SettingsMenu"}]})");
    // Write's result goes straight to Start, so the game file is the last one written. The parse
    // above skips comments, and dump therefore writes plain JSON without them.
    game.Start(game.Write("game.json", file.dump(2)));
  }
  // Valid only after SetUp has started the game, because it dereferences the runtime.
  Engine& E() { return game.runtime->engine(); }
  template <class T>
  static bool Holds(const SceneObject* root) {
    // The element type of the vector selects which components are collected. The answer is only
    // whether there is at least one, so duplicates go unnoticed here.
    std::vector<T*> found;
    root->GetComponentsInChildren(found, true);
    return !found.empty();
  }
  // Keeps the texts of error entries only, so warnings do not fail a test. Callers compare the
  // list with an empty one, which makes a failure print the messages themselves.
  std::vector<std::string> Errors() {
    std::vector<std::string> out;
    for (const auto& l : Log::Entries())
      if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
  }

  testing_support::TempGame game;
};

TEST_F(SettingsDemoMenu, LoadsWithEveryWidgetAndCopiesAgainCleanly) {
  // The log is read after stepping, so errors raised in the first frames count as well as those
  // from loading.
  game.Step(2);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  SceneObject* menu = E().Find("SettingsMenu");
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(Holds<game::Slider_Alternatives>(menu));
  EXPECT_TRUE(Holds<game::Slider_Resolution>(menu));
  EXPECT_TRUE(Holds<game::Slider_Bar>(menu));
  EXPECT_TRUE(Holds<game::Slider_Images>(menu));
  EXPECT_TRUE(Holds<game::Slider_Languages>(menu));
  EXPECT_TRUE(Holds<game::VolumeSliders>(menu));
  EXPECT_TRUE(Holds<game::Toggle_Fullscreen>(menu));
  EXPECT_TRUE(Holds<game::Toggle_VSync>(menu));
  EXPECT_TRUE(Holds<game::Toggle_Generic>(menu));
  EXPECT_TRUE(Holds<game::Toggle_Subtitles>(menu));
  EXPECT_TRUE(Holds<game::TogglePostFX>(menu));

  // This fetches the template asset, not the menu already placed in the scene, so the copy below
  // is a second menu beside the first.
  const auto* source = E().FindAsset<Template>("SettingsMenu");
  ASSERT_NE(source, nullptr);
  SceneObject* copy = E().Instantiate(*source);
  ASSERT_NE(copy, nullptr);
  game.Step(2);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  std::vector<game::TogglePostFX*> toggles;
  copy->GetComponentsInChildren(toggles, true);
  // An assertion rather than an expectation, because the next line indexes the first element. It
  // also requires exactly one such toggle in the copy, which Holds could not tell.
  ASSERT_EQ(toggles.size(), 1u);
  EXPECT_FALSE(toggles[0]->_profiles.empty());
}

TEST_F(SettingsDemoMenu, ItsButtonsReachTheWidgets) {
  game.Step();
  // An ASSERT inside the lambda returns from the lambda only: a missing object or button is
  // reported with its path, and the test then carries on with the next click.
  auto click = [&](const char* path) {
    SceneObject* o = E().Find(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_NE(o->GetComponent<Button>(), nullptr) << path;
    EXPECT_TRUE(o->GetComponent<Button>()->Click()) << path;
  };
  const int languages = framework::Languages::Current().Count();
  // One click on Next is expected to give language 1, so there must be other languages to move to.
  ASSERT_GE(languages, 3);
  click("SettingsMenu/Language/Next");
  EXPECT_EQ(framework::Options::Current().language(), 1);
  click("SettingsMenu/Volumes/Music/Minus");
  // Checked only as below full volume, so the size of one step can change without breaking the
  // test.
  EXPECT_LT(framework::Options::Current().musicVolume(), 1.f);
  // The value before the click is kept and compared afterwards, so the test holds whichever way
  // the option starts.
  const bool subtitles = framework::Options::Current().subtitles();
  click("SettingsMenu/Subtitles/Button");
  EXPECT_NE(framework::Options::Current().subtitles(), subtitles);
  // Read from the stored preference, so the click must reach the store and not just change the
  // widget.
  const int postfx = PreferenceStore::GetInt(PreferenceKeys::POSTFX_ENABLED);
  click("SettingsMenu/PostFX/Button");
  EXPECT_NE(PreferenceStore::GetInt(PreferenceKeys::POSTFX_ENABLED), postfx);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

}  // namespace
