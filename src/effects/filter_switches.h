#pragma once
// Small switches of the screen's looks at story moments: the background blur
// behind a puzzle, a glitch while an object is active, sprites turned grey,
// the colour bleed swelling, a post-processing volume fading in, and the main
// camera's filters switched off or on. They work on the camera image filters
// (platform/engine/presentation/image_filters.h) and on the stack's volumes
// and profiles (post_processing.h; the colour bleed is the custom effect
// "ColorBleed" of src/effects/retro.h).

#include <string>
#include <vector>

#include "platform/engine/animation/animation_curve.h"
#include "platform/engine/core/component.h"
#include "platform/engine/presentation/image_filters.h"
#include "platform/engine/presentation/post_processing.h"
#include "platform/engine/presentation/sprites.h"

namespace game {

// Blurs the background up to maxBlur (speed a frame) and clears it again
// (twice as fast); BlurOn / BlurOff also tell "blackcolor" to "Fade", and
// BlurOff raises global 88 (the puzzle has been seen), blurred or not.
class BlurBackground : public engine::Component {
 public:
  static constexpr int kSeenVariable = 88;
  engine::Ref<engine::MovieBlurFilter> CamFX_Blur_Movie;  // own object's, found at first tick
  float speed = 50.f;
  float maxBlur = 800.f;
  bool blurring = false;

  void BlurOn();
  void BlurOff();
  void OnFirstTick() override;
  void OnTick() override;

 private:
  void FadeBlack();
};

// Switches on the main camera's glitch at 0.1 while enabled.
class BeyondGlitcher : public engine::Component {
 public:
  engine::Ref<engine::GlitchFilter> _glitch;

  void OnEnable() override;
  void OnDisable() override;
};

// Writes greyamount to "_EffectAmount" of each sprite's own material and of `mat`.
class ChangeBWAmount : public engine::Component {
 public:
  engine::Ref<engine::Material> mat;
  std::vector<engine::Ref<engine::SpriteRenderer>> sprites;
  float greyamount = 1.f;

  void BeyondModeOn();
};

// Ramps the colour bleed's blend of the volume's shared profile from _min to
// _max over 1 / _speed real seconds (it stays at _max after).
class ChromaticAbberationSineBreather : public engine::Component {
 public:
  float _speed = 1.f;
  float _min = 0.f;
  float _max = 1.f;
  float _progress = 0.f;
  engine::Ref<engine::PostProcessVolume> _postFXVolume;  // own object's, found at creation

  void OnCreate() override;
  void OnTick() override;

 private:
};

// Fades a volume's weight in along a curve, then switches itself off.
class FadeInPostFX : public engine::Component {
 public:
  float _fadeSpeed = 0.f;  // progress a scaled second
  engine::AnimationCurve _fadeCurve;
  engine::Ref<engine::PostProcessVolume> _targetVolume;
  bool _playOnAwake = false;
  bool _isFading = false;
  float _progress = 0.f;

  void Fade() { _isFading = true; }
  void OnFirstTick() override;
  void OnTick() override;
};

// Switches the main camera's film grain and hole blur off and on.
class REMOVECAMERAEFFECT : public engine::Component {
 public:
  engine::Ref<engine::FilmGrainFilter> filmgrain;
  engine::Ref<engine::HoleBlurFilter> blurhole;

  void OnFirstTick() override;
  void TurnOFF();
  void TurnON();
};

// Switches off the main camera's grain, hole blur, noisy glitch and
// chromatic aberration, those it has, at first tick.
class TempShaderToggle : public engine::Component {
 public:
  engine::Ref<engine::FilmGrainFilter> grain;
  engine::Ref<engine::HoleBlurFilter> sideblurs;
  engine::Ref<engine::NoisyGlitchFilter> glitch;
  engine::Ref<engine::ChromaticAberrationFilter> chroma;

  void OnFirstTick() override;
};

}  // namespace game
