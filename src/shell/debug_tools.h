#pragma once
// Developer tools that ship with the game: a jump to the scene selector,
// a test menu, a forced language, an input watcher, a restart of the scene.
// Scenes bind their operations; nothing in the normal menus reaches them.

#include "platform/engine/core/authored.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/sequence.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/action_list.h"

namespace game {

// Runs `cut` at its first tick and on every disable; DingDong opens the
// developer scene selector with the mouse.
class CheatKode : public engine::Component {
 public:
  engine::Ref<framework::Cutscene> cut;  // a cutscene of the scene

  void OnFirstTick() override;
  void OnDisable() override;

  void DingDong();

 private:
  void RunCut() const;
};

// At its first tick fades in the loading object and the background, then
// hides the main menu object.
class TestingScriptMenu : public engine::Component {
 public:
  static constexpr float kFadeSeconds = 0.3f;  // seconds of game time

  engine::Ref<engine::SceneObject> _LoadObject;  // must be authored: faded in
  engine::Ref<engine::SceneObject> _MenuObject;  // found by name: "MainMenu"
  engine::Ref<engine::SceneObject> _BG;          // must be authored: faded in

  void OnFirstTick() override;

 private:
  void FadeIn(const engine::Ref<engine::SceneObject>& target, const char* field) const;
};

// While it exists the framework's language stays LanguageIndex.
class LanguageDebugger : public engine::Component {
 public:
  int LanguageIndex = 0;  // the language to force

  void OnTick() override;
};

// Shows in `text` what was typed in a frame in which a key went down.
class InputTest : public engine::Component {
 public:
  engine::Ref<engine::TextLabel> text;

  void OnTick() override;
};

// Sets a 960 x 540 full-screen display at creation and logs presses of
// "InteractionA" and "InteractionB".
class test : public engine::Component {
 public:
  static constexpr int kWidth = 960;   // pixels
  static constexpr int kHeight = 540;  // pixels

  void OnCreate() override;
  void OnTick() override;
};

// Plays its own audio source with the doll animation; RestartScein (by
// name only) reloads the scene without leaving subtitles up.
class ShietSkriept : public engine::Component {
 public:
  static constexpr const char* kDollState = "PlayingWithDoll";
  static constexpr const char* kSubtitlesMenu = "Subtitles";

  void DINGDONG();

  // Registers the operations, the private one too.
  static void Bind(engine::TypeBuilder<ShietSkriept>& t);

 private:
  void RestartScein();
};

// No behaviour.
class TestingGitPatchFiles : public engine::Component {};

}  // namespace game
