// Hotspots: using one runs its interaction list, or says there is none.

#include <gtest/gtest.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/framework/action.h"
#include "platform/framework/hotspots.h"
#include "tests/support/temp_game.h"

namespace {

using testing_support::TempGame;

// Counts its runs: the use interaction of a hotspot in these tests.
class CountingAction : public framework::Action {
 public:
  float Run() override {
    ++runs;
    return 0.f;
  }
  // Static because the scene creates the action itself and the test holds no pointer to it. The
  // count therefore outlives a game and has to be reset before use.
  static inline int runs = 0;
};
// The scene below names this type in its JSON, and this line is what ties the class to that name.
VQ_ELEMENT(CountingAction) {}

TEST(FrameworkHotspots, UseRunsTheInteractionListOrSaysThereIsNone) {
  TempGame game;
  game.Start(game.Write("h.scene.json", R"({
    "scene": "H",
    "objects": [
      {"name": "Use", "components": [{"type": "ActionList", "fields": {"actions": [{"type": "CountingAction"}]}}]},
      {"name": "Vase", "components": [{"type": "Hotspot", "fields": {"hotspotName": "Vase", "useInteraction": "Use"}}]},
      {"name": "Empty", "components": [{"type": "Hotspot"}]}
    ]})"));
  // Reset after loading, so that only runs from here on are counted.
  CountingAction::runs = 0;
  engine::Engine& e = game.runtime->engine();
  e.Find("Vase")->GetComponent<framework::Hotspot>()->RunUseInteraction();
  game.Step();
  EXPECT_EQ(CountingAction::runs, 1);
  e.Find("Empty")->GetComponent<framework::Hotspot>()->RunUseInteraction();
  // This hotspot has no hotspotName either, so the message identifies it by its scene object's
  // name.
  EXPECT_TRUE(engine::Log::Contains("'Empty': Hotspot has no use interaction."));
}

}  // namespace
