/*
 * Lets the player pick one of two answers by holding a button while game time and sound are
 * slowed. Choices starts the slow-down on its first tick, turns the held button into a progress
 * from -1 (left) to 1 (right) and calls PickChoice at either end. That stores the result in global
 * variables and destroys the object, whereupon OnDestroy starts the return to normal speed. The
 * other components fill in the button text, copy filter settings between cameras in the late tick
 * and pulse the chromatic aberration.
 */
#include "src/narrative/choices.h"

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/core/time.h"
#include "platform/framework/options.h"
#include "platform/framework/player_input.h"
#include "platform/framework/variables.h"
#include "src/shell/foundation/foundation.h"
#include "src/shell/foundation/input_actions_probe.h"

namespace game {

using engine::Engine;
using engine::Lerp;
using engine::Ref;
using engine::Time;

namespace {

constexpr int kChoiceMadeVariable = 90;
constexpr int kRightPickedVariable = 91;
constexpr int kAberrationPulseVariable = 77;
constexpr const char* kEffectCamerasTag = "ChoiceEffectCameras";
constexpr const char* kMainCameraName = "Main Camera";

void SetTimeScale(float scale) { framework::PlayerControls::Current().SetTimeScale(scale); }

// The text of speech line `id` in the current language, `source` when there is no such line.
std::string LineText(int id, const std::string& source) {
  return framework::Languages::Current().LineText(id, framework::Options::Current().language(), source);
}

}  // namespace

// ------------------------------------------------------------------ Choices

void Choices::OnFirstTick() {
  Engine& e = Engine::Current();
  _rendererPrimary = e.FindComponent<CameraShaderRendererPrimary>();
  _rendererSecondary = e.FindComponent<CameraShaderRendererSecondary>();
  // The sequences work on this shared state because they may run when the component no longer
  // exists. The fields are copied once, so changing them after this tick does not alter the
  // slow-down.
  slowMotion_->slowDownSpeed = _slowDownSpeed;
  slowMotion_->timescale = _slowmoTimescale;
  slowMotion_->minPitch = _minPitch;
  // Free: the entry goes on even once the widget is gone.
  engine::Scheduler::Current().StartFree(_StartSlowmo(slowMotion_));
}

engine::Sequence Choices::_StartSlowmo(std::shared_ptr<SlowMotion> state) {
  // Sources are listed once with their pitch at that moment; one created later is not slowed.
  for (engine::AudioSource* source : Engine::Current().FindComponents<engine::AudioSource>())
    state->sources.emplace_back(source, source->pitch);
  float p = 0.f;
  // p is the share of the slow-down reached so far. At a `slowDownSpeed` of 2 it gets to 1 after
  // half a second of delta time, and the step that reaches 1 is still applied.
  while (p < 1.f) {
    p += Time::DeltaTime() * state->slowDownSpeed;
    SetTimeScale(Lerp(1.f, state->timescale, p));
    for (auto& [source, pitch] : state->sources)
      if (engine::AudioSource* s = source.get()) s->pitch = Lerp(1.f, state->minPitch, p);
    co_await engine::NextFrame();
  }
}

// Reverses _StartSlowmo, with each source going back to its own recorded pitch. Sources are held
// by Ref, so those destroyed in the meantime are skipped.
engine::Sequence Choices::_EndSlowmo(std::shared_ptr<SlowMotion> state) {
  float q = 0.f;
  while (true) {
    q += Time::DeltaTime() * state->slowDownSpeed;
    SetTimeScale(Lerp(state->timescale, 1.f, q));
    for (auto& [source, pitch] : state->sources)
      if (engine::AudioSource* s = source.get()) s->pitch = Lerp(state->minPitch, pitch, q);
    co_await engine::NextFrame();
    // Tested after the wait, when the step that reached 1 has already been applied.
    if (q >= 1.f) co_return;
  }
}

void Choices::OnTick() {
  // Unscaled, because the slow-down would otherwise make the buttons fill more slowly too.
  const float dt = Time::UnscaledDeltaTime();
  ::input::Player& input = InputActionsProbe::input();
  float& progress = _choiceProgress;
  // Coming back from the other side uses `_unwindSpeed` down to 0 and `_chooseSpeed` beyond it.
  // With dt 0.125, unwind 2 and choose 1, holding the first option takes 0.5 to 0.25, to 0 and
  // then to -0.125. If both options are held, the first wins.
  if (input.ActionHeld("DialogueOption1")) {
    progress -= (progress > 0.f ? _unwindSpeed : _chooseSpeed) * dt;
  } else if (input.ActionHeld("DialogueOption2")) {
    progress += (progress < 0.f ? _unwindSpeed : _chooseSpeed) * dt;
  } else {
    // With nothing held the progress returns to 0, and the clamp stops it there so that a long
    // frame cannot carry it over to the other side.
    if (progress < 0.f) progress = glm::clamp(progress + _unwindSpeed * dt, -1.f, 0.f);
    if (progress > 0.f) progress = glm::clamp(progress - _unwindSpeed * dt, 0.f, 1.f);
  }
  // A held option is not clamped, so the progress can step past either end and a test for equality
  // would miss it.
  if (progress <= -1.f || progress >= 1.f) PickChoice(progress >= 1.f);

  if (engine::Image* left = _leftButtonImage.get()) left->SetFillAmount(-progress);
  if (engine::Image* right = _rightButtonImage.get()) right->SetFillAmount(progress);
  // The fill is read back from the image where there is one, so the effect follows what the button
  // shows; without an image it is worked out from the progress.
  const float leftFill = _leftButtonImage ? _leftButtonImage->fillAmount() : glm::clamp(-progress, 0.f, 1.f);
  const float rightFill = _rightButtonImage ? _rightButtonImage->fillAmount() : glm::clamp(progress, 0.f, 1.f);
  // One effect gets the fill and the other its negative. Without images, a progress of 0.3 gives
  // rightFill 0.3 and leftFill 0, hence primary -0.3 and secondary 0.3.
  if (auto* primary = _rendererPrimary.get()) primary->amount = rightFill > 0.f ? -rightFill : leftFill;
  if (auto* secondary = _rendererSecondary.get()) secondary->amount = leftFill > 0.f ? -leftFill : rightFill;
}

void Choices::PickChoice(bool inRightChoice) {
  picked_ = true;
  pickedRight_ = inRightChoice;
  auto& vars = framework::Variables::Current();
  // Both variables are set before the follow-up is created, so the new object can read the outcome
  // from the start.
  vars.SetGlobalBool(kChoiceMadeVariable, true);
  vars.SetGlobalBool(kRightPickedVariable, inRightChoice);
  engine::Shader::SetGlobalFloat(kSecondaryBlendFloat, 0.f);
  engine::Shader::SetGlobalFloat(kPrimaryBlendFloat, 0.f);
  Engine& e = Engine::Current();
  if (engine::SceneObject* cameras = e.FindWithTag(kEffectCamerasTag)) cameras->SetActive(false);
  // The follow-up is optional. Its copy is switched on explicitly, so an inactive template works
  // too.
  if (const engine::Template* followUp = _debugEnable.get()) {
    if (engine::SceneObject* copy = e.Instantiate(*followUp)) copy->SetActive(true);
  }
  SceneObjectExtensions::Destroy(object());
}

// Also runs when the object goes away without a pick, so that time does not stay slowed. The
// sequence is free and keeps the shared state alive by itself.
void Choices::OnDestroy() { engine::Scheduler::Current().StartFree(_EndSlowmo(slowMotion_)); }

// ------------------------------------------------------------- ChoiceButton

void ChoiceButton::OnFirstTick() {
  // The label must sit on the first child; otherwise the error is logged once and no text is set.
  engine::Transform* first = transform().GetChild(0);
  engine::Text* label = first ? first->object().GetComponent<engine::Text>() : nullptr;
  if (!label) {
    engine::Log::Error(fmt::format("'{}': ChoiceButton has no text on its first child.", object().Path()));
    return;
  }
  label->text = LineText(_textID, "börk");
}

// ------------------------------------------------- ChoiceEffectPostFXSetter

void ChoiceEffectPostFXSetter::OnFirstTick() {
  engine::SceneObject& own = object();
  ownAberration_ = own.GetComponent<engine::ChromaticAberrationFilter>();
  ownBlur_ = own.GetComponent<engine::MovieBlurFilter>();
  ownGrain_ = own.GetComponent<engine::FilmGrainFilter>();
  ownHole_ = own.GetComponent<engine::HoleBlurFilter>();
  Engine& e = Engine::Current();
  // Fetches one filter from the main camera, its type taken from the reference passed in. Without
  // that camera the reference becomes null.
  auto onMain = [&]<class T>(Ref<T>& out) {
    engine::SceneObject* main = e.Find(kMainCameraName);
    out = main ? main->GetComponent<T>() : nullptr;
  };
  onMain(mainAberration_);
  onMain(mainBlur_);
  onMain(mainGrain_);
  onMain(mainHole_);
}

// The late tick lets values set in OnTick, such as the offset from MessyChoiceEffect, arrive in
// the same frame. Apart from the blur it is all or nothing: one missing filter stops the whole
// copy.
void ChoiceEffectPostFXSetter::OnLateTick() {
  // A missing blur on the main camera is fine; the other filters must be on both.
  if (!ownAberration_ || !mainAberration_ || !ownGrain_ || !mainGrain_ || !ownHole_ || !mainHole_) {
    ReportOnce("image filters",
               fmt::format("'{}': ChoiceEffectPostFXSetter is missing an image filter on its camera or on \"{}\".",
                           object().Path(), kMainCameraName));
    return;
  }
  ownAberration_->offset = mainAberration_->offset;
  if (engine::MovieBlurFilter* from = mainBlur_.get()) {
    // Blur is copied only when both cameras have it.
    if (engine::MovieBlurFilter* to = ownBlur_.get()) {
      to->radius = from->radius;
      to->factor = from->factor;
      to->fastFilter = from->fastFilter;
    }
  }
  ownGrain_->amount = mainGrain_->amount;
  engine::HoleBlurFilter& to = *ownHole_;
  const engine::HoleBlurFilter& from = *mainHole_;
  to.size = from.size;
  to.radius = from.radius;
  to.spotSize = from.spotSize;
  to.centerX = from.centerX;
  to.centerY = from.centerY;
  to.edgeAlphaBlur = from.edgeAlphaBlur;
  to.innerAlphaBlur = from.innerAlphaBlur;
}

// -------------------------------------------------------- MessyChoiceEffect

void MessyChoiceEffect::OnFirstTick() {
  engine::SceneObject* main = Engine::Current().Find(kMainCameraName);
  fx_ab = main ? main->GetComponent<engine::ChromaticAberrationFilter>() : nullptr;
  // Clears whatever offset the filter was authored with, so the effect starts from none.
  if (fx_ab) fx_ab->offset = 0.f;
}

void MessyChoiceEffect::OnTick() {
  // Any value other than 1 lets the effect die down.
  if (framework::Variables::Current().GetGlobalInt(kAberrationPulseVariable) == 1)
    Pulse();
  else
    Settle();
}

// Swings `offsetAmount` between the two limits. Turning round takes a tick of its own without a
// step: with limits 0 and 1 and a step of 0.25, a rise from 0.5 goes 0.75, 1, 1, 0.75. A limit can
// be overshot by less than one step.
void MessyChoiceEffect::Pulse() {
  const float step = offsetSpeed * Time::DeltaTime();
  if (goingDown) {
    if (offsetAmount > minOffset)
      offsetAmount -= step;
    else
      goingDown = false;
  } else {
    if (offsetAmount < maxOffset)
      offsetAmount += step;
    else
      goingDown = true;
  }
  if (auto* filter = fx_ab.get()) filter->offset = offsetAmount;
}

// Works on the filter's own offset and leaves `offsetAmount` alone, so a later pulse resumes from
// the stored value. On the way down with a step of 0.25, an offset of 0.5 goes to 0.25 and 0, and
// the tick after that clears `goingDown`.
void MessyChoiceEffect::Settle() {
  engine::ChromaticAberrationFilter* filter = fx_ab.get();
  if (!filter) return;
  const float step = offsetSpeed * Time::DeltaTime();
  if (goingDown) {
    if (filter->offset > 0.f) {
      filter->offset -= step;
    } else {
      // Set to exactly 0, since the last step may have gone below it.
      filter->offset = 0.f;
      goingDown = false;
    }
  } else if (filter->offset < 0.f) {
    filter->offset += step;
  } else {
    filter->offset = 0.f;
  }
}

VQ_COMPONENT(Choices) {
  t.Field("_chooseSpeed", &Choices::_chooseSpeed);
  t.Field("_unwindSpeed", &Choices::_unwindSpeed);
  t.Field("_leftButtonImage", &Choices::_leftButtonImage);
  t.Field("_rightButtonImage", &Choices::_rightButtonImage);
  t.Field("_debugEnable", &Choices::_debugEnable);
  t.Field("_slowDownSpeed", &Choices::_slowDownSpeed);
  t.Field("_slowmoTimescale", &Choices::_slowmoTimescale);
  t.Field("_minPitch", &Choices::_minPitch);
  t.Field("_choiceProgress", &Choices::_choiceProgress);
  t.Operation("PickChoice", &Choices::PickChoice);
  t.Writes(engine::GlobalVariable(kChoiceMadeVariable), "true once a side is picked");
  t.Writes(engine::GlobalVariable(kRightPickedVariable), "whether the right side was picked");
  // The value is used in MessyChoiceEffect::OnTick.
  t.Reads(engine::GlobalVariable(kAberrationPulseVariable), "1: the chromatic aberration pulses");
  t.Reads(engine::Named(engine::NeedKind::Tag, kEffectCamerasTag), "the effect cameras, switched off on a pick");
  t.State("progress", &Choices::_choiceProgress);
  t.State("picked", &Choices::picked);
  t.State("pickedRight", &Choices::pickedRight);
}

VQ_COMPONENT(ChoiceButton) {
  t.Field("_textID", &ChoiceButton::_textID);
  t.Operation("ChangeButtonTextID", &ChoiceButton::ChangeButtonTextID);
  t.Reads(engine::NamedIn(engine::NeedKind::SpeechLine, "_textID"), "the line shown on the button");
}

VQ_COMPONENT(ChoiceEffectPostFXSetter) {
  t.Reads(engine::Named(engine::NeedKind::ObjectName, kMainCameraName), "its filters are mirrored onto this camera");
}

VQ_COMPONENT(MessyChoiceEffect) {
  t.Field("maxOffset", &MessyChoiceEffect::maxOffset);
  t.Field("minOffset", &MessyChoiceEffect::minOffset);
  t.Field("offsetSpeed", &MessyChoiceEffect::offsetSpeed);
  // This and `goingDown` are fields too, so the first pulse can begin at an authored point and
  // direction.
  t.Field("offsetAmount", &MessyChoiceEffect::offsetAmount);
  t.Field("goingDown", &MessyChoiceEffect::goingDown);
  t.Field("fx_ab", &MessyChoiceEffect::fx_ab);
  t.Reads(engine::Named(engine::NeedKind::ObjectName, kMainCameraName), "its chromatic aberration filter");
}

}  // namespace game
