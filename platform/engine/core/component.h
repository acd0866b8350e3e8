#pragma once
// The base of every component: identity, its object, the enabled flag, and the
// tick phases and contacts as virtuals with empty defaults. A component type
// that does not override a tick is not scheduled for it (the registry checks
// which hooks a type declares).

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/core/object.h"
#include "platform/engine/core/sequence.h"

namespace engine {

class SceneObject;
class Transform;
class Collider2D;
struct ComponentType;

// What a 2D contact tells the two components it reaches.
struct Collision2D {
  Collider2D* collider = nullptr;       // the other object's collider
  Collider2D* otherCollider = nullptr;  // this object's collider
  SceneObject* object = nullptr;        // the other object
};

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  SceneObject& object() const { return *object_; }
  Transform& transform() const;
  const ComponentType& type() const { return *type_; }
  std::string_view TypeName() const;

  // Switching a component off stops its ticks and calls OnDisable; its owned
  // sequences keep running. Switching it on calls OnEnable.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, on an object that is active in the hierarchy.
  bool IsActiveAndEnabled() const;

  // Sequences owned by this component: they stop for good when the object is
  // deactivated or destroyed, or this component is destroyed. Refused (error
  // line, empty handle) while the object is inactive.
  SequenceHandle StartSequence(Sequence sequence);
  void StopSequence(SequenceHandle handle);
  void StopAllSequences();

  // Delayed call of one of this component's registered operations by name,
  // after `seconds` of game time (owned by this component).
  void CallLater(std::string_view operation, float seconds);
  void CancelCalls();

  // Calls a registered operation of this component by name. False, with an
  // error line, when there is no such operation or the arguments don't fit.
  bool Call(std::string_view operation, const std::vector<nlohmann::json>& args);
  bool Call(std::string_view operation);  // without arguments

  // --- tick phases (engine calls; override what the component needs) ---
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnFirstTick() {}
  virtual void OnTick() {}
  virtual void OnLateTick() {}
  virtual void OnPhysicsTick() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // --- contacts ---
  virtual void OnTriggerEnter(Collider2D& /*other*/) {}
  virtual void OnTriggerStay(Collider2D& /*other*/) {}
  virtual void OnTriggerExit(Collider2D& /*other*/) {}
  virtual void OnCollisionEnter(const Collision2D& /*collision*/) {}
  virtual void OnCollisionExit(const Collision2D& /*collision*/) {}

 private:
  friend class SceneObject;
  friend class Engine;
  friend struct Lifecycle;
  friend class TreeBuilder;

  SceneObject* object_ = nullptr;
  const ComponentType* type_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;       // OnCreate ran
  bool enableCalled_ = false;  // OnEnable ran without a matching OnDisable
  bool firstTicked_ = false;
  bool destroyPending_ = false;
  std::vector<SequenceHandle> calls_;  // pending delayed calls
};

}  // namespace engine
