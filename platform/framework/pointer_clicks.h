#pragma once
// Pointer clicks on interface buttons: a mouse press (left button) or the
// start of a touch presses the button under it.
//
// What is under a point is found as the renderer lays canvases out: screen
// overlay canvases (highest sorting order in front) over the canvases of the
// cameras that draw to the screen (highest depth in front), and in a canvas
// later objects in front of earlier ones (children in front of parents). The
// frontmost graphic that takes pointer hits (`raycastTarget`, on an active
// object, not under a canvas group that lets hits through) is hit; the button
// on it or on its nearest ancestor gets Button::Click, which refuses when the
// button, a canvas group or the event system says no. A hit graphic with no
// button takes the press and nothing is clicked (a panel covers what is behind it).

#include <glm/vec2.hpp>

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace input {
class InputSystem;
}

namespace framework {

// The frontmost graphic under `point` (screen pixels, origin bottom left, y
// up, on a screen of the display settings' size); null when none.
engine::SceneObject* GraphicAt(engine::Engine& engine, glm::vec2 point);
// Presses the button under `point`; false when nothing was clicked.
bool ClickAt(engine::Engine& engine, glm::vec2 point);
// The frame's presses, after its input sample: the mouse's left button going
// down, and each touch that began.
void ClickUnderPointers(engine::Engine& engine, const input::InputSystem& input);

}  // namespace framework
