#pragma once
// The acorn slingshot: a power meter swings between a low and a high force,
// up and down tilt the aim, "InteractionA" fires an acorn (a 2D body) at the
// next physics tick. What the acorn hits decides: the fire alarm wins, a
// hamster or the water is wrong (re-armed a second later), anything else
// just takes the acorn and re-arms at once. Local variable 1 is 1 while
// the slingshot may fire.

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/asset.h"
#include "platform/engine/core/component.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/action_list.h"
#include "platform/framework/sounds.h"

namespace game {

class AngryTovelandra : public engine::Component {
 public:
  static constexpr int ARMED_VARIABLE = 1;  // local: the slingshot works while 1

  // authored
  engine::Ref<engine::Template> Acorn;   // a 2D body with a sprite, circle collider and particles
  engine::Ref<engine::SceneObject> Aim;  // gives the shot's direction, seen from the slingshot
  engine::Ref<engine::SceneObject> PowerAim;  // the meter panel; its canvas shows while armed
  engine::Ref<framework::Sound> SlingShotDraw, SlingShotShoot;
  float minForce = 0.5f;
  float maxForce = 1.5f;
  engine::Ref<engine::Animator> _TovelandraAnimator;
  engine::Ref<engine::Image> cooldown;  // the power bar; its object turns with the aim
  float waitTime = 30.f;                // kept for scenes; not used

  // run-time
  double timeReset = 0.0;  // game time at which the power swing restarted
  bool canShoot = true;
  bool bulletaway = false;  // fired: the acorn leaves at the next physics tick
  float power = 0.f;
  float scaledPower = 0.f;

  void OnFirstTick() override;
  void OnPhysicsTick() override;
  void OnTick() override;

  void ResetAcorn();

 private:
  bool Armed() const;
  void ShowMeter(bool shown) const;
  void Launch();
};

class CheckForAcorn : public engine::Component {
 public:
  // Shared by every target for the whole run of the program, across scene
  // changes: after a win nothing but plain obstacles reacts again. Cleared
  // by an engine reset hook (a new run) and by ResetIsHit.
  static bool isHit;
  static void ResetIsHit() { isHit = false; }

  // authored
  engine::Ref<framework::Sound> HitHamster, HitAlarm, ContinuousAlarm;
  engine::Ref<framework::Sound> HitWater;  // kept for scenes; not used
  engine::Ref<engine::SceneObject> LineObject;  // carries the AngryTovelandra
  engine::Ref<framework::Cutscene> Wrongs, Shakes, Win;

  void OnCollisionEnter(const engine::Collision2D& collision) override;

  engine::Sequence SmashAcorn(float time, engine::Ref<engine::SceneObject> obj);
  engine::Sequence DoStuff(float time, engine::Ref<engine::SceneObject> obj);
  engine::Sequence PlayAlarm(float time);
  engine::Sequence StopAlarm(float time);

 private:
  void Rearm() const;
  void Alarm(engine::SceneObject& acorn);
  void WrongHit(engine::SceneObject& other);
};

}  // namespace game
