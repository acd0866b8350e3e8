/*
 * Turns a C++ value type into a ValueShape: one callable for a readable name and one for a JSON
 * Schema. ShapeOf picks a ShapeTraits specialisation at compile time, and a type that matches none
 * falls to the primary template, which asks its Codec. Lists, arrays and optionals take the shape
 * of their element and wrap it, so nested types are built up by recursion. Enums, records,
 * references and owned elements work out their text and schema when the callables run, not when
 * the shape is fetched.
 */
#pragma once
// The shape of authored values: a readable type name for the component
// reference and a JSON Schema of the file form, both from the C++ type. A
// codec may give its own with `static ValueShape Shape()`; a type without one
// reads as its C++ name and accepts anything in the schema.

#include <array>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace engine {

// A declaration is enough here, as the specialisation at the end of the file just names the type.
template <class T>
class Owned;

std::string ReadableTypeName(const std::type_info& type);  // the C++ name without namespaces
// The object schema of an element or component of any registered type that `is` accepts:
// {"type": one of their names, "fields": that type's fields}.
Json TypedObjectSchema(const std::function<bool(const Object&)>& is);
// A registered type's name, or its C++ name when it is not registered.
std::string RegisteredOrReadableName(const std::type_info& type);

template <class V>
struct ShapeTraits {
  static ValueShape Get() {
    // The test is made at compile time, so a Codec without Shape() still compiles; its shape then
    // carries an empty schema callable.
    if constexpr (requires { Codec<V>::Shape(); }) {
      return Codec<V>::Shape();
    } else {
      return {[] { return ReadableTypeName(typeid(V)); }, nullptr};
    }
  }
};

template <class V>
ValueShape ShapeOf() {
  return ShapeTraits<V>::Get();
}

inline ValueShape SimpleShape(std::string name, Json schema) {
  // Both values are captured by copy, so the shape stays valid after the arguments are gone.
  return {[name] { return name; }, [schema] { return schema; }};
}

template <>
struct ShapeTraits<bool> {
  static ValueShape Get() { return SimpleShape("bool", {{"type", "boolean"}}); }
};
template <>
struct ShapeTraits<std::string> {
  static ValueShape Get() { return SimpleShape("string", {{"type", "string"}}); }
};
template <>
struct ShapeTraits<Json> {
  static ValueShape Get() { return SimpleShape("any JSON value", Json::object()); }
};
template <>
struct ShapeTraits<Vector2> {
  static ValueShape Get() {
    return SimpleShape("Vector2", {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 2}, {"maxItems", 2}});
  }
};
template <>
struct ShapeTraits<Vector3> {
  static ValueShape Get() {
    // The third number is optional: [1, 2] and [1, 2, 3] both pass, [1] does not.
    return SimpleShape("Vector3", {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 2}, {"maxItems", 3}});
  }
};
template <>
struct ShapeTraits<Vector4> {
  static ValueShape Get() {
    return SimpleShape("Vector4", {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 2}, {"maxItems", 4}});
  }
};
template <>
struct ShapeTraits<Quaternion> {
  static ValueShape Get() {
    return SimpleShape("rotation (Euler degrees)",
                       {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 2}, {"maxItems", 3}});
  }
};
template <>
struct ShapeTraits<Color> {
  static ValueShape Get() {
    // Either three or four numbers, or # with exactly six or eight hex digits: "#ff8800" and
    // "#ff8800cc" pass, "#f80" does not.
    return SimpleShape("Color", {{"anyOf",
                                  {{{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 4}},
                                   {{"type", "string"}, {"pattern", "^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"}}}}});
  }
};

// bool counts as arithmetic in C++, so it is kept out here and keeps its own shape above.
template <class T>
  requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
struct ShapeTraits<T> {
  static ValueShape Get() {
    if constexpr (std::is_integral_v<T>)
      return SimpleShape("int", {{"type", "integer"}});
    else
      return SimpleShape("float", {{"type", "number"}});
  }
};

// An enum without declared names does not match and goes through the primary template.
template <class E>
  requires(std::is_enum_v<E> && EnumNames<E>::declared)
struct ShapeTraits<E> {
  static ValueShape Get() {
    return {[] {
              std::string s = "one of";
              for (const auto& n : EnumNames<E>::Names()) s += " " + n;
              return s;
            },
            [] {
              const auto& names = EnumNames<E>::Names();
              // A value may be a name or its index: with three names, the integers 0 to 2 pass.
              // The cast comes before the subtraction so that an empty list gives -1 instead of
              // wrapping round.
              return Json{{"anyOf",
                           {{{"enum", names}},
                            {{"type", "integer"}, {"minimum", 0}, {"maximum", int64_t(names.size()) - 1}}}}};
            }};
  }
};

template <class T>
struct ShapeTraits<std::vector<T>> {
  static ValueShape Get() {
    const ValueShape item = ShapeOf<T>();
    // The element's shape is copied into both callables, which outlive this call. Nesting reads
    // naturally: a vector of vectors of float is "list of list of float".
    return {[item] { return "list of " + item.Name(); },
            [item] { return Json{{"type", "array"}, {"items", item.Schema()}}; }};
  }
};

template <class T, size_t N>
struct ShapeTraits<std::array<T, N>> {
  static ValueShape Get() {
    const ValueShape item = ShapeOf<T>();
    // The length is fixed by equal bounds: an array of 3 floats reads "3 of float" and takes
    // exactly three items.
    return {[item] { return std::to_string(N) + " of " + item.Name(); },
            [item] { return Json{{"type", "array"}, {"items", item.Schema()}, {"minItems", N}, {"maxItems", N}}; }};
  }
};

template <class T>
struct ShapeTraits<std::optional<T>> {
  static ValueShape Get() {
    const ValueShape item = ShapeOf<T>();
    return {[item] { return item.Name() + " or null"; },
            [item] { return Json{{"anyOf", {item.Schema(), {{"type", "null"}}}}}; }};
  }
};

template <class T>
  requires(IsRecord<T>::value)
struct ShapeTraits<T> {
  static ValueShape Get() {
    return {[] { return "record " + ReadableTypeName(typeid(T)); },
            [] {
              Json properties = Json::object();
              // Nested records are expanded in place. No field is listed as required, so each may
              // be left out, while an unknown or misspelt name is rejected.
              for (const auto& f : RecordFields<T>()) properties[f.name] = f.shape().Schema();
              return Json{{"type", "object"}, {"properties", properties}, {"additionalProperties", false}};
            }};
  }
};

template <class T>
struct ShapeTraits<Ref<T>> {
  static ValueShape Get() {
    return {[] {
              // The branch is chosen at compile time: the scene object itself, then assets, which
              // are found by name, then the rest, which are found through an object's path.
              if constexpr (std::is_same_v<T, SceneObject>) return std::string("object path");
              else if constexpr (std::is_base_of_v<Asset, T>) return "resource name (" + RegisteredOrReadableName(typeid(T)) + ")";
              else return "object path (with " + RegisteredOrReadableName(typeid(T)) + ")";
            },
            [] { return Json{{"type", {"string", "null"}}}; }};
  }
};

template <class T>
struct ShapeTraits<Owned<T>> {
  static ValueShape Get() {
    return {[] { return "element (" + RegisteredOrReadableName(typeid(T)) + ")"; },
            [] {
              // The cast accepts T and whatever derives from it, so the schema covers each
              // registered subtype. Null stands for no element.
              Json any = TypedObjectSchema([](const Object& o) { return dynamic_cast<const T*>(&o) != nullptr; });
              return Json{{"anyOf", {any, {{"type", "null"}}}}};
            }};
  }
};

}  // namespace engine
