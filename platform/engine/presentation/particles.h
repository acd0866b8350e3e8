#pragma once
// Particle systems: counts, and what the renderer draws them by.
//
// A playing system emits `emission.rateOverTime * rateOverTimeMultiplier`
// particles per second of game time (fractions carry over, so counts are
// deterministic) plus its bursts, for `duration` seconds, or for ever while
// `looping`. Each particle lives `startLifetime` seconds; at most
// `maxParticles` live at once. Stop ends emission; the particles already out
// live on (isAlive) unless the stop clears them.
//
// Each particle is drawn as a square of startSize world units and
// startColor, moving away from the system's position at startSpeed units a
// second in a direction drawn from its serial number (so every run shows the
// same picture).
//
// ToString() is the system's text form in log lines: "Rain (ParticleSystem)";
// the emission module's is "Rain (ParticleSystem.EmissionModule, enabled)"
// (or "disabled"). docs/physics-audio.md has the authored field names.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/math.h"

namespace engine {

class ParticleSystem;

enum class ParticleSystemStopBehavior { StopEmitting, StopEmittingAndClear };

struct ParticleBurst {
  float time = 0.f;  // seconds into each cycle
  int count = 1;     // particles
};

struct EmissionModule {
  bool enabled = true;
  float rateOverTime = 10.f;             // particles per second
  float rateOverTimeMultiplier = 1.f;    // scales rateOverTime (fades drive this)
  std::vector<ParticleBurst> bursts;

  float EffectiveRate() const { return rateOverTime * rateOverTimeMultiplier; }
};

class ParticleSystem : public Component {
 public:
  float duration = 5.f;        // seconds of one emission cycle
  bool looping = true;         // cycles repeat
  bool playOnAwake = true;     // plays whenever it is enabled (switching off stops and clears it)
  float startLifetime = 5.f;   // seconds each particle lives
  int maxParticles = 1000;
  float simulationSpeed = 1.f;  // times game time
  EmissionModule emission;
  Color startColor = Color::White();
  float startSize = 0.1f;      // world units
  float startSpeed = 1.f;      // world units per second

  // Plays (again) from the start of a cycle; a paused system goes on where it was.
  void Play(bool withChildren = true);
  void Pause(bool withChildren = true);
  void Stop(bool withChildren = true,
            ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
  // Removes the particles now out; emission goes on.
  void Clear(bool withChildren = true);
  // Emits `count` particles at once (also while stopped).
  void Emit(int count);

  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  bool isStopped() const { return state_ == State::Stopped; }
  bool isEmitting() const;  // playing, inside a cycle, with emission on
  // Playing, paused, or particles still out.
  bool IsAlive(bool withChildren = true) const;
  int particleCount() const { return int(ages_.size()); }
  float time() const { return time_; }  // seconds into the current cycle
  // Ages of the live particles (seconds), oldest first, and how many were ever
  // emitted: the live particle i has serial number spawnedCount() - ages().size() + i.
  const std::vector<float>& ages() const { return ages_; }
  uint64_t spawnedCount() const { return spawned_; }

  std::string ToString() const;
  std::string EmissionToString() const;

  void OnEnable() override;
  void OnTick() override;
  // playing/paused/stopped, whether it emits, its rate, live particles, the cycle's time
  void ReportState(nlohmann::json& out) const override;
  void OnDisable() override;

 private:
  enum class State { Stopped, Playing, Paused };
  std::vector<ParticleSystem*> Family(bool withChildren) const;
  void Simulate(float dt);
  void Spawn(int count);

  State state_ = State::Stopped;
  bool cycleOver_ = false;   // a one-shot system's cycle ran out
  float time_ = 0.f;
  double pending_ = 0.0;     // fraction of a particle owed
  std::vector<float> ages_;  // seconds, one per live particle
  uint64_t spawned_ = 0;
};

}  // namespace engine

VQ_ENUM(engine::ParticleSystemStopBehavior, StopEmitting, StopEmittingAndClear);
VQ_RECORD(engine::ParticleBurst);
VQ_RECORD(engine::EmissionModule);
