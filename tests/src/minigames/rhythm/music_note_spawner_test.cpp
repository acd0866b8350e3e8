// The rhythm dance's note spawner: notes on the beat from the chart, the hit
// window, the direction latches, the result from the score, and the glitter.

#include "src/minigames/rhythm/music_note_spawner.h"

#include <gtest/gtest.h>

#include "platform/engine/audio/audio.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/sounds.h"
#include "src/effects/camera_shake.h"
#include "src/player/glitter.h"
#include "tests/support/framework_fixture.h"

using game::Direction;
using game::MusicNoteSpawner;

namespace {

// An object whose action list logs the object's own name, which lets Ran count how often the
// spawner started that list.
std::string List(const std::string& name) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "ActionList", "fields": {"actions": [{"type": "ActionLog", "fields": {"text": ")" +
         name + R"("}}]}}]})";
}

// The beep given to each source lasts 0.2 s, about 12 frames, so Playing is true only shortly
// after the sound was started.
std::string Source(const std::string& name) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "AudioSource", "fields": {"clip": "beep"}}]})";
}

// Chart entries from letters: "udlr" per beat, "-" for none.
std::string Chart(std::initializer_list<const char*> beats) {
  // The size passes 1 once an entry follows the bracket, so the first entry gets no comma. With no
  // beats the result is "[]".
  std::string out = "[";
  for (const char* b : beats) {
    const std::string s = b;
    // Gives JSON text rather than a bool. Only the presence of a letter counts, not its place:
    // "lu" and "ul" give the same entry, and "-" matches no lane.
    auto has = [&](char c) { return s.find(c) != std::string::npos ? "true" : "false"; };
    out += std::string(out.size() > 1 ? ", " : "") + R"({"_up": )" + has('u') + R"(, "_down": )" + has('d') +
           R"(, "_left": )" + has('l') + R"(, "_right": )" + has('r') + "}";
  }
  return out + "]";
}

// Sets up a spawner with its lists, sounds and note templates, and gives the tests input and lane
// helpers. Tests read the spawner's own fields to see what is waiting and what was judged.
class Rhythm : public testing_support::FrameworkFixture {
 protected:
  // spawnerFields is raw JSON placed after the chart, and an empty string adds no comma. Passing
  // false for cameras leaves out the glitter thrower as well as the camera with its shaker and
  // puncher.
  void Load(const std::string& spawnerFields, const std::string& chart, bool cameras = true) {
    std::string objects = List("positive") + ", " + List("negative");
    for (const char* w : {"winUp", "winDown", "winLeft", "winRight"}) objects += ", " + List(w);
    for (const char* s : {"miss", "power", "bad", "ok", "good"}) objects += ", " + Source(s);
    if (cameras)
      objects += R"(, {"name": "Main Camera", "components": [{"type": "Camera"}, {"type": "CameraShaker"},
          {"type": "CameraPuncher", "fields": {"_targetCamera": "Main Camera"}}]},
        {"name": "Thrower", "components": [{"type": "GlitterThrowingHand", "fields": {"_delayBeforeAnimationStart": 0.4}}],
          "children": [{"name": "Glitter"}, {"name": "Hand", "active": false, "components": [{"type": "SpriteRenderer"}]}]})";
    // Locals 2 and 8 start at 0; the score is read from 8. The lanes stand at x -3, -1, 1 and 3
    // for up, down, left and right. No tempo is given, so the default applies unless a test adds
    // one.
    const std::string text = R"({"scene": "Club", "locals": [{"id": 2, "type": "int", "value": 0}, {"id": 8, "type": "int", "value": 0}],
      "templates": {"NoteUp": {"name": "NoteUp"}, "NoteDown": {"name": "NoteDown"}, "NoteLeft": {"name": "NoteLeft"}, "NoteRight": {"name": "NoteRight"}},
      "assets": [{"type": "AudioClip", "name": "beep", "fields": {"length": 0.2}}],
      "objects": [)" + objects + R"(, {"name": "Spawner", "components": [{"type": "MusicNoteSpawner", "fields": {
        "_goalUpX": -3, "_goalDownX": -1, "_goalLeftX": 1, "_goalRightX": 3,
        "_notePrefabUp": "NoteUp", "_notePrefabDown": "NoteDown", "_notePrefabLeft": "NoteLeft", "_notePrefabRight": "NoteRight",
        "_commentsPositive": "positive", "_commentsNegative": "negative",
        "_winUp": "winUp", "_winDown": "winDown", "_winLeft": "winLeft", "_winRight": "winRight",
        "_sfxNoteMiss": "miss", "_sfxPowerUp": "power", "_sfxBadResults": "bad", "_sfxOkResults": "ok", "_sfxGoodResults": "good",
        "_notesToSpawn": )" + chart + (spawnerFields.empty() ? "" : ", ") + spawnerFields + "}}]}]}";
    ASSERT_EQ(LoadScenes({{"Club.json", text}}), std::vector<std::string>{});
    // The scene owns the spawner, so this pointer is good only until the runtime is reset. Tests
    // that loop over cases must call Load again before using it.
    spawner = engine().Find("Spawner")->GetComponent<MusicNoteSpawner>();
  }
  // Presses the button for one frame, which begins the sequence. The first chart entry spawns
  // within that frame, so a test can look at the lanes right after this call. Local 2 becomes 1
  // only after the step, so the press is seen while it still has its earlier value.
  void Start() {
    runtime->input().Engine().DriveButton("InteractionA", true);
    Step();
    runtime->input().Engine().DriveButton("InteractionA", false);
    variables().SetLocalInt(2, 1);
  }
  // Holds a player-0 axis (smoothed) long enough to pass 0.2 or fall back to 0.
  void Hold(const char* axis, float value, int frames = 12) {
    // The axis stays at this value after the call returns. A direction is therefore held until a
    // later call drives the same axis again, which the latch tests rely on.
    runtime->input().GetPlayer(0).DriveAxis(axis, value);
    Step(frames);
  }
  // Names the notes still waiting in one lane, in order. A note without a view gives an empty
  // string instead of being skipped, so the sizes stay right.
  std::vector<std::string> Lanes(Direction d) {
    std::vector<std::string> out;
    for (const auto& n : spawner->_notesWaitingForHit[d]) out.push_back(n->view ? n->view->name : "");
    return out;
  }
  // The same for the notes of all lanes together; a judged or dropped note must vanish from both
  // lists.
  std::vector<std::string> Live() {
    std::vector<std::string> out;
    for (const auto& n : spawner->_liveNotes) out.push_back(n->view ? n->view->name : "");
    return out;
  }
  static int Ran(const std::string& list) { return int(FramesOf(list).size()); }
  bool Playing(const char* source) { return engine().Find(source)->GetComponent<engine::AudioSource>()->isPlaying(); }

  MusicNoteSpawner* spawner = nullptr;
};

// Notes stand still at the goal line (speed 0, no offset) unless a case says otherwise.
constexpr const char* kStill = R"("_debugNoteSpeed": 0, "_offset": 0)";

// 125 beats a minute give 60 / 125 = 0.48 s per beat. The spawn point lies 16 beats of travel
// below the goal: 16 * 2 * 0.48 = 15.36 units, so y is 1 - 0.1 - 15.36 = -14.46.
TEST_F(Rhythm, TempoAndSpawnPoint) {
  Load(R"("_debugNoteSpeed": 2, "_goalHeight": 1)", Chart({"u"}));
  EXPECT_NEAR(spawner->_secondsPerBeat, 0.48f, 1e-6f);
  EXPECT_NEAR(spawner->object().transform().position().y, 1.f - 0.1f - 16.f * 2.f * 0.48f, 1e-4f);
  // The spawner itself stays at x 0; the lane's x is applied to each note.
  EXPECT_EQ(spawner->object().transform().position().x, 0.f);
}

TEST_F(Rhythm, ChartEntriesSpawnInLaneOrderOnePerFrame) {
  // The letters are deliberately out of order: notes spawn as up, down, left, right however the
  // entry was written.
  Load(kStill, Chart({"rlud", "-", "u", "d"}));
  Start();
  EXPECT_EQ(Live(), (std::vector<std::string>{"NoteUp", "NoteDown", "NoteLeft", "NoteRight"}));
  EXPECT_EQ(spawner->_beat, 1);
  const engine::Vector3 at = spawner->_liveNotes[2]->view->transform().position();
  EXPECT_EQ(at, engine::Vector3(1.f, 0.f, 0.f));  // the lane's x, the spawner's y
  // 2.0 s hold a little over four beats, yet _beat moves only from 1 to 2. The time left over is
  // kept, and the next two frames take one entry each.
  runtime->Step(2.0);                             // a frame of four beats spawns one entry
  EXPECT_EQ(spawner->_beat, 2);
  EXPECT_EQ(Live().size(), 4u);  // the empty entry spawned nothing
  Step();                        // the kept remainder catches up
  EXPECT_EQ(spawner->_beat, 3);
  Step();
  EXPECT_EQ(spawner->_beat, 4);
  // Nothing was pressed, so each lane still holds the note of the first entry followed by its
  // later one.
  EXPECT_EQ(Lanes(Direction::Up), (std::vector<std::string>{"NoteUp", "NoteUp"}));
  EXPECT_EQ(Lanes(Direction::Down), (std::vector<std::string>{"NoteDown", "NoteDown"}));
}

// At speed 0 the offset alone decides how far from the line a note stands. Offsets 0 and 0.2 are
// judged good, 0.25 and 3 are judged a miss.
TEST_F(Rhythm, PressesAreJudgedByTheWindow) {
  struct Case {
    const char* fields;
    const char* comment;
    const char* sound;
  };
  for (const Case c : {Case{kStill, "positive", nullptr}, Case{R"("_debugNoteSpeed": 0, "_offset": 3)", "negative", "miss"},
                       Case{R"("_debugNoteSpeed": 0, "_offset": 0.25)", "negative", "miss"},  // the lower bound is exclusive
                       Case{R"("_debugNoteSpeed": 0, "_offset": 0.2)", "positive", nullptr}}) {
    runtime.reset();
    runtime = std::make_unique<framework::Runtime>();
    Load(c.fields, Chart({"u"}));
    Start();
    // Drops what loading and starting logged, so the counts below belong to the press.
    engine::Log::Clear();
    Hold("Vertical", 1.f);
    // The direction is held for 12 frames but the comment runs once, since a push is judged once
    // and not on every frame.
    EXPECT_EQ(Ran(c.comment), 1) << c.fields;
    EXPECT_EQ(Ran(std::string(c.comment) == "positive" ? "winUp" : "winDown"), std::string(c.comment) == "positive" ? 1 : 0);
    // Good cases name no sound: a good hit plays the power-up only on a random draw, so there is
    // nothing fixed to expect.
    if (c.sound) {
      EXPECT_TRUE(Playing(c.sound)) << c.fields;
    }
    EXPECT_TRUE(Live().empty()) << c.fields;  // judged notes are gone either way
    EXPECT_TRUE(Lanes(Direction::Up).empty()) << c.fields;
  }
  // This looks at the scene of the last case, the only one still loaded, so that case has to
  // remain a good hit.
  auto* shaker = engine().Find("Main Camera")->GetComponent<game::CameraShaker>();
  EXPECT_GT(shaker->_trauma.x, 0.f);  // the last good hit shook the camera
  EXPECT_GT(engine().Find("Main Camera")->GetComponent<game::CameraPuncher>()->_trauma, 0.f);
}

// The only note waits in the down lane. Pushing up neither counts as a miss nor touches that note.
TEST_F(Rhythm, PressInAnEmptyLaneDoesNothing) {
  Load(kStill, Chart({"d"}));
  Start();
  engine::Log::Clear();
  Hold("Vertical", 1.f);
  EXPECT_EQ(Ran("negative"), 0);
  EXPECT_EQ(Ran("positive"), 0);
  EXPECT_EQ(Lanes(Direction::Down).size(), 1u);
}

// While one direction is held, others are not judged. The steps below follow which pushes are
// merely delayed and which are lost.
TEST_F(Rhythm, HeldDirectionBlocksTheLaterOnes) {
  Load(kStill, Chart({"ul", "ul"}));
  Start();
  // 30 frames are 0.5 s, just over one beat of 0.48 s, so both entries are in their lanes before
  // the first push.
  Step(30);  // both entries spawned
  engine::Log::Clear();
  // Holding up: the first up note is judged once; a left push is ignored meanwhile.
  Hold("Vertical", 1.f);
  EXPECT_EQ(Ran("winUp"), 1);
  // Up is still held from the call before, so this adds a left push to it. Both left notes must
  // stay.
  Hold("Horizontal", -1.f);
  EXPECT_EQ(Ran("winLeft"), 0);
  EXPECT_EQ(Lanes(Direction::Left).size(), 2u);
  // Releasing up lets the held left count.
  Hold("Vertical", 0.f, 30);
  // Left was never released; it counts as soon as up has fallen back.
  EXPECT_EQ(Ran("winLeft"), 1);
  // Holding left, then pushing up: the up note is collected but not judged,
  // and that push is lost until up is released and pushed again.
  Hold("Vertical", 1.f);
  EXPECT_EQ(Ran("winUp"), 1);
  // Two up notes were spawned and one was hit, so the blocked push has left the second one
  // waiting.
  EXPECT_EQ(Lanes(Direction::Up).size(), 1u);
  // The latch is set even though nothing was judged, which is why letting go of left alone does
  // not bring the hit.
  EXPECT_TRUE(spawner->upUsed);
  Hold("Horizontal", 0.f, 30);
  EXPECT_EQ(Ran("winUp"), 1);
  // Bringing the axis back to 0 clears the latch, so the next push is a new one and takes the
  // second note.
  Hold("Vertical", 0.f, 30);
  Hold("Vertical", 1.f);
  EXPECT_EQ(Ran("winUp"), 2);
}

// A direction blocks only those pushed after it. Two that pass the threshold in the same frame are
// both judged.
TEST_F(Rhythm, UpAndLeftBothJudgedInOneFrame) {
  Load(kStill, Chart({"udl"}));
  Start();
  engine::Log::Clear();
  // Both axes are driven before any step, so their smoothing runs alike and they cross the
  // threshold together. Two Hold calls would put them 12 frames apart, and the second would be
  // blocked.
  runtime->input().GetPlayer(0).DriveAxis("Vertical", 1.f);
  runtime->input().GetPlayer(0).DriveAxis("Horizontal", -1.f);
  Step(12);
  EXPECT_EQ(Ran("winUp"), 1);
  EXPECT_EQ(Ran("winLeft"), 1);
  // Compares the frames themselves: one run each would also be true if the hits came one after the
  // other.
  EXPECT_EQ(FramesOf("winUp"), FramesOf("winLeft"));
  EXPECT_EQ(Lanes(Direction::Down).size(), 1u);  // up and down never in one frame
}

// The counterpart of the 0.25 case above, on the other side of the line. There the note waits and
// a press is a miss; here it is removed without any press.
TEST_F(Rhythm, NoteAtTheUpperBoundIsDroppedBeforeInput) {
  Load(R"("_debugNoteSpeed": 0, "_offset": -0.25)", Chart({"u"}));
  Start();
  engine::Log::Clear();
  // The note spawned during Start, and this one frame without input is enough to drop it.
  Step();
  EXPECT_TRUE(Live().empty());
  EXPECT_TRUE(Lanes(Direction::Up).empty());
  Hold("Vertical", 1.f);
  EXPECT_EQ(Ran("positive") + Ran("negative"), 0);  // neither a hit nor a miss
}

// With no input, the song has to end by itself once the chart is played out and the last note has
// passed.
TEST_F(Rhythm, RisingNotesPassUnplayedAndTheSongEnds) {
  // Four units a second from 16 beats below: each note passes the line and is dropped.
  Load(R"("_debugNoteSpeed": 4)", Chart({"u", "lr"}));
  Start();
  // Counts the frames until a result appears. The loop gives up after 600, so a song that never
  // ends fails the checks below instead of hanging.
  int frames = 0;
  while (spawner->result().empty() && frames++ < 60 * 10) Step();
  // 16 beats of 0.48 s are 7.68 s, about 461 frames, so a result by frame 420 would mean the notes
  // did not travel the full way.
  EXPECT_GT(frames, 60 * 7);  // 16 beats of 0.48 s and a bit
  EXPECT_TRUE(Live().empty());
  // No note was hit and local 8 is still 0, which falls in the lowest range.
  EXPECT_EQ(spawner->result(), "bad");
  EXPECT_TRUE(Playing("bad"));
  EXPECT_FALSE(Playing("ok"));
}

// The scores sit on both sides of each limit: up to 10 is bad, 11 to 20 is ok, and 21 or more is
// good.
TEST_F(Rhythm, ResultSoundFromTheScore) {
  struct Case {
    int score;
    const char* result;
  };
  for (const Case c : {Case{10, "bad"}, Case{11, "ok"}, Case{20, "ok"}, Case{21, "good"}}) {
    runtime.reset();
    runtime = std::make_unique<framework::Runtime>();
    Load(kStill, Chart({"r"}));
    variables().SetLocalInt(8, c.score);  // list position 1
    Start();
    // The note stands still and would never pass the line, so it must be hit before the song can
    // end.
    Hold("Horizontal", 1.f);
    Step(2);
    EXPECT_EQ(spawner->result(), c.result) << c.score;
    // All three sources are checked, so a second result sound playing along would fail. The check
    // comes within a few frames of the result because the beep is short.
    for (const char* s : {"bad", "ok", "good"}) EXPECT_EQ(Playing(s), std::string(s) == c.result) << c.score << s;
  }
}

TEST_F(Rhythm, ExhaustedChartSpawnsNothingMore) {
  Load(kStill, Chart({"u"}));
  Start();
  // Puts the state back to 0 so that the next button press meets the same conditions as the first.
  variables().SetLocalInt(2, 0);
  Start();  // a second sequence after the chart was played
  Step(5);
  // _beat stays at 1, the length of the chart, so starting again neither reads past its end nor
  // replays it.
  EXPECT_EQ(spawner->_beat, 1);
  EXPECT_EQ(Live().size(), 1u);
  // The note from the first run is still waiting and can be hit as usual.
  Hold("Vertical", 1.f);
  EXPECT_TRUE(Live().empty());
  EXPECT_TRUE(Errors().empty());
}

// With no entries and no notes to wait for, the song is over straight away, and the score of 0
// gives the lowest result.
TEST_F(Rhythm, EmptyChartEndsAtOnceWithAResult) {
  Load(kStill, "[]");
  Start();
  Step(2);
  EXPECT_EQ(spawner->_beat, 0);
  EXPECT_EQ(spawner->result(), "bad");
}

// Dividing by a tempo of 0 would give no usable beat length or spawn height. The default of 125
// gives 0.48 s again, and the finite height shows that it was used for the position too.
TEST_F(Rhythm, TempoOfZeroPlaysAtTheDefault) {
  Load(R"("_songBPM": 0, "_debugNoteSpeed": 1)", Chart({"u"}));
  EXPECT_NEAR(spawner->_secondsPerBeat, 0.48f, 1e-6f);
  EXPECT_TRUE(std::isfinite(spawner->object().transform().position().y));
  EXPECT_EQ(Errors(), std::vector<std::string>{"'Spawner': MusicNoteSpawner has a tempo of 0 BPM; playing at 125."});
}

TEST_F(Rhythm, MissingCamerasAndLaneTemplateWriteOneLineEach) {
  // Two entries ask for the missing left note and two hits ask for the missing camera parts, so
  // every gap is met twice but may be reported only once.
  Load(R"("_debugNoteSpeed": 0, "_offset": 0, "_notePrefabLeft": null)", Chart({"ul", "ul"}), false);
  Start();
  Step();
  Hold("Vertical", 1.f);
  // Releasing clears the latch, and these 30 frames also bring the second entry into its lane.
  Hold("Vertical", 0.f, 30);
  Hold("Vertical", 1.f);
  EXPECT_EQ(Ran("winUp"), 2);
  // The order follows play: the template is missed when the first entry spawns, the camera parts
  // only at the first good hit.
  EXPECT_EQ(Errors(), (std::vector<std::string>{"'Spawner': MusicNoteSpawner has no note template for the Left lane.",
                                                "'Spawner': MusicNoteSpawner has no CameraShaker in the scene.",
                                                "'Spawner': MusicNoteSpawner has no CameraPuncher in the scene."}));
}

// One good hit in six (a draw of 5 from 0..5) throws the glitter and plays the power-up.
TEST_F(Rhythm, GlitterOnADrawOfFive) {
  Load(kStill, Chart({"u", "u", "u", "u", "u", "u", "u", "u", "u", "u", "u", "u"}));
  Start();
  // The twelfth entry comes 11 beats after the first, at 5.28 s, so 6 s cover the whole chart. The
  // notes stand still at the line and all remain hittable.
  Step(60 * 6);  // every entry spawned
  ASSERT_EQ(Lanes(Direction::Up).size(), 12u);
  // Works out the twelve draws in advance. Seeding again below makes the spawner get the same
  // numbers, which holds only while each good hit takes one draw and nothing else in the scene
  // takes any in between.
  engine::Random::Seed(41);
  std::vector<bool> expected;
  for (int i = 0; i < 12; ++i) expected.push_back(engine::Random::Range(0, 6) == 5);
  // Without at least one 5 among the draws, the test would pass without ever seeing a throw.
  ASSERT_NE(std::count(expected.begin(), expected.end(), true), 0);
  engine::Random::Seed(41);
  auto* hand = engine().Find("Thrower")->GetComponent<game::GlitterThrowingHand>();
  for (int i = 0; i < 12; ++i) {
    Hold("Vertical", 1.f);
    // The push registers within these 12 frames, so a beep started by it is still sounding here.
    // The 30 frames of release let it end before the next hit is checked.
    EXPECT_EQ(Playing("power"), expected[size_t(i)]) << i;
    // The hand's 0.4 s delay is about 24 frames, so a throw begun by this hit is still under way.
    EXPECT_EQ(hand->_isRunning, expected[size_t(i)]) << i;
    Hold("Vertical", 0.f, 30);
  }
  EXPECT_TRUE(Lanes(Direction::Up).empty());
}

// A missing hand must not hold back the sound, and its error may appear once only, however many
// hits draw a 5.
TEST_F(Rhythm, GlitterWithoutAHandStillPowersUpAndSaysSoOnce) {
  Load(kStill, Chart({"u", "u", "u", "u", "u", "u", "u", "u", "u", "u", "u", "u"}), false);
  Start();
  Step(60 * 6);
  engine::Random::Seed(41);  // as above: this seed draws at least one 5 in twelve
  bool powered = false;
  for (int i = 0; i < 12; ++i) {
    Hold("Vertical", 1.f);
    // Gathered over all hits, because each beep has ended before the next push and a single check
    // after the loop would find silence.
    powered = powered || Playing("power");
    Hold("Vertical", 0.f, 30);
  }
  EXPECT_TRUE(powered);
  EXPECT_EQ(engine::Log::Count("'Spawner': MusicNoteSpawner has no GlitterThrowingHand in the scene."), 1);
}

}  // namespace
