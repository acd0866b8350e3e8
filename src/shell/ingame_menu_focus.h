#pragma once
// Keyboard and gamepad focus of the menus, and the controls a menu leaves
// behind when it goes.

#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/sequence.h"
#include "platform/engine/presentation/ui.h"

namespace game {

// Gives a menu its focus one frame after it is enabled (so the element is
// built and active by then), and remembers the last focused element.
class EventSystemFocusSetter : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> _selectedElement;        // focused when the menu opens
  engine::Ref<engine::SceneObject> _backupSelectedElement;  // ... when that one is not active itself (may be empty)
  bool _shouldRememberLastSelectedElement = false;          // reopen on the element focused last
  std::vector<engine::Ref<engine::SceneObject>> _elementsThatShouldBeRemembered;
  engine::Ref<engine::SceneObject> _previouslySelectedElement;  // the remembered one
  engine::Ref<engine::EventSystem> _relatedEventSystem;         // empty: the scene's, taken at enable
  bool hasSelected = false;                                     // the first focus has been given since enable

  void OnEnable() override;
  void OnLateTick() override;

  engine::Sequence _SelectNextFrame();

 private:
  engine::SceneObject* FirstFocus() const;
};

// While its object is on, the cursor shows; when it goes off, keyboard and
// controller control come back with the cursor hidden.
class OnDisabledResetControls : public engine::Component {
 public:
  void OnTick() override;
  void OnDisable() override;
};

}  // namespace game
