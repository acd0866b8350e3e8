#pragma once
// The base of every component: identity, its object, the enabled flag, and the
// tick phases and contacts as virtuals with empty defaults. A component type
// that does not override a tick is not scheduled for it (the registry checks
// which hooks a type declares).

#include <cstddef>
#include <cstdint>
#include <new>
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

  // Components come from pools by size (block_pool.h), so a scene's
  // components of one type lie side by side; over-aligned ones from the heap.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);
  static void* operator new(size_t size, std::align_val_t align);
  static void operator delete(void* p, size_t size, std::align_val_t align);

  SceneObject& object() const { return *object_; }
  // Its object's transform, reached in one step (kept from when it was attached).
  Transform& transform() const { return *transform_; }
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

  // --- problems met while running: one error line, then carry on ---
  // A check made once (at creation) or on a discrete call (an operation, a
  // draw) writes its line every time it fails. A check made every frame
  // writes it once per component and problem (by its key: the field, list
  // or key given) and not again while the problem lasts; ForgetReport lets
  // a problem that went away and came back be written again.
  //
  // "'PATH': TYPE has no WHAT.", now.
  void ReportMissing(std::string_view what) const;
  // The same line, once per `what` (or per `key`, when several references
  // share one report).
  void ReportMissingOnce(std::string_view what) const { ReportMissingOnce(what, what); }
  void ReportMissingOnce(std::string_view what, std::string_view key) const;
  // The reference's target; null after ReportMissingOnce(field) while it is
  // missing. A target that is there again forgets the report.
  template <class T>
  T* Require(const Ref<T>& ref, std::string_view field) const {
    T* target = ref.get();
    if (target)
      ForgetReport(field);
    else
      ReportMissingOnce(field);
    return target;
  }
  // Whether `index` lies in 0..size-1; else the line
  // "'PATH': TYPE LIST index I is out of range (N entries).", now.
  bool CheckIndex(std::string_view list, long long index, size_t size) const;
  // A line in the component's own words, once per `key`.
  void ReportOnce(std::string_view key, std::string_view message) const;
  // Marks `key` reported; true the first time (for a problem whose line
  // another part writes, as the framework's own "not found" line).
  bool MarkReported(std::string_view key) const;
  void ForgetReport(std::string_view key) const;
  void ForgetReports() const;  // all of them: the component works again
  bool Reported(std::string_view key) const;
  // Run-time state worth seeing in a run's report and trace that is not an
  // authored field (playing or not, live particles, current states): keys
  // added to `out`, an object. Nothing by default.
  virtual void ReportState(nlohmann::json& /*out*/) const {}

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

  // Where the component sits in the engine's list for each tick phase (frame,
  // late, physics); kNoSlot when it is not in that list.
  static constexpr uint32_t kNoSlot = ~uint32_t(0);

  SceneObject* object_ = nullptr;
  Transform* transform_ = nullptr;
  const ComponentType* type_ = nullptr;
  uint32_t tickSlot_[3] = {kNoSlot, kNoSlot, kNoSlot};
  bool enabled_ = true;
  bool created_ = false;       // OnCreate ran
  bool enableCalled_ = false;  // OnEnable ran without a matching OnDisable
  bool firstTicked_ = false;
  bool destroyPending_ = false;
  bool objectActive_ = false;  // its object's activeInHierarchy, mirrored so a tick pass reads only the component
  std::vector<SequenceHandle> calls_;  // pending delayed calls
  mutable std::vector<std::string> reported_;  // keys of the problems written and still standing
};

}  // namespace engine
