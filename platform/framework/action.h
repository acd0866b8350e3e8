#pragma once
// The base of every action-list step, built in or custom.
//
// A list runs its actions in order. Before an action first runs, the list
// calls AssignValues with the parameters the list was started with. Run()
// returns how long to wait, in seconds of game time: 0 means the action is
// done and the list moves on at once; t > 0 means "call Run() again after t"
// (an action keeps its own progress between calls, e.g. with isRunning). When
// the player skips a list, every action not yet finished gets Skip(), which
// must leave the world as a full run would.
//
// Actions are authored elements: register them with VQ_ELEMENT and author
// them in lists as {"type": "ActionName", "fields": {...}}.

#include <string>
#include <vector>

#include "platform/engine/core/object.h"
#include "platform/engine/core/scene_object.h"

namespace framework {

// The category custom actions are shown under in the action editor.
inline constexpr int kCategoryCustom = 19;

// One value a list was started with (what a parameter id stands for).
struct ActionParameter {
  int id = 0;
  std::string label;
  engine::Ref<engine::SceneObject> object;  // object parameters
  int intValue = 0;
  float floatValue = 0.f;
  std::string textValue;
};

class ActionList;

class Action : public engine::Object {
 public:
  // shown in the action editor
  std::string title;
  std::string description;
  int category = kCategoryCustom;
  bool isDisplayed = true;

  // progress, kept by the action between calls of Run
  bool isRunning = false;

  virtual void AssignValues(const std::vector<ActionParameter>& /*parameters*/) {}
  virtual float Run() = 0;
  virtual void Skip() { Run(); }

  // The list running this action (null outside a run).
  ActionList* list = nullptr;
};

// Finds the parameter with `id`, or null (id -1 means "no parameter").
inline const ActionParameter* FindParameter(const std::vector<ActionParameter>& parameters, int id) {
  if (id < 0) return nullptr;
  for (const ActionParameter& p : parameters)
    if (p.id == id) return &p;
  return nullptr;
}

}  // namespace framework
