// The fort's shortcuts: their items, local 15 blocking the colouring book, and
// no shortcut while a pause is announced or the in-game menu is open.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/framework/action_list.h"
#include "platform/framework/game_state.h"
#include "platform/framework/player_input.h"
#include "src/shell/ingame_menu.h"
#include "src/shell/ingame_menu_shortcuts.h"
#include "tests/src/shell/ingame_menu_fixture.h"

namespace {

using namespace shell_testing;

// ------------------------------------------------------------- FortChooser

class IngameMenuFort : public IngameMenuTest {
 protected:
  // Gives the scene sixteen bool locals with ids 40 to 55. Position and id differ on purpose:
  // position 15 is the local with id 55, so a lookup by id 15 would find nothing here.
  void StartFort() {
    std::string locals;
    for (int id = 0; id < 16; ++id) locals += fmt::format(R"({}{{"id": {}, "type": "bool"}})", id ? ", " : "", id + 40);
    // Each target object holds an action list that logs its own name, which is how Ran can tell
    // which of them were started.
    auto list = [](const char* name) {
      return fmt::format(R"({{"name": "{}", "components": [{{"type": "ActionList", "fields": {{"actions": [
        {{"type": "ActionLog", "fields": {{"text": "{} runs."}}}}]}}}}]}})", name, name);
    };
    Start(R"({"name": "Fort", "components": [{"type": "FortChooser", "fields": {
             "_diary": "Diary", "_teddy": "Teddy", "_coloringBook": "Book"}}]},)" +
              list("Diary") + "," + list("Teddy") + "," + list("Book"),
          {}, "\"locals\": [" + locals + "]");
    Step();
  }
  // Reports the lists that ran since the last call. Clearing the log keeps one case's lines out of
  // the next, so anything else a test wants from the log has to be read before this.
  std::vector<std::string> Ran() {
    std::vector<std::string> out;
    for (const char* name : {"Teddy", "Diary", "Book"})
      if (Log::Count(fmt::format("{} runs.", name)) > 0) out.push_back(name);
    Log::Clear();
    return out;
  }
};

TEST_F(IngameMenuFort, ShortcutsRunTheirItemsAndLocal15BlocksTheColouringBook) {
  StartFort();
  struct Case {
    const char* action;
    bool blocked;  // local at position 15
    std::vector<std::string> ran;
  };
  // The blocking local concerns Item2 alone: with it set, Item2 runs nothing while Item0 still
  // runs its list.
  const Case cases[] = {{"Item0", false, {"Teddy"}},
                        {"Item1", false, {"Diary"}},
                        {"Item2", false, {"Book"}},
                        {"Item2", true, {}},
                        {"Item0", true, {"Teddy"}}};
  for (const Case& c : cases) {
    variables().SetLocalBoolAtPosition(15, c.blocked);
    Press(c.action);
    // Press lets go of the action after its own step, so another frame is needed for the release
    // to be seen. Without it, the second Item2 case would continue the first press and not start a
    // new one.
    Step();
    EXPECT_EQ(Ran(), c.ran) << c.action << (c.blocked ? " blocked" : "");
  }
  variables().SetLocalBoolAtPosition(15, false);
  // Hold is used because Press steps a frame for each action, and here the three have to go down
  // in the same one.
  Hold("Item0", true);
  Hold("Item1", true);
  Hold("Item2", true);
  Step();
  EXPECT_EQ(Ran(), (std::vector<std::string>{"Teddy", "Diary", "Book"})) << "all three in one frame, in order";
}

TEST_F(IngameMenuFort, NoShortcutWhileThePauseIsAnnounced) {
  StartFort();
  auto* fort = Find("Fort")->GetComponent<game::FortChooser>();
  state().Pause();
  // The chooser is switched off by the announcement itself, before a frame is stepped.
  EXPECT_FALSE(fort->enabled());
  for (const char* action : {"Item0", "Item1", "Item2"}) {
    Press(action);
    Step();
  }
  EXPECT_EQ(Ran(), std::vector<std::string>{});
  state().Unpause();
  EXPECT_TRUE(fort->enabled());
  Press("Item1");
  // If the presses made during the pause had been stored up, Teddy and Book would appear here as
  // well.
  EXPECT_EQ(Ran(), std::vector<std::string>{"Diary"});
}

TEST_F(IngameMenuFort, TheInGameMenuPausesTheShortcutsToo) {
  StartFort();
  SceneObject* menu = runtime->engine().CreateObject("Menu");
  // The object is active, so adding the component opens the menu at once. The chooser has to react
  // to the menu's own announcement, since the framework's pause is not called here.
  menu->AddComponent<game::IngameMenu>();
  Press("Item0");
  EXPECT_EQ(Ran(), std::vector<std::string>{});
  runtime->engine().Destroy(menu);
  // Lets the destruction and the end of the menu's pause take effect before the next press.
  Step();
  Press("Item0");
  EXPECT_EQ(Ran(), std::vector<std::string>{"Teddy"});
}

}  // namespace
