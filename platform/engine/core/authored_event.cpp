/*
 * Reads, writes and calls the authored listeners of events. Reading turns a JSON array into
 * listeners and, where a component type is named, checks the operation against the type registry.
 * Calling goes through the target object and picks arguments for each component reached, by the
 * same arity rule that reading checks. Writing produces the form that reading accepts.
 */
#include "platform/engine/core/authored_event.h"

#include <fmt/format.h>

#include "platform/engine/core/log.h"

namespace engine {

namespace {

// The event's values for a listener that brings no arguments and whose
// operation on `c` takes as many; its authored arguments otherwise.
std::vector<Json> ArgsFor(const Component& c, const AuthoredListener& l, std::span<const Json> values) {
  if (!l.args.empty() || values.empty()) return l.args;
  // The arity is compared again below, so an operation found with another arity leaves the
  // authored arguments, empty here, in place.
  const OperationInfo* op = c.type().FindOperation(l.operation, values.size());
  if (op && op->arity == values.size()) return {values.begin(), values.end()};
  return l.args;
}

}  // namespace

void CallListener(const AuthoredListener& l, std::span<const Json> values) {
  SceneObject* o = l.target.get();
  if (!o) {
    Log::Error(fmt::format("Event listener '{}' has lost its object.", l.operation));
    return;
  }
  if (l.component.empty()) {
    // Arguments are chosen per component because one operation name may differ in arity between
    // them: with one carried value, a component whose operation takes one gets it, another gets an
    // empty list.
    o->SendMessageWith(l.operation, [&](const Component& c) { return ArgsFor(c, l, values); });
    return;
  }
  for (Component* c : o->GetComponents<Component>())
    if (c->TypeName() == l.component) {
      c->Call(l.operation, ArgsFor(*c, l, values));
      break;
    }
}

bool ReadListeners(const Json& j, std::vector<AuthoredListener>& result, const ReadContext& c, size_t carried) {
  if (!j.is_array()) {
    c.Fail("expected an array of listeners, got " + JsonTypeName(j));
    return false;
  }
  // Listeners collect here and replace the result only when all of them read well, so a failure
  // leaves the caller's list unchanged. A bad entry is skipped, not returned on, so one pass
  // reports problems in later entries too.
  std::vector<AuthoredListener> out;
  bool ok = true;
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& l = j[i];
    const ReadContext li = c.At(i);
    if (!l.is_object() || !l.contains("object") || !l.contains("operation") || !l["operation"].is_string()) {
      li.Fail(R"(expected a listener {"object": path, "component": type, "operation": name, "args": [...]})");
      ok = false;
      continue;
    }
    AuthoredListener listener;
    if (!Codec<Ref<SceneObject>>::Read(l["object"], listener.target, li.At("object"))) {
      ok = false;
      continue;
    }
    listener.operation = l["operation"].get<std::string>();
    if (l.contains("args")) {
      if (!l["args"].is_array()) {
        li.At("args").Fail("expected an array of arguments");
        ok = false;
        continue;
      }
      for (const Json& a : l["args"]) listener.args.push_back(a);
    }
    // Without a component the operation name goes unchecked here.
    if (l.contains("component")) {
      if (!l["component"].is_string()) {
        li.At("component").Fail("expected a component type name");
        ok = false;
        continue;
      }
      listener.component = l["component"].get<std::string>();
      const ComponentType* type = TypeRegistry::Find(listener.component);
      if (!type || type->kind != AuthoredKind::Component) {
        li.At("component").Fail("unknown component type '" + listener.component + "'");
        ok = false;
        continue;
      }
      // The arguments must be read by now, as their count selects the operation. With one carried
      // value and no arguments, arity 0 or 1 passes; with two arguments, only arity 2 does.
      const size_t given = listener.args.size();
      const OperationInfo* op = type->FindOperation(listener.operation, given);
      const bool takesValues = carried > 0 && given == 0 && op && op->arity == carried;
      if (!op || (op->arity != given && !takesValues)) {
        const char* orValues = carried == 0 || given != 0 ? "" : carried == 1 ? " or the value" : " or the values";
        li.At("operation").Fail(fmt::format("{} has no operation '{}' taking {} argument(s){}", type->name,
                                            listener.operation, given, orValues));
        ok = false;
        continue;
      }
    }
    out.push_back(std::move(listener));
  }
  if (ok) result = std::move(out);
  return ok;
}

Json WriteListeners(const std::vector<AuthoredListener>& listeners, const WriteContext& w) {
  Json a = Json::array();
  for (const auto& l : listeners) {
    Json o = {{"object", Codec<Ref<SceneObject>>::Write(l.target, w)}, {"operation", l.operation}};
    // Empty parts are left out, and reading restores a missing key as empty.
    if (!l.component.empty()) o["component"] = l.component;
    if (!l.args.empty()) o["args"] = l.args;
    a.push_back(std::move(o));
  }
  return a;
}

}  // namespace engine
