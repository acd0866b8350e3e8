// The scene around the rhythm dance: music following the dance state, the
// reactions, the tutorial panel, the zone judge and the lights.

#include "src/minigames/rhythm/dance_floor.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/audio/audio.h"
#include "platform/engine/core/log.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/sounds.h"
#include "tests/support/framework_fixture.h"

namespace {

// Builds each test's scene from JSON text, so a test supplies its objects and then drives the
// frames itself. Frames run at about 60 a second, which is how the frame counts below turn into
// seconds.
class DanceFloor : public testing_support::FrameworkFixture {
 protected:
  // Takes the inside of the "objects" array, comma separated and without its brackets. A failed
  // ASSERT here leaves only Load, not the calling test, so a scene that did not load shows up as
  // later failures too.
  void Load(const std::string& objects) {
    // Local 2 is the dance state that the music test moves from 0 to 1 to 2. The song is only 0.5
    // s long so that a test can outlast it in a few frames.
    const std::string text = R"({"scene": "Club", "locals": [{"id": 2, "type": "int", "value": 0}],
      "assets": [{"type": "AudioClip", "name": "song", "fields": {"length": 0.5}},
        {"type": "Sprite", "name": "cheer"}, {"type": "Sprite", "name": "boo"}, {"type": "Sprite", "name": "win"},
        {"type": "AnimatorController", "name": "Bubble", "fields": {"layers": [{"states": [{"name": "Rest", "loop": true},
          {"name": "Amazing", "length": 1}, {"name": "CorrectLeft", "length": 1}, {"name": "Blink", "length": 1}]}]}}],
      "objects": [)" + objects + "]}";
    ASSERT_EQ(LoadScenes({{"Club.json", text}}), std::vector<std::string>{});
  }
};

// State 0 leaves the music silent, state 1 starts it and fades the ambience out, and state 2
// brings the ambience back as a loop.
TEST_F(DanceFloor, MusicFollowsTheDanceState) {
  Load(R"({"name": "Music", "components": [{"type": "AudioSource", "fields": {"clip": "song"}}, {"type": "Sound"}]},
    {"name": "Amb", "components": [{"type": "AudioSource", "fields": {"clip": "song"}}, {"type": "Sound"}]},
    {"name": "Notes", "components": [{"type": "MoveNotes", "fields": {"music": "Music", "amb": "Amb"}}]})");
  auto* music = engine().Find("Music")->GetComponent<framework::Sound>();
  auto* amb = engine().Find("Amb")->GetComponent<framework::Sound>();
  // The ambience has to be sounding already, or there would be nothing to fade out at state 1.
  amb->Play();
  Step(5);
  EXPECT_FALSE(music->IsPlaying());
  variables().SetLocalInt(2, 1);
  Step();
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_TRUE(amb->IsFadingOut());
  // 40 frames are about 0.67 s, longer than the 0.5 s clip, so the music can only still be playing
  // if it was restarted.
  Step(40);  // the song clip ended and was started again
  EXPECT_TRUE(music->IsPlaying());
  variables().SetLocalInt(2, 2);
  Step();
  EXPECT_TRUE(amb->IsPlaying());
  EXPECT_TRUE(amb->loop);
  EXPECT_FALSE(engine().Find("Notes")->GetComponent<game::MoveNotes>()->startplay);
}

// Each list holds a single entry, so whichever way a sprite or position is picked, the outcome is
// known.
TEST_F(DanceFloor, ReactionsShowAndPlay) {
  Load(R"({"name": "Spot", "position": [4, 2, 0]},
    {"name": "Marker", "components": [{"type": "SpriteRenderer"}, {"type": "Animator", "fields": {"controller": "Bubble"}}]},
    {"name": "Bubble", "components": [{"type": "SpriteRenderer"}, {"type": "Animator", "fields": {"controller": "Bubble"}},
      {"type": "DiscoCheers", "fields": {"cheers": ["cheer"], "bads": ["boo"], "positions": ["Spot"],
        "LeftAnimator": "Marker", "LeftNoteRenderer": "Marker", "WinLeftNoteSprite": "win"}}]},
    {"name": "Empty", "components": [{"type": "DiscoCheers"}]})");
  engine::SceneObject* bubble = engine().Find("Bubble");
  auto* cheers = bubble->GetComponent<game::DiscoCheers>();
  // One call has three effects, checked in turn: the sprite from the list, the move to Spot's
  // position and the Amazing state.
  cheers->Cheering();
  EXPECT_EQ(bubble->GetComponent<engine::SpriteRenderer>()->sprite->name, "cheer");
  EXPECT_EQ(bubble->transform().position(), engine::Vector3(4.f, 2.f, 0.f));
  EXPECT_TRUE(bubble->GetComponent<engine::Animator>()->IsCurrentState(0, "Amazing"));
  cheers->Baading();
  EXPECT_EQ(bubble->GetComponent<engine::SpriteRenderer>()->sprite->name, "boo");
  // The left-hand reaction works on the objects wired to the left fields, here Marker, and not on
  // the bubble that owns the component.
  cheers->PerfectLeft();
  engine::SceneObject* marker = engine().Find("Marker");
  EXPECT_EQ(marker->GetComponent<engine::SpriteRenderer>()->sprite->name, "win");
  EXPECT_TRUE(marker->GetComponent<engine::Animator>()->IsCurrentState(0, "CorrectLeft"));
  engine().Find("Empty")->GetComponent<game::DiscoCheers>()->Cheering();  // empty lists: lines, no crash
  // The exact match also fixes the order, sprites before positions, and shows that the earlier
  // calls on the wired bubble wrote no error.
  EXPECT_EQ(Errors(), (std::vector<std::string>{"'Empty': DiscoCheers has no sprites in cheers.", "'Empty': DiscoCheers has no positions."}));
}

// The fade takes about half a second: 15 frames are 0.25 s, which leaves alpha at 0.5.
TEST_F(DanceFloor, TutorialPanelFadesOutAndOff) {
  Load(R"({"name": "Panel", "components": [{"type": "CanvasGroup"}, {"type": "DanceTutorial", "fields": {"dance_Tutorial": "Panel/Card"}}],
    "children": [{"name": "Card"}]})");
  auto* tutorial = engine().Find("Panel")->GetComponent<game::DanceTutorial>();
  tutorial->FadeTrue();
  Step(15);
  EXPECT_NEAR(engine().Find("Panel")->GetComponent<engine::CanvasGroup>()->alpha, 0.5f, 0.02f);
  // 33 frames in all are 0.55 s, just past the end of the fade. The card is then inactive, and the
  // flag and the fade value are back at their resting values, ready for another fade.
  Step(18);
  EXPECT_FALSE(engine().Find("Panel")->transform().Find("Card")->object().activeSelf());
  EXPECT_FALSE(tutorial->_fade);
  EXPECT_EQ(tutorial->_fadevalue, 1.f);
}

TEST_F(DanceFloor, ZoneJudgeByLabelAndArrow) {
  // One press in one zone: ran lists the action lists expected to log, in order, and destroyed
  // tells whether the note is gone afterwards.
  struct Case {
    int zone;
    const char* tag;
    const char* key;
    std::vector<std::string> ran;
    bool destroyed;
  };
  // Zone 1 is the good one and runs cheers plus the arrow's own win list. Zones 0 and 2 run bads.
  // A press that does not match the note's tag runs nothing and leaves the note in place.
  const std::vector<Case> cases = {
      {1, "Musicnoteup", "UpArrow", {"cheers", "winup"}, true},
      {1, "Musicnoteright", "RightArrow", {"cheers", "winright"}, true},
      {0, "Musicnoteleft", "LeftArrow", {"bads"}, true},
      {2, "Musicnoteright", "RightArrow", {"bads", "winright"}, true},  // as authored
      {2, "Musicnotedown", "DownArrow", {"bads"}, true},
      {1, "Musicnoteup", "DownArrow", {}, false},   // the wrong arrow
      {1, "Untagged", "UpArrow", {}, false},        // not a note: no label
  };
  for (const Case& c : cases) {
    // The old runtime is destroyed before the new one is built; a plain assignment would have both
    // alive for a moment. A fresh scene is needed because a judged note is destroyed.
    runtime.reset();
    runtime = std::make_unique<framework::Runtime>();
    std::string lists;
    // Every list logs its own name, so the log shows which lists ran and in what order.
    for (const char* l : {"cheers", "bads", "winleft", "winright", "winup", "windown"})
      lists += R"({"name": ")" + std::string(l) + R"(", "components": [{"type": "ActionList", "fields": {"actions": [{"type": "ActionLog", "fields": {"text": ")" + l + R"("}}]}}]}, )";
    Load(lists + R"({"name": "Note", "tag": ")" + c.tag + R"("}, {"name": "Zone", "components": [{"type": "CheckNote", "fields": {"myPos": )" +
         std::to_string(c.zone) + R"(, "cheers": "cheers", "bads": "bads", "winleft": "winleft", "winright": "winright", "winup": "winup", "windown": "windown"}}]})");
    auto* zone = engine().Find("Zone")->GetComponent<game::CheckNote>();
    // The contact is handed to the zone directly, with only the touching object filled in, so the
    // test needs no colliders or physics step.
    engine::Collision2D touch;
    touch.object = engine().Find("Note");
    zone->OnCollisionEnter(touch);
    // Cleared after the contact and before the key, so only what the press causes is compared.
    engine::Log::Clear();
    runtime->input().GetDevices().SetKey(c.key, true);
    Step();
    std::vector<std::string> ran;
    // Error lines are left out; only the names logged by the lists count.
    for (const auto& e : engine::Log::Entries())
      if (e.level != engine::LogLevel::Error) ran.push_back(e.text);
    EXPECT_EQ(ran, c.ran) << c.tag << " " << c.zone << " " << c.key;
    // A destroyed note can no longer be found by name, so a null result stands for destroyed.
    EXPECT_EQ(engine().Find("Note") == nullptr, c.destroyed) << c.tag << " " << c.zone;
  }
}

TEST_F(DanceFloor, LightsToggleOnTheirCountdowns) {
  Load(R"({"name": "L0", "components": [{"type": "SpriteRenderer"}]}, {"name": "L1", "components": [{"type": "SpriteRenderer"}]},
    {"name": "Lights", "components": [{"type": "DiscoLights", "fields": {"discolights": ["L0", "L1"], "lowestTime": 0.5, "highestTime": 0.5}}]},
    {"name": "Sign", "components": [{"type": "Animator", "fields": {"controller": "Bubble"}},
      {"type": "OutsideClubLightAnim", "fields": {"_clips": ["Blink"], "_minWaitTime": 0.2, "_maxWaitTime": 0.2}}]},
    {"name": "Dark", "components": [{"type": "OutsideClubLightAnim"}]})");
  auto* l0 = engine().Find("L0")->GetComponent<engine::SpriteRenderer>();
  Step();
  EXPECT_FALSE(l0->enabled());  // toggled at once: the countdowns start at 0
  EXPECT_GE(l0->color.a, 0.1f);
  EXPECT_LE(l0->color.a, 0.8f);
  // This makes 30 frames since the start, and the countdown set by the first toggle has not run
  // out yet. Two more frames take it past 0.5 s with a little room for rounding.
  Step(29);
  EXPECT_FALSE(l0->enabled());
  Step(2);
  EXPECT_TRUE(l0->enabled());
  // The 0.2 s wait is long over by frame 32, and Blink lasts 1 s, so it is still the current
  // state.
  EXPECT_TRUE(engine().Find("Sign")->GetComponent<engine::Animator>()->IsCurrentState(0, "Blink"));
  // Dark ran for all 32 frames without clips and still wrote a single line.
  EXPECT_EQ(Errors(), std::vector<std::string>{"'Dark': OutsideClubLightAnim has no clips."});
}

}  // namespace
