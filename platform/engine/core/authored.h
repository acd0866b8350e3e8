#pragma once
// Authored data: the one registration of authored types, their fields and the
// operations scenes may bind.
//
// Every component (and asset) type registers once, next to its class:
//
//   VQ_COMPONENT(IntID) {
//     t.Field("_id", &IntID::_id);
//   }
//
// The registered name is the key in scene files; each field is read and
// written by a Codec<T> chosen from its C++ type, so one declaration serves
// scene files, validation, cloning and by-name calls. Nested records and
// enumerations declare themselves with VQ_RECORD and VQ_ENUM in their header.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/core/component.h"
#include "platform/engine/core/diagnostics.h"
#include "platform/engine/core/math.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/registry.h"

namespace engine {

using Json = nlohmann::json;
class Asset;
class SceneObject;

// ---------------------------------------------------------------- contexts

// Resolves the references met while reading a file.
class Resolver {
 public:
  virtual ~Resolver() = default;
  // An object of the tree being read, by its path from the top of that tree.
  virtual SceneObject* ResolveObject(std::string_view path) const = 0;
  // An asset by its resource name.
  virtual Asset* ResolveAsset(std::string_view name) const = 0;
};

// Where a value is being read (for error messages) and how to resolve it.
struct ReadContext {
  std::string file;        // the file being read
  std::string pointer;     // JSON pointer of the value being read
  std::string objectPath;  // the object being built
  // ... or the object itself, named by its path only when an error is described
  // (used when objectPath is empty, so building a tree never computes paths).
  const SceneObject* object = nullptr;
  std::string component;   // the component (or asset) type
  std::string field;       // the field
  std::string directory;   // the game's folder: files named in fields are relative to it (empty: none may be named)
  const Resolver* resolver = nullptr;
  // Values come as text (input scripts): numbers and bools are parsed from strings.
  bool fromText = false;
  Diagnostics* diagnostics = nullptr;  // where problems go; the log when null

  ReadContext() = default;
  // Reading `file` from its top, problems into `out`.
  ReadContext(std::string file, Diagnostics& out, std::string pointer = {})
      : file(std::move(file)), pointer(std::move(pointer)), diagnostics(&out) {}

  // Records one problem naming the file, the place, the object, the component and the field.
  void Fail(std::string_view what) const;
  // A copy that reads one level deeper (".../key").
  ReadContext At(std::string_view key) const;
  ReadContext At(size_t index) const;
  Diagnostic Here(std::string_view what) const;  // the problem Fail records
};

// How references are written when a live object is copied.
class WriteContext {
 public:
  virtual ~WriteContext() = default;
  virtual Json RefToJson(const Object* target) const;  // default: {"$object": key}
};

// ------------------------------------------------------------------ codecs

template <class T, class Enable = void>
struct Codec;
// The reference name and schema of a value type (value_shape.h).
template <class V>
ValueShape ShapeOf();  // static bool Read(const Json&, T&, const ReadContext&); static Json Write(const T&, const WriteContext&);

template <class T>
concept Readable = requires(const Json& j, T& v, const ReadContext& c) { Codec<T>::Read(j, v, c); };

// Enumerations: VQ_ENUM(Type, First, Second, ...) with values 0, 1, ... in that order.
template <class E>
struct EnumNames {
  static constexpr bool declared = false;
};
std::vector<std::string> SplitEnumNames(std::string_view list);

#define VQ_ENUM(Type, ...)                                                   \
  template <>                                                                \
  struct engine::EnumNames<Type> {                                           \
    static constexpr bool declared = true;                                   \
    static const std::vector<std::string>& Names() {                         \
      static const std::vector<std::string> names = engine::SplitEnumNames(#__VA_ARGS__); \
      return names;                                                          \
    }                                                                        \
  }

// Nested records: VQ_RECORD(Type) in the header, VQ_RECORD_FIELDS(Type) { r.Field(...); } in the source.
template <class T>
struct RecordField {
  std::string name;
  std::function<bool(const Json&, T&, const ReadContext&)> read;
  std::function<Json(const T&, const WriteContext&)> write;
  std::function<ValueShape()> shape;
};

template <class T>
class RecordBuilder {
 public:
  template <class V>
  RecordBuilder& Field(std::string name, V T::*member) {
    fields.push_back({std::move(name),
                      [member](const Json& j, T& r, const ReadContext& c) { return Codec<V>::Read(j, r.*member, c); },
                      [member](const T& r, const WriteContext& w) { return Codec<V>::Write(r.*member, w); },
                      [] { return ShapeOf<V>(); }});
    return *this;
  }
  std::vector<RecordField<T>> fields;
};

template <class T>
struct IsRecord : std::false_type {};
template <class T>
void RegisterRecord(RecordBuilder<T>&);

template <class T>
const std::vector<RecordField<T>>& RecordFields() {
  static const std::vector<RecordField<T>> fields = [] {
    RecordBuilder<T> b;
    RegisterRecord<T>(b);
    return std::move(b.fields);
  }();
  return fields;
}

#define VQ_RECORD(Type)                                 \
  template <>                                           \
  struct engine::IsRecord<Type> : std::true_type {};    \
  template <>                                           \
  void engine::RegisterRecord<Type>(engine::RecordBuilder<Type>&)

#define VQ_RECORD_FIELDS(Type) \
  template <>                  \
  void engine::RegisterRecord<Type>(engine::RecordBuilder<Type> & r)

// ------------------------------------------------------------- registry

template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& type) : type_(type) {}

  template <class V, class Owner>
  TypeBuilder& Field(std::string name, V Owner::*member) {
    static_assert(std::is_base_of_v<Owner, C>);
    type_.fields.push_back(
        {std::move(name),
         [member](const Json& j, Object& o, const ReadContext& c) {
           return Codec<V>::Read(j, static_cast<C&>(o).*member, c);
         },
         [member](const Object& o, const WriteContext& w) { return Codec<V>::Write(static_cast<const C&>(o).*member, w); },
         ShapeOf<V>(), type_.name});
    return *this;
  }

  // An authored value behind a getter and a setter (clamped, or kept
  // elsewhere): read through the setter, written from the getter.
  template <class Get, class Set>
  TypeBuilder& Property(std::string name, Get get, Set set) {
    using V = std::decay_t<std::invoke_result_t<Get, const C&>>;
    type_.fields.push_back({std::move(name),
                            [set](const Json& j, Object& o, const ReadContext& c) {
                              V value{};
                              if (!Codec<V>::Read(j, value, c)) return false;
                              std::invoke(set, static_cast<C&>(o), value);
                              return true;
                            },
                            [get](const Object& o, const WriteContext& w) {
                              return Codec<V>::Write(std::invoke(get, static_cast<const C&>(o)), w);
                            },
                            ShapeOf<V>(), type_.name});
    return *this;
  }

  // Read-only run-time state for reports: a const member function's result.
  template <class R, class Owner>
  TypeBuilder& State(std::string name, R (Owner::*getter)() const) {
    static_assert(std::is_base_of_v<Owner, C>);
    type_.state.push_back({std::move(name), [getter](const Object& o) {
                             return Codec<std::decay_t<R>>::Write((static_cast<const C&>(o).*getter)(), WriteContext());
                           }});
    return *this;
  }

  // What the type uses beyond its fields' references (see Need).
  TypeBuilder& Reads(Need need, std::string note = {}) { return Uses(std::move(need), NeedAccess::Reads, std::move(note)); }
  TypeBuilder& Writes(Need need, std::string note = {}) { return Uses(std::move(need), NeedAccess::Writes, std::move(note)); }
  TypeBuilder& Needs(Need need, std::string note = {}) { return Uses(std::move(need), NeedAccess::Needs, std::move(note)); }

  // Member functions, const or not.
  template <class R, class Owner, class... A>
  TypeBuilder& Operation(std::string name, R (Owner::*fn)(A...)) {
    return Add<A...>(std::move(name), [fn](C& c, A... a) { (c.*fn)(std::forward<A>(a)...); });
  }
  template <class R, class Owner, class... A>
  TypeBuilder& Operation(std::string name, R (Owner::*fn)(A...) const) {
    return Add<A...>(std::move(name), [fn](C& c, A... a) { (c.*fn)(std::forward<A>(a)...); });
  }
  // A free function or lambda taking the component first: for default arguments.
  template <class... A>
  TypeBuilder& OperationFn(std::string name, void (*fn)(C&, A...)) {
    return Add<A...>(std::move(name), [fn](C& c, A... a) { fn(c, std::forward<A>(a)...); });
  }

  // Copies the fields and operations of a registered base type.
  template <class Base>
  TypeBuilder& Inherit();

 private:
  TypeBuilder& Uses(Need need, NeedAccess access, std::string note) {
    need.access = access;
    need.note = std::move(note);
    type_.needs.push_back(std::move(need));
    return *this;
  }
  template <class... A, class F>
  TypeBuilder& Add(std::string name, F call) {
    type_.operations.push_back({std::move(name), sizeof...(A),
                                [call](Object& o, std::span<const Json> args, const ReadContext& c) {
                                  return Invoke<A...>(static_cast<C&>(o), call, args, c, std::index_sequence_for<A...>{});
                                },
                                {ShapeOf<std::decay_t<A>>()...}});
    return *this;
  }
  template <class... A, class F, size_t... I>
  static bool Invoke(C& c, const F& call, [[maybe_unused]] std::span<const Json> args,
                     [[maybe_unused]] const ReadContext& ctx, std::index_sequence<I...>) {
    std::tuple<std::decay_t<A>...> values{};
    bool ok = true;
    ((ok = ok && Codec<std::decay_t<A>>::Read(args[I], std::get<I>(values), ctx.At(I))), ...);
    if (!ok) return false;
    call(c, std::get<I>(values)...);
    return true;
  }

  ComponentType& type_;
};

template <class C>
template <class Base>
TypeBuilder<C>& TypeBuilder<C>::Inherit() {
  static_assert(std::is_base_of_v<Base, C>);
  const ComponentType* base = TypeRegistry::Find(typeid(Base));
  if (!base) return *this;
  type_.fields.insert(type_.fields.begin(), base->fields.begin(), base->fields.end());
  type_.operations.insert(type_.operations.begin(), base->operations.begin(), base->operations.end());
  type_.state.insert(type_.state.begin(), base->state.begin(), base->state.end());
  type_.needs.insert(type_.needs.begin(), base->needs.begin(), base->needs.end());
  return *this;
}

// Needs by kind: a fixed id or name, or the field whose value holds it.
inline Need MakeNeed(NeedKind kind, int id, std::string name, std::string field) {
  Need n;
  n.kind = kind;
  n.id = id;
  n.name = std::move(name);
  n.field = std::move(field);
  return n;
}
inline Need GlobalVariable(int id) { return MakeNeed(NeedKind::GlobalVariable, id, {}, {}); }
inline Need LocalVariable(int id) { return MakeNeed(NeedKind::LocalVariable, id, {}, {}); }
inline Need GlobalVariableIn(std::string field) { return MakeNeed(NeedKind::GlobalVariable, -1, {}, std::move(field)); }
inline Need LocalVariableIn(std::string field) { return MakeNeed(NeedKind::LocalVariable, -1, {}, std::move(field)); }
inline Need Named(NeedKind kind, std::string name) { return MakeNeed(kind, -1, std::move(name), {}); }
inline Need NamedIn(NeedKind kind, std::string field) { return MakeNeed(kind, -1, {}, std::move(field)); }

template <class C>
bool RegisterAuthoredType(const char* name, void (*fill)(TypeBuilder<C>&), const char* sourceFile = "") {
  constexpr AuthoredKind kind = std::is_base_of_v<Component, C> ? AuthoredKind::Component
                                : std::is_base_of_v<Asset, C>   ? AuthoredKind::Asset
                                                                : AuthoredKind::Element;
  std::function<std::unique_ptr<Object>()> create;
  if constexpr (!std::is_abstract_v<C>) create = [] { return std::unique_ptr<Object>(std::make_unique<C>()); };
  return TypeRegistry::Add(name, typeid(C), kind, std::move(create), HooksOf<C>(), [fill](ComponentType& t) {
    TypeBuilder<C> b(t);
    fill(b);
  }, sourceFile);
}

#define VQ_DETAIL_CAT2(a, b) a##b
#define VQ_DETAIL_CAT(a, b) VQ_DETAIL_CAT2(a, b)

// Registers a component or asset type under its C++ name. The block that follows fills `t`.
#define VQ_COMPONENT(Type) VQ_COMPONENT_NAMED(Type, #Type)
#define VQ_COMPONENT_NAMED(Type, Name) VQ_DETAIL_COMPONENT(Type, Name, __COUNTER__)
// `N` is unique within the translation unit (also when sources are batched together).
#define VQ_DETAIL_COMPONENT(Type, Name, N)                                                       \
  static void VQ_DETAIL_CAT(VqFill_, N)(::engine::TypeBuilder<Type> & t);                        \
  [[maybe_unused]] static const bool VQ_DETAIL_CAT(vqRegistered_, N) =                           \
      ::engine::RegisterAuthoredType<Type>(Name, &VQ_DETAIL_CAT(VqFill_, N), __FILE__);          \
  static void VQ_DETAIL_CAT(VqFill_, N)([[maybe_unused]] ::engine::TypeBuilder<Type> & t)
#define VQ_ASSET(Type) VQ_COMPONENT(Type)
#define VQ_ELEMENT(Type) VQ_COMPONENT(Type)

// An authored element of a registered type derived from T, owned by the
// value holding it: {"type": "Name", "fields": {...}} in files.
template <class T>
class Owned {
 public:
  Owned() = default;
  explicit Owned(std::unique_ptr<T> p) : p_(std::move(p)) {}
  T* get() const { return p_.get(); }
  T* operator->() const { return p_.get(); }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return bool(p_); }
  const ComponentType* type() const { return p_ ? TypeRegistry::Find(typeid(*p_)) : nullptr; }

 private:
  std::shared_ptr<T> p_;  // shared so records holding elements stay copyable; treat as owned
};

// Reads an element's fields into a made instance (shared by the Owned codec).
std::unique_ptr<Object> ReadElement(const Json& j, const std::type_info& base, const ReadContext& c);
Json WriteElement(const Object& element, const WriteContext& w);

template <class T>
struct Codec<Owned<T>> {
  static bool Read(const Json& j, Owned<T>& v, const ReadContext& c) {
    if (j.is_null()) {
      v = Owned<T>();
      return true;
    }
    std::unique_ptr<Object> made = ReadElement(j, typeid(T), c);
    if (!made) return false;
    T* t = dynamic_cast<T*>(made.get());
    if (!t) {
      c.Fail("element of type " + j.value("type", std::string("?")) + " is not of the expected kind");
      return false;
    }
    made.release();
    v = Owned<T>(std::unique_ptr<T>(t));
    return true;
  }
  static Json Write(const Owned<T>& v, const WriteContext& w) { return v ? WriteElement(*v, w) : Json(); }
};

// Calls an operation by name on an object of a registered type. Errors go to `ctx`.
bool InvokeOperation(Object& target, const ComponentType& type, std::string_view operation,
                     std::span<const Json> args, const ReadContext& ctx);

}  // namespace engine

#include "platform/engine/core/codecs.h"
#include "platform/engine/core/value_shape.h"
