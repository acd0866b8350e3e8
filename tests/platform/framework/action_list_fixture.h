#pragma once
// The action list tests' shared fixture: a game loaded from scene files, with
// helpers that write a list's actions and a scene holding one list.

#include <string>

#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/framework/action_list.h"
#include "tests/support/framework_fixture.h"

namespace framework::list_testing {

inline std::string Log(const std::string& text) { return R"({"type": "ActionLog", "fields": {"text": ")" + text + R"("}})"; }
inline std::string Wait(double seconds) {
  return R"({"type": "ActionWait", "fields": {"seconds": )" + std::to_string(seconds) + "}}";
}
// A scene holding one list object named `name` with these actions.
inline std::string ListScene(const std::string& actions, const std::string& listFields = "", const std::string& type = "ActionList",
                      const std::string& moreObjects = "") {
  return R"({"scene": "Main", "objects": [{"name": "Intro", "components": [{"type": ")" + type +
         R"(", "fields": {"actions": [)" + actions + "]" + (listFields.empty() ? "" : ", " + listFields) + "}}]}" +
         (moreObjects.empty() ? "" : ", " + moreObjects) + "]}";
}

class FrameworkActionList : public testing_support::FrameworkFixture {
 protected:
  ActionList* List(const std::string& name = "Intro") {
    engine::SceneObject* o = FindSceneObject(name);
    return o ? o->GetComponent<ActionList>() : nullptr;
  }
  int Count(const std::string& text) { return engine::Log::Count(text); }
};

}  // namespace framework::list_testing
