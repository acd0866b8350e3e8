#pragma once
// Light animation: bulbs that show one of a few sprites (or none), rows of
// bulbs that chase and blink, the carousel's running light, and a lamp that
// flickers off now and then with its buzz.

#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/sequence.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/sounds.h"

namespace game {

// One bulb: sprite number `_spriteID` of `_sprites`, or no sprite for -1.
class AnimatedLight : public engine::Component {
 public:
  static constexpr int kOff = -1;

  std::vector<engine::Ref<engine::Sprite>> _sprites;  // the looks of the bulb
  engine::Ref<engine::SpriteRenderer> _renderer;       // its own, found at creation
  int _spriteID = 0;

  int spriteID() const { return _spriteID; }
  // Shows sprite number `value`, or no sprite for -1. A number the bulb has
  // no sprite for shows no sprite (reported once per bulb).
  void SetSpriteID(int value);

  void OnCreate() override;

 private:
  bool reportedSprite_ = false;
};

// A row that chases fifteen times, then blinks once, forever.
class LightsAnimator : public engine::Component {
 public:
  static constexpr int kChases = 15;
  static constexpr float kBlinkShow = 0.5f;  // seconds each blink colour shows

  float _animationSpeed = 0.f;  // seconds per chase step
  std::vector<engine::Ref<AnimatedLight>> _lights;
  float _waitBetweenBlinks = 1.f;  // seconds the row stays dark between blinks

  void OnFirstTick() override;

 private:
  static engine::Sequence Program(engine::Ref<LightsAnimator> self);
  static engine::Sequence Chase(engine::Ref<LightsAnimator> self);
  static engine::Sequence Blink(engine::Ref<LightsAnimator> self);
  void SetAll(int sprite);
};

// A row in which one bright bulb runs along ahead of three dim ones.
class LightsAnimator_CarouselInside : public engine::Component {
 public:
  float _animationSpeed = 0.f;     // authored; its program does not use it
  std::vector<engine::Ref<AnimatedLight>> _lights;
  float _waitBetweenBlinks = 1.f;  // seconds per step
  int _counter = 0;                // position of the run

  // One step of the run (the program calls it once per wait).
  void StepRun();

  void OnFirstTick() override;

 private:
  static engine::Sequence Program(engine::Ref<LightsAnimator_CarouselInside> self);
  bool reportedEmpty_ = false;
};

// A lamp that goes dark for a moment at random whole-second intervals.
class LjusrorFlick : public engine::Component {
 public:
  float timeBetweenFlicks = 0.2f;  // seconds the lamp stays dark
  int minTime = 5;                 // shortest lit period, whole seconds
  int maxTime = 10;                // lit periods are drawn from minTime to maxTime - 1
  engine::Ref<engine::SpriteRenderer> Lamp, Floor;
  engine::Ref<framework::Sound> Buzz;

  void OnFirstTick() override { ScheduleFlickOff(); }

 private:
  static engine::Sequence FlickOff(engine::Ref<LjusrorFlick> self, int seconds);
  static engine::Sequence FlickOn(engine::Ref<LjusrorFlick> self);
  void ScheduleFlickOff();
  void Light(bool on);
};

}  // namespace game
