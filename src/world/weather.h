#pragma once
// Weather and small physical life: rain that fades in, lightning strikes,
// falling stones, leaves on the ground that bodies kick up, and bursts of
// blowing and falling leaves.

#include <string>
#include <vector>

#include "platform/engine/animation/animation_curve.h"
#include "platform/engine/core/asset.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/math.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/sequence.h"
#include "platform/engine/physics/physics2d.h"
#include "platform/engine/presentation/particles.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/action_list.h"
#include "platform/framework/sounds.h"

namespace game {

// Starts rain particle systems with a fade-in of their emission. The first
// system is the one played; the others are expected to be its children.
class StartRain : public engine::Component {
 public:
  std::vector<engine::Ref<engine::ParticleSystem>> _rainParticles;
  float _rainFadeInSpeed = 1.f;              // fade progress per second
  engine::AnimationCurve _rainFadeInCurve;   // shapes the fade over 0..1

  void StartRainNow();
  void StopRainNow();

 private:
  // A fade of one system towards the rate it had when its first fade began:
  // a start during a fade keeps that rate rather than the faded-down one.
  struct Fade {
    float fullRate = 0.f;
    engine::SequenceHandle handle;
  };
  static engine::Sequence FadeIn(engine::Ref<StartRain> self, engine::Ref<engine::ParticleSystem> system,
                                 float fullRate);
  std::vector<Fade> fades_;
};

// A lightning strike: the screen shake, a flash, a bolt revealed by a mask
// whose y scale shrinks, and the bolt's thunder.
class ThunderStrikes : public engine::Component {
 public:
  static constexpr float kRestingScale = 38.f;  // the mask's y scale at rest

  engine::Ref<engine::Transform> ThunderMask;  // its y scale reveals the bolt
  engine::Ref<framework::Cutscene> thunderShake;
  std::vector<engine::Ref<engine::SpriteRenderer>> thunders;  // bolts 0 and 1
  std::vector<engine::Ref<framework::Sound>> strikeSounds;    // each bolt's sound, same indices
  engine::Ref<engine::SpriteRenderer> thunderFlash;           // white, over the scene
  float maxFlash = 0.3f;        // flash alpha at the strike
  float flashSpeed = 5.f;       // alpha lost per second
  float minYscale = 17.3f;      // the mask's y scale at which the strike ends
  float lightningSpeed = 2.f;   // y scale lost per second
  bool debugStrike = false;     // strikes at the next frame tick, then clears
  bool thunderStrike = false;   // true while a strike runs
  bool IsThisThePath = false;   // one scene's variant: only bolt 0 is used and shown

  // --- run-time state
  float flashAlpha = 0.f;
  float yScale = kRestingScale;
  int lastBolt = -1;

  void StrikeThunder();
  // Applies the current y scale to the mask.
  void SetScale();

  void OnFirstTick() override { Reset(); }
  void OnTick() override;

 private:
  void Reset();
  void FlashStep();
  void EnableBolt(size_t index);
};

// Drops its object at a constant speed and removes it after a short time.
class FallingStones : public engine::Component {
 public:
  float _moveSpeed = 10.f;       // units per second, downwards
  float timeUntilDeath = 0.5f;   // seconds

  void OnFirstTick() override;
  void OnTick() override;

 private:
  static engine::Sequence Expire(engine::Ref<FallingStones> self, float seconds);
};

// Leaves lying on the ground (the direct children, counted at the first tick)
// that fast bodies kick up; they flutter, fall and settle again.
class EnvironmentalLeaves : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Rigidbody2D>> Interactors;  // bodies that kick leaves
  float minDistance = 0.5f;       // horizontal reach of a body
  float minDepth = -1.5f;         // resting height (local y), lower bound
  float maxDepth = -0.8f;         // and upper bound
  float drag = 1.f;               // fraction of velocity lost per second
  float gravity = -7.f;
  float minInteractorVelocity = 3.f;  // slower bodies kick nothing
  float horizontalMovementMultiplier = 5.f;  // strength of the flutter
  float minXPosition = 0.f;       // range of the leaves' starting local x
  float maxXPosition = 0.f;
  float forceGainVariation = 0.5f;  // spread of the upward kick
  engine::Vector2 leafInitialForceMultiplier{1.f, 1.f};

  struct Leaf {
    engine::Ref<engine::Transform> transform;
    engine::Vector2 velocity{0.f};  // zero while resting
    float restingHeight = 0.f;
  };
  const std::vector<Leaf>& leaves() const { return leaves_; }

  void OnFirstTick() override;
  void OnPhysicsTick() override;

 private:
  void Kick(Leaf& leaf, const engine::Vector2& v);
  std::vector<Leaf> leaves_;
};

// Releases blowing and falling leaves in bursts; leaves tagged "Leaf" that
// enter its trigger are removed.
class trailer_Leafspawner : public engine::Component {
 public:
  static constexpr int kDrawableStates = 7;  // only the first seven blowing states can be drawn

  engine::Ref<engine::Template> leaf;         // a blowing leaf
  engine::Ref<engine::Template> fallingleaf;  // a falling leaf
  int _DestroyTimer = 4;                      // seconds a leaf lives
  float _minSize = 0.f, _maxSize = 0.f;       // a blowing leaf's size
  std::vector<engine::Ref<engine::Sprite>> _leafSprites, _leafNightSprites;
  std::vector<std::string> _animationClipName;  // animator states of blowing leaves
  float _minHoffset = 0.f, maxHoffset = 0.f;    // a blowing leaf's offset from `leafy`
  int _minHoffsetFallingLeaf = 0, _maxHoffsetFallingLeaf = 0;  // a falling leaf's offset from the camera
  bool FallingLeaf = false, BlowingLeaf = false;
  bool AutoGenerate = false;  // release bursts (and keep releasing them)
  bool Night = false;         // blowing leaves take the night pictures
  float _GenerationTimeMin = 0.f, _GenerationTimeMax = 0.f;  // pause before a burst
  int _minLeaves = 0, maxLeaves = 0;                        // leaves per burst, upper bound excluded
  float _minSpawnTime = 0.f, _maxSpawnTime = 0.f;            // between leaves of a burst
  engine::Ref<engine::Transform> leafy;                      // horizontal anchor of blowing leaves

  void OnFirstTick() override;
  void OnTriggerEnter(engine::Collider2D& other) override;

  void ReleaseBlowingLeaf();
  void ReleaseFallingLeaf();

 private:
  static engine::Sequence Burst(engine::Ref<trailer_Leafspawner> self);
  static engine::Sequence Remove(engine::Ref<engine::SceneObject> copy, float seconds);
  void StartBurst();
  void Dress(engine::SceneObject& copy, const std::vector<engine::Ref<engine::Sprite>>& pictures,
             const std::string& state);
};

}  // namespace game
