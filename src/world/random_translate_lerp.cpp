/*
 * Spawns, moves and retires drifting copies. Creation runs the warm-up in fixed steps, then each
 * tick runs one more step; a step moves and ages the live copies, drops the expired ones and
 * counts down to the next spawn. A spawn takes its kind from the queue or from a random pick and
 * builds a MovingObject, which keeps one copy's velocity and age. Each MovingObject points into
 * the spawner's list of kinds, so that list must not be resized while copies are alive.
 */
#include "src/world/random_translate_lerp.h"

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/time.h"
#include "src/shell/foundation/foundation.h"

namespace game {

using engine::Random;
using engine::Vector2;
using engine::Vector3;

// ------------------------------------------------------------- MovingObject

MovingObject::MovingObject(const MovingObjectType& type, const Vector3& position, const Vector2& velocity,
                           const Vector2& scale, engine::SceneObject* parent, float deltaOvershoot)
    : _scrollDirection(velocity), movingObjectData_(&type) {
  engine::Engine& e = engine::Engine::Current();
  if (const engine::Template* source = type.viewPrefab()) {
    engine::SceneObject* copy = e.Instantiate(*source);
    _view = copy;
    if (copy) {
      // Position and scale go in before the parent, so the spawner's own rotation or scale does
      // not alter them.
      engine::Transform& t = copy->transform();
      t.SetPosition(position);
      t.localScale = {scale.x, scale.y, 0.f};
      if (parent) t.SetParent(&parent->transform(), true);
    }
  }
  if (Random::Range(0.f, 1.f) <= type.flipChance()) {
    if (engine::SceneObject* v = _view.get()) v->transform().localScale.x = -v->transform().localScale.x;
  }
  if (deltaOvershoot > 0.f) ManualUpdate(deltaOvershoot, 1.f);
}

void MovingObject::ManualUpdate(float dt, float multiplier) {
  if (engine::SceneObject* v = _view.get()) {
    engine::Transform& t = v->transform();
    t.SetPosition(t.position() + Vector3(_scrollDirection, 0.f) * (dt * multiplier));
  }
  // Ageing goes on without a view, so an entry whose copy was never made or was destroyed
  // elsewhere still expires and leaves the list.
  currentLifetime_ += dt;
}

void MovingObject::Destroy() {
  if (engine::SceneObject* v = _view.get()) SceneObjectExtensions::Destroy(*v);
}

// ------------------------------------------------------ DriftingSpawner

void DriftingSpawner::OnCreate() {
  // Taken once: moving the spawner later carries its child copies along but leaves the spawn point
  // where it was.
  _spawnPosition = transform().position();
  usable_ = !_movingObjectTypes.empty();
  if (!usable_) {
    ReportMissing("moving object types to spawn");
  } else {
    for (size_t i = 0; i < _movingObjectTypes.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        if (_movingObjectTypes[i]._viewPrefab == _movingObjectTypes[j]._viewPrefab)
          engine::Log::Error(fmt::format("'{}': {} lists the kind at {} again at {}.", object().Path(), TypeName(), j, i));
  }
  _aliveObjects.reserve(16);
  // Whole steps can overshoot the warm-up, and the negative rest is taken off the first tick. With
  // 0.02 s, two steps of 1/60 s simulate about 0.033 s and leave about -0.013 s.
  while (_prewarmTime > 0.f) {
    Step(kWarmUpStep);
    _prewarmTime -= kWarmUpStep;
  }
}

void DriftingSpawner::OnTick() {
  Step(engine::Time::DeltaTime() + _prewarmTime);
  _prewarmTime = 0.f;
}

void DriftingSpawner::Step(float delta) {
  for (MovingObject& o : _aliveObjects) o.ManualUpdate(delta, _speedMultiplier);
  // The object that moves into a freed place is looked at in the next step.
  for (size_t i = 0; i < _aliveObjects.size(); ++i) {
    if (_aliveObjects[i].currentLifetime() > _aliveObjects[i].movingObjectData().lifeTime()) {
      _aliveObjects[i].Destroy();
      _aliveObjects.erase(_aliveObjects.begin() + std::ptrdiff_t(i));
    }
  }
  // StopSpawning sets this to 2^31, where neighbouring floats are at least 128 apart, so taking
  // off a frame's delta changes nothing and the timer never runs out.
  _timeUntilNextSpawn -= delta;
  if (_timeUntilNextSpawn > 0.f || !usable_) return;
  // The time past the due moment moves the new copy on and shortens the next wait. With 0.010 s
  // left and a delta of 0.016 s, the overshoot is 0.006 s, and a drawn interval of 2 s becomes
  // 1.994 s.
  const float overshoot = -_timeUntilNextSpawn;
  if (_followQueueInsteadOfPickingRandomly) {
    const int kind = _currentID;
    _currentID = (_currentID + 1) % int(_movingObjectTypes.size());
    Spawn(kind, overshoot);
  } else {
    Spawn(PickKind(), overshoot);
  }
  _timeUntilNextSpawn += Random::Range(_minSpawnInterval, _maxSpawnInterval);
}

int DriftingSpawner::PickKindOnce() {
  // The highest draw wins, so the odds are not proportional to the factors: with factors 1 and 2,
  // the second kind wins about three times in four. Starting at -1 lets a draw of 0 count, and a
  // tie keeps the earlier kind.
  int best = 0;
  float bestDraw = -1.f;
  for (size_t i = 0; i < _movingObjectTypes.size(); ++i) {
    const float draw = Random::Range(0.f, _movingObjectTypes[i].spawnChanceFactor());
    if (draw > bestDraw) {
      bestDraw = draw;
      best = int(i);
    }
  }
  return best;
}

int DriftingSpawner::PickKind() {
  // While the rule is on, a pick equal to the previous one is drawn again. A list of one kind uses
  // up all the extra picks, logs the error and spawns that kind anyway.
  int pick = PickKindOnce();
  if (AllowsConsecutiveRule()) {
    int extra = 0;
    while (pick == _previousRandomlySpawnedType && extra < kExtraPicks) {
      pick = PickKindOnce();
      ++extra;
    }
    if (pick == _previousRandomlySpawnedType)
      engine::Log::Error(
          "If this is reached, either you forgot to toggle off '_allowConsecutiveSpawns' for a list of 1 type, or "
          "you just managed to hit a chance of 5×10^-3011 / 1. Go buy a lottery ticket immediately.");
  }
  _previousRandomlySpawnedType = pick;
  return pick;
}

void DriftingSpawner::Spawn(int kind, float overshoot) {
  const Vector3 position = _spawnPosition + Vector3(0.f, Random::Range(_minHeightOffset, _maxHeightOffset), 0.f);
  Vector2 velocity = _scrollDirection;
  // Only an axis that already moves is varied, so a level drift stays level: (-2, 0) with a
  // variation of 0.5 gives x from -2.5 to -1.5 and y 0.
  if (_scrollDirection.x != 0.f) velocity.x += Random::Range(-_speedVariation, _speedVariation);
  if (_scrollDirection.y != 0.f) velocity.y += Random::Range(-_speedVariation, _speedVariation);
  const float sx = Random::Range(_minPrefabScale.x, _maxPrefabScale.x);
  const float sy = Random::Range(_minPrefabScale.y, _maxPrefabScale.y);
  _aliveObjects.emplace_back(_movingObjectTypes[size_t(kind)], position, velocity, Vector2(sx, sy), &object(),
                             overshoot);
}

// ------------------------------------------------------ RandomTranslateLerp

void RandomTranslateLerp::SetSpeedMultiplier(float inMultiplier) {
  // Applies to live copies from the next step on. Lifetimes and spawn intervals keep their pace,
  // so at 0.4 a copy covers less ground before it is removed.
  _speedMultiplier = inMultiplier;
  engine::Log::Info("Setting and stuff");
}

// ------------------------------------------------------------- registration

namespace {

template <class T>
void LerpSpawnerFields(engine::TypeBuilder<T>& t) {
  t.Field("_movingObjectTypes", &T::_movingObjectTypes);
  t.Field("_scrollDirection", &T::_scrollDirection);
  t.Field("_minSpawnInterval", &T::_minSpawnInterval);
  t.Field("_maxSpawnInterval", &T::_maxSpawnInterval);
  t.Field("_maxPrefabScale", &T::_maxPrefabScale);
  t.Field("_minPrefabScale", &T::_minPrefabScale);
  t.Field("_maxHeightOffset", &T::_maxHeightOffset);
  t.Field("_minHeightOffset", &T::_minHeightOffset);
  t.Field("_speedVariation", &T::_speedVariation);
  t.Field("_prewarmTime", &T::_prewarmTime);
  t.Field("_followQueueInsteadOfPickingRandomly", &T::_followQueueInsteadOfPickingRandomly);
}

}  // namespace

VQ_COMPONENT(RandomTranslateLerp) {
  LerpSpawnerFields(t);
  t.Field("_allowConsecutiveSpawns", &RandomTranslateLerp::_allowConsecutiveSpawns);
  t.Operation("Pause", &RandomTranslateLerp::Pause);
  t.Operation("Unpause", &RandomTranslateLerp::Unpause);
  t.Operation("StopSpawning", &RandomTranslateLerp::StopSpawning);
  t.Operation("GetSpeedMultiplier", &RandomTranslateLerp::GetSpeedMultiplier);
  t.Operation("SetSpeedMultiplier", &RandomTranslateLerp::SetSpeedMultiplier);
}

VQ_COMPONENT(RandomTranslateLerpSpawnAtPrefabY) { LerpSpawnerFields(t); }

}  // namespace game

VQ_RECORD_FIELDS(game::MovingObjectType) {
  using game::MovingObjectType;
  r.Field("_viewPrefab", &MovingObjectType::_viewPrefab);
  r.Field("_spawnChanceFactor", &MovingObjectType::_spawnChanceFactor);
  r.Field("_flipChance", &MovingObjectType::_flipChance);
  r.Field("_lifeTime", &MovingObjectType::_lifeTime);
}
