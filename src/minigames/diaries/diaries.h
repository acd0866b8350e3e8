#pragma once
// Close-ups to read and look at: Rorizure's diary (ten pages, leafed with
// the stick), Tovelandra's diary and the stick that leafs it, a tear-off
// calendar and a wall clock on the device's date and time, two picture
// slideshows and a cassette player whose animation follows its music.

#include <vector>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/component.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/action_list.h"
#include "platform/framework/sounds.h"

namespace game {

class RorizureDiary : public engine::Component {
 public:
  static constexpr int PAGE_POSITION = 10;  // local-variable list position, int
  static constexpr int LAST_PAGE = 9;

  // authored
  float _inputDelay = 0.3f;  // seconds of input pause after a page turn
  engine::Ref<framework::ActionList> _closeDiaryAL;

  // run-time
  float _inputDelayRemaining = 0.f;

  // The open page, kept in the story variable.
  int currentPage() const;
  void SetCurrentPage(int page) const;

  void OnFirstTick() override;
  void OnTick() override;

  void IncrementPage();
  void DecrementPage();

 private:
  void Turn(int by);
  void SetPageShown(int page, bool shown);
};

class TovvyDiary : public engine::Component {
 public:
  static constexpr int PAGE_VARIABLE = 14;  // local, int

  std::vector<engine::Ref<engine::SceneObject>> _Pages;  // the ten pages
  int i = 0;

  void OnEnable() override;
  void SwitchPage();
};

class SwitchDiaryTovelandra : public engine::Component {
 public:
  engine::Ref<framework::Cutscene> _flipSounds;
  engine::Ref<TovvyDiary> _TovvyDiary;
  bool _pressedDown = false;

  void OnTick() override;

 private:
  void Flip(int by);
};

class Almanacht : public engine::Component {
 public:
  engine::Ref<engine::SpriteRenderer> Ones, Tens;
  std::vector<engine::Ref<engine::Sprite>> numbers;  // the digits 0..9

  void OnFirstTick() override;

 private:
  engine::Sprite* Digit(int digit) const;
};

class Clock : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> _hourStick, _minuteStick;

  void OnFirstTick() override;
  // Sets the hands to the device's time now.
  void ShowTime();

 private:
  engine::Sequence Tick();
};

class Slideshow_Image : public engine::Component {
 public:
  float _switchInterval = 2.f;  // seconds per picture
  std::vector<engine::Ref<engine::Sprite>> _images;
  engine::Ref<engine::Image> _image;

  void OnCreate() override;

 private:
  static engine::Sequence Cycle(engine::Ref<Slideshow_Image> self);
};

class ImageSlideshow : public engine::Component {
 public:
  float _timeBetweenFrames = 0.f;  // seconds per frame
  std::vector<engine::Ref<engine::Sprite>> _frames;
  engine::Ref<engine::Image> _image;

  void OnCreate() override;

 private:
  static engine::Sequence Cycle(engine::Ref<ImageSlideshow> self);
};

class PlayKasett : public engine::Component {
 public:
  engine::Ref<framework::Sound> musicObject;
  bool musicPlayin = false;

  void OnTick() override;
  void PlayAnim();

 private:
  void Play(const char* state);
};

}  // namespace game
