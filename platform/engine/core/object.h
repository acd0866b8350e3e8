#pragma once
// Identity and checked references.
//
// Everything a scene can point at (scene objects, components, assets) derives
// from Object and has an ObjectId in the process-wide object table. A Ref<T>
// holds only that id: once the thing is destroyed its slot's generation moves
// on, and the Ref reads as missing instead of dangling. Generations are never
// reset, so a Ref kept from an earlier engine run reads as missing too.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace engine {

struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 = no object

  explicit operator bool() const { return generation != 0; }
  friend bool operator==(ObjectId a, ObjectId b) = default;
  uint64_t Key() const { return (uint64_t(generation) << 32) | index; }
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectId id() const { return id_; }
  // A stable small number per live object (the "identity hash" scenes use as a tag).
  int64_t InstanceId() const { return int64_t(id_.index) | (int64_t(id_.generation) << 24); }

 private:
  ObjectId id_;
};

class ObjectTable {
 public:
  // The live object with this id, or null when it was destroyed (or never
  // was). Inline: every Ref read goes through it, many times a frame.
  static Object* Resolve(ObjectId id) {
    if (id.index == 0 || id.index >= size_) return nullptr;
    const Slot& s = slots_[id.index];
    return s.generation == id.generation ? s.object : nullptr;
  }
  static size_t LiveCount();

  // One entry of the table (kept in object.cpp).
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
  };

 private:
  friend class Object;
  static ObjectId Add(Object* object);
  static void Remove(ObjectId id);
  // The table's slots as Resolve reads them; Add updates both when the table grows.
  static inline const Slot* slots_ = nullptr;
  static inline size_t size_ = 0;
};

// A checked reference. Copyable, comparable, never dangles.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : id_(p ? static_cast<const Object*>(p)->id() : ObjectId{}) {}

  T* get() const { return static_cast<T*>(ObjectTable::Resolve(id_)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool IsSet() const { return bool(id_); }  // set at some point, alive or not
  ObjectId id() const { return id_; }
  void Reset() { id_ = {}; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  ObjectId id_;
};

}  // namespace engine

template <>
struct std::hash<engine::ObjectId> {
  size_t operator()(engine::ObjectId id) const noexcept { return std::hash<uint64_t>()(id.Key()); }
};
