#include "platform/framework/runtime.h"

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/preferences.h"
#include "platform/framework/action_list.h"
#include "platform/framework/game_state.h"
#include "platform/framework/options.h"
#include "platform/framework/save_system.h"

namespace framework {

using engine::Log;

Runtime::Runtime() {
  input::InputSystem::SetCurrent(&input_);
  Variables::SetCurrent(&variables_);
  sceneStartingToken_ = engine_.sceneStarting.Subscribe([this](const std::string& scene) { ApplyLocals(scene); });
  InstallFramework();
}

void Runtime::InstallFramework() {
  gameStateName = [this] { return std::string(GameStateName(engine_.Service<StateHandler>().gameState())); };
  runActionList = [](const std::string& name) { return RunActionListByName(name); };
  variablesToken_ = variables_.Subscribe([this](const Variable& variable, bool global) {
    engine_.Service<Events>().variableChanged.Raise(variable, global);
  });
}

bool Runtime::LoadFrameworkSections(const engine::GameFile& game, std::vector<std::string>& errors) {
  const size_t before = errors.size();
  const std::string file = game.path.string();
  auto add = [&](const std::string& error) {
    if (!error.empty()) errors.push_back(error);
  };
  Languages& languages = engine_.Service<Languages>();
  Settings& settings = engine_.Service<Settings>();
  if (game.root.contains("languages")) add(languages.ReadNames(game.root["languages"], file));
  if (game.root.contains("settings")) add(settings.Read(game.root["settings"], file));
  if (game.root.contains("speech")) add(languages.ReadLines(game.root["speech"], file, engine_));
  for (const engine::SceneData& scene : engine_.scenes())
    if (scene.data.contains("speech")) add(languages.ReadLines(scene.data["speech"], scene.file, engine_));
  if (errors.size() == before && settings.defaultLanguage >= languages.Count())
    errors.push_back(fmt::format("{}: /settings/defaultLanguage: there is no language {} (the game has {})", file,
                                 settings.defaultLanguage, languages.Count()));
  engine_.Service<Options>().ResetToDefaults();
  return errors.size() == before;
}

Runtime::~Runtime() {
  variables_.Unsubscribe(variablesToken_);
  engine_.sceneStarting.Unsubscribe(sceneStartingToken_);
  input::InputSystem::SetCurrent(nullptr);
  Variables::SetCurrent(nullptr);
}

bool Runtime::Load(const std::filesystem::path& target, std::vector<std::string>& errors) {
  const size_t before = errors.size();
  auto game = engine::LoadGame(engine_, target, errors);
  if (!game) return false;
  const std::string file = game->path.string();

  if (game->root.contains("globals")) {
    std::string error;
    VariableList globals = VariableList::FromJson(game->root["globals"], file, "globals", &error);
    if (!error.empty())
      errors.push_back(error);
    else
      variables_.SetGlobals(std::move(globals));
  }
  for (const engine::SceneData& scene : engine_.scenes()) {
    if (!scene.data.contains("locals")) continue;
    std::string error;
    VariableList locals = VariableList::FromJson(scene.data["locals"], scene.file, "locals", &error);
    if (!error.empty())
      errors.push_back(error);
    else
      sceneLocals_[scene.name] = std::move(locals);
  }
  if (game->root.contains("bindings")) {
    const auto& b = game->root["bindings"];
    std::string error;
    if (b.is_string()) {
      const auto path = engine::ContainedPath(game->directory, b.get<std::string>(), file + ": /bindings", errors);
      if (!path.empty()) error = input_.LoadBindingsFile(path.string());
    } else {
      error = input_.LoadBindings(b, file, "/bindings");
    }
    if (!error.empty()) errors.push_back(error);
  }
  LoadFrameworkSections(*game, errors);
  if (errors.size() != before) return false;
  game_ = std::move(game);
  return true;
}

void Runtime::Start() {
  UseDataDir();
  engine_.Service<Options>().LoadSaved();  // what the player chose in earlier runs
  engine::Engine::RunProgramStart();
  if (game_) engine_.LoadSceneNow(startScene.empty() ? game_->startScene : startScene);
}

void Runtime::UseDataDir() {
  // Before the program-start hooks, which may read preferences.
  engine_.Service<engine::Preferences>().SetDirectory(dataDir);
  engine_.Service<SaveStore>().SetDirectory(dataDir);
}

void Runtime::ApplyLocals(const std::string& scene) {
  auto it = sceneLocals_.find(scene);
  variables_.SetLocals(it == sceneLocals_.end() ? VariableList() : it->second);
}

void Runtime::SetScript(input::InputScript script) { device_ = std::make_unique<input::ScriptedDevice>(std::move(script)); }

void Runtime::Step(double delta) {
  engine_.BeginFrame(delta);
  if (device_) device_->Apply(engine_.realTime(), input_, *this);
  input_.BeginFrame(delta);
  engine_.RunFrame();
}

namespace {

engine::SceneObject* FindForScript(const engine::Engine& e, const std::string& path) {
  if (engine::SceneObject* o = e.Find(path)) return o;
  // Scripts may reach inactive objects too, by full path.
  engine::SceneObject* found = nullptr;
  e.ForEachObject([&](engine::SceneObject& o) {
    if (!found && o.Path() == path) found = &o;
  });
  return found;
}

std::string Where(const input::ScriptedDevice* device) {
  const input::ScriptEvent* ev = device ? device->CurrentEvent() : nullptr;
  return ev ? fmt::format("input script line {}", ev->line) : std::string("input script");
}

}  // namespace

void Runtime::Call(const std::string& objectPath, const std::string& component, const std::string& operation,
                   const std::vector<std::string>& args) {
  const std::string where = Where(device_.get());
  engine::SceneObject* o = FindForScript(engine_, objectPath);
  if (!o) {
    Log::Error(fmt::format("{}: no object '{}'.", where, objectPath));
    return;
  }
  engine::Component* target = nullptr;
  for (engine::Component* c : o->GetComponents<engine::Component>())
    if (c->TypeName() == component) {
      target = c;
      break;
    }
  if (!target) {
    Log::Error(fmt::format("{}: '{}' has no component '{}'.", where, objectPath, component));
    return;
  }
  std::vector<engine::Json> values(args.begin(), args.end());
  engine::ReadContext ctx;
  ctx.file = where;
  ctx.objectPath = o->Path();
  ctx.component = component;
  ctx.field = operation;
  ctx.fromText = true;
  engine::InvokeOperation(*target, target->type(), operation, values, ctx);
}

void Runtime::SetVariable(bool global, int id, const std::string& value) { variables_.SetFromText(global, id, value); }

void Runtime::RunActionList(const std::string& name) {
  if (!runActionList || !runActionList(name))
    Log::Error(fmt::format("{}: no action list named '{}'.", Where(device_.get()), name));
}

}  // namespace framework
