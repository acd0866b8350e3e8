#pragma once
// Scene, template and game files: JSON read into object trees.
//
// Building runs in two passes. The first creates the objects and components
// of a tree (detached from the engine, with no lifecycle calls); the second
// reads the components' fields, so references can point anywhere in the
// tree. Errors name the file, the JSON pointer, the object path, the
// component and the field. A tree that built without errors is handed to
// Engine::Adopt; validating a file is building it and dropping the result.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"

namespace engine {

// The deepest nesting of arrays and objects a JSON file may have; deeper
// files are refused before anything reads them.
inline constexpr int kMaxJsonDepth = 1000;
// The deepest a tree of objects may be (a root is at depth 1), counting the
// objects templates bring in.
inline constexpr int kMaxTreeDepth = 256;

class TreeBuilder : public Resolver {
 public:
  // Assets resolve against `engine`'s resources (may be null: then none resolve).
  TreeBuilder(std::string file, Diagnostics& out, const Engine* engine);

  // One top-level object description; the objects it builds form one scope for paths.
  SceneObject* BuildRoot(const Json& description, const std::string& pointer);
  // Every object of a scene file's "objects" array: one scope, paths start at a root's name.
  void BuildRoots(const Json& objects, const std::string& pointer);
  // Reads every component's fields (second pass). Call once, after building.
  void ReadFields();

  bool Ok() const { return out_.empty(); }
  std::vector<std::unique_ptr<SceneObject>> TakeObjects() { return std::move(objects_); }
  const std::vector<SceneObject*>& roots() const { return roots_; }

  SceneObject* ResolveObject(std::string_view path) const override;
  Asset* ResolveAsset(std::string_view name) const override;

 private:
  struct Scope {
    std::vector<SceneObject*> roots;
    std::vector<std::string> rootNames;  // the authored names paths start with
  };
  struct PendingFields {
    Component* component;
    const Json* fields;
    ReadContext ctx;
    size_t scope;
  };

  // `templates`: how many template instances enclose this one; `level`: its depth in the tree.
  SceneObject* Build(const Json& d, const std::string& pointer, SceneObject* parent, size_t scope, int templates,
                     int level);
  void BuildComponents(const Json& list, SceneObject& o, const std::string& pointer, size_t scope);
  ReadContext Context(const std::string& pointer, const SceneObject* o) const;

  std::string file_;
  Diagnostics& out_;
  const Engine* engine_;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<SceneObject*> roots_;
  std::vector<Scope> scopes_;
  std::vector<PendingFields> pending_;
  size_t currentScope_ = 0;
  std::vector<std::unique_ptr<Json>> ownedJson_;  // template copies kept alive for pass 2
};

// Reads a JSON file; on failure returns nullopt and records the problem (with
// the line and column of a syntax error, or of where it nests deeper than kMaxJsonDepth).
std::optional<Json> ReadJsonFile(const std::filesystem::path& path, Diagnostics& out);
std::optional<Json> ParseJson(const std::string& text, const std::string& file, Diagnostics& out);

// A game file: the scene list, the resources, and the sections other layers read.
struct GameFile {
  std::filesystem::path path;
  std::filesystem::path directory;
  std::string name;
  std::string startScene;
  Json root;  // the whole file, for the sections other layers read ("globals", "bindings", ...)
};

// Loads a game file (or a single scene file, taken as a one-scene game) into
// the engine's scenes and resources. Paths inside it are relative to its
// folder and may not leave it. Every scene and template is validated.
std::optional<GameFile> LoadGame(Engine& engine, const std::filesystem::path& path, Diagnostics& out);

// Reads the templates and assets of a file section ("templates": {name: object|file}, "assets": [...]).
void LoadResources(Engine& engine, const Json& root, const std::filesystem::path& directory, const std::string& file,
                   Diagnostics& out);

// Top-level sections of scene files that other layers read (action lists,
// speech, ...). Registered once from static initialisers; unknown top-level
// keys of a scene file are refused.
void AllowSceneSection(const std::string& key);

// Builds (and drops) a scene or template to check it.
void ValidateScene(const Engine& engine, const SceneData& scene, Diagnostics& out);

// Resolves `relative` inside `directory`; empty (and a problem recorded at
// `at`) when it is absolute or leads outside.
std::filesystem::path ContainedPath(const std::filesystem::path& directory, const std::string& relative,
                                    const ReadContext& at);

}  // namespace engine
