#pragma once
// Street traffic: things that pass through the picture from either side at
// one speed and are gone after a fixed time; and two companions that slow
// scenery down (a drifting-object spawner on a story variable, an animator
// winding down to a stop).

#include <string>
#include <vector>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/asset.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/sequence.h"

namespace game {

// What the two traffic spawners share. The copies are not children of the
// spawner: switching the spawner off stops their motion, not the spawning;
// deactivating or destroying its object ends both sequences.
class TrafficSpawner : public engine::Component {
 public:
  float _minSpawnDelay = 4.f;
  float _maxSpawnDelay = 10.f;
  float _lifetime = 0.f;
  engine::Ref<engine::Transform> _leftSpawnPos;   // copies made here move right
  engine::Ref<engine::Transform> _rightSpawnPos;  // copies made here move left

  // --- run-time state
  std::vector<engine::Ref<engine::SceneObject>> _spawnedObjectsGoingLeft;   // made on the left, moving right
  std::vector<engine::Ref<engine::SceneObject>> _spawnedObjectsGoingRight;  // made on the right, moving left
  bool pauseSpawn = false;

  void PauseAndUnpause() { pauseSpawn = !pauseSpawn; }

  void OnCreate() override;
  void OnTick() override;

 protected:
  // What a side does to a fresh copy.
  struct Side {
    float rotation = 0.f;   // degrees about the vertical axis
    int sortingOffset = 0;  // added to every active sprite's order
  };
  virtual float Speed() const = 0;
  virtual const std::vector<engine::Ref<engine::Template>>& Templates() const = 0;
  virtual Side LeftSide() const = 0;
  virtual Side RightSide() const = 0;

 private:
  static engine::Sequence Spawning(engine::Ref<TrafficSpawner> self);
  static engine::Sequence Despawn(engine::Ref<TrafficSpawner> self, engine::Ref<engine::SceneObject> copy,
                                  float lifetime);
  float DrawDelay() const;
  void SpawnOnASide();
  void SpawnAt(bool left);
};

class MovingObjectSpawner : public TrafficSpawner {
 public:
  float _Speed = 10.f;
  std::vector<engine::Ref<engine::Template>> _objectsToSpawn;
  int OffsetSortingOrderLeft = 0;
  int OffsetSortingOrderRight = 0;
  float LeftRotation = 0.f;
  float RightRotation = 0.f;

 protected:
  float Speed() const override { return _Speed; }
  const std::vector<engine::Ref<engine::Template>>& Templates() const override { return _objectsToSpawn; }
  Side LeftSide() const override { return {LeftRotation, OffsetSortingOrderLeft}; }
  Side RightSide() const override { return {RightRotation, OffsetSortingOrderRight}; }
};

// Cars only: one made on the left faces the other way and draws one step in front.
class CarSpawner : public TrafficSpawner {
 public:
  float _carSpeed = 10.f;
  std::vector<engine::Ref<engine::Template>> _carsToSpawn;

 protected:
  float Speed() const override { return _carSpeed; }
  const std::vector<engine::Ref<engine::Template>>& Templates() const override { return _carsToSpawn; }
  Side LeftSide() const override { return {180.f, 1}; }
  Side RightSide() const override { return {}; }
};

// Slows the drifting-object spawner on its object to 0.4 when the global
// variable labelled "stoppedatcabin" changes.
class SpawnerSlowDownOnCabinFinishedMovinger : public engine::Component {
 public:
  static constexpr const char* kLabel = "stoppedatcabin";
  static constexpr float kSlowMultiplier = 0.4f;

  void OnFirstTick() override;
  void OnDestroy() override;

 private:
  int subscription_ = 0;
};

// Winds its animator down to a stop, then holds it in "New State".
class TwisterSlowDowner : public engine::Component {
 public:
  static constexpr const char* kStoppedState = "New State";

  float _slowDownSpeed = 1.f;  // animator speed lost per second
  bool _isSlowingDown = false;
  float _startSpeed = 1.f;
  engine::Ref<engine::Animator> _animator;

  void StartSlowdown() { _isSlowingDown = true; }
  void ResetSlowdown();

  void OnCreate() override;
  void OnTick() override;
};

}  // namespace game
