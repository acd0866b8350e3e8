/*
 * Runs the state machines of an Animator: a controller layer has at most one current state, whose
 * normalised time moves on in the late tick. Bind copies the controller's parameters into values_
 * and builds one LayerRun per layer; playing a state or writing a parameter goes through it first,
 * so a newly assigned controller takes effect there. Advance steps the time, fires animation
 * events, runs update behaviours and then takes at most one transition. Events and behaviours can
 * call back into the Animator, so a Mark taken beforehand shows whether to carry on. The rest
 * checks controller data and converts it from and to JSON.
 */
#include "platform/engine/animation/animator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <span>

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/run_record.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/time.h"

namespace engine {

namespace {

constexpr int kMaxNesting = 16;          // state changes started from behaviours inside one another
constexpr int kMaxEventsPerFrame = 256;  // per layer: a very short looping clip cannot flood one frame

const char* ParameterTypeName(AnimatorParameterType t) { return EnumNames<AnimatorParameterType>::Names()[size_t(t)].c_str(); }
const char* ModeName(AnimatorConditionMode m) { return EnumNames<AnimatorConditionMode>::Names()[size_t(m)].c_str(); }

// Used twice: to report bad conditions in a controller, and by ConditionsHold, where a misfit
// makes the condition fail. Floats have no equality test. A trigger may also be tested with
// IfTrue, and a transition that does so still uses the trigger up.
bool ModeFits(AnimatorConditionMode mode, AnimatorParameterType type) {
  using M = AnimatorConditionMode;
  switch (type) {
    case AnimatorParameterType::Float: return mode == M::Greater || mode == M::Less;
    case AnimatorParameterType::Int: return mode == M::Greater || mode == M::Less || mode == M::Equals || mode == M::NotEqual;
    case AnimatorParameterType::Bool: return mode == M::IfTrue || mode == M::IfFalse;
    case AnimatorParameterType::Trigger: return mode == M::Trigger || mode == M::IfTrue;
  }
  return false;
}

// Both kinds keep their value in Value::b, which lets Check accept one where the other is asked
// for.
bool IsBoolLike(AnimatorParameterType t) { return t == AnimatorParameterType::Bool || t == AnimatorParameterType::Trigger; }

// Where a problem is, relative to the layer list ("/0/states/1/length"), and what it is.
using Report = std::function<void(const std::string& where, const std::string& what)>;

void CheckTransitions(const AnimatorLayer& layer, const std::vector<AnimatorTransition>& list, bool anyState,
                      const std::string& at, const Report& report) {
  for (size_t t = 0; t < list.size(); ++t) {
    const AnimatorTransition& tr = list[t];
    const std::string here = fmt::format("{}/{}", at, t);
    if (layer.FindState(tr.to) < 0) report(here + "/to", fmt::format("no state '{}' in this layer", tr.to));
    if (anyState && tr.hasExitTime) report(here + "/hasExitTime", "an any-state transition cannot wait for an exit time");
    // TakeTransition skips such a transition in a state's own list, so there it would have no
    // effect.
    if (tr.conditions.empty() && !tr.hasExitTime) report(here, "a transition needs a condition or an exit time");
    // Written as a negated comparison so that NaN is reported too.
    if (tr.hasExitTime && !(tr.exitTime >= 0.f)) report(here + "/exitTime", "the exit time must be 0 or more");
  }
}

// Holds the checks that need nothing but the layers, so the layer codec can run them while
// reading. Conditions and speed parameters also need the parameter list and are checked in
// AnimatorController::Problems.
void CheckLayers(const std::vector<AnimatorLayer>& layers, const Report& report) {
  for (size_t l = 0; l < layers.size(); ++l) {
    const AnimatorLayer& layer = layers[l];
    const std::string at = fmt::format("/{}", l);
    std::set<std::string, std::less<>> names;
    for (size_t s = 0; s < layer.states.size(); ++s) {
      const AnimatorState& st = layer.states[s];
      const std::string here = fmt::format("{}/states/{}", at, s);
      if (st.name.empty()) report(here + "/name", "a state needs a name");
      // FindState returns the first match, so a second state of the same name could not be reached
      // by name.
      if (!names.insert(st.name).second) report(here + "/name", fmt::format("two states are named '{}'", st.name));
      // Advance and FireEvents divide by the length. The negated comparison catches NaN as well as
      // 0 and negative values.
      if (!(st.length > 0.f) || !std::isfinite(st.length))
        report(here + "/length", fmt::format("the length must be above 0 seconds, got {}", st.length));
      for (size_t e = 0; e < st.events.size(); ++e) {
        const AnimationEvent& ev = st.events[e];
        const std::string where = fmt::format("{}/events/{}", here, e);
        if (ev.operation.empty()) report(where + "/operation", "an event needs an operation");
        // Both ends count as inside: in a clip of 2 s, an event may sit at 0 or at exactly 2.
        if (ev.time < 0.f || ev.time > st.length)
          report(where + "/time", fmt::format("{} s lies outside the clip (0 to {} s)", ev.time, st.length));
        if (int(ev.intArgument.has_value()) + int(ev.floatArgument.has_value()) + int(ev.textArgument.has_value()) > 1)
          report(where, "an event takes one argument at most (\"int\", \"float\" or \"text\")");
      }
      CheckTransitions(layer, st.transitions, false, here + "/transitions", report);
    }
    if (!layer.defaultState.empty() && layer.FindState(layer.defaultState) < 0)
      report(at + "/defaultState", fmt::format("no state '{}' in this layer", layer.defaultState));
    CheckTransitions(layer, layer.anyStateTransitions, true, at + "/anyStateTransitions", report);
  }
}

void CheckConditions(const AnimatorController& c, const std::vector<AnimatorTransition>& list, const std::string& at,
                     const Report& report) {
  for (size_t t = 0; t < list.size(); ++t)
    for (size_t k = 0; k < list[t].conditions.size(); ++k) {
      const AnimatorCondition& cond = list[t].conditions[k];
      const std::string here = fmt::format("{}/{}/conditions/{}", at, t, k);
      const int p = c.FindParameter(cond.parameter);
      if (p < 0)
        report(here, fmt::format("no parameter '{}'", cond.parameter));
      else if (!ModeFits(cond.mode, c.parameters[size_t(p)].type))
        report(here, fmt::format("'{}' does not fit the {} parameter '{}'", ModeName(cond.mode),
                                 ParameterTypeName(c.parameters[size_t(p)].type), cond.parameter));
    }
}

// Behaviour fields name resources; there is no object tree for paths to resolve in.
class AssetsOnly : public Resolver {
 public:
  // Without a fallback, assets come from the current engine, and without an engine nothing is
  // found. BuildRuns uses it that way; the behaviour codec passes on the resolver of the file
  // being read.
  explicit AssetsOnly(const Resolver* fallback = nullptr) : fallback_(fallback) {}
  SceneObject* ResolveObject(std::string_view) const override { return nullptr; }
  Asset* ResolveAsset(std::string_view name) const override {
    if (fallback_) return fallback_->ResolveAsset(name);
    const Engine* e = Engine::TryCurrent();
    return e ? e->FindAsset(name) : nullptr;
  }

 private:
  const Resolver* fallback_;
};

// Makes a behaviour from its authored form {"type": ..., "fields": {...}}; errors go to `c`.
std::unique_ptr<StateBehaviour> MakeBehaviour(const Json& j, const ReadContext& c) {
  std::unique_ptr<Object> made = ReadElement(j, typeid(StateBehaviour), c);
  if (!made) return nullptr;
  // The made object is only known as an Object here, so its type is tested before the static_cast
  // below. On failure the unique_ptr still owns the object and destroys it.
  if (!dynamic_cast<StateBehaviour*>(made.get())) {
    c.At("type").Fail(fmt::format("'{}' is not a state behaviour", j["type"].get<std::string>()));
    return nullptr;
  }
  // release() hands over ownership, so the object has one owner at a time.
  return std::unique_ptr<StateBehaviour>(static_cast<StateBehaviour*>(made.release()));
}

// The integer points k + p (k any whole number) that playback from `from` to
// `to` passes, in the order it passes them; `closed` includes `from` itself.
void PointsPassed(float p, float from, float to, bool closed, std::vector<float>& out) {
  if (to > from) {
    // Going forward, a point at `from` itself is left out unless closed, because the step that
    // ended there has already counted it. With p = 0.25, from 0.5 to 2.3 gives k = 1 to 2, so 1.25
    // and 2.25. Equal ends add no points, even when closed.
    const double kMin = closed ? std::ceil(double(from) - p) : std::floor(double(from) - p) + 1.0;
    const double kMax = std::floor(double(to) - p);
    for (double k = kMin; k <= kMax && out.size() < size_t(kMaxEventsPerFrame); ++k) out.push_back(float(k + p));
  } else if (to < from) {
    // Going backward the roles swap: with p = 0.25, from 1.5 to 0.2 gives k = 1 down to 0, so 1.25
    // and then 0.25.
    const double kMax = closed ? std::floor(double(from) - p) : std::ceil(double(from) - p) - 1.0;
    const double kMin = std::ceil(double(to) - p);
    for (double k = kMax; k >= kMin && out.size() < size_t(kMaxEventsPerFrame); --k) out.push_back(float(k + p));
  }
}

}  // namespace

// ------------------------------------------------------------ controller data

int AnimatorLayer::FindState(std::string_view state) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == state) return int(i);
  return -1;
}

// The state a layer starts in: the first one when no default is named or the name is unknown, and
// -1 only for a layer without states.
int AnimatorLayer::DefaultStateIndex() const {
  if (states.empty()) return -1;
  if (defaultState.empty()) return 0;
  const int i = FindState(defaultState);
  return i < 0 ? 0 : i;
}

int AnimatorController::FindParameter(std::string_view parameter) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == parameter) return int(i);
  return -1;
}

// Collects the mistakes as text instead of stopping at the first one. Validate turns them into
// read errors, and Bind logs them, which also covers controllers that were put together in code.
std::vector<std::string> AnimatorController::Problems() const {
  std::vector<std::string> out;
  const auto report = [&](const std::string& where, const std::string& what) {
    out.push_back(fmt::format("AnimatorController '{}': {}: {}", name, where, what));
  };
  std::set<std::string, std::less<>> names;
  for (size_t p = 0; p < parameters.size(); ++p) {
    if (parameters[p].name.empty()) report(fmt::format("parameters/{}", p), "a parameter needs a name");
    if (!names.insert(parameters[p].name).second)
      report(fmt::format("parameters/{}", p), fmt::format("two parameters are named '{}'", parameters[p].name));
  }
  // CheckLayers reports places such as "/0/states/1/length", so the prefix makes
  // "layers/0/states/1/length".
  CheckLayers(layers, [&](const std::string& where, const std::string& what) { report("layers" + where, what); });
  for (size_t l = 0; l < layers.size(); ++l) {
    const std::string at = fmt::format("layers/{}", l);
    CheckConditions(*this, layers[l].anyStateTransitions, at + "/anyStateTransitions", report);
    for (size_t s = 0; s < layers[l].states.size(); ++s) {
      const AnimatorState& st = layers[l].states[s];
      const std::string here = fmt::format("{}/states/{}", at, s);
      CheckConditions(*this, st.transitions, here + "/transitions", report);
      if (st.speedParameter.empty()) continue;
      const int p = FindParameter(st.speedParameter);
      if (p < 0 || parameters[size_t(p)].type != AnimatorParameterType::Float)
        report(here + "/speedParameter", fmt::format("no float parameter '{}'", st.speedParameter));
    }
  }
  return out;
}

void AnimatorController::Validate(const ReadContext& ctx) const {
  for (const std::string& problem : Problems()) ctx.Fail(problem);
}

// ------------------------------------------------------------------- binding

const AnimatorController* Animator::Bound() const {
  // Gives the controller only while runs_ and values_ belong to it. After `controller` was
  // assigned directly this is null until the next Bind, which keeps callers from indexing runs_
  // with the layers of another controller.
  const AnimatorController* c = controller.get();
  return c && bound_ == c->id() ? c : nullptr;
}

void Animator::OnCreate() { Bind(); }

// Unlike assigning the field, this binds at once: the old states are left and the new default
// states entered before it returns, unless a bind is already under way.
void Animator::SetController(AnimatorController* newController) {
  controller = newController;
  Bind();
}

// Makes runs_ and values_ match the assigned controller and does nothing when they already do, so
// it is cheap to call up front. The order matters: exit the old states, replace the data, then
// enter the new states.
void Animator::Bind() {
  AnimatorController* c = controller.get();
  const ObjectId want = c ? c->id() : ObjectId{};
  // binding_ stops a nested call: an exit behaviour run from here may itself call Play or a
  // setter, which bind first. With no controller, `want` is a default id, so clearing the
  // controller goes through the same steps.
  if (bound_ == want || binding_) return;
  binding_ = true;
  // Leave the old controller's states first, as that controller; their behaviours go with it.
  if (auto* old = dynamic_cast<AnimatorController*>(ObjectTable::Resolve(bound_))) {
    // The exit behaviours must still see the old controller's states and parameters, so
    // `controller` points back to it for the duration. bound_ still holds the old id, so Bound()
    // succeeds meanwhile. If the old controller no longer resolves, its exits are skipped.
    const Ref<AnimatorController> next = controller;
    controller = old;
    for (int l = 0; l < int(runs_.size()); ++l)
      if (runs_[size_t(l)].entered) Notify(l, 2);
    controller = next;
  }
  // Raised before runs_ is cleared, so a Mark taken earlier stops matching and its holder does not
  // touch the replaced runs.
  ++bindings_;
  bound_ = want;
  runs_.clear();
  if (c) {
    // The flag sits on the controller, so its problems are logged once, however many Animators
    // share it. Binding goes on in spite of them.
    if (!c->checked_) {
      c->checked_ = true;
      for (const std::string& problem : c->Problems()) Log::Error(problem);
    }
    // Values come before the runs and before the enter behaviours below, which may read or write
    // parameters.
    CarryValues(*c);
    BuildRuns(*c);
  }
  // Cleared before the enter behaviours run, so one of them may swap the controller again. That
  // nested Bind raises bindings_, and the loop below then stops, leaving the entering to the inner
  // call.
  binding_ = false;
  // A behaviour may already have played a state of a later layer: that one is entered then.
  const uint64_t binding = bindings_;
  for (int l = 0; l < int(runs_.size()) && bindings_ == binding; ++l) {
    LayerRun& run = runs_[size_t(l)];
    // A layer without states has state -1 and nothing to enter.
    if (run.state < 0 || run.entered) continue;
    run.entered = true;
    ++run.epoch;
    Notify(l, 0);
  }
}

// Keeps what was set across a change of controller: a float "speed" at 2.5 stays 2.5 if the new
// controller also has a float "speed", but starts from the new default if it is an int there.
// Values the new controller does not declare are dropped.
void Animator::CarryValues(const AnimatorController& c) {
  std::vector<Value> values;
  for (const AnimatorParameter& p : c.parameters) {
    Value v{p.name, p.type, p.defaultFloat, p.defaultInt, p.defaultBool};
    for (const Value& old : values_)
      if (old.name == p.name && old.type == p.type) v = old;
    values.push_back(std::move(v));
  }
  values_ = std::move(values);
}

// Makes this Animator's own behaviour objects from the authored entries, so two Animators with the
// same controller do not share behaviour state. It covers all states at once, not just the default
// one, so entering a state later creates nothing.
void Animator::BuildRuns(const AnimatorController& c) {
  AssetsOnly assets;
  runs_.resize(c.layers.size());
  for (size_t l = 0; l < c.layers.size(); ++l) {
    const AnimatorLayer& layer = c.layers[l];
    LayerRun& run = runs_[l];
    run.state = layer.DefaultStateIndex();
    // One list per state, even an empty one, because Notify and GetBehaviours index it by state.
    run.behaviours.resize(layer.states.size());
    for (size_t s = 0; s < layer.states.size(); ++s)
      for (size_t b = 0; b < layer.states[s].behaviours.size(); ++b) {
        ReadContext ctx;
        ctx.file = fmt::format("AnimatorController '{}'", c.name);
        ctx.pointer = fmt::format("/layers/{}/states/{}/behaviours/{}", l, s, b);
        ctx.objectPath = object().Path();
        ctx.resolver = &assets;
        const StateBehaviourEntry& entry = layer.states[s].behaviours[b];
        // An entry that cannot be made is left out, so the list can be shorter than the authored
        // one and its positions need not match.
        if (auto made = MakeBehaviour(Json{{"type", entry.type}, {"fields", entry.fields}}, ctx)) run.behaviours[s].push_back(std::move(made));
      }
  }
}

// -------------------------------------------------------------------- states

const AnimatorState* Animator::StateAt(int layer) const {
  // Null without a controller, for a layer out of range and for a layer without states. The result
  // points into the controller's data, not into this Animator.
  const AnimatorController* c = controller.get();
  if (!c || layer < 0 || layer >= int(c->layers.size())) return nullptr;
  const auto& states = c->layers[size_t(layer)].states;
  // Not yet bound (an inactive object, or a controller assigned directly): the default state.
  const int s = Bound() && layer < int(runs_.size()) ? runs_[size_t(layer)].state
                                                      : c->layers[size_t(layer)].DefaultStateIndex();
  return s >= 0 && s < int(states.size()) ? &states[size_t(s)] : nullptr;
}

int Animator::layerCount() const {
  const AnimatorController* c = controller.get();
  return c ? int(c->layers.size()) : 0;
}

bool Animator::HasState(int layer, std::string_view state) const {
  const AnimatorController* c = controller.get();
  return c && layer >= 0 && layer < int(c->layers.size()) && c->layers[size_t(layer)].FindState(state) >= 0;
}

// A negative layer means the first layer that has the state. With a given layer, the others are
// not tried.
int Animator::ResolveLayer(std::string_view state, int layer) const {
  if (layer >= 0) return HasState(layer, state) ? layer : -1;
  for (int l = 0; l < layerCount(); ++l)
    if (HasState(l, state)) return l;
  return -1;
}

// Playing a different state leaves the current one and enters the new one. Playing the current
// state again only moves its time and runs no exit or enter behaviours.
void Animator::Play(std::string_view state, int layer, float normalizedTime) {
  Bind();
  const int l = Bound() ? ResolveLayer(state, layer) : -1;
  if (l < 0) {
    if (layer < 0)
      Log::Error(fmt::format("'{}': Animator has no state '{}'.", object().Path(), state));
    else
      Log::Error(fmt::format("'{}': Animator has no state '{}' on layer {}.", object().Path(), state, layer));
    return;
  }
  const int s = controller->layers[size_t(l)].FindState(state);
  LayerRun& run = runs_[size_t(l)];
  if (run.state != s) {
    // A negative time means "from the start" here, but for the state already playing it means
    // "leave it running". While "Walk" plays, Play("Walk", 0, -1) changes nothing and Play("Walk",
    // 0, 0.5) jumps to the middle.
    EnterState(l, s, std::max(normalizedTime, 0.f), false);
  } else if (normalizedTime >= 0.f) {
    run.normalizedTime = normalizedTime;
    // The jump target has not been passed yet, so an event at exactly that time should still fire.
    // The raised epoch ends any event or behaviour pass running on the old time.
    run.fresh = true;
    ++run.epoch;
  }
}

// Switches at once, like Play; the duration has no effect.
void Animator::CrossFade(std::string_view state, float /*normalizedDuration*/, int layer, float normalizedTime) {
  Play(state, layer, normalizedTime);
}

// The way a bound layer moves to another state: exit behaviours, then the new state and time, then
// enter behaviours. `reenter` lets a transition to the current state run both, as if the state had
// been left.
void Animator::EnterState(int layer, int state, float normalizedTime, bool reenter) {
  // Two states whose enter behaviours play each other would otherwise recurse until the stack runs
  // out. At the limit the layer stays in the state it has.
  if (nesting_ >= kMaxNesting) {
    Log::Error(fmt::format("'{}': Animator state changes nest too deeply on layer {} (behaviours that play "
                           "each other's states?); '{}' not entered.",
                           object().Path(), layer, controller->layers[size_t(layer)].states[size_t(state)].name));
    return;
  }
  ++nesting_;
  LayerRun& run = runs_[size_t(layer)];
  // The epoch rises before the exit behaviours run, so an Advance or Notify further up the stack
  // stops afterwards. The mark keeps the raised value, so only changes made during the exit show
  // up against it.
  const Mark mark{bindings_, ++run.epoch};
  // `exiting` keeps a state from being left twice. If the exit behaviour of A plays C while A is
  // on its way to B, the inner call skips the exit and enters C; the outer call then finds its
  // mark outdated and gives up on B.
  if (run.entered && !run.exiting && (run.state != state || reenter)) {
    run.exiting = true;
    Notify(layer, 2);
    // After a swap of controllers, runs_ holds other runs, or may not have this layer.
    if (bindings_ == mark.binding) runs_[size_t(layer)].exiting = false;
  }
  // An exit behaviour may have played another state or swapped the controller: that wins.
  if (Unchanged(layer, mark)) {
    LayerRun& r = runs_[size_t(layer)];
    if (RunRecord* record = RunRecord::Active()) {
      const auto& states = controller->layers[size_t(layer)].states;
      // Recorded before r.state changes, because the old name is read from it. "from" is null if
      // the layer has not entered a state yet.
      const bool had = r.entered && r.state >= 0 && size_t(r.state) < states.size();
      record->Add("animatorStates", {{"object", object().Path()},
                                     {"layer", layer},
                                     {"from", had ? nlohmann::json(states[size_t(r.state)].name) : nlohmann::json()},
                                     {"to", states[size_t(state)].name}});
    }
    // State, time and flags are all in place before the enter behaviours run, so they see the new
    // state in queries and may themselves play another.
    r.state = state;
    r.normalizedTime = normalizedTime;
    r.fresh = true;
    r.entered = true;
    ++r.epoch;
    Notify(layer, 0);
  }
  --nesting_;
}

Animator::Mark Animator::MarkOf(int layer) const { return {bindings_, runs_[size_t(layer)].epoch}; }

// The binding is compared first, and that order matters: after a swap runs_ may have fewer layers,
// and the index would be out of range.
bool Animator::Unchanged(int layer, Mark mark) const {
  return bindings_ == mark.binding && runs_[size_t(layer)].epoch == mark.epoch;
}

AnimatorStateInfo Animator::InfoOf(int layer) const {
  const AnimatorState* s = StateAt(layer);
  if (!s) return {};
  return {s->name, NormalizedTime(layer), s->length, s->loop};
}

// kind: 0 enter, 1 update, 2 exit. Stops when a behaviour changes the state.
void Animator::Notify(int layer, int kind) {
  // Needs a layer that has a state, as state is used as an index; the callers make sure of that.
  // On exit the run still holds the state being left, so the behaviours are told about that one.
  const int state = runs_[size_t(layer)].state;
  // Index loop: the list stays put unless the controller is swapped, which the epoch shows.
  const size_t count = runs_[size_t(layer)].behaviours[size_t(state)].size();
  if (count == 0) return;  // most states have no behaviours: no state info to make
  const Mark mark = MarkOf(layer);
  // Made once, so the behaviours of one pass get the same name and time.
  const AnimatorStateInfo info = InfoOf(layer);
  for (size_t i = 0; i < count && Unchanged(layer, mark); ++i) {
    StateBehaviour& b = *runs_[size_t(layer)].behaviours[size_t(state)][i];
    if (kind == 0) b.OnStateEnter(*this, info, layer);
    if (kind == 1) b.OnStateUpdate(*this, info, layer);
    if (kind == 2) b.OnStateExit(*this, info, layer);
  }
}

std::string Animator::CurrentStateName(int layer) const {
  const AnimatorState* s = StateAt(layer);
  return s ? s->name : std::string();
}

bool Animator::IsCurrentState(int layer, std::string_view state) const {
  const AnimatorState* s = StateAt(layer);
  return s && s->name == state;
}

// Counted in passes and not wrapped: 2.3 is 30% into the third pass of a looping state. A state
// that does not loop also runs past 1. It is 0 while the Animator is not bound.
float Animator::NormalizedTime(int layer) const {
  return Bound() && layer >= 0 && layer < int(runs_.size()) ? runs_[size_t(layer)].normalizedTime : 0.f;
}

std::string Animator::CurrentClipName(int layer) const {
  const AnimatorState* s = StateAt(layer);
  return s ? s->ClipName() : std::string();
}

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const { return InfoOf(layer); }

// The pointers stay owned by runs_ and are gone once another controller is bound, so they should
// not be kept across that. They are available for states that are not playing, too.
std::vector<StateBehaviour*> Animator::GetBehaviours(int layer, std::string_view state) const {
  std::vector<StateBehaviour*> out;
  const AnimatorController* c = Bound();
  if (!c || layer < 0 || layer >= int(runs_.size())) return out;
  const int s = c->layers[size_t(layer)].FindState(state);
  if (s < 0) return out;
  for (const auto& b : runs_[size_t(layer)].behaviours[size_t(s)]) out.push_back(b.get());
  return out;
}

// ------------------------------------------------------------------ playback

void Animator::OnLateTick() {
  // Picks up a controller that was assigned directly since the last tick.
  Bind();
  const uint64_t binding = bindings_;
  // A behaviour or event handler may bind or assign another controller. The remaining layers then
  // wait for the next tick instead of mixing two controllers in one pass.
  for (int l = 0; l < int(runs_.size()) && Bound() && bindings_ == binding; ++l) Advance(l);
}

// One tick of one layer. After events and after behaviours it checks the mark and returns if the
// state changed, so a state entered on the way is not also advanced or tested for transitions with
// the old time span.
void Animator::Advance(int layer) {
  const AnimatorState* s = StateAt(layer);
  if (!s || !(s->length > 0.f)) return;
  const Mark mark = MarkOf(layer);
  LayerRun& run = runs_[size_t(layer)];
  // In passes per second: with speed 1, state speed 2 and a length of 0.5 s the rate is 4, so a
  // frame of 0.1 s adds 0.4. A negative product plays backward.
  float rate = speed * s->speed / s->length;
  // A name that is missing or not a float leaves the rate as it is; Problems reports it.
  if (!s->speedParameter.empty())
    if (const Value* v = LookUp(s->speedParameter); v && v->type == AnimatorParameterType::Float) rate *= v->f;
  const float from = run.normalizedTime;
  const float to = from + Time::DeltaTime() * rate;
  const bool fresh = run.fresh;
  // Stored before the events fire, so a handler that asks for the time gets the new one.
  run.normalizedTime = to;
  // When time stands still, as at speed 0, `fresh` stays set, so an event at the starting point
  // waits for the first real movement. Update behaviours and transitions still run.
  if (to != from) {
    run.fresh = false;
    FireEvents(layer, *s, from, to, fresh);
    if (!Unchanged(layer, mark)) return;
  }
  Notify(layer, 1);
  if (!Unchanged(layer, mark)) return;
  // Gets the same span and `fresh` as the events did, because run.fresh has been cleared by now.
  TakeTransition(layer, from, to, fresh);
}

void Animator::FireEvents(int layer, const AnimatorState& s, float from, float to, bool fresh) {
  if (s.events.empty()) return;
  // (position on the time line, event) in the order playback meets them.
  std::vector<std::pair<float, size_t>> due;
  std::vector<float> points;
  for (size_t e = 0; e < s.events.size(); ++e) {
    // Event times are in seconds and playback in passes: an event at 0.5 s in a clip of 2 s is at
    // 0.25.
    const float p = s.events[e].time / s.length;
    points.clear();
    if (s.loop) {
      PointsPassed(p, from, to, fresh, points);
    } else {
      // A held pose: only the first pass counts.
      const float a = std::clamp(from, 0.f, 1.f), b = std::clamp(to, 0.f, 1.f);
      // With an event at the end (p = 1), going from 0.9 to 1.2 clamps to 0.9 and 1, so it fires;
      // on the next tick both ends are 1 and it does not fire again. The last case covers a state
      // started at or beyond an end, where clamping leaves no movement: it fires once, while
      // fresh.
      const bool passed = b > a ? ((fresh ? a <= p : a < p) && p <= b) : b < a ? (b <= p && (fresh ? p <= a : p < a))
                                                                               : fresh && p == a;
      if (passed) points.push_back(p);
    }
    for (float at : points) due.emplace_back(at, e);
  }
  const bool forward = to >= from;
  // Points were gathered event by event and need playback order. With events at 0.2 and 0.8,
  // looping from 0.7 to 1.3 collects 1.2 and then 0.8, which sorts to 0.8, 1.2. The stable sort
  // keeps events at the same point in authored order.
  std::stable_sort(due.begin(), due.end(), [&](const auto& x, const auto& y) {
    return forward ? x.first < y.first : x.first > y.first;
  });
  // Cut after sorting, so the points that playback meets first are kept.
  if (due.size() > size_t(kMaxEventsPerFrame)) due.resize(size_t(kMaxEventsPerFrame));
  const Mark mark = MarkOf(layer);
  for (const auto& [at, e] : due) {
    DispatchEvent(s.events[e]);
    if (!Unchanged(layer, mark)) return;  // a handler changed the state: the rest of this pass is gone
  }
}

// Calls the named operation on every component of this object that has it, with the event's
// argument if there is one.
void Animator::DispatchEvent(const AnimationEvent& event) {
  std::vector<Json> args;
  if (event.intArgument) args.emplace_back(*event.intArgument);
  if (event.floatArgument) args.emplace_back(*event.floatArgument);
  if (event.textArgument) args.emplace_back(*event.textArgument);
  // Copied as references: a handler may add or remove components.
  std::vector<Ref<Component>> receivers;
  for (const auto& c : object().components())
    if (c->type().HasOperation(event.operation)) receivers.emplace_back(c.get());
  bool any = false;
  for (const Ref<Component>& r : receivers) {
    Component* c = r.get();
    // An earlier handler may have destroyed this component or taken it off the object; it is then
    // skipped.
    if (!c || &c->object() != &object()) continue;
    // Set before the call, so the error below only tells that nobody has the operation, not that a
    // call went wrong.
    any = true;
    // An operation without parameters may take an event that carries an argument.
    const OperationInfo* op = c->type().FindOperation(event.operation, args.size());
    // The argument is only dropped when the operation found takes none; otherwise it is passed on
    // as authored.
    const bool drop = op && op->arity == 0 && !args.empty();
    ReadContext ctx;
    ctx.file = "animation event";
    ctx.objectPath = object().Path();
    ctx.component = std::string(c->TypeName());
    ctx.field = event.operation;
    InvokeOperation(*c, c->type(), event.operation, drop ? std::span<const Json>() : std::span<const Json>(args), ctx);
  }
  if (!any)
    Log::Error(fmt::format("'{}': no component takes the animation event '{}'.", object().Path(), event.operation));
}

// Any-state transitions go first, then the state's own, both in authored order. The first that
// qualifies is taken and ends the search, so the order in the file is the priority.
bool Animator::TakeTransition(int layer, float from, float to, bool fresh) {
  const AnimatorController* c = Bound();
  const AnimatorState* s = StateAt(layer);
  if (!c || !s) return false;
  const AnimatorLayer& L = c->layers[size_t(layer)];
  const int current = runs_[size_t(layer)].state;
  const auto take = [&](const AnimatorTransition& t, int target) {
    // Triggers are reset before the state changes, so a trigger that an exit or enter behaviour
    // sets again survives for the next transition.
    ConsumeTriggers(t);
    EnterState(layer, target, 0.f, true);
    return true;
  };
  for (const AnimatorTransition& t : L.anyStateTransitions) {
    const int target = L.FindState(t.to);
    // Without canTransitionToSelf a condition that stays true would restart the target state on
    // each tick.
    if (target < 0 || (target == current && !t.canTransitionToSelf) || t.hasExitTime) continue;
    if (ConditionsHold(t)) return take(t, target);
  }
  for (const AnimatorTransition& t : s->transitions) {
    const int target = L.FindState(t.to);
    if (target < 0) continue;
    if (t.hasExitTime) {
      bool reached;
      if (!s->loop) {
        reached = to >= t.exitTime;  // held at the end: once reached, it stays reached
      } else {
        std::vector<float> points;
        // The exit point has to lie in this tick's span. With exit time 0.75, going from 1.7 to
        // 1.8 passes 1.75 and qualifies. If the conditions fail at that moment, the transition has
        // to wait for the next pass.
        PointsPassed(t.exitTime, from, to, fresh, points);
        // Exit points repeat each pass from the exit time on, never before it.
        reached = std::any_of(points.begin(), points.end(), [&](float p) { return p >= t.exitTime - 1e-6f; });
      }
      if (!reached) continue;
    } else if (t.conditions.empty()) {
      continue;
    }
    if (ConditionsHold(t)) return take(t, target);
  }
  return false;
}

// All conditions must hold. An empty list holds, which is what lets a transition go on its exit
// time alone.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  using M = AnimatorConditionMode;
  for (const AnimatorCondition& cond : t.conditions) {
    const Value* v = LookUp(cond.parameter);
    // An unknown parameter or an unfitting mode blocks the transition without a message, as this
    // runs every tick; Problems has named it.
    if (!v || !ModeFits(cond.mode, v->type)) return false;
    bool holds = false;
    switch (cond.mode) {
      // Int parameters are converted to float to compare with the threshold.
      case M::Greater: holds = v->type == AnimatorParameterType::Int ? float(v->i) > cond.threshold : v->f > cond.threshold; break;
      case M::Less: holds = v->type == AnimatorParameterType::Int ? float(v->i) < cond.threshold : v->f < cond.threshold; break;
      case M::Equals: holds = float(v->i) == cond.threshold; break;
      case M::NotEqual: holds = float(v->i) != cond.threshold; break;
      case M::IfTrue:
      case M::Trigger: holds = v->b; break;
      case M::IfFalse: holds = !v->b; break;
    }
    if (!holds) return false;
  }
  return true;
}

// Goes by the type of the parameter, not the mode of the condition, so a trigger tested with
// IfTrue is reset as well. Bool parameters keep their value.
void Animator::ConsumeTriggers(const AnimatorTransition& t) {
  for (const AnimatorCondition& cond : t.conditions)
    for (Value& v : values_)
      if (v.name == cond.parameter && v.type == AnimatorParameterType::Trigger) v.b = false;
}

// ---------------------------------------------------------------- parameters

const Animator::Value* Animator::LookUp(std::string_view parameter) const {
  for (const Value& v : values_)
    if (v.name == parameter) return &v;
  return nullptr;
}

std::optional<Animator::Value> Animator::ReadValue(std::string_view parameter, AnimatorParameterType type,
                                                  const char* op) const {
  // Returned by value, because before binding there is no stored Value to point at and one is made
  // from the defaults. Reading does not bind, so a getter runs no behaviours.
  std::optional<Value> v;
  if (Bound()) {
    if (const Value* found = LookUp(parameter)) v = *found;
  } else if (const AnimatorController* c = controller.get(); c && c->FindParameter(parameter) >= 0) {
    // Not bound yet (an inactive object, a controller assigned directly): the controller's defaults.
    const AnimatorParameter& p = c->parameters[size_t(c->FindParameter(parameter))];
    v = Value{p.name, p.type, p.defaultFloat, p.defaultInt, p.defaultBool};
  }
  return Check(v ? &*v : nullptr, parameter, type, op) ? v : std::nullopt;
}

Animator::Value* Animator::WritableValue(std::string_view parameter, AnimatorParameterType type, const char* op) {
  // Binding first makes the write land in the values of the assigned controller. It can also run
  // exit and enter behaviours, even though the caller only sets a parameter.
  Bind();
  // The const_cast only undoes the const that LookUp adds: values_ belongs to this object, which
  // is not const here.
  Value* v = Bound() ? const_cast<Value*>(LookUp(parameter)) : nullptr;
  return Check(v, parameter, type, op) ? v : nullptr;
}

bool Animator::Check(const Value* v, std::string_view parameter, AnimatorParameterType type, const char* op) const {
  if (!v) {
    Log::Error(fmt::format("'{}': Animator.{}: no parameter '{}'.", object().Path(), op, parameter));
    return false;
  }
  // Bools and triggers stand in for each other, so SetBool works on a trigger and GetBool tells
  // whether one is pending.
  if (v->type != type && !(IsBoolLike(v->type) && IsBoolLike(type))) {
    Log::Error(fmt::format("'{}': Animator.{}: '{}' is a {} parameter.", object().Path(), op, parameter, ParameterTypeName(v->type)));
    return false;
  }
  return true;
}

void Animator::SetFloat(std::string_view parameter, float value) {
  if (Value* v = WritableValue(parameter, AnimatorParameterType::Float, "SetFloat")) v->f = value;
}
// A missing parameter or one of another type logs an error and reads as 0; the other getters fall
// back in the same way.
float Animator::GetFloat(std::string_view parameter) const {
  const auto v = ReadValue(parameter, AnimatorParameterType::Float, "GetFloat");
  return v ? v->f : 0.f;
}
void Animator::SetInteger(std::string_view parameter, int value) {
  if (Value* v = WritableValue(parameter, AnimatorParameterType::Int, "SetInteger")) v->i = value;
}
int Animator::GetInteger(std::string_view parameter) const {
  const auto v = ReadValue(parameter, AnimatorParameterType::Int, "GetInteger");
  return v ? v->i : 0;
}
void Animator::SetBool(std::string_view parameter, bool value) {
  if (Value* v = WritableValue(parameter, AnimatorParameterType::Bool, "SetBool")) v->b = value;
}
bool Animator::GetBool(std::string_view parameter) const {
  const auto v = ReadValue(parameter, AnimatorParameterType::Bool, "GetBool");
  return v && v->b;
}
// The trigger stays set over any number of ticks until a transition that names it is taken or
// ResetTrigger is called.
void Animator::SetTrigger(std::string_view parameter) {
  if (Value* v = WritableValue(parameter, AnimatorParameterType::Trigger, "SetTrigger")) v->b = true;
}
void Animator::ResetTrigger(std::string_view parameter) {
  if (Value* v = WritableValue(parameter, AnimatorParameterType::Trigger, "ResetTrigger")) v->b = false;
}
// Asks without logging, unlike the getters, so it suits a test before one of them.
bool Animator::HasParameter(std::string_view parameter) const {
  if (Bound()) return LookUp(parameter) != nullptr;
  const AnimatorController* c = controller.get();
  return c && c->FindParameter(parameter) >= 0;
}

// -------------------------------------------------------------------- codecs

bool Codec<AnimatorParameter>::Read(const Json& j, AnimatorParameter& v, const ReadContext& c) {
  if (!j.is_object() || !j.contains("name")) {
    c.Fail("expected a parameter {\"name\": ..., \"type\": ..., \"default\": ...}, got " + JsonTypeName(j));
    return false;
  }
  AnimatorParameter out;
  bool ok = true;
  for (const auto& [key, value] : j.items())
    if (key != "name" && key != "type" && key != "default") {
      c.At(key).Fail("unknown field '" + key + "'");
      ok = false;
    }
  ok = Codec<std::string>::Read(j["name"], out.name, c.At("name")) && ok;
  if (j.contains("type")) ok = Codec<AnimatorParameterType>::Read(j["type"], out.type, c.At("type")) && ok;
  // The default is read last because its JSON type depends on "type". It is skipped after an
  // earlier error, as a wrong type would only bring a second, misleading message.
  if (ok && j.contains("default")) {
    const Json& d = j["default"];
    const ReadContext dc = c.At("default");
    switch (out.type) {
      case AnimatorParameterType::Float: ok = Codec<float>::Read(d, out.defaultFloat, dc); break;
      case AnimatorParameterType::Int: ok = Codec<int>::Read(d, out.defaultInt, dc); break;
      case AnimatorParameterType::Bool:
      case AnimatorParameterType::Trigger: ok = Codec<bool>::Read(d, out.defaultBool, dc); break;
    }
  }
  // `v` changes only on success, so a failed read leaves the caller's value alone.
  if (ok) v = std::move(out);
  return ok;
}

Json Codec<AnimatorParameter>::Write(const AnimatorParameter& v, const WriteContext&) {
  // Only the default that fits the type is written, which is also the one Read looks at.
  Json d;
  switch (v.type) {
    case AnimatorParameterType::Float: d = v.defaultFloat; break;
    case AnimatorParameterType::Int: d = v.defaultInt; break;
    case AnimatorParameterType::Bool:
    case AnimatorParameterType::Trigger: d = v.defaultBool; break;
  }
  return {{"name", v.name}, {"type", ParameterTypeName(v.type)}, {"default", d}};
}

bool Codec<StateBehaviourEntry>::Read(const Json& j, StateBehaviourEntry& v, const ReadContext& c) {
  // Make one now, so a bad type or field is refused with the file rather than when the state first plays.
  AssetsOnly assets(c.resolver);
  ReadContext check = c;
  check.resolver = &assets;
  // The behaviour made here is thrown away. Only its type name and fields are kept, from which
  // BuildRuns makes one for each Animator.
  if (!MakeBehaviour(j, check)) return false;
  v.type = j["type"].get<std::string>();
  v.fields = j.contains("fields") ? j["fields"] : Json::object();
  return true;
}

Json Codec<StateBehaviourEntry>::Write(const StateBehaviourEntry& v, const WriteContext&) {
  return {{"type", v.type}, {"fields", v.fields}};
}

bool Codec<std::vector<AnimatorLayer>>::Read(const Json& j, std::vector<AnimatorLayer>& v, const ReadContext& c) {
  if (!j.is_array()) {
    c.Fail("expected an array of layers, got " + JsonTypeName(j));
    return false;
  }
  std::vector<AnimatorLayer> out(j.size());
  bool ok = true;
  // Reads all layers even after an error, so one read reports the mistakes of each. The checks
  // across states follow only if all could be read, as half-filled layers would add errors of
  // their own.
  for (size_t i = 0; i < j.size(); ++i) ok = Codec<AnimatorLayer>::Read(j[i], out[i], c.At(i)) && ok;
  if (!ok) return false;
  CheckLayers(out, [&](const std::string& where, const std::string& what) {
    ReadContext at = c;
    // CheckLayers gives places relative to the layer list, starting with "/", so they can be
    // appended to the list's own pointer.
    at.pointer += where;
    at.Fail(what);
    ok = false;
  });
  if (ok) v = std::move(out);
  return ok;
}

Json Codec<std::vector<AnimatorLayer>>::Write(const std::vector<AnimatorLayer>& v, const WriteContext& w) {
  Json a = Json::array();
  for (const AnimatorLayer& layer : v) a.push_back(Codec<AnimatorLayer>::Write(layer, w));
  return a;
}

bool Codec<AnimationClip>::Read(const Json& j, AnimationClip& v, const ReadContext& c) {
  // A null clip becomes an empty one, and anything else is read as the clip's name.
  if (j.is_null()) {
    v = {};
    return true;
  }
  return Codec<std::string>::Read(j, v.name, c);
}

// ---------------------------------------------------------------- registration

void Animator::ReportState(nlohmann::json& out) const {
  nlohmann::json layers = nlohmann::json::array();
  for (int l = 0; l < layerCount(); ++l)
    layers.push_back({{"state", CurrentStateName(l)}, {"normalizedTime", NormalizedTime(l)}});
  out["layers"] = std::move(layers);
  nlohmann::json parameters = nlohmann::json::object();
  // Shows the stored values as they are, so before the first bind this part is empty although the
  // layers already show their default states.
  for (const Value& v : values_) {
    switch (v.type) {
      case AnimatorParameterType::Float: parameters[v.name] = v.f; break;
      case AnimatorParameterType::Int: parameters[v.name] = v.i; break;
      case AnimatorParameterType::Bool:
      case AnimatorParameterType::Trigger: parameters[v.name] = v.b; break;
    }
  }
  out["parameters"] = std::move(parameters);
}

VQ_COMPONENT(Animator) {
  t.Field("controller", &Animator::controller);
  t.Field("speed", &Animator::speed);
  t.State("state", &Animator::baseLayerState);
  // The three forms of Play differ in the number of arguments, by which an operation call can tell
  // them apart.
  t.OperationFn("Play", +[](Animator& a, std::string state) { a.Play(state); });
  t.OperationFn("Play", +[](Animator& a, std::string state, int layer) { a.Play(state, layer); });
  t.OperationFn("Play", +[](Animator& a, std::string state, int layer, float time) { a.Play(state, layer, time); });
  t.OperationFn("SetFloat", +[](Animator& a, std::string p, float value) { a.SetFloat(p, value); });
  t.OperationFn("SetInteger", +[](Animator& a, std::string p, int value) { a.SetInteger(p, value); });
  t.OperationFn("SetBool", +[](Animator& a, std::string p, bool value) { a.SetBool(p, value); });
  t.OperationFn("SetTrigger", +[](Animator& a, std::string p) { a.SetTrigger(p); });
  t.OperationFn("ResetTrigger", +[](Animator& a, std::string p) { a.ResetTrigger(p); });
  // Each layer's current state and normalised time, and every parameter's value.
  t.StateFn("layers", [](const Animator& a) {
    Json layers = Json::array();
    const AnimatorController* c = a.controller.get();
    for (int i = 0; i < a.layerCount(); ++i)
      layers.push_back({{"layer", c && size_t(i) < c->layers.size() ? c->layers[size_t(i)].name : std::string()},
                        {"state", a.CurrentStateName(i)},
                        {"normalizedTime", a.NormalizedTime(i)}});
    return layers;
  });
  t.StateFn("parameters", [](const Animator& a) {
    Json values = Json::object();
    if (const AnimatorController* c = a.controller.get())
      for (const AnimatorParameter& p : c->parameters) {
        if (p.type == AnimatorParameterType::Float) values[p.name] = a.GetFloat(p.name);
        else if (p.type == AnimatorParameterType::Int) values[p.name] = a.GetInteger(p.name);
        else values[p.name] = a.GetBool(p.name);
      }
    return values;
  });
}

VQ_ASSET(AnimatorController) {
  t.Field("parameters", &AnimatorController::parameters);
  // The list has a codec of its own, so the checks within layers run as the field is read. Those
  // against the parameters need both fields and are left to Validate.
  t.Field("layers", &AnimatorController::layers);
}

}  // namespace engine

VQ_RECORD_FIELDS(engine::AnimatorCondition) {
  r.Field("parameter", &engine::AnimatorCondition::parameter);
  r.Field("mode", &engine::AnimatorCondition::mode);
  r.Field("threshold", &engine::AnimatorCondition::threshold);
}

VQ_RECORD_FIELDS(engine::AnimatorTransition) {
  r.Field("to", &engine::AnimatorTransition::to);
  r.Field("conditions", &engine::AnimatorTransition::conditions);
  r.Field("hasExitTime", &engine::AnimatorTransition::hasExitTime);
  r.Field("exitTime", &engine::AnimatorTransition::exitTime);
  r.Field("canTransitionToSelf", &engine::AnimatorTransition::canTransitionToSelf);
}

VQ_RECORD_FIELDS(engine::AnimationEvent) {
  r.Field("time", &engine::AnimationEvent::time);
  r.Field("operation", &engine::AnimationEvent::operation);
  // The JSON names "int", "float" and "text" are shorter than the members. CheckLayers allows at
  // most one of them per event.
  r.Field("int", &engine::AnimationEvent::intArgument);
  r.Field("float", &engine::AnimationEvent::floatArgument);
  r.Field("text", &engine::AnimationEvent::textArgument);
}

VQ_RECORD_FIELDS(engine::AnimatorState) {
  r.Field("name", &engine::AnimatorState::name);
  r.Field("clip", &engine::AnimatorState::clip);
  r.Field("length", &engine::AnimatorState::length);
  r.Field("loop", &engine::AnimatorState::loop);
  r.Field("speed", &engine::AnimatorState::speed);
  r.Field("speedParameter", &engine::AnimatorState::speedParameter);
  r.Field("events", &engine::AnimatorState::events);
  r.Field("transitions", &engine::AnimatorState::transitions);
  // Entries are read through their own codec, which tries out each behaviour, so an unknown type
  // fails with the file.
  r.Field("behaviours", &engine::AnimatorState::behaviours);
}

VQ_RECORD_FIELDS(engine::AnimatorLayer) {
  r.Field("name", &engine::AnimatorLayer::name);
  r.Field("states", &engine::AnimatorLayer::states);
  // May be left empty, which makes the first state the default.
  r.Field("defaultState", &engine::AnimatorLayer::defaultState);
  r.Field("anyStateTransitions", &engine::AnimatorLayer::anyStateTransitions);
}
