/*
 * Connects scene objects to the framework's state handler, variables, options, sounds and action
 * lists, mostly with one short call per event. Some components act once, at creation or the first
 * tick, while the label, the input check and the material driver work again on each tick. The
 * material pair splits its job: the action only copies settings into the component and returns,
 * and the component's later ticks carry the change out. Lookups that come back empty are tested
 * before use, and many are reported. The blocks at the end register the types with their fields
 * and operations.
 */
#include "src/narrative/framework_bridges.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/time.h"
#include "platform/framework/constant_id.h"
#include "platform/framework/game_state.h"
#include "platform/framework/options.h"
#include "platform/framework/variables.h"
#include "src/shell/foundation/foundation.h"
#include "src/shell/foundation/input_actions_probe.h"

namespace game {

using engine::Log;
using engine::Time;

namespace {

}  // namespace

// ------------------------------------------------------------ FwActiveSetter

void FwActiveSetter::SetActive() { object().SetActive(true); }
void FwActiveSetter::SetNotActive() { object().SetActive(false); }

// ---------------------------------------------------------------- Fw_Destroy

void Fw_Destroy::OnCreate() { framework::StateHandler::Current().SetGameState(framework::GameState::Paused); }
void Fw_Destroy::Destroy() { SceneObjectExtensions::Destroy(object()); }

// --------------------------------------------------------- Fw_PlayActionList

void Fw_PlayActionList::Interact() {
  // The two references are tested separately, so with both set one call runs both, and with
  // neither set it does nothing and logs nothing.
  if (framework::ActionListAsset* asset = _actionListAsset.get()) asset->Run();
  if (framework::ActionList* list = _actionList.get()) list->Run();
}

// -------------------------------------------------------------- Fw_PlaySound

void Fw_PlaySound::OnCreate() {
  if (framework::Sound* sound = _sound.get())
    sound->Play();
  else
    ReportMissing("sound");
}

// --------------------------------------------------- LocalVariableBoolSetter

void LocalVariableBoolSetter::SetTrue(int inTargetVariable) {
  framework::Variables::Current().SetLocalBoolAtPosition(inTargetVariable, true);
}
void LocalVariableBoolSetter::SetFalse(int inTargetVariable) {
  framework::Variables::Current().SetLocalBoolAtPosition(inTargetVariable, false);
}

// ------------------------------------------------------- ForcedPauseVariable

void ForcedPauseVariable::OnFirstTick() { framework::Variables::Current().SetGlobalBool(kForcedPauseVariable, true); }
// Writes false without restoring an earlier value, so whatever the variable held before the first
// tick is lost.
void ForcedPauseVariable::OnDisable() { framework::Variables::Current().SetGlobalBool(kForcedPauseVariable, false); }

// ---------------------------------------------------------- GetTextFromFwVar

void GetTextFromFwVar::OnCreate() {
  // A label on this object replaces the authored reference; without one the authored reference
  // stays in use.
  if (auto* own = object().GetComponent<engine::TextLabel>()) _tmpText = own;
}

// The text is looked up and written again on each tick, so a change of variable or language shows
// at the next tick without any subscription.
void GetTextFromFwVar::OnTick() {
  const framework::Variable* variable = framework::Variables::Current().locals().GetVariableByLabel(variableLabel);
  if (!variable) {
    Report(fmt::format("found no local variable labelled '{}'", variableLabel));
    return;
  }
  const int language = framework::Options::Current().language();
  // Leaves before ForgetReports, so switching to language 0 does not make an already reported
  // problem loggable again.
  if (language <= 0) return;  // the translations serve languages 1 and up
  // Translations are stored without the original language, hence the shift by one: language 1
  // reads entry 0 and language 3 reads entry 2. The check above keeps the subtraction from going
  // negative before the cast.
  const size_t index = size_t(language - 1);
  if (index >= variable->translations.size()) {
    Report(fmt::format("found no text of language {} in {}", language, variable->Describe()));
    return;
  }
  engine::TextLabel* label = _tmpText.get();
  if (!label) {
    Report("has no text label");
    return;
  }
  // Reached only when variable, translation and label were all found, so a problem that comes back
  // after a good tick is logged anew.
  ForgetReports();
  label->text = variable->translations[index];
}

// The bare problem text goes in beside the full line, so two different problems are told apart
// while one that repeats each tick is not logged each time.
void GetTextFromFwVar::Report(const std::string& problem) {
  ReportOnce(problem, fmt::format("'{}': GetTextFromFwVar {}.", object().Path(), problem));
}

// ----------------------------------------------------------- GetQuestionText

void GetQuestionText::OnFirstTick() {
  // Read a single time: a later change of the variable does not reach the label.
  if (auto* text = object().GetComponent<engine::Text>())
    text->text = framework::Variables::Current().GetGlobalText(kQuestionVariable);
  else
    ReportMissing("text");
}

// ----------------------------------------------------- DestroyOnInteractionA

void DestroyOnInteractionA::OnCreate() { createdFrame_ = Time::FrameCount(); }

// Compares the current frame with the one OnCreate stored, so input is polled from the first tick
// in a later frame onward.
void DestroyOnInteractionA::OnTick() {
  // A press in the frame it was made in belongs to whatever made it.
  if (Time::FrameCount() == createdFrame_) return;
  if (InputActionsProbe::input().ActionDown("InteractionA")) SceneObjectExtensions::Destroy(object());
}

// ------------------------------------------------ MaterialPropertyManipulator

void MaterialPropertyManipulator::OnFirstTick() {
  // An authored renderer is kept; the object's own one only fills an empty reference.
  if (!spriteRenderer) spriteRenderer = object().GetComponent<engine::SpriteRenderer>();
}

// Eases first, then adds the flicker to a separate value, then looks for the renderer.
// EffectAmount therefore keeps moving even while there is no renderer to write to.
void MaterialPropertyManipulator::OnTick() {
  // Each tick covers a share of the remaining gap, so the approach slows down near the target.
  // From 1 toward 0 at speed 2 with ticks of 0.1 s, the amount goes to 0.8 and then 0.64.
  EffectAmount = engine::Lerp(EffectAmount, _effectTarget, Time::DeltaTime() * _targetLerpSpeed);
  // Taken from game time and not summed up per tick, so changing _flickerSpeed makes the noise
  // position jump. It also means that components with the same speed flicker in step.
  const float t = float(Time::GameTime()) * _flickerSpeed;
  const float noise = engine::Noise(t, t);
  // Noise of 0.5 leaves the amount as it is. With EffectAmount 0.5, flicker 0.4 and noise 0.75 the
  // result is 0.6; with EffectAmount 1 the same noise would give 1.1 and is cut to 1. The result
  // is not stored back, so the flicker never disturbs the easing.
  const float value = std::clamp(EffectAmount + (noise - 0.5f) * _flickerAmount, 0.f, 1.f);
  engine::SpriteRenderer* renderer = spriteRenderer.get();
  if (!renderer) {
    ReportMissingOnce("sprite renderer");
    return;
  }
  // The name is read on each tick, so after a retarget the newly named float is driven and the
  // former one stays at its last written value.
  renderer->material()->SetFloat(propertyName, value);
}

// ------------------------------------------ ActionMaterialPropertyManipulator

ActionMaterialPropertyManipulator::ActionMaterialPropertyManipulator() {
  title = "Material Property Manipulator";
  description = "Use this to manipulate material properties using the MaterialPropertyManipulator component";
  category = framework::kCategoryCustom;
  isDisplayed = true;
}

void ActionMaterialPropertyManipulator::AssignValues(const std::vector<framework::ActionParameter>& parameters) {
  // A parameter that holds an object settles the matter: if that object has no manipulator the
  // reference ends up empty, and neither the constant ID nor the authored reference is tried.
  if (const framework::ActionParameter* p = framework::FindParameter(parameters, parameterID); p && p->object) {
    manipulator = p->object->GetComponent<MaterialPropertyManipulator>();
    return;
  }
  // Zero means no ID and leaves the authored reference alone; any other ID replaces it with the
  // result of the search.
  if (constantID != 0) manipulator = framework::ConstantID::Find<MaterialPropertyManipulator>(constantID);
}

// EffectAmount is not touched, so the component eases on from wherever it stands, even if an
// earlier change is still under way. The zero returned means the list has nothing to wait for,
// which is also why Skip can simply call this.
float ActionMaterialPropertyManipulator::Run() {
  MaterialPropertyManipulator* target = manipulator.get();
  if (!target) {
    Log::Error("No material property manipulator set!");
    return 0.f;
  }
  // All five settings are overwritten together, including those left at their defaults: an action
  // with an unset speed of 0 stops the easing.
  target->propertyName = propertyName;
  target->_flickerSpeed = flickerSpeed;
  target->_flickerAmount = flickerAmount;
  target->_effectTarget = effectTarget;
  target->_targetLerpSpeed = targetLerpSpeed;
  return 0.f;
}

// -------------------------------------------------------------- registration

VQ_COMPONENT(FwActiveSetter) {
  // The registered name is a string of its own, so renaming the method in C++ does not change it.
  t.Operation("SetActive", &FwActiveSetter::SetActive);
  t.Operation("SetNotActive", &FwActiveSetter::SetNotActive);
}

VQ_COMPONENT(Fw_Destroy) { t.Operation("Destroy", &Fw_Destroy::Destroy); }

VQ_COMPONENT(Fw_PlayActionList) {
  t.Field("_actionListAsset", &Fw_PlayActionList::_actionListAsset);
  t.Field("_actionList", &Fw_PlayActionList::_actionList);
  t.Operation("Interact", &Fw_PlayActionList::Interact);
}

VQ_COMPONENT(Fw_PlaySound) { t.Field("_sound", &Fw_PlaySound::_sound); }

VQ_COMPONENT(LocalVariableBoolSetter) {
  t.Operation("SetTrue", &LocalVariableBoolSetter::SetTrue);
  t.Operation("SetFalse", &LocalVariableBoolSetter::SetFalse);
}

// Nothing to register: the variable's number is a constant of the class.
VQ_COMPONENT(ForcedPauseVariable) {}

VQ_COMPONENT(GetTextFromFwVar) {
  t.Field("variableLabel", &GetTextFromFwVar::variableLabel);
  t.Field("_tmpText", &GetTextFromFwVar::_tmpText);
}

VQ_COMPONENT(GetQuestionText) {}

VQ_COMPONENT(DestroyOnInteractionA) {}

VQ_COMPONENT(MaterialPropertyManipulator) {
  t.Field("spriteRenderer", &MaterialPropertyManipulator::spriteRenderer);
  t.Field("propertyName", &MaterialPropertyManipulator::propertyName);
  t.Field("_flickerSpeed", &MaterialPropertyManipulator::_flickerSpeed);
  t.Field("_flickerAmount", &MaterialPropertyManipulator::_flickerAmount);
  t.Field("_effectTarget", &MaterialPropertyManipulator::_effectTarget);
  t.Field("_targetLerpSpeed", &MaterialPropertyManipulator::_targetLerpSpeed);
  // Registered although OnTick rewrites it, since its value is where the easing starts from.
  t.Field("EffectAmount", &MaterialPropertyManipulator::EffectAmount);
}

// Registered as an element because it is a framework action and not a component on an object. Its
// title, description and category come from the constructor and are not fields.
VQ_ELEMENT(ActionMaterialPropertyManipulator) {
  t.Field("constantID", &ActionMaterialPropertyManipulator::constantID);
  t.Field("parameterID", &ActionMaterialPropertyManipulator::parameterID);
  t.Field("manipulator", &ActionMaterialPropertyManipulator::manipulator);
  t.Field("propertyName", &ActionMaterialPropertyManipulator::propertyName);
  t.Field("flickerSpeed", &ActionMaterialPropertyManipulator::flickerSpeed);
  t.Field("flickerAmount", &ActionMaterialPropertyManipulator::flickerAmount);
  t.Field("effectTarget", &ActionMaterialPropertyManipulator::effectTarget);
  t.Field("targetLerpSpeed", &ActionMaterialPropertyManipulator::targetLerpSpeed);
}

}  // namespace game
