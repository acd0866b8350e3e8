#pragma once
// The run-time subscription list behind the engine's events and the authored
// events' listeners added by code.

#include <functional>
#include <utility>
#include <vector>

namespace engine {

// Subscription list for engine events. Listeners added or removed while the
// event is raised take effect from the next raise.
template <class... A>
class Event {
 public:
  int Subscribe(std::function<void(A...)> fn) {
    listeners_.push_back({++next_, std::move(fn)});
    return next_;
  }
  void Unsubscribe(int token) { std::erase_if(listeners_, [&](const auto& l) { return l.first == token; }); }
  void Raise(A... args) const {
    const auto snapshot = listeners_;
    for (const auto& [token, fn] : snapshot) fn(args...);
  }
  size_t Count() const { return listeners_.size(); }
  void Clear() { listeners_.clear(); }

 private:
  std::vector<std::pair<int, std::function<void(A...)>>> listeners_;
  int next_ = 0;
};

}  // namespace engine
