#pragma once
// One-purpose components scenes wire together: mirror one thing's visibility
// onto another, switch objects and components on at random, in a sequence or
// on request, start particle effects, remove objects after a time, and raise
// an authored event when a named object enters a trigger. Operations are
// bound in scenes or called by animation events.
//
// A missing reference met in a tick is logged once per component (not every
// frame); one met by an operation is logged at each call.

#include <string>
#include <vector>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/component.h"
#include "platform/engine/presentation/particles.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/characters.h"
#include "src/shell/foundation/foundation.h"

namespace game {

// A component of one object, for fields that name a component that can be
// switched on and off. Authored as {"object": "Path", "component": "Type"},
// or as "Path" for the first component there after its transform.
struct ComponentRef {
  engine::Ref<engine::Component> component;

  engine::Component* get() const { return component.get(); }
  explicit operator bool() const { return get() != nullptr; }
};

// ------------------------------------------------------------ visibility mirrors

// Late tick: `_targetGO` is active exactly when `_sourceRenderer` is enabled.
class CopyActivenesFromRenderer : public engine::Component {
 public:
  engine::Ref<engine::Renderer> _sourceRenderer;
  engine::Ref<engine::SceneObject> _targetGO;

  void OnLateTick() override;
};

// Late tick: `_targetGO` is active exactly when `_sourceGO` is active in the hierarchy.
class CopyActiveness : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> _sourceGO;
  engine::Ref<engine::SceneObject> _targetGO;

  void OnLateTick() override;
};

// Frame tick: each renderer in turn sets `_targetGO` active by its enabled flag, so the last decides.
class CopyActivenessFromRenderers : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Renderer>> _sourceRenderers;
  engine::Ref<engine::SceneObject> _targetGO;

  void OnTick() override;
};

// Late tick: its own button and image are enabled exactly when `_targetRenderer` is.
class CopyRendererActivenessToButton : public engine::Component {
 public:
  engine::Ref<engine::Renderer> _targetRenderer;
  // filled at creation
  engine::Ref<engine::Image> _image;
  engine::Ref<engine::Button> _button;

  void OnCreate() override;
  void OnLateTick() override;
};

// Frame tick: its own sprite renderer is enabled exactly when `myparent` is.
class CheckMyParentSprite : public engine::Component {
 public:
  engine::Ref<engine::SpriteRenderer> myparent;

  void OnTick() override;
};

// ------------------------------------------------------------------ enablers

// Activates the objects of `objectToEnable` one by one, each after a random
// wait of `minTime`..`maxTime` seconds of game time (at most one per frame).
class EnableInSequence : public engine::Component {
 public:
  float minTime = 0.f;  // seconds
  float maxTime = 0.f;  // seconds
  std::vector<engine::Ref<engine::SceneObject>> objectToEnable = std::vector<engine::Ref<engine::SceneObject>>(1);  // one empty entry
  int index = 0;             // the next entry
  float timeToEnable = 0.f;  // game clock, seconds

  void OnFirstTick() override;
  void OnTick() override;

 private:
  void DrawNextTime();
};

// At creation, activates one child of its object, chosen uniformly.
class EnableRandomChild : public engine::Component {
 public:
  void OnCreate() override;
};

// At creation, with chance `_chanceToEnable`, activates one uniformly chosen entry of `_objectsToEnable`.
class ChanceToEnable : public engine::Component {
 public:
  float _chanceToEnable = 0.5f;  // 0..1
  std::vector<engine::Ref<engine::SceneObject>> _objectsToEnable;

  void OnCreate() override;
};

class ToggleComponent : public engine::Component {
 public:
  ComponentRef _targetComponent;

  void Toggle();  // switches it to the opposite of its enabled flag
};

class ToggleComponents : public engine::Component {
 public:
  std::vector<ComponentRef> _targetComponents;

  void Toggle();  // each to the opposite of its own flag
};

// Flips or stops the emission of each listed particle system, writing the
// system and its emission settings to the log first.
class ParticleEmissionToggler : public engine::Component {
 public:
  std::vector<engine::Ref<engine::ParticleSystem>> _particleSystemsToToggle;

  void ToggleParticleEmission();
  void DisableParticleEmission();
};

// Copies entry `index` of `ParticleSystems` as a child of `Parent` (its own
// transform when empty), keeping the template's local placement. Reached by
// name (InstantiateEmitter), e.g. from an animation event.
class ParticleSystemInstantiater : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Template>> ParticleSystems;
  engine::Ref<engine::Transform> Parent;

  void OnFirstTick() override;
  void InstantiateEmitter(int index);
};

// ------------------------------------------------------------- lifetime and triggers

// Counts `_timeBeforeDelete` down by the frame delta and destroys its object at 0.
class DestroyAfterSeconds : public engine::Component {
 public:
  float _timeBeforeDelete = 3.f;  // seconds of game time left

  void OnTick() override;
};

// Destroys its object once neither it nor an active child holds an animator.
class DestroyMyselfPlox : public engine::Component {
 public:
  void OnTick() override;
};

// Stops, resumes or hurries the framework character on its object (bound in
// scenes and action lists).
class WaitForEffect : public engine::Component {
 public:
  // filled at first tick
  engine::Ref<framework::Character> dewd;
  float mySpeed = 0.f;  // its walk-speed scale then

  void OnFirstTick() override;
  void StopMyself();       // walk-speed scale 0
  void ContinueWalking();  // back to mySpeed
  void GTFO();             // walk-speed scale 3

 private:
  void SetScale(float scale);
};

// On a 2D trigger enter by an object named exactly `_targetName`, invokes `_event`.
class SimpleTriggerEnter2D : public engine::Component {
 public:
  SimpleEvent _event;
  std::string _targetName;

  void OnTriggerEnter(engine::Collider2D& other) override;
};

// Kept so scenes that carry them still load; they do nothing.
class CopyRendererActivenessToBehaviour : public engine::Component {};
class SetRenderQueue : public engine::Component {};

}  // namespace game

template <>
struct engine::Codec<game::ComponentRef> {
  static bool Read(const Json& j, game::ComponentRef& v, const ReadContext& c);
  static Json Write(const game::ComponentRef& v, const WriteContext& w);
};
