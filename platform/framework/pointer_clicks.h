#pragma once
// The pointer on interface buttons, the way PointerRaycaster2D works scene
// objects: a press of the pointer (framework::Pointer: the first touch, else
// the mouse's left button) on a button selects it in the current event
// system, and the release over the same button clicks it.
//
// What is under a point is found as the renderer lays canvases out: screen
// overlay canvases (highest sorting order in front) over the canvases of the
// cameras that draw to the screen (highest depth in front), and in a canvas
// later objects in front of earlier ones (children in front of parents). The
// frontmost graphic that takes pointer hits (`raycastTarget`, on an active
// object, not under a canvas group that lets hits through) is hit; the button
// on it or on its nearest ancestor is the one pressed. Button::Click still
// refuses when the button, a canvas group or the event system says no. A hit
// graphic with no button takes the press and nothing is clicked (a panel
// covers what is behind it).

#include <glm/vec2.hpp>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/object.h"

namespace framework {

// The frontmost graphic under `point` (screen pixels, origin bottom left, y
// up, on a screen of the display settings' size); null when none.
engine::SceneObject* GraphicAt(engine::Engine& engine, glm::vec2 point);
// The button a press at `point` works (on the graphic hit or above it); null when none.
engine::SceneObject* ButtonAt(engine::Engine& engine, glm::vec2 point);
// A press and release at `point`: clicks the button there; false when nothing was clicked.
bool ClickAt(engine::Engine& engine, glm::vec2 point);

// The pointer's press and release of each frame, after its input sample.
class InterfacePointer : public engine::EngineService {
 public:
  explicit InterfacePointer(engine::Engine& engine) : engine_(engine) {}
  void Update();

 private:
  engine::Engine& engine_;
  engine::Ref<engine::SceneObject> pressed_;  // the button the pointer went down on, until it goes up
};

}  // namespace framework
