#pragma once
// Rows of bulbs that chase, blink and go dark, and a lamp that flickers with
// its buzz. Each bulb is an AnimatedLight showing one of its sprites (or none,
// for off); the animators drive whole rows through timed sequences that stop
// with their object. Waits are in scaled time; a wait of 0 is one frame.

#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/sequence.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/sounds.h"

namespace game {

// One bulb: sprite number n of _sprites, or no sprite for -1 (off).
class AnimatedLight : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Sprite>> _sprites;
  engine::Ref<engine::SpriteRenderer> _renderer;  // own, found at creation
  int _spriteID = 0;

  int spriteID() const { return _spriteID; }
  // Shows sprite `value` (none for -1). A number the list does not hold shows
  // no sprite and is reported once.
  void SetSpriteID(int value);

  void OnCreate() override;

 private:
};

// A row that chases fifteen times (bulb k shows (k + step) mod 3, a step
// each _animationSpeed seconds), then blinks all bulbs through sprites 0, 1
// and 2 with dark pauses of _waitBetweenBlinks, forever.
class LightsAnimator : public engine::Component {
 public:
  float _animationSpeed = 0.f;
  std::vector<engine::Ref<AnimatedLight>> _lights;
  float _waitBetweenBlinks = 1.f;

  void OnFirstTick() override;

 private:
  engine::Sequence Program();
  engine::Sequence Chase();
  engine::Sequence Blink();
  engine::Sequence Pause();
  void SetAll(int spriteID);
};

// A row in which three dim bulbs (sprite 0) run ahead of a bright one
// (sprite 1), one bulb a step, a step each _waitBetweenBlinks seconds.
class LightsAnimator_CarouselInside : public engine::Component {
 public:
  float _animationSpeed = 0.f;  // authored, not used by the program
  std::vector<engine::Ref<AnimatedLight>> _lights;
  float _waitBetweenBlinks = 1.f;
  int _counter = 0;

  void Step();  // one step of the run
  void OnFirstTick() override;

 private:
  engine::Sequence Program();
};

// A lamp that goes dark for timeBetweenFlicks seconds after lit periods of
// minTime to maxTime - 1 whole seconds; its buzz stops while it is dark.
class LjusrorFlick : public engine::Component {
 public:
  float timeBetweenFlicks = 0.2f;
  int minTime = 5;
  int maxTime = 10;
  engine::Ref<engine::SpriteRenderer> Lamp;
  engine::Ref<engine::SpriteRenderer> Floor;
  engine::Ref<framework::Sound> Buzz;

  // The lit periods drawn so far, in whole seconds (what a test can check).
  const std::vector<int>& litPeriods() const { return litPeriods_; }

  void OnFirstTick() override;

 private:
  engine::Sequence Flicker();
  void SetLit(bool lit);
  std::vector<int> litPeriods_;
};

}  // namespace game
