/*
 * Component code that changes the look of the screen at run time by writing to camera filters,
 * sprite materials and post-processing volumes. Most of the classes find their target once, keep
 * it in a Ref, and test that Ref at each use, so a missing target means no effect rather than a
 * null access. The blur, the colour bleed and the volume fade are ramps: a flag or a running
 * progress is stored, and OnTick moves the value on each frame. The others write their values at
 * once when enabled, called or first ticked. The blocks at the end register fields and operations
 * by name.
 */
#include "src/effects/filter_switches.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/presentation/camera.h"
#include "platform/framework/variables.h"
#include "src/effects/retro.h"

namespace game {

using engine::Log;

namespace {

// Gives null both when there is no main camera and when that camera lacks a T, so callers need
// just one test on the result.
template <class T>
T* MainCameraFilter() {
  const engine::Camera* main = engine::Camera::main();
  return main ? main->object().GetComponent<T>() : nullptr;
}

}  // namespace

// ---------------------------------------------------------- BlurBackground

void BlurBackground::FadeBlack() {
  // The object is looked up by name on each call, and a scene without a "blackcolor" object simply
  // skips the message.
  if (engine::SceneObject* black = engine::Engine::Current().Find("blackcolor")) black->SendMessage("Fade");
}

// Only the direction flag changes here; the radius itself moves in OnTick, so the blur builds up
// over the following frames.
void BlurBackground::BlurOn() {
  FadeBlack();
  blurring = true;
}

// The global is set when the blur starts to clear, not when the radius has reached 0.
void BlurBackground::BlurOff() {
  FadeBlack();
  framework::Variables::Current().SetGlobalBool(kSeenVariable, true);
  blurring = false;
}

// The lookup replaces whatever the field held before, so the filter has to sit on this component's
// own object.
void BlurBackground::OnFirstTick() { CamFX_Blur_Movie = object().GetComponent<engine::MovieBlurFilter>(); }

void BlurBackground::OnTick() {
  engine::MovieBlurFilter* blur = CamFX_Blur_Movie.get();
  if (!blur) {
    ReportOnce("blur", fmt::format("'{}': BlurBackground has no movie-blur filter.", object().Path()));
    return;
  }
  // A step a frame, not scaled by time; a radius off the step passes the limit for one frame.
  float r = blur->radius;
  // With speed 50 and maxBlur 800, a radius of 0 climbs to 800 in 16 frames and falls back in 8,
  // by 100 a frame. With maxBlur 120 it goes 50, 100, 150 and then settles on 120.
  if (blurring)
    r = r < maxBlur ? r + speed : maxBlur;
  else
    r = r > 0.f ? r - 2.f * speed : 0.f;
  blur->radius = r;
}

// ---------------------------------------------------------- BeyondGlitcher

void BeyondGlitcher::OnEnable() {
  // The camera is found by object name here, not through Camera::main(), and anew at each enable,
  // so a camera that was replaced in between is picked up.
  engine::SceneObject* camera = engine::Engine::Current().Find("Main Camera");
  _glitch = camera ? camera->GetComponent<engine::GlitchFilter>() : nullptr;
  engine::GlitchFilter* glitch = _glitch.get();
  if (!glitch) {
    Log::Error(fmt::format("'{}': BeyondGlitcher finds no glitch filter on \"Main Camera\".", object().Path()));
    return;
  }
  glitch->SetEnabled(true);
  glitch->glitchAmount = 0.1f;
}

// Undoes OnEnable on the filter remembered in _glitch. The amount is zeroed as well, so the filter
// does not come back at 0.1 if something else enables it later.
void BeyondGlitcher::OnDisable() {
  if (engine::GlitchFilter* glitch = _glitch.get()) {
    glitch->glitchAmount = 0.f;
    glitch->SetEnabled(false);
  }
}

// ---------------------------------------------------------- ChangeBWAmount

void ChangeBWAmount::BeyondModeOn() {
  // Sprites that are gone are skipped and the rest still get the value. There is no matching call
  // that restores the former amount.
  for (const auto& sprite : sprites)
    if (engine::SpriteRenderer* r = sprite.get()) r->material()->SetFloat("_EffectAmount", greyamount);
  if (engine::Material* m = mat.get()) m->SetFloat("_EffectAmount", greyamount);
}

// ------------------------------------------ ChromaticAbberationSineBreather

void ChromaticAbberationSineBreather::OnCreate() { _postFXVolume = object().GetComponent<engine::PostProcessVolume>(); }

// Progress runs on unscaled time, so the ramp goes on while the game is slowed or paused through
// the time scale. It advances even when no effect is found, so a profile that turns up late is
// joined partway through the ramp.
void ChromaticAbberationSineBreather::OnTick() {
  _progress += engine::Time::UnscaledDeltaTime() * _speed;
  engine::PostProcessVolume* volume = _postFXVolume.get();
  engine::PostProcessProfile* profile = volume ? volume->sharedProfile.get() : nullptr;
  engine::CustomEffectSettings* bleed = nullptr;
  // The effect is searched for with find, so a profile without a colour bleed is left without one
  // and reported instead.
  if (profile)
    if (auto it = profile->custom.find(kColorBleedEffect); it != profile->custom.end()) bleed = &it->second;
  if (!bleed) {
    ReportOnce("bleed", fmt::format("'{}': ChromaticAbberationSineBreather finds no ColorBleed in its volume's profile.",
                                    object().Path()));
    return;
  }
  // The shared profile: every volume using it changes, and the change outlives this component.
  bleed->floats["blend"] = engine::Lerp(_min, _max, _progress);
}

// ------------------------------------------------------------ FadeInPostFX

void FadeInPostFX::OnFirstTick() { _isFading = _playOnAwake; }

void FadeInPostFX::OnTick() {
  // The first tick copies _playOnAwake into _isFading, so that field alone decides whether the
  // fade starts by itself; otherwise it waits for Fade.
  if (!_isFading) return;
  // Scaled time drives this fade. A _fadeSpeed of 0.5 takes two scaled seconds from 0 to 1, and at
  // the default of 0 the progress never moves.
  _progress = std::clamp(_progress + engine::Time::DeltaTime() * _fadeSpeed, 0.f, 1.f);
  if (engine::PostProcessVolume* volume = _targetVolume.get()) volume->weight = _fadeCurve.Evaluate(_progress);
  // The check follows the weight write, so the curve's value at exactly 1 is applied before the
  // component stops ticking. Progress stays at 1 afterwards.
  if (_progress >= 1.f) SetEnabled(false);
}

// ------------------------------------------------------ REMOVECAMERAEFFECT

void REMOVECAMERAEFFECT::OnFirstTick() {
  // Both filters are looked up once; the switches below act on these two until the component is
  // gone, even if another camera becomes the main one.
  filmgrain = MainCameraFilter<engine::FilmGrainFilter>();
  blurhole = MainCameraFilter<engine::HoleBlurFilter>();
}

// Each filter is tested by itself, so a camera with just one of the two still has that one
// switched.
void REMOVECAMERAEFFECT::TurnOFF() {
  if (auto* f = filmgrain.get()) f->SetEnabled(false);
  if (auto* f = blurhole.get()) f->SetEnabled(false);
}

void REMOVECAMERAEFFECT::TurnON() {
  if (auto* f = filmgrain.get()) f->SetEnabled(true);
  if (auto* f = blurhole.get()) f->SetEnabled(true);
}

// -------------------------------------------------------- TempShaderToggle

void TempShaderToggle::OnFirstTick() {
  // The Refs are filled first and then used to disable each filter that was found. Nothing in this
  // class switches them on again.
  grain = MainCameraFilter<engine::FilmGrainFilter>();
  sideblurs = MainCameraFilter<engine::HoleBlurFilter>();
  glitch = MainCameraFilter<engine::NoisyGlitchFilter>();
  chroma = MainCameraFilter<engine::ChromaticAberrationFilter>();
  if (auto* f = grain.get()) f->SetEnabled(false);
  if (auto* f = sideblurs.get()) f->SetEnabled(false);
  if (auto* f = glitch.get()) f->SetEnabled(false);
  if (auto* f = chroma.get()) f->SetEnabled(false);
}

// Each string is the name a member is registered under and is separate from the C++ identifier, so
// renaming a member does not change it.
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

// _isFading and _progress are registered next to the settings, so the state of a running fade is
// reachable by name too.
VQ_COMPONENT(FadeInPostFX) {
  t.Field("_fadeSpeed", &FadeInPostFX::_fadeSpeed);
  t.Field("_fadeCurve", &FadeInPostFX::_fadeCurve);
  t.Field("_targetVolume", &FadeInPostFX::_targetVolume);
  t.Field("_playOnAwake", &FadeInPostFX::_playOnAwake);
  t.Field("_isFading", &FadeInPostFX::_isFading);
  t.Field("_progress", &FadeInPostFX::_progress);
  t.Operation("Fade", &FadeInPostFX::Fade);
}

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
