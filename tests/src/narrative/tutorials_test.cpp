// Lessons that fade once learnt, and interface parts that hide while the
// story takes over.

#include "src/narrative/tutorials.h"

#include <gtest/gtest.h>

#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/game_state.h"
#include "platform/framework/menus.h"
#include "platform/framework/options.h"
#include "tests/src/player/player_scene.h"
#include "tests/support/framework_fixture.h"

using framework::GameState;
using game::FadeTutorial;

namespace {

// Four list objects as a bare run of JSON members, without an enclosing bracket, so LoadScene can
// join a test's own objects after a comma. Each list logs one distinct text, so counting that text
// tells how often the list ran.
const char* const kLists = R"(
  {"name": "Hotspots", "components": [{"type": "ActionList", "fields": {"actions": [{"type": "ActionLog", "fields": {"text": "hotspots on"}}]}}]},
  {"name": "Any", "components": [{"type": "ActionList", "fields": {"actions": [{"type": "ActionLog", "fields": {"text": "any"}}]}}]},
  {"name": "Showing", "components": [{"type": "ActionList", "fields": {"actions": [{"type": "ActionLog", "fields": {"text": "showing"}}]}}]},
  {"name": "Hiding", "components": [{"type": "ActionList", "fields": {"actions": [{"type": "ActionLog", "fields": {"text": "hiding"}}]}}]})";

class Tutorials : public testing_support::FrameworkFixture {
 protected:
  // The locals are inserted at index 1, just inside the scene's opening brace, so the fragment has
  // to end in a comma. Ids 5, 6 and 7 hold the learnt flags of the move, interact and glitter
  // lessons. `extra` goes to LoadScenes as a further JSON fragment, such as menu assets. The
  // closing Step gives the components a first tick before the test acts.
  void LoadScene(const std::string& objects, const std::string& extra = "") {
    std::string text = testing_support::PlayerScene("", std::string(kLists) + ", " + objects);
    text.insert(1, R"("locals": [{"id": 5, "type": "bool"}, {"id": 6, "type": "bool"}, {"id": 7, "type": "bool"}], )");
    ASSERT_EQ(LoadScenes({{"Walk.json", text}}, extra), std::vector<std::string>{});
    Step();
  }
  // The three lessons share one CanvasGroup on "Hints", while the run hint sits under an object
  // and group of its own. That split lets the tests check that neither fade touches the other's
  // hints.
  void LoadLessons() {
    LoadScene(R"({"name": "Hints", "components": [{"type": "CanvasGroup"}, {"type": "FadeTutorial", "fields": {
        "activateHotspots": "Hotspots", "tutorial_Move": "Hints/Move", "tutorial_Interact": "Hints/Interact",
        "tutorial_Glitter": "Hints/Glitter"}}],
      "children": [{"name": "Move"}, {"name": "Interact"}, {"name": "Glitter"}]},
      {"name": "RunHint", "components": [{"type": "CanvasGroup"}, {"type": "RunTutorial", "fields": {"tutorial_Run": "RunHint/Run"}}],
      "children": [{"name": "Run"}]})");
    hints = engine().Find("Hints");
    lessons = hints->GetComponent<FadeTutorial>();
    vod = engine().Find("TOVELANDRA/VOD")->GetComponent<engine::Animator>();
  }
  // Goes through the parent's transform, which still finds a hint after it has been switched off.
  // It needs LoadLessons first, since `hints` is null until then.
  engine::SceneObject* Hint(const char* name) { return &hints->transform().Find(name)->object(); }
  static void SetState(GameState s) { framework::StateHandler::Current().SetGameState(s); }
  // Holds the action for one step and releases it in the next, so a second call in the same test
  // counts as a new press. Two frames have passed on return.
  void Sparkle() {
    runtime->input().GetPlayer(0).DriveAction("Sparkle", true);
    Step();
    runtime->input().GetPlayer(0).DriveAction("Sparkle", false);
    Step();
  }
  static int Lines(const std::string& text) { return int(FramesOf(text).size()); }

  // These three stay null unless the test calls LoadLessons; tests that use LoadScene alone must
  // not touch them.
  engine::SceneObject* hints = nullptr;
  FadeTutorial* lessons = nullptr;
  engine::Animator* vod = nullptr;
};

// Follows one lesson from its condition through the fade to its aftermath. The lesson needs normal
// play and a MoveSpeed above 0.5: 1.0 in a cutscene and exactly 0.5 in normal play teach nothing,
// and 0.6 does.
TEST_F(Tutorials, MoveLessonOnlyInNormalPlayFadesAllHints) {
  LoadLessons();
  SetState(GameState::Cutscene);
  vod->SetFloat("MoveSpeed", 1.f);
  Step();
  EXPECT_FALSE(variables().GetLocalBool(5));  // not taught during a cutscene
  SetState(GameState::Normal);
  vod->SetFloat("MoveSpeed", 0.5f);
  Step();
  EXPECT_FALSE(variables().GetLocalBool(5));  // the test is strict
  vod->SetFloat("MoveSpeed", 0.6f);
  Step();
  EXPECT_TRUE(variables().GetLocalBool(5));
  EXPECT_TRUE(lessons->_fade);
  Step();
  EXPECT_EQ(Lines("hotspots on"), 1);
  auto* group = hints->GetComponent<engine::CanvasGroup>();
  EXPECT_LT(group->alpha, 1.f);
  // With the step before it this makes 30 steps since `_fade` was set, by which time all three
  // hints are off and the fade value is back at 1 for the next lesson.
  Step(29);
  EXPECT_FALSE(Hint("Move")->activeSelf());
  EXPECT_FALSE(Hint("Interact")->activeSelf());
  EXPECT_FALSE(Hint("Glitter")->activeSelf());
  EXPECT_TRUE(engine().Find("RunHint/Run")->activeSelf());  // the run hint has its own fade
  EXPECT_FALSE(lessons->_fade);
  EXPECT_EQ(lessons->_fadevalue, 1.f);
  // A learnt lesson never fades again, and the hotspots list runs once.
  Hint("Move")->SetActive(true);
  // MoveSpeed is still 0.6 in normal play, so the lesson's condition holds in each of these steps.
  // Only the learnt flag in local 5 keeps the fade from starting again.
  Step(5);
  EXPECT_FALSE(lessons->_fade);
  EXPECT_EQ(Lines("hotspots on"), 1);
  EXPECT_GT(group->alpha, 0.1f);  // fading back in
}

// The same press is made twice and only the game state differs, so the state alone decides whether
// local 7 is set. The fade lasts longer than the two steps in Sparkle, which is why `_fade` can
// still be seen as true.
TEST_F(Tutorials, GlitterLessonNeedsACutsceneInThatFrame) {
  LoadLessons();
  Sparkle();
  EXPECT_FALSE(variables().GetLocalBool(7));
  SetState(GameState::Cutscene);
  Sparkle();
  EXPECT_TRUE(variables().GetLocalBool(7));
  EXPECT_TRUE(lessons->_fade);
}

// There is no Step between running the list and checking local 6, so the lesson has to react while
// the list begins, not at a later tick. The three runs change one condition at a time: wrong
// state, hint switched off, then both right.
TEST_F(Tutorials, InteractLessonWhenAListBeginsInACutscene) {
  LoadLessons();
  auto* any = engine().Find("Any")->GetComponent<framework::ActionList>();
  any->Run();  // normal play
  EXPECT_FALSE(variables().GetLocalBool(6));
  SetState(GameState::Cutscene);
  Hint("Interact")->SetActive(false);
  any->Run();
  EXPECT_FALSE(variables().GetLocalBool(6));  // the hint is not shown
  Hint("Interact")->SetActive(true);
  any->Run();
  EXPECT_TRUE(variables().GetLocalBool(6));
  EXPECT_TRUE(lessons->_fade);
}

// The counterpart to the move lesson's check on "RunHint/Run": here the run hint goes and the
// shared hints stay.
TEST_F(Tutorials, RunHintFadesOnlyItself) {
  LoadLessons();
  auto* run = engine().Find("RunHint")->GetComponent<game::RunTutorial>();
  run->FadeTrue();
  Step(31);
  EXPECT_FALSE(engine().Find("RunHint")->transform().Find("Run")->object().activeSelf());
  EXPECT_TRUE(Hint("Move")->activeSelf());
  EXPECT_FALSE(run->_fade);
}

TEST_F(Tutorials, MissingWalkerWritesOneLine) {
  // Loads a bare scene without PlayerScene, because LoadScene would bring in the walker that has
  // to be absent here. Five steps with one error show that the problem is reported once and not at
  // each tick.
  ASSERT_EQ(LoadScenes({{"Bare.json", R"({"scene": "Bare", "objects": [{"name": "Hints", "components": [{"type": "CanvasGroup"}, {"type": "FadeTutorial"}]}]})"}}),
            std::vector<std::string>{});
  Step(5);
  EXPECT_EQ(Errors(), std::vector<std::string>{"'Hints': FadeTutorial has no animator on \"VOD\"."});
}

// Puts the components side by side in one scene and drives them through the same states, so each
// must agree with the others in the very step after a change.
TEST_F(Tutorials, InterfaceHidesWhileTheStoryTakesOver) {
  LoadScene(R"({"name": "Show", "components": [{"type": "TutorialShow", "fields": {"showing": "Showing", "hiding": "Hiding"}}]},
    {"name": "Button", "components": [{"type": "SpriteRenderer"}, {"type": "FadeDuringCutscenes"}]},
    {"name": "Card", "components": [{"type": "Image"}, {"type": "FadeDuringCutscenes", "fields": {"_closeUp": true, "_hasText": true}}],
      "children": [{"name": "Label", "components": [{"type": "Text"}]}]},
    {"name": "Talker", "components": [{"type": "SpriteRenderer"}, {"type": "HideDuringTalk", "fields": {"_Activated": true}}]},
    {"name": "Idle", "components": [{"type": "SpriteRenderer"}, {"type": "HideDuringTalk"}]})");
  engine().Find("Show")->GetComponent<game::TutorialShow>()->ShowIt();
  // Button, Talker and Idle carry a SpriteRenderer and Card carries an Image, so the lambda tries
  // the sprite first and falls back to the image.
  auto drawn = [&](const char* name) {
    engine::SceneObject* o = engine().Find(name);
    if (auto* r = o->GetComponent<engine::SpriteRenderer>()) return r->enabled();
    return o->GetComponent<engine::Image>()->enabled();
  };
  auto* label = engine().Find("Card")->GetComponentInChildren<engine::Text>();
  struct Case {
    GameState state;
    bool visible;
    const char* list;
  };
  // Normal comes last, so it also proves that everything comes back after being hidden. The three
  // states before it all hide, yet each must log "hiding" once more.
  for (const Case c : {Case{GameState::Cutscene, false, "hiding"}, Case{GameState::DialogOptions, false, "hiding"},
                       Case{GameState::Paused, false, "hiding"}, Case{GameState::Normal, true, "showing"}}) {
    SetState(c.state);
    // Clearing the log before the step makes the count below cover this state alone.
    engine::Log::Clear();
    Step();
    EXPECT_EQ(drawn("Button"), c.visible) << int(c.state);
    EXPECT_EQ(drawn("Card"), c.visible) << int(c.state);
    EXPECT_EQ(label->enabled(), c.visible) << int(c.state);
    EXPECT_EQ(drawn("Talker"), c.visible) << int(c.state);
    EXPECT_FALSE(drawn("Idle"));  // not activated: hidden as `_hide` was left
    EXPECT_EQ(Lines(c.list), 1) << int(c.state);
  }
}

TEST_F(Tutorials, InteractHintHidesWhileSpeechAudioPlays) {
  LoadScene(R"({"name": "Hint", "components": [{"type": "Image"}, {"type": "FadeInteractDuringDialogue"}],
    "children": [{"name": "Label", "components": [{"type": "Text"}]}]})");
  engine::SceneObject* hint = engine().Find("Hint");
  auto* image = hint->GetComponent<engine::Image>();
  auto* label = hint->GetComponentInChildren<engine::Text>();
  testing_support::Say("TOVELANDRA", 0.5f, false);  // a line without audio keeps it shown
  Step(2);
  EXPECT_TRUE(image->enabled());
  testing_support::Say("TOVELANDRA", 0.5f, true);
  Step(2);
  EXPECT_TRUE(hint->GetComponent<game::FadeInteractDuringDialogue>()->_hide);
  EXPECT_FALSE(image->enabled());
  EXPECT_FALSE(label->enabled());
  // Runs past the end of the spoken line, after which image and label must both return without any
  // further call.
  Step(60);
  EXPECT_TRUE(image->enabled());
  EXPECT_TRUE(label->enabled());
}

// Follows the countdown in `amounts` by hand. With the box on, five ticks take it from 5 round to
// 5 again, and the action falls on the fifth: four ticks in normal play leave "SB" on and the next
// one turns it off.
TEST_F(Tutorials, SubtitleBoxClosedEverySixthTickOutsideCutscenes) {
  LoadScene(R"({"name": "Check", "active": false, "components": [{"type": "CheckSB"}]})",
            R"("assets": [{"type": "Menu", "name": "SB"}, {"type": "Menu", "name": "Subtitles"}])");
  game::CheckSB* check = nullptr;  // on an inactive object: ticked here only
  // The walk over all objects reaches the inactive "Check". It must stay inactive, since ticks
  // from the engine would upset the exact counts below.
  engine().ForEachObject([&](engine::SceneObject& o) {
    if (o.name == "Check") check = o.GetComponent<game::CheckSB>();
  });
  ASSERT_NE(check, nullptr);
  framework::Menu* sb = framework::Menus::Find("SB");
  // Any value other than 1 would do; it lets the later check show that the ticks raised the
  // volume.
  framework::Settings::Current().defaultMusicVolume = 0.3f;
  check->OnPhysicsTick();  // "SB" is off: nothing
  EXPECT_EQ(check->amounts, 5);
  sb->TurnOn();
  SetState(GameState::Cutscene);
  for (int i = 0; i < 5; ++i) check->OnPhysicsTick();
  EXPECT_EQ(framework::Settings::Current().defaultMusicVolume, 1.f);
  EXPECT_EQ(check->amounts, 5);  // counted down and reset during the cutscene
  EXPECT_TRUE(sb->IsOn());
  SetState(GameState::Normal);
  for (int i = 0; i < 4; ++i) check->OnPhysicsTick();
  EXPECT_TRUE(sb->IsOn());
  check->OnPhysicsTick();
  EXPECT_FALSE(sb->IsOn());
  EXPECT_EQ(check->amounts, 5);
  framework::Menus::Find("Subtitles")->TurnOn();
  sb->TurnOn();
  // Six ticks are one more than the round that closed the box above, so only the subtitles menu
  // can be keeping it on.
  for (int i = 0; i < 6; ++i) check->OnPhysicsTick();
  EXPECT_TRUE(sb->IsOn());  // subtitles on: the box may stay
}

// Here the object is active and the engine ticks it, so 30 steps with a single error show that the
// message is not repeated.
TEST_F(Tutorials, SubtitleCheckWithoutTheMenusWritesOneLine) {
  LoadScene(R"({"name": "Check", "components": [{"type": "CheckSB"}]})");
  Step(30);
  EXPECT_EQ(Errors(), std::vector<std::string>{"'Check': CheckSB has no menus \"Subtitles\" and \"SB\"."});
}

}  // namespace
