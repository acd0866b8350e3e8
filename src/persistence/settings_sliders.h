#pragma once
// The settings menu's sliders: stepping pickers driven by the stick (a list
// of texts, the screen resolutions), a fill bar, a picture picker, the
// language picker, and the three volume bars.
//
// Widgets that poll input switch themselves off (at creation; the resolution
// slider at its first tick); the settings menu switches the focused row's
// widget on, and only then does it read "UIHorizontal" (player 0, raw). A
// held stick steps once every 0.3 s at most. The repeat delay and the arrow pulse count real seconds, so the
// menu works the same while the game is paused at time scale 0.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/authored_event.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/sequence.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/sounds.h"
#include "platform/input/input_system.h"

namespace game {

// The two arrow graphics of a stepping widget and their pulse.
class SliderArrows : public engine::Component {
 public:
  static constexpr float STEP_DELAY = 0.3f;        // real seconds between two steps of a held stick
  static constexpr float STICK_THRESHOLD = 0.5f;   // |raw "UIHorizontal"| must be above this to step

  engine::Ref<engine::RectTransform> _leftArrow;
  engine::Ref<engine::RectTransform> _rightArrow;
  float _arrowUsedScale = 1.2f;    // the largest scale of a pulse
  float _arrowScaleSpeed = 8.f;    // pulse progress per real second
  float _arrowDefaultScale = 0.f;  // the left arrow's x scale, taken at creation

  // The pulse: grows from the default to the used scale and back, along
  // sin(progress * pi), starting from where the arrow's scale is now.
  static engine::Sequence ArrowPulse(engine::Ref<engine::RectTransform> arrow, float defaultScale, float usedScale,
                                     float speed);

 protected:
  void RecordArrowDefaultScale();
  // One pulse of `arrow`, the only one of this widget (a new one replaces
  // it); it stops for good when the widget's object goes or is deactivated.
  void PulseArrow(const engine::Ref<engine::RectTransform>& arrow);
  // Counts `delay` down by the real frame delta. While it is still above 0:
  // false. Otherwise the step the stick asks for in `step` (-1 right, +1
  // left, 0 none), and on a step the delay starts again.
  static bool ReadStep(float& delay, const ::input::Player& input, int& step);
  static int Wrap(int index, int count);  // -1 -> count - 1, count or more -> 0
};

// Steps through a list of texts. Pushing right shows the previous element,
// pushing left the next, wrapping at both ends.
class Slider_Alternatives : public SliderArrows {
 public:
  std::vector<std::string> _elements;
  engine::Ref<engine::TextLabel> _text;
  engine::Ref<framework::Sound> _sound;  // the step sound
  ::input::Player* _input = nullptr;     // player 0, from the first tick
  float _delayTime = 0.f;                // real seconds left before the next step is accepted

  int listIndex() const { return listIndex_; }

  void OnCreate() override;
  void OnFirstTick() override;
  void OnTick() override;

 private:
  int listIndex_ = 0;
  bool reportedEmpty_ = false;
};

// One screen size of the resolution slider.
struct ResolutionSetting {
  int32_t Width = 0;   // pixels
  int32_t Height = 0;  // pixels
};

// Steps through screen sizes and applies each at once (full screen kept),
// writing its index to global variable 84. Authored in the order of the
// resolution index (0 = 1280x720, 1 = 1366x768, 2 = 1600x900, 3 = 1920x1080).
class Slider_Resolution : public SliderArrows {
 public:
  std::vector<ResolutionSetting> _elements;
  engine::Ref<engine::TextLabel> _text;
  engine::Ref<framework::Sound> _sound;
  ::input::Player* _input = nullptr;
  float _delayTime = 0.f;  // real seconds
  int lastIndex = -1;      // the index last applied

  int listIndex() const { return listIndex_; }

  void OnCreate() override;
  void OnFirstTick() override;
  void OnTick() override;

 private:
  void Apply(const ResolutionSetting& size);

  int listIndex_ = 0;
  bool reportedEmpty_ = false;
};

// A fill bar: its value changes only through SetFillAmount and the steps.
class Slider_Bar : public SliderArrows {
 public:
  static constexpr float STEP = 0.1f;  // fill per step

  float _startFillAmount = 0.5f;          // 0..1
  engine::Ref<engine::Image> _fillImage;  // its fill amount shows the value
  engine::Ref<framework::Sound> _sound;   // authored; not played
  ::input::Player* _input = nullptr;      // from the first tick; not read
  engine::AuthoredEventOf<float> OnFillChanged;  // the new fill amount, on every set

  float fillAmount() const { return fillAmount_; }
  // Clamps to 0..1, stores, shows, then raises OnFillChanged (also when the value stays).
  void SetFillAmount(float amount);
  void StepIncrease() { SetFillAmount(fillAmount_ + STEP); }
  void StepDecrease() { SetFillAmount(fillAmount_ - STEP); }

  void OnCreate() override;
  void OnFirstTick() override;

 private:
  float fillAmount_ = 0.f;
};

// Shows one sprite of a list in an interface image.
class Slider_Images : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Sprite>> _sprites;
  engine::Ref<engine::Image> _targetImage;
  int _currentSpriteIndex = 0;

  void OnCreate() override;

  void Increment();  // next sprite, wrapping to the first
  void Decrement();  // previous sprite, wrapping to the last
  int GetIndex() const { return _currentSpriteIndex; }

 private:
  void Show();
};

// Picks the framework's language; the label follows the language-changed event.
class Slider_Languages : public SliderArrows {
 public:
  engine::Ref<engine::TextLabel> _text;
  engine::Ref<framework::Sound> _sound;  // authored; not played
  int _listIndex = 0;                    // the language index shown
  float _delayTime = 0.f;                // authored; not read
  int _numLanguages = 0;                 // the framework's languages, from the first tick

  void OnCreate() override;
  void OnFirstTick() override;
  void OnDestroy() override;

  void Increase();  // the next language, wrapping to the first
  void Decrease();  // the previous language, wrapping to the last

 private:
  void ShowLanguageName();

  int languageToken_ = 0;
};

// Ties three bars to the framework's speech, music and effects volumes.
class VolumeSliders : public engine::Component {
 public:
  engine::Ref<Slider_Bar> _dialogueSlider;  // Speech
  engine::Ref<Slider_Bar> _musicSlider;     // Music
  engine::Ref<Slider_Bar> _sfxSlider;       // SFX

  void OnCreate() override;
  void OnFirstTick() override;
  void OnDestroy() override;

 private:
  struct Subscription {
    engine::Ref<Slider_Bar> bar;
    int token = 0;
  };
  std::vector<Subscription> subscriptions_;
};

}  // namespace game

VQ_RECORD(game::ResolutionSetting);
