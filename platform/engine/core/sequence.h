#pragma once
// Timed sequences: C++20 coroutines that the frame loop resumes.
//
//   Sequence Fade() {
//     while (alpha < 1) { alpha += 0.1f; co_await NextFrame(); }
//   }
//   scheduler.StartOwned(Fade(), component.id(), object.id());
//
// A started sequence runs at once, inside the call that starts it, up to its
// first wait. After that the scheduler resumes it in the pass its wait names:
// timers, next-frame waits and conditions in the frame pass, NextPhysicsTick in
// the physics pass, EndOfFrame in the late pass. docs/sequences.md has the
// full rules; the machinery (pools, heaps, intrusive lists) stays in
// sequence.cpp.
//
// Lifetime: a Sequence that is a member-function coroutine keeps `this`; the
// owner must stop it (StopComponent / StopObject) before going away. Prefer
// parameters to lambda captures: a lambda coroutine's captures live in the
// lambda object, not in the coroutine frame.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/engine/core/object.h"

namespace engine {

enum class SequencePhase { Physics, Frame, Late };
enum class TagMode { Replace, Ignore };  // a new start of a running tag replaces it / is ignored

// A clock within this much of a wake time counts as having reached it, so that
// 60 steps of 1/60 s resume a 1 s wait on the 60th frame.
inline constexpr double kSequenceTimeEpsilon = 1e-6;

struct SequenceHandle {
  uint32_t index = 0, generation = 0;  // generation 0 = no sequence
  explicit operator bool() const { return generation != 0; }
  friend bool operator==(SequenceHandle, SequenceHandle) = default;
};

// A text or an integer. Texts are interned process-wide (the first use of a
// text stores it once), so a tag is two words, compares and hashes in O(1),
// and making one from a text seen before never allocates. Text("5") and
// Int(5) are different tags. A default tag is Int(0).
class SequenceTag {
 public:
  SequenceTag() = default;
  static SequenceTag Text(std::string_view text);
  static SequenceTag Int(int64_t value);

  bool IsText() const { return text_; }
  bool IsInt() const { return !text_; }
  std::string_view TextValue() const;  // "" for an integer tag
  int64_t IntValue() const { return text_ ? 0 : value_; }
  std::string ToString() const;        // "'name'" or "42", for log lines
  size_t Hash() const;

  friend bool operator==(const SequenceTag&, const SequenceTag&) = default;

 private:
  bool text_ = false;
  int64_t value_ = 0;  // the integer, or the interned text's number
};

class Scheduler;
class Sequence;

namespace detail {

// Pooled storage for coroutine frames: size classes of 64 bytes up to 4 KiB,
// each with a free list; larger frames go to the global allocator. Blocks are
// kept for the whole run. (Bypassed under AddressSanitizer so it sees frames.)
void* AllocateFrame(std::size_t size);
void FreeFrame(void* frame, std::size_t size) noexcept;
std::size_t FramePoolReservedBytes();  // bytes the pool has taken from the global allocator

struct SequencePromise;
using SequenceCoroutine = std::coroutine_handle<SequencePromise>;

struct SequencePromise {
  Scheduler* scheduler = nullptr;
  uint32_t record = 0;
  SequenceCoroutine parent;      // set while running nested (co_await child)
  bool startingInPlace = false;  // inside the parent's co_await, running up to its first wait
  std::exception_ptr exception;  // a nested sequence's escaping exception, rethrown in its parent

  static void* operator new(std::size_t size) { return AllocateFrame(size); }
  static void operator delete(void* frame, std::size_t size) noexcept { FreeFrame(frame, size); }

  Sequence get_return_object() noexcept;
  std::suspend_always initial_suspend() noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    // A nested sequence that ends after having waited hands control straight
    // back to its parent. One that ends in place returns into the parent's
    // co_await, which carries on (no transfer, so a loop of such children
    // keeps a flat stack even without tail calls). An outer one returns to
    // the scheduler, which sees it done.
    std::coroutine_handle<> await_suspend(SequenceCoroutine self) noexcept {
      const SequencePromise& p = self.promise();
      if (p.parent && !p.startingInPlace) return p.parent;
      return std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  void unhandled_exception();
};

// The scheduler side of every wait; defined in sequence.cpp. Each returns what
// await_suspend returns: true = suspended (false = carry on at once).
struct Waits {
  static bool Timer(SequenceCoroutine self, double seconds, bool realClock);
  static bool Pass(SequenceCoroutine self, SequencePhase phase);
  static bool Condition(SequenceCoroutine self, bool (*poll)(void*), void* context);
  static bool Handle(SequenceCoroutine self, SequenceHandle target);
  static bool Child(SequenceCoroutine self, SequenceCoroutine child);
};

class TimeAwaiter {
 public:
  TimeAwaiter(double seconds, bool realClock) : seconds_(seconds), real_(realClock) {}
  bool await_ready() const noexcept { return false; }
  bool await_suspend(SequenceCoroutine self) { return Waits::Timer(self, seconds_, real_); }
  void await_resume() const noexcept {}

 private:
  double seconds_;
  bool real_;
};

class PassAwaiter {
 public:
  explicit PassAwaiter(SequencePhase phase) : phase_(phase) {}
  bool await_ready() const noexcept { return false; }
  bool await_suspend(SequenceCoroutine self) { return Waits::Pass(self, phase_); }
  void await_resume() const noexcept {}

 private:
  SequencePhase phase_;
};

// The condition lives here, inside the suspended frame; the scheduler keeps a
// pointer to it and polls it once per frame pass.
template <class F, bool kUntil>
class ConditionAwaiter {
 public:
  explicit ConditionAwaiter(F condition) : condition_(std::move(condition)) {}
  bool await_ready() const noexcept { return false; }
  bool await_suspend(SequenceCoroutine self) { return Waits::Condition(self, &Poll, this); }
  void await_resume() const noexcept {}

 private:
  static bool Poll(void* self) {
    const bool holds = static_cast<bool>(static_cast<ConditionAwaiter*>(self)->condition_());
    return kUntil ? holds : !holds;
  }
  F condition_;
};

class HandleAwaiter {
 public:
  explicit HandleAwaiter(SequenceHandle target) : target_(target) {}
  bool await_ready() const noexcept { return false; }
  bool await_suspend(SequenceCoroutine self) { return Waits::Handle(self, target_); }
  void await_resume() const noexcept {}

 private:
  SequenceHandle target_;
};

// Owns the nested sequence's frame for as long as the parent waits on it.
class ChildAwaiter {
 public:
  explicit ChildAwaiter(SequenceCoroutine child) : child_(child) {}
  ChildAwaiter(ChildAwaiter&& o) noexcept : child_(std::exchange(o.child_, {})) {}
  ChildAwaiter& operator=(ChildAwaiter&&) = delete;
  ~ChildAwaiter() {
    if (child_) child_.destroy();
  }
  bool await_ready() const noexcept { return !child_; }
  bool await_suspend(SequenceCoroutine self) { return Waits::Child(self, child_); }
  void await_resume() {
    if (child_ && child_.promise().exception) std::rethrow_exception(std::exchange(child_.promise().exception, {}));
  }

 private:
  SequenceCoroutine child_;
};

}  // namespace detail

// The coroutine return type. Owns its frame until a scheduler starts it (or a
// parent awaits it); dropping an unstarted Sequence destroys it unrun.
class [[nodiscard]] Sequence {
 public:
  using promise_type = detail::SequencePromise;

  Sequence() = default;
  Sequence(Sequence&& o) noexcept : coroutine_(std::exchange(o.coroutine_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      Reset();
      coroutine_ = std::exchange(o.coroutine_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { Reset(); }

  explicit operator bool() const { return bool(coroutine_); }  // holds an unstarted coroutine

  // co_await Child(): runs the child nested in place, resumes when it ends.
  detail::ChildAwaiter operator co_await() && noexcept { return detail::ChildAwaiter(std::exchange(coroutine_, {})); }

 private:
  friend class Scheduler;
  friend struct detail::SequencePromise;
  explicit Sequence(detail::SequenceCoroutine c) : coroutine_(c) {}
  void Reset() {
    if (coroutine_) std::exchange(coroutine_, {}).destroy();
  }
  detail::SequenceCoroutine Release() { return std::exchange(coroutine_, {}); }

  detail::SequenceCoroutine coroutine_;
};

inline Sequence detail::SequencePromise::get_return_object() noexcept {
  return Sequence(SequenceCoroutine::from_promise(*this));
}

// What a scheduler holds, for diagnostics and tests.
struct SchedulerStats {
  size_t running = 0;       // live sequences
  size_t records = 0;       // record slots ever made (live + free)
  size_t gameTimers = 0;    // game-clock heap entries (including stale ones not yet dropped)
  size_t realTimers = 0;    // real-clock heap entries (ditto)
  size_t conditions = 0;    // polled conditions (ditto)
};

class Scheduler {
 public:
  Scheduler();
  ~Scheduler();  // destroys every live coroutine frame (without resuming waiters)
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // The running engine's scheduler (Engine::scheduler()): there is no other.
  // Stops the program with a message when no engine runs.
  static Scheduler& Current();

  // Set by the engine before each pass.
  void SetClocks(double gameTime, double realTime, int64_t frame);
  double GameTime() const;
  double RealTime() const;
  int64_t Frame() const;

  // A started sequence runs at once, inside the call, up to its first wait.
  // The handle is returned even when it finished there (IsRunning is then false).
  // An empty Sequence starts nothing and gives an empty handle.
  SequenceHandle StartOwned(Sequence seq, ObjectId component, ObjectId object);
  SequenceHandle StartTied(Sequence seq, ObjectId object);
  SequenceHandle StartFree(Sequence seq);
  // The only sequence of its tag. Replace stops the running one first; Ignore
  // while one runs returns that one's handle and destroys `seq` unstarted.
  SequenceHandle StartTagged(Sequence seq, const SequenceTag& tag, TagMode mode, ObjectId object = {});

  bool IsRunning(SequenceHandle handle) const;
  bool IsTagRunning(const SequenceTag& tag) const;
  SequenceHandle TagHandle(const SequenceTag& tag) const;  // the running one, or empty
  // Stopping destroys the frame at once (locals' destructors run), unless the
  // sequence is running right now: then it is marked, never resumes past its
  // next wait, and is destroyed when control returns to the scheduler.
  void Stop(SequenceHandle handle);
  void StopTag(const SequenceTag& tag);
  void StopObject(ObjectId object);        // tied to it, or owned by a component on it
  void StopComponent(ObjectId component);  // owned by that component
  void StopAll();

  // The frame loop's passes: physics passes, then the frame pass, then the late pass.
  void RunPhysicsPass();
  void RunFramePass();
  void RunLatePass();

  size_t RunningCount() const;
  // The sequence whose code is running now (empty outside sequences).
  SequenceHandle CurrentSequence() const;
  // The pass being run now, if any.
  std::optional<SequencePhase> ActivePass() const;
  SchedulerStats Stats() const;

  struct Impl;

 private:
  friend struct detail::Waits;
  friend struct detail::SequencePromise;
  std::unique_ptr<Impl> impl_;
};

// ------------------------------------------------------------------ waits
// Game seconds (scaled; frozen while the time scale is 0). 0 or less: next frame pass.
inline detail::TimeAwaiter WaitSeconds(double gameSeconds) { return detail::TimeAwaiter(gameSeconds, false); }
// Real seconds.
inline detail::TimeAwaiter WaitRealSeconds(double seconds) { return detail::TimeAwaiter(seconds, true); }
// The next run of a pass: never the one running now.
inline detail::PassAwaiter NextPass(SequencePhase phase) { return detail::PassAwaiter(phase); }
inline detail::PassAwaiter NextFrame() { return NextPass(SequencePhase::Frame); }
inline detail::PassAwaiter NextPhysicsTick() { return NextPass(SequencePhase::Physics); }
// The late pass of this frame, or the next one if this frame's already ran.
inline detail::PassAwaiter EndOfFrame() { return NextPass(SequencePhase::Late); }
// Carries on at once when the condition already holds; otherwise it is
// checked once in every later frame pass.
template <class F>
detail::ConditionAwaiter<F, true> WaitUntil(F condition) {
  return detail::ConditionAwaiter<F, true>(std::move(condition));
}
template <class F>
detail::ConditionAwaiter<F, false> WaitWhile(F condition) {
  return detail::ConditionAwaiter<F, false>(std::move(condition));
}
// co_await handle: until that sequence has finished (at once if it isn't running).
inline detail::HandleAwaiter operator co_await(SequenceHandle handle) { return detail::HandleAwaiter(handle); }

}  // namespace engine

template <>
struct std::hash<engine::SequenceTag> {
  size_t operator()(const engine::SequenceTag& tag) const noexcept { return tag.Hash(); }
};
template <>
struct std::hash<engine::SequenceHandle> {
  size_t operator()(engine::SequenceHandle h) const noexcept {
    return std::hash<uint64_t>()((uint64_t(h.generation) << 32) | h.index);
  }
};
