/*
 * Sends traffic through the picture from two spawn points, and winds other scenery down. A
 * spawner's looping sequence draws a delay, counts it down frame by frame and makes a copy on a
 * random side. The copy joins that side's list, which the tick uses to move it, and gets a second
 * sequence that takes it out and destroys it after its lifetime. Derived spawners supply the
 * speed, the templates and the side settings. The two slow-down components work apart from this:
 * one sets a drifting spawner's multiplier when a variable changes, the other lowers an animator's
 * speed each tick.
 */
#include "src/world/traffic.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/time.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/game_state.h"
#include "platform/framework/variables.h"
#include "src/shell/foundation/foundation.h"
#include "src/world/random_translate_lerp.h"

namespace game {

using engine::Ref;
using engine::SceneObject;
using engine::Sequence;

namespace {

void Forget(std::vector<Ref<SceneObject>>& list, const Ref<SceneObject>& copy) {
  std::erase_if(list, [&](const Ref<SceneObject>& o) { return o == copy; });
}

void MoveAll(std::vector<Ref<SceneObject>>& list, float dx) {
  // A copy destroyed by something else reads as missing and is dropped.
  std::erase_if(list, [](const Ref<SceneObject>& o) { return !o; });
  for (const Ref<SceneObject>& o : list) o->transform().Translate({dx, 0.f, 0.f});
}

}  // namespace

// ----------------------------------------------------------- TrafficSpawner

void TrafficSpawner::OnCreate() {
  // The negated comparisons catch a NaN delay as well. This only reports; the sequence starts
  // regardless.
  if (!(_minSpawnDelay > 0.f) || !(_maxSpawnDelay > 0.f))
    engine::Log::Error(fmt::format("'{}': {} spawn delays must be above 0 (got {} to {}); it spawns at most once a frame.",
                                   object().Path(), TypeName(), _minSpawnDelay, _maxSpawnDelay));
  engine::Scheduler::Current().StartTied(Spawning(this), object().id());
}

float TrafficSpawner::DrawDelay() const { return engine::Random::Range(_minSpawnDelay, _maxSpawnDelay); }

Sequence TrafficSpawner::Spawning(Ref<TrafficSpawner> self) {
  for (;;) {
    while (self && self->pauseSpawn) co_await engine::NextFrame();
    // The component may go away during a wait or a spawn, so self is tested again after each
    // before it is used.
    if (!self) co_return;
    float delay = self->DrawDelay();
    for (;;) {
      if (delay <= 0.f) {
        self->SpawnOnASide();
        if (!self) co_return;
        // A pause is looked at here and before a new countdown, not during one: a pause set midway
        // still lets the pending copy through.
        if (self->pauseSpawn) {
          co_await engine::NextFrame();
          break;
        }
        delay = self->DrawDelay();
        // Bounds that are not above 0 would spawn without end in this frame.
        if (delay <= 0.f) co_await engine::NextFrame();
        if (!self) co_return;
        continue;
      }
      // A delay of 0.03 s at 0.016 s a frame goes to 0.014, then -0.002, and the copy is made two
      // frames after the draw. The remainder is dropped, not carried into the next delay.
      delay -= engine::Time::DeltaTime();
      co_await engine::NextFrame();
      if (!self) co_return;
    }
  }
}

Sequence TrafficSpawner::Despawn(Ref<TrafficSpawner> self, Ref<SceneObject> copy, float lifetime) {
  // The lifetime was passed by value when the copy was made, so changing _lifetime affects later
  // copies only.
  co_await engine::WaitSeconds(lifetime);
  if (TrafficSpawner* s = self.get()) {
    Forget(s->_spawnedObjectsGoingLeft, copy);
    Forget(s->_spawnedObjectsGoingRight, copy);
  }
  if (SceneObject* o = copy.get()) SceneObjectExtensions::Destroy(*o);
}

void TrafficSpawner::SpawnOnASide() { SpawnAt(engine::Random::Range(0, 2) == 0); }

void TrafficSpawner::SpawnAt(bool left) {
  // Each early return below gives up this one spawn; the calling sequence goes on to its next
  // delay.
  const auto& templates = Templates();
  if (templates.empty()) {
    ReportMissingOnce("templates to spawn");
    return;
  }
  const engine::Transform* point = (left ? _leftSpawnPos : _rightSpawnPos).get();
  if (!point) {
    ReportMissingOnce(left ? "_leftSpawnPos" : "_rightSpawnPos");
    return;
  }
  const engine::Template* source = ListExtensions::GetRandom(templates).get();
  if (!source) {
    ReportMissing("template (a listed one is gone)");
    return;
  }
  SceneObject* copy = engine::Engine::Current().Instantiate(*source);
  if (!copy) return;
  const Side side = left ? LeftSide() : RightSide();
  copy->transform().SetPosition(point->position());
  copy->transform().Rotate({0.f, side.rotation, 0.f});
  (left ? _spawnedObjectsGoingLeft : _spawnedObjectsGoingRight).push_back(copy);
  std::vector<engine::SpriteRenderer*> sprites;
  copy->GetComponentsInChildren(sprites);
  // The offset is added, not assigned, which keeps the sprites' order within the copy: 3 and 5
  // become 4 and 6 with an offset of 1.
  for (engine::SpriteRenderer* r : sprites) r->sortingOrder += side.sortingOffset;
  engine::Scheduler::Current().StartTied(Despawn(this, copy, _lifetime), object().id());
}

void TrafficSpawner::OnTick() {
  // The speed is read every tick, so a change also reaches copies already on their way.
  const float step = Speed() * engine::Time::DeltaTime();
  MoveAll(_spawnedObjectsGoingLeft, step);
  MoveAll(_spawnedObjectsGoingRight, -step);
}

// ------------------------------------ SpawnerSlowDownOnCabinFinishedMovinger

void SpawnerSlowDownOnCabinFinishedMovinger::OnFirstTick() {
  // The handler captures a Ref instead of the bare pointer, so a call that comes after the
  // component is gone finds nothing and returns.
  Ref<SpawnerSlowDownOnCabinFinishedMovinger> self = this;
  subscription_ = framework::Events::Current().variableChanged.Subscribe(
      [self](const framework::Variable& variable, bool global) {
        SpawnerSlowDownOnCabinFinishedMovinger* me = self.get();
        // The variable's value is not looked at: any global change under this label sets the
        // multiplier, and nothing in this component sets it back.
        if (!me || !global || variable.label != kLabel) return;
        if (auto* spawner = me->object().GetComponent<RandomTranslateLerp>())
          spawner->SetSpeedMultiplier(kSlowMultiplier);
        else
          me->ReportMissing("RandomTranslateLerp");
      });
}

void SpawnerSlowDownOnCabinFinishedMovinger::OnDestroy() {
  // 0 means not subscribed, as when the component is destroyed before its first tick.
  if (subscription_ != 0) framework::Events::Current().variableChanged.Unsubscribe(subscription_);
  subscription_ = 0;
}

// -------------------------------------------------------- TwisterSlowDowner

void TwisterSlowDowner::OnCreate() {
  _animator = object().GetComponent<engine::Animator>();
  if (engine::Animator* a = _animator.get())
    _startSpeed = a->speed;
  else
    ReportMissing("animator");
}

void TwisterSlowDowner::ResetSlowdown() {
  // Brings back the speed read at creation but plays no state, so it does not itself take the
  // animator out of the stopped state.
  _isSlowingDown = false;
  if (engine::Animator* a = _animator.get()) a->speed = _startSpeed;
}

void TwisterSlowDowner::OnTick() {
  engine::Animator* a = _animator.get();
  if (!_isSlowingDown || !a) return;
  // Clamping makes the speed land on exactly 0, which the equality test below relies on: 0.01 less
  // a step of 0.016 gives 0, not -0.006. The flag stays set, so the stopped state is played again
  // each tick until ResetSlowdown.
  a->speed = std::max(a->speed - _slowDownSpeed * engine::Time::DeltaTime(), 0.f);
  if (a->speed == 0.f) a->Play(kStoppedState);
}

// ------------------------------------------------------------- registration

namespace {

// Fields added here reach both traffic spawners. The car spawner's side settings are constants in
// its class and so are not registered.
template <class T>
void TrafficSpawnerFields(engine::TypeBuilder<T>& t) {
  t.Field("_minSpawnDelay", &T::_minSpawnDelay);
  t.Field("_maxSpawnDelay", &T::_maxSpawnDelay);
  t.Field("_lifetime", &T::_lifetime);
  t.Field("_leftSpawnPos", &T::_leftSpawnPos);
  t.Field("_rightSpawnPos", &T::_rightSpawnPos);
  t.Operation("PauseAndUnpause", &T::PauseAndUnpause);
}

}  // namespace

VQ_COMPONENT(MovingObjectSpawner) {
  t.Field("_Speed", &MovingObjectSpawner::_Speed);
  TrafficSpawnerFields(t);
  t.Field("_objectsToSpawn", &MovingObjectSpawner::_objectsToSpawn);
  t.Field("OffsetSortingOrderLeft", &MovingObjectSpawner::OffsetSortingOrderLeft);
  t.Field("OffsetSortingOrderRight", &MovingObjectSpawner::OffsetSortingOrderRight);
  t.Field("LeftRotation", &MovingObjectSpawner::LeftRotation);
  t.Field("RightRotation", &MovingObjectSpawner::RightRotation);
}

VQ_COMPONENT(CarSpawner) {
  t.Field("_carSpeed", &CarSpawner::_carSpeed);
  TrafficSpawnerFields(t);
  t.Field("_carsToSpawn", &CarSpawner::_carsToSpawn);
}

VQ_COMPONENT(SpawnerSlowDownOnCabinFinishedMovinger) {}

VQ_COMPONENT(TwisterSlowDowner) {
  t.Field("_slowDownSpeed", &TwisterSlowDowner::_slowDownSpeed);
  t.Operation("StartSlowdown", &TwisterSlowDowner::StartSlowdown);
  t.Operation("ResetSlowdown", &TwisterSlowDowner::ResetSlowdown);
}

}  // namespace game
