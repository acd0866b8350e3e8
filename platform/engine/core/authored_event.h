#pragma once
// The engine's serialisable event: listeners wired when scenes are authored
// (an object, a component type on it, an operation and its arguments), plus
// listeners added at run time. Invoking calls them in that order.

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/scene_object.h"

namespace engine {

class AuthoredEvent {
 public:
  struct Listener {
    Ref<SceneObject> target;
    std::string component;  // type name; empty: every component of the object that has the operation
    std::string operation;
    std::vector<Json> args;
  };

  std::vector<Listener> listeners;  // authored

  void Invoke() const;
  int AddListener(std::function<void()> fn);
  void RemoveListener(int token);
  void RemoveAllListeners();  // run-time listeners only, as authored wiring stays
  size_t ListenerCount() const { return listeners.size() + runtime_.size(); }

 private:
  std::vector<std::pair<int, std::function<void()>>> runtime_;
  int next_ = 0;
};

// Reads authored listeners (the events' shared file form). With
// `mayTakeValue` a listener without arguments of its own may name an
// operation of one argument: the event's value is passed to it.
bool ReadListeners(const Json& j, std::vector<AuthoredEvent::Listener>& out, const ReadContext& c,
                   bool mayTakeValue = false);
Json WriteListeners(const std::vector<AuthoredEvent::Listener>& listeners, const WriteContext& w);

template <>
struct Codec<AuthoredEvent> {
  // [{"object": "Path", "component": "Type", "operation": "Op", "args": [...]}, ...]
  static bool Read(const Json& j, AuthoredEvent& v, const ReadContext& c);
  static Json Write(const AuthoredEvent& v, const WriteContext& w);
};

}  // namespace engine
