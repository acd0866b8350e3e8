#pragma once
// The scratch ticket: three fields, a hand whose finger rests over one of
// them, moved with the stick and scratching with "InteractionA". The order
// of scratching decides the outcome, not the field: the first two reveal a
// win, the third a loss, and one second later local list position 6 says
// the ticket is finished. DebugRewardTickets fills the ticket count (key U).

#include <vector>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/component.h"

namespace game {

class LotteryTicket : public engine::Component {
 public:
  static constexpr int FINISHED_POSITION = 6;  // local-variable list position, bool

  // authored
  std::vector<engine::Ref<engine::SceneObject>> _handPositions;  // one hand picture per field
  std::vector<engine::Ref<engine::SceneObject>> _scratchSlots;   // child 0 the win, child 1 the loss
  std::vector<engine::Ref<engine::Animator>> _fingerAnimators;   // the finger of each hand
  float _inputDelay = 0.3f;  // kept for scenes; nothing starts the countdown

  // run-time
  float _inputDelayRemaining = 0.f;
  int _currentSlotIndex = 0;
  std::vector<int> _scratchedIndices;

  void OnCreate() override;
  void OnTick() override;

  void SelectSlot(int inSlotIndex);
  void ScratchSlot(int inSlotIndex);

  engine::Sequence _SwitchSlot(int previousSlotIndex);
  engine::Sequence _AddAsFinishedAfterDelay();

 private:
  static constexpr int kSlots = 3;
  engine::Animator* Finger(int slot) const;
  engine::SceneObject* Hand(int slot) const;
  engine::SceneObject* Reveal(int slot, int child) const;
  void ShowOnlyHand(int slot) const;

  engine::SequenceHandle switch_;
};

class DebugRewardTickets : public engine::Component {
 public:
  static constexpr int TICKETS = 6960936;
  void OnTick() override;
};

}  // namespace game
