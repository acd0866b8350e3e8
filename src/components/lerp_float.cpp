/*
 * Moves one animator float a fraction of the way toward another on each update; both values live
 * in the animator.
 */
#include "src/components/lerp_float.h"

#include "platform/engine/core/authored.h"
#include "platform/engine/core/math.h"
#include "platform/engine/core/time.h"

namespace game {

void LerpFloat::OnStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
  const float current = animator.GetFloat(ParameterToLerp);
  const float target = animator.GetFloat(TargetParameter);
  // With a delta of 0.02 and a multiplier of 5 the fraction is 0.1: 0 heading for 1 becomes 0.1,
  // then 0.19.
  animator.SetFloat(ParameterToLerp, engine::Lerp(current, target, engine::Time::DeltaTime() * TimeMultiplier));
}

VQ_STATE_BEHAVIOUR(LerpFloat) {
  t.Field("ParameterToLerp", &LerpFloat::ParameterToLerp);
  t.Field("TargetParameter", &LerpFloat::TargetParameter);
  t.Field("TimeMultiplier", &LerpFloat::TimeMultiplier);
}

}  // namespace game
