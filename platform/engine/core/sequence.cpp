#include "platform/engine/core/sequence.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_object.h"

namespace engine {
namespace {

constexpr uint32_t kNone = UINT32_MAX;

uint64_t Mix(uint64_t x) {  // splitmix64's finaliser: spreads ids and small integers over the table
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

// ------------------------------------------------------------ frame pool

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;  // let the sanitizer see every frame's lifetime
#else
constexpr bool kPoolFrames = true;
#endif

class FramePool {
 public:
  static constexpr size_t kGranule = 64;
  static constexpr size_t kClasses = 64;  // pooled up to 4 KiB

  void* Allocate(size_t size) {
    const size_t c = ClassOf(size);
    if (c >= kClasses) return ::operator new(size);
    Node*& head = free_[c];
    if (!head) Refill(c);
    Node* n = head;
    head = n->next;
    return n;
  }
  void Free(void* p, size_t size) noexcept {
    const size_t c = ClassOf(size);
    if (c >= kClasses) {
      ::operator delete(p);
      return;
    }
    Node* n = static_cast<Node*>(p);
    n->next = free_[c];
    free_[c] = n;
  }
  size_t reserved() const { return reserved_; }

 private:
  struct Node {
    Node* next;
  };
  static size_t ClassOf(size_t size) { return size == 0 ? 0 : (size - 1) / kGranule; }
  void Refill(size_t c) {
    const size_t bytes = (c + 1) * kGranule;
    const size_t count = std::max<size_t>(8, size_t(16384) / bytes);
    char* block = static_cast<char*>(::operator new(bytes * count));
    blocks_.push_back(block);  // kept reachable for leak checkers; never given back
    reserved_ += bytes * count;
    for (size_t i = count; i-- > 0;) {
      Node* n = reinterpret_cast<Node*>(block + i * bytes);
      n->next = free_[c];
      free_[c] = n;
    }
  }

  std::array<Node*, kClasses> free_{};
  std::vector<char*> blocks_;
  size_t reserved_ = 0;
};

FramePool& Pool() {
  static FramePool* pool = new FramePool;  // outlives every static scheduler
  return *pool;
}

// ------------------------------------------------------------ interned tag texts

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
};

struct TagTexts {
  std::unordered_map<std::string, int64_t, TextHash, std::equal_to<>> ids;
  std::vector<const std::string*> texts;
};

TagTexts& Texts() {
  static TagTexts* texts = new TagTexts;
  return *texts;
}

// ------------------------------------------------------------ flat index
// Open addressing with linear probing and backward-shift deletion: inserting
// into a table that has grown once allocates nothing, and erasing leaves no
// tombstones, so churn (a tag or an object id per frame) stays allocation-free.
template <class Key, class KeyHash>
class FlatIndex {
 public:
  uint32_t Get(const Key& key) const {
    if (slots_.empty()) return kNone;
    for (size_t i = Home(key);; i = (i + 1) & Mask()) {
      const Slot& s = slots_[i];
      if (s.value == kNone) return kNone;
      if (s.key == key) return s.value;
    }
  }
  void Set(const Key& key, uint32_t value) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    for (size_t i = Home(key);; i = (i + 1) & Mask()) {
      Slot& s = slots_[i];
      if (s.value == kNone) {
        s.key = key;
        s.value = value;
        ++count_;
        return;
      }
      if (s.key == key) {
        s.value = value;
        return;
      }
    }
  }
  void Erase(const Key& key) {
    if (slots_.empty()) return;
    size_t i = Home(key);
    for (;; i = (i + 1) & Mask()) {
      if (slots_[i].value == kNone) return;
      if (slots_[i].key == key) break;
    }
    --count_;
    // Pull later members of the probe run back into the hole.
    for (size_t j = (i + 1) & Mask();; j = (j + 1) & Mask()) {
      Slot& s = slots_[j];
      if (s.value == kNone) break;
      const size_t h = Home(s.key);
      const bool stays = (i <= j) ? (i < h && h <= j) : (i < h || h <= j);
      if (stays) continue;
      slots_[i] = s;
      i = j;
    }
    slots_[i] = Slot{};
  }
  size_t size() const { return count_; }

 private:
  struct Slot {
    Key key{};
    uint32_t value = kNone;  // kNone = empty
  };
  size_t Mask() const { return slots_.size() - 1; }
  size_t Home(const Key& key) const { return KeyHash()(key) & Mask(); }
  void Grow() {
    std::vector<Slot> old(std::max<size_t>(64, slots_.size() * 2));
    old.swap(slots_);
    count_ = 0;
    for (const Slot& s : old)
      if (s.value != kNone) Set(s.key, s.value);
  }

  std::vector<Slot> slots_;
  size_t count_ = 0;
};

struct IdHash {
  size_t operator()(uint64_t key) const noexcept { return size_t(Mix(key)); }
};
struct TagHash {
  size_t operator()(const SequenceTag& tag) const noexcept { return tag.Hash(); }
};

// ------------------------------------------------------------ records

enum class State : uint8_t {
  Free,
  Live,      // started, not finished or stopped
  Stopping,  // finished or stopped; its frame is destroyed when control returns to the scheduler
};

enum class Wait : uint8_t {
  None,       // running (or not waiting)
  GameTimer,  // in the game-clock heap
  RealTimer,  // in the real-clock heap
  Due,        // taken off a heap by the frame pass that is about to resume it
  Pass,       // in a next-pass queue
  Condition,  // in the polled list
  Handle,     // in another record's waiters
  Immediate,  // woken inside a pass: resumes right after the current step
};

struct Record {
  detail::SequenceCoroutine root;  // the outermost frame: destroying it destroys nested ones
  std::coroutine_handle<> leaf;    // the innermost suspended frame: the one to resume
  uint32_t generation = 1;
  // Moves on at every new wait, resume and stop. Queue entries carry the
  // stamp they were made with, so stale ones are skipped without searching.
  uint32_t stamp = 0;
  State state = State::Free;
  Wait wait = Wait::None;
  bool running = false;  // its code (or its condition) is on the stack
  bool tagged = false;
  SequenceTag tag;
  ObjectId object, component;
  uint32_t objectPrev = kNone, objectNext = kNone;        // per-object list
  uint32_t componentPrev = kNone, componentNext = kNone;  // per-component list
  uint32_t waiters = kNone, waitersLast = kNone;          // records awaiting this one
  uint32_t target = kNone, waiterPrev = kNone, waiterNext = kNone;  // this one in its target's waiters
  bool (*poll)(void*) = nullptr;
  void* pollContext = nullptr;
  uint32_t nextFree = kNone;
};

struct Ticket {
  uint32_t index, stamp;
};

struct TimerEntry {
  double wake;
  uint64_t order;  // start order breaks ties, so equal wake times resume first-come first-served
  uint32_t index, stamp;
};
struct LaterTimer {  // heap comparator: the earliest wake on top
  bool operator()(const TimerEntry& a, const TimerEntry& b) const {
    return a.wake != b.wake ? a.wake > b.wake : a.order > b.order;
  }
};

struct TimerHeap {
  std::vector<TimerEntry> entries;
  size_t stale = 0;  // entries whose record stopped waiting on them
};

void LogUnhandled(std::exception_ptr e, std::string_view where, const SequenceTag* tag) {
  std::string text = "Sequence";
  if (tag) {
    text += ' ';
    text += tag->ToString();
  }
  text += ": unhandled exception";
  text += where;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    text += ": ";
    text += ex.what();
  } catch (...) {
  }
  Log::Error(text);
}

}  // namespace

// ------------------------------------------------------------ detail

void* detail::AllocateFrame(std::size_t size) {
  if constexpr (kPoolFrames) return Pool().Allocate(size);
  return ::operator new(size);
}

void detail::FreeFrame(void* frame, std::size_t size) noexcept {
  if constexpr (kPoolFrames) {
    Pool().Free(frame, size);
    return;
  }
  ::operator delete(frame);
}

std::size_t detail::FramePoolReservedBytes() { return Pool().reserved(); }

// ------------------------------------------------------------ tags

SequenceTag SequenceTag::Text(std::string_view text) {
  TagTexts& t = Texts();
  auto it = t.ids.find(text);
  if (it == t.ids.end()) {
    it = t.ids.emplace(std::string(text), int64_t(t.texts.size())).first;
    t.texts.push_back(&it->first);
  }
  SequenceTag tag;
  tag.text_ = true;
  tag.value_ = it->second;
  return tag;
}

SequenceTag SequenceTag::Int(int64_t value) {
  SequenceTag tag;
  tag.value_ = value;
  return tag;
}

std::string_view SequenceTag::TextValue() const { return text_ ? std::string_view(*Texts().texts[size_t(value_)]) : ""; }

std::string SequenceTag::ToString() const {
  if (!text_) return std::to_string(value_);
  std::string s;  // appended piece by piece: GCC 12 misreports `"'" + str + "'"` under -Wrestrict
  s += '\'';
  s += TextValue();
  s += '\'';
  return s;
}

size_t SequenceTag::Hash() const { return size_t(Mix(uint64_t(value_) ^ (text_ ? 0x9e3779b97f4a7c15ULL : 0))); }

// ------------------------------------------------------------ scheduler state

struct Scheduler::Impl {
  static constexpr uint32_t kChunkBits = 8;  // records live in chunks of 256: their addresses never move
  static constexpr uint32_t kChunk = 1u << kChunkBits;

  Scheduler* self = nullptr;
  std::vector<std::unique_ptr<Record[]>> chunks;
  uint32_t capacity = 0;
  uint32_t freeHead = kNone;
  size_t live = 0;

  double gameTime = 0.0, realTime = 0.0;
  int64_t frame = 0;

  TimerHeap gameTimers, realTimers;
  uint64_t timerOrder = 0;
  std::array<std::vector<Ticket>, 3> queued;   // next-pass waits, per phase
  std::array<std::vector<Ticket>, 3> draining;  // the batch a pass is working through
  std::vector<Ticket> thisFrame;                 // next-frame waits queued during the current frame
  std::vector<Ticket> conditions;
  std::vector<Ticket> due;        // timers the frame pass found due, in wake order
  std::vector<Ticket> immediate;  // waiters of sequences that ended inside the pass running now

  FlatIndex<uint64_t, IdHash> objects, components;  // id -> first record of its list
  FlatIndex<SequenceTag, TagHash> tags;             // tag -> its live record

  uint32_t current = kNone;  // the record whose code is running
  std::optional<SequencePhase> pass;
  bool destroying = false;

  Record& R(uint32_t i) { return chunks[i >> kChunkBits][i & (kChunk - 1)]; }
  const Record& R(uint32_t i) const { return chunks[i >> kChunkBits][i & (kChunk - 1)]; }

  uint32_t LiveIndex(SequenceHandle h) const {
    if (h.generation == 0 || h.index >= capacity) return kNone;
    const Record& r = R(h.index);
    return (r.generation == h.generation && r.state == State::Live) ? h.index : kNone;
  }
  SequenceHandle HandleOf(uint32_t i) const { return {i, R(i).generation}; }

  bool Valid(Ticket t) const {
    const Record& r = R(t.index);
    return r.stamp == t.stamp && r.state == State::Live;
  }

  Ticket Arm(uint32_t i, Wait w) {
    Record& r = R(i);
    r.wait = w;
    return {i, ++r.stamp};
  }

  uint32_t NewRecord() {
    if (freeHead == kNone) {
      chunks.push_back(std::make_unique<Record[]>(kChunk));
      for (uint32_t k = kChunk; k-- > 0;) {
        chunks.back()[k].nextFree = freeHead;
        freeHead = capacity + k;
      }
      capacity += kChunk;
    }
    const uint32_t i = freeHead;
    freeHead = R(i).nextFree;
    R(i).nextFree = kNone;
    return i;
  }

  // ---- intrusive lists

  template <uint32_t Record::*Prev, uint32_t Record::*Next>
  void Link(FlatIndex<uint64_t, IdHash>& index, uint64_t key, uint32_t i) {
    Record& r = R(i);
    const uint32_t head = index.Get(key);
    r.*Prev = kNone;
    r.*Next = head;
    if (head != kNone) R(head).*Prev = i;
    index.Set(key, i);
  }

  template <uint32_t Record::*Prev, uint32_t Record::*Next>
  void Unlink(FlatIndex<uint64_t, IdHash>& index, uint64_t key, uint32_t i) {
    Record& r = R(i);
    const uint32_t prev = r.*Prev, next = r.*Next;
    if (next != kNone) R(next).*Prev = prev;
    if (prev != kNone) {
      R(prev).*Next = next;
    } else if (next != kNone) {
      index.Set(key, next);
    } else {
      index.Erase(key);
    }
    r.*Prev = r.*Next = kNone;
  }

  void UnlinkWaiter(uint32_t i) {
    Record& r = R(i);
    Record& t = R(r.target);
    if (r.waiterNext != kNone) R(r.waiterNext).waiterPrev = r.waiterPrev;
    if (r.waiterPrev != kNone) {
      R(r.waiterPrev).waiterNext = r.waiterNext;
    } else {
      t.waiters = r.waiterNext;
    }
    if (r.waiterNext == kNone) t.waitersLast = r.waiterPrev;
    r.target = r.waiterPrev = r.waiterNext = kNone;
  }

  void AddWaiter(uint32_t i, uint32_t target) {
    // Appended, so waiters resume in the order they began waiting.
    Record& r = R(i);
    Record& t = R(target);
    r.target = target;
    r.waiterNext = kNone;
    r.waiterPrev = t.waitersLast;
    if (t.waitersLast != kNone) {
      R(t.waitersLast).waiterNext = i;
    } else {
      t.waiters = i;
    }
    t.waitersLast = i;
  }

  // ---- starting

  SequenceHandle Start(Sequence&& seq, ObjectId component, ObjectId object, const SequenceTag* tag) {
    detail::SequenceCoroutine co = seq.Release();
    if (!co) return {};
    if (destroying) {
      co.destroy();
      return {};
    }
    // A sequence ends when its object becomes inactive, so one started on an
    // inactive object never runs (not even up to its first wait).
    if (object)
      if (const auto* o = dynamic_cast<const SceneObject*>(ObjectTable::Resolve(object)); o && !o->activeInHierarchy()) {
        co.destroy();
        return {};
      }
    const uint32_t i = NewRecord();
    Record& r = R(i);
    r.root = co;
    r.leaf = co;
    r.state = State::Live;
    r.wait = Wait::None;
    r.object = object;
    r.component = component;
    co.promise().scheduler = self;
    co.promise().record = i;
    if (object) Link<&Record::objectPrev, &Record::objectNext>(objects, object.Key(), i);
    if (component) Link<&Record::componentPrev, &Record::componentNext>(components, component.Key(), i);
    if (tag) {
      r.tagged = true;
      r.tag = *tag;
      tags.Set(*tag, i);
    }
    ++live;
    const SequenceHandle handle = HandleOf(i);
    Resume(i);
    return handle;
  }

  // ---- running

  void Resume(uint32_t i) {
    Record& r = R(i);  // chunks never move, so this stays valid across user code
    r.wait = Wait::None;
    ++r.stamp;
    r.running = true;
    const uint32_t outer = current;
    current = i;
    r.leaf.resume();
    current = outer;
    r.running = false;
    if (r.state == State::Live && r.root.done()) Detach(i);
    if (r.state == State::Stopping) Retire(i);
  }

  void Run(Ticket t) {
    if (Valid(t)) Resume(t.index);
    DrainImmediate();
  }

  // Never re-entered: Resume itself doesn't drain; waiters woken meanwhile are appended and run here.
  void DrainImmediate() {
    for (size_t k = 0; k < immediate.size(); ++k) {
      const Ticket t = immediate[k];
      if (Valid(t)) Resume(t.index);
    }
    immediate.clear();
  }

  // ---- ending

  // Takes a live record out of every index and queue; it counts as not running from here on.
  void Detach(uint32_t i) {
    Record& r = R(i);
    if (r.state != State::Live) return;
    r.state = State::Stopping;
    --live;
    switch (r.wait) {
      case Wait::GameTimer: ++gameTimers.stale; break;
      case Wait::RealTimer: ++realTimers.stale; break;
      case Wait::Handle: UnlinkWaiter(i); break;
      default: break;  // queue entries go stale by the stamp
    }
    r.wait = Wait::None;
    ++r.stamp;
    if (r.object) Unlink<&Record::objectPrev, &Record::objectNext>(objects, r.object.Key(), i);
    if (r.component) Unlink<&Record::componentPrev, &Record::componentNext>(components, r.component.Key(), i);
    if (r.tagged) {
      if (tags.Get(r.tag) == i) tags.Erase(r.tag);
      r.tagged = false;
    }
  }

  // Destroys a detached record's frame, wakes its waiters, frees the slot.
  void Retire(uint32_t i) {
    Record& r = R(i);
    if (detail::SequenceCoroutine co = std::exchange(r.root, {})) {
      r.leaf = {};
      co.destroy();  // locals' destructors run here and may call back in; the record is already out of every index
    }
    while (r.waiters != kNone) {
      const uint32_t w = r.waiters;
      UnlinkWaiter(w);
      Wake(w);
    }
    r.state = State::Free;
    r.object = r.component = {};
    r.poll = nullptr;
    r.pollContext = nullptr;
    if (++r.generation == 0) r.generation = 1;
    ++r.stamp;
    r.nextFree = freeHead;
    freeHead = i;
  }

  // A waiter whose target ended: right after, inside a pass; else in the next frame pass.
  void Wake(uint32_t w) {
    if (pass) {
      immediate.push_back(Arm(w, Wait::Immediate));
    } else {
      QueueNextFrame(Arm(w, Wait::Pass));
    }
  }

  void StopIndex(uint32_t i) {
    if (R(i).state != State::Live) return;
    Detach(i);
    if (!R(i).running) Retire(i);  // a running one is retired when it hands control back
  }

  template <uint32_t Record::*Prev, uint32_t Record::*Next>
  void StopList(FlatIndex<uint64_t, IdHash>& index, uint64_t key) {
    // Detach unlinks, so the head moves on; sequences started by destructors
    // on the way are stopped too.
    for (uint32_t head; (head = index.Get(key)) != kNone;) StopIndex(head);
  }

  // ---- passes

  void CollectDue(TimerHeap& heap, double clock) {
    auto& e = heap.entries;
    while (!e.empty() && e.front().wake <= clock + kSequenceTimeEpsilon) {
      std::pop_heap(e.begin(), e.end(), LaterTimer());
      const TimerEntry t = e.back();
      e.pop_back();
      if (Valid({t.index, t.stamp})) {
        R(t.index).wait = Wait::Due;  // off the heap now: a stop before its turn leaves nothing stale there
        due.push_back({t.index, t.stamp});
      } else if (heap.stale > 0) {
        --heap.stale;
      }
    }
    // Waits stopped long before their time would pile up; drop them once they are most of the heap.
    if (heap.stale > 64 && heap.stale * 2 > e.size()) {
      std::erase_if(e, [&](const TimerEntry& t) { return !Valid({t.index, t.stamp}); });
      std::make_heap(e.begin(), e.end(), LaterTimer());
      heap.stale = 0;
    }
  }

  // Next-frame waits queued in this frame (from a tick as much as from a pass)
  // wait for a later frame; a new frame number releases them.
  void QueueNextFrame(Ticket t) { thisFrame.push_back(t); }
  void BeginFrame(int64_t newFrame) {
    if (newFrame == frame) return;
    auto& q = queued[size_t(SequencePhase::Frame)];
    q.insert(q.end(), thisFrame.begin(), thisFrame.end());
    thisFrame.clear();
  }

  std::vector<Ticket>& TakeQueued(SequencePhase phase) {
    auto& batch = draining[size_t(phase)];
    std::swap(batch, queued[size_t(phase)]);  // both keep their capacity
    return batch;
  }
  void RunBatch(std::vector<Ticket>& batch) {
    for (size_t k = 0; k < batch.size(); ++k) Run(batch[k]);
    batch.clear();
  }

  // Polls the conditions that were queued before this pass began (`n` of them);
  // ones queued during the pass are appended and first checked in the next.
  void PollConditions(size_t n) {
    size_t kept = 0;
    for (size_t k = 0; k < n; ++k) {
      const Ticket t = conditions[k];
      if (!Valid(t)) continue;
      if (!Poll(t.index)) {
        conditions[kept++] = t;
      }
      DrainImmediate();
    }
    conditions.erase(conditions.begin() + std::ptrdiff_t(kept), conditions.begin() + std::ptrdiff_t(n));
  }

  // Polls one condition; true when the record is done with it (resumed, or gone).
  bool Poll(uint32_t i) {
    Record& r = R(i);
    bool holds = false;
    r.running = true;  // its frame holds the condition: nothing may destroy it meanwhile
    const uint32_t outer = current;
    current = i;
    try {
      holds = r.poll(r.pollContext);
    } catch (...) {
      LogUnhandled(std::current_exception(), " in its wait condition", r.tagged ? &r.tag : nullptr);
      Detach(i);
    }
    current = outer;
    r.running = false;
    if (r.state == State::Stopping) {
      Retire(i);
      return true;
    }
    if (!holds) return false;
    Resume(i);
    return true;
  }

  void BeginPass(SequencePhase phase) {
    if (pass) {
      std::fprintf(stderr, "Scheduler: a pass was started inside another pass\n");
      std::abort();
    }
    pass = phase;
  }
  void EndPass() { pass.reset(); }

  // Everything a pass resumes is fixed when it begins: waits queued while it
  // runs (next-pass waits, timers however short, conditions) go to a later pass.
  void RunFramePass() {
    BeginPass(SequencePhase::Frame);
    auto& batch = TakeQueued(SequencePhase::Frame);
    const size_t conditionsBefore = conditions.size();
    due.clear();
    CollectDue(gameTimers, gameTime);
    CollectDue(realTimers, realTime);
    for (size_t k = 0; k < due.size(); ++k) Run(due[k]);
    due.clear();
    RunBatch(batch);
    PollConditions(conditionsBefore);
    EndPass();
  }

  void RunPhase(SequencePhase phase) {
    BeginPass(phase);
    RunBatch(TakeQueued(phase));
    EndPass();
  }

  void DestroyAll() {
    destroying = true;
    for (uint32_t i = 0; i < capacity; ++i) {
      if (R(i).state == State::Free) continue;
      Detach(i);
      Retire(i);
    }
  }
};

// ------------------------------------------------------------ promise

void detail::SequencePromise::unhandled_exception() {
  if (parent) {
    exception = std::current_exception();  // the parent's co_await rethrows it
    return;
  }
  const SequenceTag* tag = nullptr;
  if (scheduler) {
    const Record& r = scheduler->impl_->R(record);
    if (r.tagged) tag = &r.tag;
  }
  LogUnhandled(std::current_exception(), "", tag);
}

// ------------------------------------------------------------ waits

#define VQ_WAIT_SITE(self)                                 \
  Scheduler::Impl& s = *self.promise().scheduler->impl_; \
  const uint32_t i = self.promise().record;              \
  Record& r = s.R(i);                                    \
  r.leaf = self

bool detail::Waits::Timer(SequenceCoroutine self, double seconds, bool realClock) {
  VQ_WAIT_SITE(self);
  if (r.state != State::Live) return true;  // stopped while running: hand back, never resume
  if (!(seconds > 0)) {                     // 0, negative (and NaN): the next frame pass
    s.QueueNextFrame(s.Arm(i, Wait::Pass));
    return true;
  }
  TimerHeap& heap = realClock ? s.realTimers : s.gameTimers;
  const Ticket t = s.Arm(i, realClock ? Wait::RealTimer : Wait::GameTimer);
  heap.entries.push_back({(realClock ? s.realTime : s.gameTime) + seconds, s.timerOrder++, t.index, t.stamp});
  std::push_heap(heap.entries.begin(), heap.entries.end(), LaterTimer());
  return true;
}

bool detail::Waits::Pass(SequenceCoroutine self, SequencePhase phase) {
  VQ_WAIT_SITE(self);
  if (r.state != State::Live) return true;
  if (phase == SequencePhase::Frame)
    s.QueueNextFrame(s.Arm(i, Wait::Pass));
  else
    s.queued[size_t(phase)].push_back(s.Arm(i, Wait::Pass));
  return true;
}

bool detail::Waits::Condition(SequenceCoroutine self, bool (*poll)(void*), void* context) {
  VQ_WAIT_SITE(self);
  if (r.state != State::Live) return true;
  if (poll(context)) return false;  // already holds: no suspension
  r.poll = poll;
  r.pollContext = context;
  s.conditions.push_back(s.Arm(i, Wait::Condition));
  return true;
}

bool detail::Waits::Handle(SequenceCoroutine self, SequenceHandle target) {
  VQ_WAIT_SITE(self);
  if (r.state != State::Live) return true;
  const uint32_t t = s.LiveIndex(target);
  if (t == kNone) return false;  // not running: carry on at once
  if (t == i) {
    Log::Error("Sequence: a sequence cannot wait for itself; carrying on");
    return false;
  }
  s.Arm(i, Wait::Handle);
  s.AddWaiter(i, t);
  return true;
}

bool detail::Waits::Child(SequenceCoroutine self, SequenceCoroutine child) {
  VQ_WAIT_SITE(self);
  if (r.state != State::Live) return true;  // stopped: don't start the child
  SequencePromise& p = child.promise();
  p.scheduler = self.promise().scheduler;
  p.record = i;
  p.parent = self;
  p.startingInPlace = true;
  r.leaf = child;
  child.resume();  // runs the child now, in place, up to its first wait
  if (child.done()) return false;  // ended in place: the parent carries on
  p.startingInPlace = false;       // from now on its end resumes the parent
  return true;
}

#undef VQ_WAIT_SITE

// ------------------------------------------------------------ scheduler

Scheduler::Scheduler() : impl_(std::make_unique<Impl>()) { impl_->self = this; }

Scheduler::~Scheduler() { impl_->DestroyAll(); }

void Scheduler::SetClocks(double gameTime, double realTime, int64_t frame) {
  impl_->BeginFrame(frame);
  impl_->gameTime = gameTime;
  impl_->realTime = realTime;
  impl_->frame = frame;
}
double Scheduler::GameTime() const { return impl_->gameTime; }
double Scheduler::RealTime() const { return impl_->realTime; }
int64_t Scheduler::Frame() const { return impl_->frame; }

SequenceHandle Scheduler::StartOwned(Sequence seq, ObjectId component, ObjectId object) {
  return impl_->Start(std::move(seq), component, object, nullptr);
}
SequenceHandle Scheduler::StartTied(Sequence seq, ObjectId object) {
  return impl_->Start(std::move(seq), {}, object, nullptr);
}
SequenceHandle Scheduler::StartFree(Sequence seq) { return impl_->Start(std::move(seq), {}, {}, nullptr); }

SequenceHandle Scheduler::StartTagged(Sequence seq, const SequenceTag& tag, TagMode mode, ObjectId object) {
  if (!seq) return {};
  const SequenceTag key = tag;  // `tag` may live in a frame that the replace below destroys
  if (mode == TagMode::Ignore) {
    const uint32_t running = impl_->tags.Get(key);
    if (running != kNone) return impl_->HandleOf(running);  // `seq` is destroyed unstarted on return
  } else {
    for (uint32_t running; (running = impl_->tags.Get(key)) != kNone;) impl_->StopIndex(running);
  }
  return impl_->Start(std::move(seq), {}, object, &key);
}

bool Scheduler::IsRunning(SequenceHandle handle) const { return impl_->LiveIndex(handle) != kNone; }
bool Scheduler::IsTagRunning(const SequenceTag& tag) const { return impl_->tags.Get(tag) != kNone; }
SequenceHandle Scheduler::TagHandle(const SequenceTag& tag) const {
  const uint32_t i = impl_->tags.Get(tag);
  return i == kNone ? SequenceHandle{} : impl_->HandleOf(i);
}

void Scheduler::Stop(SequenceHandle handle) {
  const uint32_t i = impl_->LiveIndex(handle);
  if (i != kNone) impl_->StopIndex(i);
}
void Scheduler::StopTag(const SequenceTag& tag) {
  const uint32_t i = impl_->tags.Get(tag);
  if (i != kNone) impl_->StopIndex(i);
}
void Scheduler::StopObject(ObjectId object) {
  if (object) impl_->StopList<&Record::objectPrev, &Record::objectNext>(impl_->objects, object.Key());
}
void Scheduler::StopComponent(ObjectId component) {
  if (component) impl_->StopList<&Record::componentPrev, &Record::componentNext>(impl_->components, component.Key());
}
void Scheduler::StopAll() {
  for (uint32_t i = 0; i < impl_->capacity; ++i) impl_->StopIndex(i);
}

void Scheduler::RunPhysicsPass() { impl_->RunPhase(SequencePhase::Physics); }
void Scheduler::RunFramePass() { impl_->RunFramePass(); }
void Scheduler::RunLatePass() { impl_->RunPhase(SequencePhase::Late); }

size_t Scheduler::RunningCount() const { return impl_->live; }

SequenceHandle Scheduler::CurrentSequence() const {
  return impl_->current == kNone ? SequenceHandle{} : impl_->HandleOf(impl_->current);
}

std::optional<SequencePhase> Scheduler::ActivePass() const { return impl_->pass; }

SchedulerStats Scheduler::Stats() const {
  return {impl_->live, impl_->capacity, impl_->gameTimers.entries.size(), impl_->realTimers.entries.size(),
          impl_->conditions.size()};
}

}  // namespace engine
