#pragma once
// Action lists: authored steps that run one after another as a timed sequence.
//
//   ActionList       a component on a scene object; its run is tied to that
//                    object (it stops when the object is deactivated or destroyed)
//   Cutscene         an ActionList that blocks by default
//   ActionListAsset  a shared list from a game or scene file's "assets"; its
//                    run is free (it survives scene changes)
//
// A run calls each action's AssignValues (with the parameters the list was
// started with), then Run(); a return of t > 0 calls Run() again after t
// seconds of game time, 0 moves on at once (action.h). A blocking list holds
// the Cutscene game state while it runs. Running a list that runs already
// stops the old run and starts again from the beginning. docs/framework.md
// has the file format.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/asset.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/sequence.h"
#include "platform/framework/action.h"

VQ_RECORD(framework::ActionParameter);

namespace framework {

// Return this from Run() to be called again in the next frame (any wait
// shorter than a frame does the same; it works at time scale 0 too).
inline constexpr float kRunAgainNextFrame = 1e-6f;

// The built-in categories (custom actions use kCategoryCustom, 19).
inline constexpr int kCategoryActionList = 0;
inline constexpr int kCategoryDialogue = 1;
inline constexpr int kCategoryEngine = 2;
inline constexpr int kCategoryObject = 3;
inline constexpr int kCategoryScene = 4;
inline constexpr int kCategorySound = 5;
inline constexpr int kCategoryVariable = 6;
inline constexpr int kCategoryMenu = 7;

namespace detail {

// The state of a list's current run, shared by scene lists and assets.
struct ListRun {
  engine::SequenceHandle handle;
  std::vector<ActionParameter> parameters;  // what the run was started with
  int index = -1;           // the action running now; -1 when not running
  uint64_t generation = 0;  // moves on at every start and stop
};

}  // namespace detail

class ActionList : public engine::Component {
 public:
  // authored
  std::vector<engine::Owned<Action>> actions;
  std::vector<ActionParameter> parameters;  // values a plain Run() starts with
  bool blocking = false;    // the game state is Cutscene while it runs
  bool runOnStart = false;  // runs at its first tick

  // Runs from `index` (0: the first action) with the authored parameters.
  void Run();
  void RunFrom(int index);
  // Runs with `values` in place of the authored parameters of the same id
  // (the others keep their authored value).
  void RunWith(const std::vector<ActionParameter>& values, int index = 0);
  // Running: every action not yet finished gets Skip(), then the run ends.
  // Not running: the whole list runs skipping (every action's Skip, at once).
  void Skip();
  void Stop();
  bool IsRunning() const;
  int CurrentIndex() const { return run_.index; }  // -1 when not running
  std::string Describe() const;                    // "action list 'Path'"

  void OnFirstTick() override;
  void OnDestroy() override;

 private:
  friend struct ListSource;
  detail::ListRun run_;
};

class Cutscene : public ActionList {
 public:
  Cutscene() { blocking = true; }
};

class ActionListAsset : public engine::Asset {
 public:
  // authored
  std::vector<engine::Owned<Action>> actions;
  std::vector<ActionParameter> parameters;
  bool blocking = false;

  void Run();
  void RunFrom(int index);
  void RunWith(const std::vector<ActionParameter>& values, int index = 0);
  void Skip();
  void Stop();
  bool IsRunning() const;
  int CurrentIndex() const { return run_.index; }
  std::string Describe() const;  // "action list asset 'Name'"

  static ActionListAsset* Find(std::string_view name);  // null when there is none

 private:
  friend struct ListSource;
  detail::ListRun run_;
};

// The list whose action is being called right now (during AssignValues,
// Run and Skip); both null outside. Lets an action of an asset know its list.
struct RunningList {
  ActionList* list = nullptr;
  ActionListAsset* asset = nullptr;
  int index = -1;  // the action's place in the list
  std::string Describe() const;  // "action list 'Path'", "action list asset 'Name'" or "no action list"
};
RunningList CurrentRunningList();

// Runs a scene list by its object's name or path (active objects; the
// first ActionList or Cutscene on it), else an asset by name. False when
// neither exists (the runner's `run NAME`).
bool RunActionListByName(std::string_view name);
// Skips every running blocking list (the cutscene skip button).
void SkipBlockingLists();

}  // namespace framework
