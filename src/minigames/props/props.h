#pragma once
// Small props of single scenes: the prize machine that spends reward
// tickets, the walk towards the bright light, the plants and rubbish that
// scroll under the bridge (and their class-wide stop flag), a drifting
// object, the falling leaves of the fun rides, Vodora's blinking and the
// vomiting animation that follows "VOD".

#include <string>
#include <vector>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/math.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/action_list.h"
#include "platform/framework/characters.h"

namespace game {

// The prize machine: one ticket buys the coin (left), two the toy (up),
// three the doll (right). The action lists deduct the tickets and set the
// bought flags.
class VendinMachine : public engine::Component {
 public:
  engine::Ref<engine::SpriteRenderer> left, right, up;  // the choice arrows
  engine::Ref<framework::ActionList> coin, toy, doll;

  // run-time
  bool canChoose = false;
  bool buyCoin = false, buyToy = false, buyDoll = false;  // on offer

  void OnTick() override;

  void Activator();
  void HideAll();

 private:
  void ShowArrows() const;
  // A push buys once; the stick has to come back before it buys again.
  bool horizontalHeld_ = false, verticalHeld_ = false;
};

// Walking towards the bright light: stage cutscenes while the player keeps
// walking, then the screen fades to white.
class TheCountDown : public engine::Component {
 public:
  float TimeUntilTheBrightLight = 10.f;  // seconds of walking until the next stage
  float TimeReset = 5.f;                 // walking time given after a stage
  engine::Ref<framework::Character> player;
  engine::Ref<framework::Cutscene> First, Second, Third;
  engine::Ref<framework::Cutscene> Doll;  // closes the walk when the white is full (else Third)
  engine::Ref<engine::SpriteRenderer> whiteness;

  // run-time
  int progression = 1;
  bool paused = false;
  bool fading = false;
  float aa = 0.f;

  void OnTick() override;
  void UnPause();

 private:
  void Stage(const engine::Ref<framework::Cutscene>& cutscene, int next, float time);
  bool playerMissingLogged_ = false;
};

// Plants and floating rubbish scrolling past under the bridge.
class Bridge_Plants : public engine::Component {
 public:
  // Shared by every item for the whole run: the scrolling is stopped. The
  // constant movers of the walking scenes read it too. Cleared by an engine
  // reset hook (every run, and every test, starts with it clear) and by
  // ResetStopMoving.
  static bool StopMoving;
  static void ResetStopMoving() { StopMoving = false; }

  float ToMax = 0.f;    // x at which an item is recycled
  float ToStart = 0.f;  // x to which it goes back
  float maxDown = 0.f, maxUp = 0.f;  // bobbing bounds in y
  float upDownSpeed = 0.f;
  float MoveSpeed = 1.f;
  bool isCrap = false;  // floats, bobs and keeps its look
  bool goingDown = false;
  std::vector<engine::Ref<engine::Sprite>> sprites;  // looks of a recycled plant

  void OnTick() override;

  void StopMove();
  void StartMove();

 private:
  void Bob(engine::Vector3& position);
  void Recycle(engine::Vector3& position);
  bool noSpritesLogged_ = false;
};

// Drifts left while local variable 1 is 0.
class BridgeMovement : public engine::Component {
 public:
  float MoveSpeed = 0.f;
  void OnTick() override;
};

class FunRides_LeafSpawnerAndAnimator : public engine::Component {
 public:
  float _timeBetweenLeaves = 1.f;
  engine::Vector2 _randomTimeModifierMinMax{0.f, 0.f};  // a random extra wait between the two
  engine::Ref<engine::Template> _dayLeafPrefab, _nightLeafPrefab;
  std::vector<std::string> _animationNames;
  bool _isNight = false;

  void OnFirstTick() override;
  // Removes the leaves whose animation has played through.
  void OnTick() override;

  // Copies one leaf under the first child and starts its animation.
  void SpawnLeaf();

  size_t leafCount() const { return leaves_.size(); }

 private:
  static engine::Sequence Spawn(engine::Ref<FunRides_LeafSpawnerAndAnimator> self);
  std::vector<engine::Ref<engine::SceneObject>> leaves_;
  bool noNamesLogged_ = false;
};

class VodoraFlip : public engine::Component {
 public:
  float _minWait = 0.f, _maxWait = 0.f;  // seconds between blinks

  void OnFirstTick() override;
  void FlipMeX();

 private:
  engine::Sequence Blink();
  engine::Ref<engine::SpriteRenderer> renderer_;
  engine::Ref<engine::Animator> animator_;
};

class VomitorTest : public engine::Component {
 public:
  engine::Ref<engine::Animator> _anim;
  engine::Ref<engine::SpriteRenderer> nat;  // of "VOD"
  bool playingPuke = false;

  void OnFirstTick() override;
  void OnTick() override;
  void PlayPuke();

 private:
  engine::Ref<engine::SpriteRenderer> own_;
};

}  // namespace game
