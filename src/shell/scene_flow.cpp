/*
 * Handles requests to change scene by two routes. ScreneLoader asks the engine directly, while the
 * selector's two buttons go through the framework's scene changer by way of one helper. The
 * selector finds its dropdown and connects its buttons at creation, reads the chosen name only at
 * the press, and disconnects at destruction. ThePathLogic changes no scene itself; it writes the
 * loading scene's name into the framework's shared settings.
 */
#include "src/shell/scene_flow.h"

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/framework/options.h"
#include "platform/framework/scene_changer.h"
#include "src/shell/main_menu.h"

namespace game {

using engine::Log;
using engine::Ref;

namespace {

// The story's way: no room data kept, the scene shown is not reloaded.
void ChangeSceneThroughFramework(const std::string& scene) {
  framework::SceneChanger::Current().ChangeScene(scene, /*saveRoomData=*/false, /*forceReload=*/false);
}

}  // namespace

// -------------------------------------------------------------- ScreneLoader

void ScreneLoader::LoadScene(std::string inSceneName) { engine::Engine::Current().LoadScene(inSceneName); }

// --------------------------------------------------------------- SceneSelect

void SceneSelect::OnCreate() {
  engine::Transform* first = transform().GetChild(0);
  engine::Dropdown* dropdown = first ? first->object().GetComponent<engine::Dropdown>() : nullptr;
  // Assigned even when null, so an authored dropdown is replaced by whatever the first child
  // holds.
  _dropdown = dropdown;
  if (!dropdown) ReportMissing("dropdown on its first child");
  // The handlers hold a checked reference: the buttons may outlive this object.
  const Ref<SceneSelect> self(this);
  // Each button is connected on its own; if one is missing it is reported and the other still
  // works.
  if (engine::Button* b = _button.get())
    buttonToken_ = b->onClick.AddListener([self] {
      if (SceneSelect* s = self.get()) s->GoToChosenScene();
    });
  else
    ReportMissing("_button");
  if (engine::Button* b = _mainMenuButton.get())
    mainMenuToken_ = b->onClick.AddListener([self] {
      if (SceneSelect* s = self.get()) s->GoToMainMenu();
    });
  else
    ReportMissing("_mainMenuButton");
}

void SceneSelect::OnDestroy() {
  // Either button may be gone by now, or never have been set; then there is nothing to disconnect.
  if (engine::Button* b = _button.get()) b->onClick.RemoveListener(buttonToken_);
  if (engine::Button* b = _mainMenuButton.get()) b->onClick.RemoveListener(mainMenuToken_);
}

void SceneSelect::GoToChosenScene() const {
  // Guards ChosenSceneName, which dereferences the dropdown unchecked.
  if (!_dropdown) {
    ReportMissing("dropdown to choose from");
    return;
  }
  ChangeSceneThroughFramework(ChosenSceneName());
}

void SceneSelect::GoToMainMenu() {
  if (engine::SceneObject* text = _loadingText.get()) text->SetActive(true);
  object().SetActive(false);
  ChangeSceneThroughFramework(kMainMenuScene);
}

std::string SceneSelect::ChosenSceneName() const {
  const engine::Dropdown& dropdown = *_dropdown;
  if (engine::Transform* caption = dropdown.transform().GetChild(0)) {
    // The first label component found wins, even if its text is empty; captionString is reached
    // only when the caption child is missing or carries neither kind.
    if (const auto* label = caption->object().GetComponent<engine::Text>()) return label->text;
    if (const auto* label = caption->object().GetComponent<engine::TextLabel>()) return label->text;
  }
  return dropdown.captionString();
}

// -------------------------------------------------------------- ThePathLogic

void ThePathLogic::ChangeLoadingScene() { framework::Settings::Current().loadingScene = kWhiteLoadingScene; }
// Restores a fixed name, not whatever was set before ChangeLoadingScene.
void ThePathLogic::ChangeLoadingSceneToDefault() { framework::Settings::Current().loadingScene = kLoadingScene; }

// -------------------------------------------------------------- registration

VQ_COMPONENT(ScreneLoader) { t.Operation("LoadScene", &ScreneLoader::LoadScene); }

VQ_COMPONENT(SceneSelect) {
  t.Field("_sceneNameToScene", &SceneSelect::_sceneNameToScene);
  t.Field("_button", &SceneSelect::_button);
  t.Field("_mainMenuButton", &SceneSelect::_mainMenuButton);
  t.Field("_loadingText", &SceneSelect::_loadingText);
  t.Field("_dropdown", &SceneSelect::_dropdown);
}

VQ_COMPONENT(ThePathLogic) {
  t.Operation("ChangeLoadingScene", &ThePathLogic::ChangeLoadingScene);
  t.Operation("ChangeLoadingSceneToDefault", &ThePathLogic::ChangeLoadingSceneToDefault);
}

}  // namespace game

// Stands outside the namespace, so the type needs its full name.
VQ_RECORD_FIELDS(game::SceneNameToScene) {
  r.Field("name", &game::SceneNameToScene::name);
  r.Field("sceneField", &game::SceneNameToScene::sceneField);
}
