/*
 * Connects the save and load screens to the framework's save system. On creation each screen wires
 * a button per slot and has SaveSlotPictures match the reported saves to its images. A click on a
 * save button destroys the in-game menu and hands the save to a sequence that outlives the screen,
 * while a load click goes straight to the save system. CheckSavesAndDisableLoads works apart from
 * both, on the entries of a framework menu.
 */
#include "src/persistence/save_slots.h"

#include <algorithm>
#include <cctype>
#include <string>

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/framework/menus.h"
#include "src/shell/foundation/foundation.h"

namespace game {

using engine::Log;

// ---------------------------------------------------------- SaveSlotPictures

std::optional<int> SaveSlotPictures::SlotOf(std::string_view fileName) {
  for (int id = 0; id <= LAST_SLOT; ++id) {
    const std::string text = FILE_NAME_PREFIX + std::to_string(id);
    // Every occurrence is tried, since an early one may be followed by a digit and a later one
    // not. "Vellquarin_12" is turned down for id 1 because of the 2, and gives no slot at all.
    for (size_t at = fileName.find(text); at != std::string_view::npos; at = fileName.find(text, at + 1)) {
      // "Vellquarin_1" must not claim "Vellquarin_12".
      const size_t end = at + text.size();
      // The cast is needed because isdigit is undefined for negative char values.
      if (end == fileName.size() || !std::isdigit(static_cast<unsigned char>(fileName[end]))) return id;
    }
  }
  return std::nullopt;
}

// The sprite takes the file's path and size only. A save without a screenshot path, or a file
// whose PNG size cannot be read, gives null.
std::unique_ptr<engine::Sprite> SaveSlotPictures::SpriteOf(const framework::SaveRecord& save) {
  if (save.screenshotPath.empty()) return nullptr;
  const auto size = engine::ImageFile::ReadPngSize(save.screenshotPath);
  if (!size) return nullptr;
  auto sprite = std::make_unique<engine::Sprite>();
  sprite->name = save.screenshotPath.filename().string();
  sprite->file.path = save.screenshotPath.string();
  sprite->file.width = size->x;
  sprite->file.height = size->y;
  sprite->width = size->x;  // the whole picture, from (0, 0)
  sprite->height = size->y;
  sprite->pivot = {0.5f, 0.5f};
  return sprite;
}

void SaveSlotPictures::Show(const std::vector<engine::Ref<engine::Image>>& images, int firstId,
                            const engine::Component& screen) {
  for (const framework::SaveRecord& save : framework::SaveStore::Current().SaveFiles()) {
    const std::optional<int> slot = SlotOf(save.fileName);
    // Slots below firstId are dropped before the subtraction, which would otherwise wrap to a huge
    // index. With firstId 1, as on the save screen, the autosave is skipped and save 2 goes to
    // images[1]; with firstId 0 it goes to images[2].
    if (!slot || *slot < firstId || save.screenshotPath.empty()) continue;
    const size_t index = size_t(*slot - firstId);
    engine::Image* image = index < images.size() ? images[index].get() : nullptr;
    if (!image) {
      Log::Info(fmt::format("'{}': {} has no image {} for save {}.", screen.object().Path(), screen.TypeName(), index,
                            *slot));
      continue;
    }
    std::unique_ptr<engine::Sprite> sprite = SpriteOf(save);
    if (!sprite) continue;  // the authored picture stays
    image->sprite = sprite.get();
    // sprites_ owns what the image was just given. Growing the vector moves the pointers, not the
    // sprites, so pictures set earlier stay valid.
    sprites_.push_back(std::move(sprite));
  }
}

// ---------------------------------------------------------------- SaveScreen

void SaveScreen::OnCreate() {
  // Only buttons that have a matching image position are wired; a surplus in either list is left
  // alone.
  const size_t n = std::min(_saveButtons.size(), _images.size());
  // The listeners hold this reference instead of a bare this, so a click can find out that the
  // screen is gone.
  const engine::Ref<SaveScreen> self(this);
  for (size_t i = 1; i <= n; ++i) {
    engine::Button* button = _saveButtons[i - 1].get();
    if (!button) {
      Log::Info(fmt::format("'{}': SaveScreen has no save button {}.", object().Path(), i - 1));
      continue;
    }
    // Counting from 1 keeps the save buttons off id 0, the autosave.
    const int slot = int(i);
    button->onClick.AddListener([self, slot] {
      if (SaveScreen* screen = self.get())
        screen->SaveInto(slot);
      else
        Log::Error(fmt::format("Save button {}: its save screen is gone; nothing saved.", slot));
    });
  }
  pictures_.Show(_images, 1, *this);
}

// A missing menu is logged but does not stop the save, which is started in either case.
void SaveScreen::SaveInto(int slot) {
  if (engine::SceneObject* menu = _ingameMenuGO.get()) {
    menu->SetActive(false);
    SceneObjectExtensions::Destroy(*menu);
  } else {
    Log::Error(fmt::format("'{}': SaveScreen has no in-game menu to close.", object().Path()));
  }
  // Free: the menu (and with it this screen) is gone by the time it saves.
  engine::Engine::Current().scheduler().StartFree(_SaveNextFrame(slot));
}

// Static, with the slot passed by value, so nothing in the sequence refers to the screen after the
// wait.
engine::Sequence SaveScreen::_SaveNextFrame(int slot) {
  co_await engine::NextFrame();
  framework::SaveStore::Current().Save(slot, "");  // the save system reports its own failures
}

// ---------------------------------------------------------------- LoadScreen

void LoadScreen::OnCreate() {
  const size_t n = std::min(_loadButtons.size(), _images.size());
  for (size_t i = 0; i < n; ++i) {
    engine::Button* button = _loadButtons[i].get();
    if (!button) {
      Log::Info(fmt::format("'{}': LoadScreen has no load button {}.", object().Path(), i));
      continue;
    }
    // The position is the save id, so the first button loads the autosave. The listener captures
    // just this number and needs nothing from the screen.
    const int id = int(i);
    button->onClick.AddListener([id] { framework::SaveStore::Current().Load(id); });
  }
  pictures_.Show(_images, 0, *this);
}

// ------------------------------------------------- CheckSavesAndDisableLoads

void CheckSavesAndDisableLoads::CheckIt() {
  framework::Menu* menu = framework::Menus::Find(LOAD_MENU);
  if (!menu) {
    Log::Error(fmt::format("'{}': CheckSavesAndDisableLoads: there is no menu '{}'.", object().Path(), LOAD_MENU));
    return;
  }
  // One entry per save, in order; more saves than entries show them all.
  const int saves = framework::SaveStore::Current().SaveCount(true);
  // With three saves, entries "0" to "2" are shown and "3" and "4" hidden. Both cases are set each
  // time, so a repeated call also corrects entries from an earlier one.
  for (int entry = 0; entry < ENTRY_COUNT; ++entry) menu->SetElementVisibility(std::to_string(entry), entry < saves);
}

// --------------------------------------------------------------- registration

VQ_COMPONENT(SaveScreen) {
  // pictures_ is not registered; OnCreate fills it from the saves found at that moment.
  t.Field("_saveButtons", &SaveScreen::_saveButtons);
  t.Field("_images", &SaveScreen::_images);
  t.Field("_ingameMenuGO", &SaveScreen::_ingameMenuGO);
}

VQ_COMPONENT(LoadScreen) {
  t.Field("_loadButtons", &LoadScreen::_loadButtons);
  t.Field("_images", &LoadScreen::_images);
}

VQ_COMPONENT(CheckSavesAndDisableLoads) { t.Operation("CheckIt", &CheckSavesAndDisableLoads::CheckIt); }

VQ_COMPONENT(QuickSaveQuickLoad) {
  t.Field("Successful", &QuickSaveQuickLoad::Successful);
  t.Field("Unsuccessful", &QuickSaveQuickLoad::Unsuccessful);
}

}  // namespace game
