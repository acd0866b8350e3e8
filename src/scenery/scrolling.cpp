/*
 * Moves and spins scenery a little on each tick, mostly by adding a rate times the frame's delta
 * time to a texture offset or to the object's position. What gates the movement differs: some
 * pieces ask for the player's speed, some read numbered local variables of the running scene, and
 * others go by their own flags. The looping movers share one helper that steps towards a target
 * and says when it is reached, which is where they jump back. The animator behaviour stands apart:
 * it shifts its object once per state change. The tables at the end bind string names to the
 * fields and operations.
 */
#include "src/scenery/scrolling.h"

#include <cmath>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/time.h"
#include "platform/framework/variables.h"
#include "src/minigames/props/props.h"
#include "src/shell/foundation/foundation.h"

namespace game {

using engine::Time;
using engine::Vector2;
using engine::Vector3;

namespace {

float PlayerSpeed(const framework::Character& player) { return player.moveSpeed(); }

// The main texture offset of the object's own material instance.
void ScrollTexture(engine::Component& c, const Vector2& offset) {
  // An object without a renderer is passed over, while the caller's scroll position still
  // advances.
  if (auto* r = c.object().GetComponent<engine::Renderer>()) r->material()->SetMainTextureOffset(offset);
}

// Moves x toward `target` by at most `step`; true once it stands on it.
bool MoveTowards(float& x, float target, float step) {
  // Snapping within one step prevents overshoot and jitter. From 0 to 1 with step 0.4, x goes 0.4,
  // 0.8, then 1 with true, as the remaining 0.2 is below the step. The step must not be negative,
  // or x walks away from the target.
  if (std::fabs(target - x) <= step) {
    x = target;
    return true;
  }
  x += target > x ? step : -step;
  return x == target;
}

// The bridge scene's class-wide stop flag.
bool BridgeStopped() { return Bridge_Plants::StopMoving; }

// Holds back the isZeza props and the church; a value other than exactly 1 counts as no.
bool LocalGo() { return framework::Variables::Current().GetLocalInt(0) == 1; }

}  // namespace

// ------------------------------------------------------------ ThePathScroll

void ThePathScroll::OnFirstTick() {
  // If the object is found, its component replaces whatever was set in player, even when that
  // component is absent. If it isn't found, the existing reference stays.
  if (engine::SceneObject* o = engine::Engine::Current().Find(framework::Character::kPlayerName))
    player = o->GetComponent<framework::Character>();
  if (!player) ReportMissing("player character on \"TOVELANDRA\"");
}

void ThePathScroll::OnTick() {
  const framework::Character* p = player.get();
  if (!ScrollWithMovement || !p) return;
  const float speed = PlayerSpeed(*p);
  if (speed <= 0.f) return;
  // The player's speed only selects the factor and doesn't scale it. With the default fields a
  // walk gives 1 and a run gives 1 + 2 = 3; a speed of exactly 1 still counts as walking.
  const float factor = moveBonusSpeed + (speed > 1.f ? runSpeed : 0.f);
  speedBooster = factor;
  const float dt = Time::DeltaTime();
  if (!IsAPrefab) {
    // Shows the position reached on the previous moving frame, then advances it. With the defaults
    // a run shifts the offset by 0.1 * 3 = 0.3 per second.
    ScrollTexture(*this, {a * scrollSpeed, -0.02f});
    a += factor * dt;
  } else {
    Vector3 pos = transform().position();
    // A positive scrollSpeed carries the piece right. The scroll position isn't used in this mode.
    pos.x += scrollSpeed * factor * dt;
    transform().SetPosition(pos);
  }
}

// ----------------------------------------------------------------- ScrollBG

void ScrollBG::OnTick() {
  // Taken before the branches advance the scroll position, so each of them shows the total from
  // before this frame.
  const Vector2 shown{a * scrollSpeed, -0.02f};
  const float dt = Time::DeltaTime();
  const framework::Character* p = player.get();
  // Tested before isFog, so a nonzero local variable 1 ties even fog and free-running backgrounds
  // to the player. The rate here is duplifaja alone: moveBonusSpeed plays no part, and a standing
  // player freezes the picture.
  if (framework::Variables::Current().GetLocalInt(1) != 0 || ScrollWithMovement) {
    if (!p || PlayerSpeed(*p) <= 0.f) return;
    ScrollTexture(*this, shown);
    a += duplifaja * dt;
  } else if (isFog) {
    if (!p) return;
    ScrollTexture(*this, shown);
    // Fog keeps drifting while the player stands. With the defaults it advances by 1 per second
    // then, and by 2 while the player moves.
    a += duplifaja * (PlayerSpeed(*p) > 0.f ? moveBonusSpeed : 1.f) * dt;
  } else {
    ScrollTexture(*this, shown);
    a += duplifaja * dt;
  }
}

// --------------------------------------------------------- ScrollVertically

void ScrollVertically::OnTick() {
  // The x offset is fixed and only y scrolls, by scrollSpeed * duplifaja per second, 0.1 with the
  // defaults.
  ScrollTexture(*this, {0.02f, a * scrollSpeed});
  a += duplifaja * Time::DeltaTime();
}

// --------------------------------------------------------- MoveHorizontally

void MoveHorizontally::OnFirstTick() {
  // Only ever switches the movement on, so a car whose startengine was already set runs without
  // StartOnStartup.
  if (StartOnStartup || !isCar) startengine = true;
}

void MoveHorizontally::OnTick() {
  if (!startengine) return;
  // Leaves the position alone, so the slide picks up from the same spot once the flag clears.
  if (isBridgeStuff && BridgeStopped()) return;
  Vector3 pos = transform().position();
  const bool arrived = MoveTowards(pos.x, end, speed * Time::DeltaTime());
  // A car that isn't also an object parks at the end; everything else loops. On the looping frame
  // x is already start when the position is written, so the end itself isn't shown.
  if (arrived && !(isCar && !isObject)) {
    pos.x = start;
    if (isObject) RerollLooks();
  }
  transform().SetPosition({pos.x, pos.y, 0.f});
}

// An even draw decides whether the object shows at all on the coming pass. Range leaves out its
// upper whole number, so the draws here give 0 or 1.
void MoveHorizontally::RerollLooks() {
  auto* own = object().GetComponent<engine::SpriteRenderer>();
  if (engine::Random::Range(0, 2) == 0) {
    if (own) own->SetEnabled(true);
    // Each bonus gets its own even draw, so a given loop turns it on one time in four. A losing
    // draw changes nothing: a bonus already on stays on until a roll hides the whole set.
    for (const auto& bonus : {bonusrend1, bonusrend2})
      if (engine::SpriteRenderer* r = bonus.get())
        if (engine::Random::Range(0, 2) == 0) r->SetEnabled(true);
  } else {
    if (own) own->SetEnabled(false);
    for (const auto& bonus : {bonusrend1, bonusrend2})
      if (engine::SpriteRenderer* r = bonus.get()) r->SetEnabled(false);
  }
}

// ----------------------------------------------------------- MoveVertically

void MoveVertically::OnTick() {
  Vector3 pos = transform().position();
  // The end may lie above or below the start, since the helper picks the sign. If both are equal,
  // the sprite flips on each tick once it is there.
  if (MoveTowards(pos.y, end, speed * Time::DeltaTime())) {
    pos.y = start;
    if (auto* r = object().GetComponent<engine::SpriteRenderer>()) r->flipX = !r->flipX;
  }
  transform().SetPosition({pos.x, pos.y, 0.f});
}

// ----------------------------------------------------- JustMoveHorizontally

void JustMoveHorizontally::OnFirstTick() {
  // Replaces the authored MoveSpeed once; the other kinds keep theirs.
  if (isZeza) MoveSpeed = engine::Random::Range(minspeed, maxSpeed);
}

void JustMoveHorizontally::OnTick() {
  const float dt = Time::DeltaTime();
  Vector3 pos = transform().position();
  // Handled first and left early, so the stop, player and fog flags have no effect on such a prop.
  if (isZeza) {
    if (!LocalGo()) return;
    pos.x -= MoveSpeed * dt;
    transform().SetPosition(pos);
    return;
  }
  if (!StopMoving && !MoveWithPlayer) {
    pos.x -= MoveSpeed * dt;
    transform().SetPosition(pos);
    // The position goes by reference, so fog adds the player's effect on top of the drift just
    // written.
    if (IsFog) PlayerRule(pos);
  } else if (MoveWithPlayer || (StopMoving && IsFog)) {
    // Reached by props tied to the player and by stopped fog. A stopped prop that is neither stays
    // put.
    PlayerRule(pos);
  }
}

void JustMoveHorizontally::PlayerRule(Vector3& pos) {
  const framework::Character* p = Require(player, "player");
  if (!p) return;
  if (PlayerSpeed(*p) > 0.f) {
    // Fog that also drifts by itself gets both movements: the stored -1 makes the next drift go
    // right at 1 unit per second and this line adds another 1, so it moves at 2 while the player
    // walks.
    if (IsFog) {
      MoveSpeed = -1.f;
      pos.x += Time::DeltaTime();
    } else {
      pos.x -= MoveSpeed * Time::DeltaTime();
    }
    transform().SetPosition(pos);
  } else {
    // Nothing moves here. The stored value serves later frames, where subtracting -0.4 means going
    // right at 0.4 units per second.
    MoveSpeed = -0.4f;
  }
}

// -------------------------------------------------- MoveHorizontalByCommand

void MoveHorizontalByCommand::RandomSpeeds() { moveSpeed = engine::Random::Range(kMinRandomSpeed, kMaxRandomSpeed); }

void MoveHorizontalByCommand::OnFirstTick() {
  if (RandomizeSpeed) RandomSpeeds();
}

void MoveHorizontalByCommand::OnTick() {
  if (!moving) return;
  Vector3 pos = transform().position();
  pos.x += (ReverseDirection ? moveSpeed : -moveSpeed) * Time::DeltaTime();
  // Catches an object arriving from the left, so it suits ReverseDirection. Keep startPositionX
  // below stopPositionX, or a rightward mover is sent back on every tick. Each jump also draws a
  // new speed, whether or not RandomizeSpeed is set.
  if (TeleportBackWhenStopped && pos.x >= stopPositionX) {
    pos.x = startPositionX;
    RandomSpeeds();
  }
  transform().SetPosition(pos);
}

// -------------------------------------------------------- ConstantTranslate

void ConstantTranslate::OnTick() {
  engine::Transform& t = transform();
  // Stays zero for a value outside the enum, which leaves the object where it is. The axis is read
  // anew on each tick, so the path bends if the object turns.
  Vector3 d{0.f};
  switch (_localDirection) {
    case Direction::Up: d = t.up(); break;
    case Direction::Down: d = -t.up(); break;
    case Direction::Left: d = -t.right(); break;
    case Direction::Right: d = t.right(); break;
    case Direction::Forward: d = t.forward(); break;
    case Direction::Backward: d = -t.forward(); break;
  }
  t.SetPosition(t.position() + d * (_speed * Time::DeltaTime()));
}

// With the default _rotation and a frame of 0.02 seconds, this turns 1 * 0.02 * 1000 = 20 degrees
// about z.
void ConstantRotate::OnTick() { transform().Rotate(_rotation * (Time::DeltaTime() * kDegreesPerUnit)); }

void RotateVent::OnPhysicsTick() {
  // No delta time is applied, so the turning rate depends on the physics step: a value of 2 at 50
  // steps per second gives 100 degrees per second.
  if (isrotating) transform().Rotate({0.f, 0.f, rotateSpeeds});
}

// --------------------------------------------------------------- MoveChurch

void MoveChurch::OnTick() {
  if (!LocalGo()) return;
  Vector3 pos = transform().position();
  // The last step may pass the stop slightly, for example from -2.49 to -2.51, and the church
  // rests there. The variables are written on the following tick.
  if (pos.x > kStopX) {
    pos.x -= _speed * Time::DeltaTime();
    transform().SetPosition(pos);
    if (engine::SceneObject* fence = frontfence.get()) {
      // Computed afresh from the church's position, so no error builds up. A church at (-1, 0.5)
      // with offset 2 puts the fence at local (-2, 1, 0).
      fence->transform().localPosition = {pos.x * offset, pos.y * offset, 0.f};
    } else {
      ReportMissingOnce("frontfence");
    }
  } else {
    auto& vars = framework::Variables::Current();
    vars.SetLocalBool(1, true);
    vars.SetLocalBool(0, false);
  }
}

// --------------------------------------------------------------- MoveParent

void MoveParent::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
  // OnExit picks one of the two callbacks, so a pass through the state applies the offset once.
  if (!OnExit) Apply(animator);
}

void MoveParent::OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
  if (OnExit) Apply(animator);
}

void MoveParent::Apply(engine::Animator& animator) {
  engine::SceneObject& self = animator.object();
  auto* sprite = self.GetComponent<engine::SpriteRenderer>();
  // The sprite supplies the mirroring, so without one even the move is skipped.
  if (!sprite) return;
  // Starts from the authored Offset each time; mirroring the working value in place would turn it
  // back and forth across calls.
  offsetToApply = Offset;
  if (sprite->flipX) offsetToApply.x = -offsetToApply.x;
  if (sprite->flipY) offsetToApply.y = -offsetToApply.y;
  engine::SceneObject* target = (MoveSelf || !self.parent()) ? &self : self.parent();
  // The animated object's x scale stretches all axes, even when its parent is the one moved. An
  // Offset of x = 1 on a sprite with flipX and scale 2 shifts the target by -2.
  const float scale = self.transform().lossyScale().x;
  target->transform().SetPosition(target->transform().position() + offsetToApply * scale);
  // Flipped last, so this move is mirrored by the old facing and the next one by the new.
  if (FlipSprite) sprite->flipX = !sprite->flipX;
}

// ------------------------------------------------------------- registration

VQ_COMPONENT(ThePathScroll) {
  // The compiler checks the member but not the string, so a rename must keep whatever refers to
  // the string in step.
  t.Field("player", &ThePathScroll::player);
  t.Field("scrollSpeed", &ThePathScroll::scrollSpeed);
  t.Field("runSpeed", &ThePathScroll::runSpeed);
  t.Field("moveBonusSpeed", &ThePathScroll::moveBonusSpeed);
  t.Field("a", &ThePathScroll::a);
  t.Field("speedBooster", &ThePathScroll::speedBooster);
  t.Field("ScrollWithMovement", &ThePathScroll::ScrollWithMovement);
  t.Field("IsAPrefab", &ThePathScroll::IsAPrefab);
}

VQ_COMPONENT(ScrollBG) {
  t.Field("scrollSpeed", &ScrollBG::scrollSpeed);
  t.Field("moveBonusSpeed", &ScrollBG::moveBonusSpeed);
  t.Field("a", &ScrollBG::a);
  t.Field("duplifaja", &ScrollBG::duplifaja);
  t.Field("ScrollWithMovement", &ScrollBG::ScrollWithMovement);
  t.Field("isFog", &ScrollBG::isFog);
  t.Field("player", &ScrollBG::player);
}

VQ_COMPONENT(ScrollVertically) {
  t.Field("scrollSpeed", &ScrollVertically::scrollSpeed);
  t.Field("a", &ScrollVertically::a);
  t.Field("duplifaja", &ScrollVertically::duplifaja);
}

VQ_COMPONENT(MoveHorizontally) {
  t.Field("speed", &MoveHorizontally::speed);
  t.Field("start", &MoveHorizontally::start);
  t.Field("end", &MoveHorizontally::end);
  t.Field("isCar", &MoveHorizontally::isCar);
  t.Field("StartOnStartup", &MoveHorizontally::StartOnStartup);
  t.Field("isObject", &MoveHorizontally::isObject);
  t.Field("isBridgeStuff", &MoveHorizontally::isBridgeStuff);
  t.Field("startengine", &MoveHorizontally::startengine);
  t.Field("bonusrend1", &MoveHorizontally::bonusrend1);
  t.Field("bonusrend2", &MoveHorizontally::bonusrend2);
  t.Operation("StartCar", &MoveHorizontally::StartCar);
  // Each call halves the current speed, so 5 becomes 2.5, then 1.25.
  t.Operation("CutSpeed", &MoveHorizontally::CutSpeed);
}

VQ_COMPONENT(MoveVertically) {
  t.Field("speed", &MoveVertically::speed);
  t.Field("start", &MoveVertically::start);
  t.Field("end", &MoveVertically::end);
}

VQ_COMPONENT(JustMoveHorizontally) {
  // Also a working value: the first tick or the player rule may overwrite what was set here.
  t.Field("MoveSpeed", &JustMoveHorizontally::MoveSpeed);
  t.Field("StopMoving", &JustMoveHorizontally::StopMoving);
  t.Field("MoveWithPlayer", &JustMoveHorizontally::MoveWithPlayer);
  t.Field("IsFog", &JustMoveHorizontally::IsFog);
  t.Field("isZeza", &JustMoveHorizontally::isZeza);
  t.Field("player", &JustMoveHorizontally::player);
  t.Field("minspeed", &JustMoveHorizontally::minspeed);
  t.Field("maxSpeed", &JustMoveHorizontally::maxSpeed);
}

VQ_COMPONENT(MoveHorizontalByCommand) {
  t.Field("moving", &MoveHorizontalByCommand::moving);
  t.Field("TeleportBackWhenStopped", &MoveHorizontalByCommand::TeleportBackWhenStopped);
  t.Field("RandomizeSpeed", &MoveHorizontalByCommand::RandomizeSpeed);
  t.Field("ReverseDirection", &MoveHorizontalByCommand::ReverseDirection);
  t.Field("moveSpeed", &MoveHorizontalByCommand::moveSpeed);
  t.Field("startPositionX", &MoveHorizontalByCommand::startPositionX);
  t.Field("stopPositionX", &MoveHorizontalByCommand::stopPositionX);
  t.Operation("MoveMyself", &MoveHorizontalByCommand::MoveMyself);
  t.Operation("RandomSpeeds", &MoveHorizontalByCommand::RandomSpeeds);
}

VQ_COMPONENT(ConstantTranslate) {
  t.Field("_speed", &ConstantTranslate::_speed);
  t.Field("_localDirection", &ConstantTranslate::_localDirection);
}

VQ_COMPONENT(ConstantRotate) { t.Field("_rotation", &ConstantRotate::_rotation); }

VQ_COMPONENT(RotateVent) {
  t.Field("rotateSpeeds", &RotateVent::rotateSpeeds);
  t.Field("isrotating", &RotateVent::isrotating);
  t.Operation("StartRotating", &RotateVent::StartRotating);
  t.Operation("StopRotating", &RotateVent::StopRotating);
}

VQ_COMPONENT(MoveChurch) {
  // A multiplier on the church's coordinates, not a distance.
  t.Field("offset", &MoveChurch::offset);
  t.Field("_speed", &MoveChurch::_speed);
  t.Field("frontfence", &MoveChurch::frontfence);
}

VQ_STATE_BEHAVIOUR(MoveParent) {
  t.Field("OnExit", &MoveParent::OnExit);
  t.Field("FlipSprite", &MoveParent::FlipSprite);
  t.Field("MoveSelf", &MoveParent::MoveSelf);
  t.Field("Offset", &MoveParent::Offset);
  t.Field("offsetToApply", &MoveParent::offsetToApply);
}

}  // namespace game
