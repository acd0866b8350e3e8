/*
 * Defines the ready-made actions an action list can run, plus the tables that map their authored
 * fields. AssignValues settles what an action works on, then Run does the work and returns 0 when
 * finished, or a wait (seconds or kRunAgainNextFrame) after setting isRunning, which tells the
 * next call that it is a continuation. Skip brings about the end result without waiting, and so
 * depends on isRunning to tell a started action from one not yet begun. A missing object, variable
 * or menu in Run ends the action with 0 instead of holding up the list.
 */
#include "platform/framework/builtin_actions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/framework/constant_id.h"
#include "platform/framework/dialogue.h"
#include "platform/framework/menus.h"
#include "platform/framework/save_system.h"
#include "platform/framework/scene_changer.h"
#include "platform/framework/sounds.h"
#include "platform/framework/variables.h"

namespace framework {

using engine::Log;

namespace {

// "ActionWait in action list 'Lists/Intro'": names the action and its list in error lines.
std::string Where(std::string_view actionName) {
  return fmt::format("{} in {}", actionName, CurrentRunningList().Describe());
}

// Called from the constructors to fill in the inherited display data. ObjectAction has no such
// call, so a class derived from it must make its own.
void Describe(Action& a, std::string title, std::string description, int category) {
  a.title = std::move(title);
  a.description = std::move(description);
  a.category = category;
  a.isDisplayed = true;
}

}  // namespace

// Tries the engine's own lookup first and walks the objects only when that fails. Gives null
// without an engine or for an empty path, so callers may pass an unset field.
engine::SceneObject* FindSceneObject(std::string_view path) {
  engine::Engine* e = engine::Engine::TryCurrent();
  if (!e || path.empty()) return nullptr;
  if (engine::SceneObject* o = e->Find(path)) return o;
  engine::SceneObject* byPath = nullptr;
  engine::SceneObject* byName = nullptr;
  // One walk collects both candidates and keeps the first of each. It can't stop at a name match,
  // because an object later in the walk may still match by full path, and that one wins.
  e->ForEachObject([&](engine::SceneObject& o) {
    if (!byPath && o.Path() == path) byPath = &o;
    if (!byName && o.name == path) byName = &o;
  });
  return byPath ? byPath : byName;
}

// -------------------------------------------------------------- ObjectAction

void ObjectAction::AssignValues(const std::vector<ActionParameter>& parameters) {
  // Cleared first so that an action run again can't keep the object of its previous run when
  // nothing matches this time.
  target_ = nullptr;
  // A parameter that exists but holds no object doesn't end the search: the constant id and then
  // the path still get their turn.
  if (const ActionParameter* p = FindParameter(parameters, parameterID); p && p->object) {
    target_ = p->object.get();
    return;
  }
  if (constantID != 0)
    if (engine::SceneObject* o = ConstantID::FindObject(constantID)) {
      target_ = o;
      return;
    }
  // May leave the target null without a word. The error is written later by TargetOrLog, while
  // callers of target() treat a missing object quietly.
  target_ = FindSceneObject(object);
}

// Builds the error text from just those fields that are set. With parameterID 2, constantID 0 and
// object "Door" it reads "parameter 2, object 'Door'"; with none set it says "nothing named".
engine::SceneObject* ObjectAction::TargetOrLog(std::string_view actionName) const {
  if (engine::SceneObject* o = target_.get()) return o;
  std::string wanted;
  if (parameterID >= 0) wanted += fmt::format("parameter {}", parameterID);
  if (constantID != 0) wanted += fmt::format("{}constant id {}", wanted.empty() ? "" : ", ", constantID);
  if (!object.empty()) wanted += fmt::format("{}object '{}'", wanted.empty() ? "" : ", ", object);
  if (wanted.empty()) wanted = "nothing named";
  Log::Error(fmt::format("{}: no object found ({}).", Where(actionName), wanted));
  return nullptr;
}

// --------------------------------------------------------- ActionSetVariable

ActionSetVariable::ActionSetVariable() {
  Describe(*this, "Variable: Set", "Sets a global or local variable, by id or by position, or adds to it.",
           kCategoryVariable);
}

// Copies the parameter, so Run doesn't depend on the list's vector still being there.
// hasParameter_ is written on each assignment and so never stays true from an earlier run.
void ActionSetVariable::AssignValues(const std::vector<ActionParameter>& parameters) {
  const ActionParameter* p = FindParameter(parameters, parameterID);
  hasParameter_ = p != nullptr;
  if (p) parameter_ = *p;
}

namespace {

// The variable's type picks which member of the parameter is read, whatever kind the parameter
// itself is. A Boolean variable becomes true for any intValue other than 0.
bool SetFromParameter(Variable& v, const ActionParameter& p) {
  switch (v.type) {
    case VariableType::Boolean: return v.SetBooleanValue(p.intValue != 0);
    case VariableType::Integer: return v.SetIntegerValue(p.intValue);
    case VariableType::Float: return v.SetFloatValue(p.floatValue);
    case VariableType::Text: return v.SetTextValue(p.textValue);
  }
  return false;
}

// Here the kind of the JSON value picks the setter, not the variable's type; fitting the value to
// the variable is left to the setter. Expects a boolean, a number or a string, because
// get<double>() throws on anything else. The codec's Read at the end keeps other kinds out.
bool SetFromJson(Variable& v, const engine::Json& j) {
  if (j.is_boolean()) return v.SetBooleanValue(j.get<bool>());
  if (j.is_string()) return v.SetTextValue(j.get_ref<const std::string&>());
  const double d = j.get<double>();
  // Whole numbers go through the integer setter even when written with a point: 3.0 becomes 3, 2.5
  // stays a float, and 3000000000 is whole but too large for an int, so it goes as a float too.
  // The range test must come before the cast, since converting an out-of-range double to int is
  // undefined.
  if (d == std::floor(d) && d >= double(std::numeric_limits<int>::min()) && d <= double(std::numeric_limits<int>::max()))
    return v.SetIntegerValue(int(d));
  return v.SetFloatValue(float(d));
}

// Lets true and false be added as 1 and 0. A string would throw here; ActionSetVariable::Run gets
// this far only with a value that isn't one.
double NumberOf(const engine::Json& j) { return j.is_boolean() ? (j.get<bool>() ? 1.0 : 0.0) : j.get<double>(); }

}  // namespace

float ActionSetVariable::Run() {
  Variables& vars = Variables::Current();
  const bool global = scope == VariableScope::Global;
  Variable* v = byPosition ? (global ? vars.GlobalAtPosition(variable) : vars.LocalAtPosition(variable))
                           : (global ? vars.Global(variable) : vars.Local(variable));
  if (!v) return 0.f;  // the lookup wrote the line
  // Set passes the new value to the variable whatever its type. The rest of the method is Add,
  // which works on Integer and Float variables only.
  if (change == VariableChange::Set) {
    if (hasParameter_)
      SetFromParameter(*v, parameter_);
    else
      SetFromJson(*v, value.value);
    return 0.f;
  }
  // With a parameter the authored value isn't used, so a text there must not block the addition.
  const bool numeric = !value.value.is_string() || hasParameter_;
  if (v->type == VariableType::Integer && numeric) {
    const double add = hasParameter_ ? double(parameter_.intValue) : NumberOf(value.value);
    // The fraction is dropped toward zero before adding: 5 plus -1.7 gives 4, and adding 0.9
    // changes nothing. Summing as double keeps the addition from overflowing an int.
    const double sum = double(v->IntegerValue()) + std::trunc(add);
    // Clamping stops at the limits instead of wrapping round: 2147483647 plus 1 stays 2147483647.
    // It also keeps the cast to int within range.
    v->SetIntegerValue(int(std::clamp(sum, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max()))));
  } else if (v->type == VariableType::Float && numeric) {
    const double add = hasParameter_ ? double(parameter_.floatValue) : NumberOf(value.value);
    // Added in double and rounded to float once, at the end.
    v->SetFloatValue(float(double(v->FloatValue()) + add));
  } else {
    Log::Error(fmt::format("{}: {} ({}) cannot be added to.", Where("ActionSetVariable"), v->Describe(),
                           VariableTypeName(v->type)));
  }
  return 0.f;
}

// ------------------------------------------------------- ActionCallOperation

ActionCallOperation::ActionCallOperation() {
  Describe(*this, "Object: Call operation", "Calls an operation of a component by name, with arguments.",
           kCategoryObject);
}

// With no component named, the operation is sent to the object as a message. Otherwise it goes to
// the first component whose type name is exactly the one given, and the search ends there even if
// the object has more of that type.
float ActionCallOperation::Run() {
  engine::SceneObject* o = TargetOrLog("ActionCallOperation");
  if (!o) return 0.f;
  if (component.empty()) {
    if (!o->SendMessage(operation, args))
      Log::Error(fmt::format("{}: no component of '{}' has an operation '{}'.", Where("ActionCallOperation"), o->Path(),
                             operation));
    return 0.f;
  }
  // Asking for the base class yields the components of the object whatever their type, so they can
  // be compared by name at run time.
  for (engine::Component* c : o->GetComponents<engine::Component>()) {
    if (c->TypeName() != component) continue;
    // The context says where the arguments came from, for messages about them. These arguments are
    // used at run time, so the file entry holds the action and its list instead of a file name.
    engine::ReadContext ctx;
    ctx.file = Where("ActionCallOperation");
    ctx.objectPath = o->Path();
    ctx.component = component;
    ctx.field = operation;
    engine::InvokeOperation(*c, c->type(), operation, args, ctx);
    return 0.f;
  }
  Log::Error(fmt::format("{}: '{}' has no component '{}'.", Where("ActionCallOperation"), o->Path(), component));
  return 0.f;
}

// ---------------------------------------------------------------- ActionWait

ActionWait::ActionWait() { Describe(*this, "Engine: Wait", "Waits a number of seconds of game time.", kCategoryEngine); }

// Runs twice for one wait. With seconds at 2, the first call sets isRunning and returns 2; the
// next finds it set, clears it and returns 0. Clearing matters because the same action may be run
// again later.
float ActionWait::Run() {
  // Written as a negated comparison so that NaN also counts as no wait.
  if (isRunning || !(seconds > 0.f)) {
    isRunning = false;
    return 0.f;
  }
  isRunning = true;
  return seconds;
}

// ----------------------------------------------------------- ActionSetActive

ActionSetActive::ActionSetActive() {
  Describe(*this, "Object: Switch on or off", "Switches a scene object on or off.", kCategoryObject);
}

float ActionSetActive::Run() {
  if (engine::SceneObject* o = TargetOrLog("ActionSetActive")) o->SetActive(active);
  return 0.f;
}

// ------------------------------------------------------------- ActionRunList

ActionRunList::ActionRunList() {
  Describe(*this, "Action list: Run",
           "Runs another action list or action-list asset, and optionally waits until it has finished.",
           kCategoryActionList);
}

// Returns true when something was run, which may already be over by then. Both refs are emptied
// first, so at most one of them is set afterwards; ListIsRunning and SkipList build on that.
bool ActionRunList::Start() {
  startedList_.Reset();
  startedAsset_.Reset();
  // Any target field that is set decides for the scene list. If that target can't be found or has
  // no list, the start fails; the asset is not used as a substitute.
  if (!object.empty() || constantID != 0 || parameterID >= 0) {
    engine::SceneObject* o = TargetOrLog("ActionRunList");
    if (!o) return false;
    ActionList* l = o->GetComponent<ActionList>();
    if (!l) {
      Log::Error(fmt::format("{}: '{}' has no action list.", Where("ActionRunList"), o->Path()));
      return false;
    }
    startedList_ = l;
    l->RunWith(parameters);
    return true;
  }
  if (ActionListAsset* a = asset.get()) {
    startedAsset_ = a;
    a->RunWith(parameters);
    return true;
  }
  Log::Error(fmt::format("{}: no list or asset to run.", Where("ActionRunList")));
  return false;
}

// A ref that no longer gives a list counts as finished. Without that, a wait on a list that has
// gone would never end.
bool ActionRunList::ListIsRunning() const {
  if (ActionList* l = startedList_.get()) return l->IsRunning();
  if (ActionListAsset* a = startedAsset_.get()) return a->IsRunning();
  return false;
}

// After a successful start it goes straight on to the running test, so a list that finishes within
// Start costs no extra frame.
float ActionRunList::Run() {
  if (!isRunning) {
    if (!Start() || !waitUntilFinished) return 0.f;
    isRunning = true;
  }
  if (ListIsRunning()) return kRunAgainNextFrame;
  isRunning = false;
  return 0.f;
}

// Does nothing when neither ref is set, so Skip can call it without checking what it found.
void ActionRunList::SkipList() {
  if (ActionList* l = startedList_.get()) l->Skip();
  if (ActionListAsset* a = startedAsset_.get()) a->Skip();
}

void ActionRunList::Skip() {
  if (isRunning) {
    // Waiting for it: what is left of it is skipped too.
    if (ListIsRunning()) SkipList();
    isRunning = false;
    return;
  }
  // Not started yet: a full run would have run it, so it runs skipping.
  startedList_.Reset();
  startedAsset_.Reset();
  // Must choose between scene list and asset by the same condition as Start, or skipping would act
  // on a different list than running does.
  if (!object.empty() || constantID != 0 || parameterID >= 0) {
    engine::SceneObject* o = TargetOrLog("ActionRunList");
    if (ActionList* l = o ? o->GetComponent<ActionList>() : nullptr) startedList_ = l;
  } else {
    startedAsset_ = asset;
  }
  SkipList();
}

// --------------------------------------------------------- ActionChangeScene

ActionChangeScene::ActionChangeScene() {
  Describe(*this, "Scene: Change", "Changes to another scene through the scene changer, by its name.", kCategoryScene);
}

// A refused change ends the action at once. An accepted one is polled each frame until the changer
// is done, and isRunning keeps those later calls from asking for the change again.
float ActionChangeScene::Run() {
  SceneChanger& changer = SceneChanger::Current();
  if (!isRunning) {
    if (!changer.ChangeScene(scene, false, forceReload)) return 0.f;
    isRunning = true;
  }
  if (changer.IsChanging()) return kRunAgainNextFrame;
  isRunning = false;
  return 0.f;
}

// If the change is already under way it is left to go on and just the waiting ends; otherwise it
// is requested here. Neither case waits for the new scene.
void ActionChangeScene::Skip() {
  if (!isRunning) SceneChanger::Current().ChangeScene(scene, false, forceReload);
  isRunning = false;
}

// ----------------------------------------------------------- ActionPlaySound

ActionPlaySound::ActionPlaySound() {
  Describe(*this, "Sound: Play", "Plays a framework sound, optionally fading it in, and can wait until it ends.",
           kCategorySound);
}

float ActionPlaySound::Run() {
  if (isRunning) {
    // The sound is looked up again on each waiting frame through target(), which logs nothing. If
    // the object or its Sound has gone, the wait simply ends.
    const Sound* s = target() ? target()->GetComponent<Sound>() : nullptr;
    if (s && s->IsPlaying()) return kRunAgainNextFrame;
    isRunning = false;
    return 0.f;
  }
  engine::SceneObject* o = TargetOrLog("ActionPlaySound");
  Sound* s = o ? o->GetComponent<Sound>() : nullptr;
  // TargetOrLog has already reported a missing object, so this line is kept for an object that is
  // there but has no Sound. One failure gives one message.
  if (o && !s) Log::Error(fmt::format("{}: '{}' has no Sound.", Where("ActionPlaySound"), o->Path()));
  if (!s) return 0.f;
  if (fadeSeconds > 0.f)
    s->FadeIn(fadeSeconds);
  else
    s->Play();
  // A looping sound never ends: waiting for it would hold the list for good.
  if (!waitUntilFinished || s->loop) return 0.f;
  // No IsPlaying test in the starting call: the sound is first checked on the next frame.
  isRunning = true;
  return kRunAgainNextFrame;
}

void ActionPlaySound::Skip() {
  // The flag is saved before it is cleared. When the list was waiting, the sound has already been
  // started and is left as it is.
  const bool waiting = isRunning;
  isRunning = false;
  if (waiting) return;
  Sound* s = target() ? target()->GetComponent<Sound>() : nullptr;
  // Started without the fade, which would take time that skipping doesn't give it.
  if (s && s->loop) s->Play();
}

// ----------------------------------------------------------- ActionStopSound

ActionStopSound::ActionStopSound() {
  Describe(*this, "Sound: Stop", "Stops a framework sound, at once or with a fade.", kCategorySound);
}

float ActionStopSound::Run() {
  engine::SceneObject* o = TargetOrLog("ActionStopSound");
  Sound* s = o ? o->GetComponent<Sound>() : nullptr;
  if (o && !s) Log::Error(fmt::format("{}: '{}' has no Sound.", Where("ActionStopSound"), o->Path()));
  if (!s) return 0.f;
  if (fadeSeconds > 0.f)
    s->FadeOut(fadeSeconds);
  else
    s->Stop();
  return 0.f;
}

// Stops at once whatever fadeSeconds says, and writes no error when there is no object or no
// Sound.
void ActionStopSound::Skip() {
  if (Sound* s = target() ? target()->GetComponent<Sound>() : nullptr) s->Stop();
}

// -------------------------------------------------------------- ActionSpeech

ActionSpeech::ActionSpeech() {
  Describe(*this, "Dialogue: Say line",
           "A character says a line: its speech audio plays for its length and subtitles show while it lasts.",
           kCategoryDialogue);
}

float ActionSpeech::Run() {
  DialogueState& dialogue = DialogueState::Current();
  if (!isRunning) {
    // The braces fill the request by position, so this order must match the fields it initialises.
    // The number returned is the handle for asking about this line or ending it later.
    speech_ = dialogue.Say({speaker, lineID, text, audio, duration, isBackground});
    // isRunning stays false for a background line, so a later Skip doesn't cut it off.
    if (isBackground) return 0.f;
    isRunning = true;
  }
  if (dialogue.IsSpeaking(speech_)) return kRunAgainNextFrame;
  isRunning = false;
  return 0.f;
}

void ActionSpeech::Skip() {
  // A line being spoken stops; one not begun is never said.
  if (isRunning) DialogueState::Current().EndSpeech(speech_, true);
  isRunning = false;
}

// ----------------------------------------------------------------- ActionLog

ActionLog::ActionLog() { Describe(*this, "Engine: Write to log", "Writes a line to the log.", kCategoryEngine); }

namespace {

// The variable a check or a log token names, or null (one error line).
const Variable* LookUp(VariableScope scope, int variable, bool byPosition) {
  Variables& vars = Variables::Current();
  const bool global = scope == VariableScope::Global;
  if (byPosition) return global ? vars.GlobalAtPosition(variable) : vars.LocalAtPosition(variable);
  return global ? vars.Global(variable) : vars.Local(variable);
}

// Floats go through fmt because it writes the shortest text that reads back the same: 0.1 shows as
// 0.1, where std::to_string would give 0.100000.
std::string ValueText(const Variable& v) {
  switch (v.type) {
    case VariableType::Boolean: return v.BooleanValue() ? "true" : "false";
    case VariableType::Integer: return std::to_string(v.IntegerValue());
    case VariableType::Float: return fmt::format("{}", v.FloatValue());
    case VariableType::Text: return v.TextValue();
  }
  return {};
}

// Replaces {global:ID} and {local:ID} (a variable that is not there by the marker); anything else stays
// as written.
std::string Expand(const std::string& text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    // Traced with "HP {global:3}!" and variable 3 at 7: the braces are at 3 and 12, "HP " is
    // copied, the token "global:3" becomes 7, and the search resumes at 13. The final return adds
    // "!", giving "HP 7!".
    const size_t open = text.find('{', at);
    if (open == std::string::npos) break;
    // Takes the first closing brace, so tokens don't nest: "{a {global:1}" is a single unknown
    // token and is kept whole. With no closing brace the loop ends and the rest is appended as it
    // stands.
    const size_t close = text.find('}', open);
    if (close == std::string::npos) break;
    out += text.substr(at, open - at);
    const std::string token = text.substr(open + 1, close - open - 1);
    const size_t colon = token.find(':');
    const std::string scope = token.substr(0, colon);
    char* end = nullptr;
    // Without a colon, id is -1 and end stays null. The test below must therefore check end before
    // reading through it.
    const long id = colon == std::string::npos ? -1 : std::strtol(token.c_str() + colon + 1, &end, 10);
    // Parsing must have reached the end of the token, so "{global:3x}" is left alone, and so is a
    // negative id. Unknown tokens never reach LookUp, which keeps ordinary braces in a text from
    // causing error lines.
    const bool known = (scope == "global" || scope == "local") && end && *end == '\0' && id >= 0;
    const Variable* v = known ? LookUp(scope == "global" ? VariableScope::Global : VariableScope::Local, int(id), false)
                              : nullptr;
    if (v)
      out += ValueText(*v);
    else if (known)
      out += fmt::format(ActionLog::kMissingMarker, scope, id);
    else
      out += text.substr(open, close - open + 1);
    // Continues behind the token in the source text, so an inserted value is not searched again: a
    // Text variable containing "{global:1}" shows up literally.
    at = close + 1;
  }
  return out + text.substr(at);
}

}  // namespace

float ActionLog::Run() {
  Log::Write(isError ? engine::LogLevel::Error : engine::LogLevel::Info, Expand(text));
  return 0.f;
}

// ------------------------------------------------------------ ActionSaveGame

ActionSaveGame::ActionSaveGame() {
  Describe(*this, "Save: Save the game", "Saves the game into a slot (0: the autosave).", kCategoryScene);
}

float ActionSaveGame::Run() {
  // The slot's name comes from the label if there is one, else from the id: 0 takes the autosave
  // label and 3 gives "Save 3".
  const std::string name = !label.empty() ? label : (id == 0 ? std::string(SaveStore::kAutosaveLabel) : fmt::format("Save {}", id));
  if (!SaveStore::Current().Save(id, name)) Log::Error(fmt::format("Save: Save the game: slot {} was not saved.", id));
  return 0.f;
}

// ------------------------------------------------------- ActionCheckVariable

ActionCheckVariable::ActionCheckVariable() {
  Describe(*this, "Variable: Check", "Compares a variable with a value and runs one of two action lists.",
           kCategoryVariable);
}

// Reduces both sides to one sign, which the four comparisons then read. A missing variable gives
// false for every comparison, NotEqual included, so Run then takes the ifFalse branch.
bool ActionCheckVariable::Holds() const {
  const Variable* v = LookUp(scope, variable, byPosition);
  if (!v) return false;
  const engine::Json& want = value.value;
  int order = 0;  // sign of (variable - value)
  if (v->type == VariableType::Text) {
    const std::string mine = v->TextValue();
    // A value that isn't a string is compared by its JSON text, so 5 matches the text "5".
    // Ordering is by characters, not by number: "10" is less than "9".
    const std::string theirs = want.is_string() ? want.get<std::string>() : want.dump();
    order = mine < theirs ? -1 : (mine > theirs ? 1 : 0);
  } else {
    const double mine = v->type == VariableType::Boolean ? (v->BooleanValue() ? 1.0 : 0.0) : double(v->FloatValue());
    // Booleans count as 1 and 0, and a text compared with a variable that isn't Text counts as 0.
    const double theirs = want.is_boolean() ? (want.get<bool>() ? 1.0 : 0.0) : (want.is_number() ? want.get<double>() : 0.0);
    // An Integer is read as int and widened to double, which holds every int exactly. Through
    // float, 16777217 would turn into 16777216 and compare equal to it.
    const double m = v->type == VariableType::Integer ? double(v->IntegerValue()) : mine;
    order = m < theirs ? -1 : (m > theirs ? 1 : 0);
  }
  switch (comparison) {
    case VariableComparison::Equal: return order == 0;
    case VariableComparison::NotEqual: return order != 0;
    case VariableComparison::Greater: return order > 0;
    case VariableComparison::Less: return order < 0;
  }
  return false;
}

float ActionCheckVariable::Run() {
  const std::string& next = Holds() ? ifTrue : ifFalse;
  // An empty name means there is nothing to do for this outcome, so no error is written. Only a
  // name that finds no list is reported.
  if (!next.empty() && !RunActionListByName(next))
    Log::Error(fmt::format("Variable: Check: no action list named '{}'.", next));
  return 0.f;
}

void ActionCheckVariable::Skip() {
  // The branch a full run would take, skipping through it.
  const std::string& next = Holds() ? ifTrue : ifFalse;
  // The test reads the variable at this moment, so whatever earlier actions set while being
  // skipped decides the branch.
  if (next.empty()) return;
  // An object of that name without an ActionList doesn't end the search; an asset with the same
  // name is still tried.
  if (engine::SceneObject* o = FindSceneObject(next))
    if (auto* list = o->GetComponent<ActionList>()) return list->Skip();
  if (ActionListAsset* asset = ActionListAsset::Find(next)) asset->Skip();
}

// -------------------------------------------------------- ActionSetGameState

ActionSetGameState::ActionSetGameState() {
  Describe(*this, "Engine: Set game state", "Sets the game state: pauses, unpauses, or sets the base state.",
           kCategoryEngine);
}

float ActionSetGameState::Run() {
  StateHandler::Current().SetGameState(state);
  return 0.f;
}

// ---------------------------------------------------------------- ActionMenu

ActionMenu::ActionMenu() {
  Describe(*this, "Menu: Change state", "Turns a menu on or off, optionally with a fade.", kCategoryMenu);
}

float ActionMenu::Run() {
  Menu* m = Menus::Find(menu);
  if (!m) {
    Log::Error(fmt::format("{}: there is no menu '{}'.", Where("ActionMenu"), menu));
    return 0.f;
  }
  if (change == MenuChange::TurnOn)
    m->TurnOn(fadeSeconds);
  else
    m->TurnOff(fadeSeconds);
  return 0.f;
}

// Goes to the same final state as Run but passes no fade time, and ignores an unknown menu
// silently.
void ActionMenu::Skip() {
  if (Menu* m = Menus::Find(menu)) change == MenuChange::TurnOn ? m->TurnOn() : m->TurnOff();
}

// ---------------------------------------------------------------- registration

VQ_ELEMENT(ObjectAction) {
  // The quoted names are the keys used in authored data. Renaming a C++ member is harmless, but
  // changing its string cuts off existing data that uses the old key.
  t.Field("object", &ObjectAction::object);
  t.Field("constantID", &ObjectAction::constantID);
  t.Field("parameterID", &ObjectAction::parameterID);
}

VQ_ELEMENT(ActionSetVariable) {
  t.Field("scope", &ActionSetVariable::scope);
  t.Field("variable", &ActionSetVariable::variable);
  t.Field("byPosition", &ActionSetVariable::byPosition);
  t.Field("value", &ActionSetVariable::value);
  // Listed here separately because this action isn't an ObjectAction: its parameter supplies a
  // value, not a target object.
  t.Field("parameterID", &ActionSetVariable::parameterID);
  t.Field("change", &ActionSetVariable::change);
}

VQ_ELEMENT(ActionCallOperation) {
  // Takes over object, constantID and parameterID from ObjectAction's table, so they are not
  // repeated here.
  t.Inherit<ObjectAction>();
  t.Field("component", &ActionCallOperation::component);
  t.Field("operation", &ActionCallOperation::operation);
  t.Field("args", &ActionCallOperation::args);
}

VQ_ELEMENT(ActionWait) { t.Field("seconds", &ActionWait::seconds); }

VQ_ELEMENT(ActionSetActive) {
  t.Inherit<ObjectAction>();
  t.Field("active", &ActionSetActive::active);
}

VQ_ELEMENT(ActionRunList) {
  t.Inherit<ObjectAction>();
  t.Field("asset", &ActionRunList::asset);
  t.Field("parameters", &ActionRunList::parameters);
  t.Field("waitUntilFinished", &ActionRunList::waitUntilFinished);
}

VQ_ELEMENT(ActionChangeScene) {
  t.Field("scene", &ActionChangeScene::scene);
  t.Field("forceReload", &ActionChangeScene::forceReload);
}

VQ_ELEMENT(ActionPlaySound) {
  t.Inherit<ObjectAction>();
  t.Field("fadeSeconds", &ActionPlaySound::fadeSeconds);
  t.Field("waitUntilFinished", &ActionPlaySound::waitUntilFinished);
}

VQ_ELEMENT(ActionStopSound) {
  t.Inherit<ObjectAction>();
  t.Field("fadeSeconds", &ActionStopSound::fadeSeconds);
}

VQ_ELEMENT(ActionSpeech) {
  t.Field("speaker", &ActionSpeech::speaker);
  t.Field("lineID", &ActionSpeech::lineID);
  t.Field("text", &ActionSpeech::text);
  t.Field("audio", &ActionSpeech::audio);
  t.Field("duration", &ActionSpeech::duration);
  t.Field("isBackground", &ActionSpeech::isBackground);
}

VQ_ELEMENT(ActionSaveGame) {
  t.Field("id", &ActionSaveGame::id);
  t.Field("label", &ActionSaveGame::label);
}

VQ_ELEMENT(ActionCheckVariable) {
  t.Field("scope", &ActionCheckVariable::scope);
  t.Field("variable", &ActionCheckVariable::variable);
  t.Field("byPosition", &ActionCheckVariable::byPosition);
  t.Field("comparison", &ActionCheckVariable::comparison);
  t.Field("value", &ActionCheckVariable::value);
  t.Field("ifTrue", &ActionCheckVariable::ifTrue);
  t.Field("ifFalse", &ActionCheckVariable::ifFalse);
}

VQ_ELEMENT(ActionLog) {
  t.Field("text", &ActionLog::text);
  t.Field("isError", &ActionLog::isError);
}

VQ_ELEMENT(ActionSetGameState) { t.Field("state", &ActionSetGameState::state); }

VQ_ELEMENT(ActionMenu) {
  t.Field("menu", &ActionMenu::menu);
  t.Field("change", &ActionMenu::change);
  t.Field("fadeSeconds", &ActionMenu::fadeSeconds);
}

}  // namespace framework

// Both checks come before the assignment, so a refused value leaves v as it was. They also
// guarantee the kinds that SetFromJson and NumberOf can handle.
bool engine::Codec<framework::VariableValue>::Read(const Json& j, framework::VariableValue& v, const ReadContext& c) {
  if (!j.is_boolean() && !j.is_number() && !j.is_string()) {
    c.Fail("expected true, false, a number or a text, got " + JsonTypeName(j));
    return false;
  }
  if (j.is_number() && !std::isfinite(j.get<double>())) {
    c.Fail("expected a finite number");
    return false;
  }
  // The JSON is stored unconverted, so true, 1 and "1" remain different until the action runs, and
  // Write gives back what was read.
  v.value = j;
  return true;
}
