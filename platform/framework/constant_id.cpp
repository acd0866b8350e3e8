/*
 * Looks objects up by scanning the scene for a matching ConstantID, and sets an object's own
 * renderers on or off when it is created.
 */
#include "platform/framework/constant_id.h"

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/presentation/sprites.h"

namespace framework {

engine::SceneObject* ConstantID::FindObject(int id) {
  if (id == 0) return nullptr;
  engine::SceneObject* found = nullptr;
  // Returning leaves only the callback, not the walk, so with duplicate ids the first object
  // visited wins.
  engine::Engine::Current().ForEachObject([&](engine::SceneObject& o) {
    if (found) return;
    if (const auto* c = o.GetComponent<ConstantID>(); c && c->constantID == id) found = &o;
  });
  return found;
}

void RememberVisibility::OnCreate() {
  const bool shown = startState == StartState::On;
  for (engine::Renderer* r : object().GetComponents<engine::Renderer>()) r->SetEnabled(shown);
}

VQ_COMPONENT(ConstantID) { t.Field("constantID", &ConstantID::constantID); }
VQ_COMPONENT(RememberVisibility) { t.Field("startState", &RememberVisibility::startState); }

}  // namespace framework
