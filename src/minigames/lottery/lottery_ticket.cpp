/*
 * Lets the player pick one of three ticket fields and scratch it, showing each result as it comes.
 * OnTick turns stick and button into calls to SelectSlot and ScratchSlot, which share
 * _currentSlotIndex. The index changes at once, while the pictures follow in a sequence that plays
 * the leaving finger before swapping hands. _scratchedIndices keeps the order of scratching, and
 * its length before a scratch decides what that scratch reveals.
 */
#include "src/minigames/lottery/lottery_ticket.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/time.h"
#include "platform/framework/variables.h"
#include "platform/input/input_system.h"
#include "src/shell/foundation/foundation.h"
#include "src/shell/foundation/input_actions_probe.h"

namespace game {

using engine::Sequence;

namespace {

constexpr int kLotteryTicketsVariable = 30;  // global: the reward-ticket count

// Gives null for an index outside the list, so callers need only one null check and no range
// check.
template <class T>
T* LotteryAt(const std::vector<engine::Ref<T>>& list, int index) {
  return index >= 0 && index < int(list.size()) ? list[size_t(index)].get() : nullptr;
}

}  // namespace

// Reports a missing finger; OnTick looks the finger up through LotteryAt instead, so its per-frame
// check stays silent.
engine::Animator* LotteryTicket::Finger(int slot) const {
  engine::Animator* a = LotteryAt(_fingerAnimators, slot);
  if (!a) ReportMissing(fmt::format("finger animator for field {}", slot));
  return a;
}

engine::SceneObject* LotteryTicket::Hand(int slot) const { return LotteryAt(_handPositions, slot); }

engine::SceneObject* LotteryTicket::Reveal(int slot, int child) const {
  engine::SceneObject* field = LotteryAt(_scratchSlots, slot);
  // Child 1 needs at least two children, so a field with a single child can show a win but is
  // reported for a loss.
  if (!field || int(field->children().size()) <= child) {
    ReportMissing(fmt::format("reveal {} on field {}", child, slot));
    return nullptr;
  }
  return field->children()[size_t(child)];
}

void LotteryTicket::ShowOnlyHand(int slot) const {
  for (int k = 0; k < int(_handPositions.size()); ++k)
    if (engine::SceneObject* h = Hand(k)) h->SetActive(k == slot);
}

void LotteryTicket::OnCreate() {
  // Short lists are logged but do not stop the ticket, because later lookups are bounds-checked.
  if (_handPositions.size() < kSlots || _scratchSlots.size() < kSlots || _fingerAnimators.size() < kSlots)
    engine::Log::Error(fmt::format("'{}': LotteryTicket needs three hands, fields and fingers ({}, {}, {}).",
                                   object().Path(), _handPositions.size(), _scratchSlots.size(),
                                   _fingerAnimators.size()));
  ShowOnlyHand(_currentSlotIndex);
}

void LotteryTicket::OnTick() {
  if (_inputDelayRemaining > 0.f) {
    _inputDelayRemaining -= engine::Time::DeltaTime();
    return;
  }
  // Input waits until the finger's animation is at least 80 percent through.
  const engine::Animator* finger = LotteryAt(_fingerAnimators, _currentSlotIndex);
  if (finger && finger->NormalizedTime(0) < 0.8f) return;
  const ::input::Player& in = InputActionsProbe::input();
  const float horizontal = in.Axis("Horizontal");
  if (horizontal < -0.5f) SelectSlot(_currentSlotIndex - 1);
  if (horizontal > 0.5f) SelectSlot(_currentSlotIndex + 1);
  // SelectSlot has already changed the index, so a push and a press in one frame scratch the newly
  // chosen field.
  if (in.ActionDown("InteractionA")) ScratchSlot(_currentSlotIndex);
}

void LotteryTicket::SelectSlot(int inSlotIndex) {
  // The row does not wrap: left on field 0 asks for -1 and is ignored.
  if (inSlotIndex < 0 || inSlotIndex >= kSlots) return;
  const int old = _currentSlotIndex;
  _currentSlotIndex = inSlotIndex;
  // The running switch is stopped first, so two sequences never compete over which hand is shown.
  StopSequence(switch_);
  switch_ = StartSequence(_SwitchSlot(old));
}

Sequence LotteryTicket::_SwitchSlot(int previousSlotIndex) {
  engine::Animator* finger = Finger(previousSlotIndex);
  engine::SceneObject* hand = Hand(previousSlotIndex);
  // A switch that replaced one under way starts from a hand not yet shown:
  // its finger does not play, so there is nothing to wait for.
  if (finger && hand && hand->activeInHierarchy()) {
    finger->Play(_currentSlotIndex == previousSlotIndex + 1 ? "FingerRight" : "FingerLeft");
    // One frame lets the animator enter the new state. The idle pose is started at time 1, and
    // reading that would end the wait at once.
    co_await engine::NextFrame();
    const engine::Ref<engine::Animator> watched(finger);
    co_await engine::WaitWhile([watched] { return watched && watched->NormalizedTime(0) < 1.f; });
  }
  // Every other hand goes, so a quick second move never leaves two shown.
  ShowOnlyHand(_currentSlotIndex);
  // Starting idle at its end puts the finger past the 0.8 threshold in OnTick, so input is
  // accepted straight away.
  if (engine::Animator* current = Finger(_currentSlotIndex)) current->Play("idle", 0, 1.f);
}

void LotteryTicket::ScratchSlot(int inSlotIndex) {
  if (std::find(_scratchedIndices.begin(), _scratchedIndices.end(), inSlotIndex) != _scratchedIndices.end()) return;
  if (inSlotIndex < 0 || inSlotIndex >= kSlots) return;
  if (engine::Animator* finger = Finger(inSlotIndex)) finger->Play("scratch");
  // Counted before this scratch is added: sizes 0 and 1 give a win, size 2 the loss. Scratching
  // fields 2, 0, 1 therefore loses on field 1.
  const bool third = _scratchedIndices.size() >= 2;
  if (engine::SceneObject* reveal = Reveal(_currentSlotIndex, third ? 1 : 0)) {
    reveal->SetActive(true);
    if (auto* a = reveal->GetComponent<engine::Animator>()) a->Play(third ? "Lose" : "Wins");
  }
  // Not kept in switch_, so moving the hand during the delay does not cancel it.
  if (third) StartSequence(_AddAsFinishedAfterDelay());
  _scratchedIndices.push_back(_currentSlotIndex);
}

Sequence LotteryTicket::_AddAsFinishedAfterDelay() {
  co_await engine::WaitSeconds(1.f);
  framework::Variables::Current().SetLocalBoolAtPosition(FINISHED_POSITION, true);
}

void DebugRewardTickets::OnTick() {
  if (::input::InputSystem::Current().Engine().KeyDown("U"))
    framework::Variables::Current().SetGlobalInt(kLotteryTicketsVariable, TICKETS);
}

VQ_COMPONENT(LotteryTicket) {
  t.Field("_handPositions", &LotteryTicket::_handPositions);
  t.Field("_scratchSlots", &LotteryTicket::_scratchSlots);
  t.Field("_fingerAnimators", &LotteryTicket::_fingerAnimators);
  t.Field("_inputDelay", &LotteryTicket::_inputDelay);
  t.Operation("SelectSlot", &LotteryTicket::SelectSlot);
  t.Operation("ScratchSlot", &LotteryTicket::ScratchSlot);
}

VQ_COMPONENT(DebugRewardTickets) {}

}  // namespace game
