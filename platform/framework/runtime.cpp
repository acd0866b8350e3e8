/*
 * Wires the engine, the input system and the story variables together, loads a game into them and
 * drives them frame by frame. The constructor makes the input system and variables current and
 * connects the events. Load then fills everything from the game file, Start applies saved options
 * and enters the first scene, and Step runs one frame. Script events come back in through Call,
 * SetVariable and RunActionList while Step applies the scripted device.
 */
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
  // Locals are swapped on the scene-starting event, so this also covers scene changes the game
  // makes itself, not just the one in Start.
  sceneStartingToken_ = engine_.sceneStarting.Subscribe([this](const std::string& scene) { ApplyLocals(scene); });
  InstallFramework();
}

void Runtime::InstallFramework() {
  gameStateName = [this] { return std::string(GameStateName(engine_.Service<StateHandler>().gameState())); };
  runActionList = [](const std::string& name) { return RunActionListByName(name); };
  // Variables know nothing of the engine's events; this passes their changes on to whoever listens
  // to the Events service.
  variablesToken_ = variables_.Subscribe([this](const Variable& variable, bool global) {
    engine_.Service<Events>().variableChanged.Raise(variable, global);
  });
}

bool Runtime::LoadFrameworkSections(const engine::GameFile& game, engine::Diagnostics& out) {
  const size_t before = out.size();
  const std::string file = game.path.string();
  Languages& languages = engine_.Service<Languages>();
  Settings& settings = engine_.Service<Settings>();
  if (game.root.contains("languages")) languages.ReadNames(game.root["languages"], file, out);
  if (game.root.contains("settings")) settings.Read(game.root["settings"], file, out);
  if (game.root.contains("speech")) languages.ReadLines(game.root["speech"], file, engine_, out);
  for (const engine::SceneData& scene : engine_.scenes())
    if (scene.data.contains("speech")) languages.ReadLines(scene.data["speech"], scene.file, engine_, out);
  // Checked only when the sections read without problems, since a broken language list would give
  // a misleading count. Languages count from 0: with two of them, 0 and 1 are valid and 2 is
  // reported.
  if (out.size() == before && settings.defaultLanguage >= languages.Count())
    out.Error(file, "/settings/defaultLanguage",
              fmt::format("there is no language {} (the game has {})", settings.defaultLanguage, languages.Count()));
  // Runs after the settings are read. Start later loads the player's saved choices over these
  // defaults, so Load has to come before Start.
  engine_.Service<Options>().ResetToDefaults();
  return out.size() == before;
}

// The subscriptions capture this, so they are dropped before the members go. engine_ is declared
// first and therefore destroyed last, after the variables and the input system.
Runtime::~Runtime() {
  variables_.Unsubscribe(variablesToken_);
  engine_.sceneStarting.Unsubscribe(sceneStartingToken_);
  input::InputSystem::SetCurrent(nullptr);
  Variables::SetCurrent(nullptr);
}

bool Runtime::Load(const std::filesystem::path& target, engine::Diagnostics& out) {
  // Problems are counted from here, so entries already in `out` do not make this load fail.
  // Reading goes on after a bad section, which lets one run report the problems of several.
  const size_t before = out.size();
  auto game = engine::LoadGame(engine_, target, out);
  if (!game) return false;
  const std::string file = game->path.string();

  if (game->root.contains("globals")) {
    const size_t at = out.size();
    VariableList globals = VariableList::FromJson(game->root["globals"], engine::ReadContext(file, out, "/globals"));
    // Compared with the count taken just before, so a problem elsewhere does not keep well-formed
    // globals out, and a half-read list is not installed.
    if (out.size() == at) variables_.SetGlobals(std::move(globals));
  }
  for (const engine::SceneData& scene : engine_.scenes()) {
    if (!scene.data.contains("locals")) continue;
    const size_t at = out.size();
    VariableList locals = VariableList::FromJson(scene.data["locals"], engine::ReadContext(scene.file, out, "/locals"));
    if (out.size() == at) sceneLocals_[scene.name] = std::move(locals);
  }
  if (game->root.contains("bindings")) {
    const auto& b = game->root["bindings"];
    if (b.is_string()) {
      const auto path = engine::ContainedPath(game->directory, b.get<std::string>(), engine::ReadContext(file, out, "/bindings"));
      if (!path.empty()) input_.LoadBindingsFile(path.string(), out);
    } else {
      input_.LoadBindings(b, file, out, "/bindings");
    }
  }
  LoadFrameworkSections(*game, out);
  if (out.size() != before) return false;
  // Set last, once nothing has gone wrong. After a failed first load game_ stays empty, and Start
  // then enters no scene.
  game_ = std::move(game);
  return true;
}

void Runtime::Start() {
  UseDataDir();
  // Comes after UseDataDir, so the stores already point at the data directory, and before the
  // start hooks, which then find the player's options in place.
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
  // The list is copied, so changes made while playing leave the loaded values alone and entering
  // the scene again starts from them. A scene without locals gets an empty list, which clears
  // those of the scene before.
  variables_.SetLocals(it == sceneLocals_.end() ? VariableList() : it->second);
}

void Runtime::SetScript(input::InputScript script) { device_ = std::make_unique<input::ScriptedDevice>(std::move(script)); }

void Runtime::Step(double delta) {
  // The order matters. The clock moves first, so script events due at the new time are applied in
  // this frame; the devices are sampled after that, and the engine's frame runs last and reads the
  // fresh sample.
  engine_.BeginFrame(delta);
  if (device_) device_->Apply(engine_.realTime(), input_, *this);
  if (beforeSample) beforeSample(engine_.realTime(), input_.GetDevices());
  input_.BeginFrame(delta);
  engine_.RunFrame();
}

namespace {

engine::SceneObject* FindForScript(const engine::Engine& e, const std::string& path) {
  if (engine::SceneObject* o = e.Find(path)) return o;
  // Scripts may reach inactive objects too, by full path.
  engine::SceneObject* found = nullptr;
  // The walk cannot be stopped early, so the test on `found` keeps the first match when several
  // objects share a path.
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
  // The type name must match exactly, and the first such component wins when the object carries
  // several.
  for (engine::Component* c : o->GetComponents<engine::Component>())
    if (c->TypeName() == component) {
      target = c;
      break;
    }
  if (!target) {
    Log::Error(fmt::format("{}: '{}' has no component '{}'.", where, objectPath, component));
    return;
  }
  // Each argument becomes a JSON string, so 5 arrives as "5"; fromText below marks the values as
  // text for the conversion.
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
  // A hook that is not set is reported the same way as an unknown name.
  if (!runActionList || !runActionList(name))
    Log::Error(fmt::format("{}: no action list named '{}'.", Where(device_.get()), name));
}

}  // namespace framework
