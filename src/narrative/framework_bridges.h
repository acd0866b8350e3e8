#pragma once
// Thin bridges from scene objects to the framework: switching objects,
// running action lists, playing sounds, setting and showing story
// variables, and driving a float of a sprite's material (also from an
// action list, through ActionMaterialPropertyManipulator).

#include <string>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/action.h"
#include "platform/framework/action_list.h"
#include "platform/framework/sounds.h"

namespace game {

// Switches its own object on or off (animation, interface or framework events).
class FwActiveSetter : public engine::Component {
 public:
  void SetActive();
  void SetNotActive();
};

// Pauses the framework when created; Destroy() removes its object.
class Fw_Destroy : public engine::Component {
 public:
  void OnCreate() override;

  void Destroy();
};

// Runs the asset, then the scene list (each when set).
class Fw_PlayActionList : public engine::Component {
 public:
  engine::Ref<framework::ActionListAsset> _actionListAsset;  // shared list to run
  engine::Ref<framework::ActionList> _actionList;            // scene list to run

  void Interact();
};

// Plays `_sound` through the framework at creation.
class Fw_PlaySound : public engine::Component {
 public:
  engine::Ref<framework::Sound> _sound;

  void OnCreate() override;
};

// Writes a local variable found by its position in the scene's list (not its id).
class LocalVariableBoolSetter : public engine::Component {
 public:
  void SetTrue(int inTargetVariable);
  void SetFalse(int inTargetVariable);
};

// Global bool 112 is true from the first tick until the component is disabled.
class ForcedPauseVariable : public engine::Component {
 public:
  static constexpr int kForcedPauseVariable = 112;

  void OnFirstTick() override;
  void OnDisable() override;
};

// Shows, from language 1 on, the translation of the scene's local variable
// labelled `variableLabel`; language 0 leaves the label as it is.
class GetTextFromFwVar : public engine::Component {
 public:
  std::string variableLabel;             // label of the local variable shown
  engine::Ref<engine::TextLabel> _tmpText;  // the label on this object, from creation

  void OnCreate() override;
  void OnTick() override;

 private:
  void Report(const std::string& problem);  // once, until the text shows again
};

// Its own plain label takes the text of global variable 36 at the first tick.
class GetQuestionText : public engine::Component {
 public:
  static constexpr int kQuestionVariable = 36;

  void OnFirstTick() override;
};

// Destroys its object on a fresh press of player 0's "InteractionA"; a
// press that went down in the frame it was made in does not count.
class DestroyOnInteractionA : public engine::Component {
 public:
  void OnCreate() override;
  void OnTick() override;

 private:
  int64_t createdFrame_ = -1;
};

// Eases EffectAmount toward _effectTarget and writes it, with a noise
// flicker, clamped to 0..1, into the float `propertyName` of the sprite
// renderer's own material every frame.
class MaterialPropertyManipulator : public engine::Component {
 public:
  engine::Ref<engine::SpriteRenderer> spriteRenderer;  // empty: the one on this object, from the first tick
  std::string propertyName;                            // the material float driven
  float _flickerSpeed = 0.f;                           // noise samples per second of game time
  float _flickerAmount = 0.f;                          // size of the flicker around EffectAmount
  float _effectTarget = 0.f;                           // where EffectAmount eases to
  float _targetLerpSpeed = 0.f;                        // share of the way per second
  float EffectAmount = 1.f;                            // the eased amount now

  void OnFirstTick() override;
  void OnTick() override;
};

// The framework action that retargets a MaterialPropertyManipulator. Its
// target comes from the list parameter `parameterID`, else the object with
// ConstantID `constantID`, else the authored `manipulator`.
class ActionMaterialPropertyManipulator : public framework::Action {
 public:
  int constantID = 0;
  int parameterID = -1;  // -1: none
  engine::Ref<MaterialPropertyManipulator> manipulator;
  std::string propertyName;
  float flickerSpeed = 0.f;
  float flickerAmount = 0.f;
  float effectTarget = 0.f;
  float targetLerpSpeed = 0.f;

  ActionMaterialPropertyManipulator();
  void AssignValues(const std::vector<framework::ActionParameter>& parameters) override;
  float Run() override;  // done at once
  void Skip() override { Run(); }
};

}  // namespace game
