#pragma once
// The two-way dialogue choice: hold a side until its half fills. While the
// widget is up the game runs in slow motion with lowered pitch and the effect
// cameras blend toward the side being filled.

#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/core/asset.h"
#include "platform/engine/audio/audio.h"
#include "platform/engine/core/component.h"
#include "platform/engine/presentation/image_filters.h"
#include "platform/engine/presentation/ui.h"
#include "src/effects/camera_shader_renderer.h"

namespace game {

class Choices : public engine::Component {
 public:
  float _chooseSpeed = 2.f;   // fill per real second of a held side
  float _unwindSpeed = 5.f;   // per real second: taking back the other side, or draining
  engine::Ref<engine::Image> _leftButtonImage;
  engine::Ref<engine::Image> _rightButtonImage;
  engine::Ref<engine::Template> _debugEnable;  // the follow-up, copied on a pick
  float _slowDownSpeed = 3.f;      // entry and release progress per scaled second
  float _slowmoTimescale = 0.15f;  // time scale in full slow motion
  float _minPitch = 0.5f;          // pitch of the captured sources in full slow motion
  float _choiceProgress = 0.f;     // -1..0 the left fill, 0..1 the right fill
  engine::Ref<CameraShaderRendererPrimary> _rendererPrimary;
  engine::Ref<CameraShaderRendererSecondary> _rendererSecondary;

  // What the entry and release sequences share; it outlives the widget,
  // since the release runs after the widget is gone.
  struct SlowMotion {
    std::vector<std::pair<engine::Ref<engine::AudioSource>, float>> sources;  // with their pitch at the entry
    float slowDownSpeed = 3.f;
    float timescale = 0.15f;
    float minPitch = 0.5f;
  };
  // Every audio source on an active object at the entry's first step, with its pitch then.
  const std::vector<std::pair<engine::Ref<engine::AudioSource>, float>>& _slowedAudioSources() const {
    return slowMotion_->sources;
  }

  void OnFirstTick() override;
  void OnTick() override;
  void OnDestroy() override;

  void PickChoice(bool inRightChoice);
  bool picked() const { return picked_; }        // a side was picked in this widget's life
  bool pickedRight() const { return pickedRight_; }

  static engine::Sequence _StartSlowmo(std::shared_ptr<SlowMotion> state);
  static engine::Sequence _EndSlowmo(std::shared_ptr<SlowMotion> state);

 private:
  std::shared_ptr<SlowMotion> slowMotion_ = std::make_shared<SlowMotion>();
  bool picked_ = false;
  bool pickedRight_ = false;
};

// The label of one half: a translated speech line.
class ChoiceButton : public engine::Component {
 public:
  int _textID = 0;

  void OnFirstTick() override;
  void ChangeButtonTextID(int value) { _textID = value; }
};

// Keeps an effect camera's image filters in step with the main camera's.
class ChoiceEffectPostFXSetter : public engine::Component {
 public:
  void OnFirstTick() override;
  void OnLateTick() override;

 private:
  engine::Ref<engine::ChromaticAberrationFilter> ownAberration_, mainAberration_;
  engine::Ref<engine::MovieBlurFilter> ownBlur_, mainBlur_;
  engine::Ref<engine::FilmGrainFilter> ownGrain_, mainGrain_;
  engine::Ref<engine::HoleBlurFilter> ownHole_, mainHole_;
};

// Pulses the main camera's chromatic aberration while global variable 77 is 1.
class MessyChoiceEffect : public engine::Component {
 public:
  float maxOffset = 0.f;
  float minOffset = 0.f;
  float offsetSpeed = 0.f;  // per scaled second
  float offsetAmount = 0.f;
  bool goingDown = false;
  engine::Ref<engine::ChromaticAberrationFilter> fx_ab;

  void OnFirstTick() override;
  void OnTick() override;

 private:
  void Pulse();
  void Settle();
};

}  // namespace game
