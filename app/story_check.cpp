/*
 * Checks a loaded game's names and ids against what it declares. The constructor first gathers the
 * declarations from the engine's scenes and assets into sets and id lists; Run then walks the JSON
 * of each scene and template, and each node whose type is registered has its needs looked up in
 * them. A Scope travels down the walk and tells which local variables and which file the findings
 * belong to. Problems end up in the caller's Diagnostics through Fail, and CheckStory turns their
 * count into its result.
 */
#include "app/story_check.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/scene_file.h"
#include "platform/framework/action_list.h"
#include "platform/framework/menus.h"
#include "platform/framework/options.h"
#include "platform/framework/runtime.h"

namespace app {
namespace {

using engine::Json;
using engine::Need;
using engine::NeedKind;

// A JSON pointer's token: "~" and "/" escaped.
std::string Token(const std::string& key) {
  // Each character is replaced on its own, so an escape is never escaped again: "a/b~c" becomes
  // "a~1b~0c".
  std::string out;
  for (const char c : key) out += c == '~' ? std::string("~0") : c == '/' ? std::string("~1") : std::string(1, c);
  return out;
}

// The ids of a "globals" or "locals" section, in list order.
std::vector<int> DeclaredIds(const Json& section) {
  // A section that is not an array gives an empty list, and entries without a whole-number id are
  // passed over. List order is kept because position lookups measure against this list.
  std::vector<int> ids;
  if (!section.is_array()) return ids;
  for (const Json& v : section)
    if (v.is_object() && v.contains("id") && v["id"].is_number_integer()) ids.push_back(v["id"].get<int>());
  return ids;
}

// Keeps a message short: at most 12 ids are written, and with 13 or more the list ends in "...".
std::string IdList(const std::vector<int>& ids) {
  if (ids.empty()) return "none";
  std::string s;
  for (size_t i = 0; i < ids.size() && i < 12; ++i) s += (i ? ", " : "") + std::to_string(ids[i]);
  if (ids.size() > 12) s += ", ...";
  return s;
}

// What one file's components are checked against.
struct Scope {
  std::string file;
  // Points into StoryCheck's locals_ map, whose entries stay at their address while others are
  // added.
  const std::vector<int>* locals = nullptr;  // null: not known here (a game-wide template)
  std::string sceneName;
};

// One pass over one loaded game. It holds references to the runtime and the diagnostics, so both
// must outlive it, and Run relies on the tables the constructor fills.
class StoryCheck {
 public:
  // All tables are complete before the first check, so a reference to a scene, menu or list that
  // comes later in the game still resolves.
  StoryCheck(framework::Runtime& runtime, engine::Diagnostics& out) : runtime_(runtime), out_(out) {
    engine::Engine& e = runtime.engine();
    const Json& root = runtime.game()->root;
    // Decides whether global variables and scene names can be judged at all; without a "scenes"
    // key those lookups are skipped instead of failing.
    isGame_ = root.contains("scenes");
    if (root.contains("globals")) globals_ = DeclaredIds(root["globals"]);
    for (const engine::SceneData& s : e.scenes()) {
      sceneNames_.insert(s.name);
      // A scene without "locals" still gets an entry, an empty list, so a local id used there is
      // reported. A null pointer in Scope means something else: no judgement.
      locals_[s.name] = s.data.contains("locals") ? DeclaredIds(s.data["locals"]) : std::vector<int>();
      if (s.data.contains("objects")) CollectLists(s.data["objects"], "", listObjects_[s.name]);
    }
    for (const auto& [name, asset] : e.assets()) {
      if (const auto* t = dynamic_cast<const engine::Template*>(asset.get())) {
        templates_.insert(name);
        // The template's root is wrapped in a one-element array because CollectLists takes a list
        // of objects. Its paths therefore begin with the root's own name.
        if (t->data.is_object()) CollectLists(Json::array({t->data}), "", templateLists_);
      }
      if (dynamic_cast<const framework::Menu*>(asset.get())) menus_.insert(name);
      if (dynamic_cast<const framework::ActionListAsset*>(asset.get())) listAssets_.insert(name);
    }
  }

  // The names and paths of the objects that hold an action list (a list is run by either).
  static void CollectLists(const Json& objects, const std::string& parent, std::set<std::string>& out) {
    if (!objects.is_array()) return;
    for (const Json& o : objects) {
      if (!o.is_object()) continue;
      // An object without a string name counts as unnamed and still takes part in the path, as an
      // empty step, so its children are reached.
      const std::string name = o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : "";
      const std::string path = parent.empty() ? name : parent + "/" + name;
      if (o.contains("components") && o["components"].is_array())
        for (const Json& c : o["components"])
          if (c.is_object() && c.value("type", "") == "ActionList") {
            // Both forms go into one set. For a list on Door below Room these are "Door" and
            // "Room/Door"; at the top level the two are equal and the set keeps one.
            out.insert(name);
            out.insert(path);
          }
      if (o.contains("children")) CollectLists(o["children"], path, out);
    }
  }

  // Scenes are walked from their root with an empty pointer and path. Templates start from their
  // own pointer and root name, so a finding shows the place within their file, and they carry null
  // locals.
  void Run() {
    engine::Engine& e = runtime_.engine();
    for (const engine::SceneData& s : e.scenes()) Walk(s.data, "", "", {s.file, &locals_[s.name], s.name});
    for (const auto& [name, asset] : e.assets())
      if (const auto* t = dynamic_cast<const engine::Template*>(asset.get()))
        Walk(t->data, t->pointer, TemplateRootName(*t, name), {t->file, nullptr, {}});
  }

 private:
  static std::string TemplateRootName(const engine::Template& t, const std::string& name) {
    return t.data.is_object() && t.data.contains("name") && t.data["name"].is_string() ? t.data["name"].get<std::string>()
                                                                                        : name;
  }

  // Two positions are carried along: the pointer grows with each key or index and locates the JSON
  // value, while the path grows with object names and tells the author which object is meant.
  void Walk(const Json& node, const std::string& pointer, const std::string& path, const Scope& scope) {
    if (node.is_array()) {
      for (size_t i = 0; i < node.size(); ++i) Walk(node[i], pointer + "/" + std::to_string(i), path, scope);
      return;
    }
    if (!node.is_object()) return;
    if (const auto type = node.find("type"); type != node.end() && type->is_string()) {
      // A type string the registry does not know is no problem here; the node's values are still
      // walked. A node without "fields" is checked with an empty object, so defaults stand in for
      // everything.
      if (const engine::ComponentType* t = engine::TypeRegistry::Find(type->get<std::string>()))
        CheckNeeds(*t, node.contains("fields") ? node["fields"] : Json::object(), pointer, path, scope);
    }
    for (const auto& [key, value] : node.items()) {
      const std::string at = pointer + "/" + Token(key);
      if (key == "templates") continue;  // checked once each, from the resources
      // Object lists are handled here because their entries extend the path, which the plain array
      // walk leaves alone. Door as first child of Room, itself first in the scene, gets the
      // pointer "/objects/0/children/0" and the path "Room/Door".
      if ((key == "objects" || key == "children") && value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) {
          const Json& o = value[i];
          std::string name = o.is_object() && o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : "";
          Walk(o, at + "/" + std::to_string(i), path.empty() ? name : path + "/" + name, scope);
        }
        continue;
      }
      // Everything else is followed too, "fields" included, so typed elements nested inside a
      // component's fields are checked under the same object path.
      Walk(value, at, path, scope);
    }
  }

  // The field's authored value, or the type's default when the file leaves it out.
  Json FieldValue(const engine::ComponentType& t, const Json& fields, const std::string& name) {
    if (fields.is_object() && fields.contains(name)) return fields[name];
    // Defaults are written once per type from a sample object and then kept by type name. A type
    // that cannot be created keeps a null entry, so its left-out fields come back as null, which
    // the checks in CheckNeeds pass over.
    auto [it, fresh] = defaults_.try_emplace(t.name);
    if (fresh && t.create) {
      const std::unique_ptr<engine::Object> sample = t.create();
      const engine::WriteContext plain;
      for (const engine::FieldInfo& f : t.fields)
        if (f.write && !f.accessor) it->second[f.name] = f.write(*sample, plain);
    }
    return it->second.contains(name) ? it->second[name] : Json();
  }

  void Fail(const engine::ComponentType& t, const std::string& pointer, const std::string& path, const Scope& scope,
            const std::string& field, std::string message) {
    engine::Diagnostic d;
    d.file = scope.file;
    // With a field the pointer goes on to the value below "fields"; without one it names the node
    // itself, and "/" stands for an empty pointer.
    d.place = field.empty() ? (pointer.empty() ? "/" : pointer) : pointer + "/fields/" + Token(field);
    d.object = path;
    d.component = t.name;
    d.field = field;
    d.message = std::move(message);
    out_.Add(std::move(d));
  }

  void CheckNeeds(const engine::ComponentType& t, const Json& fields, const std::string& pointer,
                  const std::string& path, const Scope& scope) {
    // A need either names a field whose value is to be looked up, or has no field and carries a
    // fixed id or name itself.
    for (const Need& n : t.needs) {
      if (n.field.empty()) {
        // A negative id means the need carries none, and then its name is tried.
        if (n.id >= 0) CheckVariable(t, n.kind, n.id, n.byPosition, pointer, path, scope, {});
        else if (!n.name.empty()) CheckName(t, n.kind, n.name, pointer, path, scope, {});
        continue;
      }
      const Json value = FieldValue(t, fields, n.field);
      // A single value and a list are treated alike. For a list each item is checked alone, but a
      // problem points at the field as a whole. Items of the wrong JSON type are passed over here.
      std::vector<Json> items;
      if (value.is_array()) items.assign(value.begin(), value.end());
      else items.push_back(value);
      for (const Json& item : items) {
        if (n.kind == NeedKind::LogText) {
          if (item.is_string()) CheckLogText(t, item.get<std::string>(), pointer, path, scope, n.field);
        } else if (n.kind == NeedKind::Variable || n.kind == NeedKind::GlobalVariable ||
                   n.kind == NeedKind::LocalVariable) {
          if (!item.is_number_integer()) continue;
          NeedKind kind = n.kind;
          // A plain Variable need gets its scope from a second field of the same component:
          // "Local" selects the scene's variables, any other value the globals. Both this and the
          // position flag go through FieldValue, so a default left out of the file counts as well.
          if (kind == NeedKind::Variable)
            kind = FieldValue(t, fields, n.scopeField) == "Local" ? NeedKind::LocalVariable : NeedKind::GlobalVariable;
          const bool byPosition = n.byPosition || (!n.positionField.empty() && FieldValue(t, fields, n.positionField) == true);
          CheckVariable(t, kind, item.get<int>(), byPosition, pointer, path, scope, n.field);
        } else if (n.kind == NeedKind::SpeechLine) {
          // A negative line id is not looked up.
          if (item.is_number_integer() && item.get<int>() >= 0) CheckLine(t, item.get<int>(), pointer, path, scope, n.field);
        } else if (item.is_string() && !item.get<std::string>().empty()) {
          CheckName(t, n.kind, item.get<std::string>(), pointer, path, scope, n.field);
        }
      }
    }
  }

  void CheckVariable(const engine::ComponentType& t, NeedKind kind, int id, bool byPosition, const std::string& pointer,
                     const std::string& path, const Scope& scope, const std::string& field) {
    const bool global = kind == NeedKind::GlobalVariable;
    if (global && !isGame_) return;      // a lone scene file has no globals to check against
    // This test must come before the lookup below, which dereferences the locals.
    if (!global && !scope.locals) return;  // a game-wide template may be copied into any scene
    const std::vector<int>& ids = global ? globals_ : *scope.locals;
    const std::string owner = global ? std::string("the game") : fmt::format("the scene '{}'", scope.sceneName);
    // By position the value is an index from 0 and the declared ids do not matter: with ids 5, 8
    // and 9 declared, position 2 is found and 3 is reported. By id, 8 is found and 2 is reported.
    if (byPosition) {
      if (id < 0 || id >= int(ids.size()))
        Fail(t, pointer, path, scope, field,
             fmt::format("no {} variable at position {} ({} declares {})", global ? "global" : "local", id, owner,
                         ids.size()));
      return;
    }
    if (std::find(ids.begin(), ids.end(), id) == ids.end())
      Fail(t, pointer, path, scope, field,
           fmt::format("no {} variable {} ({} declares {})", global ? "global" : "local", id, owner, IdList(ids)));
  }

  void CheckLine(const engine::ComponentType& t, int id, const std::string& pointer, const std::string& path,
                 const Scope& scope, const std::string& field) {
    const auto& languages = runtime_.engine().Service<framework::Languages>();
    if (!languages.FindLine(id))
      Fail(t, pointer, path, scope, field, fmt::format("no speech line {} (the game has {} line(s))", id, languages.LineCount()));
  }

  void CheckName(const engine::ComponentType& t, NeedKind kind, const std::string& name, const std::string& pointer,
                 const std::string& path, const Scope& scope, const std::string& field) {
    // Scene, template and menu names share the lookup and message after the switch. Action lists
    // have several sources and their own message, so that case returns by itself.
    const std::set<std::string>* names = nullptr;
    switch (kind) {
      case NeedKind::Scene:
        if (!isGame_) return;  // a lone scene file does not know the game's other scenes
        names = &sceneNames_;
        break;
      case NeedKind::Template: names = &templates_; break;
      case NeedKind::Menu: names = &menus_; break;
      case NeedKind::ActionList: {
        // A list asset, or an object with a list in the scene (any scene, from a template; any copied template).
        if (listAssets_.contains(name) || templateLists_.contains(name)) return;
        // In a scene, a list held by an object must be in that same scene. A template has no scene
        // of its own, so a match in any scene is enough.
        if (scope.locals) {
          if (listObjects_[scope.sceneName].contains(name)) return;
        } else {
          for (const auto& [scene, lists] : listObjects_)
            if (lists.contains(name)) return;
        }
        Fail(t, pointer, path, scope, field,
             fmt::format("no action list named \"{}\" (neither a list asset nor an object with an ActionList{})", name,
                         scope.locals ? " in the scene '" + scope.sceneName + "'" : std::string()));
        return;
      }
      default: return;  // objects and tags may be made or tagged at run time
    }
    if (names->contains(name)) return;
    // The message lists all known names, in the set's sorted order.
    std::string known;
    for (const std::string& n : *names) known += (known.empty() ? "" : ", ") + n;
    Fail(t, pointer, path, scope, field,
         fmt::format("no {} named \"{}\" (the game has: {})", engine::NeedKindName(kind), name,
                     known.empty() ? "none" : known));
  }

  // {global:ID} and {local:ID}, closed, naming declared variables.
  void CheckLogText(const engine::ComponentType& t, const std::string& text, const std::string& pointer,
                    const std::string& path, const Scope& scope, const std::string& field) {
    // Scans from brace to brace. In "Gold {global:3}" the opening brace is at 5 and the closing
    // one at 14, so the token is "global:3", the kind "global" and the id 3; the scan goes on at
    // 15.
    size_t at = 0;
    while ((at = text.find('{', at)) != std::string::npos) {
      const size_t close = text.find('}', at);
      if (close == std::string::npos) {
        // Without a closing brace the rest of the text cannot be split into placeholders, so the
        // scan ends after this one problem.
        Fail(t, pointer, path, scope, field, fmt::format("a placeholder is not closed: \"{}\"", text.substr(at)));
        return;
      }
      const std::string token = text.substr(at + 1, close - at - 1);
      const size_t colon = token.find(':');
      const std::string kind = token.substr(0, colon);
      // Stays -1 when the colon or a usable number is missing, which sends tokens such as
      // "{global}" or "{local:x}" to the unknown-placeholder message.
      int id = -1;
      if (colon != std::string::npos) {
        const std::string digits = token.substr(colon + 1);
        // Up to nine digits are taken, at most 999999999, which fits an int, so stoi cannot throw.
        if (!digits.empty() && digits.size() < 10 && digits.find_first_not_of("0123456789") == std::string::npos)
          id = std::stoi(digits);
      }
      if ((kind != "global" && kind != "local") || id < 0)
        Fail(t, pointer, path, scope, field,
             fmt::format("unknown placeholder \"{{{}}}\" (expected {{global:ID}} or {{local:ID}})", token));
      else
        CheckVariable(t, kind == "global" ? NeedKind::GlobalVariable : NeedKind::LocalVariable, id, false, pointer,
                      path, scope, field);
      at = close + 1;
    }
  }

  framework::Runtime& runtime_;
  engine::Diagnostics& out_;
  bool isGame_ = false;
  std::vector<int> globals_;
  std::map<std::string, std::vector<int>> locals_;
  std::set<std::string> sceneNames_, templates_, menus_, listAssets_, templateLists_;
  std::map<std::string, std::set<std::string>> listObjects_;  // by scene
  std::map<std::string, Json> defaults_;
};

}  // namespace

bool CheckStory(framework::Runtime& runtime, engine::Diagnostics& out) {
  if (!runtime.game()) return true;
  // Diagnostics may already hold problems from earlier steps, so the result compares counts and
  // speaks for this check alone.
  const size_t before = out.size();
  StoryCheck(runtime, out).Run();
  return out.size() == before;
}

}  // namespace app
