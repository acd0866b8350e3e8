// A save file in a slot: listed, then loaded, which changes to its scene and
// puts its variables, active flags and player back.

#include "fuzz/support.h"
#include "platform/framework/runtime.h"
#include "platform/framework/save_system.h"

namespace {

// Two scenes with what a save can restore: variables of each kind, objects
// with constant ids and the player character.
constexpr const char* kGame = R"({
  "scenes": ["a.scene.json", "b.scene.json"], "startScene": "A",
  "globals": [{"id": 1, "type": "int", "value": 0}, {"id": 2, "type": "text", "value": "start"},
              {"id": 3, "type": "bool"}, {"id": 4, "type": "float", "value": 0.5}]
})";
constexpr const char* kSceneA = R"({
  "scene": "A",
  "locals": [{"id": 1, "type": "int", "value": 10}],
  "objects": [
    {"name": "TOVELANDRA", "components": [{"type": "Character"}, {"type": "ConstantID", "fields": {"constantID": 7}}]},
    {"name": "Door", "components": [{"type": "ConstantID", "fields": {"constantID": 252948}}]},
    {"name": "Lamp", "active": false, "components": [{"type": "ConstantID", "fields": {"constantID": 12}}]}
  ]})";
constexpr const char* kSceneB = R"({"scene": "B", "locals": [{"id": 1, "type": "float", "value": 2}], "objects": []})";
constexpr int kSlot = 2;

framework::Runtime& Game() {
  static framework::Runtime* runtime = [] {
    const std::filesystem::path dir = fuzz::Scratch() / "game";
    fuzz::WriteFile(dir / "game.json", kGame);
    fuzz::WriteFile(dir / "a.scene.json", kSceneA);
    fuzz::WriteFile(dir / "b.scene.json", kSceneB);
    auto* r = new framework::Runtime();
    engine::Diagnostics errors;
    if (!r->Load(dir / "game.json", errors)) __builtin_trap();
    r->dataDir = fuzz::Scratch() / "data";
    r->Start();
    return r;
  }();
  return *runtime;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  framework::Runtime& runtime = Game();
  fuzz::Quiet();
  framework::SaveStore& saves = runtime.engine().Service<framework::SaveStore>();
  const std::filesystem::path file = saves.directory() / framework::SaveStore::FileNameFor(kSlot);
  fuzz::WriteFile(file, data, size);
  saves.SaveFiles();
  if (saves.Load(kSlot))
    for (int i = 0; i < 10 && saves.IsLoading(); ++i) runtime.Step(1.0 / 60.0);
  return 0;
}
