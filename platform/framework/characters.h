#pragma once
// Characters and the paths they follow.
//
// A Character moves in the x/y plane, one of two ways:
//   - along a Path, node after node, at walkSpeed x walk-speed scale (a
//     negative scale runs the path backwards);
//   - the player character (the one on the object named "TOVELANDRA"), by
//     the player controls' movement input, when it has no path to follow,
//     outside cutscenes and pause.
// Its move speed is its speed over walkSpeed: 0 standing, above 0 moving,
// above 1 running. Each frame it writes that to its animator's "MoveSpeed",
// faces the way it moves (its transform turns about y so that its forward,
// +z, points along the look direction: right is +90 degrees, left -90), and
// loops its walk or run sound while it moves. docs/persistence.md (player
// input and characters) has the model in full.

#include <string>
#include <vector>

#include "platform/engine/animation/animator.h"
#include "platform/engine/audio/audio.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/math.h"
#include "platform/engine/core/object.h"
#include "platform/engine/presentation/sprites.h"

namespace framework {

class Path : public engine::Component {
 public:
  std::vector<engine::Vector3> nodes;  // positions, local to this object (moving the object moves the path)
  bool loop = false;                   // after the last node on to the first; backwards, before the first to the last

  int nodeCount() const { return int(nodes.size()); }
  // World position of node `index` (the object's position when out of range).
  engine::Vector3 NodePosition(int index) const;
  // The node after `index` going in `direction` (+1 / -1), or -1 past an end of an open path.
  int NextNode(int index, int direction) const;
};

class Character : public engine::Component {
 public:
  static constexpr const char* kPlayerName = "TOVELANDRA";
  static constexpr const char* kMoveSpeedParameter = "MoveSpeed";

  // authored
  float walkSpeed = 2.f;             // units per second at move speed 1
  float runSpeed = 4.f;              // units per second while running (should be above walkSpeed)
  float walkSpeedScale = 1.f;        // multiplies both speeds; negative runs a path backwards
  float runThreshold = 1.f;          // player: input strength (0..1) from which it runs; above 1: never
  std::string runAction;             // player: held, it runs at any input strength; empty: none
  engine::Ref<Path> path;            // followed from the start when set
  engine::Ref<engine::AudioClip> walkSound;  // looped while walking
  engine::Ref<engine::AudioClip> runSound;   // looped while running
  engine::Ref<engine::AudioSource> soundSource;       // plays them; empty: the first on this object
  engine::Ref<engine::Animator> animator;             // gets "MoveSpeed"; empty: the first on this object or below
  engine::Ref<engine::SpriteRenderer> spriteRenderer;  // flipped in x while looking left; empty: none

  // --- state
  float moveSpeed() const { return moveSpeed_; }  // speed / walkSpeed
  bool isMoving() const { return moveSpeed_ > 0.f; }
  bool isRunning() const { return running_; }
  engine::Vector3 lookDirection() const { return look_; }  // unit vector in the x/z plane
  bool isSpeaking() const { return speaking_; }
  void SetSpeaking(bool speaking) { speaking_ = speaking; }  // the dialogue service tells
  bool IsPlayer() const;
  // Following a path and not yet at its end.
  bool IsFollowingPath() const { return path.get() != nullptr && !atEnd_; }
  int targetNode() const { return target_; }

  // The player character: on the active object named "TOVELANDRA"; null when there is none.
  static Character* Player();

  // --- operations
  // Follows `newPath` from its first node (its last while the scale is
  // negative), walking there from where it stands. The path it already
  // follows keeps its progress. Null: as StopMoving.
  void MoveAlongPath(Path* newPath);
  void StopMoving();  // drops the path and stands
  void SetWalkSpeedScale(float scale) { walkSpeedScale = scale; }
  // Turns at once; a direction without an x or z part is ignored.
  void SetLookDirection(const engine::Vector3& direction);
  void LookRight() { SetLookDirection({1.f, 0.f, 0.f}); }
  void LookLeft() { SetLookDirection({-1.f, 0.f, 0.f}); }

  // --- ticks
  void OnCreate() override;
  void OnTick() override;
  // Move speed, running, facing, speaking, the player flag and the path's next node.
  void ReportState(nlohmann::json& out) const override;
  void OnDisable() override;

 private:
  engine::Vector3 FollowPath(float dt);   // returns the step moved this frame
  engine::Vector3 FollowInput(float dt);  // returns the heading asked for
  void Stand();
  void Face(const engine::Vector3& heading);
  void ApplyLook();
  void UpdateAnimator();
  void UpdateSounds();

  engine::Vector3 look_{0.f, 0.f, 1.f};
  float moveSpeed_ = 0.f;
  bool running_ = false;
  bool speaking_ = false;
  int target_ = 0;      // node walked to
  int direction_ = 1;   // +1 forwards along the path, -1 backwards
  bool atEnd_ = false;  // stands at the end of an open path
  engine::Ref<Path> followed_;  // the path `target_` belongs to
  bool stepSoundOn_ = false;    // we started the source playing a step sound
  bool lookedUpAnimator_ = false;
};

}  // namespace framework
