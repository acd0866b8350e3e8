// Focus in the menus: set one frame after enabling, remembered for the listed
// elements, and the controls given back when the object goes.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/game_state.h"
#include "platform/framework/options.h"
#include "platform/framework/player_input.h"
#include "src/shell/ingame_menu_focus.h"
#include "tests/src/shell/ingame_menu_fixture.h"

namespace {

using namespace shell_testing;

// --------------------------------------------------------- focus and controls

class IngameMenuFocus : public IngameMenuTest {
 protected:
  // Builds an inactive menu beside the scene's event system, so that a test decides in which frame
  // the setter is enabled. `fields` is pasted in as the body of a JSON object, so paths inside it
  // carry their own quotes; `firstActive` decides whether "First" can take the focus.
  void StartMenu(const std::string& fields, bool firstActive = true) {
    Start(fmt::format(R"({{"name": "EventSystem", "components": [{{"type": "EventSystem"}}]}},
      {{"name": "Menu", "active": false, "components": [{{"type": "EventSystemFocusSetter", "fields": {{{}}}}}],
       "children": [{{"name": "First", "active": {}}}, {{"name": "Backup"}}, {{"name": "Other"}}]}})",
                      fields, firstActive ? "true" : "false"));
    // These pointers belong to the scene just loaded. A test that restarts has to come through
    // here again before it uses them.
    menu = Find("Menu");
    setter = menu->GetComponent<game::EventSystemFocusSetter>();
    events = Find("EventSystem")->GetComponent<engine::EventSystem>();
  }
  SceneObject* Selected() const { return events->selected(); }

  SceneObject* menu = nullptr;
  game::EventSystemFocusSetter* setter = nullptr;
  engine::EventSystem* events = nullptr;
};

TEST_F(IngameMenuFocus, FocusesOneFrameAfterEnableFallingBackToTheBackup) {
  struct Case {
    bool firstActive;
    const char* backup;
    const char* expected;  // nullptr: nothing selected
  };
  // An inactive first element hands over to the backup. With no backup either, the expected
  // outcome is an empty selection.
  const Case cases[] = {{true, "\"Menu/Backup\"", "Menu/First"},
                        {false, "\"Menu/Backup\"", "Menu/Backup"},
                        {false, "null", nullptr}};
  for (const Case& c : cases) {
    Restart();
    StartMenu(fmt::format(R"("_selectedElement": "Menu/First", "_backupSelectedElement": {})", c.backup), c.firstActive);
    Step();
    // Something else is selected beforehand, so a setter that has not acted yet shows up as
    // "Other". In the last case it also proves that the old selection is cleared and not left
    // standing.
    events->SetSelected(Find("Menu/Other"));
    menu->SetActive(true);
    EXPECT_FALSE(setter->hasSelected);
    EXPECT_EQ(setter->_relatedEventSystem.get(), events) << "the scene's event system";
    EXPECT_EQ(Selected(), Find("Menu/Other")) << "not in the enable frame";
    Step();
    EXPECT_TRUE(setter->hasSelected);
    EXPECT_EQ(Selected(), c.expected ? Find(c.expected) : nullptr) << (c.expected ? c.expected : "nothing");
  }
}

TEST_F(IngameMenuFocus, RemembersOnlyTheListedElements) {
  StartMenu(R"("_selectedElement": "Menu/First", "_shouldRememberLastSelectedElement": true,
               "_elementsThatShouldBeRemembered": ["Menu/Backup"])");
  menu->SetActive(true);
  Step();
  events->SetSelected(Find("Menu/Backup"));
  // The setter picks up a changed selection while it ticks, so a frame has to pass before the
  // remembered element is read.
  Step();
  EXPECT_EQ(setter->_previouslySelectedElement.get(), Find("Menu/Backup"));
  // Closing and reopening happen with no frame between them. The focus still arrives in the next
  // step, and this time the remembered element wins over _selectedElement.
  menu->SetActive(false);
  menu->SetActive(true);
  Step();
  EXPECT_EQ(Selected(), Find("Menu/Backup")) << "reopens on the remembered element";
  // "Other" is not in the list of remembered elements. Selecting it replaces the stored "Backup"
  // with the first element; the older memory is not kept.
  events->SetSelected(Find("Menu/Other"));
  Step();
  EXPECT_EQ(setter->_previouslySelectedElement.get(), Find("Menu/First")) << "an unlisted one stores the first element";
}

TEST_F(IngameMenuTest, ControlsComeBackWithTheCursorHiddenWhenTheObjectGoes) {
  Start(R"({"name": "Panel", "components": [{"type": "OnDisabledResetControls"}]})");
  framework::Settings& settings = framework::Settings::Current();
  // This is the value that has to come back later. It differs from the Always that the component
  // sets while it is active, so the two states cannot be confused.
  settings.cursorDisplay = framework::CursorDisplay::Never;
  Step();
  EXPECT_EQ(settings.cursorDisplay, framework::CursorDisplay::Always);
  // The settings are given back inside this call; no frame is stepped before the checks.
  Find("Panel")->SetActive(false);
  EXPECT_EQ(settings.inputMethod, framework::InputMethod::KeyboardOrController);
  EXPECT_TRUE(settings.hideLockedCursor);
  EXPECT_EQ(settings.cursorDisplay, framework::CursorDisplay::Never);
}

}  // namespace
