/*
 * Looks up device names and stores what a device writer reports between samples. The named setters
 * find an index through one table search that ignores case; the numbered ones drop an index out of
 * range. Held state stays until it is set again, while typed text and touch movement build up
 * until EndSample clears them.
 */
#include "platform/input/devices.h"

#include <algorithm>
#include <cctype>
#include <span>

namespace input {
namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // tolower is undefined for a negative char, hence the casts.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

int FindIn(std::span<const std::string_view> table, std::string_view name) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (EqualsIgnoreCase(table[i], name)) return int(i);
  }
  return -1;
}

// Must follow the order of TouchPhase, because the enum value and the index here are cast into
// each other.
constexpr std::string_view kPhaseNames[] = {"Began", "Moved", "Stationary", "Ended", "Cancelled"};

}  // namespace

int FindKey(std::string_view name) { return FindIn(kKeyNames, name); }
int FindGamepadButton(std::string_view name) { return FindIn(kGamepadButtonNames, name); }
int FindGamepadAxis(std::string_view name) { return FindIn(kGamepadAxisNames, name); }

std::string_view TouchPhaseName(TouchPhase phase) { return kPhaseNames[int(phase)]; }

bool FindTouchPhase(std::string_view name, TouchPhase& out) {
  int i = FindIn(kPhaseNames, name);
  if (i < 0 && EqualsIgnoreCase(name, "Canceled")) i = int(TouchPhase::Cancelled);
  if (i < 0) return false;
  out = TouchPhase(i);
  return true;
}

bool Devices::SetKey(std::string_view name, bool held) {
  const int key = FindKey(name);
  if (key < 0) return false;
  SetKey(key, held);
  return true;
}

void Devices::SetKey(int key, bool held) {
  if (key >= 0 && key < kKeyCount) keys[size_t(key)] = held;
}

void Devices::Type(std::string_view chars) { typedText += chars; }

void Devices::SetMouseButton(int button, bool held) {
  if (button >= 0 && button < kMouseButtonCount) mouseButtons[size_t(button)] = held;
}

void Devices::SetMousePosition(glm::vec2 position) { mousePosition = position; }

bool Devices::SetGamepadButton(std::string_view name, bool held) {
  const int button = FindGamepadButton(name);
  if (button < 0) return false;
  gamepadButtons[size_t(button)] = held;
  return true;
}

bool Devices::SetGamepadAxis(std::string_view name, float value) {
  const int axis = FindGamepadAxis(name);
  if (axis < 0) return false;
  gamepadAxes[size_t(axis)] = std::clamp(value, -1.f, 1.f);
  return true;
}

void Devices::SetTouch(int fingerId, TouchPhase phase, glm::vec2 position) {
  auto it = std::find_if(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == fingerId; });
  // An unknown finger is added whatever its phase, with no movement. A restarted finger is erased
  // and added again, so it moves to the end of the contact order.
  if (it == touches.end() || phase == TouchPhase::Began) {
    if (it != touches.end()) touches.erase(it);
    touches.push_back({fingerId, position, glm::vec2(0.f), phase});
    return;
  }
  // Movement adds up between samples: reports at x 10, 14 and 20 give 10, not 6. The old position
  // must be read before it is overwritten.
  it->deltaPosition += position - it->position;
  it->position = position;
  // The frame's reader must still see the start of a touch that also moved.
  const bool unsampledStart = it->phase == TouchPhase::Began &&
                              (phase == TouchPhase::Moved || phase == TouchPhase::Stationary);
  if (!unsampledStart) it->phase = phase;
}

void Devices::EndSample() {
  typedText.clear();
  // Finished touches go first, since the loop below sets the phase to Stationary and would hide
  // which had ended.
  std::erase_if(touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
  });
  for (Touch& t : touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = glm::vec2(0.f);
  }
}

}  // namespace input
