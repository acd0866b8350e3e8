/*
 * Moves a character once per tick, either along a path or, for the player, by the current input,
 * and matches its facing, animator and step sounds to that movement. OnTick first resets the speed
 * state; FollowPath or FollowInput then moves the transform, sets moveSpeed_ and running_ and
 * returns a heading. Face uses the heading, while UpdateAnimator and UpdateSounds read the speed,
 * so they must come after the movement. A change of path is noticed by comparing path with
 * followed_, the one last taken up.
 */
#include "platform/framework/characters.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/time.h"
#include "platform/framework/player_input.h"

namespace framework {

using engine::Vector3;

// ------------------------------------------------------------------ path

Vector3 Path::NodePosition(int index) const {
  // An index outside the list gives the path object's own position. Nodes are local points, so
  // moving or turning that object carries the whole path along.
  if (index < 0 || index >= nodeCount()) return transform().position();
  return transform().TransformPoint(nodes[size_t(index)]);
}

// A negative direction steps back, anything else forward; -1 means there is no next node. With 4
// looping nodes, 3 forward gives (4+4)%4 = 0 and 0 backward gives (-1+4)%4 = 3. Adding n first is
// needed because -1 % 4 is -1 in C++.
int Path::NextNode(int index, int direction) const {
  const int n = nodeCount();
  if (n == 0) return -1;
  const int next = index + (direction < 0 ? -1 : 1);
  if (next >= 0 && next < n) return next;
  return loop ? (next + n) % n : -1;
}

// ------------------------------------------------------------- character

bool Character::IsPlayer() const { return object().name == kPlayerName; }

Character* Character::Player() {
  engine::Engine* e = engine::Engine::TryCurrent();
  engine::SceneObject* o = e ? e->Find(kPlayerName) : nullptr;
  return o ? o->GetComponent<Character>() : nullptr;
}

void Character::MoveAlongPath(Path* newPath) {
  if (!newPath) return StopMoving();
  // Asking again for the path already being followed must not send the character back to its first
  // node.
  if (newPath == path.get() && newPath == followed_.get()) return;
  path = newPath;
  followed_.Reset();  // taken up at the next tick
}

// With the path gone, the player answers to input again from the next tick.
void Character::StopMoving() {
  path.Reset();
  followed_.Reset();
  Stand();
}

// Keeps look_ horizontal and of unit length. A direction with almost no horizontal part, or with
// NaN in it, is ignored and the old facing stays.
void Character::SetLookDirection(const Vector3& direction) {
  Vector3 flat(direction.x, 0.f, direction.z);
  const float length = glm::length(flat);
  if (!(length > 1e-6f)) return;
  look_ = flat / length;
  ApplyLook();
}

// Sets look_ without ApplyLook, so the authored rotation stays untouched until the character first
// turns.
void Character::OnCreate() {
  // The authored rotation tells which way it looks at first.
  Vector3 forward = transform().forward();
  forward.y = 0.f;
  if (glm::length(forward) > 1e-6f) look_ = glm::normalize(forward);
}

void Character::OnTick() {
  const float dt = engine::Time::DeltaTime();
  running_ = false;
  moveSpeed_ = 0.f;
  Vector3 heading(0.f);
  // A path takes precedence over input, also after its end has been reached, since only StopMoving
  // clears it.
  if (path.get())
    heading = FollowPath(dt);
  else if (IsPlayer())
    heading = FollowInput(dt);
  Face(heading);
  UpdateAnimator();
  UpdateSounds();
}

// The standing state is passed on right here instead of being left to a later tick, so the looping
// step sound doesn't play on.
void Character::OnDisable() {
  Stand();
  UpdateAnimator();
  UpdateSounds();
}

void Character::Stand() {
  moveSpeed_ = 0.f;
  running_ = false;
}

Vector3 Character::FollowPath(float dt) {
  const Path& p = *path.get();
  const int n = p.nodeCount();
  // Taking up a new path: a negative scale walks it from the last node, otherwise from the first.
  // The character walks to that node from wherever it stands.
  if (followed_.get() != &p) {
    followed_ = path;
    direction_ = walkSpeedScale < 0.f ? -1 : 1;
    target_ = direction_ > 0 ? 0 : n - 1;
    atEnd_ = n == 0;
  }
  // A scale of 0 is a pause: target_ and atEnd_ are kept, so the walk resumes where it stopped.
  if (n == 0 || walkSpeedScale == 0.f || !std::isfinite(walkSpeedScale)) return Vector3(0.f);
  const int direction = walkSpeedScale > 0.f ? 1 : -1;
  if (direction != direction_) {
    // Turning back: head for the node it came from.
    direction_ = direction;
    // Going forward to node 3 and turning back makes 2 the target, also when it was already
    // standing at the end. The clamp guards against a node list that has become shorter. If there
    // is no node behind, the old target stays.
    if (const int back = p.NextNode(std::clamp(target_, 0, n - 1), direction); back >= 0) {
      target_ = back;
      atEnd_ = false;
    }
  }
  if (atEnd_) return Vector3(0.f);

  const float speed = std::max(walkSpeed, 0.f) * std::abs(walkSpeedScale);
  // Speed relative to walkSpeed, so 1 is a normal walk and a scale of 2 gives 2, which counts as
  // running.
  moveSpeed_ = walkSpeed > 0.f ? speed / walkSpeed : 0.f;
  running_ = moveSpeed_ > 1.f;
  const Vector3 start = transform().position();
  Vector3 at = start;
  float budget = speed * std::max(dt, 0.f);
  // Several short segments may pass in one frame; a path of coincident nodes ends the loop after one round.
  for (int guard = 0; budget > 0.f && guard <= n; ++guard) {
    const Vector3 to = p.NodePosition(target_);
    const float distance = glm::length(to - at);
    // With a budget of 1 and nodes 0.4 and then 3 away, the first is reached and 0.6 is left for
    // the next segment. The division is sound because distance exceeds a positive budget here.
    if (distance > budget) {
      at += (to - at) / distance * budget;
      break;
    }
    at = to;
    budget -= distance;
    const int next = p.NextNode(target_, direction_);
    if (next < 0) {
      // target_ stays on the last node, which the turning-back step above starts from.
      atEnd_ = true;
      break;
    }
    target_ = next;
  }
  transform().SetPosition(at);
  return at - start;
}

Vector3 Character::FollowInput(float dt) {
  const PlayerControls& controls = PlayerControls::Current();
  if (controls.IsPaused() || controls.InCutscene()) return Vector3(0.f);
  const engine::Vector2 input = controls.MovementInput();
  const float length = glm::length(input);
  if (!(length > 0.f)) return Vector3(0.f);
  // Capped at 1 so that a diagonal of (1, 1), with length 1.41, isn't faster than a straight push.
  const float strength = std::min(length, 1.f);
  const bool runHeld = !runAction.empty() && !controls.frozen && controls.ButtonHeld(runAction);
  const bool wantsRun = strength >= runThreshold || runHeld;
  // Unlike on a path, a negative scale doesn't reverse the player but holds it still.
  const float scale = std::max(walkSpeedScale, 0.f);
  // Only walking follows the strength of the input: half strength at walkSpeed 2 gives 1, whereas
  // running uses the full runSpeed.
  const float speed = (wantsRun ? runSpeed : walkSpeed * strength) * scale;
  if (!(speed > 0.f) || !(walkSpeed > 0.f)) return Vector3(0.f);
  moveSpeed_ = speed / walkSpeed;
  running_ = moveSpeed_ > 1.f;
  const engine::Vector2 step = input / length * speed * std::max(dt, 0.f);
  transform().Translate(Vector3(step, 0.f));
  // The heading, not the step: facing follows the input even in a frame that moves nothing.
  return Vector3(input, 0.f);
}

void Character::Face(const Vector3& heading) {
  if (std::abs(heading.x) <= 1e-7f) return;  // straight up or down keeps the facing
  const Vector3 wanted(heading.x > 0.f ? 1.f : -1.f, 0.f, 0.f);
  // Skips rewriting the rotation while the facing is unchanged.
  if (wanted != look_) SetLookDirection(wanted);
}

void Character::ApplyLook() {
  // Looking along +x gives 90 degrees, along -x minus 90, and along +z 0.
  const float angle = std::atan2(look_.x, look_.z);  // about y, from +z
  transform().SetRotation(glm::angleAxis(angle, Vector3(0.f, 1.f, 0.f)));
  if (engine::SpriteRenderer* s = spriteRenderer.get()) s->flipX = look_.x < 0.f;
}

void Character::UpdateAnimator() {
  // The flag limits the search to one attempt, so a character without an animator doesn't search
  // again every tick.
  if (!animator.IsSet() && !lookedUpAnimator_) {
    lookedUpAnimator_ = true;
    animator = object().GetComponentInChildren<engine::Animator>(true);
  }
  engine::Animator* a = animator.get();
  if (a && a->HasParameter(kMoveSpeedParameter)) a->SetFloat(kMoveSpeedParameter, moveSpeed_);
}

void Character::UpdateSounds() {
  engine::AudioSource* source = soundSource.get();
  // The fallback source isn't stored. It is used only when no source was assigned, not when an
  // assigned one has gone.
  if (!source && !soundSource.IsSet()) source = object().GetComponent<engine::AudioSource>();
  if (!source) return;
  engine::AudioClip* wanted = moveSpeed_ > 0.f && IsActiveAndEnabled() ? (running_ ? runSound.get() : walkSound.get()) : nullptr;
  if (wanted) {
    // Starts the clip only on a change or when it has stopped; calling Play every tick would keep
    // restarting it.
    if (source->clip.get() != wanted || !source->isClipPlaying()) {
      source->clip = wanted;
      source->loop = true;
      source->Play();
    }
    stepSoundOn_ = true;
  } else if (stepSoundOn_) {
    // Only stop what we started: the source may be playing something else by now.
    const engine::AudioClip* playing = source->clip.get();
    if (playing && (playing == walkSound.get() || playing == runSound.get())) source->Stop();
    stepSoundOn_ = false;
  }
}

VQ_COMPONENT(Path) {
  t.Field("nodes", &Path::nodes);
  t.Field("loop", &Path::loop);
}

void Character::ReportState(nlohmann::json& out) const {
  out["moveSpeed"] = moveSpeed_;
  out["running"] = running_;
  // Turns -0.0 into 0, since the two compare equal but are written differently in JSON.
  out["look"] = {look_.x == 0.f ? 0.f : look_.x, look_.y == 0.f ? 0.f : look_.y, look_.z == 0.f ? 0.f : look_.z};
  out["speaking"] = speaking_;
  out["player"] = IsPlayer();
  out["followingPath"] = IsFollowingPath();
  out["targetNode"] = target_;
  out["stepSoundOn"] = stepSoundOn_;
}

VQ_COMPONENT(Character) {
  t.Field("walkSpeed", &Character::walkSpeed);
  t.Field("runSpeed", &Character::runSpeed);
  t.Field("walkSpeedScale", &Character::walkSpeedScale);
  t.Field("runThreshold", &Character::runThreshold);
  t.Field("runAction", &Character::runAction);
  t.Field("path", &Character::path);
  t.Field("walkSound", &Character::walkSound);
  t.Field("runSound", &Character::runSound);
  t.Field("soundSource", &Character::soundSource);
  t.Field("animator", &Character::animator);
  t.Field("spriteRenderer", &Character::spriteRenderer);
  // Wrapped in a lambda because the operation receives a Ref and the method a pointer. An empty
  // ref arrives as null and so stops the character.
  t.OperationFn("MoveAlongPath", +[](Character& c, engine::Ref<Path> p) { c.MoveAlongPath(p.get()); });
  t.Operation("StopMoving", &Character::StopMoving);
  t.Operation("SetWalkSpeedScale", &Character::SetWalkSpeedScale);
  t.Operation("SetSpeaking", &Character::SetSpeaking);
  t.Operation("LookRight", &Character::LookRight);
  t.Operation("LookLeft", &Character::LookLeft);
}

}  // namespace framework
