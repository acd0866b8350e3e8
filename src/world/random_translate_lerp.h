#pragma once
// Things that drift across the picture: a spawner on an empty object (its
// position is the spawn point) copies kinds of moving objects from their
// templates, moves every live copy along one direction each frame, removes
// those that have lived out their lifetime, and spawns a new one now and
// then, picked at random or in turn. It can simulate a stretch of time when
// it is created, so that the scene opens already populated.

#include <vector>

#include "platform/engine/core/asset.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/math.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/scene_object.h"

namespace game {

// One kind of moving object, authored inline in a spawner's list.
struct MovingObjectType {
  engine::Ref<engine::Template> _viewPrefab;
  float _spawnChanceFactor = 0.f;  // upper bound of this kind's draw in a random pick
  float _flipChance = 0.f;         // 0..1: chance that a copy is mirrored
  float _lifeTime = 0.f;           // seconds a copy lives

  const engine::Template* viewPrefab() const { return _viewPrefab.get(); }
  float spawnChanceFactor() const { return _spawnChanceFactor; }
  float flipChance() const { return _flipChance; }
  float lifeTime() const { return _lifeTime; }
};

// One live copy.
class MovingObject {
 public:
  // Copies the kind's template at `position` with local scale (scale x,
  // scale y, 0), puts it under `parent` keeping its world placement, mirrors
  // it by the kind's flip chance, and moves it on by `deltaOvershoot` (the
  // time by which its spawn moment was passed) when that is above 0.
  MovingObject(const MovingObjectType& type, const engine::Vector3& position, const engine::Vector2& velocity,
               const engine::Vector2& scale, engine::SceneObject* parent, float deltaOvershoot);

  const MovingObjectType& movingObjectData() const { return *movingObjectData_; }
  float currentLifetime() const { return currentLifetime_; }
  engine::SceneObject* view() const { return _view.get(); }

  // Moves by velocity x dt x multiplier; ages by dt (the multiplier does not age it faster).
  void ManualUpdate(float inDeltaTime, float inHackySpeedMultiplierGodHaveMercy);
  void Destroy();

  engine::Vector2 _scrollDirection{0.f};  // velocity, world units per second

 private:
  const MovingObjectType* movingObjectData_;
  float currentLifetime_ = 0.f;
  engine::Ref<engine::SceneObject> _view;
};

// What the two spawners share; `Options` says where they differ.
class DriftingSpawner : public engine::Component {
 public:
  static constexpr float kWarmUpStep = 1.f / 60.f;
  static constexpr int kExtraPicks = 10001;  // further picks the consecutive rule may make

  std::vector<MovingObjectType> _movingObjectTypes;
  engine::Vector2 _scrollDirection{0.f};
  float _minSpawnInterval = 1.f;
  float _maxSpawnInterval = 5.f;
  engine::Vector2 _maxPrefabScale{1.f, 1.f};
  engine::Vector2 _minPrefabScale{1.f, 1.f};
  float _maxHeightOffset = 0.f;
  float _minHeightOffset = 0.f;
  float _speedVariation = 0.f;
  float _prewarmTime = 0.f;
  bool _followQueueInsteadOfPickingRandomly = false;

  // --- run-time state
  int _currentID = 0;
  engine::Vector3 _spawnPosition{0.f};
  float _timeUntilNextSpawn = 0.f;
  int _previousRandomlySpawnedType = -1;  // index into the kinds; -1: none yet
  std::vector<MovingObject> _aliveObjects;
  float _speedMultiplier = 1.f;

  void OnCreate() override;
  void OnTick() override;

 protected:
  virtual bool AllowsConsecutiveRule() const = 0;

 private:
  void Step(float delta);
  int PickKind();
  int PickKindOnce();
  void Spawn(int kind, float overshoot);
  bool usable_ = false;  // the kinds list can be spawned from
};

class RandomTranslateLerp : public DriftingSpawner {
 public:
  static constexpr float kStopped = 2147483648.f;  // 2^31 seconds

  bool _allowConsecutiveSpawns = true;

  void Pause() { SetEnabled(false); }
  void Unpause() { SetEnabled(true); }
  void StopSpawning() { _timeUntilNextSpawn = kStopped; }
  float GetSpeedMultiplier() const { return _speedMultiplier; }
  void SetSpeedMultiplier(float inMultiplier);

 protected:
  bool AllowsConsecutiveRule() const override { return _allowConsecutiveSpawns; }
};

// The reduced twin: picks may repeat freely, no multiplier, no operations.
class RandomTranslateLerpSpawnAtPrefabY : public DriftingSpawner {
 protected:
  bool AllowsConsecutiveRule() const override { return false; }
};

}  // namespace game

VQ_RECORD(game::MovingObjectType);
