#pragma once
// The settings menu's on/off toggles. A toggle's fill image (its Image
// component's enabled flag) shows exactly when the setting is on.
//
// The polling toggles switch themselves off at creation and flip on
// "UISubmit" (player 0) while the settings menu has them switched on; the
// others flip through their Toggle operation, bound to the menu's buttons.

#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/presentation/ui.h"
#include "platform/input/input_system.h"
#include "src/persistence/settings_post_processing.h"

namespace game {

// The engine's full-screen state; mirrored into global variable 85 every frame it runs.
class Toggle_Fullscreen : public engine::Component {
 public:
  engine::Ref<engine::Image> _fillImage;  // shown when on
  ::input::Player* _input = nullptr;      // player 0, from creation

  void OnCreate() override;
  void OnTick() override;
};

// The engine's vertical-sync count (0 or 1), kept in the preference "vsyncEnabled".
class Toggle_VSync : public engine::Component {
 public:
  engine::Ref<engine::Image> _fillImage;
  ::input::Player* _input = nullptr;

  void OnCreate() override;
  void OnTick() override;
};

// A switch that holds no setting of its own.
class Toggle_Generic : public engine::Component {
 public:
  engine::Ref<engine::Image> _fillImage;
  bool _isToggled = false;  // the authored start state, then the current one
  ::input::Player* _input = nullptr;

  void OnCreate() override;
  void OnTick() override;
};

// The framework's subtitles option.
class Toggle_Subtitles : public engine::Component {
 public:
  engine::Ref<engine::Image> _fillImage;

  void OnFirstTick() override;

  void Toggle();
};

// The preference "postfxEnabled", applied to the film grain and chromatic
// aberration of each profile (other effects are left alone).
class TogglePostFX : public engine::Component {
 public:
  std::vector<engine::Ref<PostProcessProfile>> _profiles;
  engine::Ref<engine::Image> _fillImage;

  void OnCreate() override;

  void Toggle();

 private:
  void Apply() const;
};

}  // namespace game
