#pragma once
// The component reference and the JSON Schema, both made from the registry:
// `vellquarin components [TYPE]`, docs/components.md, `vellquarin schema`.

#include <string>

#include <nlohmann/json.hpp>

namespace engine {
struct ComponentType;
}

namespace app {

// Every registered type by layer and subsystem, one line each.
std::string ComponentList();
// One type: fields (type, default, description), operations with argument
// types, run-time state, and what it reads, writes or needs.
std::string ComponentDetail(const engine::ComponentType& type);
// The whole reference as the page docs/components.md.
std::string ComponentsMarkdown();
// A JSON Schema for game, scene, template and bindings files.
nlohmann::json FileSchema();

}  // namespace app
