#pragma once
// The rhythm dance: arrow notes spawned on the beat from a chart rise in four
// lanes to a goal line; a push in the note's direction inside the hit window
// is a good hit (comments, the lane's win cutscene, camera shake and punch,
// now and then the glitter hand), outside it a bad press. When the chart is
// done and the last note gone, one result sound is chosen from the score.

#include <map>
#include <memory>
#include <vector>

#include "platform/engine/audio/audio.h"
#include "platform/engine/core/asset.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/sequence.h"
#include "platform/framework/action_list.h"

namespace game {

class CameraShaker;
class CameraPuncher;
class GlitterThrowingHand;

enum class Direction { Up = 0, Down = 1, Left = 2, Right = 3 };

// One chart entry: which lanes get a note on that beat.
struct NotesToSpawn {
  bool _up = false, _down = false, _left = false, _right = false;
  bool up() const { return _up; }
  bool down() const { return _down; }
  bool left() const { return _left; }
  bool right() const { return _right; }
};

// One live note and its view (a copy of the lane's template).
class Note {
 public:
  Note(Direction inDirection, const engine::Template& inViewPrefab, const engine::Vector3& inSpawnPosition, float inNoteSpeed);

  engine::Ref<engine::SceneObject> view;
  Direction direction;
  float _noteSpeed;  // world units per second, upwards

  void ManualUpdate(float inDeltaTime);
  void Destroy();
  float y() const;  // the view's world y (that of a destroyed view: far above any window)
};

class MusicNoteSpawner : public engine::Component {
 public:
  static constexpr int kDanceStateVariable = 2;  // local, by id
  static constexpr int kScorePosition = 1;       // local, by list position
  static constexpr float kDefaultBPM = 125.f;

  // authored
  int _okResultPoints = 10;
  int _goodResultPoints = 20;
  float _debugNoteSpeed = 0.f;
  float _songBPM = kDefaultBPM;
  float _offset = 0.1f;
  float _hitRadiusUp = 0.25f;
  float _hitRadiusDown = 0.25f;
  float _goalHeight = 0.f;
  float _goalUpX = 0.f, _goalDownX = 0.f, _goalLeftX = 0.f, _goalRightX = 0.f;
  engine::Ref<engine::Template> _notePrefabUp, _notePrefabDown, _notePrefabLeft, _notePrefabRight;
  engine::Ref<framework::ActionList> _commentsPositive, _commentsNegative;
  engine::Ref<framework::ActionList> _winUp, _winDown, _winLeft, _winRight;
  engine::Ref<engine::AudioSource> _sfxNoteMiss, _sfxPowerUp, _sfxBadResults, _sfxOkResults, _sfxGoodResults;
  std::vector<NotesToSpawn> _notesToSpawn;

  // run-time
  float _secondsPerBeat = 0.f;
  int _beat = 0;
  std::vector<std::shared_ptr<Note>> _liveNotes;
  std::map<Direction, std::vector<std::shared_ptr<Note>>> _notesWaitingForHit;
  std::map<Direction, engine::Ref<framework::ActionList>> _winCutscenes;
  engine::Ref<CameraShaker> _cameraShaker;
  engine::Ref<CameraPuncher> _cameraPuncher;
  engine::Ref<GlitterThrowingHand> _glitterThrowingHand;
  bool upUsed = false, downUsed = false, leftUsed = false, rightUsed = false;

  // The last result played: "" until then, else "bad", "ok" or "good".
  const std::string& result() const { return result_; }
  // Run-time state for reports.
  int beat() const { return _beat; }
  float secondsPerBeat() const { return _secondsPerBeat; }
  int liveNotes() const { return int(_liveNotes.size()); }
  bool upLatched() const { return upUsed; }
  bool downLatched() const { return downUsed; }
  bool leftLatched() const { return leftUsed; }
  bool rightLatched() const { return rightUsed; }

  void OnCreate() override;
  void OnTick() override;

  void SpawnNote();
  void HandleInput();
  engine::Sequence _NoteSpawnHandler();

 private:
  void MoveNotes(float dt);
  void Judge(const std::shared_ptr<Note>& note);
  void Remove(const std::shared_ptr<Note>& note);
  void PlayResult();
  float LaneX(Direction d) const;
  const engine::Template* LanePrefab(Direction d) const;

  std::string result_;
};

// Carries no behaviour: the scene's marker for the dance.
class MusicGameManager : public engine::Component {};

}  // namespace game

VQ_RECORD(game::NotesToSpawn);
