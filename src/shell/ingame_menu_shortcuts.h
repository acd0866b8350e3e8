#pragma once
// The fort scene's item shortcuts: "Item0".."Item2" run the three item
// actions, only while the game is not paused (the paused and unpaused events
// switch the component's frame tick off and on).

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/framework/action_list.h"

namespace game {

class FortChooser : public engine::Component {
 public:
  static constexpr int COLORING_BOOK_BLOCKED_POSITION = 15;  // position (not id) in the scene's locals: true blocks "Item2"

  engine::Ref<framework::ActionList> _diary;         // "Item1"
  engine::Ref<framework::ActionList> _teddy;         // "Item0"
  engine::Ref<framework::ActionList> _coloringBook;  // "Item2"

  void OnFirstTick() override;
  void OnTick() override;
  void OnDestroy() override;

 private:
  void RunOrLog(const engine::Ref<framework::ActionList>& list, const char* field) const;

  int pausedToken_ = 0;
  int unpausedToken_ = 0;
};

// Marks the fort's back button; no behaviour.
class FortBackButton : public engine::Component {};

}  // namespace game
