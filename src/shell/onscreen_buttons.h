#pragma once
// On-screen buttons that show themselves only where and when they make
// sense: the touch pause and skip buttons, the fading back button, and the
// main menu's unlockable extras button.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/presentation/ui.h"
#include "src/narrative/framework_bridges.h"

namespace game {

// What the two touch buttons share: their own image and their first child's,
// shown and hidden together, and a rule applied after every scene load.
class TouchButtonImages : public engine::Component {
 public:
  engine::Ref<engine::Image> _image;       // found at creation: the object's own image
  engine::Ref<engine::Image> _childImage;  // found at creation: the image of the first child

  void OnCreate() override;
  void OnDestroy() override;

 protected:
  void Show(bool shown) const;
  bool ActiveSceneIsIn(const std::vector<std::string>& scenes) const;
  virtual void ApplySceneRule() = 0;

 private:
  int loadedToken_ = 0;
};

class TouchPauseButton : public TouchButtonImages {
 public:
  std::vector<std::string> _scenesWithoutPauseButton;  // scenes where it never shows

  void OnTick() override;  // elsewhere: shown exactly in normal play

 protected:
  void ApplySceneRule() override;
};

class TouchSkipButton : public TouchButtonImages {
 public:
  std::vector<std::string> _scenesWithSkipButton;  // the only scenes where it shows, in every game state

  void OnTick() override;

 protected:
  void ApplySceneRule() override;
};

// Shows its sprite, image and first label only in normal play.
class FadeBackButton : public engine::Component {
 public:
  bool _hide = false;  // computed each frame; true means shown (normal play)

  void OnTick() override;
};

// The main menu's button of an unlockable extra: locked or playable by a
// preference key, decided at the first tick.
class CinematicsButton : public engine::Component {
 public:
  static constexpr int BUTTON_CHILD = 1;  // the child holding the button

  std::string _targetPref;                       // preference key; 1 unlocks
  engine::Ref<engine::SceneObject> _playImage;   // shown when unlocked
  engine::Ref<engine::SceneObject> _lockImage;   // shown when locked
  engine::Ref<engine::TextLabel> _buttonText;
  std::string _lockedButtonText;
  std::string _unlockedButtonText;
  engine::Ref<Fw_PlayActionList> _alPlayer;  // plays the extra

  void OnFirstTick() override;

 private:
  void Unlock();
  void Lock();
  void SetLabel(const std::string& text) const;
  static void SetActive(const engine::Ref<engine::SceneObject>& object, bool active);
};

}  // namespace game
