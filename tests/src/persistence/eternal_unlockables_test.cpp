// The unlockables marked by their variables, decided once at the first tick.

#include "platform/engine/presentation/sprites.h"
#include "src/persistence/eternal_unlockables.h"
#include "src/persistence/preference_store.h"
#include "tests/src/persistence/preference_fixture.h"

using namespace persistence_testing;

namespace {

// ------------------------------------------------------------- unlockables

std::string UnlockablesGame(TempGame& game, const std::vector<int>& unlocked) {
  // Builds nine entries, each a grey mark "S" and a switched-off extra "K", with variables 59 to
  // 67 set to 1 where listed in `unlocked`. It writes both files and returns the path of game.json
  // for Start.
  std::string globals;
  for (int id = 59; id <= 67; ++id) {
    const bool on = std::find(unlocked.begin(), unlocked.end(), id) != unlocked.end();
    globals += (globals.empty() ? "" : ", ") + std::string(R"({"id": )") + std::to_string(id) +
               R"(, "type": "int", "value": )" + (on ? "1" : "0") + "}";
  }
  std::string objects, fields;
  for (int i = 1; i <= 9; ++i) {
    const std::string n = std::to_string(i);
    objects += R"({"name": "S)" + n + R"(", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "Grey"}}]},)";
    objects += R"({"name": "K)" + n + R"(", "components": [{"type": "SpriteRenderer", "enabled": false}]},)";
    // The component finds its objects through these fields, such as "s1" for "S1". The trailing
    // comma is needed because "greensprite" follows, just as "Board" follows the objects.
    fields += R"("s)" + n + R"(": "S)" + n + R"(", "k)" + n + R"(": "K)" + n + R"(", )";
  }
  game.Write("extras.scene.json", R"({"scene": "Extras",
    "assets": [{"type": "Sprite", "name": "Grey", "fields": {"color": "#808080"}},
               {"type": "Sprite", "name": "Green", "fields": {"color": "#00ff00"}}],
    "objects": [)" + objects + R"(
      {"name": "Board", "components": [{"type": "EternalUnlockables", "fields": {)" + fields +
                                        R"("greensprite": "Green"}}]}]})");
  return game.Write("game.json", R"({"scenes": ["extras.scene.json"], "globals": [)" + globals + "]}").string();
}

// Entry i belongs to variable 58 + i, so 59 and 67 are entries 1 and 9. Using both ends of the
// range would expose a mapping shifted by one, and the seven between must stay grey with their
// extra hidden.
TEST(PreferenceUnlockables, MarkExactlyTheEntriesWhoseVariableIsOne) {
  TempGame game;
  game.Start(UnlockablesGame(game, {59, 67}));
  engine::Engine& e = game.runtime->engine();
  game.Step();
  for (int i = 1; i <= 9; ++i) {
    const bool unlocked = i == 1 || i == 9;
    const auto* mark = e.Find("S" + std::to_string(i))->GetComponent<engine::SpriteRenderer>();
    const auto* extra = e.Find("K" + std::to_string(i))->GetComponent<engine::SpriteRenderer>();
    EXPECT_EQ(mark->sprite.get()->name, unlocked ? "Green" : "Grey") << i;
    EXPECT_EQ(extra->enabled(), unlocked) << i;
  }
}

// The first step runs with all variables at 0. Variable 63, which belongs to entry 5, changes only
// afterwards, and three more steps must leave "S5" grey.
TEST(PreferenceUnlockables, DecideOnceAtTheFirstTick) {
  TempGame game;
  game.Start(UnlockablesGame(game, {}));
  game.Step();
  game.runtime->variables().SetGlobalInt(63, 1);
  game.Step(3);
  const auto* mark = game.runtime->engine().Find("S5")->GetComponent<engine::SpriteRenderer>();
  EXPECT_EQ(mark->sprite.get()->name, "Grey");
}

}  // namespace
