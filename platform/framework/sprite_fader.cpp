/*
 * Fades a sprite's alpha in a coroutine that steps once a frame; fade_ holds the handle of the
 * latest run, which Fade stops before it sets the alpha or starts the next run.
 */
#include "platform/framework/sprite_fader.h"

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/time.h"

namespace framework {

void SpriteFader::Fade(float targetAlpha, float seconds) {
  engine::SpriteRenderer* r = object().GetComponent<engine::SpriteRenderer>();
  if (!r) {
    engine::Log::Error(fmt::format("'{}': SpriteFader has no sprite renderer to fade.", object().Path()));
    return;
  }
  // Needed for an instant change too, or the old run would overwrite the alpha on its next frame.
  StopSequence(fade_);
  if (seconds <= 0.f) {
    r->color.a = targetAlpha;
    return;
  }
  fade_ = StartSequence(Run(r->color.a, targetAlpha, seconds));
}

bool SpriteFader::IsFading() const { return engine::Scheduler::Current().IsRunning(fade_); }

engine::Sequence SpriteFader::Run(float from, float to, float seconds) {
  float elapsed = 0.f;
  while (true) {
    co_await engine::NextFrame();
    engine::SpriteRenderer* r = object().GetComponent<engine::SpriteRenderer>();
    if (!r) co_return;
    elapsed += engine::Time::DeltaTime();
    const bool done = elapsed + float(engine::kSequenceTimeEpsilon) >= seconds;
    // The last step writes `to` exactly, with no overshoot. From 1 to 0 over 2 s, 0.5 s gives
    // 0.75.
    r->color.a = done ? to : engine::Lerp(from, to, elapsed / seconds);
    if (done) co_return;
  }
}

VQ_COMPONENT(SpriteFader) {
  t.Operation("FadeIn", &SpriteFader::FadeIn);
  t.Operation("FadeOut", &SpriteFader::FadeOut);
}

}  // namespace framework
