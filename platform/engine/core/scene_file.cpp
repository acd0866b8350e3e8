/*
 * Turns game, scene and template JSON into engine assets, scenes and object trees, reporting
 * problems to Diagnostics with a file and a place. LoadGame drives it: it reads the documents,
 * registers templates and assets, adds the scenes, then builds the templates and scenes once to
 * check them. TreeBuilder works in two passes: building creates objects and attaches components
 * while queueing their fields, and ReadFields decodes the queue afterwards, so a reference may
 * name an object that comes later. The queue points into the JSON, so a document must stay alive
 * and unmoved until ReadFields has run.
 */
#include "platform/engine/core/scene_file.h"

#include <fstream>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "platform/engine/core/file_read.h"

namespace engine {
namespace {

const std::set<std::string, std::less<>> kObjectKeys = {"name",     "tag",   "layer",      "active",   "position",
                                                        "rotation", "scale", "components", "children", "template"};
const std::set<std::string, std::less<>> kComponentKeys = {"type", "enabled", "fields"};
constexpr int kMaxTemplateDepth = 16;

// Splits on '/' and keeps empty parts: "a/b" gives "a" and "b", "a/" gives "a" and "". An empty
// path gives one empty part, so callers can read parts[0] unchecked. The parts are views into
// `path` and must not outlive it.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string_view::npos ? path.size() : slash;
    parts.push_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

}  // namespace

TreeBuilder::TreeBuilder(std::string file, Diagnostics& out, const Engine* engine)
    : file_(std::move(file)), out_(out), engine_(engine) {}

ReadContext TreeBuilder::Context(const std::string& pointer, const SceneObject* o) const {
  ReadContext c;
  c.file = file_;
  c.pointer = pointer;
  c.object = o;
  // Makes this builder the one that answers references, so reading a field can lead back to
  // ResolveObject and ResolveAsset.
  c.resolver = this;
  c.diagnostics = &out_;
  return c;
}

// Opens a scope of its own for the single root, where BuildRoots puts all its roots in one scope
// so they can find each other by path. ReadFields must follow either call, or the component fields
// stay unread.
SceneObject* TreeBuilder::BuildRoot(const Json& description, const std::string& pointer) {
  scopes_.push_back({});
  SceneObject* root = Build(description, pointer, nullptr, scopes_.size() - 1, 0, 1);
  if (root) roots_.push_back(root);
  return root;
}

void TreeBuilder::BuildRoots(const Json& objects, const std::string& pointer) {
  if (!objects.is_array()) {
    Context(pointer, nullptr).Fail("expected an array of objects, got " + JsonTypeName(objects));
    return;
  }
  scopes_.push_back({});
  const size_t scope = scopes_.size() - 1;
  for (size_t i = 0; i < objects.size(); ++i) {
    SceneObject* root = Build(objects[i], pointer + "/" + std::to_string(i), nullptr, scope, 0, 1);
    if (root) roots_.push_back(root);
  }
}

// Builds one object and, by recursion, its children. A template instance is first built from the
// template's data and then overlaid with the keys given here. `scope` says which roots a path may
// start from, `templates` counts the templates being expanded and `level` the depth in the tree.
// Null means this object could not be made; objects already created stay in objects_.
SceneObject* TreeBuilder::Build(const Json& d, const std::string& pointer, SceneObject* parent, size_t scope,
                                int templates, int level) {
  const ReadContext here = Context(pointer, parent);
  if (!d.is_object()) {
    here.Fail("expected an object description, got " + JsonTypeName(d));
    return nullptr;
  }
  if (level > kMaxTreeDepth) {
    here.Fail(fmt::format("objects nest deeper than {} levels", kMaxTreeDepth));
    return nullptr;
  }
  for (const auto& [key, value] : d.items())
    if (!kObjectKeys.count(key)) here.At(key).Fail("unknown object key '" + key + "'");

  SceneObject* o = nullptr;
  if (d.contains("template")) {
    const Json& name = d["template"];
    const Template* t = name.is_string() && engine_ ? engine_->FindAsset<Template>(name.get<std::string>()) : nullptr;
    if (!t) {
      here.At("template").Fail("no template named " + name.dump());
      return nullptr;
    }
    // A template whose root is itself a template keeps the same `level`, so the tree depth check
    // cannot stop that recursion; this count does. Sixteen nested templates are accepted and the
    // seventeenth is refused.
    if (templates >= kMaxTemplateDepth) {
      here.At("template").Fail("templates nest too deep (a template that contains itself?)");
      return nullptr;
    }
    // The template's own paths start at its root; errors inside it name its file.
    const std::string outerFile = file_;
    file_ = t->file;
    // The new scope keeps paths written in the template inside that instance, so two instances of
    // one template don't find each other's objects. Passing a null parent makes the template's
    // root register as the root of this scope; the real parent is linked below.
    scopes_.push_back({});
    o = Build(t->data, t->pointer, nullptr, scopes_.size() - 1, templates + 1, level);
    file_ = outerFile;
    if (!o) return nullptr;
  } else {
    o = objects_.emplace_back(std::make_unique<SceneObject>()).get();
    o->name = "Object";
  }
  if (parent) {
    o->parent_ = parent;
    parent->children_.push_back(o);
  }

  const ReadContext c = Context(pointer, o);
  if (d.contains("name")) Codec<std::string>::Read(d["name"], o->name, c.At("name"));
  if (d.contains("tag")) Codec<std::string>::Read(d["tag"], o->tag, c.At("tag"));
  if (d.contains("layer")) {
    int layer = 0;
    // Reads into a local first, so a value outside 0 to 31 leaves the object's layer, possibly set
    // by its template, unchanged.
    if (Codec<int>::Read(d["layer"], layer, c.At("layer"))) {
      if (layer < 0 || layer > 31)
        c.At("layer").Fail("layer must be 0 to 31");
      else
        o->layer = layer;
    }
  }
  if (d.contains("active")) Codec<bool>::Read(d["active"], o->activeSelf_, c.At("active"));
  Transform& t = o->transform();
  if (d.contains("position")) Codec<Vector3>::Read(d["position"], t.localPosition, c.At("position"));
  if (d.contains("rotation")) Codec<Quaternion>::Read(d["rotation"], t.localRotation, c.At("rotation"));
  if (d.contains("scale")) Codec<Vector3>::Read(d["scale"], t.localScale, c.At("scale"));

  if (!parent && scope < scopes_.size()) {
    scopes_[scope].roots.push_back(o);
    // The name is recorded separately because an instance can rename the root later. If a
    // template's root is "Enemy" and an instance calls it "Boss", the template's own path
    // "Enemy/Gun" still matches the name kept here, while the enclosing scope records "Boss".
    scopes_[scope].rootNames.push_back(o->name);
  }
  if (d.contains("components") && !d.contains("template")) BuildComponents(d["components"], *o, pointer + "/components", scope);
  if (d.contains("components") && d.contains("template"))
    c.At("components").Fail("a template instance takes no components of its own (add them to the template)");

  if (d.contains("children")) {
    const Json& children = d["children"];
    if (!children.is_array()) {
      c.At("children").Fail("expected an array of objects, got " + JsonTypeName(children));
    } else {
      // Children given on a template instance are added after those from the template, and they
      // belong to the enclosing scope because they are written in that file. A child that fails is
      // reported and its siblings are still built.
      for (size_t i = 0; i < children.size(); ++i)
        Build(children[i], pointer + "/children/" + std::to_string(i), o, scope, templates, level + 1);
    }
  }
  return o;
}

// Attaches the components at once but leaves their fields for ReadFields, when the whole tree
// exists. A bad entry is reported and skipped, so one pass can report several mistakes.
void TreeBuilder::BuildComponents(const Json& list, SceneObject& o, const std::string& pointer, size_t scope) {
  const ReadContext c = Context(pointer, &o);
  if (!list.is_array()) {
    c.Fail("expected an array of components, got " + JsonTypeName(list));
    return;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& d = list[i];
    ReadContext ci = c.At(i);
    if (!d.is_object() || !d.contains("type") || !d["type"].is_string()) {
      ci.Fail("expected a component {\"type\": ..., \"fields\": {...}}");
      continue;
    }
    const std::string typeName = d["type"].get<std::string>();
    ci.component = typeName;
    for (const auto& [key, value] : d.items())
      if (!kComponentKeys.count(key)) ci.At(key).Fail("unknown component key '" + key + "'");
    const ComponentType* type = TypeRegistry::Find(typeName);
    if (!type || type->kind != AuthoredKind::Component || !type->create) {
      ci.At("type").Fail("unknown component type '" + typeName + "'");
      continue;
    }
    if (type->cppType && *type->cppType == typeid(Transform)) {
      ci.At("type").Fail("every object has its Transform already; set position, rotation and scale on the object");
      continue;
    }
    std::unique_ptr<Object> made = type->create();
    // The cast comes before the release, so an object that is not a Component is still freed by
    // `made`. After it, ownership passes to `o` and the raw pointer serves the queue.
    auto* component = dynamic_cast<Component*>(made.get());
    if (!component) continue;
    made.release();
    o.AttachByType(std::unique_ptr<Component>(component), *type);
    if (d.contains("enabled")) Codec<bool>::Read(d["enabled"], component->enabled_, ci.At("enabled"));
    if (d.contains("fields")) {
      if (!d["fields"].is_object())
        ci.At("fields").Fail("expected an object of fields, got " + JsonTypeName(d["fields"]));
      else
        pending_.push_back({component, &d["fields"], ci.At("fields"), scope});
    }
  }
}

// Second pass: decodes the queued fields now that paths can reach the finished tree. It empties
// the queue, so calling it again does nothing until more is built.
void TreeBuilder::ReadFields() {
  for (PendingFields& p : pending_) {
    // ResolveObject takes no scope argument, so it must be set here before a field is read.
    // Without it, a path from a template would be looked up among another file's roots.
    currentScope_ = p.scope;
    const ComponentType& type = p.component->type();
    p.ctx.object = &p.component->object();
    for (const auto& [key, value] : p.fields->items()) {
      ReadContext fc = p.ctx.At(key);
      fc.field = key;
      const FieldInfo* f = type.FindField(key);
      if (!f) {
        fc.Fail("unknown field '" + key + "'");
        continue;
      }
      f->read(value, *p.component, fc);
    }
  }
  pending_.clear();
}

// Walks a path from the roots of the current scope: "Canvas/Score" takes the first root recorded
// as "Canvas", then its first child named "Score". The first match wins when names repeat, and a
// missing step gives null. Roots match by recorded name, children by their present name.
SceneObject* TreeBuilder::ResolveObject(std::string_view path) const {
  if (currentScope_ >= scopes_.size()) return nullptr;
  const Scope& s = scopes_[currentScope_];
  const std::vector<std::string_view> parts = SplitPath(path);
  SceneObject* at = nullptr;
  for (size_t i = 0; i < s.roots.size() && !at; ++i)
    if (s.rootNames[i] == parts[0]) at = s.roots[i];
  for (size_t i = 1; at && i < parts.size(); ++i) {
    SceneObject* next = nullptr;
    for (SceneObject* child : at->children_)
      if (child->name == parts[i]) {
        next = child;
        break;
      }
    at = next;
  }
  return at;
}

Asset* TreeBuilder::ResolveAsset(std::string_view name) const { return engine_ ? engine_->FindAsset(name) : nullptr; }

// ------------------------------------------------------------------- files

namespace {

// Where `text` first opens an array or object deeper than kMaxJsonDepth (a
// byte offset), skipping strings and comments; npos when it never does.
size_t TooDeepAt(std::string_view text) {
  // Counts brackets in a flat loop, before the text is parsed. Exactly kMaxJsonDepth open levels
  // pass; the bracket that opens one more is the offset returned.
  int depth = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '"') {
      // A backslash skips the character after it, so an escaped quote doesn't end the string and
      // brackets inside strings are not counted.
      for (++i; i < n && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const size_t end = text.find("*/", i + 2);
      // Stops on the closing '/', which the loop's own ++i then steps over. An unclosed comment
      // ends the scan and is left for the parser to report.
      i = end == std::string_view::npos ? n : end + 1;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::string_view::npos;
}

// Line and column of a byte offset, both from 1.
std::string PlaceOf(const std::string& text, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return TextPlace(int(line), int(column));
}

// Reads a document only to learn where its first error is: the parser names
// the place of syntax errors, but a number too large for a double comes out
// as an out-of-range error without one.
class ErrorPlace final : public nlohmann::json_sax<Json> {
 public:
  size_t at = 0;
  // The handlers return true to keep the parse going and store nothing; parse_error alone returns
  // false and ends it.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception&) override {
    // In {"a":1e400} the parser has read 10 bytes when it rejects the 5-byte token, so `at`
    // becomes 5.
    at = position >= token.size() ? position - token.size() : 0;  // where the token starts
    return false;
  }
};

}  // namespace

std::optional<Json> ParseJson(const std::string& text, const std::string& file, Diagnostics& out) {
  // Comes before Json::parse, so text that nests too deeply never becomes a Json value.
  if (const size_t at = TooDeepAt(text); at != std::string_view::npos) {
    out.Error(file, PlaceOf(text, at),
              fmt::format("malformed JSON: arrays and objects nest deeper than {} levels", kMaxJsonDepth));
    return std::nullopt;
  }
  try {
    return Json::parse(text, nullptr, true, /*ignore_comments=*/true);
  } catch (const Json::parse_error& e) {
    std::string what = e.what();
    // Drops the library's prefix with its own line and column, since the place is reported
    // separately.
    if (const size_t at = what.find("syntax error"); at != std::string::npos) what = what.substr(at);
    // The parser counts the offending byte from 1.
    out.Error(file, PlaceOf(text, e.byte ? e.byte - 1 : 0), "malformed JSON: " + what);
    return std::nullopt;
  } catch (const Json::exception& e) {
    // A number beyond a double's range (1e400): a bad value like any other, at its place.
    ErrorPlace place;
    // Parses the same text again with the same settings, so it stops at the same number; the
    // exception itself carries no offset.
    Json::sax_parse(text, &place, Json::input_format_t::json, true, /*ignore_comments=*/true);
    std::string what = e.what();
    if (const size_t at = what.find("] "); at != std::string::npos) what = what.substr(at + 2);
    out.Error(file, PlaceOf(text, place.at), "malformed JSON: " + what);
    return std::nullopt;
  }
}

std::optional<Json> ReadJsonFile(const std::filesystem::path& path, Diagnostics& out) {
  std::string text;
  if (const ReadProblem problem = ReadRegularFile(path, kMaxGameFileBytes, text)) {
    out.Error(path.string(), {}, problem.text);
    return std::nullopt;
  }
  return ParseJson(text, path.string(), out);
}

// Joins a file name from a document to its folder, and returns an empty path after reporting when
// the result would lie elsewhere. Callers test for that empty path and need not report again.
std::filesystem::path ContainedPath(const std::filesystem::path& directory, const std::string& relative,
                                    const ReadContext& at) {
  namespace fs = std::filesystem;
  const fs::path rel(relative);
  // The root name test covers Windows forms such as "C:file", which name a drive without being
  // absolute.
  if (relative.empty() || rel.is_absolute() || rel.has_root_name()) {
    at.Fail(fmt::format("path \"{}\" must be relative to the game's folder", relative));
    return {};
  }
  // Both sides are resolved first, so ".." and symbolic links count by where they lead. The weak
  // form accepts a file that doesn't exist, which leaves a missing file to be reported when it is
  // read.
  const fs::path base = fs::weakly_canonical(directory);
  const fs::path full = fs::weakly_canonical(base / rel);
  // Compares whole path elements rather than text. From /games/a, the name "../ab/x" leads to
  // /games/ab/x; a text prefix test would accept it, but the elements "a" and "ab" differ.
  auto [b, f] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
  if (b != base.end()) {
    at.Fail(fmt::format("path \"{}\" leads outside the game's folder", relative));
    return {};
  }
  return full;
}

namespace {

// Takes a template written in place or named by file, and records where its data came from so
// later errors point there. A file is a template as a whole, hence the empty pointer; one written
// in place keeps its pointer into the enclosing document.
void LoadTemplate(Engine& engine, const std::string& name, const Json& value, const std::filesystem::path& directory,
                  const std::string& file, const std::string& pointer, Diagnostics& out) {
  auto t = std::make_unique<Template>();
  t->name = name;
  if (value.is_string()) {
    const auto path = ContainedPath(directory, value.get<std::string>(), ReadContext(file, out, pointer));
    if (path.empty()) return;
    auto data = ReadJsonFile(path, out);
    if (!data) return;
    t->data = std::move(*data);
    t->file = path.string();
    t->pointer = "";
  } else if (value.is_object()) {
    t->data = value;
    t->file = file;
    t->pointer = pointer;
  } else {
    out.Error(file, pointer, "expected a template object or a file name, got " + JsonTypeName(value));
    return;
  }
  // Templates and assets share one set of names, so either kind can block the other. The one added
  // first stays.
  if (engine.FindAsset(name)) {
    out.Error(file, pointer, fmt::format("a resource named \"{}\" exists already", name));
    return;
  }
  engine.AddAsset(std::move(t));
}

}  // namespace

// Adds templates first, then assets in two passes: create and name them all, then read their
// fields. `root` must stay put for the whole call because the first pass keeps pointers to the
// field objects.
void LoadResources(Engine& engine, const Json& root, const std::filesystem::path& directory, const std::string& file,
                   Diagnostics& out) {
  if (root.contains("templates")) {
    const Json& templates = root["templates"];
    if (!templates.is_object()) {
      out.Error(file, "/templates", "expected an object of name: template");
    } else {
      for (const auto& [name, value] : templates.items())
        LoadTemplate(engine, name, value, directory, file, "/templates/" + name, out);
    }
  }
  if (!root.contains("assets")) return;
  const Json& assets = root["assets"];
  if (!assets.is_array()) {
    out.Error(file, "/assets", "expected an array of assets");
    return;
  }
  // Create them all first so assets can refer to each other by name.
  struct Made {
    Asset* asset;
    const Json* fields;
    ReadContext ctx;
  };
  std::vector<Made> made;
  // No tree is ever built with this one, so it has no scopes: asset names resolve through the
  // engine, while a scene object's path gives null.
  TreeBuilder resolver(file, out, &engine);
  for (size_t i = 0; i < assets.size(); ++i) {
    const Json& a = assets[i];
    ReadContext c;
    c.file = file;
    c.pointer = "/assets/" + std::to_string(i);
    c.diagnostics = &out;
    c.resolver = &resolver;
    c.directory = directory.string();
    if (!a.is_object() || !a.contains("type") || !a["type"].is_string() || !a.contains("name") || !a["name"].is_string()) {
      c.Fail("expected an asset {\"type\": ..., \"name\": ..., \"fields\": {...}}");
      continue;
    }
    c.component = a["type"].get<std::string>();
    const ComponentType* type = TypeRegistry::Find(c.component);
    if (!type || type->kind != AuthoredKind::Asset || !type->create) {
      c.At("type").Fail("unknown asset type '" + c.component + "'");
      continue;
    }
    const std::string name = a["name"].get<std::string>();
    // Assets join the engine inside this loop, so the check also catches two entries of the same
    // list sharing a name.
    if (engine.FindAsset(name)) {
      c.At("name").Fail("a resource named \"" + name + "\" exists already");
      continue;
    }
    std::unique_ptr<Object> object = type->create();
    auto* asset = dynamic_cast<Asset*>(object.get());
    if (!asset) continue;
    object.release();
    asset->name = name;
    made.push_back({asset, a.contains("fields") ? &a["fields"] : nullptr, c.At("fields")});
    engine.AddAsset(std::unique_ptr<Asset>(asset));
  }
  for (Made& m : made) {
    if (!m.fields) {
      m.asset->OnRead();
      m.asset->Validate(m.ctx);
      continue;
    }
    // Needs no null check, since an entry gets into `made` only after this same look-up succeeded.
    const ComponentType* type = TypeRegistry::Find(m.ctx.component);
    for (const auto& [key, value] : m.fields->items()) {
      ReadContext fc = m.ctx.At(key);
      fc.field = key;
      const FieldInfo* f = type->FindField(key);
      if (!f)
        fc.Fail("unknown field '" + key + "'");
      else
        f->read(value, *m.asset, fc);
    }
    // OnRead runs once the fields are in, and Validate after it, so the checks see the asset as
    // OnRead left it. Assets without fields go through the same two calls above.
    m.asset->OnRead();
    m.asset->Validate(m.ctx);
  }
}

// Builds the scene just to collect its errors; the tree goes away with the builder.
void ValidateScene(const Engine& engine, const SceneData& scene, Diagnostics& out) {
  TreeBuilder builder(scene.file, out, &engine);
  if (scene.data.contains("objects")) builder.BuildRoots(scene.data["objects"], "/objects");
  builder.ReadFields();
}

namespace {

// One set shared by all scene files, held in a function so that it exists whenever
// AllowSceneSection is first called. A section must be allowed before the scenes that use it load,
// or its key is reported as unknown.
std::set<std::string, std::less<>>& SceneKeys() {
  static std::set<std::string, std::less<>> keys = {"scene", "objects", "templates", "assets", "locals", "comment"};
  return keys;
}

void AddSceneFile(Engine& engine, Json data, const std::filesystem::path& path, const std::string& fallbackName,
                  Diagnostics& out) {
  const std::string file = path.string();
  if (!data.is_object()) {
    out.Error(file, "/", "expected a scene object");
    return;
  }
  for (const auto& [key, value] : data.items())
    if (!SceneKeys().count(key)) out.Error(file, "/" + key, fmt::format("unknown scene key '{}'", key));
  std::string name = fallbackName;
  if (data.contains("scene")) {
    if (data["scene"].is_string())
      name = data["scene"].get<std::string>();
    else
      out.Error(file, "/scene", "expected the scene's name (a string)");
  }
  // Checked before the resources load, so a scene listed twice doesn't also report each of its
  // assets as a duplicate.
  if (engine.HasScene(name)) {
    out.Error(file, {}, fmt::format("a scene named \"{}\" is listed twice", name));
    return;
  }
  // Must come before `data` moves into the scene. File names inside a scene start from that
  // scene's own folder, not the game's.
  LoadResources(engine, data, path.parent_path(), file, out);
  engine.AddScene({name, std::move(data), file});
}

}  // namespace

void AllowSceneSection(const std::string& key) { SceneKeys().insert(key); }

// Loads a game file or a lone scene file in stages, with a stop after registration and another
// after validation if new errors appeared. Errors are judged by growth since `before`, so entries
// already in `out` don't count. When it returns nothing, what was already added to the engine
// stays there.
std::optional<GameFile> LoadGame(Engine& engine, const std::filesystem::path& path, Diagnostics& out) {
  const size_t before = out.size();
  auto root = ReadJsonFile(path, out);
  if (!root) return std::nullopt;
  GameFile game;
  game.path = path;
  // A bare file name such as "game.json" has an empty parent path, so the current folder is used
  // instead.
  game.directory = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  const std::string file = path.string();
  if (!root->is_object()) {
    out.Error(file, "/", "expected a game or scene object");
    return std::nullopt;
  }

  // The start scene is read before the document moves into the game or its scene.
  const bool hasStart = root->contains("startScene");
  const bool startIsText = hasStart && (*root)["startScene"].is_string();
  if (startIsText) game.startScene = (*root)["startScene"].get<std::string>();

  if (!root->contains("scenes")) {
    // A single scene file.
    std::string stem = path.stem().string();
    // stem() removes just the last extension: "level.scene.json" gives "level.scene", cut here to
    // "level".
    if (const size_t dot = stem.find('.'); dot != std::string::npos) stem = stem.substr(0, dot);
    AddSceneFile(engine, std::move(*root), path, stem, out);
    game.name = stem;
    game.root = Json::object();
  } else {
    game.root = std::move(*root);
    // `root` has been moved from, so the document is read through game.root from here on.
    const Json& top = game.root;
    if (top.contains("name") && top["name"].is_string()) game.name = top["name"].get<std::string>();
    LoadResources(engine, top, game.directory, file, out);
    const Json& scenes = top["scenes"];
    if (!scenes.is_array()) {
      out.Error(file, "/scenes", "expected an array of scene file names");
    } else {
      for (size_t i = 0; i < scenes.size(); ++i) {
        const ReadContext where(file, out, "/scenes/" + std::to_string(i));
        if (!scenes[i].is_string()) {
          where.Fail("expected a scene file name");
          continue;
        }
        const auto scenePath = ContainedPath(game.directory, scenes[i].get<std::string>(), where);
        // A bad entry is skipped rather than ending the load, so the remaining scenes get their
        // errors reported too.
        if (scenePath.empty()) continue;
        auto data = ReadJsonFile(scenePath, out);
        if (!data) continue;
        std::string stem = scenePath.stem().string();
        if (const size_t dot = stem.find('.'); dot != std::string::npos) stem = stem.substr(0, dot);
        AddSceneFile(engine, std::move(*data), scenePath, stem, out);
      }
    }
  }
  if (hasStart) {
    if (!startIsText) out.Error(file, "/startScene", "expected a scene name");
  } else if (!engine.scenes().empty()) {
    game.startScene = engine.scenes().front().name;
  }
  // Asked only while there are no new errors, because a scene that failed to load would otherwise
  // be reported a second time as a missing start scene.
  if (out.size() == before && !engine.HasScene(game.startScene))
    out.Error(file, "/startScene", fmt::format("no scene named \"{}\"", game.startScene));
  if (out.size() != before) return std::nullopt;

  // Validate everything now, so a run never meets a bad file halfway.
  for (const auto& [name, asset] : engine.assets()) {
    const auto* t = dynamic_cast<const Template*>(asset.get());
    if (!t) continue;
    // Each template is built by itself, so mistakes show even in one that no scene uses.
    TreeBuilder builder(t->file, out, &engine);
    builder.BuildRoot(t->data, t->pointer);
    builder.ReadFields();
  }
  for (const SceneData& scene : engine.scenes()) {
    if (scene.name != game.startScene) {
      ValidateScene(engine, scene, out);
      continue;
    }
    // The start scene is loaded next: keep the tree that checked it, so it is built once.
    const size_t mark = out.size();
    TreeBuilder builder(scene.file, out, &engine);
    if (scene.data.contains("objects")) builder.BuildRoots(scene.data["objects"], "/objects");
    builder.ReadFields();
    // Compared with `mark`, not `before`, so errors in other scenes or templates don't matter
    // here. The builder hands its objects to the engine, which would otherwise have to build them
    // again.
    if (out.size() == mark) engine.KeepBuiltScene(scene.name, builder.TakeObjects(), builder.roots());
  }
  if (out.size() != before) return std::nullopt;
  return game;
}

}  // namespace engine
