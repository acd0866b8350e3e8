#pragma once
// Switches and ramps of the screen's looks at story moments: the background
// blur behind a puzzle, a glitch while an object is active, grey sprites, a
// post-processing volume fading in, the colour bleed swelling, and the
// camera filters turned off and on.

#include <vector>

#include "platform/engine/animation/animation_curve.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/presentation/image_filters.h"
#include "platform/engine/presentation/post_processing.h"
#include "platform/engine/presentation/sprites.h"

namespace game {

// Ramps its camera's movie blur up (by `speed` a frame) or down (twice as fast).
class BlurBackground : public engine::Component {
 public:
  static constexpr int kBlurOffVariable = 88;  // global bool raised by every BlurOff

  engine::Ref<engine::MovieBlurFilter> CamFX_Blur_Movie;  // own object's, found at first tick
  float speed = 50.f;   // radius added per frame while blurring
  float maxBlur = 800.f;
  bool blurring = false;

  void BlurOn();
  void BlurOff();

  void OnFirstTick() override;
  void OnTick() override;

 private:
  void FadeBlackColor() const;
  bool reported_ = false;
};

// While enabled, the main camera's glitch runs at a tenth of its strength.
class BeyondGlitcher : public engine::Component {
 public:
  static constexpr float kAmount = 0.1f;

  engine::Ref<engine::GlitchFilter> _glitch;  // that of "Main Camera", found at enable

  void OnEnable() override;
  void OnDisable() override;
};

// Turns sprites grey through their materials' "_EffectAmount".
class ChangeBWAmount : public engine::Component {
 public:
  static constexpr const char* kProperty = "_EffectAmount";

  engine::Ref<engine::Material> mat;  // a shared material set along with the sprites
  std::vector<engine::Ref<engine::SpriteRenderer>> sprites;  // each gets its own material instance set
  float greyamount = 1.f;

  void BeyondModeOn();
};

// Swells the colour bleed of its volume's shared profile from `_min` to `_max`
// on the real clock, and holds it there.
class ChromaticAbberationSineBreather : public engine::Component {
 public:
  static constexpr const char* kEffect = "ColorBleed";
  static constexpr const char* kSetting = "blend";

  float _speed = 1.f;  // progress per real second
  float _min = 0.f, _max = 1.f;
  float _progress = 0.f;
  engine::Ref<engine::PostProcessVolume> _postFXVolume;  // own object's, found at creation

  void OnCreate() override;
  void OnTick() override;

 private:
  bool reported_ = false;
};

// Fades a volume's weight in along a curve, then switches itself off.
class FadeInPostFX : public engine::Component {
 public:
  float _fadeSpeed = 0.f;  // progress per scaled second
  engine::AnimationCurve _fadeCurve;  // weight over progress 0..1
  engine::Ref<engine::PostProcessVolume> _targetVolume;
  bool _playOnAwake = false;
  bool _isFading = false;
  float _progress = 0.f;

  void Fade() { _isFading = true; }

  void OnFirstTick() override { _isFading = _playOnAwake; }
  void OnTick() override;

 private:
  bool reported_ = false;
};

// Switches the main camera's film grain and hole blur off and on.
class REMOVECAMERAEFFECT : public engine::Component {
 public:
  engine::Ref<engine::FilmGrainFilter> filmgrain;  // the main camera's, found at first tick
  engine::Ref<engine::HoleBlurFilter> blurhole;

  void TurnOFF() { Switch(false); }
  void TurnON() { Switch(true); }

  void OnFirstTick() override;

 private:
  void Switch(bool on);
};

// Switches off whichever of the main camera's grain, side blurs, noisy glitch
// and aberration it has, at its first tick.
class TempShaderToggle : public engine::Component {
 public:
  engine::Ref<engine::FilmGrainFilter> grain;
  engine::Ref<engine::HoleBlurFilter> sideblurs;
  engine::Ref<engine::NoisyGlitchFilter> glitch;
  engine::Ref<engine::ChromaticAberrationFilter> chroma;

  void OnFirstTick() override;
};

}  // namespace game
