/*
 * Keeps one running record per controller layer, holding the index of the current state and its
 * normalised time, and moves that time on each tick. Reset builds the records in run_ from the
 * controller's default states; Play then points a record at another state, and the queries look
 * the state up again through StateAt. States are held as indices into the controller's data, so
 * the controller must be in place before Reset, and swapping it goes through SetController to
 * restart every layer.
 */
#include "platform/engine/animator.h"

#include <fmt/format.h>

#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/time.h"

namespace engine {

void Animator::OnCreate() { Reset(); }

void Animator::Reset() {
  run_.clear();
  const AnimatorController* c = controller.get();
  if (!c) return;
  for (const AnimatorLayer& layer : c->layers) {
    LayerRun r;
    // A default name that matches no state leaves the index at -1, so the layer plays nothing. If
    // two states share the default name, the later one wins, as in Play.
    for (size_t i = 0; i < layer.states.size(); ++i)
      if (layer.defaultState.empty() ? i == 0 : layer.states[i].name == layer.defaultState) r.state = int(i);
    run_.push_back(r);
  }
}

void Animator::SetController(AnimatorController* newController) {
  controller = newController;
  Reset();
}

int Animator::layerCount() const { return int(run_.size()); }

// Checks the layer against both run_ and the controller, because the public controller field can
// be changed without a Reset and the two sizes may then differ. Gives null for a layer with no
// state.
const AnimatorState* Animator::StateAt(int layer) const {
  const AnimatorController* c = controller.get();
  if (!c || layer < 0 || layer >= int(run_.size()) || layer >= int(c->layers.size())) return nullptr;
  const int s = run_[size_t(layer)].state;
  const auto& states = c->layers[size_t(layer)].states;
  return s >= 0 && s < int(states.size()) ? &states[size_t(s)] : nullptr;
}

bool Animator::HasState(int layer, std::string_view state) const {
  const AnimatorController* c = controller.get();
  if (!c || layer < 0 || layer >= int(c->layers.size())) return false;
  for (const AnimatorState& s : c->layers[size_t(layer)].states)
    if (s.name == state) return true;
  return false;
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
  const AnimatorController* c = controller.get();
  // Catches a controller assigned straight to the field when its layer count differs from run_;
  // without this the writes to run_ below could go out of range. The rebuild sends every layer
  // back to its default.
  if (run_.size() != (c ? c->layers.size() : 0)) Reset();
  if (c && layer < 0) {
    // The loop stops once layer is no longer negative, so the lowest layer with the state is
    // taken. If none has it, layer stays negative and the error below follows.
    for (int i = 0; i < int(c->layers.size()) && layer < 0; ++i)
      if (HasState(i, state)) layer = i;
  }
  if (!c || layer < 0 || !HasState(layer, state)) {
    Log::Error(fmt::format("'{}': Animator has no state '{}'.", object().Path(), state));
    return;
  }
  const auto& states = c->layers[size_t(layer)].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == state) run_[size_t(layer)].state = int(i);
  run_[size_t(layer)].normalizedTime = normalizedTime;
}

std::string Animator::CurrentStateName(int layer) const {
  const AnimatorState* s = StateAt(layer);
  return s ? s->name : std::string();
}

bool Animator::IsCurrentState(int layer, std::string_view state) const {
  const AnimatorState* s = StateAt(layer);
  return s && s->name == state;
}

float Animator::NormalizedTime(int layer) const {
  return layer >= 0 && layer < int(run_.size()) ? run_[size_t(layer)].normalizedTime : 0.f;
}

std::string Animator::CurrentClipName(int layer) const {
  const AnimatorState* s = StateAt(layer);
  if (!s) return {};
  return s->clip.empty() ? s->name : s->clip;
}

void Animator::OnTick() {
  for (int i = 0; i < int(run_.size()); ++i) {
    const AnimatorState* s = StateAt(i);
    if (!s || s->length <= 0.f) continue;
    run_[size_t(i)].normalizedTime += Time::DeltaTime() * speed * s->speed / s->length;
  }
}

VQ_COMPONENT(Animator) {
  t.Field("controller", &Animator::controller);
  t.Field("speed", &Animator::speed);
  t.OperationFn("Play", +[](Animator& a, std::string state) { a.Play(state); });
}

VQ_ASSET(AnimatorController) { t.Field("layers", &AnimatorController::layers); }

}  // namespace engine

VQ_RECORD_FIELDS(engine::AnimatorState) {
  r.Field("name", &engine::AnimatorState::name);
  r.Field("clip", &engine::AnimatorState::clip);
  r.Field("length", &engine::AnimatorState::length);
  r.Field("loop", &engine::AnimatorState::loop);
  r.Field("speed", &engine::AnimatorState::speed);
}

VQ_RECORD_FIELDS(engine::AnimatorLayer) {
  r.Field("name", &engine::AnimatorLayer::name);
  r.Field("states", &engine::AnimatorLayer::states);
  r.Field("defaultState", &engine::AnimatorLayer::defaultState);
}
