#pragma once
// The framework's sprite fader: fades the sprite renderer on its own object
// from its current alpha to fully shown or hidden over a time. A new fade
// replaces the one that runs.

#include "platform/engine/core/component.h"
#include "platform/engine/presentation/sprites.h"

namespace framework {

class SpriteFader : public engine::Component {
 public:
  // Over `seconds` of game time, from the current alpha (0 or less: at once).
  void FadeIn(float seconds) { Fade(1.f, seconds); }
  void FadeOut(float seconds) { Fade(0.f, seconds); }
  void Fade(float targetAlpha, float seconds);
  bool IsFading() const;

 private:
  engine::Sequence Run(float from, float to, float seconds);
  engine::SequenceHandle fade_;
};

}  // namespace framework
