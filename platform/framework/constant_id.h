#pragma once
// Constant identifiers: the number the framework finds a saved object's data
// by, and actions find their targets by. One per object.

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

}  // namespace framework
