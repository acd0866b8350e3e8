#pragma once
// Raw device state: what the keyboard, mouse, touch screen and gamepad report.
//
// A device writer (the windowed player, or the scripted device of a headless
// run) writes a Devices between frames; nothing else does. The input system
// samples it once at the start of each frame (InputSystem::BeginFrame), and
// the sample consumes what belongs to one frame only: typed characters are
// cleared, touches age (Began/Moved become Stationary, Ended/Cancelled go).
//
// Every device input has a name from the tables below. Lookups ignore case
// ("escape" finds "Escape"); unknown names are refused (index -1, or false
// from the setters), never guessed.

#include <array>
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace input {

// The one table of keyboard key names. Keep docs/input.md in sync.
inline constexpr std::string_view kKeyNames[] = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "Space", "Return", "Escape", "Backspace", "Tab", "Delete", "Insert",
    "Home", "End", "PageUp", "PageDown",
    "LeftArrow", "RightArrow", "UpArrow", "DownArrow",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "Minus", "Equals", "LeftBracket", "RightBracket", "Backslash", "Semicolon",
    "Quote", "Comma", "Period", "Slash", "BackQuote",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4",
    "Keypad5", "Keypad6", "Keypad7", "Keypad8", "Keypad9",
    "KeypadEnter", "KeypadPlus", "KeypadMinus",
};

// Gamepad buttons, named by position on a standard pad (A = bottom face button).
inline constexpr std::string_view kGamepadButtonNames[] = {
    "A", "B", "X", "Y", "Back", "Guide", "Start", "LeftStick", "RightStick",
    "LeftShoulder", "RightShoulder", "DPadUp", "DPadDown", "DPadLeft", "DPadRight",
};

// Gamepad axes: sticks -1..1 with x positive to the right and y positive UP;
// triggers 0..1.
inline constexpr std::string_view kGamepadAxisNames[] = {
    "LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger",
};

inline constexpr int kKeyCount = int(std::size(kKeyNames));
inline constexpr int kGamepadButtonCount = int(std::size(kGamepadButtonNames));
inline constexpr int kGamepadAxisCount = int(std::size(kGamepadAxisNames));
inline constexpr int kMouseButtonCount = 3;  // 0 left, 1 right, 2 middle

// Index into the table, or -1 when the name is unknown. Case is ignored.
int FindKey(std::string_view name);
int FindGamepadButton(std::string_view name);
int FindGamepadAxis(std::string_view name);

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// "Began", "Moved", ...; FindTouchPhase ignores case and also takes "Canceled".
std::string_view TouchPhaseName(TouchPhase phase);
bool FindTouchPhase(std::string_view name, TouchPhase& out);

struct Touch {
  int fingerId = 0;
  glm::vec2 position{0.f};       // screen pixels
  glm::vec2 deltaPosition{0.f};  // pixels moved since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

struct Devices {
  std::bitset<kKeyCount> keys;                    // held
  std::string typedText;                          // characters typed since the last sample
  std::array<bool, kMouseButtonCount> mouseButtons{};  // held
  glm::vec2 mousePosition{0.f};                   // screen pixels
  std::vector<Touch> touches;                     // in order of first contact
  std::bitset<kGamepadButtonCount> gamepadButtons;  // held
  std::array<float, kGamepadAxisCount> gamepadAxes{};

  // writers; the named forms return false (and change nothing) for an unknown name
  bool SetKey(std::string_view name, bool held);
  void SetKey(int key, bool held);
  void Type(std::string_view chars);
  void SetMouseButton(int button, bool held);  // out-of-range buttons are ignored
  void SetMousePosition(glm::vec2 position);
  bool SetGamepadButton(std::string_view name, bool held);
  bool SetGamepadAxis(std::string_view name, float value);  // clamped to -1..1

  // Report a finger. Began starts a touch (or restarts that finger); any other
  // phase updates it, adding to its delta. A touch that began since the last
  // sample stays Began however it moves before the sample.
  void SetTouch(int fingerId, TouchPhase phase, glm::vec2 position);

  // Called by the sample, after copying: forget what belongs to one frame.
  void EndSample();
};

}  // namespace input
