#pragma once
// The registry of authored types (components and assets): names, fields,
// operations and which tick phases a type declares. Fields and operations are
// added with TypeBuilder (authored.h); this header stays light so scene
// objects can name types without pulling in the codecs.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"

namespace engine {

using Json = nlohmann::json;
struct ReadContext;
class WriteContext;

enum HookBits : uint32_t {
  kHookTick = 1u << 0,
  kHookLateTick = 1u << 1,
  kHookPhysicsTick = 1u << 2,
};

// What an authored value is, for the component reference and the schema
// (made from the value's C++ type when it registers; asked for only once
// every type has registered, since they may name other types).
struct ValueShape {
  std::function<std::string()> name;  // "float", "Vector3", "list of string", "reference to SpriteRenderer", ...
  std::function<Json()> schema;       // a JSON Schema of its authored form; null: anything

  std::string Name() const { return name ? name() : std::string("value"); }
  Json Schema() const;  // {} (anything) when there is none
};

struct FieldInfo {
  std::string name;
  std::function<bool(const Json&, Object&, const ReadContext&)> read;
  std::function<Json(const Object&, const WriteContext&)> write;
  ValueShape shape;
  std::string owner;  // the registered type that declares it (differs for inherited fields)
};

struct OperationInfo {
  std::string name;
  size_t arity = 0;
  std::function<bool(Object&, std::span<const Json>, const ReadContext&)> invoke;
  std::vector<ValueShape> args;
};

// Read-only run-time state a type shows in reports (a score, a mode).
struct StateInfo {
  std::string name;
  std::function<Json(const Object&)> read;
};

// A story variable, scene object, tag, template or menu a type uses without
// it being one of its fields' references: declared in the registration so the
// reference shows it and `check` can find it missing.
enum class NeedKind { GlobalVariable, LocalVariable, ObjectName, Tag, Template, Menu, Scene, ActionList };
enum class NeedAccess { Reads, Writes, Needs };
struct Need {
  NeedKind kind = NeedKind::GlobalVariable;
  NeedAccess access = NeedAccess::Needs;
  int id = -1;        // variables named by id
  std::string name;   // objects, tags, templates, menus, scenes and lists named by text
  std::string field;  // or: the id or name is the value of this field
  std::string note;   // what for
};
const char* NeedKindName(NeedKind kind);      // "global variable", "scene object", ...
const char* NeedAccessName(NeedAccess access);  // "reads", "writes", "needs"

// Components go on scene objects, assets are named resources, elements are
// authored parts owned by another value (actions of a list, state behaviours).
enum class AuthoredKind { Component, Asset, Element };

// One registered type: a component or an asset kind.
struct ComponentType {
  std::string name;
  const std::type_info* cppType = nullptr;
  AuthoredKind kind = AuthoredKind::Component;
  std::function<std::unique_ptr<Object>()> create;  // null for abstract types
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  uint32_t hooks = 0;
  bool registered = true;  // false: made on the fly for an unregistered class
  std::string sourceFile;  // where it registers, from the source root ("src/components/fades.cpp")
  std::vector<StateInfo> state;
  std::vector<Need> needs;

  const FieldInfo* FindField(std::string_view field) const;
  // The operation with that name taking `arity` arguments (or, failing that, any arity).
  const OperationInfo* FindOperation(std::string_view operation, size_t arity) const;
  bool HasOperation(std::string_view operation) const;
};

template <class C>
uint32_t HooksOf() {
  uint32_t h = 0;
  if constexpr (std::is_base_of_v<Component, C>) {
    if constexpr (!std::is_same_v<decltype(&C::OnTick), void (Component::*)()>) h |= kHookTick;
    if constexpr (!std::is_same_v<decltype(&C::OnLateTick), void (Component::*)()>) h |= kHookLateTick;
    if constexpr (!std::is_same_v<decltype(&C::OnPhysicsTick), void (Component::*)()>) h |= kHookPhysicsTick;
  }
  return h;
}

class TypeRegistry {
 public:
  using Registrar = std::function<void(ComponentType&)>;

  // Called from static initialisers (VQ_COMPONENT / VQ_ASSET).
  static bool Add(std::string name, const std::type_info& type, AuthoredKind kind,
                  std::function<std::unique_ptr<Object>()> create, uint32_t hooks, Registrar fill,
                  std::string_view sourceFile = {});

  static const ComponentType* Find(std::string_view name);
  static const ComponentType* Find(const std::type_info& type);
  // The registered type of C, or one made on the fly for a class that is not registered.
  template <class C>
  static const ComponentType& For() {
    if (const ComponentType* t = Find(typeid(C))) return *t;
    return MakeUnregistered(typeid(C), HooksOf<C>());
  }
  static std::vector<const ComponentType*> All();

 private:
  static const ComponentType& MakeUnregistered(const std::type_info& type, uint32_t hooks);
};


}  // namespace engine
