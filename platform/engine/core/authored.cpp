/*
 * Moves authored JSON into typed objects and back by way of a process-wide table of registered
 * types. Registration stores a factory and a fill function, and the type's field list is built
 * when the type is first looked up. ReadElement finds the type by name, creates the object and
 * runs the reader of each field given; WriteElement walks the same list in the other direction,
 * and TypedObjectSchema describes the creatable types as JSON Schema. Value readers answer true or
 * false and report through ReadContext, whose JSON pointer says where the trouble is.
 */
#include "platform/engine/core/authored.h"

#include <algorithm>
#include <cxxabi.h>
#include <cstdlib>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_object.h"

namespace engine {

// ---------------------------------------------------------------- contexts

const char* NeedKindName(NeedKind kind) {
  // There is no default label, so a compiler that checks enum switches can point out a kind added
  // without a name. The "?" below answers for values outside the enum.
  switch (kind) {
    case NeedKind::GlobalVariable: return "global variable";
    case NeedKind::LocalVariable: return "local variable";
    case NeedKind::ObjectName: return "scene object";
    case NeedKind::Tag: return "tag";
    case NeedKind::Template: return "template";
    case NeedKind::Menu: return "menu";
    case NeedKind::Scene: return "scene";
    case NeedKind::ActionList: return "action list";
  }
  return "?";
}

const char* NeedAccessName(NeedAccess access) {
  switch (access) {
    case NeedAccess::Reads: return "reads";
    case NeedAccess::Writes: return "writes";
    case NeedAccess::Needs: return "needs";
  }
  return "?";
}

namespace {

// Escapes a key for use in a JSON pointer, where "/" separates tokens: "a/b~c" becomes "a~1b~0c".
// Going character by character keeps the "~" it adds from being escaped again.
std::string EscapePointerToken(std::string_view key) {
  std::string out;
  for (char ch : key) {
    if (ch == '~')
      out += "~0";
    else if (ch == '/')
      out += "~1";
    else
      out += ch;
  }
  return out;
}

}  // namespace

// Collects where the reader stands. An explicit object path wins over one worked out from the
// object, and the document root, whose pointer is empty, is shown as "/".
Diagnostic ReadContext::Here(std::string_view what) const {
  Diagnostic d;
  d.file = file.empty() ? std::string("<data>") : file;
  d.place = pointer.empty() ? std::string("/") : pointer;
  d.object = objectPath.empty() && object ? object->Path() : objectPath;
  d.component = component;
  d.field = field;
  d.message = std::string(what);
  return d;
}

// Only reports: with a diagnostics list the message is gathered, without one it is logged. Callers
// must still return their own failure.
void ReadContext::Fail(std::string_view what) const {
  if (diagnostics)
    diagnostics->Add(Here(what));
  else
    Log::Error(Here(what).Text());
}

// Works on a copy, so the caller's context keeps its own place. Only the pointer grows; the
// component and field names carry over unchanged.
ReadContext ReadContext::At(std::string_view key) const {
  ReadContext c = *this;
  c.pointer += "/" + EscapePointerToken(key);
  return c;
}

ReadContext ReadContext::At(size_t index) const {
  ReadContext c = *this;
  c.pointer += "/" + std::to_string(index);
  return c;
}

// Writes the target as its numeric key, which ReadObjectKey takes apart again; a null target
// becomes JSON null.
Json WriteContext::RefToJson(const Object* target) const {
  if (!target) return nullptr;
  return Json{{"$object", target->id().Key()}};
}

// ------------------------------------------------------------------ codecs

std::string JsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a bool";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    case Json::value_t::binary: return "binary data";
    case Json::value_t::discarded: return "nothing";
    // Stands for the signed, unsigned and floating kinds, which the JSON library keeps apart.
    default: return "a number";
  }
}

bool ReadNumber(const Json& j, double& out, const ReadContext& c) {
  if (j.is_number()) {
    out = j.get<double>();
    return true;
  }
  // Numbers written as strings are accepted only when the context says the values come from text.
  if (c.fromText && j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    // All three tests are needed: strtod reads the front of "12px" and stops, accepts "inf" and
    // "nan", and leaves `end` at the start for an empty string, which would pass the length test.
    if (!s.empty() && end == s.c_str() + s.size() && std::isfinite(d)) {
      out = d;
      return true;
    }
  }
  // A string is quoted in full, while other values are named by kind, which keeps a large array or
  // object out of the message.
  c.Fail("expected a number, got " + (j.is_string() ? j.dump() : JsonTypeName(j)));
  return false;
}

bool ReadFloat(const Json& j, float& out, const ReadContext& c) {
  double d = 0.0;
  if (!ReadNumber(j, d, c)) return false;
  // Compared as a double before narrowing, since converting a value beyond float's range is
  // undefined. 1e39 is refused here, and `out` keeps its old value.
  if (std::abs(d) > double(std::numeric_limits<float>::max())) {
    c.Fail("out of range for a float: " + j.dump());
    return false;
  }
  out = float(d);
  return true;
}

bool Codec<bool>::Read(const Json& j, bool& v, const ReadContext& c) {
  if (j.is_boolean()) {
    v = j.get<bool>();
    return true;
  }
  if (c.fromText && j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    // The comma expression stores the value and then returns true for success, so "false" below
    // also returns true.
    if (s == "true" || s == "1") return v = true, true;
    if (s == "false" || s == "0") return v = false, true;
  }
  c.Fail("expected true or false, got " + (j.is_string() ? j.dump() : JsonTypeName(j)));
  return false;
}

// Does no conversion, even for values that come from text: the number 5 is refused, not turned
// into "5".
bool Codec<std::string>::Read(const Json& j, std::string& v, const ReadContext& c) {
  if (j.is_string()) {
    v = j.get<std::string>();
    return true;
  }
  c.Fail("expected a string, got " + JsonTypeName(j));
  return false;
}

// Rotations are authored as three Euler angles. They are read into a local first, so a failed read
// leaves `q` as it was.
bool Codec<Quaternion>::Read(const Json& j, Quaternion& q, const ReadContext& c) {
  Vector3 euler{0.f};
  if (!Codec<Vector3>::Read(j, euler, c)) return false;
  q = QuaternionFromEuler(euler);
  return true;
}

// Several sets of angles can describe one rotation, so the angles written may differ from those
// once read.
Json Codec<Quaternion>::Write(const Quaternion& q, const WriteContext& w) {
  return Codec<Vector3>::Write(EulerFromQuaternion(q), w);
}

bool Codec<Color>::Read(const Json& j, Color& v, const ReadContext& c) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    // The length and each digit are checked before conversion, because strtol would quietly stop
    // at a bad character. The cast matters too: isxdigit is undefined for negative char values.
    const bool shapeOk = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                         std::all_of(s.begin() + 1, s.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
    if (!shapeOk) {
      c.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + j.dump());
      return false;
    }
    // Takes the two digits at the given offset, past the "#". "#ff8000" gives 1, 128 / 255 = about
    // 0.502 and 0, with alpha 1.
    auto byte = [&](size_t at) { return float(std::strtol(s.substr(at, 2).c_str(), nullptr, 16)) / 255.f; };
    v = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.f};
    return true;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) {
    c.Fail("expected a colour [r, g, b] or [r, g, b, a], got " + JsonTypeName(j));
    return false;
  }
  // Alpha starts at 1, which is what a three-part colour keeps. Array parts are not limited to
  // 0..1, and `v` is set only once each part has been read.
  float parts[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < j.size(); ++i)
    if (!ReadFloat(j[i], parts[i], c.At(i))) return false;
  v = {parts[0], parts[1], parts[2], parts[3]};
  return true;
}

// Splits a comma-separated list: "Red, Green" gives "Red" and "Green". Blanks are dropped wherever
// they stand, and a trailing comma adds no empty name.
std::vector<std::string> SplitEnumNames(std::string_view list) {
  std::vector<std::string> names;
  std::string current;
  for (char ch : list) {
    if (ch == ',') {
      names.push_back(current);
      current.clear();
    } else if (ch != ' ' && ch != '\n' && ch != '\t') {
      current += ch;
    }
  }
  if (!current.empty()) names.push_back(current);
  return names;
}

// Expects an object that has "$object", since indexing a constant JSON value by a missing key is
// undefined. A key that is not an unsigned number gives null without a report.
Object* ReadObjectKey(const Json& j, const ReadContext&) {
  const Json& key = j["$object"];
  if (!key.is_number_unsigned()) return nullptr;
  const uint64_t k = key.get<uint64_t>();
  // The low half of the key comes first and the high half second: 0x0000000200000005 resolves {5,
  // 2}.
  return ObjectTable::Resolve({uint32_t(k & 0xffffffffu), uint32_t(k >> 32)});
}

// Null is refused here like any other value that is not a string, so a caller that allows null
// must handle it before calling. Without a resolver no path resolves.
SceneObject* ReadObjectPath(const Json& j, const ReadContext& c) {
  if (!j.is_string()) {
    c.Fail("expected an object path (a string) or null, got " + JsonTypeName(j));
    return nullptr;
  }
  SceneObject* o = c.resolver ? c.resolver->ResolveObject(j.get_ref<const std::string&>()) : nullptr;
  if (!o) c.Fail("reference " + j.dump() + " does not resolve to an object");
  return o;
}

Asset* ReadAssetName(const Json& j, const ReadContext& c) {
  if (!j.is_string()) {
    c.Fail("expected a resource name (a string) or null, got " + JsonTypeName(j));
    return nullptr;
  }
  Asset* a = c.resolver ? c.resolver->ResolveAsset(j.get_ref<const std::string&>()) : nullptr;
  if (!a) c.Fail("reference " + j.dump() + " does not resolve to a resource");
  return a;
}

// ------------------------------------------------------------- registry

namespace {

// `filling` is set while the fill function runs and `filled` once it is done; Filled needs both to
// tell a nested lookup from a finished type.
struct Pending {
  TypeRegistry::Registrar fill;
  bool filling = false;
  bool filled = false;
};

// The maps hold indexes into `types` and `pending`, so entries must not be removed or reordered.
// Types are held by pointer, which keeps the addresses that Find gives out valid while the vectors
// grow.
struct RegistryState {
  std::vector<std::unique_ptr<ComponentType>> types;
  std::vector<Pending> pending;  // parallel to types
  std::map<std::string, size_t, std::less<>> byName;
  std::map<const std::type_info*, size_t> byType;
  std::vector<std::unique_ptr<ComponentType>> unregistered;
};

// Built on the first call, so registrations run by static initialisers work in whatever order the
// translation units start.
RegistryState& Registry() {
  static RegistryState state;
  return state;
}

// Fills a type's fields on first use, so that a base registered in another
// translation unit is complete before a derived type copies it.
const ComponentType* Filled(size_t index) {
  RegistryState& r = Registry();
  Pending& p = r.pending[index];
  // A lookup of the same type from inside its own fill gets the partly filled type instead of
  // recursing without end. A fill function must not register types, as growing `pending` would
  // leave `p` dangling.
  if (!p.filled && !p.filling) {
    p.filling = true;
    p.fill(*r.types[index]);
    p.filled = true;
    p.filling = false;
  }
  return r.types[index].get();
}

}  // namespace

bool TypeRegistry::Add(std::string name, const std::type_info& type, AuthoredKind kind,
                       std::function<std::unique_ptr<Object>()> create, uint32_t hooks, Registrar fill,
                       std::string_view sourceFile) {
  RegistryState& r = Registry();
  // A second type under one name would leave authored files ambiguous, so the process stops
  // instead of picking one.
  if (r.byName.count(name)) {
    std::fprintf(stderr, "type '%s' is registered twice\n", name.c_str());
    std::abort();
  }
  auto t = std::make_unique<ComponentType>();
  t->name = name;
  t->cppType = &type;
  t->kind = kind;
  t->create = std::move(create);
  t->hooks = hooks;
  // From the source root on: the build may name sources by absolute path.
  for (const char* root : {"/platform/", "/src/", "/app/", "/tests/"})
    if (const size_t at = sourceFile.rfind(root); at != std::string_view::npos && t->sourceFile.empty())
      t->sourceFile = std::string(sourceFile.substr(at + 1));
  // No root matched, so the path stays as given. With a match, "/build/platform/engine/a.cpp" has
  // become "platform/engine/a.cpp".
  if (t->sourceFile.empty()) t->sourceFile = std::string(sourceFile);
  // The index is the size before the push, so `types` and `pending` must both grow by one here.
  r.byName[name] = r.types.size();
  r.byType[&type] = r.types.size();
  r.types.push_back(std::move(t));
  r.pending.push_back({std::move(fill)});
  return true;
}

const ComponentType* TypeRegistry::Find(std::string_view name) {
  RegistryState& r = Registry();
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : Filled(it->second);
}

// Tries the address first, then equality, then the unregistered types, which have no fill function
// and are returned as they are.
const ComponentType* TypeRegistry::Find(const std::type_info& type) {
  RegistryState& r = Registry();
  auto it = r.byType.find(&type);
  if (it != r.byType.end()) return Filled(it->second);
  // type_info objects may be duplicated across shared objects; compare by value too.
  for (size_t i = 0; i < r.types.size(); ++i)
    if (*r.types[i]->cppType == type) return Filled(i);
  for (const auto& u : r.unregistered)
    if (*u->cppType == type) return u.get();
  return nullptr;
}

// Fills each registered type on the way; unregistered ones are left out.
std::vector<const ComponentType*> TypeRegistry::All() {
  std::vector<const ComponentType*> out;
  for (size_t i = 0; i < Registry().types.size(); ++i) out.push_back(Filled(i));
  return out;
}

// Adds a new entry on each call without looking for an earlier one, so a caller should try Find
// first. The name is the raw type name, and the reference stays valid as the list grows.
const ComponentType& TypeRegistry::MakeUnregistered(const std::type_info& type, uint32_t hooks) {
  auto t = std::make_unique<ComponentType>();
  t->name = type.name();
  t->cppType = &type;
  t->hooks = hooks;
  t->registered = false;
  Registry().unregistered.push_back(std::move(t));
  return *Registry().unregistered.back();
}

std::string ComponentTypeName(const std::type_info& type) {
  const ComponentType* t = TypeRegistry::Find(type);
  return t ? t->name : std::string("the expected component");
}

const FieldInfo* ComponentType::FindField(std::string_view field) const {
  for (const auto& f : fields)
    if (f.name == field) return &f;
  return nullptr;
}

// An exact match on name and argument count wins; otherwise the last operation of that name is
// returned. That lets InvokeOperation tell a wrong argument count from an unknown operation.
const OperationInfo* ComponentType::FindOperation(std::string_view operation, size_t arity) const {
  const OperationInfo* any = nullptr;
  for (const auto& op : operations) {
    if (op.name != operation) continue;
    if (op.arity == arity) return &op;
    any = &op;
  }
  return any;
}

bool ComponentType::HasOperation(std::string_view operation) const {
  return std::any_of(operations.begin(), operations.end(), [&](const OperationInfo& op) { return op.name == operation; });
}

std::unique_ptr<Object> ReadElement(const Json& j, const std::type_info&, const ReadContext& c) {
  if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
    c.Fail(R"(expected an element {"type": name, "fields": {...}})");
    return nullptr;
  }
  ReadContext ec = c;
  const std::string name = j["type"].get<std::string>();
  const ComponentType* type = TypeRegistry::Find(name);
  // The name must belong to an element that can be created; a registered type of another kind is
  // reported as unknown too.
  if (!type || type->kind != AuthoredKind::Element || !type->create) {
    c.At("type").Fail("unknown type '" + name + "'");
    return nullptr;
  }
  // Stray keys are reported but do not by themselves make the result null.
  for (const auto& [key, value] : j.items())
    if (key != "type" && key != "fields") c.At(key).Fail("unknown key '" + key + "' (fields go under \"fields\")");
  std::unique_ptr<Object> made = type->create();
  bool ok = true;
  if (j.contains("fields")) {
    const Json& fields = j["fields"];
    if (!fields.is_object()) {
      c.At("fields").Fail("expected an object of fields");
      return nullptr;
    }
    // Carries on after a bad field, so one pass reports the trouble in each of them.
    for (const auto& [key, value] : fields.items()) {
      ReadContext fc = c.At("fields").At(key);
      fc.field = key;
      const FieldInfo* f = type->FindField(key);
      if (!f) {
        fc.Fail("unknown field '" + key + "' of " + name);
        ok = false;
        continue;
      }
      // The read stands left of && so that it still runs after an earlier field has failed.
      ok = f->read(value, *made, fc) && ok;
    }
  }
  // An object with a failed field is destroyed here, not handed out half read.
  return ok ? std::move(made) : nullptr;
}

Json WriteElement(const Object& element, const WriteContext& w) {
  // typeid on a reference to a polymorphic object gives its actual class, so the derived type's
  // fields are written.
  const ComponentType* type = TypeRegistry::Find(typeid(element));
  if (!type) return nullptr;
  Json fields = Json::object();
  for (const FieldInfo& f : type->fields) fields[f.name] = f.write(element, w);
  return Json{{"type", type->name}, {"fields", std::move(fields)}};
}

bool InvokeOperation(Object& target, const ComponentType& type, std::string_view operation, std::span<const Json> args,
                     const ReadContext& ctx) {
  const OperationInfo* op = type.FindOperation(operation, args.size());
  if (!op) {
    ctx.Fail(fmt::format("{} has no operation '{}'", type.name, operation));
    return false;
  }
  // FindOperation may return an operation with another argument count, so the count is checked
  // before the call.
  if (op->arity != args.size()) {
    ctx.Fail(fmt::format("{}.{} takes {} argument(s), got {}", type.name, operation, op->arity, args.size()));
    return false;
  }
  return op->invoke(target, args, ctx);
}

}  // namespace engine

// ------------------------------------------------------------- value shapes

namespace engine {

// Without a schema function the answer is an empty object, which in JSON Schema accepts any value.
Json ValueShape::Schema() const { return schema ? schema() : Json::object(); }

// Falls back to the raw name when demangling fails. Names with template arguments keep their
// namespaces, because the last "::" may lie inside the brackets: cutting
// "std::vector<engine::Color>" there would leave "Color>".
std::string ReadableTypeName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  // The demangler allocates its result with malloc, so it is freed once copied; free accepts null
  // after a failure.
  std::free(demangled);
  // Drop namespaces outside template arguments: "engine::AnimationCurve" -> "AnimationCurve".
  if (name.find('<') == std::string::npos)
    if (const size_t at = name.rfind("::"); at != std::string::npos) name = name.substr(at + 2);
  return name;
}

std::string RegisteredOrReadableName(const std::type_info& type) {
  const ComponentType* t = TypeRegistry::Find(type);
  return t ? t->name : ReadableTypeName(type);
}

Json TypedObjectSchema(const std::function<bool(const Object&)>& is) {
  Json names = Json::array(), cases = Json::array();
  for (const ComponentType* t : TypeRegistry::All()) {
    if (t->kind == AuthoredKind::Asset || !t->create) continue;
    // The test needs a live object, so a sample of each creatable type is made and thrown away;
    // constructors therefore run whenever a schema is built.
    const std::unique_ptr<Object> sample = t->create();
    if (!is(*sample)) continue;
    names.push_back(t->name);
    // Ties "fields" to the type named beside it. The reference resolves only if the enclosing
    // schema defines "$defs/fields" with an entry for that name.
    cases.push_back({{"if", {{"properties", {{"type", {{"const", t->name}}}}}}},
                     {"then", {{"properties", {{"fields", {{"$ref", "#/$defs/fields/" + t->name}}}}}}}});
  }
  Json schema = {{"type", "object"},
                 {"required", {"type"}},
                 {"properties", {{"type", {{"enum", names}}}, {"fields", {{"type", "object"}}}}}};
  // JSON Schema requires "allOf" to be a non-empty array, so it is left out when no type matched.
  if (!cases.empty()) schema["allOf"] = cases;
  return schema;
}

}  // namespace engine
