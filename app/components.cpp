#include "app/components.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "app/header_docs.h"
#include "platform/engine/core/authored.h"
#include "platform/framework/options.h"

namespace app {
namespace {

using engine::ComponentType;

// Types the game ships: those registered by tests stay out of the reference.
std::vector<const ComponentType*> Shipped() {
  std::vector<const ComponentType*> out;
  for (const ComponentType* t : engine::TypeRegistry::All())
    if (t->registered && !t->sourceFile.starts_with("tests/")) out.push_back(t);
  std::sort(out.begin(), out.end(), [](const auto* a, const auto* b) { return a->name < b->name; });
  return out;
}

// "engine: presentation", "framework", "game: minigames" from where the type registers.
std::string Area(const ComponentType& t) {
  const std::string& f = t.sourceFile;
  auto part = [&](size_t from) {
    const size_t slash = f.find('/', from);
    return slash == std::string::npos ? std::string() : f.substr(from, slash - from);
  };
  if (f.starts_with("platform/engine/")) return "engine: " + part(16);
  if (f.starts_with("platform/input/")) return "input";
  if (f.starts_with("platform/framework/")) return "framework";
  if (f.starts_with("src/")) {
    const std::string sub = part(4);
    return sub.empty() ? std::string("game") : "game: " + sub;
  }
  return "other";
}

int AreaOrder(const std::string& area) {
  if (area.starts_with("engine")) return 0;
  if (area == "input") return 1;
  if (area == "framework") return 2;
  if (area.starts_with("game")) return 3;
  return 4;
}

const char* KindName(engine::AuthoredKind kind) {
  switch (kind) {
    case engine::AuthoredKind::Component: return "component";
    case engine::AuthoredKind::Asset: return "asset";
    case engine::AuthoredKind::Element: return "element";
  }
  return "?";
}

std::string HeaderOf(const std::string& source) {
  const size_t dot = source.rfind('.');
  return (dot == std::string::npos ? source : source.substr(0, dot)) + ".h";
}

// The header comment for a class (member empty) or its field, or "".
std::string Doc(const ComponentType& owner, const std::string& member) {
  const std::string header = HeaderOf(owner.sourceFile);
  const std::string cls = owner.cppType ? engine::ReadableTypeName(*owner.cppType) : owner.name;
  const char* inHeader = nullptr;
  for (const HeaderDoc* d = kHeaderDocs; d->header; ++d) {
    if (d->member != member || d->header != header) continue;
    if (d->cls == cls || d->cls == owner.name) return d->text;
    if (!member.empty() && !inHeader) inHeader = d->text;  // a record or base class of the same header
  }
  return inHeader ? inHeader : "";
}

const ComponentType& OwnerOf(const ComponentType& t, const engine::FieldInfo& f) {
  if (f.owner.empty() || f.owner == t.name) return t;
  const ComponentType* o = engine::TypeRegistry::Find(f.owner);
  return o ? *o : t;
}

std::string Compact(const nlohmann::json& v) {
  std::string s = v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return s.size() > 60 ? s.substr(0, 57) + "..." : s;
}

struct FieldRow {
  std::string name, type, value, doc;
};

std::vector<FieldRow> Fields(const ComponentType& t) {
  std::unique_ptr<engine::Object> sample = t.create ? t.create() : nullptr;
  const engine::WriteContext plain;
  std::vector<FieldRow> rows;
  for (const engine::FieldInfo& f : t.fields) {
    FieldRow r{f.name, f.shape.Name(), sample && f.write ? Compact(f.write(*sample, plain)) : "", Doc(OwnerOf(t, f), f.name)};
    rows.push_back(std::move(r));
  }
  return rows;
}

std::string Signature(const engine::OperationInfo& op) {
  std::string s = op.name + "(";
  for (size_t i = 0; i < op.args.size(); ++i) s += (i ? ", " : "") + op.args[i].Name();
  return s + ")";
}

std::string NeedText(const engine::Need& n) {
  std::string what = engine::NeedKindName(n.kind);
  if (n.id >= 0) what += " " + std::to_string(n.id);
  else if (!n.name.empty()) what += " \"" + n.name + "\"";
  else if (!n.field.empty()) what += " named by field `" + n.field + "`";
  std::string s = fmt::format("{} {}", engine::NeedAccessName(n.access), what);
  if (!n.note.empty()) s += ": " + n.note;
  return s;
}

std::string Escape(std::string s) {
  std::string out;
  for (const char ch : s) out += ch == '|' ? std::string("\\|") : std::string(1, ch);
  return out;
}

}  // namespace

std::string ComponentList() {
  std::map<std::pair<int, std::string>, std::vector<const ComponentType*>> byArea;
  for (const ComponentType* t : Shipped()) byArea[{AreaOrder(Area(*t)), Area(*t)}].push_back(t);
  std::string s;
  for (const auto& [area, types] : byArea) {
    s += area.second + ":\n";
    for (const ComponentType* t : types) {
      const std::string doc = Doc(*t, "");
      s += fmt::format("  {:<32} {:<9} {}\n", t->name, KindName(t->kind), doc);
    }
  }
  return s;
}

std::string ComponentDetail(const ComponentType& t) {
  std::string s = fmt::format("{} ({}, {}; {})\n", t.name, KindName(t.kind), Area(t), t.sourceFile);
  if (const std::string doc = Doc(t, ""); !doc.empty()) s += "  " + doc + "\n";
  s += "fields:\n";
  if (t.fields.empty()) s += "  (none)\n";
  for (const FieldRow& r : Fields(t))
    s += fmt::format("  {} : {} = {}{}\n", r.name, r.type, r.value, r.doc.empty() ? "" : "  // " + r.doc);
  if (!t.operations.empty()) {
    s += "operations:\n";
    for (const auto& op : t.operations) s += "  " + Signature(op) + "\n";
  }
  if (!t.state.empty()) {
    s += "run-time state (in reports):\n";
    for (const auto& st : t.state) s += "  " + st.name + "\n";
  }
  if (!t.needs.empty()) {
    s += "uses:\n";
    for (const auto& n : t.needs) s += "  " + NeedText(n) + "\n";
  }
  return s;
}

std::string ComponentsMarkdown() {
  std::string s =
      "# Component reference\n\n"
      "Generated from the registry: do not edit. Rebuild it with\n"
      "`cmake --build --preset default --target components-doc` (a test fails while\n"
      "it is out of date). The same text, type by type, is `vellquarin components TYPE`.\n"
      "Field descriptions are the comments in each type's header; defaults are the\n"
      "values a type has before authoring.\n";
  std::map<std::pair<int, std::string>, std::vector<const ComponentType*>> byArea;
  for (const ComponentType* t : Shipped()) byArea[{AreaOrder(Area(*t)), Area(*t)}].push_back(t);
  for (const auto& [area, types] : byArea) {
    s += "\n## " + area.second + "\n";
    for (const ComponentType* t : types) {
      s += fmt::format("\n### {}\n\n", t->name);
      if (const std::string doc = Doc(*t, ""); !doc.empty()) s += doc + "\n\n";
      s += fmt::format("{} in `{}`.\n", KindName(t->kind), t->sourceFile);
      const auto rows = Fields(*t);
      if (!rows.empty()) {
        s += "\n| field | type | default | description |\n|---|---|---|---|\n";
        for (const FieldRow& r : rows)
          s += fmt::format("| `{}` | {} | `{}` | {} |\n", r.name, Escape(r.type), Escape(r.value), Escape(r.doc));
      }
      if (!t->operations.empty()) {
        s += "\nOperations:";
        for (size_t i = 0; i < t->operations.size(); ++i)
          s += (i ? ", `" : " `") + Signature(t->operations[i]) + "`";
        s += ".\n";
      }
      if (!t->state.empty()) {
        s += "\nRun-time state (in reports):";
        for (size_t i = 0; i < t->state.size(); ++i) s += (i ? ", `" : " `") + t->state[i].name + "`";
        s += ".\n";
      }
      if (!t->needs.empty()) {
        s += "\nUses:\n\n";
        for (const auto& n : t->needs) s += "- " + NeedText(n) + "\n";
      }
    }
  }
  return s;
}

namespace {

using Json = nlohmann::json;

Json Ref(const std::string& def) { return {{"$ref", "#/$defs/" + def}}; }
Json ArrayOf(Json items) { return {{"type", "array"}, {"items", std::move(items)}}; }

// {"type": name, <extra keys>, "fields": that type's fields}, for the types of one kind.
Json TypedSchema(engine::AuthoredKind kind, Json extraProperties, Json required) {
  Json names = Json::array(), cases = Json::array();
  for (const ComponentType* t : Shipped()) {
    if (t->kind != kind || !t->create) continue;
    names.push_back(t->name);
    cases.push_back({{"if", {{"properties", {{"type", {{"const", t->name}}}}}}},
                     {"then", {{"properties", {{"fields", Ref("fields/" + t->name)}}}}}});
  }
  Json properties = std::move(extraProperties);
  properties["type"] = {{"enum", names}};
  properties["fields"] = {{"type", "object"}};
  return {{"type", "object"},          {"required", std::move(required)}, {"properties", std::move(properties)},
          {"additionalProperties", false}, {"allOf", std::move(cases)}};
}

Json VariablesSchema() {
  return ArrayOf({{"type", "object"},
                  {"required", {"id", "type"}},
                  {"properties",
                   {{"id", {{"type", "integer"}, {"minimum", 0}}},
                    {"label", {{"type", "string"}}},
                    {"type", {{"type", "string"}}},
                    {"value", Json::object()},
                    {"translations", Json::object()}}},
                  {"additionalProperties", false}});
}

Json BindingsSchema() {
  const Json inputs = ArrayOf({{"type", "string"}});
  const Json axis = {{"type", "object"},
                     {"properties",
                      {{"positive", inputs},
                       {"negative", inputs},
                       {"gamepad", {{"type", {"string", "null"}}}},
                       {"rate", {{"type", "number"}}},
                       {"deadZone", {{"type", "number"}}}}},
                     {"additionalProperties", false}};
  auto section = [&](const char* buttons) {
    return Json{{"type", "object"},
                {"properties",
                 {{buttons, {{"type", "object"}, {"additionalProperties", inputs}}},
                  {"axes", {{"type", "object"}, {"additionalProperties", axis}}},
                  {"comment", Json::object()}}},
                {"additionalProperties", false}};
  };
  return {{"type", "object"},
          {"properties", {{"player", section("actions")}, {"engine", section("buttons")}, {"comment", Json::object()}}},
          {"additionalProperties", false}};
}

}  // namespace

Json FileSchema() {
  Json defs = Json::object();
  Json fields = Json::object();
  for (const ComponentType* t : Shipped()) {
    Json properties = Json::object();
    for (const engine::FieldInfo& f : t->fields) {
      Json schema = f.shape.Schema();
      if (const std::string doc = Doc(OwnerOf(*t, f), f.name); !doc.empty()) schema["description"] = doc;
      properties[f.name] = std::move(schema);
    }
    fields[t->name] = {{"type", "object"}, {"properties", std::move(properties)}, {"additionalProperties", false}};
  }
  defs["fields"] = std::move(fields);
  const Json vector = {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 2}, {"maxItems", 3}};
  defs["component"] = TypedSchema(engine::AuthoredKind::Component, {{"enabled", {{"type", "boolean"}}}}, {"type"});
  defs["asset"] = TypedSchema(engine::AuthoredKind::Asset, {{"name", {{"type", "string"}}}}, {"type", "name"});
  defs["object"] = {{"type", "object"},
                    {"properties",
                     {{"name", {{"type", "string"}}},
                      {"tag", {{"type", "string"}}},
                      {"layer", {{"type", "integer"}, {"minimum", 0}, {"maximum", 31}}},
                      {"active", {{"type", "boolean"}}},
                      {"position", vector},
                      {"rotation", vector},
                      {"scale", vector},
                      {"components", ArrayOf(Ref("component"))},
                      {"children", ArrayOf(Ref("object"))},
                      {"template", {{"type", "string"}}},
                      {"comment", Json::object()}}},
                    {"additionalProperties", false}};
  defs["templates"] = {{"type", "object"}, {"additionalProperties", {{"anyOf", {Ref("object"), {{"type", "string"}}}}}}};
  defs["assets"] = ArrayOf(Ref("asset"));
  defs["variables"] = VariablesSchema();
  defs["speech"] = ArrayOf(engine::ShapeOf<framework::SpeechLine>().Schema());
  defs["settings"] = engine::ShapeOf<framework::Settings>().Schema();
  defs["bindingsFile"] = BindingsSchema();
  defs["sceneFile"] = {{"type", "object"},
                       {"properties",
                        {{"scene", {{"type", "string"}}},
                         {"locals", Ref("variables")},
                         {"templates", Ref("templates")},
                         {"assets", Ref("assets")},
                         {"objects", ArrayOf(Ref("object"))},
                         {"speech", Ref("speech")},
                         {"comment", Json::object()}}},
                       {"additionalProperties", false}};
  defs["gameFile"] = {{"type", "object"},
                      {"required", {"scenes"}},
                      {"properties",
                       {{"name", {{"type", "string"}}},
                        {"scenes", ArrayOf({{"type", "string"}})},
                        {"startScene", {{"type", "string"}}},
                        {"globals", Ref("variables")},
                        {"templates", Ref("templates")},
                        {"assets", Ref("assets")},
                        {"bindings", {{"anyOf", {{{"type", "string"}}, Ref("bindingsFile")}}}},
                        {"languages", ArrayOf({{"type", "string"}})},
                        {"settings", Ref("settings")},
                        {"speech", Ref("speech")},
                        {"comment", Json::object()}}},
                      {"additionalProperties", false}};
  defs["templateFile"] = Ref("object");
  // Which file is which, by its keys: a game file lists scenes, bindings have a
  // player or engine section, a scene file has objects or a scene name; anything else is a template.
  auto has = [](std::initializer_list<const char*> keys) {
    Json any = Json::array();
    for (const char* k : keys) any.push_back({{"required", {k}}});
    return Json{{"anyOf", any}};
  };
  return {{"$schema", "https://json-schema.org/draft/2020-12/schema"},
          {"title", "Vellquarin game, scene, template and bindings files"},
          {"$defs", std::move(defs)},
          {"if", has({"scenes"})},
          {"then", Ref("gameFile")},
          {"else",
           {{"if", has({"player", "engine"})},
            {"then", Ref("bindingsFile")},
            {"else", {{"if", has({"objects", "scene", "locals"})}, {"then", Ref("sceneFile")}, {"else", Ref("templateFile")}}}}}};
}

}  // namespace app
