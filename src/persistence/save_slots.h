#pragma once
// The save-slot screens over the framework's save system.
//
// Save ids: 0 the framework's autosave, 1..3 the manual slots. A save's slot
// is recognised by "Vellquarin_" + its id in the file name the framework
// reports. Both screens wire their buttons and show the saves' screenshots
// once, when they are created; a save made while one is open shows the next
// time it is created. Saving closes the in-game menu first and writes one
// frame later, so the screenshot is taken without the menu.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/sequence.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/save_system.h"

namespace game {

// The slot pictures both screens show: a sprite made from each save's screenshot.
class SaveSlotPictures {
 public:
  static constexpr const char* FILE_NAME_PREFIX = "Vellquarin_";
  static constexpr int LAST_SLOT = 3;  // ids 0..3 are shown

  // The id whose text "Vellquarin_<id>" the file name holds (0..3), or none.
  static std::optional<int> SlotOf(std::string_view fileName);
  // A sprite of the whole screenshot (its size, pivot at the centre), or null when it cannot be made.
  static std::unique_ptr<engine::Sprite> SpriteOf(const framework::SaveRecord& save);

  // Shows each found save with a screenshot in images[id - firstId]; the
  // others keep their authored picture. The sprites live as long as this.
  void Show(const std::vector<engine::Ref<engine::Image>>& images, int firstId, const engine::Component& screen);

 private:
  std::vector<std::unique_ptr<engine::Sprite>> sprites_;
};

class SaveScreen : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Button>> _saveButtons;  // in slot order: the first saves slot 1
  std::vector<engine::Ref<engine::Image>> _images;        // slot pictures, in the same order
  engine::Ref<engine::SceneObject> _ingameMenuGO;         // closed and destroyed before saving

  void OnCreate() override;

  // The click of save button `slot` - 1.
  void SaveInto(int slot);
  // One frame after the menu has gone: the save itself (label emptied).
  static engine::Sequence _SaveNextFrame(int slot);

 private:
  SaveSlotPictures pictures_;
};

class LoadScreen : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Button>> _loadButtons;  // in slot order from the autosave: button i loads id i
  std::vector<engine::Ref<engine::Image>> _images;        // slot pictures, in the same order

  void OnCreate() override;

 private:
  SaveSlotPictures pictures_;
};

// Shows as many entries "0".."4" of the framework menu "LoadMainMenu" as
// there are saves (autosave included); bound in the main menu.
class CheckSavesAndDisableLoads : public engine::Component {
 public:
  static constexpr const char* LOAD_MENU = "LoadMainMenu";
  static constexpr int ENTRY_COUNT = 5;

  void CheckIt();
};

// Inert: two authored objects for a quick save's outcome; nothing uses them.
class QuickSaveQuickLoad : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> Successful;
  engine::Ref<engine::SceneObject> Unsuccessful;
};

}  // namespace game
