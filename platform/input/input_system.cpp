/*
 * Takes one copy of the raw devices per frame and answers input queries from that copy, so readers
 * within a frame agree even while device writers keep changing the live state. BeginFrame shifts
 * the last copy into the previous slot, takes a new one and feeds it to the player's and the
 * engine's mapping. Key and mouse edges come from comparing the two copies, which the engine side
 * reads through pointers to the system's own members. Binding changes go into one shared set first
 * and are then rebuilt into both mappings.
 */
#include "platform/input/input_system.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/engine/core/file_read.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_file.h"

namespace input {
namespace {

InputSystem* g_current = nullptr;

}  // namespace

// ---- EngineInput

void EngineInput::ReportOnce(const std::string& text) const {
  // The whole message is the key, so each distinct bad name, button or index is logged once,
  // however many frames repeat it.
  if (reported_.contains(text)) return;
  reported_.insert(text);
  engine::Log::Error(text);
}

int EngineInput::KeyIndex(std::string_view name) const {
  const int key = FindKey(name);
  if (key < 0) ReportOnce(fmt::format("Input: unknown key \"{}\"", name));
  return key;
}

bool EngineInput::Key(std::string_view name) const {
  const int k = KeyIndex(name);
  // The sign test must come first: a negative index cast to size_t would reach far outside the key
  // set.
  return k >= 0 && current_->keys[size_t(k)];
}

bool EngineInput::KeyDown(std::string_view name) const {
  const int k = KeyIndex(name);
  return k >= 0 && current_->keys[size_t(k)] && !previous_->keys[size_t(k)];
}

bool EngineInput::KeyUp(std::string_view name) const {
  const int k = KeyIndex(name);
  return k >= 0 && !current_->keys[size_t(k)] && previous_->keys[size_t(k)];
}

bool EngineInput::AnyKey() const {
  const Devices& c = *current_;
  return c.keys.any() || c.gamepadButtons.any() || c.mouseButtons[0] || c.mouseButtons[1] || c.mouseButtons[2];
}

bool EngineInput::AnyKeyDown() const {
  const Devices& c = *current_;
  const Devices& p = *previous_;
  if (!c.typedText.empty()) return true;  // a script's text stands for the key presses that typed it
  // Masking out the previous bits leaves just the new presses: with A held before and A and B held
  // now, only B remains, so a long hold doesn't hide a fresh press.
  if ((c.keys & ~p.keys).any() || (c.gamepadButtons & ~p.gamepadButtons).any()) return true;
  for (int b = 0; b < kMouseButtonCount; ++b) {
    if (c.mouseButtons[size_t(b)] && !p.mouseButtons[size_t(b)]) return true;
  }
  return false;
}

bool EngineInput::ValidMouseButton(int button) const {
  if (button >= 0 && button < kMouseButtonCount) return true;
  ReportOnce(fmt::format("Input: there is no mouse button {} (0 to {})", button, kMouseButtonCount - 1));
  return false;
}

bool EngineInput::MouseButton(int button) const {
  return ValidMouseButton(button) && current_->mouseButtons[size_t(button)];
}

bool EngineInput::MouseButtonDown(int button) const {
  return ValidMouseButton(button) && current_->mouseButtons[size_t(button)] && !previous_->mouseButtons[size_t(button)];
}

bool EngineInput::MouseButtonUp(int button) const {
  return ValidMouseButton(button) && !current_->mouseButtons[size_t(button)] && previous_->mouseButtons[size_t(button)];
}

Touch EngineInput::GetTouch(int index) const {
  if (index >= 0 && index < TouchCount()) return current_->touches[size_t(index)];
  ReportOnce(fmt::format("Input: touch index {} is out of range", index));
  return {};
}

// ---- InputSystem

InputSystem::InputSystem() : bindings_(DefaultBindings()), engine_(current_, previous_) { ApplyBindings(); }

InputSystem::~InputSystem() {
  // Destroying a system that isn't the installed one must leave the installed pointer alone.
  if (g_current == this) g_current = nullptr;
}

InputSystem& InputSystem::Current() {
  if (g_current) return *g_current;
  static InputSystem fallback;
  return fallback;
}

void InputSystem::SetCurrent(InputSystem* system) { g_current = system; }

void InputSystem::BeginFrame(double unscaledDelta) {
  // Order matters: overwriting current_ first would make both copies equal and lose every key and
  // mouse edge. EndSample runs after the copy, so whatever it changes in devices_ can't affect
  // this frame.
  previous_ = current_;
  current_ = devices_;
  devices_.EndSample();
  ++frames_;
  const float dt = float(unscaledDelta);
  player_.mapping_.Update(current_, dt);
  engine_.mapping_.Update(current_, dt);
}

Player& InputSystem::GetPlayer(int id) {
  if (id != 0 && !reportedPlayers_.contains(id)) {
    reportedPlayers_.insert(id);
    engine::Log::Error(fmt::format("Input: there is no player {}; only player 0 exists, using it", id));
  }
  return player_;
}

void InputSystem::ApplyBindings() {
  player_.mapping_.Build(bindings_.player);
  engine_.mapping_.Build(bindings_.engine);
}

bool InputSystem::LoadBindings(const nlohmann::json& document, std::string_view fileName, engine::Diagnostics& out,
                               std::string_view at) {
  // bindings_ itself is the merge target, so a failed load applies nothing only as long as
  // MergeBindings leaves its target untouched on failure.
  if (!MergeBindings(document, fileName, bindings_, out, at)) return false;
  ApplyBindings();
  return true;
}

bool InputSystem::LoadBindingsFile(const std::string& path, engine::Diagnostics& out) {
  const std::optional<nlohmann::json> document = engine::ReadJsonFile(path, out);
  return document && LoadBindings(*document, path, out);
}

void InputSystem::ResetBindings() {
  bindings_ = DefaultBindings();
  ApplyBindings();
}

}  // namespace input
