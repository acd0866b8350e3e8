#pragma once
// An animator state behaviour that eases one float parameter toward another
// while its state plays.

#include <string>

#include "platform/engine/animation/animator.h"
#include "platform/engine/animation/state_behaviour.h"

namespace game {

// Each update of its state: ParameterToLerp := lerp(itself, TargetParameter,
// frame delta × TimeMultiplier clamped to 0..1), an exponential approach.
class LerpFloat : public engine::StateBehaviour {
 public:
  std::string ParameterToLerp;
  std::string TargetParameter;
  float TimeMultiplier = 0.f;  // per second

  void OnStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;
};

}  // namespace game
