#pragma once
// The zoo map close-up: eleven numbered spots, a drawn hand pointing at the
// spot the interface has selected, the right spot running `correct` and
// any other `wrong`; "InteractionB" leaves the map at any time.

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/component.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/action_list.h"

namespace input {
class Player;
}

namespace game {

class ZooMapPuzzle : public engine::Component {
 public:
  static constexpr int GESTURE_VARIABLE = 4;  // local: spot 6 shows the special gesture when not 0

  // authored
  int correctSpot = 0;
  engine::Ref<framework::Cutscene> correct;
  engine::Ref<framework::Cutscene> wrong;
  engine::Ref<engine::Animator> hand;  // states "1" to "11" and "petrorize"
  engine::Ref<framework::Cutscene> _leaveMap;

  // run-time
  bool playonce = true;  // the hand still follows the selection
  engine::Ref<engine::EventSystem> eventSystem;

  void OnFirstTick() override;
  void OnTick() override;

  void CheckSpot(int spot);

 private:
  void FollowSelection(const std::string& name);
  ::input::Player* _input = nullptr;
  bool noEventSystemLogged_ = false;
};

class ActivatePuzzleZoo : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> puzzle;  // "ZooPuzzle"
  engine::Ref<engine::SceneObject> button;  // "button"
  engine::Ref<engine::SceneObject> zooMap;  // authored

  void OnFirstTick() override;

  void StartCode();
  void EndCode();
  void ActiveButt();
  void StopButt();
};

// Slides the "Hand" element of the framework menu "ZooMap" into view.
class MoveMapHand : public engine::Component {
 public:
  static constexpr const char* MENU = "ZooMap";
  static constexpr const char* ELEMENT = "Hand";

  bool changeposing = false;
  float ypos = 250.f;

  void OnPhysicsTick() override;
  void ChangePos();

 private:
  bool menuMissingLogged_ = false;
};

}  // namespace game
