#pragma once
// Close-ups of items on the interface: shown held in the hand (a gentle
// noise wobble), hidden again, or taken, when the picture flies into the
// inventory corner, shrinking and fading. CloseUpHotspots lets the player
// choose one of up to three items of a close-up scene by pushing left,
// right or down.

#include "platform/engine/core/component.h"
#include "platform/engine/core/math.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/hotspots.h"

namespace game {

class PickupAnimation : public engine::Component {
 public:
  // authored
  engine::Vector2 _targetPos{-1566.f, -718.f};  // local position (parent's interface units) the picture flies to
  float _moveSpeed = 1.f;                        // flight progress per second
  float _scaleSpeed = 1.2f;                      // shrink progress per second
  float _fadeSpeed = 1.1f;                       // fade progress per second

  // run-time state
  engine::Color _startColor;
  engine::Vector2 _startPosition{0.f}, _startScale{1.f};

  bool isAnimating() const { return isAnimating_; }

  void OnCreate() override;
  // The flight, for the caller to run; isAnimating() holds while it runs.
  engine::Sequence _DoAnimation();

 private:
  bool isAnimating_ = false;
};

class Closeup : public engine::Component {
 public:
  // authored
  engine::Ref<PickupAnimation> _pickupAnimation;  // optional: the flight on Hide
  bool _blurryBackground = true;                  // Show and Hide start the background fade

  // run-time state
  engine::Color _startColor = engine::Color::White();
  engine::Vector2 _startPosition{0.f}, _startScale{1.f};

  void OnCreate() override;
  void Show();
  void Hide();

 private:
  void StartBackgroundFade();
  bool reported_ = false;
};

class HandheldSprite : public engine::Component {
 public:
  float _speed = 5.f;  // how fast the wobble changes
  float _power = 0.5f;  // largest offset, world units
  engine::Vector3 _originalPosition{0.f};

  void OnCreate() override;
  void OnTick() override;
};

class CloseUpHotspots : public engine::Component {
 public:
  engine::Ref<framework::Hotspot> TeddyOrSecret;     // left
  engine::Ref<framework::Hotspot> DiaryOrRunes;      // right
  engine::Ref<framework::Hotspot> ColorBookOrLilBB;  // down

  void OnTick() override;
};

}  // namespace game
