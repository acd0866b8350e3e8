/*
 * Plays a lottery ticket with three fields, by direct calls and through a simulated stick and
 * button, and checks that the order of scratching decides the outcome, whichever fields are
 * chosen. The scene is put together as JSON text; the fixture loads it, runs ten frames and keeps
 * a pointer to the ticket. Tests then select a field, give the finger time to arrive, scratch, and
 * read the reveal animators, the visible hands and the finished flag.
 */
#include <gtest/gtest.h>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/log.h"
#include "src/minigames/lottery/lottery_ticket.h"
#include "tests/support/framework_fixture.h"

using game::LotteryTicket;

namespace {

// Three hands with a finger animator each and three fields with a win and a
// loss reveal; the finger's moves take 0.2 s, a scratch 0.3 s.
std::string TicketScene() {
  std::string locals, hands, fields, handRefs, fieldRefs, fingerRefs;
  for (int i = 0; i < 7; ++i) locals += (i ? "," : "") + std::string(R"({"id": )") + std::to_string(i) + R"(, "type": "bool"})";
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    hands += (i ? "," : "") + std::string(R"({"name": "Hand)") + n + R"(", "components": [{"type": "Animator", "fields": {"controller": "Finger"}}]})";
    // Both reveals start inactive, so the one that is switched on later tells which result the
    // ticket chose.
    fields += (i ? "," : "") + std::string(R"({"name": "Field)") + n + R"(", "children": [
      {"name": "Win", "active": false, "components": [{"type": "Animator", "fields": {"controller": "Reveal"}}]},
      {"name": "Loss", "active": false, "components": [{"type": "Animator", "fields": {"controller": "Reveal"}}]}]})";
    handRefs += (i ? "," : "") + std::string(R"("Ticket/Hand)") + n + "\"";
    fieldRefs += (i ? "," : "") + std::string(R"("Ticket/Field)") + n + "\"";
  }
  // The hand paths fill both _handPositions and _fingerAnimators, because the finger's animator
  // sits on the hand object itself.
  return R"({"scene": "Ticket", "locals": [)" + locals + R"(],
    "assets": [
      {"type": "AnimatorController", "name": "Finger", "fields": {"layers": [{"name": "Base", "defaultState": "idle", "states": [
        {"name": "idle", "length": 0.1}, {"name": "FingerRight", "length": 0.2}, {"name": "FingerLeft", "length": 0.2},
        {"name": "scratch", "length": 0.3}]}]}},
      {"type": "AnimatorController", "name": "Reveal", "fields": {"layers": [{"name": "Base", "states": [
        {"name": "hidden"}, {"name": "Wins"}, {"name": "Lose"}]}]}}],
    "objects": [{"name": "Ticket", "components": [{"type": "LotteryTicket", "fields": {
      "_handPositions": [)" + handRefs + R"(], "_scratchSlots": [)" + fieldRefs + R"(], "_fingerAnimators": [)" + handRefs +
         R"(]}}], "children": [)" + hands + "," + fields + "]}]}";
}

class Lottery : public testing_support::FrameworkFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(LoadScenes({{"Ticket.json", TicketScene()}}), std::vector<std::string>{});
    Step(10);
    ticket = engine().Find("Ticket")->GetComponent<LotteryTicket>();
  }
  // Walks through the engine's objects and compares full paths, since callers also ask about hands
  // and reveals that are switched off. The result is null when no object has the path.
  engine::SceneObject* Any(const std::string& path) {
    engine::SceneObject* found = nullptr;
    engine().ForEachObject([&](engine::SceneObject& o) {
      if (o.Path() == path) found = &o;
    });
    return found;
  }
  // Returns the animator state of the reveal that is on, "Wins" or "Lose", and not the child's
  // name. An empty string means the field is still unscratched.
  std::string Revealed(int field) {
    for (const char* r : {"Win", "Loss"}) {
      engine::SceneObject* o = Any("Ticket/Field" + std::to_string(field) + "/" + r);
      if (o->activeSelf()) return o->GetComponent<engine::Animator>()->CurrentStateName(0);
    }
    return "";
  }
  // Returns a list and not a single index, so two hands showing at once would be noticed.
  std::vector<int> HandsShown() {
    std::vector<int> shown;
    for (int i = 0; i < 3; ++i)
      if (Any("Ticket/Hand" + std::to_string(i))->activeSelf()) shown.push_back(i);
    return shown;
  }
  void Stick(float value) { runtime->input().GetPlayer(0).DriveAxis("Horizontal", value); }
  void Press() { runtime->input().GetPlayer(0).DriveAction("InteractionA", true); }
  void Release() { runtime->input().GetPlayer(0).DriveAction("InteractionA", false); }
  bool Finished() { return variables().GetLocalBoolAtPosition(LotteryTicket::FINISHED_POSITION); }

  LotteryTicket* ticket = nullptr;
};

class LotteryOrder : public Lottery, public ::testing::WithParamInterface<std::vector<int>> {};

TEST_P(LotteryOrder, FirstTwoWinTheThirdLosesWhateverTheFields) {
  const std::vector<int> order = GetParam();
  {
    for (int field : order) {
      ticket->SelectSlot(field);
      // Half a second outlasts the finger's move of 0.2 s, which is 12 frames, so the finger has
      // arrived before the scratch.
      Step(30);
      ticket->ScratchSlot(field);
      Step();
    }
    EXPECT_EQ(Revealed(order[0]), "Wins");
    EXPECT_EQ(Revealed(order[1]), "Wins");
    EXPECT_EQ(Revealed(order[2]), "Lose");
    EXPECT_FALSE(Finished());
    // The frame after the last scratch and these 58 make 59. The flag comes up on the 60th, one
    // second after that scratch.
    Step(58);
    EXPECT_FALSE(Finished());
    Step(1);
    EXPECT_TRUE(Finished());
  }
}

// Across these four orders each field comes first at least once and last at least once, so a
// result tied to a field would fail.
INSTANTIATE_TEST_SUITE_P(Orders, LotteryOrder,
                         ::testing::Values(std::vector<int>{0, 1, 2}, std::vector<int>{2, 1, 0}, std::vector<int>{1, 2, 0},
                                           std::vector<int>{2, 0, 1}));

TEST_F(Lottery, EdgesAndRepeatsChangeNothing) {
  // Index -1 lies before the first field and 3, used further down, past the last. Both leave the
  // selection where it was.
  ticket->SelectSlot(-1);
  EXPECT_EQ(ticket->_currentSlotIndex, 0);
  ticket->ScratchSlot(0);
  Step(30);
  ticket->ScratchSlot(0);  // a second time: nothing, not even the finger
  EXPECT_EQ(ticket->_scratchedIndices, std::vector<int>{0});
  EXPECT_EQ(engine().Find("Ticket/Hand0")->GetComponent<engine::Animator>()->CurrentStateName(0), "scratch");
  ticket->SelectSlot(2);
  Step(30);
  ticket->SelectSlot(3);
  EXPECT_EQ(ticket->_currentSlotIndex, 2);
}

TEST_F(Lottery, StickAndScratchInOneFrameScratchTheNewField) {
  Stick(1.f);
  // The smoothed stick rises by 0.05 a frame: press in the frame it passes 0.5.
  while (runtime->input().GetPlayer(0).Axis("Horizontal") + 0.05f <= 0.5f) Step();
  Press();
  // Stick and button reach the ticket in the same frame here. The selection has to move to field 1
  // before the scratch is handled, or field 0 would be scratched.
  Step();
  EXPECT_GT(runtime->input().GetPlayer(0).Axis("Horizontal"), 0.5f);
  Stick(0.f);
  Release();
  EXPECT_EQ(ticket->_currentSlotIndex, 1);
  EXPECT_EQ(ticket->_scratchedIndices, std::vector<int>{1});
  // One second covers the finger's move of 0.2 s and the scratch of 0.3 s, after which the reveal
  // can be read.
  Step(60);
  EXPECT_EQ(Revealed(1), "Wins");
}

TEST_F(Lottery, HeldStickMovesOnceAFingerIsThroughAndShowsOneHand) {
  Stick(1.f);
  // 1.5 s is ample for the stick to rise and for two moves of 0.2 s, from 0 to 1 to 2, where the
  // edge holds the selection.
  Step(90);
  EXPECT_EQ(ticket->_currentSlotIndex, 2);
  EXPECT_EQ(HandsShown(), std::vector<int>{2});
  // A second move while the first is under way replaces it; one hand stays.
  Stick(0.f);
  Step(30);
  ticket->SelectSlot(1);
  // A single frame between the two selections leaves the 12-frame move to field 1 unfinished when
  // the move to field 0 begins.
  Step();
  ticket->SelectSlot(0);
  Step(40);
  EXPECT_EQ(HandsShown(), std::vector<int>{0});
  EXPECT_TRUE(Errors().empty());
}

TEST(LotteryShortLists, FieldsMissingAreReportedNotRead) {
  framework::Runtime runtime;
  engine::SceneObject* o = runtime.engine().CreateObject("Ticket");
  auto* ticket = o->AddComponent<LotteryTicket>();
  // The component has no lists at all here, yet field 1 is still selected and scratched. A first
  // scratch wins, and the win is child 0 of a field, hence the missing reveal 0 in the log.
  ticket->SelectSlot(1);
  ticket->ScratchSlot(1);
  for (int i = 0; i < 5; ++i) runtime.Step(1.0 / 60);
  EXPECT_TRUE(engine::Log::Contains("'Ticket': LotteryTicket has no finger animator for field 1."));
  EXPECT_TRUE(engine::Log::Contains("'Ticket': LotteryTicket has no reveal 0 on field 1."));
}

}  // namespace
