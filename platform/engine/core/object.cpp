/*
 * Hands each Object a table slot on construction and takes it back on destruction, raising the
 * slot's generation so that ids held elsewhere stop resolving.
 */
#include "platform/engine/core/object.h"

#include <vector>

namespace engine {
namespace {

using Slot = ObjectTable::Slot;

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
    // push_back may move the array, so the copies Resolve reads are refreshed whenever the table
    // grows.
    slots_ = t.slots.data();
    size_ = t.slots.size();
  }
  t.slots[index].object = object;
  ++t.live;
  return {index, t.slots[index].generation};
}

void ObjectTable::Remove(ObjectId id) {
  Table& t = TheTable();
  Slot& s = t.slots[id.index];
  s.object = nullptr;
  // Generation 0 means no object, so a wrapped counter skips to 1.
  if (++s.generation == 0) s.generation = 1;
  t.free.push_back(id.index);
  --t.live;
}

}  // namespace engine
