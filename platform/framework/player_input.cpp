/*
 * Turns axis readings into a movement vector and decides when a new time scale reaches the engine.
 * Reads go through replaceable hooks, which the constructor fills by calling ResetHooks; locks and
 * the freeze flag are applied to what the hooks return. A scale set during a pause waits in
 * pending_ until the unpause event, which the constructor subscribes to.
 */
#include "platform/framework/player_input.h"

#include <algorithm>
#include <cmath>

#include "platform/framework/game_state.h"
#include "platform/input/input_system.h"

namespace framework {

PlayerControls::PlayerControls(engine::Engine& engine) : engine_(engine), timeScale_(engine.timeScale()) {
  ResetHooks();
  // Both services die with the engine, so the subscription never outlives either in use.
  engine.Service<Events>().gameUnpaused.Subscribe([this] { OnUnpaused(); });
}

PlayerControls& PlayerControls::Current() { return engine::Engine::Current().Service<PlayerControls>(); }

void PlayerControls::ResetHooks() {
  // Looked up at each read: the current input system may change between runs.
  buttonWentDown = [](std::string_view a) { return input::InputSystem::Current().Engine().ButtonDown(a); };
  buttonWentUp = [](std::string_view a) { return input::InputSystem::Current().Engine().ButtonUp(a); };
  buttonHeld = [](std::string_view a) { return input::InputSystem::Current().Engine().Button(a); };
  axisValue = [](std::string_view a) { return input::InputSystem::Current().Engine().Axis(a); };
}

engine::Vector2 PlayerControls::MovementInput() const {
  if (frozen) return engine::Vector2(0.f);
  float h = AxisValue(kHorizontalAxis);
  float v = AxisValue(kVerticalAxis);
  // NaN would slip through both the lock tests and std::clamp, since its comparisons are false.
  // Infinity also becomes 0 here, not 1.
  if (!std::isfinite(h)) h = 0.f;
  if (!std::isfinite(v)) v = 0.f;
  if ((h < 0.f && leftLocked) || (h > 0.f && rightLocked)) h = 0.f;
  if ((v > 0.f && upLocked) || (v < 0.f && downLocked)) v = 0.f;
  // The axes are clamped separately, so a full diagonal is (1, 1), which is longer than 1.
  return {std::clamp(h, -1.f, 1.f), std::clamp(v, -1.f, 1.f)};
}

void PlayerControls::SetTimeScale(float scale) {
  // Written as !(scale > 0) so that NaN is turned away too.
  if (!(scale > 0.f) || !std::isfinite(scale)) return;
  timeScale_ = scale;
  if (IsPaused()) {
    // A later call in the same pause overwrites this: 0.5 and then 2 leaves 2 for the unpause, and
    // timeScale() already returns 2.
    pending_ = scale;
    return;
  }
  engine_.SetTimeScale(scale);
}

bool PlayerControls::IsPaused() const { return engine_.Service<StateHandler>().IsPaused(); }

bool PlayerControls::InCutscene() const { return engine_.Service<StateHandler>().IsInCutscene(); }

void PlayerControls::OnUnpaused() {
  if (!pending_) return;
  engine_.SetTimeScale(*pending_);
  pending_.reset();
}

}  // namespace framework
