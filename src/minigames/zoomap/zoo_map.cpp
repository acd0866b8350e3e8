/*
 * Drives a map with eleven spots, where a hand animation follows the interface selection and a
 * chosen spot is compared with the right one. Each tick of ZooMapPuzzle handles leaving first and
 * then hands the selected object's name to FollowSelection; CheckSpot is a separate operation that
 * runs one of two cutscenes. ActivatePuzzleZoo shows and hides the puzzle and the map, and
 * MoveMapHand slides a menu element once ChangePos has been called.
 */
#include "src/minigames/zoomap/zoo_map.h"

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/framework/menus.h"
#include "platform/framework/variables.h"
#include "src/shell/foundation/foundation.h"
#include "src/shell/foundation/input_actions_probe.h"

namespace game {

namespace {

void RunZooList(const engine::Ref<framework::Cutscene>& list) {
  if (framework::Cutscene* l = list.get()) l->Run();
}

}  // namespace

// ------------------------------------------------------------- ZooMapPuzzle

void ZooMapPuzzle::OnFirstTick() {
  if (engine::SceneObject* o = engine::Engine::Current().Find("EventSystem")) eventSystem = o->GetComponent<engine::EventSystem>();
  _input = &InputActionsProbe::input();
}

void ZooMapPuzzle::OnTick() {
  // Comes before the checks for hand and event system, so the map can be left even when those are
  // missing or the hand has stopped following.
  if (_input && _input->ActionDown("InteractionB")) {
    if (framework::Cutscene* leave = _leaveMap.get()) {
      engine::Log::Info(fmt::format("{} (Cutscene)", leave->object().Path()));
      leave->Run();
    } else {
      ReportMissing("cutscene to leave the map");
    }
  }
  if (!hand || !playonce) return;
  const engine::EventSystem* events = eventSystem.get();
  if (!events) {
    // The flag keeps this to one report, since the check runs on each tick.
    if (!noEventSystemLogged_) ReportMissing("event system \"EventSystem\"");
    noEventSystemLogged_ = true;
    return;
  }
  if (const engine::SceneObject* selected = events->selected()) FollowSelection(selected->name);
}

void ZooMapPuzzle::FollowSelection(const std::string& name) {
  // OnTick has tested `hand` before the call, so the dereference is valid.
  engine::Animator& a = *hand.get();
  if (name == "6") {
    if (framework::Variables::Current().GetLocalInt(GESTURE_VARIABLE) == 0) {
      a.Play("6", 0, -1.f);
    } else {
      a.Play("petrorize", 0, -1.f);
      // Stops the following, so the next selection does not replace the gesture.
      playonce = false;
    }
    return;
  }
  // Other names match no number and leave the hand in its last state.
  for (int spot = 1; spot <= 11; ++spot)
    if (spot != 6 && name == std::to_string(spot)) return a.Play(name, 0, -1.f);
}

void ZooMapPuzzle::CheckSpot(int spot) { RunZooList(spot == correctSpot ? correct : wrong); }

// -------------------------------------------------------- ActivatePuzzleZoo

// Found only while active: "ZooPuzzle" and "button" must be active at load.
void ActivatePuzzleZoo::OnFirstTick() {
  engine::Engine& e = engine::Engine::Current();
  puzzle = e.Find("ZooPuzzle");
  button = e.Find("button");
  if (!puzzle) ReportMissing("puzzle \"ZooPuzzle\"");
  if (!button) ReportMissing("object \"button\"");
  // Switched off only after the references are stored, because a search would not find inactive
  // objects; StartCode needs these references to bring the puzzle back.
  EndCode();
}

void ActivatePuzzleZoo::StartCode() {
  if (engine::SceneObject* p = puzzle.get()) p->SetActive(true);
  if (engine::SceneObject* m = zooMap.get()) m->SetActive(true);
}

void ActivatePuzzleZoo::EndCode() {
  if (engine::SceneObject* p = puzzle.get()) p->SetActive(false);
  if (engine::SceneObject* m = zooMap.get()) m->SetActive(false);
}

void ActivatePuzzleZoo::ActiveButt() {
  if (engine::SceneObject* b = button.get()) b->SetActive(true);
}

void ActivatePuzzleZoo::StopButt() {
  if (engine::SceneObject* b = button.get()) b->SetActive(false);
}

// -------------------------------------------------------------- MoveMapHand

void MoveMapHand::ChangePos() { changeposing = true; }

void MoveMapHand::OnPhysicsTick() {
  if (!changeposing) return;
  // ypos falls from 250 to 60 in 38 ticks of 5, and the position keeps being written afterwards.
  // It falls even while the menu is missing, so a menu that turns up late gets the hand further
  // along.
  if (ypos > 60.f) ypos -= 5.f;
  framework::Menu* menu = framework::Menus::Find(MENU);
  if (!menu) {
    if (!menuMissingLogged_) ReportMissing("menu \"ZooMap\"");
    menuMissingLogged_ = true;
    return;
  }
  menu->SetElementPosition(ELEMENT, {450.f, ypos});
}

// ------------------------------------------------------------ registration

VQ_COMPONENT(ZooMapPuzzle) {
  t.Field("correctSpot", &ZooMapPuzzle::correctSpot);
  t.Field("correct", &ZooMapPuzzle::correct);
  t.Field("wrong", &ZooMapPuzzle::wrong);
  t.Field("hand", &ZooMapPuzzle::hand);
  t.Field("_leaveMap", &ZooMapPuzzle::_leaveMap);
  t.Operation("CheckSpot", &ZooMapPuzzle::CheckSpot);
}

VQ_COMPONENT(ActivatePuzzleZoo) {
  t.Field("zooMap", &ActivatePuzzleZoo::zooMap);
  t.Operation("StartCode", &ActivatePuzzleZoo::StartCode);
  t.Operation("EndCode", &ActivatePuzzleZoo::EndCode);
  t.Operation("ActiveButt", &ActivatePuzzleZoo::ActiveButt);
  t.Operation("StopButt", &ActivatePuzzleZoo::StopButt);
}

VQ_COMPONENT(MoveMapHand) { t.Operation("ChangePos", &MoveMapHand::ChangePos); }

}  // namespace game
