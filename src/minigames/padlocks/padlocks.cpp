/*
 * Runs the lock puzzles and the objects that display them. CodePuzzle and Padlockpuzzle hold their
 * state in binaryValues, change it when AddLetter is called and copy it to local story variables.
 * JanitorPadlock reads the stick itself, saves each turned wheel and compares the combination
 * after every turn. ShowCodeNumbers reads the lock component directly each frame, not the
 * variables. The global solved flags stop the copying, so the variables keep the last positions of
 * a solved lock.
 */
#include "src/minigames/padlocks/padlocks.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/time.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/variables.h"
#include "src/shell/foundation/foundation.h"
#include "src/shell/foundation/input_actions_probe.h"

namespace game {

using engine::Ref;
using engine::Sequence;

namespace {

constexpr int kKeypadSolved = 81;    // global: the keypad is solved for good
constexpr int kKeypadAllowed = 48;   // global: the code may be accepted
constexpr int kPadlockSolved = 50;   // global: the number padlock is solved
// ShowCodeNumbers and ActivateCode both find the lock by this name, so renaming the scene object
// breaks both.
constexpr const char* kPadlockLockObject = "Code";

framework::Variables& PadlockVars() { return framework::Variables::Current(); }

// A list that is not set is skipped silently, which makes the cutscene and sound lists optional.
void RunPadlockList(const Ref<framework::Cutscene>& list) {
  if (framework::Cutscene* l = list.get()) l->Run();
}

}  // namespace

// --------------------------------------------------------------- CodePuzzle

void CodePuzzle::OnFirstTick() { UpdateLetters(); }

std::string CodePuzzle::Place(int index) const {
  return index >= 0 && index < int(binaryValues.size()) ? binaryValues[size_t(index)] : std::string();
}

void CodePuzzle::UpdateLetters() {
  // A solved keypad leaves its texts alone; otherwise the authored stars would overwrite them on
  // the first tick.
  if (PadlockVars().GetGlobalBool(kKeypadSolved)) return;
  for (int i = 0; i < 4; ++i) PadlockVars().SetLocalText(i, Place(i));
}

void CodePuzzle::Play(const Ref<engine::AudioSource>& source) const {
  if (engine::AudioSource* s = source.get()) s->Play();
}

void CodePuzzle::AddLetter(std::string letter) {
  if (PadlockVars().GetGlobalBool(kKeypadSolved)) return;
  // The key sounds even when all four places are full and the letter is dropped.
  Play(sfx_keystroke);
  // A short authored list is padded with stars first, so that begin() + 4 below is a valid end.
  if (binaryValues.size() < 4) binaryValues.resize(4, EMPTY_PLACE);
  // The leftmost star is filled: with 3, 9, *, * the key "1" goes to the third place.
  auto place = std::find(binaryValues.begin(), binaryValues.begin() + 4, EMPTY_PLACE);
  if (place != binaryValues.begin() + 4) *place = std::move(letter);
  UpdateLetters();
}

void CodePuzzle::CheckLetters() {
  // Once solved, a further enter must not run the success again.
  if (PadlockVars().GetGlobalBool(kKeypadSolved)) return;
  // Places fill from left to right, so a filled last place means the code is complete. Enter on an
  // incomplete code does nothing, without sound or reset.
  if (Place(3).empty() || Place(3) == EMPTY_PLACE) return;
  const std::string code = Place(0) + Place(1) + Place(2) + Place(3);
  // The right code is treated as wrong until global 48 is true: 3917 then plays the wrong sound
  // and is cleared.
  if (code != CODE || !PadlockVars().GetGlobalBool(kKeypadAllowed)) {
    // The wrong code stays visible for one second. The places are still full in that time, so
    // further keys are dropped until the reset.
    reset_ = StartSequence(ResetAll(1.f));
    Play(sfx_wrong);
    return;
  }
  // Set before the cutscene runs, so that whatever it starts already finds the keypad solved.
  PadlockVars().SetGlobalBool(kKeypadSolved, true);
  RunPadlockList(cutscene);
  Play(sfx_correct);
}

// The same clearing as after a wrong code, with a wait of 0 instead of one second.
void CodePuzzle::ResetButton() { reset_ = StartSequence(ResetAll(0.f)); }

Sequence CodePuzzle::ResetAll(float time) {
  co_await engine::WaitSeconds(time);
  // The places are cleared before UpdateLetters, which copies whatever they hold at that moment.
  for (auto& place : binaryValues) place = EMPTY_PLACE;
  UpdateLetters();
}

// ------------------------------------------------------------ Padlockpuzzle

void Padlockpuzzle::OnFirstTick() {
  // The order matters. On an unsolved lock this writes the authored start to the variables and the
  // loop reads it back. On a solved lock nothing is written, so the loop brings back the stored
  // positions. Reading first would replace the authored start.
  UpdateLetters();
  for (int i = 0; i < 5; ++i) binaryValues[size_t(i)] = PadlockVars().GetLocalInt(i);
}

void Padlockpuzzle::UpdateLetters() {
  if (PadlockVars().GetGlobalBool(kPadlockSolved)) return;
  for (int i = 0; i < 5; ++i) PadlockVars().SetLocalInt(i, binaryValues[size_t(i)]);
}

// The letter names a wheel, not a digit to enter: "3" turns the third wheel, at index 2, one step
// on. Other text is ignored.
void Padlockpuzzle::AddLetter(std::string letter) {
  if (letter.size() != 1 || letter[0] < '1' || letter[0] > '5') return;
  const int wheel = letter[0] - '1';
  int& value = binaryValues[size_t(wheel)];
  // Wheels turn only upwards, and 9 is followed by 0, so going from 2 to 0 takes eight presses.
  value = value == 9 ? 0 : value + 1;
  PadlockVars().SetLocalInt(wheel, value);
  RunPadlockList(sfx);
}

void Padlockpuzzle::OnTick() {
  if (PadlockVars().GetGlobalBool(kPadlockSolved)) return;
  // The wheels are compared every frame, and trigOnce keeps the cutscene from starting again while
  // they stay on the combination. Global 50 is only read here, so trigOnce has to cover the time
  // until it is set.
  if (binaryValues == COMBINATION && !trigOnce) {
    trigOnce = true;
    RunPadlockList(cutscene);
  }
}

// ------------------------------------------------------------ JanitorPadlock

void JanitorPadlock::Wheel::Show(int index) {
  // Each number object is set on or off, so exactly one shows, or none when the index is outside
  // the list.
  for (size_t k = 0; k < _numberGOs.size(); ++k)
    if (engine::SceneObject* o = _numberGOs[k].get()) o->SetActive(int(k) == index);
}

// The id doubles as the local list position where the wheel is saved. A stored position the wheel
// does not have, such as 12 on a wheel of ten, falls back to 0; the variable keeps the old value
// until the wheel is turned.
void JanitorPadlock::Wheel::Initialize(int inID, int inStartIndex) {
  _id = inID;
  const int count = int(_numberGOs.size());
  if (count > 0 && (inStartIndex < 0 || inStartIndex >= count)) {
    engine::Log::Error(fmt::format("JanitorPadlock: wheel {} has no number {}; showing 0.", inID, inStartIndex));
    inStartIndex = 0;
  }
  currentIndex = inStartIndex;
  Show(currentIndex);
}

void JanitorPadlock::Wheel::Increment() {
  const int count = int(_numberGOs.size());
  // A wheel without numbers is left alone and nothing is saved for it.
  if (count == 0) return;
  // The last position wraps to the first: with ten numbers, 9 becomes 0.
  currentIndex = currentIndex + 1 >= count ? 0 : currentIndex + 1;
  Show(currentIndex);
  PadlockVars().SetLocalIntAtPosition(_id, currentIndex);
}

void JanitorPadlock::Wheel::Decrement() {
  const int count = int(_numberGOs.size());
  if (count == 0) return;
  // The first position wraps to the last: with ten numbers, 0 becomes 9.
  currentIndex = currentIndex - 1 < 0 ? count - 1 : currentIndex - 1;
  Show(currentIndex);
  PadlockVars().SetLocalIntAtPosition(_id, currentIndex);
}

void JanitorPadlock::Wheel::SetVisibility(bool inState) {
  engine::SceneObject* selector = _selectorGO.get();
  if (!selector) return;
  // Only the marker's sprite is switched; its object stays active.
  if (auto* r = selector->GetComponent<engine::SpriteRenderer>()) r->SetEnabled(inState);
}

void JanitorPadlock::OnCreate() {
  // A wheel's id is its place in _wheels, so reordering the list changes which saved position each
  // wheel gets.
  for (size_t i = 0; i < _wheels.size(); ++i)
    _wheels[i].Initialize(int(i), PadlockVars().GetLocalIntAtPosition(int(i)));
  // Without a parent _animator stays empty, and Turn skips the shake.
  if (engine::SceneObject* parent = object().parent()) _animator = parent->GetComponent<engine::Animator>();
}

void JanitorPadlock::OnTick() {
  if (_inputDelayRemaining > 0.f) {
    _inputDelayRemaining -= engine::Time::DeltaTime();
    return;
  }
  const ::input::Player& in = InputActionsProbe::input();
  const float vertical = in.AxisRaw("Vertical");
  const float horizontal = in.AxisRaw("Horizontal");
  // The choice is bounded by the wheels there are, not by a fixed five.
  const int last = std::max(0, int(_wheels.size()) - 1);
  // Up lowers the index. At either end the clamp returns the current wheel, but the pause still
  // starts. A held stick therefore acts once per _inputDelay, not once per frame.
  if (vertical > 0.5f) {
    ChangeSelector(std::clamp(_selectorIndex - 1, 0, last));
    _inputDelayRemaining = _inputDelay;
  }
  if (vertical < -0.5f) {
    ChangeSelector(std::clamp(_selectorIndex + 1, 0, last));
    _inputDelayRemaining = _inputDelay;
  }
  // This follows the vertical test, so a diagonal push turns the wheel it has just chosen.
  if (horizontal < -0.5f) Turn(false);
  if (horizontal > 0.5f) Turn(true);
}

void JanitorPadlock::Turn(bool up) {
  // Starting the pause before the check limits the missing-wheel report to once per pause.
  _inputDelayRemaining = _inputDelay;
  if (_selectorIndex >= int(_wheels.size())) {
    ReportMissing(fmt::format("wheel {}", _selectorIndex));
    return;
  }
  Wheel& wheel = _wheels[size_t(_selectorIndex)];
  up ? wheel.Increment() : wheel.Decrement();
  // Checked after the wheel has moved, because the comparison reads currentIndex.
  UnlockIfCorrectCombination();
  if (engine::Animator* a = _animator.get()) a->Play(up ? "shake1" : "shake2");
  RunPadlockList(_dialSFX);
}

void JanitorPadlock::ChangeSelector(int inTargetIndex) {
  // Returning early keeps the marker on; the wheel is already the chosen one.
  if (inTargetIndex == _selectorIndex) return;
  if (_selectorIndex >= 0 && _selectorIndex < int(_wheels.size())) _wheels[size_t(_selectorIndex)].SetVisibility(false);
  if (inTargetIndex >= 0 && inTargetIndex < int(_wheels.size())) _wheels[size_t(inTargetIndex)].SetVisibility(true);
  _selectorIndex = inTargetIndex;
}

void JanitorPadlock::UnlockIfCorrectCombination() {
  // A combination shorter than the wheels can never be right.
  if (_correctCombination.size() < _wheels.size()) {
    if (!shortCombinationLogged_)
      engine::Log::Error(fmt::format("'{}': JanitorPadlock has {} wheels but a combination of {}.", object().Path(),
                                     _wheels.size(), _correctCombination.size()));
    shortCombinationLogged_ = true;
    return;
  }
  // Compares positions in each wheel's number list, not what the pictures show. Wheels at 2, 0, 4
  // against 2, 0, 5 stop at the third. Combination entries beyond the last wheel are ignored.
  for (size_t i = 0; i < _wheels.size(); ++i)
    if (_wheels[i].currentIndex != _correctCombination[i]) return;
  RunPadlockList(_solveCutscene);
}

// ----------------------------------------------------------- ShowCodeNumbers

void ShowCodeNumbers::OnFirstTick() {
  // Either kind of label may be present, and OnTick fills whichever it finds.
  label_ = object().GetComponent<engine::TextLabel>();
  plainLabel_ = object().GetComponent<engine::Text>();
  TheScriptObject = engine::Engine::Current().Find(kPadlockLockObject);
}

void ShowCodeNumbers::OnTick() {
  engine::SceneObject* lock = TheScriptObject.get();
  if (!lock) {
    if (!missingLogged_) ReportMissing("lock object \"Code\"");
    missingLogged_ = true;
    return;
  }
  const std::string& scene = engine::Engine::Current().ActiveSceneName();
  std::string shown;
  // The scene name decides which lock is read: these two scenes show wheels, any other the keypad.
  // If that component is missing or myIndex is out of range, shown stays empty and the label is
  // blanked.
  if (scene == "Padlock" || scene == "numpad") {
    const Padlockpuzzle* padlock = lock->GetComponent<Padlockpuzzle>();
    // myIndex counts from 1: index 3 reads binaryValues[2], which is 0 at the authored start.
    if (padlock && myIndex >= 1 && myIndex <= 5) shown = std::to_string(padlock->binaryValues[size_t(myIndex - 1)]);
  } else {
    const CodePuzzle* keypad = lock->GetComponent<CodePuzzle>();
    if (keypad && myIndex >= 1 && myIndex <= 4) shown = keypad->Place(myIndex - 1);
  }
  if (engine::TextLabel* l = label_.get()) l->text = shown;
  if (engine::Text* t = plainLabel_.get()) t->text = shown;
}

// -------------------------------------------------------------- ActivateCode

void ActivateCode::OnFirstTick() {
  code = engine::Engine::Current().Find(kPadlockLockObject);
  if (!code) ReportMissing("lock object \"Code\"");
  // The lock starts hidden. Its reference is taken first, so StartCode can show it again.
  EndCode();
}

void ActivateCode::StartCode() {
  if (engine::SceneObject* o = code.get()) o->SetActive(true);
}

void ActivateCode::EndCode() {
  if (engine::SceneObject* o = code.get()) o->SetActive(false);
}

// ------------------------------------------------------------ registration

VQ_COMPONENT(CodePuzzle) {
  t.Field("binaryValues", &CodePuzzle::binaryValues);
  t.Field("cutscene", &CodePuzzle::cutscene);
  t.Field("sfx_correct", &CodePuzzle::sfx_correct);
  t.Field("sfx_wrong", &CodePuzzle::sfx_wrong);
  t.Field("sfx_keystroke", &CodePuzzle::sfx_keystroke);
  t.Field("sfx_enter", &CodePuzzle::sfx_enter);
  // Nothing in the class calls AddLetter, CheckLetters or ResetButton; the keypad works through
  // these operations.
  t.Operation("AddLetter", &CodePuzzle::AddLetter);
  t.Operation("CheckLetters", &CodePuzzle::CheckLetters);
  t.Operation("ResetButton", &CodePuzzle::ResetButton);
  t.Operation("UpdateLetters", &CodePuzzle::UpdateLetters);
}

VQ_COMPONENT(Padlockpuzzle) {
  t.Field("binaryValues", &Padlockpuzzle::binaryValues);
  t.Field("cutscene", &Padlockpuzzle::cutscene);
  t.Field("sfx", &Padlockpuzzle::sfx);
  t.Field("trigOnce", &Padlockpuzzle::trigOnce);
  t.Operation("AddLetter", &Padlockpuzzle::AddLetter);
  t.Operation("UpdateLetters", &Padlockpuzzle::UpdateLetters);
}

VQ_COMPONENT(JanitorPadlock) {
  t.Field("_wheels", &JanitorPadlock::_wheels);
  t.Field("_correctCombination", &JanitorPadlock::_correctCombination);
  t.Field("_solveCutscene", &JanitorPadlock::_solveCutscene);
  t.Field("_dialSFX", &JanitorPadlock::_dialSFX);
  t.Field("_inputDelay", &JanitorPadlock::_inputDelay);
  t.Operation("ChangeSelector", &JanitorPadlock::ChangeSelector);
  t.Operation("UnlockIfCorrectCombination", &JanitorPadlock::UnlockIfCorrectCombination);
}

VQ_COMPONENT(ShowCodeNumbers) {
  t.Field("myIndex", &ShowCodeNumbers::myIndex);
  t.Field("TheScriptObject", &ShowCodeNumbers::TheScriptObject);
}

VQ_COMPONENT(ActivateCode) {
  t.Field("code", &ActivateCode::code);
  t.Operation("StartCode", &ActivateCode::StartCode);
  t.Operation("EndCode", &ActivateCode::EndCode);
}

}  // namespace game

VQ_RECORD_FIELDS(game::JanitorPadlock::Wheel) {
  // Initialize overwrites _id and currentIndex from the list order and the saved variable, so only
  // the selector and the numbers matter as authored.
  r.Field("_id", &game::JanitorPadlock::Wheel::_id);
  r.Field("currentIndex", &game::JanitorPadlock::Wheel::currentIndex);
  r.Field("_selectorGO", &game::JanitorPadlock::Wheel::_selectorGO);
  r.Field("_numberGOs", &game::JanitorPadlock::Wheel::_numberGOs);
}
