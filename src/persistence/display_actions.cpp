/*
 * Carries display settings from the framework's global variables to the engine's screen. Applying
 * and checking a resolution share one routine that reads the index back from its variable, so the
 * check only has to store the index first. The full-screen and vertical-sync actions each pass a
 * single variable on.
 */
#include "src/persistence/display_actions.h"

#include "platform/engine/core/authored.h"
#include "platform/framework/menus.h"
#include "platform/framework/variables.h"
#include "src/persistence/preference_store.h"

namespace game {

namespace {

void Describe(framework::Action& a, const char* title, const char* description) {
  a.title = title;
  a.description = description;
  a.category = framework::kCategoryCustom;
  a.isDisplayed = true;
}

// Steps 2 to 5 of applying a resolution: read 84 and 85, size by index, set, lay the menus out.
void ApplyResolutionIndex() {
  framework::Variables& v = framework::Variables::Current();
  engine::Resolution size = engine::Screen::currentResolution();
  const int index = v.GetGlobalInt(SettingsVariables::RESOLUTION_INDEX);
  const bool fullScreen = v.GetGlobalBool(SettingsVariables::FULL_SCREEN);
  // This guard also protects the table lookup below, which has entries for 0..3 only.
  if (index < 0 || index > ResolutionTable::CURRENT_SIZE_INDEX) return;
  // Index 4 skips the lookup and keeps the size read above, so full screen and the menu layout are
  // still applied.
  if (index < ResolutionTable::CURRENT_SIZE_INDEX) size = ResolutionTable::SIZES[index];
  engine::Screen::SetResolution(size.width, size.height, fullScreen);
  framework::Menus::Current().RecalculateAll();  // their layout follows the screen size
}

}  // namespace

int ResolutionTable::IndexOfWidth(int width) {
  // Height is ignored: a width of 1600 gives 2 whatever the height, and 1440 matches nothing and
  // gives 4.
  for (int i = 0; i < CURRENT_SIZE_INDEX; ++i)
    if (SIZES[i].width == width) return i;
  return CURRENT_SIZE_INDEX;
}

ActionApplyResolution::ActionApplyResolution() {
  Describe(*this, "Engine: Change resolution", "Changes the screen resolution.");
}

float ActionApplyResolution::Run() {
  ApplyResolutionIndex();
  return 0.f;
}

ActionCheckResolution::ActionCheckResolution() {
  Describe(*this, "Engine: Check resolution", "Checks the current screen resolution.");
}

float ActionCheckResolution::Run() {
  const int index = ResolutionTable::IndexOfWidth(engine::Screen::width());
  // Must come before ApplyResolutionIndex, which takes the index from this variable and not from
  // an argument.
  framework::Variables::Current().SetGlobalInt(SettingsVariables::RESOLUTION_INDEX, index);
  ApplyResolutionIndex();
  return 0.f;
}

ActionRestartScreen::ActionRestartScreen() {
  Describe(*this, "Engine: Refresh screen", "Refreshes the screen for fullscreen.");
}

float ActionRestartScreen::Run() {
  // Changes the mode alone; the resolution index is not read and the menus are not laid out again.
  engine::Screen::SetFullScreen(framework::Variables::Current().GetGlobalBool(SettingsVariables::FULL_SCREEN));
  return 0.f;
}

ActionVsync::ActionVsync() { Describe(*this, "Engine: Refresh vsync", "Refreshes vsync."); }

float ActionVsync::Run() {
  engine::Screen::SetVSyncCount(framework::Variables::Current().GetGlobalInt(SettingsVariables::VSYNC_COUNT));
  return 0.f;
}

VQ_ELEMENT(ActionApplyResolution) {}
VQ_ELEMENT(ActionCheckResolution) {}
VQ_ELEMENT(ActionRestartScreen) {}
VQ_ELEMENT(ActionVsync) {}

}  // namespace game
