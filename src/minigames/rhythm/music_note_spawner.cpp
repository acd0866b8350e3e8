/*
 * Runs the falling-in and judging of dance notes from the first beat to the final result. A start
 * press at dance state 0 begins a sequence that walks the chart one entry per beat, and each note
 * it creates goes into both the live list and its lane's waiting queue. Each tick moves the notes,
 * drops those above the hit window, then lets the stick judge the front note of a pushed lane. A
 * note has to leave both lists together, because the sequence waits for the live list to empty
 * before it plays the result.
 */
#include "src/minigames/rhythm/music_note_spawner.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/time.h"
#include "platform/framework/variables.h"
#include "platform/input/input_system.h"
#include "src/effects/camera_shake.h"
#include "src/player/glitter.h"
#include "src/shell/foundation/foundation.h"
#include "src/shell/foundation/input_actions_probe.h"

VQ_RECORD_FIELDS(game::NotesToSpawn) {
  r.Field("_up", &game::NotesToSpawn::_up);
  r.Field("_down", &game::NotesToSpawn::_down);
  r.Field("_left", &game::NotesToSpawn::_left);
  r.Field("_right", &game::NotesToSpawn::_right);
}

namespace game {

namespace {

// Also the spawn order within one chart entry.
constexpr Direction kDirections[] = {Direction::Up, Direction::Down, Direction::Left, Direction::Right};

const char* DirectionName(Direction d) {
  switch (d) {
    case Direction::Up: return "Up";
    case Direction::Down: return "Down";
    case Direction::Left: return "Left";
    case Direction::Right: return "Right";
  }
  return "";
}

void RunCutscene(const engine::Ref<framework::ActionList>& list) {
  if (framework::ActionList* l = list.get()) l->Run();
}

void PlaySfx(const engine::Ref<engine::AudioSource>& source) {
  if (engine::AudioSource* s = source.get()) s->Play();
}

}  // namespace

// --------------------------------------------------------------------- Note

Note::Note(Direction inDirection, const engine::Template& inViewPrefab, const engine::Vector3& inSpawnPosition,
           float inNoteSpeed)
    : direction(inDirection), _noteSpeed(inNoteSpeed) {
  view = engine::Engine::Current().Instantiate(inViewPrefab, inSpawnPosition, engine::Quaternion(1.f, 0.f, 0.f, 0.f));
}

// Notes rise: at speed 4 a step of 0.5 seconds adds 2 to y. x keeps its lane and z is forced to 0.
void Note::ManualUpdate(float inDeltaTime) {
  engine::SceneObject* v = view.get();
  if (!v) return;
  const engine::Vector3 p = v->transform().position();
  v->transform().SetPosition({p.x, p.y + _noteSpeed * inDeltaTime, 0.f});
}

// Clearing the reference makes a second call harmless and turns y() into infinity.
void Note::Destroy() {
  if (engine::SceneObject* v = view.get()) engine::Engine::Current().Destroy(v);
  view = nullptr;
}

// Infinity stands for a view that is gone or about to go. It passes the drop test in MoveNotes,
// which clears the note from both lists, and it fails the hit window in Judge.
float Note::y() const {
  const engine::SceneObject* v = view.get();
  return v && !v->IsDestroyPending() ? v->transform().position().y : INFINITY;
}

// --------------------------------------------------------- MusicNoteSpawner

void MusicNoteSpawner::OnCreate() {
  // A tempo of 0 (or below, or not a number) would make a beat last forever
  // and put the spawn point at infinity: the default tempo is used instead.
  if (!(_songBPM > 0.f) || !std::isfinite(_songBPM)) {
    engine::Log::Error(fmt::format("'{}': MusicNoteSpawner has a tempo of {} BPM; playing at {}.", object().Path(),
                                   _songBPM, kDefaultBPM));
    _songBPM = kDefaultBPM;
  }
  // Milliseconds per minute over the tempo, then to seconds: 120 BPM gives 0.5. It has to follow
  // the tempo check above, which rules out a division by 0.
  _secondsPerBeat = 60000.f / _songBPM / 1000.f;
  // Places the spawn point 16 beats of travel below the goal, lowered further by the offset. At
  // speed 2 and 0.5 seconds per beat that is 16 units, so with offset 0 a note reaches the goal 8
  // seconds after it spawns. A later change of speed or tempo does not move this point.
  transform().SetPosition({0.f, _goalHeight - _offset - 16.f * _debugNoteSpeed * _secondsPerBeat, 0.f});
  _winCutscenes = {{Direction::Up, _winUp}, {Direction::Down, _winDown}, {Direction::Left, _winLeft}, {Direction::Right, _winRight}};
  // Indexing alone creates the empty queue of each lane.
  for (Direction d : kDirections) _notesWaitingForHit[d];
  engine::Engine& e = engine::Engine::Current();
  _cameraShaker = e.FindComponent<CameraShaker>();
  _cameraPuncher = e.FindComponent<CameraPuncher>();
  _glitterThrowingHand = e.FindComponent<GlitterThrowingHand>(true);
}

float MusicNoteSpawner::LaneX(Direction d) const {
  switch (d) {
    case Direction::Up: return _goalUpX;
    case Direction::Down: return _goalDownX;
    case Direction::Left: return _goalLeftX;
    case Direction::Right: return _goalRightX;
  }
  // Reached only by a value outside the four directions, as in the function below.
  return 0.f;
}

const engine::Template* MusicNoteSpawner::LanePrefab(Direction d) const {
  switch (d) {
    case Direction::Up: return _notePrefabUp.get();
    case Direction::Down: return _notePrefabDown.get();
    case Direction::Left: return _notePrefabLeft.get();
    case Direction::Right: return _notePrefabRight.get();
  }
  return nullptr;
}

void MusicNoteSpawner::OnTick() {
  // Notes move before input is read, so a push is judged against the positions of this frame and
  // cannot hit a note that has just left the window.
  MoveNotes(engine::Time::DeltaTime());
  ::input::EngineInput& in = ::input::InputSystem::Current().Engine();
  const bool start = in.ButtonDown("InteractionA") || in.ButtonDown("InteractionB") || in.MouseButtonDown(0);
  if (start && framework::Variables::Current().GetLocalInt(kDanceStateVariable) == 0) StartSequence(_NoteSpawnHandler());
  HandleInput();
}

// A note that gets through unpushed is dropped without the negative comment or the miss sound;
// those belong to Judge. The drop begins exactly where the hit window ends, at the goal plus the
// upper radius.
void MusicNoteSpawner::MoveNotes(float dt) {
  // Every note moves first; those that passed the window (or whose view went
  // elsewhere) are dropped after, so a drop never skips a note.
  for (const auto& note : _liveNotes) note->ManualUpdate(dt);
  std::vector<std::shared_ptr<Note>> passed;
  for (const auto& note : _liveNotes)
    if (note->y() >= _goalHeight + _hitRadiusUp) passed.push_back(note);
  for (const auto& note : passed) {
    note->Destroy();
    Remove(note);
  }
}

// Pass a pointer held outside both lists, as MoveNotes does with its own copy; a reference into a
// list would change while that list is being erased. Do not call it while looping over the live
// notes.
void MusicNoteSpawner::Remove(const std::shared_ptr<Note>& note) {
  std::erase(_liveNotes, note);
  std::erase(_notesWaitingForHit[note->direction], note);
}

engine::Sequence MusicNoteSpawner::_NoteSpawnHandler() {
  // Starts with a full beat on the clock, so the first chart entry spawns at once and not a beat
  // late.
  float sinceBeat = _secondsPerBeat;
  // The chart index never passes the chart's end: a sequence that finds it
  // played (a second press, a later start) spawns nothing.
  while (_beat < int(_notesToSpawn.size())) {
    sinceBeat += engine::Time::DeltaTime();
    if (sinceBeat >= _secondsPerBeat) {
      SpawnNote();
      _beat += 1;
      // Subtracting keeps the overshoot: with 0.5 seconds per beat, 0.52 leaves 0.02 for the next
      // beat, so the spawns do not drift from the tempo. One entry at most spawns per frame, and a
      // long frame is caught up over the following ones.
      sinceBeat -= _secondsPerBeat;
    }
    // Leaves without waiting another frame once the last entry has spawned.
    if (_beat >= int(_notesToSpawn.size())) break;
    co_await engine::NextFrame();
  }
  while (!_liveNotes.empty()) co_await engine::NextFrame();
  PlayResult();
}

void MusicNoteSpawner::PlayResult() {
  const framework::Variable* score = framework::Variables::Current().LocalAtPosition(kScorePosition);
  if (!score) ReportMissingOnce("score at position 1 of the scene's local variables");
  // A missing score counts as 0 and still gives a result.
  const int points = score ? score->IntegerValue() : 0;
  // Both limits are exclusive, and the higher one must be tested first. With limits 10 and 20, a
  // score of 21 is good, 20 is ok and 10 is bad.
  if (points > _goodResultPoints) {
    result_ = "good";
    PlaySfx(_sfxGoodResults);
  } else if (points > _okResultPoints) {
    result_ = "ok";
    PlaySfx(_sfxOkResults);
  } else {
    result_ = "bad";
    PlaySfx(_sfxBadResults);
  }
  engine::Log::Info(fmt::format("Dance over: score {}, {} result.", points, result_));
}

void MusicNoteSpawner::SpawnNote() {
  // SpawnNote is also registered as an operation and can run outside the sequence, so it checks
  // the chart range itself. It does not advance the beat.
  if (_beat < 0 || _beat >= int(_notesToSpawn.size())) return;
  const NotesToSpawn& entry = _notesToSpawn[size_t(_beat)];
  // Indexed by the numeric value of Direction, so this order must match the enum: up, down, left,
  // right.
  const bool flags[] = {entry.up(), entry.down(), entry.left(), entry.right()};
  const float y = transform().position().y;
  for (Direction d : kDirections) {
    if (!flags[int(d)]) continue;
    const engine::Template* prefab = LanePrefab(d);
    if (!prefab) {
      ReportMissingOnce(fmt::format("note template for the {} lane", DirectionName(d)));
      // Only this lane is skipped; the other notes of the entry still spawn.
      continue;
    }
    auto note = std::make_shared<Note>(d, *prefab, engine::Vector3(LaneX(d), y, 0.f), _debugNoteSpeed);
    // Both lists share the same note. The lane queue stays in spawn order, so its front is the
    // oldest note, and at equal speed the highest one.
    _liveNotes.push_back(note);
    _notesWaitingForHit[d].push_back(note);
  }
}

void MusicNoteSpawner::HandleInput() {
  ::input::Player& in = InputActionsProbe::input();
  const float vertical = in.Axis("Vertical");
  const float horizontal = in.Axis("Horizontal");
  // Latches are released before any push is read. A direction counts as pushed beyond 0.2 and as
  // let go at 0.2 or less, so holding 0.5 over several frames judges one note.
  if (vertical >= -0.2f) downUsed = false;
  if (vertical <= 0.2f) upUsed = false;
  if (horizontal <= 0.2f) rightUsed = false;
  if (horizontal >= -0.2f) leftUsed = false;

  std::vector<std::shared_ptr<Note>> toJudge;
  // One push counts once; a latched direction stops the frame's collection
  // (and drops what was collected before it).
  auto take = [&](bool pushed, bool& used, Direction d) {
    if (!pushed) return true;
    if (used) return false;
    auto& lane = _notesWaitingForHit[d];
    if (!lane.empty()) toJudge.push_back(lane.front());
    // Latched even when the lane is empty, so a push held in advance does not hit a note that
    // spawns later.
    used = true;
    return true;
  };
  if (!take(vertical > 0.2f, upUsed, Direction::Up)) return;
  if (!take(vertical < -0.2f, downUsed, Direction::Down)) return;
  if (!take(horizontal < -0.2f, leftUsed, Direction::Left)) return;
  if (!take(horizontal > 0.2f, rightUsed, Direction::Right)) return;
  // Judging waits until all four directions have been read. A fresh diagonal push, say 0.5 on both
  // axes, judges one note in each of two lanes.
  for (const auto& note : toJudge) Judge(note);
}

void MusicNoteSpawner::Judge(const std::shared_ptr<Note>& note) {
  const float y = note->y();
  // The window is open at both ends. With goal 3, lower radius 1 and upper radius 0.5, a y of 2.1
  // or 3.4 hits, while 2 and 3.5 miss.
  if (y > _goalHeight - _hitRadiusDown && y < _goalHeight + _hitRadiusUp) {
    RunCutscene(_commentsPositive);
    RunCutscene(_winCutscenes[note->direction]);
    if (CameraShaker* s = _cameraShaker.get())
      s->AddTrauma(0.5f);
    else
      ReportMissingOnce("CameraShaker in the scene");
    if (CameraPuncher* p = _cameraPuncher.get())
      p->AddTrauma(1.f);
    else
      ReportMissingOnce("CameraPuncher in the scene");
    // The upper bound is exclusive, so this is one of six equally likely values. The power-up
    // sound plays even if no throwing hand was found.
    if (engine::Random::Range(0, 6) == 5) {
      if (GlitterThrowingHand* hand = _glitterThrowingHand.get())
        hand->DoGlitterThrow();
      else
        ReportMissingOnce("GlitterThrowingHand in the scene");
      PlaySfx(_sfxPowerUp);
    }
  } else {
    RunCutscene(_commentsNegative);
    PlaySfx(_sfxNoteMiss);
  }
  // Hit or miss, the note is used up, so pushing too early costs the front note of that lane.
  note->Destroy();
  std::erase(_liveNotes, note);
  auto& lane = _notesWaitingForHit[note->direction];
  // Erasing the front is enough because HandleInput passes only lane fronts, and at most one per
  // lane in a frame. A caller that judged another note would remove the wrong one here.
  if (!lane.empty()) lane.erase(lane.begin());
}

// ------------------------------------------------------------ registration

VQ_COMPONENT(MusicNoteSpawner) {
  t.Field("_okResultPoints", &MusicNoteSpawner::_okResultPoints);
  t.Field("_goodResultPoints", &MusicNoteSpawner::_goodResultPoints);
  t.Field("_debugNoteSpeed", &MusicNoteSpawner::_debugNoteSpeed);
  t.Field("_songBPM", &MusicNoteSpawner::_songBPM);
  t.Field("_offset", &MusicNoteSpawner::_offset);
  t.Field("_hitRadiusUp", &MusicNoteSpawner::_hitRadiusUp);
  t.Field("_hitRadiusDown", &MusicNoteSpawner::_hitRadiusDown);
  t.Field("_goalHeight", &MusicNoteSpawner::_goalHeight);
  t.Field("_goalUpX", &MusicNoteSpawner::_goalUpX);
  t.Field("_goalDownX", &MusicNoteSpawner::_goalDownX);
  t.Field("_goalLeftX", &MusicNoteSpawner::_goalLeftX);
  t.Field("_goalRightX", &MusicNoteSpawner::_goalRightX);
  t.Field("_notePrefabUp", &MusicNoteSpawner::_notePrefabUp);
  t.Field("_notePrefabDown", &MusicNoteSpawner::_notePrefabDown);
  t.Field("_notePrefabLeft", &MusicNoteSpawner::_notePrefabLeft);
  t.Field("_notePrefabRight", &MusicNoteSpawner::_notePrefabRight);
  t.Field("_commentsPositive", &MusicNoteSpawner::_commentsPositive);
  t.Field("_commentsNegative", &MusicNoteSpawner::_commentsNegative);
  t.Field("_winUp", &MusicNoteSpawner::_winUp);
  t.Field("_winDown", &MusicNoteSpawner::_winDown);
  t.Field("_winLeft", &MusicNoteSpawner::_winLeft);
  t.Field("_winRight", &MusicNoteSpawner::_winRight);
  t.Field("_sfxNoteMiss", &MusicNoteSpawner::_sfxNoteMiss);
  t.Field("_sfxPowerUp", &MusicNoteSpawner::_sfxPowerUp);
  t.Field("_sfxBadResults", &MusicNoteSpawner::_sfxBadResults);
  t.Field("_sfxOkResults", &MusicNoteSpawner::_sfxOkResults);
  t.Field("_sfxGoodResults", &MusicNoteSpawner::_sfxGoodResults);
  t.Field("_notesToSpawn", &MusicNoteSpawner::_notesToSpawn);
  // Run-time values are registered through accessors as state, apart from the authored fields
  // above.
  t.State("_secondsPerBeat", &MusicNoteSpawner::secondsPerBeat);
  t.State("_beat", &MusicNoteSpawner::beat);
  t.State("_liveNotes", &MusicNoteSpawner::liveNotes);
  t.State("upUsed", &MusicNoteSpawner::upLatched);
  t.State("downUsed", &MusicNoteSpawner::downLatched);
  t.State("leftUsed", &MusicNoteSpawner::leftLatched);
  t.State("rightUsed", &MusicNoteSpawner::rightLatched);
  t.State("result", &MusicNoteSpawner::result);
  t.Operation("SpawnNote", &MusicNoteSpawner::SpawnNote);
  t.Operation("HandleInput", &MusicNoteSpawner::HandleInput);
}

// Registered by name alone, with no fields, state or operations.
VQ_COMPONENT(MusicGameManager) {}

}  // namespace game
