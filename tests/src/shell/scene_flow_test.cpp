// Scene changes: the loading scenes, the scene loader and the scene select.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/options.h"
#include "platform/framework/scene_changer.h"
#include "src/shell/scene_flow.h"
#include "tests/src/shell/startup_fixture.h"

namespace {

using namespace startup_testing;

// ---------------------------------------------------------- scene changes

const std::map<std::string, std::string> kFlowScenes = {
    {"mainmenu.json", Scene("Mainmenu", R"({"name": "Logic", "components": [{"type": "ThePathLogic"}, {"type": "ScreneLoader"}]})")},
    {"walkway.json", Scene("Walkway")},
    {"loading.json", Scene("LoadingScene")},
    {"white.json", Scene("WhiteLoadingScene")},
};

TEST_F(Startup, TheWhiteLoadingSceneShowsUntilItIsSetBack) {
  StartGame(kFlowScenes, "Mainmenu");
  // Looks the component up on every call, because each scene change replaces the objects. The
  // Logic of the first Mainmenu is gone by the time the default is set back, so a pointer kept
  // from the start would dangle.
  auto logic = [this] { return Find("Logic")->GetComponent<game::ThePathLogic>(); };
  // Clears the record first, so the returned list holds just the scenes of this change, in load
  // order. Settle has to run before the list is read, since the loading scene and the target both
  // load after the request.
  auto change = [this](const char* scene) {
    loaded.clear();
    framework::SceneChanger::Current().ChangeScene(scene);
    Settle();
    return loaded;
  };
  ASSERT_TRUE(logic()->Call("ChangeLoadingScene"));
  EXPECT_EQ(framework::Settings::Current().loadingScene, "WhiteLoadingScene");
  EXPECT_EQ(change("Walkway"), (std::vector<std::string>{"WhiteLoadingScene", "Walkway"}));
  EXPECT_EQ(change("Mainmenu"), (std::vector<std::string>{"WhiteLoadingScene", "Mainmenu"}));
  // Works only from Mainmenu, as Walkway has no Logic object. That is why the change before this
  // one goes back there.
  ASSERT_TRUE(logic()->Call("ChangeLoadingSceneToDefault"));
  EXPECT_EQ(change("Walkway"), (std::vector<std::string>{"LoadingScene", "Walkway"}));
}

TEST_F(Startup, ScreneLoaderGoesStraightThroughTheEngine) {
  StartGame(kFlowScenes, "Mainmenu");
  ASSERT_TRUE(Find("Logic")->GetComponent<game::ScreneLoader>()->Call("LoadScene", {"Walkway"}));
  Settle();
  // One entry means that no loading scene came in between. The start scene is not listed either,
  // because StartGame subscribes after the game has started.
  EXPECT_EQ(loaded, std::vector<std::string>{"Walkway"});
}

class SceneSelector : public Startup {
 protected:
  // Starts the game in the selector scene with the dropdown already on option `chosen`: 0 is
  // Walkway, 1 is WhiteLoadingScene.
  void StartSelector(int chosen) {
    std::map<std::string, std::string> scenes = kFlowScenes;
    scenes["select.json"] = Scene("_SceneSelect", R"(
      {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
      {"name": "Selector", "components": [{"type": "SceneSelect", "fields": {
          "_button": "Go", "_mainMenuButton": "Home", "_loadingText": "Loading",
          "_sceneNameToScene": [{"name": "Walk", "sceneField": {"m_SceneAsset": "", "m_SceneName": "Walkway"}}]}}],
       "children": [{"name": "Scenes", "components": [{"type": "Dropdown", "fields": {
           "options": ["Walkway", "WhiteLoadingScene"], "value": )" + std::to_string(chosen) + R"(,
           "captionText": "Selector/Scenes/Label"}}],
         "children": [{"name": "Label", "components": [{"type": "Text"}]}]}]},
      {"name": "Go", "components": [{"type": "Button"}]},
      {"name": "Home", "components": [{"type": "Button"}]},
      {"name": "Loading", "active": false})");
    StartGame(scenes, "_SceneSelect");
    Step();
  }
  bool Click(const char* button) { return Find(button)->GetComponent<engine::Button>()->Click(); }
};

TEST_F(SceneSelector, GoesToTheSceneTheDropdownShows) {
  struct Case {
    int chosen;
    std::vector<std::string> scenes;
  };
  // Option 0 reads "Walkway" although the selector's one list entry is named "Walk", and option 1
  // has no entry at all. Both must still load the scene that the option's own text names, after
  // the loading scene.
  for (const Case& c : {Case{0, {"LoadingScene", "Walkway"}}, Case{1, {"LoadingScene", "WhiteLoadingScene"}}}) {
    StartSelector(c.chosen);
    // The scene text gives no _dropdown, so the selector has to find the one on its child by
    // itself.
    EXPECT_EQ(Find("Selector")->GetComponent<game::SceneSelect>()->_dropdown.get(),
              Find("Selector/Scenes")->GetComponent<engine::Dropdown>());
    ASSERT_TRUE(Click("Go"));
    Settle();
    EXPECT_EQ(loaded, c.scenes) << c.chosen;
    // Both cases share one fixture: the record is emptied and the game stopped before the next
    // StartSelector.
    loaded.clear();
    game.Stop();
  }
}

TEST_F(SceneSelector, TheMainMenuButtonShowsTheLoadingTextAndGoesBack) {
  StartSelector(0);
  ASSERT_TRUE(Click("Home"));
  // Loading is authored inactive, so finding it shows that the click switched it on. Both lookups
  // come before Settle, while the change is still under way.
  EXPECT_NE(Find("Loading"), nullptr);
  EXPECT_EQ(Find("Selector"), nullptr);
  Settle();
  EXPECT_EQ(loaded, (std::vector<std::string>{"LoadingScene", "Mainmenu"}));
}

}  // namespace
