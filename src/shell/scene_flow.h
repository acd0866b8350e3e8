#pragma once
// Asking for scene changes: straight through the engine (ScreneLoader), the
// developer scene selector of the "_SceneSelect" scene (SceneSelect), and
// the choice of the framework's loading scene (ThePathLogic).

#include <string>
#include <vector>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/presentation/ui.h"
#include "src/shell/foundation/foundation.h"

namespace game {

inline constexpr const char* kSceneSelectScene = "_SceneSelect";
inline constexpr const char* kLoadingScene = "LoadingScene";
inline constexpr const char* kWhiteLoadingScene = "WhiteLoadingScene";

// Loads a scene by name through the engine, bypassing the scene changer
// (no loading scene in between).
class ScreneLoader : public engine::Component {
 public:
  void LoadScene(std::string inSceneName);
};

struct SceneNameToScene {
  std::string name;
  SceneField sceneField;
};

// The developer scene selector: one button goes to the scene the dropdown
// shows, the other back to the main menu, both through the scene changer.
class SceneSelect : public engine::Component {
 public:
  std::vector<SceneNameToScene> _sceneNameToScene;  // authored pairs; not read
  engine::Ref<engine::Button> _button;              // goes to the chosen scene
  engine::Ref<engine::Button> _mainMenuButton;      // goes back to the main menu
  engine::Ref<engine::SceneObject> _loadingText;    // shown while leaving for the main menu
  engine::Ref<engine::Dropdown> _dropdown;          // the one on the first child, from creation

  void OnCreate() override;
  void OnDestroy() override;

 private:
  void GoToChosenScene() const;
  void GoToMainMenu();
  // The dropdown's caption: the label on its first child (else its chosen option).
  std::string ChosenSceneName() const;

  int buttonToken_ = 0;
  int mainMenuToken_ = 0;
};

// Switches the framework's loading scene between the white one and the default.
class ThePathLogic : public engine::Component {
 public:
  void ChangeLoadingScene();           // "WhiteLoadingScene" from now on
  void ChangeLoadingSceneToDefault();  // "LoadingScene" again
};

}  // namespace game

VQ_RECORD(game::SceneNameToScene);
