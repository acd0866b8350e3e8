/*
 * Plays action lists as coroutines on the engine's scheduler and can finish them at once by
 * skipping. StartRun ends an earlier run, announces the new one and hands RunActions to the
 * scheduler; SkipRun instead works through the remaining actions inside the call. Both work for
 * scene lists and assets through ListSource. Actions and listeners can stop, restart or destroy
 * the list they belong to, so code that regains control compares its own generation with the
 * list's before going on.
 */
#include "platform/framework/action_list.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/framework/game_state.h"

namespace framework {

// Where a run reads its list from. Held by id, so a run whose list has gone
// away finds nothing and ends instead of touching freed memory.
struct ListSource {
  engine::Ref<ActionList> list;
  engine::Ref<ActionListAsset> asset;

  detail::ListRun* Run() const {
    if (ActionList* l = list.get()) return &l->run_;
    if (ActionListAsset* a = asset.get()) return &a->run_;
    return nullptr;
  }
  // A run started at generation 5 stops being current once a stop or restart moves the list to 6.
  // A list that is gone is never current.
  bool IsCurrent(uint64_t generation) const {
    const detail::ListRun* r = Run();
    return r && r->generation == generation;
  }
};

namespace {

using engine::Log;
using engine::Owned;

RunningList gRunning;

// Lists that start or skip each other at once (a list that runs itself
// first thing) would recurse without end; past this depth they are refused.
constexpr int kMaxNesting = 32;
// Counts StartRun and SkipRun calls now on the stack, not lists in progress, so it falls again as
// those calls return.
int gNesting = 0;

class NestingScope {
 public:
  NestingScope() { ++gNesting; }
  ~NestingScope() { --gNesting; }
  NestingScope(const NestingScope&) = delete;
  NestingScope& operator=(const NestingScope&) = delete;
  // Must be asked before the caller creates its own NestingScope: at 31 the call passes and raises
  // the count to 32, at 32 it is refused.
  static bool TooDeep(const std::string& description) {
    if (gNesting < kMaxNesting) return false;
    Log::Error(fmt::format("{}: action lists start each other more than {} deep; not run.", description, kMaxNesting));
    return true;
  }
};

// Marks the list and action being called, for CurrentRunningList().
class CallScope {
 public:
  // Saving the previous value lets an action start or skip another list: when the inner call
  // returns, CurrentRunningList names the outer list again.
  CallScope(const ListSource& source, int index) : saved_(gRunning) {
    gRunning = {source.list.get(), source.asset.get(), index};
  }
  ~CallScope() { gRunning = saved_; }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

 private:
  RunningList saved_;
};

// Ends a run however it ends: done, stopped, or its object deactivated.
struct RunGuard {
  ListSource source;
  uint64_t generation = 0;
  bool blocking = false;

  // The guard lives in the coroutine frame, so this runs on a normal end, on co_return and when a
  // suspended frame is destroyed. The generation check keeps an old run from clearing the index
  // and handle of the run that replaced it.
  ~RunGuard() {
    if (detail::ListRun* r = source.Run(); r && r->generation == generation) {
      r->index = -1;
      r->handle = {};
    }
    // Done even when the generation has moved on, because this run's BeginBlocking needs its own
    // EndBlocking whatever the list does next.
    if (!blocking) return;
    if (engine::Engine* e = engine::Engine::TryCurrent())
      if (StateHandler* state = e->FindService<StateHandler>()) state->EndBlocking();
  }
};

float CallRun(const ListSource& source, int index, Action& action) {
  CallScope scope(source, index);
  return action.Run();
}

void Begin(const ListSource& source, int index, Action& action, const std::vector<ActionParameter>& parameters) {
  CallScope scope(source, index);
  action.list = source.list.get();
  // An action left halfway by a stopped run may still have this set; clearing it makes the action
  // start from its first step.
  action.isRunning = false;
  action.AssignValues(parameters);
}

// Arguments are taken by value because the coroutine outlives the call that made it, and
// references would dangle after the first wait. The copied vector also means that edits to the
// list's own actions don't disturb this loop.
engine::Sequence RunActions(ListSource source, std::vector<Owned<Action>> actions,
                            std::vector<ActionParameter> parameters, int start, uint64_t generation, bool blocking) {
  RunGuard guard{source, generation, blocking};
  for (size_t i = size_t(start); i < actions.size(); ++i) {
    Action* action = actions[i].get();
    if (!action) continue;
    // Checked before source.Run() is dereferenced below, since that returns null once the list is
    // gone.
    if (!source.IsCurrent(generation)) co_return;
    source.Run()->index = int(i);
    Begin(source, int(i), *action, parameters);
    // AssignValues is the action's own code and may have stopped or restarted the list.
    if (!source.IsCurrent(generation)) co_return;
    float wait = CallRun(source, int(i), *action);
    // NaN and anything not above 0 count as done.
    while (wait > 0.f) {
      // Checked on both sides of the wait: Run may have ended this run before it suspends, and
      // anything may have done so during the wait. An action returning 0.5 and then 0 is called
      // twice, half a second apart.
      if (!source.IsCurrent(generation)) co_return;
      co_await engine::WaitSeconds(wait);
      if (!source.IsCurrent(generation)) co_return;
      wait = CallRun(source, int(i), *action);
    }
    action->list = nullptr;
  }
}

// Replaces whole records by id and appends unknown ids. Authored ids 1 and 2 merged with values
// for 2 and 3 give the authored 1, the passed 2 and the passed 3. If `values` repeats an id, the
// last one wins.
std::vector<ActionParameter> Merge(std::vector<ActionParameter> authored, const std::vector<ActionParameter>& values) {
  for (const ActionParameter& v : values) {
    auto it = std::find_if(authored.begin(), authored.end(), [&](const ActionParameter& p) { return p.id == v.id; });
    if (it != authored.end())
      *it = v;
    else
      authored.push_back(v);
  }
  return authored;
}

void StopRun(detail::ListRun& run) {
  engine::Engine* e = engine::Engine::TryCurrent();
  // The generation moves and the handle is cleared before the scheduler is told to stop. A
  // RunGuard destroyed by that stop then finds itself outdated and leaves the run state alone, and
  // a run stopped from inside its own action ends at its next IsCurrent check.
  ++run.generation;
  run.index = -1;
  const engine::SequenceHandle handle = run.handle;
  run.handle = {};
  if (e && handle) e->scheduler().Stop(handle);
}

bool IsRunning(const detail::ListRun& run) {
  engine::Engine* e = engine::Engine::TryCurrent();
  // The scheduler has the last word, because a stored handle can belong to a sequence that has
  // already finished.
  return e && run.handle && e->scheduler().IsRunning(run.handle);
}

struct StartArgs {
  std::string description;
  // A reference to the list's own vector, valid only during StartRun; RunActions takes the copy
  // that lasts.
  const std::vector<Owned<Action>>& actions;
  std::vector<ActionParameter> parameters;
  int index = 0;
  bool blocking = false;
  engine::SceneObject* tiedTo = nullptr;  // null: a free run
};

void StartRun(const ListSource& source, const StartArgs& a) {
  detail::ListRun* run = source.Run();
  if (!run || NestingScope::TooDeep(a.description)) return;
  const NestingScope nesting;
  // Comes before the index and activity checks, so a refused start still ends the earlier run.
  if (IsRunning(*run)) StopRun(*run);
  // Index 0 is accepted even for an empty list, which then ends without running anything. With
  // three actions, 2 is the last valid start and 3 is refused.
  if (a.index < 0 || (a.index > 0 && size_t(a.index) >= a.actions.size())) {
    Log::Error(fmt::format("{}: there is no action {} to start from.", a.description, a.index));
    return;
  }
  if (a.tiedTo && !a.tiedTo->activeInHierarchy()) {
    Log::Error(fmt::format("{}: cannot run while its object is inactive.", a.description));
    return;
  }
  engine::Engine& engine = engine::Engine::Current();
  const uint64_t generation = ++run->generation;
  run->parameters = a.parameters;
  run->index = a.index;
  // The state is Cutscene before anyone hears that the list began.
  if (a.blocking) engine.Service<StateHandler>().BeginBlocking();
  engine.Service<Events>().actionListStarted.Raise(source.list.get(), source.asset.get(), a.index, false);
  if (!source.IsCurrent(generation)) {  // a listener stopped or restarted it
    // No RunGuard exists yet at this point, so the blocking begun above has to be ended by hand.
    if (a.blocking) engine.Service<StateHandler>().EndBlocking();
    return;
  }
  engine::Sequence sequence = RunActions(source, a.actions, a.parameters, a.index, generation, a.blocking);
  engine::Scheduler& scheduler = engine.scheduler();
  const engine::SequenceHandle handle =
      a.tiedTo ? scheduler.StartTied(std::move(sequence), a.tiedTo->id()) : scheduler.StartFree(std::move(sequence));
  // The source is looked up again because the list may have been restarted or destroyed meanwhile;
  // storing this handle then would overwrite that of a newer run.
  if (detail::ListRun* r = source.Run(); r && r->generation == generation) r->handle = handle;
}

// Runs entirely inside the call, without waits. For a list at index 2 of five actions, a skip from
// outside covers 2, 3 and 4, and action 2 keeps its progress. From inside action 2 it covers 3 and
// 4, both prepared by Begin.
void SkipRun(const ListSource& source, const std::vector<Owned<Action>>& actions,
             const std::vector<ActionParameter>& authored, bool blocking, const std::string& description) {
  detail::ListRun* run = source.Run();
  if (!run || NestingScope::TooDeep(description)) return;
  const NestingScope nesting;
  engine::Engine& engine = engine::Engine::Current();
  size_t from = 0;
  bool firstBegun = false;  // the first action to skip has had AssignValues already
  std::vector<ActionParameter> parameters = authored;
  // Held through the skip, so the actions' Skip sees the same state a full run would.
  if (blocking) engine.Service<StateHandler>().BeginBlocking();
  if (IsRunning(*run)) {
    // The running list may have been started through RunWith, so its own parameters replace the
    // authored ones.
    parameters = run->parameters;
    from = size_t(std::max(run->index, 0));
    firstBegun = true;
    // Skipped from inside one of its own actions: the ones after it.
    if (engine.scheduler().CurrentSequence() == run->handle) {
      ++from;
      firstBegun = false;
    }
    StopRun(*run);
  } else {
    // A skip of an idle list takes a generation of its own, so that a start made by one of the
    // skipped actions is noticed and ends the loop.
    ++run->generation;
    engine.Service<Events>().actionListStarted.Raise(source.list.get(), source.asset.get(), 0, true);
  }
  // Read after the stop or the event, both of which can change it. The 0 for a vanished list is
  // harmless, as IsCurrent fails without a list.
  const uint64_t generation = source.Run() ? source.Run()->generation : 0;
  const std::vector<Owned<Action>> kept = actions;  // the list may change while its actions skip
  for (size_t i = from; i < kept.size(); ++i) {
    if (!source.IsCurrent(generation)) break;  // restarted or gone
    Action* action = kept[i].get();
    if (!action) continue;
    // Left out only for an action caught in mid-run: Begin would clear isRunning and lose the
    // progress its Skip may rely on.
    if (i != from || !firstBegun) Begin(source, int(i), *action, parameters);
    CallScope scope(source, int(i));
    action->Skip();
    // The default Skip calls Run once, which can leave this set if the action wanted to wait.
    action->isRunning = false;
    action->list = nullptr;
  }
  // Leaving the loop early also arrives here, keeping the state handler's begin and end calls
  // paired.
  if (blocking) engine.Service<StateHandler>().EndBlocking();
}

}  // namespace

// ----------------------------------------------------------------- ActionList

void ActionList::Run() { RunWith({}, 0); }
void ActionList::RunFrom(int index) { RunWith({}, index); }
void ActionList::RunWith(const std::vector<ActionParameter>& values, int index) {
  // Passing the owning object ties the run to it and makes StartRun refuse while that object is
  // inactive.
  StartRun({this, nullptr}, {Describe(), actions, Merge(parameters, values), index, blocking, &object()});
}
void ActionList::Skip() { SkipRun({this, nullptr}, actions, parameters, blocking, Describe()); }
void ActionList::Stop() {
  if (framework::IsRunning(run_)) StopRun(run_);
}
bool ActionList::IsRunning() const { return framework::IsRunning(run_); }
std::string ActionList::Describe() const { return fmt::format("{} '{}'", TypeName(), object().Path()); }

void ActionList::OnFirstTick() {
  if (runOnStart) Run();
}
void ActionList::OnDestroy() { Stop(); }

// ------------------------------------------------------------ ActionListAsset

void ActionListAsset::Run() { RunWith({}, 0); }
void ActionListAsset::RunFrom(int index) { RunWith({}, index); }
void ActionListAsset::RunWith(const std::vector<ActionParameter>& values, int index) {
  // The null object makes this a free run, with no activity check.
  StartRun({nullptr, this}, {Describe(), actions, Merge(parameters, values), index, blocking, nullptr});
}
void ActionListAsset::Skip() { SkipRun({nullptr, this}, actions, parameters, blocking, Describe()); }
void ActionListAsset::Stop() {
  if (framework::IsRunning(run_)) StopRun(run_);
}
bool ActionListAsset::IsRunning() const { return framework::IsRunning(run_); }
std::string ActionListAsset::Describe() const { return fmt::format("ActionListAsset '{}'", name); }

ActionListAsset* ActionListAsset::Find(std::string_view name) {
  engine::Engine* e = engine::Engine::TryCurrent();
  return e ? e->FindAsset<ActionListAsset>(name) : nullptr;
}

// -------------------------------------------------------------------- helpers

std::string RunningList::Describe() const {
  if (list) return list->Describe();
  if (asset) return asset->Describe();
  return "no action list";
}

// Returns a copy whose pointers own nothing; use them during the action call rather than storing
// them.
RunningList CurrentRunningList() { return gRunning; }

bool RunActionListByName(std::string_view name) {
  engine::Engine& e = engine::Engine::Current();
  if (engine::SceneObject* o = e.Find(name))
    if (ActionList* list = o->GetComponent<ActionList>()) {
      // True reports that a list was found, not that it started: StartRun can still refuse it.
      list->Run();
      return true;
    }
  if (ActionListAsset* asset = e.FindAsset<ActionListAsset>(name)) {
    asset->Run();
    return true;
  }
  // An object that has no ActionList doesn't end the search; the asset of that name is tried
  // first.
  return false;
}

void SkipBlockingLists() {
  engine::Engine& e = engine::Engine::Current();
  // Collected before skipping, since Skip runs action code that may create or destroy lists during
  // the iteration. Refs turn null for those destroyed.
  std::vector<engine::Ref<ActionList>> lists;
  for (ActionList* l : e.FindComponents<ActionList>())
    if (l->blocking && l->IsRunning()) lists.emplace_back(l);
  std::vector<engine::Ref<ActionListAsset>> assets;
  for (const auto& [name, asset] : e.assets())
    if (auto* a = dynamic_cast<ActionListAsset*>(asset.get()); a && a->blocking && a->IsRunning()) assets.emplace_back(a);
  // A list skipped earlier may have ended the others already.
  for (const auto& l : lists)
    if (l && l->IsRunning()) l->Skip();
  for (const auto& a : assets)
    if (a && a->IsRunning()) a->Skip();
}

// ---------------------------------------------------------------- registration

VQ_COMPONENT(ActionList) {
  t.Field("actions", &ActionList::actions);
  t.Field("parameters", &ActionList::parameters);
  t.Field("blocking", &ActionList::blocking);
  t.Field("runOnStart", &ActionList::runOnStart);
  t.Operation("Run", &ActionList::Run);
  t.Operation("RunFrom", &ActionList::RunFrom);
  t.Operation("Skip", &ActionList::Skip);
  t.Operation("Stop", &ActionList::Stop);
}

// Only the fields and operations are inherited here; the blocking default comes from Cutscene's
// constructor.
VQ_COMPONENT(Cutscene) { t.Inherit<ActionList>(); }

VQ_ASSET(ActionListAsset) {
  t.Field("actions", &ActionListAsset::actions);
  t.Field("parameters", &ActionListAsset::parameters);
  t.Field("blocking", &ActionListAsset::blocking);
  t.Operation("Run", &ActionListAsset::Run);
  t.Operation("RunFrom", &ActionListAsset::RunFrom);
  t.Operation("Skip", &ActionListAsset::Skip);
  t.Operation("Stop", &ActionListAsset::Stop);
}

}  // namespace framework

// Stands outside the namespace like its VQ_RECORD declaration in the header, hence the qualified
// names.
VQ_RECORD_FIELDS(framework::ActionParameter) {
  r.Field("id", &framework::ActionParameter::id);
  r.Field("label", &framework::ActionParameter::label);
  r.Field("object", &framework::ActionParameter::object);
  r.Field("intValue", &framework::ActionParameter::intValue);
  r.Field("floatValue", &framework::ActionParameter::floatValue);
  r.Field("textValue", &framework::ActionParameter::textValue);
}
