/*
 * Turns a button press into a thrown acorn and settles what its contact with a target leads to.
 * OnTick only records the shot; OnPhysicsTick keeps the power swinging and launches a copy of the
 * template with the force of that step. OnCollisionEnter on the target then sorts the contact, and
 * the obstacle and wrong-hit paths lead back through Rearm to ResetAcorn, which allows the next
 * shot. Firing needs both canShoot and the local variable, so the win path stops the slingshot by
 * clearing the variable.
 */
#include "src/minigames/slingshot/slingshot.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/time.h"
#include "platform/engine/physics/physics2d.h"
#include "platform/engine/presentation/particles.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/variables.h"
#include "platform/input/input_system.h"
#include "src/shell/foundation/foundation.h"

namespace game {

using engine::Ref;
using engine::Sequence;

namespace {

void RunSlingList(const Ref<framework::Cutscene>& list) {
  if (framework::Cutscene* l = list.get()) l->Run();
}

void PlaySound(const Ref<framework::Sound>& sound) {
  if (framework::Sound* s = sound.get()) s->Play();
}

// Runs from 0 to 1 and back over two seconds.
float PingPong(double t) {
  // Negative times count as 0. The remainder folds back above 1: t = 2.5 leaves 0.5 and gives 0.5,
  // while t = 1.25 gives 0.75.
  const double m = std::fmod(std::max(t, 0.0), 2.0);
  return float(m <= 1.0 ? m : 2.0 - m);
}

}  // namespace

// ---------------------------------------------------------- AngryTovelandra

bool AngryTovelandra::Armed() const {
  return canShoot && framework::Variables::Current().GetLocalInt(ARMED_VARIABLE) == 1;
}

void AngryTovelandra::ShowMeter(bool shown) const {
  engine::SceneObject* panel = PowerAim.get();
  if (!panel) return;
  if (auto* canvas = panel->GetComponent<engine::Canvas>()) canvas->SetEnabled(shown);
}

void AngryTovelandra::OnFirstTick() { timeReset = engine::Time::GameTime(); }

void AngryTovelandra::OnPhysicsTick() {
  // With the default forces, half a second into the swing gives power 1.0, scaledPower 1000 and a
  // half-filled bar. The fill divides by the distance between the two forces, so they must differ.
  power = minForce + PingPong(engine::Time::GameTime() - timeReset) * (maxForce - minForce);
  scaledPower = power * 1000.f;
  if (engine::Image* bar = cooldown.get()) bar->SetFillAmount((power - minForce) / (maxForce - minForce));
  if (Armed()) {
    ShowMeter(true);
    const float tilt = ::input::InputSystem::Current().Engine().Axis("Vertical");
    if (tilt != 0.f)
      if (engine::Image* bar = cooldown.get()) {
        engine::Transform& t = bar->transform();
        // The turn is about the bar's own z axis and adds up once per physics step with no time
        // factor, so the turning speed follows the physics rate.
        t.localRotation = t.localRotation * engine::QuaternionFromEuler({0.f, 0.f, tilt});
      }
  }
  // Launching comes after the power update, so the acorn gets this step's power and not the value
  // at the moment of the press.
  if (bulletaway) Launch();
}

void AngryTovelandra::Launch() {
  // Cleared before anything can fail, so one press gives one launch attempt even when a part is
  // missing.
  bulletaway = false;
  engine::Vector2 direction{0.f};
  if (engine::SceneObject* aim = Aim.get()) {
    const engine::Vector3 d = aim->transform().position() - transform().position();
    // Only the direction counts, not the distance: an aim 3 right and 4 up gives (0.6, 0.8), a
    // force of (600, 800) at power 1.0. When both points coincide the direction stays zero, which
    // avoids normalizing a zero vector; the acorn then only spins.
    if (glm::length(engine::Vector2(d.x, d.y)) > 0.f) direction = glm::normalize(engine::Vector2(d.x, d.y));
  } else {
    ReportMissing("aim");
  }
  const engine::Template* acorn = Acorn.get();
  engine::SceneObject* copy = acorn ? engine::Engine::Current().Instantiate(*acorn) : nullptr;
  if (!copy) {
    ReportMissing("acorn template");
  } else if (auto* body = copy->GetComponent<engine::Rigidbody2D>()) {
    body->AddForce(direction * scaledPower);
    body->AddTorque(power * -20.f);
  } else {
    ReportMissing("rigid body on the acorn");
  }
  if (engine::Animator* a = _TovelandraAnimator.get()) a->Play("Shoot", 0);
}

void AngryTovelandra::OnTick() {
  if (!Armed() || !::input::InputSystem::Current().Engine().ButtonDown("InteractionA")) return;
  // Disarms at once, so further presses do nothing until ResetAcorn sets canShoot again.
  canShoot = false;
  bulletaway = true;
  ShowMeter(false);
  PlaySound(SlingShotShoot);
}

void AngryTovelandra::ResetAcorn() {
  // Restarts the swing at minForce, so each new shot begins with an empty bar.
  timeReset = engine::Time::GameTime();
  canShoot = true;
  PlaySound(SlingShotDraw);
}

// ------------------------------------------------------------ CheckForAcorn

bool CheckForAcorn::isHit = false;

// The initializer is run for its side effects: it registers the reset hook and publishes isHit
// under the class name before any target exists.
[[maybe_unused]] static const bool kAcornReset = [] {
  engine::Engine::AddResetHook(&CheckForAcorn::ResetIsHit);
  engine::Engine::AddClassValues("CheckForAcorn", [] { return nlohmann::json{{"isHit", CheckForAcorn::isHit}}; });
  return true;
}();

void CheckForAcorn::Rearm() const {
  engine::SceneObject* line = LineObject.get();
  AngryTovelandra* sling = line ? line->GetComponent<AngryTovelandra>() : nullptr;
  if (sling)
    sling->ResetAcorn();
  else
    ReportMissing("slingshot on its line object");
}

void CheckForAcorn::OnCollisionEnter(const engine::Collision2D& collision) {
  engine::SceneObject* other = collision.object;
  if (!other) return;
  const engine::SceneObject& self = object();
  const bool acorn = other->tag == "Acorn";
  const bool hamster = self.tag == "Hamster";
  const bool alarm = self.name == "FireAlarm";
  const bool water = self.name == "Water";
  // This branch ignores isHit. Its conditions rule out both tests below, so an acorn destroyed
  // here is not passed on to Alarm or WrongHit.
  if (acorn && !hamster && !alarm && !water) {
    Rearm();
    engine::Engine::Current().Destroy(other);
  }
  if (acorn && alarm && !isHit) Alarm(*other);
  // Water reacts to whatever touches it, while a hamster needs an object tagged "Acorn". Alarm
  // sets isHit, so one contact cannot run both outcomes.
  if (((acorn && hamster) || water) && !isHit) WrongHit(*other);
}

void CheckForAcorn::Alarm(engine::SceneObject& acorn) {
  engine::Engine& e = engine::Engine::Current();
  StartSequence(SmashAcorn(1.f, &acorn));
  RunSlingList(Shakes);
  isHit = true;
  RunSlingList(Win);
  RunSlingList(Shakes);
  for (const char* light : {"AlarmLight", "AlarmLight2"}) {
    // The lights are found by name and handled one by one: a missing one is reported and the other
    // still comes on.
    engine::SceneObject* o = e.Find(light);
    auto* r = o ? o->GetComponent<engine::SpriteRenderer>() : nullptr;
    if (r)
      r->SetEnabled(true);
    else
      ReportMissing(fmt::format("sprite renderer on \"{}\"", light));
  }
  // This path does not call Rearm; clearing the variable also keeps Armed false if a later
  // obstacle hit sets canShoot again.
  framework::Variables::Current().SetLocalBool(AngryTovelandra::ARMED_VARIABLE, false);
  PlaySound(HitAlarm);
  // Both waits start now, so the looping sound begins after one second and is stopped after five,
  // about four seconds of ringing.
  StartSequence(PlayAlarm(1.f));
  StartSequence(StopAlarm(5.f));
}

void CheckForAcorn::WrongHit(engine::SceneObject& other) {
  RunSlingList(Shakes);
  isHit = true;
  StartSequence(SmashAcorn(1.f, &other));
  StartSequence(DoStuff(1.f, &other));
  PlaySound(HitHamster);
  const std::string& name = object().name;
  // The object's name picks the animation state, for example "GuardWalker" plays "GuardHit". Other
  // names, such as "Water", give null and end here without a report.
  const char* state = name == "Drugdealer" ? "DrugHit" : name == "GuardWalker" ? "GuardHit" : name == "Revisorn" ? "AccountHit" : nullptr;
  if (!state) return;
  if (auto* a = object().GetComponent<engine::Animator>())
    a->Play(state, 0, 0.f);
  else
    ReportMissing("animator");
}

// Whatever touches the water comes here, acorn or not: parts it lacks are skipped.
Sequence CheckForAcorn::SmashAcorn(float time, Ref<engine::SceneObject> obj) {
  // The object is hidden and its circle collider switched off first, but it lives on through the
  // wait so its particles can play out.
  if (engine::SceneObject* o = obj.get()) {
    if (auto* particles = o->GetComponentInChildren<engine::ParticleSystem>()) particles->Play();
    if (auto* sprite = o->GetComponent<engine::SpriteRenderer>()) sprite->SetEnabled(false);
    if (auto* circle = o->GetComponent<engine::CircleCollider2D>()) circle->SetEnabled(false);
  }
  co_await engine::WaitSeconds(time);
  // The object may have gone during the wait, so the reference is resolved again instead of
  // keeping the earlier pointer.
  if (engine::SceneObject* o = obj.get()) engine::Engine::Current().Destroy(o);
}

Sequence CheckForAcorn::DoStuff(float time, Ref<engine::SceneObject> /*obj*/) {
  RunSlingList(Wrongs);
  isHit = false;
  co_await engine::WaitSeconds(time);
  // WrongHit passes the same one-second delay here and to SmashAcorn, so the slingshot is ready
  // again about when the old acorn is removed.
  Rearm();
}

Sequence CheckForAcorn::PlayAlarm(float time) {
  co_await engine::WaitSeconds(time);
  if (framework::Sound* s = ContinuousAlarm.get()) {
    s->SetLoop(true);
    s->Play();
  }
}

Sequence CheckForAcorn::StopAlarm(float time) {
  co_await engine::WaitSeconds(time);
  if (framework::Sound* s = ContinuousAlarm.get()) s->Stop();
}

// ------------------------------------------------------------ registration

VQ_COMPONENT(AngryTovelandra) {
  // Run-time state such as canShoot, power and timeReset is not registered; it starts from the
  // defaults in the class.
  t.Field("Acorn", &AngryTovelandra::Acorn);
  t.Field("Aim", &AngryTovelandra::Aim);
  t.Field("PowerAim", &AngryTovelandra::PowerAim);
  t.Field("SlingShotDraw", &AngryTovelandra::SlingShotDraw);
  t.Field("SlingShotShoot", &AngryTovelandra::SlingShotShoot);
  t.Field("minForce", &AngryTovelandra::minForce);
  t.Field("maxForce", &AngryTovelandra::maxForce);
  t.Field("_TovelandraAnimator", &AngryTovelandra::_TovelandraAnimator);
  t.Field("cooldown", &AngryTovelandra::cooldown);
  t.Field("waitTime", &AngryTovelandra::waitTime);
  t.Operation("ResetAcorn", &AngryTovelandra::ResetAcorn);
}

VQ_COMPONENT(CheckForAcorn) {
  t.Field("HitHamster", &CheckForAcorn::HitHamster);
  t.Field("HitAlarm", &CheckForAcorn::HitAlarm);
  t.Field("ContinuousAlarm", &CheckForAcorn::ContinuousAlarm);
  t.Field("HitWater", &CheckForAcorn::HitWater);
  t.Field("LineObject", &CheckForAcorn::LineObject);
  t.Field("Wrongs", &CheckForAcorn::Wrongs);
  t.Field("Shakes", &CheckForAcorn::Shakes);
  t.Field("Win", &CheckForAcorn::Win);
}

}  // namespace game
