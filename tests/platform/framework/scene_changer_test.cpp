/*
 * Runs a small four-scene game frame by frame and checks which scene is active after each frame of
 * a scene change. LoadGame zeroes the tick count and loads the scenes, a test asks SceneChanger
 * for a change, and Scenes then steps the runtime and records the active scene's name. Both
 * loading scenes hold the tick-counting component, so the shared static count tells how many
 * frames such a scene really ran. A request has to come before the steps, because its effect shows
 * only in the frames that follow.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/framework/action_list.h"
#include "platform/framework/options.h"
#include "platform/framework/scene_changer.h"
#include "tests/support/framework_fixture.h"

namespace framework {

// Counts the frame ticks its scene gets.
class TestTickCounter : public engine::Component {
 public:
  // Static, so a test can still read it when the scene that held the component is gone. It
  // outlives each game for the same reason, so LoadGame has to zero it.
  static inline int ticks = 0;
  void OnTick() override { ++ticks; }
};

VQ_COMPONENT(TestTickCounter) {}

namespace {

using testing_support::FrameworkFixture;

// The name is pasted into the JSON unescaped, so it must hold no quotes or backslashes.
std::string Scene(const std::string& name, bool counter = false) {
  return R"({"scene": ")" + name + R"(", "objects": [{"name": "Thing")" +
         (counter ? R"(, "components": [{"type": "TestTickCounter"}])" : std::string()) + "}]}";
}

class FrameworkSceneChanger : public FrameworkFixture {
 protected:
  // extra is a run of JSON members without enclosing braces, such as "settings": {...}. A failed
  // ASSERT in here leaves only this helper, and the calling test goes on.
  void LoadGame(const std::string& extra = "") {
    TestTickCounter::ticks = 0;
    ASSERT_EQ(LoadScenes({{"Mainmenu.json", Scene("Mainmenu")},
                          {"LoadingScene.json", Scene("LoadingScene", true)},
                          {"WhiteLoadingScene.json", Scene("WhiteLoadingScene", true)},
                          {"Walkway.json", Scene("Walkway")}},
                         extra, "Mainmenu"),
              std::vector<std::string>{});
  }
  // The active scene after each of the next frames.
  std::vector<std::string> Scenes(int frames) {
    std::vector<std::string> out;
    for (int i = 0; i < frames; ++i) {
      Step();
      out.push_back(engine().ActiveSceneName());
    }
    return out;
  }
};

TEST_F(FrameworkSceneChanger, GoesThroughTheLoadingSceneForOneWholeFrame) {
  LoadGame();
  Step();
  EXPECT_TRUE(SceneChanger::Current().ChangeScene("Walkway"));
  EXPECT_TRUE(SceneChanger::Current().IsChanging());
  // The first frame ends in LoadingScene, which then ticks once in the second frame before Walkway
  // takes over at its end. That gives the single tick checked below.
  EXPECT_EQ(Scenes(3), (std::vector<std::string>{"LoadingScene", "Walkway", "Walkway"}));
  EXPECT_EQ(TestTickCounter::ticks, 1);  // its first frame ran in full before the target came
  EXPECT_FALSE(SceneChanger::Current().IsChanging());
}

TEST_F(FrameworkSceneChanger, TheLoadingSceneIsTheOneTheSettingsName) {
  struct Case {
    const char* extra;
    const char* setAtRunTime;  // null: as loaded
    std::vector<std::string> scenes;
  };
  // With a loading scene in use the target comes in the second frame. When it is switched off, or
  // names a scene the game lacks, the target is there after the first.
  const Case cases[] = {
      {"", nullptr, {"LoadingScene", "Walkway"}},
      {"", "WhiteLoadingScene", {"WhiteLoadingScene", "Walkway"}},
      {R"("settings": {"loadingScene": "WhiteLoadingScene"})", nullptr, {"WhiteLoadingScene", "Walkway"}},
      {R"("settings": {"useLoadingScene": false})", nullptr, {"Walkway", "Walkway"}},
      {R"("settings": {"loadingScene": "NoSuchScene"})", nullptr, {"Walkway", "Walkway"}},
  };
  for (const Case& c : cases) {
    // Destroys the old runtime before the next is built, where a plain assignment would have both
    // alive at once.
    runtime.reset();
    runtime = std::make_unique<Runtime>();
    LoadGame(c.extra);
    // Comes after LoadGame, so it replaces the name the loaded settings gave.
    if (c.setAtRunTime) Settings::Current().loadingScene = c.setAtRunTime;
    SceneChanger::Current().ChangeScene("Walkway");
    EXPECT_EQ(Scenes(2), c.scenes) << c.extra << (c.setAtRunTime ? c.setAtRunTime : "");
  }
  EXPECT_TRUE(engine::Log::Contains(
      "Scene changer: the loading scene 'NoSuchScene' is not in the game; changing scene directly."));
}

TEST_F(FrameworkSceneChanger, TheSceneShownAlreadyReloadsOnlyWhenForced) {
  LoadGame();
  // The Ref turns null once its object is destroyed, which tells a reload from a scene left alone
  // even though both have a "Thing".
  const engine::Ref<engine::SceneObject> before = engine().Find("Thing");
  EXPECT_FALSE(SceneChanger::Current().ChangeScene("Mainmenu"));
  EXPECT_EQ(Scenes(2), (std::vector<std::string>{"Mainmenu", "Mainmenu"}));
  EXPECT_EQ(engine().Find("Thing"), before.get());
  EXPECT_TRUE(SceneChanger::Current().ChangeScene("Mainmenu", false, true));
  EXPECT_EQ(Scenes(2), (std::vector<std::string>{"LoadingScene", "Mainmenu"}));
  EXPECT_EQ(before.get(), nullptr);  // a fresh copy of the scene
  EXPECT_FALSE(SceneChanger::Current().ChangeScene("Nowhere"));
  EXPECT_TRUE(engine::Log::Contains("Scene changer: there is no scene 'Nowhere'."));
}

TEST_F(FrameworkSceneChanger, ALaterRequestTakesOverAndRoomDataIsOfferedFirst) {
  LoadGame();
  std::vector<std::string> kept;
  SceneChanger::Current().saveRoomData = [&](const std::string& scene) { kept.push_back(scene); };
  SceneChanger::Current().ChangeScene("Walkway", true);
  Step();
  // This replaces the pending Walkway, which never becomes active, and goes straight in without a
  // second loading scene. It does not pass true for room data, so only Mainmenu is in kept.
  SceneChanger::Current().ChangeScene("WhiteLoadingScene");  // while the loading scene shows
  EXPECT_EQ(Scenes(2), (std::vector<std::string>{"WhiteLoadingScene", "WhiteLoadingScene"}));
  EXPECT_EQ(kept, std::vector<std::string>{"Mainmenu"});
}

TEST_F(FrameworkSceneChanger, TheLoadingSceneCanBeAskedToStayLonger) {
  LoadGame(R"("settings": {"loadingSceneSeconds": 0.5})");
  SceneChanger::Current().ChangeScene("Walkway");
  Step();  // frame 1 ends in the loading scene, shown at 1/60 s
  // Element i is frame i + 2. Half a second is 30 frames of 1/60 s, so a loading scene that came
  // in frame 1 gives way in frame 31.
  const std::vector<std::string> scenes = Scenes(30);  // frames 2 to 31
  EXPECT_EQ(scenes[28], "LoadingScene");  // frame 30
  EXPECT_EQ(scenes[29], "Walkway");       // frame 31 ends 0.5 s after the loading scene came
}

TEST_F(FrameworkSceneChanger, TheChangeSceneActionWaitsForTheNewScene) {
  LoadGame(R"("assets": [{"type": "ActionListAsset", "name": "NewGame", "fields": {"actions": [
      {"type": "ActionChangeScene", "fields": {"scene": "Walkway"}},
      {"type": "ActionLog", "fields": {"text": "arrived"}}]}}])");
  // The log action stands behind the scene change in the list, so the frame of its line shows how
  // long the change held the list up.
  ActionListAsset::Find("NewGame")->Run();
  Step(3);
  // Frame 1 ends in the loading scene, frame 2 in Walkway, and the list goes on in frame 3.
  EXPECT_EQ(FramesOf("arrived"), std::vector<int64_t>{3});
  EXPECT_EQ(engine().ActiveSceneName(), "Walkway");
}

}  // namespace
}  // namespace framework
