/*
 * Declares separate components that hold their scene objects in Ref fields and call no methods of
 * one another. Their common ground is the dance state variable, read in the source file by the
 * music and the key judge. Methods without a caller in these classes, such as the reactions and
 * the fade switches, are registered as operations there.
 */
#pragma once
// Around the rhythm dance: the song's music following the dance state, the
// reaction bubble and the lanes' hit animations, the tutorial panel, the
// older keyboard judge on contact zones, and the club's lights.

#include <string>
#include <vector>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/sequence.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/action_list.h"
#include "platform/framework/sounds.h"

namespace game {

class MoveNotes : public engine::Component {
 public:
  engine::Ref<framework::Sound> music, amb;
  // Set at dance state 1 and kept until state 2, so it means both that the song is wanted and that
  // the ambience still has to return.
  bool startplay = false;

  void OnTick() override;

 private:
  // Limits the missing music report to one per component.
  bool reported_ = false;
};

class DiscoCheers : public engine::Component {
 public:
  engine::Ref<engine::Animator> LeftAnimator, RightAnimator, UpAnimator, DownAnimator;
  std::vector<engine::Ref<engine::Sprite>> cheers, bads;
  std::vector<engine::Ref<engine::Transform>> positions;
  engine::Ref<engine::SpriteRenderer> LeftNoteRenderer, RightNoteRenderer, UpNoteRenderer, DownNoteRenderer;
  engine::Ref<engine::Sprite> WinLeftNoteSprite, WinRightNoteSprite, WinUpNoteSprite, WinDownNoteSprite;

  void Cheering();
  void Baading();
  void Combing();
  void Playmation();
  void PerfectLeft();
  void PerfectUp();
  void PerfectDown();
  void PerfectRight();

 private:
  // The list name serves only the log message for an empty list.
  void ShowRandom(const std::vector<engine::Ref<engine::Sprite>>& sprites, const char* list);
  void MoveToRandomPosition();
  void Perfect(engine::SpriteRenderer* renderer, engine::Sprite* sprite, engine::Animator* animator, const char* state);
};

class DanceTutorial : public engine::Component {
 public:
  static constexpr float kFadeSpeed = 2.f;
  float _fadevalue = 1.f;
  bool _fade = false;
  engine::Ref<engine::SceneObject> dance_Tutorial;

  void FadeTrue() { _fade = true; }
  void FadeFalse() { _fade = false; }
  void OnTick() override;
};

class CheckNote : public engine::Component {
 public:
  int myPos = 0;  // 0 too soon, 1 perfect, 2 late
  engine::Ref<framework::ActionList> cheers, bads, winleft, winright, winup, windown;
  // The initial text matches no lane, so nothing is judged before a tagged note has touched the
  // zone.
  std::string dirr = "NULL";
  // The object last touched; emptied on exit and once the note is judged.
  engine::Ref<engine::SceneObject> collidingDirr;

  void OnCollisionEnter(const engine::Collision2D& collision) override;
  void OnCollisionExit(const engine::Collision2D& collision) override;
  void OnTick() override;
};

class DiscoLights : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SpriteRenderer>> discolights;  // five
  float DiscoSpeed = 1.f;
  // Bounds of the random countdown. The time in seconds is the drawn value divided by DiscoSpeed.
  float lowestTime = 0.f, highestTime = 0.f;

  void OnTick() override;

 private:
  // Runs parallel to discolights by index.
  std::vector<float> countdowns_;
};

class OutsideClubLightAnim : public engine::Component {
 public:
  std::vector<engine::AnimationClip> _clips;
  float _minWaitTime = 0.f, _maxWaitTime = 0.f;

  void OnFirstTick() override;
  // Loops without end and needs at least one clip.
  engine::Sequence PlayLater();
};

}  // namespace game
