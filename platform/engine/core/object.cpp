#include "platform/engine/core/object.h"

#include <vector>

namespace engine {
namespace {

struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};

struct Table {
  std::vector<Slot> slots{Slot{}};  // index 0 is never handed out
  std::vector<uint32_t> free;
  size_t live = 0;
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

Object::Object() : id_(ObjectTable::Add(this)) {}
Object::~Object() { ObjectTable::Remove(id_); }

Object* ObjectTable::Resolve(ObjectId id) {
  const Table& t = TheTable();
  if (id.index == 0 || id.index >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[id.index];
  return s.generation == id.generation ? s.object : nullptr;
}

size_t ObjectTable::LiveCount() { return TheTable().live; }

ObjectId ObjectTable::Add(Object* object) {
  Table& t = TheTable();
  uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back({});
  }
  t.slots[index].object = object;
  ++t.live;
  return {index, t.slots[index].generation};
}

void ObjectTable::Remove(ObjectId id) {
  Table& t = TheTable();
  Slot& s = t.slots[id.index];
  s.object = nullptr;
  if (++s.generation == 0) s.generation = 1;
  t.free.push_back(id.index);
  --t.live;
}

}  // namespace engine
