/*
 * Runs a particle system as a play state plus a list of ages; no positions are kept. OnTick scales
 * game time and hands it to Simulate, which ages and drops particles, then walks the emission
 * cycle and adds new ones through Spawn. Spawn appends at age 0, which keeps ages_ oldest first.
 * Play, Pause, Stop and Clear can reach child systems through Family, while Emit and Simulate act
 * on this system alone.
 */
#include "platform/engine/presentation/particles.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/time.h"

namespace engine {

namespace {

constexpr float kMinDuration = 1e-3f;   // seconds; a shorter cycle would never end a frame
// Bounds the loop in Simulate: at the shortest cycle, 1000 rounds cover one second, and time
// beyond that is dropped.
constexpr int kMaxCyclesPerFrame = 1000;
constexpr double kCountEpsilon = 1e-6;  // 0.1 s at 10 per second is one particle, not 0.99999
constexpr float kAgeEpsilon = 1e-4f;    // seconds: fifty steps of 0.1 reach a lifetime of 5

}  // namespace

// The system itself is put in front when the child search does not return it, so a call reaches
// its own target in either case.
std::vector<ParticleSystem*> ParticleSystem::Family(bool withChildren) const {
  auto* self = const_cast<ParticleSystem*>(this);
  if (!withChildren) return {self};
  std::vector<ParticleSystem*> family;
  object().GetComponentsInChildren<ParticleSystem>(family);
  if (std::find(family.begin(), family.end(), self) == family.end()) family.insert(family.begin(), self);
  return family;
}

void ParticleSystem::Play(bool withChildren) {
  for (ParticleSystem* p : Family(withChildren)) {
    if (p->state_ == State::Playing) continue;
    // Only a stopped system starts over; a paused one keeps its time and owed fraction. Particles
    // left from before a plain Stop stay in ages_.
    if (p->state_ == State::Stopped) {
      p->time_ = 0.f;
      p->pending_ = 0.0;
      p->cycleOver_ = false;
    }
    p->state_ = State::Playing;
  }
}

void ParticleSystem::Pause(bool withChildren) {
  for (ParticleSystem* p : Family(withChildren))
    if (p->state_ == State::Playing) p->state_ = State::Paused;
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
  for (ParticleSystem* p : Family(withChildren)) {
    p->state_ = State::Stopped;
    p->time_ = 0.f;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) p->ages_.clear();
  }
}

void ParticleSystem::Clear(bool withChildren) {
  for (ParticleSystem* p : Family(withChildren)) p->ages_.clear();
}

void ParticleSystem::Emit(int count) { Spawn(count); }

bool ParticleSystem::isEmitting() const { return state_ == State::Playing && !cycleOver_ && emission.enabled; }

bool ParticleSystem::IsAlive(bool withChildren) const {
  for (const ParticleSystem* p : Family(withChildren))
    if (p->state_ != State::Stopped || !p->ages_.empty()) return true;
  return false;
}

std::string ParticleSystem::ToString() const { return object().name + " (ParticleSystem)"; }

std::string ParticleSystem::EmissionToString() const {
  return object().name + " (ParticleSystem.EmissionModule, " + (emission.enabled ? "enabled" : "disabled") + ")";
}

void ParticleSystem::OnEnable() {
  if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
  state_ = State::Stopped;
  time_ = 0.f;
  ages_.clear();
}

void ParticleSystem::OnTick() { Simulate(Time::DeltaTime() * std::max(simulationSpeed, 0.f)); }

void ParticleSystem::Spawn(int count) {
  // With 1000 allowed and 990 alive, a count of 25 adds 10; the other 15 are lost, not owed.
  // spawned_ grows only by those added, or serial numbers would no longer match ages_. Lowering
  // maxParticles below the live count removes nothing, it just leaves no room.
  const int room = std::max(maxParticles, 0) - int(ages_.size());
  const size_t n = size_t(std::clamp(count, 0, std::max(room, 0)));
  ages_.insert(ages_.end(), n, 0.f);
  spawned_ += n;
}

void ParticleSystem::Simulate(float dt) {
  // Only pausing freezes particles: those of a stopped system still age and die here.
  if (state_ == State::Paused || dt <= 0.f) return;
  // Ageing and removal come before emission, so the dead make room for new particles, and those
  // born in this call stay at age 0 until the next.
  for (float& age : ages_) age += dt;
  std::erase_if(ages_, [this](float age) { return age + kAgeEpsilon >= startLifetime; });

  const float cycle = std::max(duration, kMinDuration);
  float remaining = dt;
  for (int guard = 0; state_ == State::Playing && !cycleOver_ && remaining > 0.f && guard < kMaxCyclesPerFrame;
       ++guard) {
    // A step never crosses the end of a cycle. With a looping duration of 5, time_ at 4.9 and dt
    // 0.3, one round takes 0.1 and the next takes 0.2 from the start of the new cycle.
    const float step = std::min(remaining, cycle - time_);
    const float from = time_, to = time_ + step;
    if (emission.enabled) {
      // The range includes its start but not its end, so a burst on the border of two steps fires
      // once, in the later one, and a burst at 0 fires as a cycle begins.
      for (const ParticleBurst& b : emission.bursts)
        if (b.time >= from && b.time < to) Spawn(b.count);
      // At 10 per second a step of 0.25 owes 2.5: two spawn and 0.5 carries over. The epsilon can
      // round up to slightly more than is owed, hence the floor at zero below.
      pending_ += double(emission.EffectiveRate()) * double(step);
      const double whole = std::floor(pending_ + kCountEpsilon);
      if (whole >= 1.0) {
        // The cap keeps the conversion to int in range at extreme rates.
        Spawn(int(std::min(whole, 1e6)));
        pending_ = std::max(0.0, pending_ - whole);
      }
    }
    time_ = to;
    remaining -= step;
    if (time_ >= cycle - 1e-6f) {
      if (looping)
        time_ = 0.f;
      else
        cycleOver_ = true, time_ = cycle;
    }
  }
  // A one-shot system ends once its cycle is over and its particles are gone.
  if (state_ == State::Playing && cycleOver_ && ages_.empty()) state_ = State::Stopped;
}

}  // namespace engine

VQ_RECORD_FIELDS(engine::ParticleBurst) {
  r.Field("time", &engine::ParticleBurst::time);
  r.Field("count", &engine::ParticleBurst::count);
}

VQ_RECORD_FIELDS(engine::EmissionModule) {
  r.Field("enabled", &engine::EmissionModule::enabled);
  r.Field("rateOverTime", &engine::EmissionModule::rateOverTime);
  r.Field("rateOverTimeMultiplier", &engine::EmissionModule::rateOverTimeMultiplier);
  r.Field("bursts", &engine::EmissionModule::bursts);
}

namespace engine {

void ParticleSystem::ReportState(nlohmann::json& out) const {
  out["state"] = isPlaying() ? "playing" : isPaused() ? "paused" : "stopped";
  out["emitting"] = isEmitting();
  out["emissionRate"] = emission.enabled ? emission.rateOverTime * emission.rateOverTimeMultiplier : 0.f;
  out["particles"] = particleCount();
  out["time"] = time_;
}

VQ_COMPONENT(ParticleSystem) {
  t.Field("duration", &ParticleSystem::duration);
  t.Field("looping", &ParticleSystem::looping);
  t.Field("playOnAwake", &ParticleSystem::playOnAwake);
  t.Field("startLifetime", &ParticleSystem::startLifetime);
  t.Field("maxParticles", &ParticleSystem::maxParticles);
  t.Field("simulationSpeed", &ParticleSystem::simulationSpeed);
  t.Field("emission", &ParticleSystem::emission);
  t.Field("startColor", &ParticleSystem::startColor);
  t.Field("startSize", &ParticleSystem::startSize);
  t.Field("startSpeed", &ParticleSystem::startSpeed);
  // Function pointers carry no default arguments, so the short forms are separate lambdas that let
  // the C++ defaults apply.
  t.OperationFn("Play", +[](ParticleSystem& p) { p.Play(); });
  t.OperationFn("Play", +[](ParticleSystem& p, bool withChildren) { p.Play(withChildren); });
  t.OperationFn("Stop", +[](ParticleSystem& p) { p.Stop(); });
  t.OperationFn("Stop", +[](ParticleSystem& p, bool withChildren) { p.Stop(withChildren); });
  t.OperationFn("Pause", +[](ParticleSystem& p) { p.Pause(); });
  t.OperationFn("Clear", +[](ParticleSystem& p) { p.Clear(); });
  t.Operation("Emit", &ParticleSystem::Emit);
}

}  // namespace engine
