/*
 * Shows, hides and moves close-up pictures and turns directions into interactions. Closeup puts a
 * picture back to the position and scale recorded at creation when it is shown; hiding either
 * switches it off or starts the pickup flight, which moves, shrinks and fades the picture.
 * HandheldSprite rewrites its object's position on every tick, so the flight first turns it off on
 * a shared object. CloseUpHotspots works apart from these, on input and game variables.
 */
#include "src/player/closeups.h"

#include <algorithm>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/time.h"
#include "platform/input/input_system.h"
#include "src/components/fades.h"
#include "src/player/player_common.h"
#include "src/shell/foundation/foundation.h"

namespace game {

namespace {

engine::Vector2 XY(const engine::Vector3& v) { return {v.x, v.y}; }
engine::Vector3 Flat(const engine::Vector2& v) { return {v.x, v.y, 0.f}; }

}  // namespace

// ---------------------------------------------------------- PickupAnimation

void PickupAnimation::OnCreate() {
  if (const engine::Image* image = object().GetComponent<engine::Image>()) _startColor = image->color;
  _startPosition = XY(transform().localPosition);
  _startScale = XY(transform().localScale);
}

// Has to be started tied to its object, as Hide does, because the object and the image pointer are
// used after each wait. At the end the object is still active, at scale 0.
engine::Sequence PickupAnimation::_DoAnimation() {
  isAnimating_ = true;
  if (HandheldSprite* hand = object().GetComponent<HandheldSprite>()) hand->SetEnabled(false);
  float move = 0.f, scale = 0.f, fade = 0.f;
  engine::Image* image = object().GetComponent<engine::Image>();
  // The sum reaches 3 only when all three values are clamped at 1, so the slowest part sets the
  // length: speeds 2, 1 and 4 take 0.5, 1 and 0.25 s, about 1 s in all. Each speed has to be above
  // 0 for the loop to end.
  while (move + scale + fade < 3.f) {
    const float dt = engine::Time::DeltaTime();
    move = std::clamp(move + dt * _moveSpeed, 0.f, 1.f);
    scale = std::clamp(scale + dt * _scaleSpeed, 0.f, 1.f);
    fade = std::clamp(fade + dt * _fadeSpeed, 0.f, 1.f);
    transform().localPosition = Flat(glm::mix(_startPosition, _targetPos, move));
    transform().localScale = Flat(glm::mix(_startScale, engine::Vector2(0.f), scale));
    if (image) image->color = engine::Lerp(_startColor, engine::Color(1.f, 1.f, 1.f, 0.f), fade);
    co_await engine::NextFrame();
  }
  isAnimating_ = false;
}

// ------------------------------------------------------------------ Closeup

void Closeup::OnCreate() {
  _startPosition = XY(transform().localPosition);
  _startScale = XY(transform().localScale);
}

// Show and Hide both flip the scene's background fade.
void Closeup::StartBackgroundFade() {
  if (!_blurryBackground) return;
  if (FadeBlackBG* bg = engine::Engine::Current().FindComponent<FadeBlackBG>(true)) {
    bg->START = true;
  } else if (!reported_) {
    reported_ = true;
    LogMissing(*this, "FadeBlackBG in the scene");
  }
}

// Undoes a flight of the same object so that it can be shown again; the colour becomes plain
// white, not a recorded one.
void Closeup::Show() {
  StartBackgroundFade();
  object().SetActive(true);
  transform().localPosition = Flat(_startPosition);
  transform().localScale = Flat(_startScale);
  if (engine::Image* image = object().GetComponent<engine::Image>()) image->color = engine::Color::White();
}

void Closeup::Hide() {
  StartBackgroundFade();
  PickupAnimation* pickup = _pickupAnimation.get();
  if (!pickup) {
    object().SetActive(false);
    return;
  }
  // The flight is tied to the picture: it ends with it.
  if (pickup->object().activeInHierarchy())
    engine::Scheduler::Current().StartTied(pickup->_DoAnimation(), pickup->object().id());
}

// ----------------------------------------------------------- HandheldSprite

void HandheldSprite::OnCreate() { _originalPosition = transform().position(); }

// Offsets the recorded position, not the current one, so the sway does not drift. With power 2 a
// noise of 0.75 gives an offset of 1.
void HandheldSprite::OnTick() {
  const float ts = float(engine::Engine::Current().gameTime()) * _speed;
  const float nx = engine::Noise(ts, ts + 3.f);
  // This is the x sample taken 1 further on, so at speed 2 y has the offset that x reaches half a
  // second later.
  const float ny = engine::Noise(ts + 1.f, ts + 4.f);
  const engine::Vector3 offset(glm::mix(-_power, _power, nx), glm::mix(-_power, _power, ny), 0.f);
  transform().SetPosition(_originalPosition + offset);
}

// ---------------------------------------------------------- CloseUpHotspots

void CloseUpHotspots::OnTick() {
  framework::Variables& vars = player::Vars();
  if (vars.GetLocalInt(0) != 1) return;
  const bool allowed = player::StateIsNormal();
  const ::input::EngineInput& in = ::input::InputSystem::Current().Engine();
  // No press is remembered: a held direction runs its interaction again on each tick while the
  // conditions hold.
  const float h = in.Axis("Horizontal"), v = in.Axis("Vertical");
  if (h < -0.1f && vars.GetLocalInt(2) == 0 && TeddyOrSecret && allowed) TeddyOrSecret->RunUseInteraction();
  if (h > 0.1f && allowed && DiaryOrRunes) DiaryOrRunes->RunUseInteraction();
  // In this scene a nonzero variable blocks only the downward direction.
  const bool fortLocked = engine::Engine::Current().ActiveSceneName() == "Fort" && vars.GetGlobalInt(71) != 0;
  if (v < -0.1f && allowed && !fortLocked && ColorBookOrLilBB) ColorBookOrLilBB->RunUseInteraction();
}

// ------------------------------------------------------------ registration

VQ_COMPONENT(PickupAnimation) {
  t.Field("_targetPos", &PickupAnimation::_targetPos);
  t.Field("_moveSpeed", &PickupAnimation::_moveSpeed);
  t.Field("_scaleSpeed", &PickupAnimation::_scaleSpeed);
  t.Field("_fadeSpeed", &PickupAnimation::_fadeSpeed);
}

VQ_COMPONENT(Closeup) {
  t.Field("_pickupAnimation", &Closeup::_pickupAnimation);
  t.Field("_blurryBackground", &Closeup::_blurryBackground);
  t.Operation("Show", &Closeup::Show);
  t.Operation("Hide", &Closeup::Hide);
}

VQ_COMPONENT(HandheldSprite) {
  t.Field("_speed", &HandheldSprite::_speed);
  t.Field("_power", &HandheldSprite::_power);
}

VQ_COMPONENT(CloseUpHotspots) {
  t.Field("TeddyOrSecret", &CloseUpHotspots::TeddyOrSecret);
  t.Field("DiaryOrRunes", &CloseUpHotspots::DiaryOrRunes);
  t.Field("ColorBookOrLilBB", &CloseUpHotspots::ColorBookOrLilBB);
}

}  // namespace game
