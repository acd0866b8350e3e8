#pragma once
// How the report and the trace write an object and its components: authored
// fields as they stand (references as object paths or resource names), the
// run-time state components report, and the local placement.

#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {
class Component;
class Engine;
class SceneObject;
}  // namespace engine

namespace app {

// A component's authored fields and "enabled".
nlohmann::json ComponentFields(const engine::Component& component);
// What the component reports of its run-time state (an object, maybe empty).
nlohmann::json ComponentState(const engine::Component& component);
// The report's entry of an object: path, active, position, local placement,
// each registered component's fields and, apart, their run-time state.
nlohmann::json ObjectEntry(const engine::SceneObject& object);
// The object at `path` ("Root/Child"), active or not; null when none.
engine::SceneObject* FindByPath(const engine::Engine& engine, std::string_view path);

}  // namespace app
