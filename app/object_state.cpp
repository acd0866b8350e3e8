/*
 * Turns a live scene object into JSON and finds one by its path. ObjectEntry gathers its
 * registered components through ComponentFields and ComponentState, which run the accessors
 * registered for the type with a PathWriter, so references come out as paths or asset names.
 * FindByPath goes the other way, from text to object, walking down from the engine's roots.
 */
#include "app/object_state.h"

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"

namespace app {
namespace {

// Writes references as the path of the object (or the component's object) or the asset's name.
class PathWriter : public engine::WriteContext {
 public:
  // A null target fails all three casts and, like an object of another kind, becomes JSON null.
  nlohmann::json RefToJson(const engine::Object* target) const override {
    if (const auto* o = dynamic_cast<const engine::SceneObject*>(target)) return o->Path();
    if (const auto* c = dynamic_cast<const engine::Component*>(target)) return c->object().Path();
    if (const auto* a = dynamic_cast<const engine::Asset*>(target)) return a->name;
    return nullptr;
  }
};

// -0 written as 0: rotations read back from quaternions give it.
float Plain(float x) { return x == 0.f ? 0.f : x; }
nlohmann::json Vector(const engine::Vector3& v) { return {Plain(v.x), Plain(v.y), Plain(v.z)}; }

}  // namespace

nlohmann::json ComponentFields(const engine::Component& c) {
  static const PathWriter paths;
  nlohmann::json fields = nlohmann::json::object();
  for (const engine::FieldInfo& f : c.type().fields) fields[f.name] = f.write(c, paths);
  // Set after the loop, so it replaces a registered field that is also called "enabled".
  fields["enabled"] = c.enabled();
  return fields;
}

nlohmann::json ComponentState(const engine::Component& c) {
  static const PathWriter paths;
  nlohmann::json state = nlohmann::json::object();
  // What the registration declares, then what the component adds itself.
  for (const engine::StateInfo& st : c.type().state) state[st.name] = st.read(c, paths);
  c.ReportState(state);
  return state;
}

nlohmann::json ObjectEntry(const engine::SceneObject& o) {
  nlohmann::json components = nlohmann::json::object();
  nlohmann::json states = nlohmann::json::object();
  // Starts at 1: the first component gets no entry under "components".
  for (size_t i = 1; i < o.components().size(); ++i) {
    const engine::Component& c = *o.components()[i];
    if (!c.type().registered) continue;
    components[c.type().name] = ComponentFields(c);
    if (nlohmann::json s = ComponentState(c); !s.empty()) states[c.type().name] = std::move(s);
  }
  const engine::Transform& t = o.transform();
  nlohmann::json entry = {{"path", o.Path()},
                          {"active", o.activeInHierarchy()},
                          {"activeSelf", o.activeSelf()},
                          {"position", Vector(t.position())},
                          {"rotation", Vector(t.eulerAngles())},
                          {"localPosition", Vector(t.localPosition)},
                          {"localRotation", Vector(t.localEulerAngles())},
                          {"localScale", Vector(t.localScale)},
                          {"components", std::move(components)}};
  // The key is present only when some component reported a non-empty state.
  if (!states.empty()) entry["state"] = std::move(states);
  return entry;
}

// Matches one name per pass: "Root/Child" finds "Root" among the roots, then "Child" among its
// children. The first match at a level is final; a later sibling of the same name is not tried if
// the rest of the path fails.
engine::SceneObject* FindByPath(const engine::Engine& engine, std::string_view path) {
  const std::vector<engine::SceneObject*>* level = &engine.roots();
  engine::SceneObject* at = nullptr;
  while (true) {
    const size_t slash = path.find('/');
    // Without a slash the count is npos, so the name is all that remains.
    const std::string_view name = path.substr(0, slash);
    engine::SceneObject* next = nullptr;
    for (engine::SceneObject* o : *level)
      if (o->name == name && !o->IsDestroyPending()) {
        next = o;
        break;
      }
    if (!next) return nullptr;
    at = next;
    if (slash == std::string_view::npos) return at;
    // After "Root/" an empty name is left, which matches only a child whose name is empty.
    path.remove_prefix(slash + 1);
    level = &at->children();
  }
}

}  // namespace app
