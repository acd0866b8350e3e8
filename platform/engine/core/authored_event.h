#pragma once
// The engine's serialisable event: listeners wired when scenes are authored
// (an object, a component type on it, an operation and its arguments), plus
// listeners added at run time (an engine::Event). Invoking calls them in that
// order. `AuthoredEvent` carries nothing; `AuthoredEventOf<float>` and the
// like carry values.
//
// Who an authored listener reaches:
// - naming a component: the first component of that type on its object;
// - naming none: every component of its object that has the operation (as
//   SceneObject::SendMessage), none when no component has it.
// A listener without arguments of its own whose operation takes as many
// arguments as the event carries is handed the event's values; every other
// listener gets its authored arguments. A listener whose object is gone
// writes one error line per call and is skipped.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/scene_object.h"

namespace engine {

struct AuthoredListener {
  Ref<SceneObject> target;
  std::string component;  // type name; empty: every component of the object that has the operation
  std::string operation;
  std::vector<Json> args;
};

// Calls one authored listener, handing it `values` as the rule above says.
void CallListener(const AuthoredListener& listener, std::span<const Json> values);

template <class... A>
class AuthoredEventOf {
 public:
  using Listener = AuthoredListener;

  std::vector<Listener> listeners;  // authored

  void Invoke(A... values) const {
    const std::vector<Json> carried{Json(values)...};
    const auto authored = listeners;
    for (const Listener& l : authored) CallListener(l, carried);
    runtime_.Raise(values...);
  }
  int AddListener(std::function<void(A...)> fn) { return runtime_.Subscribe(std::move(fn)); }
  void RemoveListener(int token) { runtime_.Unsubscribe(token); }
  void RemoveAllListeners() { runtime_.Clear(); }  // run-time listeners only, as authored wiring stays
  size_t ListenerCount() const { return listeners.size() + runtime_.Count(); }

 private:
  Event<A...> runtime_;
};

using AuthoredEvent = AuthoredEventOf<>;

// Reads authored listeners (the events' shared file form). A listener
// without arguments of its own may name an operation taking `carried`
// arguments (the event's values are passed to it).
bool ReadListeners(const Json& j, std::vector<AuthoredListener>& out, const ReadContext& c, size_t carried = 0);
Json WriteListeners(const std::vector<AuthoredListener>& listeners, const WriteContext& w);

template <class... A>
struct Codec<AuthoredEventOf<A...>> {
  // [{"object": "Path", "component": "Type", "operation": "Op", "args": [...]}, ...]
  static bool Read(const Json& j, AuthoredEventOf<A...>& v, const ReadContext& c) {
    return ReadListeners(j, v.listeners, c, sizeof...(A));
  }
  static Json Write(const AuthoredEventOf<A...>& v, const WriteContext& w) { return WriteListeners(v.listeners, w); }
};

}  // namespace engine
