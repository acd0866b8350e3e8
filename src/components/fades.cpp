/*
 * Drives alpha and mask-cutoff fades in two ways. SpriteRendererAlphaFade, SpriteMaskFader and
 * FadeInInteraction start coroutine sequences that write one step, wait for the next frame and go
 * on; the other working fades advance in OnTick from plain fields that an operation, scene data or
 * a local variable sets. The sprite or image is usually looked up once at creation and kept as a
 * reference, which is tested again before use because the target can disappear while a fade is
 * running. The registration blocks at the end give the fields and operations their names.
 */
#include "src/components/fades.h"

#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/time.h"
#include "platform/framework/variables.h"

namespace game {

using engine::Image;
using engine::Log;
using engine::SpriteMask;
using engine::SpriteRenderer;
using engine::Time;

namespace {

// Clamp that tolerates lo > hi (then hi wins), as authored bounds may be odd.
float Clamp(float value, float lo, float hi) { return value < lo ? lo : (value > hi ? hi : value); }

// Moves by at most maxDelta and returns the target itself once it is within reach, so the value
// neither overshoots nor jitters around it. From 0.5 towards 1 with a step of 0.2 it gives 0.7,
// 0.9, then exactly 1.
float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

// Rises from 0 to `length` and falls back, period 2 * length.
float PingPong(double t, float length) {
  // A zero length would make the fmod below divide by zero and yield NaN, which would end up in
  // the alpha.
  if (length <= 0.f) return 0.f;
  // With length 0.5 and t 0.7, wrapped is 0.7 and the result 0.5 - 0.2 = 0.3, already on the way
  // down. The remainder is taken in double so that a long-running clock keeps its fraction.
  const double wrapped = std::fmod(t, 2.0 * length);
  return float(length - std::fabs(wrapped - length));
}

// The sprite renderer on the component's object, or one error line.
SpriteRenderer* OwnRenderer(const engine::Component& c) {
  SpriteRenderer* r = c.object().GetComponent<SpriteRenderer>();
  if (!r) c.ReportMissing("sprite renderer");
  return r;
}

Image* OwnImage(const engine::Component& c) {
  Image* image = c.object().GetComponent<Image>();
  if (!image) c.ReportMissing("image");
  return image;
}

}  // namespace

// ------------------------------------------------- SpriteRendererAlphaFade

void SpriteRendererAlphaFade::OnFirstTick() { _spriteRenderer = object().GetComponent<SpriteRenderer>(); }

// FadeIn and FadeOut call this before creating a sequence, since both sequences read the
// renderer's colour at their start without a null test.
SpriteRenderer* SpriteRendererAlphaFade::Renderer() {
  // A fade asked for before the first tick still finds the renderer.
  if (!_spriteRenderer) _spriteRenderer = OwnRenderer(*this);
  return _spriteRenderer.get();
}

void SpriteRendererAlphaFade::FadeIn() {
  if (Renderer()) StartSequence(FadeInSequence());
}

void SpriteRendererAlphaFade::FadeOut() {
  if (Renderer()) StartSequence(FadeOutSequence());
}

// An engaged `authored` means the key is currently displaced. It is cleared after the key is put
// back, so the next Move records the authored key afresh.
void SpriteRendererAlphaFade::Restore(std::optional<engine::Keyframe>& authored, bool last) {
  if (!authored || _fadeCurve.length() == 0) return;
  _fadeCurve.MoveKey(last ? _fadeCurve.length() - 1 : 0, *authored);
  authored.reset();
}

int SpriteRendererAlphaFade::Move(std::optional<engine::Keyframe>& authored, bool last, float time, float value) {
  // With no keys there is nothing to copy or remember, so `authored` stays empty and MoveKey's
  // result goes straight back to the caller.
  if (_fadeCurve.length() == 0) return _fadeCurve.MoveKey(0, {time, value, 0.f, 0.f});  // the error line
  engine::Keyframe key = last ? _fadeCurve.keys().back() : _fadeCurve.keys().front();
  // Only the first displacement is recorded. Without this test, two fade-ins in a row would store
  // the already moved key as the authored one.
  if (!authored) authored = key;
  // Only time and value change; the rest of the key is carried over from the copy.
  key.time = time;
  key.value = value;
  return _fadeCurve.MoveKey(last ? _fadeCurve.length() - 1 : 0, key);
}

// Plays the curve forwards from the current alpha. With alpha 0.4 the first key becomes (0, 0.4),
// and the sprite climbs from there to the authored last key, which Restore has to put back first
// if a fade-out had moved it.
engine::Sequence SpriteRendererAlphaFade::FadeInSequence() {
  SpriteRenderer* r = _spriteRenderer.get();
  const float alpha = r->color.a;
  Restore(authoredLast_, true);
  Move(authoredFirst_, false, 0.f, alpha);
  Log::Info(fmt::format("{}", alpha));
  if (_fadeCurve.length() > 0) Log::Info(fmt::format("{}", _fadeCurve.keys().front().value));

  float progress = 0.f;
  while (progress < 1.f) {
    // The reference is read again after each wait, because a pointer kept across frames could
    // outlive the renderer.
    if (!(r = _spriteRenderer.get())) co_return;
    // The alpha is written before progress advances, so the first frame shows the curve at 0,
    // where the moved key sits, and the fade starts without a jump.
    r->color.a = _fadeCurve.Evaluate(progress);
    progress += Time::DeltaTime() * _speed;
    co_await engine::NextFrame();
  }
  // The loop writes only for progress below 1. With steps of 0.4 it shows 0, 0.4 and 0.8, and this
  // line supplies the exact end of the curve.
  if ((r = _spriteRenderer.get())) r->color.a = _fadeCurve.Evaluate(1.f);
}

// Plays the same curve backwards, from time 1 to 0. The current alpha therefore goes into the last
// key, and the first key must be back at its authored value because that is where this fade ends.
engine::Sequence SpriteRendererAlphaFade::FadeOutSequence() {
  SpriteRenderer* r = _spriteRenderer.get();
  const float alpha = r->color.a;
  Restore(authoredFirst_, false);
  const int moved = Move(authoredLast_, true, 1.f, alpha);
  Log::Info(fmt::format("{}", alpha));
  // The index comes from Move, and a negative one means no key was moved, so it must not be used
  // to index the keys.
  if (moved >= 0) Log::Info(fmt::format("{}", _fadeCurve.keys()[size_t(moved)].value));

  float progress = 1.f;
  while (progress > 0.f) {
    if (!(r = _spriteRenderer.get())) co_return;
    r->color.a = _fadeCurve.Evaluate(progress);
    progress -= Time::DeltaTime() * _speed;
    co_await engine::NextFrame();
  }
  if ((r = _spriteRenderer.get())) r->color.a = _fadeCurve.Evaluate(0.f);
  // The sequence stays alive for one more frame after the final alpha; FadeInSequence ends without
  // such a wait.
  co_await engine::NextFrame();
}

// --------------------------------------------------------- SpriteMaskFader

void SpriteMaskFader::OnFirstTick() {
  // A mask that is already set wins; the object's own is only the fallback. FadeIn and FadeOut
  // repeat the lookup, as they may be called before the first tick.
  if (!mask) mask = object().GetComponent<SpriteMask>();
}

void SpriteMaskFader::FadeIn() {
  if (!mask) mask = object().GetComponent<SpriteMask>();
  if (!mask) return ReportMissing("sprite mask");
  StartSequence(Fade(true));
}

void SpriteMaskFader::FadeOut() {
  if (!mask) mask = object().GetComponent<SpriteMask>();
  if (!mask) return ReportMissing("sprite mask");
  StartSequence(Fade(false));
}

// Progress is derived from the time left, not summed per frame. With duration 2 and 1.5 seconds
// left, f is 1 - 1.5 / 2 = 0.25. Fading out swaps the two ends of the Lerp. A duration of 0 or
// less never enters the loop, so nothing is divided by zero and the cutoff stays as it was.
engine::Sequence SpriteMaskFader::Fade(bool in) {
  const double doneAt = Time::GameTime() + duration;
  // Ends at the start of the frame that reaches doneAt, without a last update.
  while (Time::GameTime() + engine::kSequenceTimeEpsilon < doneAt) {
    SpriteMask* m = mask.get();
    if (!m) co_return;
    const float f = 1.f - float(doneAt - Time::GameTime()) / duration;
    const float a = curve.length() > 0 ? curve.Evaluate(f) : f;
    m->alphaCutoff = in ? engine::Lerp(startAlphaCutout, endAlphaCutout, a) : engine::Lerp(endAlphaCutout, startAlphaCutout, a);
    co_await engine::NextFrame();
  }
}

// ------------------------------------------------------- FadeInInteraction

void FadeInInteraction::OnCreate() {
  _targetSpriteRenderer = OwnRenderer(*this);
  if (SpriteRenderer* r = _targetSpriteRenderer.get()) {
    // The sprite starts disabled and transparent, and stays hidden until FadeStart.
    r->SetEnabled(false);
    r->color.a = 0.f;
  }
}

// The sequences are held by the scheduler under this component's tag and use its fields, so they
// have to be stopped before the component goes away.
void FadeInInteraction::OnDestroy() { engine::Scheduler::Current().StopTag(Tag()); }

void FadeInInteraction::FadeStart() {
  if (_targetSpriteRenderer) StartFade(FadeInSequence());
}

void FadeInInteraction::FadeStop() {
  if (_targetSpriteRenderer) StartFade(FadeOutSequence());
}

// Needs a live renderer, which FadeStart and FadeStop check, because the tie is read through it.
// The tag comes from the instance id, so replacing a fade leaves those of other instances alone.
void FadeInInteraction::StartFade(engine::Sequence sequence) {
  // Tied to the renderer's object: it stops for good when that goes or is deactivated.
  const engine::ObjectId tie = _targetSpriteRenderer->object().id();
  engine::Scheduler::Current().StartTagged(std::move(sequence), Tag(), engine::TagMode::Replace, tie);
}

engine::Sequence FadeInInteraction::FadeInSequence() {
  SpriteRenderer* r = _targetSpriteRenderer.get();
  if (!r) co_return;
  // A finished fade-out leaves the renderer disabled, so it must be enabled again or the rising
  // alpha would not be seen.
  r->SetEnabled(true);
  float progress = 0.f;
  while (progress < 1.f) {
    if (!(r = _targetSpriteRenderer.get())) co_return;
    // Progress advances before the write, so the pass that reaches 1 is itself written and nothing
    // has to follow the loop.
    progress += Time::DeltaTime() * _fadeInSpeed;
    r->color.a = progress;
    co_await engine::NextFrame();
  }
}

engine::Sequence FadeInInteraction::FadeOutSequence() {
  SpriteRenderer* r = _targetSpriteRenderer.get();
  if (!r) co_return;
  float progress = 1.f;  // whatever the current alpha
  while (progress > 0.f) {
    if (!(r = _targetSpriteRenderer.get())) co_return;
    progress -= Time::DeltaTime() * _fadeOutSpeed;
    r->color.a = progress;
    co_await engine::NextFrame();
  }
  // Reached only when the fade-out runs to its end. One replaced by a fade-in stops earlier, so it
  // cannot disable the sprite that is being shown again.
  if ((r = _targetSpriteRenderer.get())) r->SetEnabled(false);
}

// ---------------------------------------------------------- FadeAlphaInOut

void FadeAlphaInOut::OnCreate() { renderer_ = OwnRenderer(*this); }

void FadeAlphaInOut::OnTick() {
  // The variable is polled only until it reads 1. After that the pulse no longer depends on it,
  // even if it changes back.
  if (!fading) {
    framework::Variables& vars = framework::Variables::Current();
    if (const framework::Variable* v = vars.locals().GetVariable(2)) {
      fading = v->IntegerValue() == 1;
    } else if (MarkReported("local variable 2")) {
      vars.Local(2);  // writes the framework's "not found" line, once
    }
  }
  SpriteRenderer* r = renderer_.get();
  // The alpha runs between min and min + max. With min 0.2 and max 0.5, clock time 0.7 gives 0.2 +
  // 0.3 = 0.5. The phase comes from the shared game clock, so a pulse can begin anywhere in its
  // cycle.
  if (fading && r) r->color.a = min + PingPong(Time::GameTime(), max);
}

// ------------------------------------------------------------- FadeBlackBG

void FadeBlackBG::OnCreate() { _spriteRenderer = OwnRenderer(*this); }

void FadeBlackBG::OnTick() {
  // A one-shot trigger, consumed before the renderer test, so the direction flips even when there
  // is no sprite.
  if (START) {
    fading = !fading;
    START = false;
  }
  SpriteRenderer* r = _spriteRenderer.get();
  if (!r) return;
  const float step = Time::DeltaTime() * speed;
  if (fading) {
    r->SetEnabled(true);
    r->color.a = Clamp(r->color.a + step, 0.f, max);
  } else {
    r->color.a = Clamp(r->color.a - step, 0.f, max);
    // The exact comparison works because Clamp returns 0 itself for a negative value: 0.01 - 0.05
    // becomes 0, not -0.04.
    if (r->color.a == 0.f) r->SetEnabled(false);
  }
}

// START flips the same flag, so calling this and setting START before the next tick cancel each
// other out.
void FadeBlackBG::Fade() { fading = !fading; }

// ----------------------------------------------- FadeGhost, FadeVozadSign

void FadeGhost::OnCreate() { renderer_ = OwnRenderer(*this); }

void FadeGhost::OnTick() {
  SpriteRenderer* r = renderer_.get();
  // The floor applies from the first fading frame, so a sprite that starts below it is lifted to
  // it: alpha 0.2 with maxFade 0.5 becomes 0.5.
  if (fading && r) r->color.a = std::fmax(r->color.a - fadeOutSpeed * Time::DeltaTime(), maxFade);
}

void FadeGhost::FadeStart() { fading = true; }

void FadeVozadSign::OnCreate() { renderer_ = OwnRenderer(*this); }

void FadeVozadSign::OnTick() {
  SpriteRenderer* r = renderer_.get();
  if (!fading || !r) return;
  r->color.a = std::fmax(r->color.a - fadeOutSpeed * Time::DeltaTime(), maxFade);
  for (const auto& extra : extras) {
    if (SpriteRenderer* e = extra.get()) {
      // The whole colour is copied, so an extra takes on red, green and blue too. This goes on
      // after the floor is reached, as nothing here clears `fading`.
      e->color = r->color;
    } else {
      ReportMissingOnce("sprite renderer in one of its extras");
    }
  }
}

void FadeVozadSign::FadeStart() { fading = true; }

// ---------------------------------------------------------- FadeImageThing

void FadeImageThing::OnCreate() { image_ = OwnImage(*this); }

void FadeImageThing::OnTick() {
  Image* image = image_.get();
  if (fading && image) image->color.a -= fadeOutSpeed * Time::DeltaTime();
}

void FadeImageThing::Fade() { fading = true; }

// ------------------------------------------------------------- FadeOpacity

void FadeOpacity::OnCreate() { _renderer = OwnRenderer(*this); }

void FadeOpacity::OnTick() {
  _progress = Clamp(_progress + Time::DeltaTime() * _fadeSpeed, 0.f, 1.f);
  // The clamp above keeps the base within 0..1. With _pow 2, half progress gives 0.25; with _pow 0
  // the result is 1 throughout, so the sprite stays opaque.
  if (SpriteRenderer* r = _renderer.get()) r->color.a = float(std::pow(1.f - _progress, _pow));
}

// -------------------------------------------------------------- ImageFader

void ImageFader::OnCreate() { _image = OwnImage(*this); }

void ImageFader::OnTick() {
  // Works in both directions and can be redirected midway: SetTargetAlpha only stores the new
  // target, and the next tick heads for it from the current alpha.
  if (Image* image = _image.get()) image->color.a = MoveTowards(image->color.a, _targetAlpha, _fadeSpeed * Time::DeltaTime());
}

void ImageFader::SetTargetAlpha(float inTargetAlpha) { _targetAlpha = inTargetAlpha; }

void ImageFader::SetTargetAlphaInstant(float inTargetAlpha) {
  if (Image* image = _image.get()) image->color.a = inTargetAlpha;
}

// ---------------------------------------------------- TestCanvasFadeToZero

void TestCanvasFadeToZero::OnEnable() {
  if (engine::CanvasGroup* group = engine::CanvasGroup::FindNearest(object()))
    group->alpha = 0.f;
  else
    ReportMissing("canvas group on its object or above");
}

// ------------------------------------------------------------ registration

VQ_COMPONENT(SpriteRendererAlphaFade) {
  // These strings are the registered names, and scenes start fades by operation name, so renaming
  // a member here does not require changing its string. The authored keys are left out, as they
  // are working state of the running object.
  t.Field("_speed", &SpriteRendererAlphaFade::_speed);
  t.Field("_fadeCurve", &SpriteRendererAlphaFade::_fadeCurve);
  t.Field("_spriteRenderer", &SpriteRendererAlphaFade::_spriteRenderer);
  t.Field("_useCurrentAlpha", &SpriteRendererAlphaFade::_useCurrentAlpha);
  t.Operation("FadeIn", &SpriteRendererAlphaFade::FadeIn);
  t.Operation("FadeOut", &SpriteRendererAlphaFade::FadeOut);
}

VQ_COMPONENT(SpriteMaskFader) {
  t.Field("mask", &SpriteMaskFader::mask);
  t.Field("startAlphaCutout", &SpriteMaskFader::startAlphaCutout);
  t.Field("endAlphaCutout", &SpriteMaskFader::endAlphaCutout);
  t.Field("duration", &SpriteMaskFader::duration);
  t.Field("curve", &SpriteMaskFader::curve);
  t.Operation("FadeIn", &SpriteMaskFader::FadeIn);
  t.Operation("FadeOut", &SpriteMaskFader::FadeOut);
}

VQ_COMPONENT(FadeInInteraction) {
  t.Field("_fadeInSpeed", &FadeInInteraction::_fadeInSpeed);
  t.Field("_fadeOutSpeed", &FadeInInteraction::_fadeOutSpeed);
  t.Field("_targetSpriteRenderer", &FadeInInteraction::_targetSpriteRenderer);
  t.Operation("FadeStart", &FadeInInteraction::FadeStart);
  t.Operation("FadeStop", &FadeInInteraction::FadeStop);
}

VQ_COMPONENT(FadeAlphaInOut) {
  t.Field("min", &FadeAlphaInOut::min);
  t.Field("max", &FadeAlphaInOut::max);
  t.Field("fading", &FadeAlphaInOut::fading);
}

VQ_COMPONENT(FadeBlackBG) {
  t.Field("speed", &FadeBlackBG::speed);
  t.Field("max", &FadeBlackBG::max);
  t.Field("fading", &FadeBlackBG::fading);
  t.Field("START", &FadeBlackBG::START);
  t.Field("_spriteRenderer", &FadeBlackBG::_spriteRenderer);
  t.Operation("Fade", &FadeBlackBG::Fade);
}

VQ_COMPONENT(FadeGhost) {
  t.Field("fading", &FadeGhost::fading);
  t.Field("fadeOutSpeed", &FadeGhost::fadeOutSpeed);
  t.Field("maxFade", &FadeGhost::maxFade);
  t.Operation("FadeStart", &FadeGhost::FadeStart);
}

VQ_COMPONENT(FadeVozadSign) {
  t.Field("fading", &FadeVozadSign::fading);
  t.Field("fadeOutSpeed", &FadeVozadSign::fadeOutSpeed);
  t.Field("maxFade", &FadeVozadSign::maxFade);
  t.Field("extras", &FadeVozadSign::extras);
  t.Operation("FadeStart", &FadeVozadSign::FadeStart);
}

VQ_COMPONENT(FadeImageThing) {
  t.Field("fading", &FadeImageThing::fading);
  t.Field("fadeOutSpeed", &FadeImageThing::fadeOutSpeed);
  t.Operation("Fade", &FadeImageThing::Fade);
}

VQ_COMPONENT(FadeOpacity) {
  t.Field("_fadeSpeed", &FadeOpacity::_fadeSpeed);
  t.Field("_pow", &FadeOpacity::_pow);
  t.Field("_renderer", &FadeOpacity::_renderer);
  t.Field("_progress", &FadeOpacity::_progress);
}

VQ_COMPONENT(ImageFader) {
  t.Field("_fadeSpeed", &ImageFader::_fadeSpeed);
  t.Field("_image", &ImageFader::_image);
  t.Field("_targetAlpha", &ImageFader::_targetAlpha);
  t.Operation("SetTargetAlpha", &ImageFader::SetTargetAlpha);
  t.Operation("SetTargetAlphaInstant", &ImageFader::SetTargetAlphaInstant);
}

VQ_COMPONENT(TestCanvasFadeToZero) {}

// This registration is the type's only code here; no fade is run from it.
VQ_COMPONENT(FadeOutDuringLoad) { t.Field("currentMusic", &FadeOutDuringLoad::currentMusic); }

}  // namespace game
