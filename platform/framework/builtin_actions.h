#pragma once
// The framework's built-in actions. Each is an authored element
// {"type": "ActionWait", "fields": {"seconds": 2}} in a list's "actions";
// docs/framework.md lists their fields with examples.
//
// Actions that work on a scene object find it when the list assigns its
// values (just before the action first runs), in this order: the list
// parameter `parameterID` (its object), the object carrying ConstantID
// `constantID`, then the object path `object` (active objects first, then
// inactive ones by full path or name). Object paths are looked up at run
// time, so assets can name scene objects too.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/audio/audio.h"
#include "platform/engine/core/authored.h"
#include "platform/framework/action.h"
#include "platform/framework/action_list.h"
#include "platform/framework/game_state.h"

namespace framework {

// A scene object by path: an active one (Engine::Find), else any by full
// path, else any by name. Null when none.
engine::SceneObject* FindSceneObject(std::string_view path);

// The base of actions aimed at one scene object.
class ObjectAction : public Action {
 public:
  // authored
  std::string object;    // object path
  int constantID = 0;    // 0: none
  int parameterID = -1;  // -1: none

  void AssignValues(const std::vector<ActionParameter>& parameters) override;
  engine::SceneObject* target() const { return target_.get(); }

 protected:
  // The target, or null after one error line naming the action and what it looked for.
  engine::SceneObject* TargetOrLog(std::string_view actionName) const;

 private:
  engine::Ref<engine::SceneObject> target_;
};

enum class VariableScope { Global, Local };
enum class VariableChange { Set, Add };

// A variable value as authored: true/false, a number or a text.
struct VariableValue {
  engine::Json value = false;
};

class ActionSetVariable : public Action {
 public:
  VariableScope scope = VariableScope::Global;
  int variable = 0;         // the id, or with byPosition the 0-based position in the list
  bool byPosition = false;
  VariableValue value;      // written with the setter of its kind (the variables convert or refuse)
  int parameterID = -1;     // when the list has this parameter, its value is used instead
  VariableChange change = VariableChange::Set;  // Add: adds to an int or float variable

  ActionSetVariable();
  void AssignValues(const std::vector<ActionParameter>& parameters) override;
  float Run() override;
  void Skip() override { Run(); }

 private:
  bool hasParameter_ = false;
  ActionParameter parameter_;
};

// Calls an operation by name: of the component of type `component` on the
// object, or (component empty) of every component that has it.
class ActionCallOperation : public ObjectAction {
 public:
  std::string component;
  std::string operation;
  std::vector<engine::Json> args;  // typed JSON values

  ActionCallOperation();
  float Run() override;
  void Skip() override { Run(); }
};

class ActionWait : public Action {
 public:
  float seconds = 1.f;  // game time; 0 or less: no wait

  ActionWait();
  float Run() override;
  void Skip() override { isRunning = false; }
};

class ActionSetActive : public ObjectAction {
 public:
  bool active = true;

  ActionSetActive();
  float Run() override;
  void Skip() override { Run(); }
};

// Runs the scene list on the target object (its first ActionList or
// Cutscene), else `asset`.
class ActionRunList : public ObjectAction {
 public:
  engine::Ref<ActionListAsset> asset;
  std::vector<ActionParameter> parameters;  // handed to the list, over its own
  bool waitUntilFinished = false;

  ActionRunList();
  float Run() override;
  // Skips the list it waits for; one not started yet runs skipping.
  void Skip() override;

 private:
  bool Start();
  bool ListIsRunning() const;
  void SkipList();
  engine::Ref<ActionList> startedList_;
  engine::Ref<ActionListAsset> startedAsset_;
};

// Through the scene changer; with a wait until the new scene has loaded, so
// the rest of an asset's list runs there.
class ActionChangeScene : public Action {
 public:
  std::string scene;
  bool forceReload = false;  // also when it is the scene already shown

  ActionChangeScene();
  float Run() override;
  void Skip() override;
};

// Plays the framework Sound on the target object.
class ActionPlaySound : public ObjectAction {
 public:
  float fadeSeconds = 0.f;  // above 0: fades in over this many real seconds
  bool waitUntilFinished = false;

  ActionPlaySound();
  float Run() override;
  // A looping sound is started (a full run leaves it playing); a one-shot is not.
  void Skip() override;
};

class ActionStopSound : public ObjectAction {
 public:
  float fadeSeconds = 0.f;  // above 0: fades out over this many real seconds

  ActionStopSound();
  float Run() override;
  void Skip() override;
};

// A line said by a speaker: the text (or speech line `lineID` in the current
// language, `text` as the fall-back), speech audio that plays for its
// length, subtitles while it lasts. The list waits for it unless it is in the
// background.
class ActionSpeech : public Action {
 public:
  std::string speaker;  // the speaking object's path or name; empty: a narrator
  int lineID = -1;      // a speech line of the game file; -1: just `text`
  std::string text;
  engine::Ref<engine::AudioClip> audio;  // empty: the line's own audio, if any
  float duration = 0.f;  // game seconds; 0: the audio's length, else from the text
  bool isBackground = false;

  ActionSpeech();
  float Run() override;
  void Skip() override;

 private:
  int speech_ = 0;  // the dialogue's number for the line it said
};

// Tests a variable against a value and runs one of two lists by name (a scene
// list's object, else an asset); the rest of this list goes on at once.
enum class VariableComparison { Equal, NotEqual, Greater, Less };

class ActionCheckVariable : public Action {
 public:
  VariableScope scope = VariableScope::Global;
  int variable = 0;         // the id, or with byPosition the 0-based position
  bool byPosition = false;
  VariableComparison comparison = VariableComparison::Equal;
  VariableValue value;      // compared as the variable's kind
  std::string ifTrue;       // list to run when the test holds; empty: none
  std::string ifFalse;      // list to run otherwise; empty: none

  ActionCheckVariable();
  float Run() override;
  void Skip() override;
  // The test alone (false, with an error line, for a missing variable).
  bool Holds() const;
};

// Saves the game into slot `id` (0: the autosave) through the save system.
class ActionSaveGame : public Action {
 public:
  int id = 0;
  std::string label;  // empty: "Autosave" for id 0, else "Save <id>"

  ActionSaveGame();
  float Run() override;
  void Skip() override { Run(); }
};

// Writes a line to the log. "{global:ID}" and "{local:ID}" in the text are
// replaced by that variable's value, so lists can report what happened; a
// variable the game or scene does not have shows as "[no global ID]" or
// "[no local ID]" (and the lookup writes its own error line).
class ActionLog : public Action {
 public:
  static constexpr const char* kMissingMarker = "[no {} {}]";  // scope, id

  std::string text;
  bool isError = false;

  ActionLog();
  float Run() override;
  void Skip() override { Run(); }
};

class ActionSetGameState : public Action {
 public:
  GameState state = GameState::Normal;

  ActionSetGameState();
  float Run() override;
  void Skip() override { Run(); }
};

enum class MenuChange { TurnOn, TurnOff };

class ActionMenu : public Action {
 public:
  std::string menu;  // the menu's name
  MenuChange change = MenuChange::TurnOn;
  float fadeSeconds = 0.f;  // real seconds

  ActionMenu();
  float Run() override;
  void Skip() override;
};

}  // namespace framework

VQ_ENUM(framework::VariableScope, Global, Local);
VQ_ENUM(framework::VariableChange, Set, Add);
VQ_ENUM(framework::GameState, Normal, Cutscene, DialogOptions, Paused);
VQ_ENUM(framework::MenuChange, TurnOn, TurnOff);
VQ_ENUM(framework::VariableComparison, Equal, NotEqual, Greater, Less);

template <>
struct engine::Codec<framework::VariableValue> {
  static bool Read(const Json& j, framework::VariableValue& v, const ReadContext& c);
  static Json Write(const framework::VariableValue& v, const WriteContext&) { return v.value; }
};
