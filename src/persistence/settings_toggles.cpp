/*
 * Shows and flips the settings menu's on/off settings. Each toggle sets its fill image from the
 * current or stored state and then switches itself off. The fullscreen, vertical-sync and generic
 * toggles have to be switched on again before OnTick can read the submit button, while the
 * subtitles and post-processing toggles flip when Toggle is called. The state lives in the screen,
 * the preferences or the framework's options, except for Toggle_Generic, which keeps its own.
 */
#include "src/persistence/settings_toggles.h"

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/presentation/screen.h"
#include "platform/framework/options.h"
#include "platform/framework/variables.h"
#include "src/persistence/preference_store.h"
#include "src/shell/foundation/input_actions_probe.h"

namespace game {

using engine::Screen;

namespace {

constexpr const char* kSubmitAction = "UISubmit";

void ShowFill(const engine::Ref<engine::Image>& fill, bool on) {
  if (engine::Image* image = fill.get()) image->SetEnabled(on);
}

bool Submitted(const ::input::Player* input) { return input && input->ActionDown(kSubmitAction); }

}  // namespace

// -------------------------------------------------------- Toggle_Fullscreen

void Toggle_Fullscreen::OnCreate() {
  _input = &InputActionsProbe::input();
  Require(_fillImage, "fill image (_fillImage)");
  ShowFill(_fillImage, Screen::fullScreen());
  SetEnabled(false);
}

// Reads the state back from the screen instead of assuming that the switch worked. It does so on
// ticks without a press too, so a change made elsewhere also reaches the image and the variable.
void Toggle_Fullscreen::OnTick() {
  if (Submitted(_input)) Screen::SetFullScreen(!Screen::fullScreen());
  const bool on = Screen::fullScreen();
  ShowFill(_fillImage, on);
  framework::Variables::Current().SetGlobalBool(SettingsVariables::FULL_SCREEN, on);
}

// ------------------------------------------------------------- Toggle_VSync

void Toggle_VSync::OnCreate() {
  _input = &InputActionsProbe::input();
  Require(_fillImage, "fill image (_fillImage)");
  // The stored count goes to the screen as well as to the image, so creating this toggle applies
  // the saved choice.
  const int stored = PreferenceStore::GetInt(PreferenceKeys::VSYNC_ENABLED);
  ShowFill(_fillImage, stored > 0);
  Screen::SetVSyncCount(stored);
  SetEnabled(false);
}

void Toggle_VSync::OnTick() {
  if (!Submitted(_input)) return;
  // Flips from the screen's count, not from the preference: 0 becomes 1 and any other count
  // becomes 0.
  const int count = Screen::vSyncCount() == 0 ? 1 : 0;
  Screen::SetVSyncCount(count);
  ShowFill(_fillImage, count != 0);
  PreferenceStore::SetInt(PreferenceKeys::VSYNC_ENABLED, count);
}

// ----------------------------------------------------------- Toggle_Generic

void Toggle_Generic::OnCreate() {
  _input = &InputActionsProbe::input();
  Require(_fillImage, "fill image (_fillImage)");
  ShowFill(_fillImage, _isToggled);
  SetEnabled(false);
}

void Toggle_Generic::OnTick() {
  if (!Submitted(_input)) return;
  _isToggled = !_isToggled;
  ShowFill(_fillImage, _isToggled);
}

// --------------------------------------------------------- Toggle_Subtitles

void Toggle_Subtitles::OnFirstTick() {
  Require(_fillImage, "fill image (_fillImage)");
  ShowFill(_fillImage, framework::Options::Current().subtitles());
  SetEnabled(false);
}

void Toggle_Subtitles::Toggle() {
  framework::Options& options = framework::Options::Current();
  options.SetSubtitles(!options.subtitles());
  ShowFill(_fillImage, options.subtitles());
}

// ------------------------------------------------------------- TogglePostFX

void TogglePostFX::OnCreate() {
  Require(_fillImage, "fill image (_fillImage)");
  ShowFill(_fillImage, PreferenceStore::GetInt(PreferenceKeys::POSTFX_ENABLED) == 1);
  Apply();
  SetEnabled(false);
}

// The preference has to be written before Apply, which reads it again. A stored 0 becomes 1 and
// any other value becomes 0.
void TogglePostFX::Toggle() {
  const int now = PreferenceStore::GetInt(PreferenceKeys::POSTFX_ENABLED) == 0 ? 1 : 0;
  PreferenceStore::SetInt(PreferenceKeys::POSTFX_ENABLED, now);
  ShowFill(_fillImage, now == 1);
  Apply();
}

// Only a stored 1 counts as on. The method can be const because the change goes into the
// referenced profiles, not into this object.
void TogglePostFX::Apply() const {
  const bool on = PreferenceStore::GetInt(PreferenceKeys::POSTFX_ENABLED) == 1;
  for (const engine::Ref<PostProcessProfile>& ref : _profiles) {
    PostProcessProfile* profile = ref.get();
    if (!profile) continue;  // authored references are checked when the file loads
    // An effect that the profile does not have is skipped, not created; one that it has gets both
    // flags set alike.
    for (std::optional<PostProcessEffect>* effect : {&profile->grain, &profile->chromaticAberration})
      if (*effect) (*effect)->active = (*effect)->enabled = on;
  }
}

VQ_COMPONENT(Toggle_Fullscreen) { t.Field("_fillImage", &Toggle_Fullscreen::_fillImage); }

VQ_COMPONENT(Toggle_VSync) { t.Field("_fillImage", &Toggle_VSync::_fillImage); }

VQ_COMPONENT(Toggle_Generic) {
  t.Field("_fillImage", &Toggle_Generic::_fillImage);
  t.Field("_isToggled", &Toggle_Generic::_isToggled);
}

VQ_COMPONENT(Toggle_Subtitles) {
  t.Field("_fillImage", &Toggle_Subtitles::_fillImage);
  t.Operation("Toggle", &Toggle_Subtitles::Toggle);
}

VQ_COMPONENT(TogglePostFX) {
  t.Field("_profiles", &TogglePostFX::_profiles);
  t.Field("_fillImage", &TogglePostFX::_fillImage);
  t.Operation("Toggle", &TogglePostFX::Toggle);
}

}  // namespace game
