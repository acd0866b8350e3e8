#pragma once
// The interface's answer to real input, for the current event system
// (docs/presentation.md, "Interface input"). Each frame, before the frame's
// ticks, from the engine's own input:
//
//   - the interface axes ("UIHorizontal", "Vertical") move the selection to
//     the nearest interactable button in that direction (the first press
//     with nothing selected selects the first button);
//   - "UISubmit" presses the selected button;
//   - "UICancel" raises the event system's onCancel listeners ("go back").
//
// The pointer's presses are InterfacePointer's (pointer_clicks.h).

namespace engine {
class Engine;
class Button;
}
namespace input {
class InputSystem;
}

namespace framework {

class InterfaceInput {
 public:
  void Update(engine::Engine& engine, input::InputSystem& input);

 private:
  float lastHorizontal_ = 0.f;
  float lastVertical_ = 0.f;
};

}  // namespace framework
