#pragma once
// Animator state behaviours: small objects attached to states of an animator
// controller (not to scene objects). Each animator makes its own instances
// when it takes a controller, one per listed behaviour of a state, and keeps
// them while it plays that controller, so a behaviour's fields remember what
// it did the last time its state played.
//
// A behaviour is a registered class derived from StateBehaviour; its authored
// fields are read by the same codecs as components':
//
//   class Blinker : public engine::StateBehaviour {
//    public:
//     std::string parameterName;
//     void OnStateEnter(engine::Animator& a, const engine::AnimatorStateInfo&, int) override;
//   };
//   VQ_STATE_BEHAVIOUR(Blinker) { t.Field("parameterName", &Blinker::parameterName); }
//
// and is listed in a state of a controller:
//
//   "behaviours": [{"type": "Blinker", "fields": {"parameterName": "Blink"}}]
//
// They register as elements (owned by their controller's states), so they
// cannot be added to scene objects or listed as assets. Their fields take
// plain values and resource names; object paths do not resolve here.

#include <string>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/object.h"

namespace engine {

class Animator;

// What a layer is playing (GetCurrentStateInfo), as behaviours are told.
struct AnimatorStateInfo {
  std::string name;            // empty: the layer plays nothing
  float normalizedTime = 0.f;  // 0 at the start, 1 at the end of one pass; grows past 1
  float length = 0.f;          // seconds of one pass at speed 1
  bool loop = false;

  bool IsName(std::string_view state) const { return !name.empty() && name == state; }
};

class StateBehaviour : public Object {
 public:
  // The state was entered (by Play, a transition, or as the layer's default).
  virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
  // Every frame the state plays, after its time has advanced and its events fired.
  virtual void OnStateUpdate(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
  // The state is being left (its info still shows it).
  virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
};

}  // namespace engine

// Registers a state behaviour class under its C++ name (the block that follows fills `t`).
#define VQ_STATE_BEHAVIOUR(Type) VQ_ELEMENT(Type)
