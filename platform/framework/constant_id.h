#pragma once
// Constant identifiers: the number the framework finds a saved object's data
// by, and actions find their targets by. One per object.

#include <cstdint>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/scene_object.h"

namespace framework {

class ConstantID : public engine::Component {
 public:
  int constantID = 0;

  // The object whose ConstantID carries `id` (active or not), or null. 0 finds nothing.
  static engine::SceneObject* FindObject(int id);
  template <class T>
  static T* Find(int id) {
    engine::SceneObject* o = FindObject(id);
    return o ? o->GetComponent<T>() : nullptr;
  }
};

// Remembers whether its object is shown: `startState` is what the object
// shows when its scene starts (its renderers on or off). Scenes change it at
// run time so that a later visit starts the way the story left it.
class RememberVisibility : public engine::Component {
 public:
  enum class StartState : int32_t { On = 0, Off = 1 };

  StartState startState = StartState::On;

  void OnCreate() override;  // applies the start state
};

}  // namespace framework

VQ_ENUM(framework::RememberVisibility::StartState, On, Off);
