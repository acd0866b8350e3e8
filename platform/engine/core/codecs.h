/*
 * Turns authored JSON into typed C++ values and back, with one Codec specialisation per kind of
 * type, picked at compile time. Read converts a value and returns whether that worked, reporting
 * problems through the ReadContext; Write gives the JSON form. Containers, optionals and records
 * recurse into the codecs of their element types and hand each nested element a context from c.At.
 * Reads of std::vector, std::array, maps and records go on past a bad element, so one pass reports
 * the problems of all of them.
 */
#pragma once
// The codecs of authored field types. Included by authored.h; extend by
// specialising engine::Codec<T> next to a new type.

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/core/asset.h"
#include "platform/engine/core/scene_object.h"

namespace engine {

std::string JsonTypeName(const Json& j);
// Reads a number, or (from text) parses one; fails on anything else.
bool ReadNumber(const Json& j, double& out, const ReadContext& c);
// A number that a float holds: beyond about 3.4e38 it would turn into
// infinity, so it is refused as out of range.
bool ReadFloat(const Json& j, float& out, const ReadContext& c);

template <>
struct Codec<bool> {
  static bool Read(const Json& j, bool& v, const ReadContext& c);
  static Json Write(bool v, const WriteContext&) { return v; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static bool Read(const Json& j, T& v, const ReadContext& c) {
    if constexpr (std::is_same_v<T, float>) {
      return ReadFloat(j, v, c);
    }
    double d = 0.0;
    if (!ReadNumber(j, d, c)) return false;
    // Integers arrive as a double, which must be whole and fit T: for uint8_t, 255 and 3.0 pass
    // while 256 and 2.5 are refused. v is assigned only after this check, so a refused number
    // leaves it unchanged.
    if constexpr (std::is_integral_v<T>) {
      if (d != std::floor(d) || d < double(std::numeric_limits<T>::min()) || d > double(std::numeric_limits<T>::max())) {
        c.Fail("expected a whole number in range, got " + j.dump());
        return false;
      }
    }
    v = static_cast<T>(d);
    return true;
  }
  static Json Write(T v, const WriteContext&) { return v; }
};

template <>
struct Codec<std::string> {
  static bool Read(const Json& j, std::string& v, const ReadContext& c);
  static Json Write(const std::string& v, const WriteContext&) { return v; }
};

// Raw JSON: for operations that take more than one shape of argument.
template <>
struct Codec<Json> {
  static bool Read(const Json& j, Json& v, const ReadContext&) {
    v = j;
    return true;
  }
  static Json Write(const Json& v, const WriteContext&) { return v; }
};

// Vectors are arrays of 2, 3 or 4 numbers; a shorter array fills the rest with 0.
template <int N>
struct VectorCodec {
  static bool Read(const Json& j, glm::vec<N, float>& v, const ReadContext& c) {
    // The lower bound is 2 for each N, so Vector2 needs exactly 2 numbers while Vector4 takes 2, 3
    // or 4.
    if (!j.is_array() || j.size() < 2 || j.size() > size_t(N)) {
      c.Fail("expected an array of 2 to " + std::to_string(N) + " numbers, got " + JsonTypeName(j));
      return false;
    }
    // Filled on the side and copied to v only once every number was read, so a failure halfway
    // leaves v unchanged. With N = 4, [1, 2] gives (1, 2, 0, 0).
    glm::vec<N, float> out(0.f);
    for (size_t i = 0; i < j.size(); ++i) {
      if (!ReadFloat(j[i], out[int(i)], c.At(i))) return false;
    }
    v = out;
    return true;
  }
  static Json Write(const glm::vec<N, float>& v, const WriteContext&) {
    Json a = Json::array();
    for (int i = 0; i < N; ++i) a.push_back(v[i]);
    return a;
  }
};
template <>
struct Codec<Vector2> : VectorCodec<2> {};
template <>
struct Codec<Vector3> : VectorCodec<3> {};
template <>
struct Codec<Vector4> : VectorCodec<4> {};

// Rotations are authored as Euler angles in degrees.
template <>
struct Codec<Quaternion> {
  static bool Read(const Json& j, Quaternion& q, const ReadContext& c);
  static Json Write(const Quaternion& q, const WriteContext& w);
};

// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct Codec<Color> {
  static bool Read(const Json& j, Color& v, const ReadContext& c);
  static Json Write(const Color& v, const WriteContext&) { return Json::array({v.r, v.g, v.b, v.a}); }
};

// An enumerator's value is taken to be the index of its name in Names(), so the enumerators must
// count up from 0 without gaps, in the order of that list. Reordering only one of the two changes
// what existing authored names mean.
template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E> && EnumNames<E>::declared>> {
  static bool Read(const Json& j, E& v, const ReadContext& c) {
    const auto& names = EnumNames<E>::Names();
    if (j.is_string()) {
      for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == j.get_ref<const std::string&>()) {
          v = static_cast<E>(i);
          return true;
        }
      c.Fail("unknown value " + j.dump() + " (one of: " + Join(names) + ")");
      return false;
    }
    // A whole number is accepted as the enumerator's value if it indexes the list: with three
    // names, 0 to 2 pass, 3 and -1 fail. The range is checked before the cast so that no unnamed
    // value reaches v.
    if (j.is_number_integer() && j.get<int64_t>() >= 0 && j.get<int64_t>() < int64_t(names.size())) {
      v = static_cast<E>(j.get<int64_t>());
      return true;
    }
    c.Fail("expected one of: " + Join(names) + ", got " + j.dump());
    return false;
  }
  static Json Write(E v, const WriteContext&) {
    const auto& names = EnumNames<E>::Names();
    const size_t i = static_cast<size_t>(v);
    // A value past the end of the list has no name, so its number is written rather than indexing
    // out of bounds.
    return i < names.size() ? Json(names[i]) : Json(int64_t(i));
  }
  static std::string Join(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static bool Read(const Json& j, std::vector<T>& v, const ReadContext& c) {
    if (!j.is_array()) {
      c.Fail("expected an array, got " + JsonTypeName(j));
      return false;
    }
    std::vector<T> out(j.size());
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
      // Read into a separate item because std::vector<bool> has no bool& to its elements that
      // Codec<bool>::Read could fill.
      T item{};
      if (Codec<T>::Read(j[i], item, c.At(i)))
        out[i] = std::move(item);
      else
        ok = false;
    }
    // All or nothing: one bad element leaves v as it was, and a clean read replaces the old
    // content instead of appending to it.
    if (ok) v = std::move(out);
    return ok;
  }
  static Json Write(const std::vector<T>& v, const WriteContext& w) {
    Json a = Json::array();
    for (const auto& item : v) a.push_back(Codec<T>::Write(item, w));
    return a;
  }
};

template <class T, size_t N>
struct Codec<std::array<T, N>> {
  static bool Read(const Json& j, std::array<T, N>& v, const ReadContext& c) {
    if (!j.is_array() || j.size() != N) {
      c.Fail("expected an array of " + std::to_string(N) + ", got " + j.dump().substr(0, 60));
      return false;
    }
    bool ok = true;
    // Read stands left of && so that it runs for each element even after an earlier one failed.
    // Elements are read straight into v, so after a failure v can hold a mix of new and old
    // values, unlike with std::vector.
    for (size_t i = 0; i < N; ++i) ok = Codec<T>::Read(j[i], v[i], c.At(i)) && ok;
    return ok;
  }
  static Json Write(const std::array<T, N>& v, const WriteContext& w) {
    Json a = Json::array();
    for (const auto& item : v) a.push_back(Codec<T>::Write(item, w));
    return a;
  }
};

// Objects keyed by text: {"name": value, ...}.
template <class T>
struct Codec<std::map<std::string, T>> {
  static bool Read(const Json& j, std::map<std::string, T>& v, const ReadContext& c) {
    if (!j.is_object()) {
      c.Fail("expected an object, got " + JsonTypeName(j));
      return false;
    }
    std::map<std::string, T> out;
    bool ok = true;
    for (const auto& [key, value] : j.items()) {
      T item{};
      if (Codec<T>::Read(value, item, c.At(key)))
        out.emplace(key, std::move(item));
      else
        ok = false;
    }
    // The object read replaces the whole map: entries that v held before and the JSON does not
    // name are gone. After a failure v is untouched.
    if (ok) v = std::move(out);
    return ok;
  }
  static Json Write(const std::map<std::string, T>& v, const WriteContext& w) {
    Json o = Json::object();
    for (const auto& [key, item] : v) o[key] = Codec<T>::Write(item, w);
    return o;
  }
};

template <class T>
struct Codec<std::optional<T>> {
  static bool Read(const Json& j, std::optional<T>& v, const ReadContext& c) {
    // Null is a valid value here and means empty. Write gives null for an empty optional, so that
    // state survives a round trip.
    if (j.is_null()) {
      v.reset();
      return true;
    }
    T item{};
    if (!Codec<T>::Read(j, item, c)) return false;
    v = std::move(item);
    return true;
  }
  static Json Write(const std::optional<T>& v, const WriteContext& w) { return v ? Codec<T>::Write(*v, w) : Json(); }
};

// Structs with a field list, whose keys must match a field name exactly. A field that the JSON
// leaves out keeps the value v came in with, so defaults have to be in v before the call. Fields
// are read in place, so v may be partly updated when the result is false.
template <class T>
struct Codec<T, std::enable_if_t<IsRecord<T>::value>> {
  static bool Read(const Json& j, T& v, const ReadContext& c) {
    if (!j.is_object()) {
      c.Fail("expected an object, got " + JsonTypeName(j));
      return false;
    }
    bool ok = true;
    const auto& fields = RecordFields<T>();
    for (const auto& [key, value] : j.items()) {
      const RecordField<T>* f = nullptr;
      for (const auto& candidate : fields)
        if (candidate.name == key) f = &candidate;
      // An unknown key fails the read, so a misspelt field name cannot pass unnoticed, but the
      // loop carries on to check the remaining keys.
      if (!f) {
        c.At(key).Fail("unknown field '" + key + "'");
        ok = false;
        continue;
      }
      ok = f->read(value, v, c.At(key)) && ok;
    }
    return ok;
  }
  static Json Write(const T& v, const WriteContext& w) {
    Json o = Json::object();
    for (const auto& f : RecordFields<T>()) o[f.name] = f.write(v, w);
    return o;
  }
};

// References: objects and components by object path, assets by resource name.
// Internal form {"$object": key} names a live object (used when copying).
Object* ReadObjectKey(const Json& j, const ReadContext& c);
SceneObject* ReadObjectPath(const Json& j, const ReadContext& c);
Asset* ReadAssetName(const Json& j, const ReadContext& c);
std::string ComponentTypeName(const std::type_info& type);

template <class T>
struct Codec<Ref<T>> {
  static bool Read(const Json& j, Ref<T>& v, const ReadContext& c) {
    if (j.is_null()) {
      v.Reset();
      return true;
    }
    // Tested before the branches on T, so the live-object form works for each kind of reference,
    // assets included.
    if (j.is_object() && j.contains("$object")) {
      Object* o = ReadObjectKey(j, c);
      T* t = dynamic_cast<T*>(o);
      // If the key names a SceneObject while T is a component type, that object's T is taken. When
      // nothing fits, t stays null and the reference becomes null, still with a true result.
      if (o && !t) {
        if constexpr (std::is_base_of_v<Component, T>)
          if (auto* so = dynamic_cast<SceneObject*>(o)) t = so->GetComponent<T>();
      }
      v = t;
      return true;
    }
    if constexpr (std::is_base_of_v<Asset, T>) {
      Asset* a = ReadAssetName(j, c);
      if (!a) return false;
      T* t = dynamic_cast<T*>(a);
      if (!t) {
        c.Fail("resource " + j.dump() + " is not of the expected kind");
        return false;
      }
      v = t;
      return true;
    } else {
      SceneObject* o = ReadObjectPath(j, c);
      if (!o) return false;
      // A reference to SceneObject takes the object at the path itself; for other types the path
      // names the object that must carry a T.
      if constexpr (std::is_same_v<T, SceneObject>) {
        v = o;
      } else {
        T* t = o->GetComponent<T>();
        if (!t) {
          c.Fail("object " + j.dump() + " has no " + ComponentTypeName(typeid(T)));
          return false;
        }
        v = t;
      }
      return true;
    }
  }
  // The context decides how a live target is written, which lets a copy use paths where another
  // writer uses something else. A null target becomes null, which Read turns back into an empty
  // reference.
  static Json Write(const Ref<T>& v, const WriteContext& w) {
    T* t = v.get();
    return t ? w.RefToJson(t) : Json();
  }
};

}  // namespace engine
