/*
 * Turns menus on and off and checks what follows: their fades, the scene objects that stand for
 * them, the game state and the pause. A menu belongs to the runtime rather than to a scene, so it
 * keeps its fade while scenes and interface objects come and go. Most tests start a fade, step to
 * the frame before its end and then one frame more, which pins the end to an exact frame at 60
 * frames a second. Expected errors are compared word for word.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/presentation/ui.h"
#include "platform/framework/builtin_actions.h"
#include "platform/framework/game_state.h"
#include "platform/framework/menus.h"
#include "platform/framework/options.h"
#include "tests/support/framework_fixture.h"

namespace framework {
namespace {

using testing_support::FrameworkFixture;

// The panel starts switched off, so finding it active later proves that a menu did it. Hand has a
// RectTransform and Spot a plain transform, which covers both kinds of element object.
constexpr const char* kScene = R"({"scene": "Main", "objects": [
  {"name": "ZooMapPanel", "active": false, "children": [
    {"name": "Hand", "components": [{"type": "RectTransform"}]},
    {"name": "Spot", "position": [5, 6, 1]}]}]})";

// A fragment of the game file without its outer braces, like the other settings passed to
// LoadScenes. ChoicePanel is in the templates and in no scene, so its menu has to make a copy.
constexpr const char* kMenus = R"("assets": [
  {"type": "Menu", "name": "Subtitles"},
  {"type": "Menu", "name": "LoadMainMenu", "fields": {"elements": [{"name": "0"}, {"name": "1", "isVisible": false}]}},
  {"type": "Menu", "name": "ZooMap", "fields": {"source": "Interface", "interfaceObject": "ZooMapPanel",
     "elements": [{"name": "Hand", "position": [450, 250]}, {"name": "Spot", "isVisible": false}]}},
  {"type": "Menu", "name": "Pause", "fields": {"pausesGame": true}},
  {"type": "Menu", "name": "Choices Keyboard", "fields": {"dialogOptions": true, "source": "Interface", "interfaceObject": "ChoicePanel"}}],
  "templates": {"ChoicePanel": {"name": "ChoicePanel"}})";

class FrameworkMenus : public FrameworkFixture {
 protected:
  void SetUp() override { ASSERT_EQ(LoadScenes({{"Main.json", kScene}}, kMenus), std::vector<std::string>{}); }
  // The name must be one of those in kMenus: Find gives null for an unknown menu, and this
  // dereferences the result unchecked.
  static Menu& M(const char* name) { return *Menus::Find(name); }
};

// On and off are not opposites during a fade. A menu fading in is on from the first moment, while
// one fading out is neither on nor off until the fade ends, and it stays enabled until then.
TEST_F(FrameworkMenus, TurnOnAndOffWithFadesOnTheRealClock) {
  Menu& m = M("Subtitles");
  EXPECT_TRUE(m.IsOff());
  EXPECT_FALSE(m.IsEnabled());
  engine().SetTimeScale(0.f);  // fades are real time: a frozen game still fades
  m.TurnOn(0.5f);
  struct Check {
    int frames;
    bool on, off, fading, enabled;
    float alpha;
  };
  // Frames count from the previous check, not from the start of the fade. A row with 0 frames
  // looks at the menu straight after the call, before any step.
  auto expect = [&](const Check& c) {
    Step(c.frames);
    EXPECT_EQ(m.IsOn(), c.on) << engine().frameCount();
    EXPECT_EQ(m.IsOff(), c.off) << engine().frameCount();
    EXPECT_EQ(m.IsFading(), c.fading) << engine().frameCount();
    EXPECT_EQ(m.IsEnabled(), c.enabled) << engine().frameCount();
    EXPECT_NEAR(m.alpha(), c.alpha, 1e-4) << engine().frameCount();
  };
  // Half a second is 30 frames, so alpha is 0.5 after 15 and 1 after 30. The fade out below takes
  // a full second, 60 frames, and is halfway after 30.
  const Check fadeIn[] = {{0, true, false, true, true, 0.f}, {15, true, false, true, true, 0.5f}, {15, true, false, false, true, 1.f}};
  for (const Check& c : fadeIn) expect(c);
  m.TurnOff(1.f);
  const Check fadeOut[] = {{0, false, false, true, true, 1.f}, {30, false, false, true, true, 0.5f}, {30, false, true, false, false, 0.f}};
  for (const Check& c : fadeOut) expect(c);
  m.TurnOn();
  EXPECT_TRUE(m.IsOn());
  EXPECT_FALSE(m.IsFading());
  m.TurnOff();
  EXPECT_TRUE(m.IsOff());
}

TEST_F(FrameworkMenus, TurningRoundMidFadeGoesOnFromTheAlphaReached) {
  Menu& m = M("Subtitles");
  m.TurnOn(1.f);
  Step(15);  // a quarter in
  // The seconds given are for a whole fade from 1 to 0. From 0.25 only a quarter of that is
  // needed, so the menu is off after 15 frames and not 60.
  m.TurnOff(1.f);
  EXPECT_NEAR(m.alpha(), 0.25f, 1e-4);
  Step(15);
  EXPECT_TRUE(m.IsOff());
  // The menu's own fade (0.5 s unless authored).
  m.TurnOnWithFade();
  Step(29);
  EXPECT_TRUE(m.IsFading());
  Step(1);
  EXPECT_FALSE(m.IsFading());
  EXPECT_TRUE(m.IsOn());
}

TEST_F(FrameworkMenus, AFadeTurnedRoundEndsOnTheNewFadesClockOnly) {
  Menu& m = M("Subtitles");
  m.TurnOn();
  m.TurnOff(1.f);  // would end at 1 s
  Step(45);        // alpha 0.25
  m.TurnOn(1.f);   // from 0.25: ends at 1.5 s
  Step(15);        // 1 s: the first fade's end
  EXPECT_TRUE(m.IsFading());
  EXPECT_NEAR(m.alpha(), 0.5f, 1e-4);
  // The way from 0.25 to 1 takes 45 frames at one second a fade: 15 are done, 29 more leave it one
  // frame short.
  Step(29);
  EXPECT_TRUE(m.IsFading());
  Step(1);
  EXPECT_FALSE(m.IsFading());
  EXPECT_TRUE(m.IsOn());
  // Cut short: turned on at once mid-fade, then off with a fade of its own.
  m.TurnOff(1.f);
  Step(10);
  m.TurnOff();
  EXPECT_TRUE(m.IsOff());
  m.TurnOn(2.f);
  // The cut fade would have ended 50 frames after the cut, so by frame 60 its end has passed. The
  // new fade of 2 s needs 120 frames and must be only halfway.
  Step(60);  // the cut fade's end passes
  EXPECT_TRUE(m.IsFading());
  Step(60);
  EXPECT_TRUE(m.IsOn());
}

TEST_F(FrameworkMenus, AFadeEndsOnTimeWhateverHappensToItsInterfaceObject) {
  // Its object switched off by something else: the fade still ends, on time.
  Menu& zoo = M("ZooMap");
  engine::SceneObject* panel = FindSceneObject("ZooMapPanel");
  zoo.TurnOn(0.5f);
  EXPECT_TRUE(panel->activeSelf());
  Step(10);
  // Ten frames into a fade of 30. The 19 and 1 that follow complete it, so the fade cannot depend
  // on the panel being active.
  panel->SetActive(false);
  Step(19);
  EXPECT_TRUE(zoo.IsFading());
  Step(1);
  EXPECT_TRUE(zoo.IsOn());
  // The template copy of an interface menu fading out, destroyed by the game: the fade ends all the same.
  Menu& choices = M("Choices Keyboard");
  choices.TurnOn();
  choices.TurnOff(0.5f);
  // TurnOn made this copy, so nothing in the scene stands in for it once it is destroyed. The menu
  // has to finish its 30 frames with no object at all.
  engine().Destroy(choices.interfaceInstance());
  Step(29);
  EXPECT_TRUE(choices.IsFading());
  Step(1);
  EXPECT_TRUE(choices.IsOff());
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FrameworkMenus, FadesGoOnAcrossASceneChangeInTheNewScenesObject) {
  // The fixture loaded one scene, and this test needs two, so it starts over with a new runtime.
  // Menus must be looked up after this, since the earlier ones are gone with the old runtime.
  runtime.reset();
  runtime = std::make_unique<Runtime>();
  ASSERT_EQ(LoadScenes({{"Main.json", kScene}, {"Other.json", R"({"scene": "Other", "objects": [
      {"name": "ZooMapPanel", "active": false, "children": [{"name": "Hand", "components": [{"type": "RectTransform"}]}]}]})"}},
                       kMenus, "Main"),
            std::vector<std::string>{});
  // This reference is used across both scene changes below, while the panel has to be found again
  // after each one.
  Menu& zoo = M("ZooMap");
  zoo.TurnOn(1.f);
  Step(20);
  engine().LoadScene("Other");
  // The scene asked for becomes active during this step, and the fade counts the frame too: 20 + 1
  // gives an alpha of 21/60. Another 38 reach frame 59, and one more ends it.
  Step(1);
  engine::SceneObject* panel = FindSceneObject("ZooMapPanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(zoo.interfaceInstance(), panel);  // shown in the new scene, still fading in
  EXPECT_TRUE(zoo.IsFading());
  EXPECT_NEAR(zoo.alpha(), 21.f / 60.f, 1e-4);
  Step(38);
  EXPECT_TRUE(zoo.IsFading());
  Step(1);
  EXPECT_TRUE(zoo.IsOn());
  // Fading out across a change back: the new scene's object is shown until the fade ends, then switched off.
  zoo.TurnOff(1.f);
  Step(30);
  engine().LoadScene("Main");
  Step(1);
  panel = FindSceneObject("ZooMapPanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(zoo.IsFading());
  Step(28);
  // Main's panel is authored inactive, so it is active here only because the menu switched it on
  // for the rest of its fade out. The frames add up as 30 + 1 + 28 = 59, with the end on the 60th.
  EXPECT_TRUE(panel->activeSelf());
  Step(1);
  EXPECT_TRUE(zoo.IsOff());
  EXPECT_FALSE(panel->activeSelf());
  // Other's panel has no Spot although the menu lists one, and that is not reported as an error.
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FrameworkMenus, ElementsByNameWithVisibilityAndPosition) {
  Menu& load = M("LoadMainMenu");
  EXPECT_TRUE(load.GetElement("0")->isVisible);
  EXPECT_FALSE(load.GetElement("1")->isVisible);
  EXPECT_TRUE(load.SetElementVisibility("0", false));
  EXPECT_FALSE(Menus::FindElement("LoadMainMenu", "0")->isVisible);
  // Changing an element that does not exist returns false and logs an error naming both menu and
  // element. The lookups below answer an unknown name with null.
  EXPECT_FALSE(load.SetElementVisibility("7", true));
  EXPECT_EQ(Errors(), std::vector<std::string>{"Menu 'LoadMainMenu' has no element '7'."});
  EXPECT_EQ(Menus::Find("Nothing"), nullptr);
  EXPECT_EQ(Menus::FindElement("LoadMainMenu", "9"), nullptr);
}

TEST_F(FrameworkMenus, AnInterfaceMenuShowsItsObjectAndPutsItsElementsThere) {
  Menu& zoo = M("ZooMap");
  engine::SceneObject* panel = FindSceneObject("ZooMapPanel");
  zoo.TurnOn();
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(zoo.interfaceInstance(), panel);
  auto* hand = FindSceneObject("ZooMapPanel/Hand")->GetComponent<engine::RectTransform>();
  // The authored element position goes to the anchored position of the object with the same name
  // under the panel, and an element that is not visible has its object switched off.
  EXPECT_EQ(hand->anchoredPosition(), engine::Vector2(450.f, 250.f));
  EXPECT_FALSE(FindSceneObject("ZooMapPanel/Spot")->activeSelf());
  // Changes made while the menu is on reach the scene object at once, without turning the menu off
  // and on again.
  zoo.SetElementPosition("Hand", {450.f, 60.f});
  EXPECT_EQ(hand->anchoredPosition(), engine::Vector2(450.f, 60.f));
  zoo.SetElementVisibility("Spot", true);
  // An element without a position of its own keeps where it was authored.
  EXPECT_EQ(FindSceneObject("ZooMapPanel/Spot")->transform().localPosition, engine::Vector3(5.f, 6.f, 1.f));
  zoo.Recalculate();
  EXPECT_EQ(zoo.recalculations(), 1);
  Menus::Current().RecalculateAll();
  // RecalculateAll adds to the same count as a direct call, so one of each makes 2.
  EXPECT_EQ(zoo.recalculations(), 2);
  zoo.TurnOff();
  EXPECT_FALSE(panel->activeSelf());
  // Switching to the framework's own drawn menu leaves the scene alone.
  zoo.SetSource(MenuSource::Drawn);
  zoo.TurnOn();
  EXPECT_FALSE(panel->activeSelf());
}

TEST_F(FrameworkMenus, AMissingInterfaceObjectIsCopiedFromTheTemplate) {
  Menu& choices = M("Choices Keyboard");
  choices.TurnOn();
  ASSERT_NE(choices.interfaceInstance(), nullptr);
  // The copy carries the template's name unchanged, so it can be found by the name the menu asks
  // for.
  EXPECT_EQ(choices.interfaceInstance()->name, "ChoicePanel");
  // The dialogOptions field alone causes this state, with no conversation running. Turning the
  // menu off gives it up again.
  EXPECT_EQ(StateHandler::Current().gameState(), GameState::DialogOptions);
  choices.TurnOff();
  EXPECT_EQ(StateHandler::Current().gameState(), GameState::Normal);
}

TEST_F(FrameworkMenus, APausingMenuPausesWhileOnAndLeavesAnotherPauseAlone) {
  int paused = 0, unpaused = 0;
  Events::Current().gamePaused.Subscribe([&] { ++paused; });
  Events::Current().gameUnpaused.Subscribe([&] { ++unpaused; });
  Menu& pause = M("Pause");
  pause.TurnOn();
  EXPECT_EQ(StateHandler::Current().gameState(), GameState::Paused);
  EXPECT_EQ(engine().timeScale(), 0.f);
  pause.TurnOff();
  EXPECT_EQ(StateHandler::Current().gameState(), GameState::Normal);
  EXPECT_EQ(engine().timeScale(), 1.f);
  EXPECT_EQ(paused, 1);
  EXPECT_EQ(unpaused, 1);
  // Paused by someone else: the menu does not end that pause.
  StateHandler::Current().Pause();
  pause.TurnOn();
  pause.TurnOff();
  EXPECT_TRUE(StateHandler::Current().IsPaused());
}

TEST_F(FrameworkMenus, TheMenuActionTurnsMenusOnAndOff) {
  // These actions are made by hand and belong to no list, which is why the error below says so. An
  // action left at its defaults turns its menu on.
  ActionMenu on, off, missing;
  on.menu = "Subtitles";
  off.menu = "Subtitles";
  off.change = MenuChange::TurnOff;
  off.fadeSeconds = 0.5f;
  missing.menu = "Nope";
  on.Run();
  EXPECT_TRUE(M("Subtitles").IsOn());
  off.Run();
  EXPECT_TRUE(M("Subtitles").IsFading());
  // Skipping does not wait out the half second: the fade that Run started is finished on the spot.
  off.Skip();
  EXPECT_TRUE(M("Subtitles").IsOff());
  missing.Run();
  EXPECT_EQ(Errors(), std::vector<std::string>{"ActionMenu in no action list: there is no menu 'Nope'."});
}

TEST_F(FrameworkMenus, TheSettingsHoldTheCursorAndInputChoices) {
  // A reference to the shared settings, so what is written through it is seen by the next call to
  // Current, as the last check shows.
  Settings& s = Settings::Current();
  EXPECT_EQ(s.cursorDisplay, CursorDisplay::Always);
  EXPECT_EQ(s.inputMethod, InputMethod::MouseAndKeyboard);
  s.inputMethod = InputMethod::KeyboardOrController;
  s.hideLockedCursor = true;
  s.cursorDisplay = CursorDisplay::Never;
  EXPECT_EQ(Settings::Current().cursorDisplay, CursorDisplay::Never);
}

}  // namespace
}  // namespace framework
