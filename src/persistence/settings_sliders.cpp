/*
 * Steps the settings menu's pickers and passes resolution, language and volume choices on to the
 * engine and the framework. The two polling sliders share one path: ReadStep turns the stick into
 * a step once the delay is out, the index moves, Wrap brings it back into the list and the label
 * follows. The bar, picture and language widgets have no OnTick and change when their methods are
 * called. VolumeSliders listens to its bars first and fills them afterwards, so a bar change flows
 * back as a volume.
 */
#include "src/persistence/settings_sliders.h"

#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/presentation/screen.h"
#include "platform/engine/core/time.h"
#include "platform/framework/game_state.h"
#include "platform/framework/menus.h"
#include "platform/framework/options.h"
#include "platform/framework/variables.h"
#include "src/persistence/preference_store.h"
#include "src/shell/foundation/input_actions_probe.h"

namespace game {

using engine::Log;
using engine::Ref;

namespace {

constexpr const char* kStickAxis = "UIHorizontal";

// One line at creation for a reference the widget cannot work without.
template <class T>
void Require(const engine::Component& widget, const Ref<T>& ref, const char* field) {
  if (!ref) Log::Error(fmt::format("'{}': {} has no {}.", widget.object().Path(), widget.TypeName(), field));
}

void Play(const Ref<framework::Sound>& sound) {
  if (framework::Sound* s = sound.get()) s->Play();
}

std::string SizeText(int width, int height) { return fmt::format("{}x{}", width, height); }

}  // namespace

// ------------------------------------------------------------- SliderArrows

void SliderArrows::RecordArrowDefaultScale() {
  // One number serves both arrows, and the pulse writes it to all three axes. This has to run
  // before the first pulse, or a half-grown scale would be recorded as the resting one.
  if (engine::RectTransform* left = _leftArrow.get()) _arrowDefaultScale = left->transform().localScale.x;
}

// The tag is the widget's instance id, so a pulse of one arrow also replaces a running pulse of
// the other. A null arrow returns before that.
void SliderArrows::PulseArrow(const Ref<engine::RectTransform>& arrow) {
  if (!arrow) return;
  engine::Scheduler::Current().StartTagged(ArrowPulse(arrow, _arrowDefaultScale, _arrowUsedScale, _arrowScaleSpeed),
                                           engine::SequenceTag::Int(InstanceId()), engine::TagMode::Replace,
                                           object().id());
}

// Takes the reference by value because the coroutine outlives the call that starts it. At speed 8
// a full pulse lasts an eighth of a second.
engine::Sequence SliderArrows::ArrowPulse(Ref<engine::RectTransform> arrow, float defaultScale, float usedScale,
                                          float speed) {
  engine::RectTransform* a = arrow.get();
  if (!a) co_return;
  // An arrow at rest starts at 0. With scales 1 and 1.2, an arrow found at 1.1 starts at 0.5, the
  // top of the wave.
  float progress = engine::InverseLerp(defaultScale, usedScale, a->transform().localScale.x);
  while (progress < 1.f) {
    if (!(a = arrow.get())) co_return;
    progress += engine::Time::UnscaledDeltaTime() * speed;
    // Just past 1 the sine is negative; clamping it to 0 lets the last frame put the arrow back at
    // its default scale.
    const float wave = glm::clamp(std::sin(progress * std::numbers::pi_v<float>), 0.f, 1.f);
    a->transform().localScale = engine::Vector3(engine::Lerp(defaultScale, usedScale, wave));
    co_await engine::NextFrame();
  }
}

// True means that the delay is out, not that there is a step. The delay keeps falling below 0
// while the stick rests, so the next push counts at once. After a step, frames of 0.125 s take it
// from 0.3 to 0.175, 0.05 and -0.075, so a held stick steps again on the third frame.
bool SliderArrows::ReadStep(float& delay, const ::input::Player& input, int& step) {
  delay -= engine::Time::UnscaledDeltaTime();
  if (delay > 0.f) return false;
  const float stick = input.AxisRaw(kStickAxis);
  step = stick > STICK_THRESHOLD ? -1 : stick < -STICK_THRESHOLD ? 1 : 0;
  if (step != 0) delay = STEP_DELAY;
  return true;
}

// With 4 entries -1 becomes 3 and 4 becomes 0. Other negative numbers pass through, and an empty
// list keeps -1, so callers still check the result.
int SliderArrows::Wrap(int index, int count) {
  if (index == -1) return count - 1;
  if (index >= count) return 0;
  return index;
}

// ------------------------------------------------------ Slider_Alternatives

void Slider_Alternatives::OnCreate() {
  RecordArrowDefaultScale();
  Require(*this, _text, "text label (_text)");
  SetEnabled(false);
}

void Slider_Alternatives::OnFirstTick() { _input = &InputActionsProbe::input(); }

void Slider_Alternatives::OnTick() {
  int step = 0;
  if (!ReadStep(_delayTime, *_input, step)) return;
  if (step != 0) {
    // A push to the right is step -1, so the negative step pulses the right arrow.
    PulseArrow(step < 0 ? _rightArrow : _leftArrow);
    Play(_sound);
    listIndex_ += step;
  }
  // Also runs without a step, so an index left past the end of a shortened list returns to 0.
  listIndex_ = Wrap(listIndex_, int(_elements.size()));
  if (_elements.empty() || listIndex_ < 0) {
    if (!reportedEmpty_) Log::Error(fmt::format("'{}': Slider_Alternatives has no elements to show.", object().Path()));
    reportedEmpty_ = true;
    listIndex_ = 0;
    return;
  }
  if (engine::TextLabel* text = _text.get()) text->text = _elements[size_t(listIndex_)];
}

// -------------------------------------------------------- Slider_Resolution

void Slider_Resolution::OnCreate() {
  RecordArrowDefaultScale();
  Require(*this, _text, "text label (_text)");
}

// Starts listIndex_ and lastIndex equal, so nothing is applied before the first step. The label
// shows the screen's current size, which need not be in the list.
void Slider_Resolution::OnFirstTick() {
  _input = &InputActionsProbe::input();
  SetEnabled(false);
  listIndex_ = lastIndex = framework::Variables::Current().GetGlobalInt(SettingsVariables::RESOLUTION_INDEX);
  if (engine::TextLabel* text = _text.get()) text->text = SizeText(engine::Screen::width(), engine::Screen::height());
}

void Slider_Resolution::OnTick() {
  int step = 0;
  if (!ReadStep(_delayTime, *_input, step)) return;
  if (step != 0) {
    Play(_sound);
    listIndex_ += step;
  }
  // Compares before wrapping: with 4 sizes and lastIndex 3, a left push gives 4, which differs,
  // wraps to 0 and applies the first size.
  if (listIndex_ == lastIndex) return;  // nothing new to apply
  listIndex_ = Wrap(listIndex_, int(_elements.size()));
  if (_elements.empty() || listIndex_ < 0 || listIndex_ >= int(_elements.size())) {
    if (!reportedEmpty_)
      Log::Error(fmt::format("'{}': Slider_Resolution has no resolution at index {}.", object().Path(), listIndex_));
    reportedEmpty_ = true;
    // Going back to the last applied index makes later ticks stop at the comparison above until
    // there is a new step.
    listIndex_ = lastIndex;
    return;
  }
  Apply(_elements[size_t(listIndex_)]);
}

// The screen size has to change before the menus are laid out again. Without the new lastIndex,
// OnTick would apply the same size again on each tick that gets past the delay.
void Slider_Resolution::Apply(const ResolutionSetting& size) {
  if (engine::TextLabel* text = _text.get()) text->text = SizeText(size.Width, size.Height);
  engine::Screen::SetResolution(size.Width, size.Height, engine::Screen::fullScreen());
  framework::Menus::Current().RecalculateAll();  // their layout follows the screen size
  lastIndex = listIndex_;
  framework::Variables::Current().SetGlobalInt(SettingsVariables::RESOLUTION_INDEX, listIndex_);
}

// --------------------------------------------------------------- Slider_Bar

void Slider_Bar::OnCreate() {
  RecordArrowDefaultScale();
  Require(*this, _fillImage, "fill image (_fillImage)");
  fillAmount_ = glm::clamp(_startFillAmount, 0.f, 1.f);
  // Bypasses SetFillAmount so that listeners do not hear the start fill; on a volume bar they
  // would store it as the volume.
  if (engine::Image* fill = _fillImage.get()) fill->SetFillAmount(fillAmount_);
  SetEnabled(false);
}

void Slider_Bar::OnFirstTick() { _input = &InputActionsProbe::input(); }

// Value and image are updated before the event, so a listener that reads fillAmount() gets the new
// fill. A step up from 0.95 gives 1.05, stored as 1.
void Slider_Bar::SetFillAmount(float amount) {
  if (std::isnan(amount)) return;  // no place for it in a 0..1 bar
  fillAmount_ = glm::clamp(amount, 0.f, 1.f);
  if (engine::Image* fill = _fillImage.get()) fill->SetFillAmount(fillAmount_);
  OnFillChanged.Invoke(fillAmount_);
}

// ------------------------------------------------------------ Slider_Images

void Slider_Images::OnCreate() {
  Require(*this, _targetImage, "target image (_targetImage)");
  Show();
}

void Slider_Images::Increment() {
  _currentSpriteIndex = _currentSpriteIndex + 1 >= int(_sprites.size()) ? 0 : _currentSpriteIndex + 1;
  Show();
}

// With 3 sprites 0 goes to 2. An empty list gives -1, which Show rejects and sets back to 0.
void Slider_Images::Decrement() {
  _currentSpriteIndex = _currentSpriteIndex - 1 < 0 ? int(_sprites.size()) - 1 : _currentSpriteIndex - 1;
  Show();
}

// After a bad index the image keeps its picture; index 0 is set but not shown until the next call.
void Slider_Images::Show() {
  if (_currentSpriteIndex < 0 || _currentSpriteIndex >= int(_sprites.size())) {
    Log::Error(fmt::format("'{}': Slider_Images has no sprite at index {} (it has {}).", object().Path(),
                           _currentSpriteIndex, _sprites.size()));
    _currentSpriteIndex = 0;
    return;
  }
  if (engine::Image* image = _targetImage.get()) image->sprite = _sprites[size_t(_currentSpriteIndex)];
}

// --------------------------------------------------------- Slider_Languages

void Slider_Languages::OnCreate() {
  RecordArrowDefaultScale();
  Require(*this, _text, "text label (_text)");
  // The callback holds a plain pointer to this widget, so OnDestroy needs the token to unsubscribe
  // it.
  languageToken_ = framework::Events::Current().languageChanged.Subscribe([this](int) { ShowLanguageName(); });
}

// Takes the count that Increase and Decrease wrap by, so it has to run before them. The label is
// filled here without waiting for a language change.
void Slider_Languages::OnFirstTick() {
  _numLanguages = framework::Languages::Current().Count();
  _listIndex = framework::Options::Current().language();
  if (_listIndex < 0) {
    _listIndex = 0;
    framework::Options::Current().SetLanguage(0);
  }
  ShowLanguageName();
}

void Slider_Languages::OnDestroy() { framework::Events::Current().languageChanged.Unsubscribe(languageToken_); }

void Slider_Languages::Increase() {
  _listIndex = _listIndex + 1 >= _numLanguages ? 0 : _listIndex + 1;
  framework::Options::Current().SetLanguage(_listIndex);
}

void Slider_Languages::Decrease() {
  _listIndex = _listIndex - 1 < 0 ? _numLanguages - 1 : _listIndex - 1;
  framework::Options::Current().SetLanguage(_listIndex);
}

void Slider_Languages::ShowLanguageName() {
  if (engine::TextLabel* text = _text.get()) text->text = framework::Options::Current().languageName();
}

// ------------------------------------------------------------ VolumeSliders

void VolumeSliders::OnCreate() {
  const std::pair<Ref<Slider_Bar>*, framework::SoundType> bars[] = {{&_dialogueSlider, framework::SoundType::Speech},
                                                                    {&_musicSlider, framework::SoundType::Music},
                                                                    {&_sfxSlider, framework::SoundType::SFX}};
  const char* names[] = {"dialogue bar (_dialogueSlider)", "music bar (_musicSlider)", "effects bar (_sfxSlider)"};
  for (size_t i = 0; i < 3; ++i) {
    const auto& [bar, type] = bars[i];
    Require(*this, *bar, names[i]);
    if (Slider_Bar* b = bar->get()) {
      const int token = b->OnFillChanged.AddListener(
          [type = type](float fill) { framework::Options::Current().SetVolume(type, fill); });
      subscriptions_.push_back({*bar, token});
    }
  }
}

// Runs after OnCreate has subscribed, so each call also writes the value, clamped to 0..1, back to
// the options as the volume.
void VolumeSliders::OnFirstTick() {
  const framework::Options& options = framework::Options::Current();
  if (Slider_Bar* b = _dialogueSlider.get()) b->SetFillAmount(options.speechVolume());
  if (Slider_Bar* b = _musicSlider.get()) b->SetFillAmount(options.musicVolume());
  if (Slider_Bar* b = _sfxSlider.get()) b->SetFillAmount(options.sfxVolume());
}

// A bar that is already gone is skipped. A listener left on a living bar would go on setting the
// volume after this object is destroyed.
void VolumeSliders::OnDestroy() {
  for (const Subscription& s : subscriptions_)
    if (Slider_Bar* b = s.bar.get()) b->OnFillChanged.RemoveListener(s.token);
  subscriptions_.clear();
}

// ------------------------------------------------------------- registration

namespace {

// Takes the widget's type, so each stepping widget registers the inherited arrow fields from one
// place.
template <class W>
void ArrowFields(engine::TypeBuilder<W>& t) {
  t.Field("_leftArrow", &W::_leftArrow);
  t.Field("_rightArrow", &W::_rightArrow);
  t.Field("_arrowUsedScale", &W::_arrowUsedScale);
  t.Field("_arrowScaleSpeed", &W::_arrowScaleSpeed);
  // RecordArrowDefaultScale overwrites this at creation if there is a left arrow.
  t.Field("_arrowDefaultScale", &W::_arrowDefaultScale);
}

}  // namespace

VQ_COMPONENT(Slider_Alternatives) {
  ArrowFields(t);
  t.Field("_elements", &Slider_Alternatives::_elements);
  t.Field("_text", &Slider_Alternatives::_text);
  t.Field("_sound", &Slider_Alternatives::_sound);
  t.Field("_delayTime", &Slider_Alternatives::_delayTime);
}

VQ_COMPONENT(Slider_Resolution) {
  ArrowFields(t);
  t.Field("_elements", &Slider_Resolution::_elements);
  t.Field("_text", &Slider_Resolution::_text);
  t.Field("_sound", &Slider_Resolution::_sound);
  t.Field("_delayTime", &Slider_Resolution::_delayTime);
  t.Field("lastIndex", &Slider_Resolution::lastIndex);
}

VQ_COMPONENT(Slider_Bar) {
  ArrowFields(t);
  t.Field("_startFillAmount", &Slider_Bar::_startFillAmount);
  t.Field("_fillImage", &Slider_Bar::_fillImage);
  t.Field("_sound", &Slider_Bar::_sound);
  t.Field("OnFillChanged", &Slider_Bar::OnFillChanged);
  t.Operation("StepIncrease", &Slider_Bar::StepIncrease);
  t.Operation("StepDecrease", &Slider_Bar::StepDecrease);
}

VQ_COMPONENT(Slider_Images) {
  t.Field("_sprites", &Slider_Images::_sprites);
  t.Field("_targetImage", &Slider_Images::_targetImage);
  t.Field("_currentSpriteIndex", &Slider_Images::_currentSpriteIndex);
  t.Operation("Increment", &Slider_Images::Increment);
  t.Operation("Decrement", &Slider_Images::Decrement);
  t.Operation("GetIndex", &Slider_Images::GetIndex);
}

VQ_COMPONENT(Slider_Languages) {
  ArrowFields(t);
  t.Field("_text", &Slider_Languages::_text);
  t.Field("_sound", &Slider_Languages::_sound);
  t.Field("_listIndex", &Slider_Languages::_listIndex);
  t.Field("_delayTime", &Slider_Languages::_delayTime);
  t.Field("_numLanguages", &Slider_Languages::_numLanguages);
  t.Operation("Increase", &Slider_Languages::Increase);
  t.Operation("Decrease", &Slider_Languages::Decrease);
}

VQ_COMPONENT(VolumeSliders) {
  t.Field("_dialogueSlider", &VolumeSliders::_dialogueSlider);
  t.Field("_musicSlider", &VolumeSliders::_musicSlider);
  t.Field("_sfxSlider", &VolumeSliders::_sfxSlider);
}

}  // namespace game

// ------------------------------------------------------------------ codecs

VQ_RECORD_FIELDS(game::ResolutionSetting) {
  using game::ResolutionSetting;
  r.Field("Width", &ResolutionSetting::Width);
  r.Field("Height", &ResolutionSetting::Height);
}
