#pragma once
// Animators: controllers as data (layers of states with a clip, a length, a
// loop flag and a speed) and the component that plays them. Each layer has a
// current state and its normalised time (0 at the start, 1 at the end of one
// pass, growing past 1 while a looping state repeats).

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/asset.h"
#include "platform/engine/authored.h"
#include "platform/engine/component.h"

namespace engine {

struct AnimatorState {
  std::string name;
  std::string clip;      // the clip's name (defaults to the state's)
  float length = 1.f;    // seconds of one pass at speed 1
  bool loop = false;
  float speed = 1.f;
};

struct AnimatorLayer {
  std::string name;
  std::vector<AnimatorState> states;
  std::string defaultState;  // empty: the first state
};

class AnimatorController : public Asset {
 public:
  std::vector<AnimatorLayer> layers;
};

class Animator : public Component {
 public:
  Ref<AnimatorController> controller;
  float speed = 1.f;  // playback speed of every layer

  // Starts `state` on `layer` at `normalizedTime` (layer -1: the first layer
  // that has the state). An unknown state writes an error line.
  void Play(std::string_view state, int layer = -1, float normalizedTime = 0.f);
  bool HasState(int layer, std::string_view state) const;
  int layerCount() const;
  std::string CurrentStateName(int layer) const;  // empty when the layer has none
  bool IsCurrentState(int layer, std::string_view state) const;
  float NormalizedTime(int layer) const;
  std::string CurrentClipName(int layer) const;
  void SetController(AnimatorController* newController);

  void OnCreate() override;
  void OnTick() override;

 private:
  struct LayerRun {
    int state = -1;
    float normalizedTime = 0.f;
  };
  const AnimatorState* StateAt(int layer) const;
  void Reset();

  std::vector<LayerRun> run_;
};

}  // namespace engine

VQ_RECORD(engine::AnimatorState);
VQ_RECORD(engine::AnimatorLayer);
