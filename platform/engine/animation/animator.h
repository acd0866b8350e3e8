#pragma once
// Animators: controllers as data and the component that plays them.
//
// A controller (an asset) has parameters (float, int, bool, trigger) and
// layers; each layer is a small state machine of states (a clip, its length,
// loop flag and speed, animation events, state behaviours) joined by
// transitions on parameter conditions or at a state's exit time. An Animator
// plays one controller: per layer a current state and its normalised time
// (0 at the start, 1 at the end of one pass, growing past 1 while a looping
// state repeats; a non-looping state holds its last pose while its time goes
// on growing). Transitions are instant: there is no blending, so a layer is
// never "in transition". docs/animation.md has the authoring format and rules.
//
// Frame order: the animator advances in its late tick (after frame ticks and
// frame-phase sequences), so every parameter set during the frame is seen in
// the same frame. Per layer: time advances, animation events crossed fire,
// the state's behaviours get their update, then at most one transition is taken.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/asset.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/component.h"
#include "platform/engine/animation/state_behaviour.h"

namespace engine {

// ------------------------------------------------------------ controller data

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
enum class AnimatorConditionMode { Greater, Less, Equals, NotEqual, IfTrue, IfFalse, Trigger };

// Authored as {"name": "Speed", "type": "Float", "default": 1.5}; "default" is optional.
struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0.f;
  int defaultInt = 0;
  bool defaultBool = false;  // bools and triggers (a trigger set from the start)
};

struct AnimatorCondition {
  std::string parameter;
  AnimatorConditionMode mode = AnimatorConditionMode::IfTrue;
  float threshold = 0.f;  // Greater, Less, Equals, NotEqual
};

struct AnimatorTransition {
  std::string to;                            // a state of the same layer
  std::vector<AnimatorCondition> conditions;  // all must hold
  bool hasExitTime = false;
  float exitTime = 1.f;                      // normalised time of the state being left
  bool canTransitionToSelf = false;          // any-state transitions only
};

// Calls an operation of the animator's object, by name, when playback passes `time`.
struct AnimationEvent {
  float time = 0.f;  // seconds into the clip
  std::string operation;
  std::optional<int> intArgument;      // authored "int"
  std::optional<float> floatArgument;  // authored "float"
  std::optional<std::string> textArgument;  // authored "text"
};

// A behaviour listed on a state: its registered type and authored fields.
struct StateBehaviourEntry {
  std::string type;
  Json fields = Json::object();
};

struct AnimatorState {
  std::string name;
  std::string clip;            // the clip's name (empty: the state's name)
  float length = 1.f;          // seconds of one pass at speed 1 (above 0)
  bool loop = false;
  float speed = 1.f;           // multiplier on the animator's speed; negative plays backwards
  std::string speedParameter;  // a float parameter multiplying `speed` (empty: none)
  std::vector<AnimationEvent> events;
  std::vector<AnimatorTransition> transitions;  // checked in order
  std::vector<StateBehaviourEntry> behaviours;

  const std::string& ClipName() const { return clip.empty() ? name : clip; }
};

struct AnimatorLayer {
  std::string name;
  std::vector<AnimatorState> states;
  std::string defaultState;                            // empty: the first state
  std::vector<AnimatorTransition> anyStateTransitions;  // checked before the current state's

  int FindState(std::string_view state) const;  // -1 when missing
  int DefaultStateIndex() const;                // -1 without states
};

class AnimatorController : public Asset {
 public:
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;

  int FindParameter(std::string_view parameter) const;  // -1 when missing
  // What is wrong with this controller (unknown states or parameters, bad
  // lengths, conditions that do not fit their parameter), one line each.
  std::vector<std::string> Problems() const;
  // A controller read from a file with problems is refused at load.
  void Validate(const ReadContext& ctx) const override;

 private:
  friend class Animator;
  bool checked_ = false;  // Problems() logged once, by the first animator that takes it
};

// The name of a clip, as components author it ("_clip": "Wave"). The states
// that play a clip carry its length and loop flag.
struct AnimationClip {
  std::string name;
  bool empty() const { return name.empty(); }
};

// ------------------------------------------------------------------- animator

class Animator : public Component {
 public:
  Ref<AnimatorController> controller;
  float speed = 1.f;  // playback speed of every layer

  // --- states
  // Starts `state` on `layer` at `normalizedTime` (layer -1: the first layer
  // that has the state). The state playing already only moves to that time; a
  // negative time starts another state at 0 and leaves the playing one alone.
  // An unknown state writes an error line.
  void Play(std::string_view state, int layer = -1, float normalizedTime = 0.f);
  // Transitions are instant: the same as Play (the duration is ignored).
  void CrossFade(std::string_view state, float normalizedDuration, int layer = -1, float normalizedTime = 0.f);
  bool HasState(int layer, std::string_view state) const;
  int layerCount() const;
  // Queries of a layer that does not exist answer empty, false or 0.
  std::string CurrentStateName(int layer) const;
  std::string baseLayerState() const { return CurrentStateName(0); }  // the report's "state"
  bool IsCurrentState(int layer, std::string_view state) const;
  float NormalizedTime(int layer) const;
  std::string CurrentClipName(int layer) const;
  AnimatorStateInfo GetCurrentStateInfo(int layer) const;
  bool IsInTransition(int /*layer*/) const { return false; }  // transitions are instant
  // Takes another controller: the playing states are left (behaviours get
  // their exit), parameters of the same name and type keep their values, the
  // others start at the new controller's defaults, every layer enters its default state.
  void SetController(AnimatorController* newController);

  // --- parameters (an unknown name or a wrong type: an error line; getters then give 0 / false)
  // Bool and trigger parameters accept each other's setters; only triggers are consumed.
  void SetFloat(std::string_view parameter, float value);
  float GetFloat(std::string_view parameter) const;
  void SetInteger(std::string_view parameter, int value);
  int GetInteger(std::string_view parameter) const;
  void SetBool(std::string_view parameter, bool value);
  bool GetBool(std::string_view parameter) const;
  void SetTrigger(std::string_view parameter);  // stays set until a transition consumes it
  void ResetTrigger(std::string_view parameter);
  bool HasParameter(std::string_view parameter) const;

  // --- behaviours (this animator's instances; empty before it has taken its controller)
  std::vector<StateBehaviour*> GetBehaviours(int layer, std::string_view state) const;
  template <class T>
  T* GetBehaviour(int layer, std::string_view state) const {
    for (StateBehaviour* b : GetBehaviours(layer, state))
      if (auto* t = dynamic_cast<T*>(b)) return t;
    return nullptr;
  }

  // --- ticks
  void OnCreate() override;
  void OnLateTick() override;
  // Per layer its state and normalised time; every parameter's value.
  void ReportState(nlohmann::json& out) const override;

 private:
  struct Value {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float f = 0.f;
    int i = 0;
    bool b = false;
  };
  // What a callback may have changed: the controller (bindings_) or a layer's state (its epoch).
  struct Mark {
    uint64_t binding = 0, epoch = 0;
  };
  struct LayerRun {
    int state = -1;
    float normalizedTime = 0.f;
    bool fresh = true;     // no time has passed since the state began: its start point is still ahead
    bool entered = false;  // its behaviours were told it began
    bool exiting = false;  // its behaviours are being told it ends
    uint64_t epoch = 0;    // moves on every state change and jump in time
    std::vector<std::vector<std::unique_ptr<StateBehaviour>>> behaviours;  // per state of the layer
  };

  // binding
  const AnimatorController* Bound() const;
  void Bind();
  void BuildRuns(const AnimatorController& c);
  void CarryValues(const AnimatorController& c);
  // states
  const AnimatorState* StateAt(int layer) const;
  int ResolveLayer(std::string_view state, int layer) const;
  void EnterState(int layer, int state, float normalizedTime, bool reenter);
  void Notify(int layer, int kind);
  Mark MarkOf(int layer) const;
  bool Unchanged(int layer, Mark mark) const;
  AnimatorStateInfo InfoOf(int layer) const;
  // playback
  void Advance(int layer);
  void FireEvents(int layer, const AnimatorState& s, float from, float to, bool fresh);
  void DispatchEvent(const AnimationEvent& event);
  bool TakeTransition(int layer, float from, float to, bool fresh);
  bool ConditionsHold(const AnimatorTransition& t) const;
  void ConsumeTriggers(const AnimatorTransition& t);
  // parameters
  std::optional<Value> ReadValue(std::string_view parameter, AnimatorParameterType type, const char* op) const;
  Value* WritableValue(std::string_view parameter, AnimatorParameterType type, const char* op);
  bool Check(const Value* v, std::string_view parameter, AnimatorParameterType type, const char* op) const;
  const Value* LookUp(std::string_view parameter) const;

  ObjectId bound_;                // the controller the runs below were made for
  std::vector<LayerRun> runs_;
  std::vector<Value> values_;
  uint64_t bindings_ = 0;  // moves on every controller swap (the runs are rebuilt)
  int nesting_ = 0;        // state changes made from inside behaviours, to stop endless ping-pong
  bool binding_ = false;
};

}  // namespace engine

VQ_ENUM(engine::AnimatorParameterType, Float, Int, Bool, Trigger);
VQ_ENUM(engine::AnimatorConditionMode, Greater, Less, Equals, NotEqual, IfTrue, IfFalse, Trigger);
VQ_RECORD(engine::AnimatorCondition);
VQ_RECORD(engine::AnimatorTransition);
VQ_RECORD(engine::AnimationEvent);
VQ_RECORD(engine::AnimatorState);
VQ_RECORD(engine::AnimatorLayer);

namespace engine {

template <>
struct Codec<AnimatorParameter> {
  static bool Read(const Json& j, AnimatorParameter& v, const ReadContext& c);
  static Json Write(const AnimatorParameter& v, const WriteContext& w);
};

template <>
struct Codec<StateBehaviourEntry> {
  // {"type": "Name", "fields": {...}}: the type must be a registered state behaviour
  // and the fields must read (checked by making one).
  static bool Read(const Json& j, StateBehaviourEntry& v, const ReadContext& c);
  static Json Write(const StateBehaviourEntry& v, const WriteContext& w);
};

// A controller's layers are checked as a whole once read: state names, the
// default state, lengths, transition targets, event times.
template <>
struct Codec<std::vector<AnimatorLayer>> {
  static bool Read(const Json& j, std::vector<AnimatorLayer>& v, const ReadContext& c);
  static Json Write(const std::vector<AnimatorLayer>& v, const WriteContext& w);
};

// A clip's name, or null for none.
template <>
struct Codec<AnimationClip> {
  static bool Read(const Json& j, AnimationClip& v, const ReadContext& c);
  static Json Write(const AnimationClip& v, const WriteContext&) { return v.name.empty() ? Json() : Json(v.name); }
};

}  // namespace engine
