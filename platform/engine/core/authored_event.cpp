#include "platform/engine/core/authored_event.h"

#include <fmt/format.h>

#include "platform/engine/core/log.h"

namespace engine {

void AuthoredEvent::Invoke() const {
  const auto authored = listeners;
  for (const Listener& l : authored) {
    SceneObject* o = l.target.get();
    if (!o) {
      Log::Error(fmt::format("Event listener '{}' has lost its object.", l.operation));
      continue;
    }
    if (l.component.empty()) {
      o->SendMessage(l.operation, l.args);
      continue;
    }
    for (Component* c : o->GetComponents<Component>())
      if (c->TypeName() == l.component) {
        c->Call(l.operation, l.args);
        break;
      }
  }
  const auto runtime = runtime_;
  for (const auto& [token, fn] : runtime) fn();
}

int AuthoredEvent::AddListener(std::function<void()> fn) {
  runtime_.push_back({++next_, std::move(fn)});
  return next_;
}

void AuthoredEvent::RemoveListener(int token) {
  std::erase_if(runtime_, [&](const auto& l) { return l.first == token; });
}

void AuthoredEvent::RemoveAllListeners() { runtime_.clear(); }

bool ReadListeners(const Json& j, std::vector<AuthoredEvent::Listener>& result, const ReadContext& c,
                   bool mayTakeValue) {
  if (!j.is_array()) {
    c.Fail("expected an array of listeners, got " + JsonTypeName(j));
    return false;
  }
  std::vector<AuthoredEvent::Listener> out;
  bool ok = true;
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& l = j[i];
    const ReadContext li = c.At(i);
    if (!l.is_object() || !l.contains("object") || !l.contains("operation") || !l["operation"].is_string()) {
      li.Fail(R"(expected a listener {"object": path, "component": type, "operation": name, "args": [...]})");
      ok = false;
      continue;
    }
    AuthoredEvent::Listener listener;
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
      const size_t given = listener.args.size();
      const OperationInfo* op = type->FindOperation(listener.operation, given);
      const bool takesValue = mayTakeValue && given == 0 && op && op->arity == 1;
      if (!op || (op->arity != given && !takesValue)) {
        li.At("operation").Fail(fmt::format("{} has no operation '{}' taking {} argument(s){}", type->name,
                                            listener.operation, given, mayTakeValue && given == 0 ? " or the value" : ""));
        ok = false;
        continue;
      }
    }
    out.push_back(std::move(listener));
  }
  if (ok) result = std::move(out);
  return ok;
}

Json WriteListeners(const std::vector<AuthoredEvent::Listener>& listeners, const WriteContext& w) {
  Json a = Json::array();
  for (const auto& l : listeners) {
    Json o = {{"object", Codec<Ref<SceneObject>>::Write(l.target, w)}, {"operation", l.operation}};
    if (!l.component.empty()) o["component"] = l.component;
    if (!l.args.empty()) o["args"] = l.args;
    a.push_back(std::move(o));
  }
  return a;
}

bool Codec<AuthoredEvent>::Read(const Json& j, AuthoredEvent& v, const ReadContext& c) {
  return ReadListeners(j, v.listeners, c);
}

Json Codec<AuthoredEvent>::Write(const AuthoredEvent& v, const WriteContext& w) { return WriteListeners(v.listeners, w); }

}  // namespace engine
