/*
 * Components that switch or ramp screen effects, working on camera filters, materials and
 * post-processing volumes held in Refs. Operations such as BlurOn or Fade just set a flag, and
 * OnTick then carries the change through frame by frame; the glitch, grey and filter switches take
 * effect in the call itself. Missing targets are reported through LogMissing, and those that tick
 * keep a reported_ flag so that the message does not repeat every frame. Several lookups fill a
 * Ref only when it is empty, which lets a reference set beforehand win.
 */
#include "src/effects/postfx_switches.h"

#include <algorithm>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/math.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/presentation/camera.h"
#include "platform/framework/variables.h"
#include "src/shell/foundation/foundation.h"

namespace game {

namespace {

// The filter of type T on the main camera, if both exist.
template <class T>
T* MainCameraFilter() {
  // The main camera is asked for at each call, but callers store the result, so a later change of
  // main camera does not reach them.
  const engine::Camera* camera = engine::Camera::main();
  return camera ? camera->object().GetComponent<T>() : nullptr;
}

}  // namespace

// ------------------------------------------------------------ BlurBackground

void BlurBackground::OnFirstTick() {
  // A filter already assigned is kept, even one that sits on another object.
  if (!CamFX_Blur_Movie) CamFX_Blur_Movie = object().GetComponent<engine::MovieBlurFilter>();
}

void BlurBackground::OnTick() {
  engine::MovieBlurFilter* blur = CamFX_Blur_Movie.get();
  if (!blur) {
    // The flag is never cleared, so a filter that is found and lost again gives no second message.
    if (!reported_) LogMissing(*this, "CamFX_Blur_Movie");
    reported_ = true;
    return;
  }
  // Steps per frame, whatever the frame's length.
  float r = blur->radius;
  // Both limits are tested before the step, so a step may pass one and be set right on the next
  // frame. At speed 50, clearing from 150 gives 50, -50 and then 0; from 800 it lands on 0 exactly
  // after 8 frames.
  if (blurring)
    r = r < maxBlur ? r + speed : maxBlur;
  else
    r = r > 0.f ? r - 2.f * speed : 0.f;
  blur->radius = r;
}

void BlurBackground::FadeBlackColor() const {
  if (engine::SceneObject* black = engine::Engine::Current().Find("blackcolor")) black->SendMessage("Fade");
}

// Calling this again while already blurring leaves the ramp as it is but sends "Fade" once more.
void BlurBackground::BlurOn() {
  FadeBlackColor();
  blurring = true;
}

void BlurBackground::BlurOff() {
  FadeBlackColor();
  // Raised on every call, whether or not a blur was running, and nothing in this class lowers it.
  framework::Variables::Current().SetGlobalBool(kBlurOffVariable, true);
  blurring = false;
}

// ------------------------------------------------------------ BeyondGlitcher

void BeyondGlitcher::OnEnable() {
  engine::SceneObject* camera = engine::Engine::Current().Find("Main Camera");
  engine::GlitchFilter* glitch = camera ? camera->GetComponent<engine::GlitchFilter>() : nullptr;
  // Stored even when null, so that a failed lookup also drops the filter of an earlier enable and
  // OnDisable then has nothing to undo.
  _glitch = glitch;
  if (!glitch) {
    LogMissing(*this, "glitch filter on \"Main Camera\"");
    return;
  }
  // Runs at each enable, so the amount goes back to kAmount even if it was changed in the
  // meantime.
  glitch->SetEnabled(true);
  glitch->glitchAmount = kAmount;
}

// Works on the remembered filter instead of searching again, so the one that was switched on is
// the one switched off.
void BeyondGlitcher::OnDisable() {
  if (engine::GlitchFilter* glitch = _glitch.get()) {
    glitch->glitchAmount = 0.f;
    glitch->SetEnabled(false);
  }
}

// ------------------------------------------------------------ ChangeBWAmount

void ChangeBWAmount::BeyondModeOn() {
  // Goes through each renderer's material(), and empty entries are passed over without a message,
  // unlike a missing mat below.
  for (const auto& sprite : sprites)
    if (engine::SpriteRenderer* r = sprite.get()) r->material()->SetFloat(kProperty, greyamount);
  if (engine::Material* shared = mat.get())
    shared->SetFloat(kProperty, greyamount);
  else
    LogMissing(*this, "mat");
}

// -------------------------------------------- ChromaticAbberationSineBreather

void ChromaticAbberationSineBreather::OnCreate() {
  // Done at creation so that the volume is known before the first OnTick needs it.
  if (!_postFXVolume) _postFXVolume = object().GetComponent<engine::PostProcessVolume>();
}

void ChromaticAbberationSineBreather::OnTick() {
  // Counted in real time and before the checks, so the ramp keeps its pace through a time scale of
  // 0 and while the profile is missing.
  _progress += engine::Time::UnscaledDeltaTime() * _speed;
  const engine::PostProcessVolume* volume = _postFXVolume.get();
  engine::PostProcessProfile* profile = volume ? volume->sharedProfile.get() : nullptr;
  if (!profile) {
    // The message tells the two causes apart: no volume at all, or a volume without a profile.
    if (!reported_) LogMissing(*this, volume ? "profile on its volume" : "_postFXVolume");
    reported_ = true;
    return;
  }
  // The progress itself is not capped, so the cap is made here: past 1 the blend is held at _max.
  // With _min 0.2 and _max 0.8, a progress of 0.5 gives 0.5 and one of 3 gives 0.8.
  const float blend = _progress > 1.f ? _max : _min + (_max - _min) * _progress;
  // Indexing creates the effect's entry when the profile has none, so no lookup can fail here. The
  // profile is shared, so other volumes using it get the same blend, and it keeps the value after
  // this component is gone.
  auto& settings = profile->custom[kEffect];
  settings.floats[kSetting] = blend;
}

// -------------------------------------------------------------- FadeInPostFX

void FadeInPostFX::OnTick() {
  if (!_isFading) return;
  // The clamp makes the last step land on exactly 1, whatever the frame length: 0.95 plus 0.1
  // becomes 1, so the curve is not read beyond its end.
  _progress = std::clamp(_progress + engine::Time::DeltaTime() * _fadeSpeed, 0.f, 1.f);
  if (engine::PostProcessVolume* volume = _targetVolume.get()) {
    volume->weight = _fadeCurve.Evaluate(_progress);
  } else if (!reported_) {
    // A missing volume does not hold up the fade: progress still runs to 1 and the component still
    // switches itself off.
    reported_ = true;
    LogMissing(*this, "_targetVolume");
  }
  // Disabling ends the ticking, but _isFading stays true and _progress stays at 1.
  if (_progress >= 1.f) SetEnabled(false);
}

// -------------------------------------------------------- REMOVECAMERAEFFECT

void REMOVECAMERAEFFECT::OnFirstTick() {
  // The two Refs are filled independently, so one can be assigned beforehand while the other comes
  // from the main camera.
  if (!filmgrain) filmgrain = MainCameraFilter<engine::FilmGrainFilter>();
  if (!blurhole) blurhole = MainCameraFilter<engine::HoleBlurFilter>();
}

// Shared by TurnOFF and TurnON. A missing filter is reported on each call, as there is no flag
// here, and the other one is still switched.
void REMOVECAMERAEFFECT::Switch(bool on) {
  if (engine::FilmGrainFilter* f = filmgrain.get())
    f->SetEnabled(on);
  else
    LogMissing(*this, "filmgrain");
  if (engine::HoleBlurFilter* f = blurhole.get())
    f->SetEnabled(on);
  else
    LogMissing(*this, "blurhole");
}

// ---------------------------------------------------------- TempShaderToggle

void TempShaderToggle::OnFirstTick() {
  // These lookups overwrite the fields without testing them, so the filters are always those of
  // the camera that is main at this moment.
  grain = MainCameraFilter<engine::FilmGrainFilter>();
  sideblurs = MainCameraFilter<engine::HoleBlurFilter>();
  glitch = MainCameraFilter<engine::NoisyGlitchFilter>();
  chroma = MainCameraFilter<engine::ChromaticAberrationFilter>();
  // The ones the camera lacks are left alone.
  if (auto* f = grain.get()) f->SetEnabled(false);
  if (auto* f = sideblurs.get()) f->SetEnabled(false);
  if (auto* f = glitch.get()) f->SetEnabled(false);
  if (auto* f = chroma.get()) f->SetEnabled(false);
}

// ------------------------------------------------------------- registration

VQ_COMPONENT(BlurBackground) {
  t.Field("CamFX_Blur_Movie", &BlurBackground::CamFX_Blur_Movie);
  t.Field("speed", &BlurBackground::speed);
  t.Field("maxBlur", &BlurBackground::maxBlur);
  t.Field("blurring", &BlurBackground::blurring);
  t.Operation("BlurOn", &BlurBackground::BlurOn);
  t.Operation("BlurOff", &BlurBackground::BlurOff);
}

VQ_COMPONENT(BeyondGlitcher) { t.Field("_glitch", &BeyondGlitcher::_glitch); }

VQ_COMPONENT(ChangeBWAmount) {
  t.Field("mat", &ChangeBWAmount::mat);
  t.Field("sprites", &ChangeBWAmount::sprites);
  t.Field("greyamount", &ChangeBWAmount::greyamount);
  t.Operation("BeyondModeOn", &ChangeBWAmount::BeyondModeOn);
}

VQ_COMPONENT(ChromaticAbberationSineBreather) {
  t.Field("_speed", &ChromaticAbberationSineBreather::_speed);
  t.Field("_min", &ChromaticAbberationSineBreather::_min);
  t.Field("_max", &ChromaticAbberationSineBreather::_max);
  t.Field("_progress", &ChromaticAbberationSineBreather::_progress);
  t.Field("_postFXVolume", &ChromaticAbberationSineBreather::_postFXVolume);
}

// Fade is registered as an operation so that it can be started by name; no operation stops a fade
// once it runs.
VQ_COMPONENT(FadeInPostFX) {
  t.Field("_fadeSpeed", &FadeInPostFX::_fadeSpeed);
  t.Field("_fadeCurve", &FadeInPostFX::_fadeCurve);
  t.Field("_targetVolume", &FadeInPostFX::_targetVolume);
  t.Field("_playOnAwake", &FadeInPostFX::_playOnAwake);
  t.Field("_isFading", &FadeInPostFX::_isFading);
  t.Field("_progress", &FadeInPostFX::_progress);
  t.Operation("Fade", &FadeInPostFX::Fade);
}

// Only the two public wrappers are registered; Switch, with its bool argument, stays internal.
VQ_COMPONENT(REMOVECAMERAEFFECT) {
  t.Field("filmgrain", &REMOVECAMERAEFFECT::filmgrain);
  t.Field("blurhole", &REMOVECAMERAEFFECT::blurhole);
  t.Operation("TurnOFF", &REMOVECAMERAEFFECT::TurnOFF);
  t.Operation("TurnON", &REMOVECAMERAEFFECT::TurnON);
}

VQ_COMPONENT(TempShaderToggle) {
  t.Field("grain", &TempShaderToggle::grain);
  t.Field("sideblurs", &TempShaderToggle::sideblurs);
  t.Field("glitch", &TempShaderToggle::glitch);
  t.Field("chroma", &TempShaderToggle::chroma);
}

}  // namespace game
