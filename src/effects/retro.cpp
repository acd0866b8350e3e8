/*
 * Draws pictures as an old television or a worn tape would show them, pixel by pixel on the CPU,
 * and runs the tape overlay and its counter. The image programs take their settings by name from
 * the pass. The tube program gets them from the material that CRT builds and refills before
 * drawing, the other three from a property sheet that DrawWithSheet fills from the effect's
 * blended settings. Those three mix their result into what the destination already holds, so they
 * count on being drawn in place. The remaining components share no state with the programs: they
 * write a profile's grain, switch sprites on and off, or set a text.
 */
#include "src/effects/retro.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/time.h"
#include "platform/engine/presentation/screen.h"
#include "platform/framework/game_state.h"
#include "platform/framework/variables.h"
#include "platform/input/input_system.h"

namespace game {

using engine::Log;
using engine::render::BlitPass;
using engine::render::Image;

namespace {

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// The source pixel at (x, y), clamped to the picture.
const uint8_t* At(const Image& image, int x, int y) {
  return image.at(std::clamp(x, 0, image.width - 1), std::clamp(y, 0, image.height - 1));
}

// Mixes `b` into the destination pixel by t (0..1).
void MixInto(uint8_t* d, const uint8_t* b, float t) {
  // The weight runs from 0 to 256, not 255, so both ends are exact: 0 leaves d as it was and 256
  // gives b. Halfway, d = 100 and b = 200 with w = 128 give (12800 + 25600 + 128) >> 8 = 150.
  const int w = int(Clamp01(t) * 256.f + 0.5f);
  for (int c = 0; c < 4; ++c) d[c] = uint8_t((d[c] * (256 - w) + b[c] * w + 128) >> 8);
}

}  // namespace

// ------------------------------------------------------------- the looks

// The tube: barrel curvature (black outside the glass), scan lines of the
// scan-line texture's size over the picture's height, an RGB dot mask,
// gamma, and the two line tints alternating.
VQ_IMAGE_PROGRAM(kTubeShader) {
  const Image& src = pass.source;
  Image& dst = pass.destination;
  const float distortion = pass.Float("_Distortion");
  // Gamma is a divisor in the exponent below, so it is kept off zero. A gamma of 2 turns a channel
  // of 0.25 into 0.5; 1 leaves it alone.
  const float gamma = std::max(pass.Float("_Gamma"), 0.05f);
  const float curve1 = pass.Float("_curvatureSet1"), curve2 = pass.Float("_curvatureSet2");
  const float yExtra = pass.Float("_YExtra");
  const float dotWeight = Clamp01(pass.Float("_dotWeight"));
  const engine::Vector4 size = pass.material ? pass.material->GetVector("_TextureSize") : engine::Vector4(512.f);
  // Only the y part of the size is used; the floor of 1 keeps at least one line over the picture.
  const float lines = std::max(size.y, 1.f);
  const float tint[2][3] = {{pass.Float("_rgb1R"), pass.Float("_rgb1G"), pass.Float("_rgb1B")},
                            {pass.Float("_rgb2R"), pass.Float("_rgb2G"), pass.Float("_rgb2B")}};
  const float aspect = float(src.width) / float(std::max(src.height, 1));
  for (int y = 0; y < dst.height; ++y) {
    // Pixel centres are mapped to -1..1, so the curvature is measured from the middle of the
    // picture and works the same at any size.
    const float ny = (float(y) + 0.5f) / float(dst.height) * 2.f - 1.f;
    const float scanPos = (float(y) + 0.5f) / float(dst.height) * lines;
    // Odd and even lines take different rows of `tint`. Within a line the factor below is 1 at
    // whole values of scanPos and falls to the clamped YExtra halfway between them, so 0.5 there
    // halves the light.
    const int line = int(scanPos) & 1;
    // Dark between lines; YExtra lifts the dark part.
    const float scan = 1.f - (1.f - Clamp01(yExtra)) * 0.5f * (1.f - std::cos(scanPos * 6.2831855f));
    for (int x = 0; x < dst.width; ++x) {
      const float nx = (float(x) + 0.5f) / float(dst.width) * 2.f - 1.f;
      const float r2 = nx * nx * curve1 * aspect * 0.5f + ny * ny * curve2;
      // With a positive distortion k grows towards the edges, so the source is read further out
      // than the pixel lies and the picture bulges. On a 4:3 source with CRT's default values a
      // corner has r2 = 0.33 + 1 = 1.33 and k = 1.13, which falls outside the glass and turns
      // black.
      const float k = 1.f + distortion * r2;
      const float sx = nx * k, sy = ny * k;
      uint8_t* d = dst.at(x, y);
      if (std::abs(sx) > 1.f || std::abs(sy) > 1.f) {
        d[0] = d[1] = d[2] = 0, d[3] = 255;
        continue;
      }
      // An sx or sy of exactly 1 lands one past the last pixel; At() brings it back inside.
      const uint8_t* s = At(src, int((sx + 1.f) * 0.5f * float(src.width)), int((sy + 1.f) * 0.5f * float(src.height)));
      const int dot = x % 3;
      for (int c = 0; c < 3; ++c) {
        float v = float(s[c]) / 255.f;
        v = std::pow(v, 1.f / gamma) * scan * Clamp01(tint[line][c]);
        // Each column keeps one channel at full strength (red at x = 0, green at 1, blue at 2).
        // The other two fall to 65% when the dot weight is 1.
        v *= c == dot ? 1.f : 1.f - 0.35f * dotWeight;
        d[c] = uint8_t(std::lround(Clamp01(v) * 255.f));
      }
      d[3] = s[3];
    }
  }
}

// Tape tracking: rows pushed sideways by a wave that runs with time, and a
// bright, torn band rolling down the picture; "_Blend" mixes it in,
// "_Speed" sets how fast it runs.
VQ_IMAGE_PROGRAM(kVhsGlitchShader) {
  const float blend = Clamp01(pass.Float("_Blend"));
  // Returning without drawing leaves the destination as it was, which is the unchanged picture
  // when drawn in place.
  if (blend <= 0.f) return;
  const Image& src = pass.source;
  Image& dst = pass.destination;
  // Even at speed 0 the tape runs at half time. At 0.5 the factor is 2.5, so the band, which needs
  // t to advance by 4, crosses the picture in 1.6 seconds.
  const float t = float(pass.time) * (0.5f + 4.f * std::max(pass.Float("_Speed"), 0.f));
  const float bandCentre = std::fmod(t * 0.25f, 1.f) * float(dst.height);
  const float bandHalf = float(dst.height) * 0.04f;
  for (int y = 0; y < dst.height; ++y) {
    // 1 on the band's centre row, falling evenly to 0 at bandHalf rows away: 9.6 rows in a picture
    // 240 high.
    const float inBand = std::max(0.f, 1.f - std::abs(float(y) - bandCentre) / bandHalf);
    const float wave = std::sin(float(y) * 0.05f + t * 3.f) * 0.004f + inBand * 0.03f;
    // At a width of 320 the sine moves rows by about one pixel either way, and the band adds up to
    // 9.6 more. A positive shift reads from further left, so the picture moves right and its edge
    // pixel is repeated.
    const int shift = int(std::lround(wave * float(dst.width)));
    const uint32_t tear = engine::HashBits(uint32_t(y), uint32_t(pass.frame));
    for (int x = 0; x < dst.width; ++x) {
      uint8_t px[4];
      const uint8_t* s = At(src, x - shift, y);
      std::copy(s, s + 4, px);
      if (inBand > 0.f) {
        // The lift is 40 to 99 on the centre row and fades with inBand. Hashing the row's own hash
        // with x gives grain that differs from pixel to pixel and is drawn anew for each frame.
        const int lift = int(inBand * float(40 + int(engine::HashBits(tear, uint32_t(x)) % 60u)));
        // The cap is the pixel's own alpha, not 255, so the band cannot light up a fully
        // transparent pixel.
        for (int c = 0; c < 3; ++c) px[c] = uint8_t(std::min(int(px[c]) + lift, int(px[3])));
      }
      MixInto(dst.at(x, y), px, blend);
    }
  }
}

// The second glitch: the colour channels split apart in flickering bands,
// with static lines; "_Blend" is how strong, "_Speed" how often the bands change.
VQ_IMAGE_PROGRAM(kVhsGlitch2Shader) {
  const float blend = Clamp01(pass.Float("_Blend"));
  if (blend <= 0.f) return;
  const Image& src = pass.source;
  Image& dst = pass.destination;
  // How many frames a pattern is held: 8 at speed 0, 5 at 0.5 (4.5 rounds up) and 1 at full speed.
  const int step = std::max(1, int(std::lround(8.f - 7.f * Clamp01(pass.Float("_Speed")))));
  // Whole-number division keeps the seed the same for `step` frames, so the bands and static stand
  // still until it changes.
  const uint32_t seed = uint32_t(pass.frame / step);
  // Roughly 18 bands over the height; the minimum of 2 also keeps y / band from dividing by zero
  // on very low pictures.
  const int band = std::max(dst.height / 18, 2);
  for (int y = 0; y < dst.height; ++y) {
    const uint32_t h = engine::HashBits(uint32_t(y / band), seed);
    // Up to 8 pixels at a width of 320 and full blend, scaled with the width. Red is read from the
    // right and blue from the left by this amount, while green and alpha stay in place.
    const int split = int(float(h % 9u) * blend * float(dst.width) / 320.f);
    // The percentage of static rows is cut to a whole number: 6 at full blend, 3 at 0.5, and none
    // below one sixth.
    const bool noisy = (engine::HashBits(uint32_t(y), seed + 7u) % 100u) < uint32_t(blend * 6.f);
    for (int x = 0; x < dst.width; ++x) {
      uint8_t px[4];
      const uint8_t* mid = At(src, x, y);
      px[0] = At(src, x + split, y)[0];
      px[1] = mid[1];
      px[2] = At(src, x - split, y)[2];
      px[3] = mid[3];
      if (noisy) {
        const uint8_t v = uint8_t(engine::HashBits(uint32_t(x), uint32_t(y) ^ seed) & 0xFFu);
        px[0] = px[1] = px[2] = std::min(v, px[3]);
      }
      MixInto(dst.at(x, y), px, blend);
    }
  }
}

// Colour bleeding: the colour runs to the right of what it belongs to, the
// more so with "_Blend"; "_Speed" makes the run breathe.
VQ_IMAGE_PROGRAM(kColorBleedShader) {
  const float blend = Clamp01(pass.Float("_Blend"));
  if (blend <= 0.f) return;
  const Image& src = pass.source;
  Image& dst = pass.destination;
  // Swings between 0.5 and 1. A speed of 0.5 gives one breath in two seconds; a speed of 0 holds
  // it at 0.75.
  const float breathe = 0.75f + 0.25f * std::sin(float(pass.time) * 6.2831855f * std::max(pass.Float("_Speed"), 0.f));
  // At a width of 320 and full blend this is 4 * 0.75 = 3 pixels in mid-breath. It must be at
  // least 1 because the sums are divided by it.
  const int reach = std::max(1, int(std::lround(blend * breathe * float(dst.width) / 80.f)));
  for (int y = 0; y < dst.height; ++y) {
    // Running sums over the `reach` pixels to the left of each pixel.
    int sum[3] = {0, 0, 0};
    for (int x = 0; x < dst.width; ++x) {
      const uint8_t* in = At(src, x, y);
      const uint8_t* out = At(src, x - reach, y);
      // Sliding window: the pixel at x enters and the one `reach` back leaves, so the cost does
      // not grow with the reach. Places left of the edge count as copies of the first pixel.
      for (int c = 0; c < 3; ++c) sum[c] += int(in[c]) - (x - reach >= 0 ? int(out[c]) : int(At(src, 0, y)[c]));
      // Column 0 starts the window as `reach` copies of the first pixel. With a reach of 3 the
      // sums are then 3*p0, 2*p0 + p1, p0 + p1 + p2, p1 + p2 + p3.
      if (x == 0)
        for (int c = 0; c < 3; ++c) sum[c] = int(in[c]) * reach;
      uint8_t* d = dst.at(x, y);
      const uint8_t* s = At(src, x, y);
      // Keep the brightness, take the smeared colour.
      const float luma = 0.299f * s[0] + 0.587f * s[1] + 0.114f * s[2];
      const float avg[3] = {float(sum[0]) / float(reach), float(sum[1]) / float(reach), float(sum[2]) / float(reach)};
      // Taking the average's own brightness away and adding the pixel's leaves only the colour
      // smeared. An average of (200, 100, 100) has a luma of 129.9; over a pixel of luma 80 it
      // becomes (150, 50, 50), then capped at alpha.
      const float avgLuma = 0.299f * avg[0] + 0.587f * avg[1] + 0.114f * avg[2];
      uint8_t px[4];
      for (int c = 0; c < 3; ++c)
        px[c] = uint8_t(std::clamp(int(std::lround(avg[c] - avgLuma + luma)), 0, int(s[3])));
      px[3] = s[3];
      MixInto(d, px, blend);
    }
  }
}

// The stack's custom effects: each sets its blended settings on its
// shader's property sheet and draws one full-screen pass of it.
namespace {
void DrawWithSheet(const engine::render::EffectPass& pass, const char* shader) {
  engine::Material* sheet = engine::render::PropertySheet(shader);
  // Without a sheet for the shader the effect is skipped and the picture stays as it is.
  if (!sheet) return;
  sheet->SetFloat("_Blend", pass.Float("blend"));
  sheet->SetFloat("_Speed", pass.Float("speed"));
  // The image is both source and destination, which the programs' mixing and their early return at
  // blend 0 rely on.
  engine::render::Blit(pass.image, pass.image, sheet, pass.frame, pass.time);
}
}  // namespace

// The setting names here must stay the ones DrawWithSheet asks the pass for.
VQ_FULL_SCREEN_EFFECT(kVhsGlitchEffect, {{"blend", 0.5f}, {"speed", 0.5f}}) { DrawWithSheet(pass, kVhsGlitchShader); }
VQ_FULL_SCREEN_EFFECT(kVhsGlitch2Effect, {{"blend", 0.5f}, {"speed", 0.5f}}) { DrawWithSheet(pass, kVhsGlitch2Shader); }
VQ_FULL_SCREEN_EFFECT(kColorBleedEffect, {{"blend", 0.5f}, {"speed", 0.5f}}) { DrawWithSheet(pass, kColorBleedShader); }

// -------------------------------------------------------------------- CRT

int ScanLinesSize(CRTScanLinesSizes size) { return 32 << std::clamp(int(size), 0, 5); }

engine::Material* CRT::curMaterial() {
  if (!curShader) return nullptr;
  // A changed curShader replaces the material, and OnDisable drops it, so a pointer returned
  // earlier must not be kept across either. The new material holds none of the component's values
  // until SetMaterialValues runs.
  if (!material_ || material_->shader.get() != curShader.get()) {
    // Made for this component only: not one of the game's resources, never saved.
    material_ = engine::Material::Create(curShader.get(), curShader->name + " (CRT)");
  }
  return material_.get();
}

void CRT::SetMaterialValues() {
  engine::Material* m = curMaterial();
  if (!m) return;
  // The property names must match those the tube program reads, since the name is the only link
  // between the two.
  m->SetFloat("_Distortion", Distortion);
  m->SetFloat("_Gamma", Gamma);
  m->SetFloat("_curvatureSet1", CurvatureSet1);
  m->SetFloat("_curvatureSet2", CurvatureSet2);
  m->SetFloat("_YExtra", YExtra);
  m->SetFloat("_rgb1R", rgb1.r);
  m->SetFloat("_rgb1G", rgb1.g);
  m->SetFloat("_rgb1B", rgb1.b);
  m->SetFloat("_rgb2R", rgb2.r);
  m->SetFloat("_rgb2G", rgb2.g);
  m->SetFloat("_rgb2B", rgb2.b);
  m->SetFloat("_dotWeight", DotWeight);
  // The enum's index is turned into a size: S512 is index 4, and 32 << 4 = 512.
  const float size = float(ScanLinesSize(scanSize));
  m->SetVector("_TextureSize", {size, size, 0.f, 0.f});
}

void CRT::OnFirstTick() {
  if (!engine::Screen::supportsImageEffects()) SetEnabled(false);
}

void CRT::OnLateTick() { SetMaterialValues(); }

void CRT::OnDisable() { material_.reset(); }

void CRT::OnRenderImage(const Image& source, Image& destination, int64_t frame, double time) {
  if (!curShader) {
    // The destination must be filled even with nothing to apply, so the source is copied whole.
    destination = source;
    return;
  }
  // Set again just before drawing, so field changes since the late tick count, and a material made
  // anew for another shader is filled before its first use.
  SetMaterialValues();
  engine::render::Blit(source, destination, curMaterial(), frame, time);
}

// ------------------------------------------------ VHS_TVCameraEffectChanger

void VHS_TVCameraEffectChanger::OnCreate() {
  engine::PostProcessVolume* volume = _postFXVolume.get();
  engine::PostProcessProfile* profile = volume ? volume->sharedProfile.get() : nullptr;
  if (profile && profile->grain) {
    profile_ = profile;
    // Points into the profile itself, not a copy, so SetGrain changes the grain for whatever else
    // uses that profile. It stays null if the volume, its profile or the grain is absent.
    _grain = &*profile->grain;
    return;
  }
  Log::Error("Cannot find PostFX 'Grain'");
}

void VHS_TVCameraEffectChanger::SetGrain(float intensity) {
  // Without grain in the profile there is nothing to set (the component is unusable).
  if (_grain && profile_) _grain->intensity = intensity;
}

void VHS_TVCameraEffectChanger::OnEnable() { SetGrain(0.2f); }
// Puts back a fixed 1, not the intensity the profile had before OnEnable.
void VHS_TVCameraEffectChanger::OnDisable() { SetGrain(1.f); }
void VHS_TVCameraEffectChanger::OnDestroy() { SetGrain(1.f); }

// ------------------------------------------------------------------ VHSLOGIC

void VHSLOGIC::OnTick() {
  const framework::StateHandler& state = framework::StateHandler::Current();
  const bool paused = state.IsPaused(), cutscene = state.IsInCutscene();
  const bool shown = !(paused || cutscene);
  // Written on each tick, so a sprite switched on or off elsewhere is overruled at the next one.
  if (engine::SpriteRenderer* r = back.get()) r->SetEnabled(shown);
  if (engine::SpriteRenderer* r = vhs.get()) r->SetEnabled(shown);
  const float horizontal = ::input::InputSystem::Current().Engine().Axis("Horizontal");
  // Nothing here waits for the stick to be released: the hotspot is run on each tick until one of
  // the conditions stops it. The -0.1 ignores a stick resting slightly off centre.
  if (horizontal < -0.1f && !framework::Variables::Current().GetLocalBool(0) && !cutscene && !paused &&
      !state.IsInDialogOptions()) {
    if (framework::Hotspot* hotspot = play.get()) hotspot->RunUseInteraction();
  }
}

// ------------------------------------------------------------------ VHSTimer

std::string VHSTimer::Format(double seconds) {
  // Negative times show as 00:00:00, and fractions are cut, not rounded. 3725.9 seconds give 62
  // whole minutes, so 1 hour and 2 minutes, and 3725 % 60 = 5: "01:02:05".
  const double t = std::max(seconds, 0.0);
  const int64_t wholeMinutes = int64_t(t / 60.0);
  const int64_t wholeSeconds = int64_t(t);
  return fmt::format("{:02}:{:02}:{:02}", wholeMinutes / 60, wholeMinutes % 60, wholeSeconds % 60);
}

// Takes the text on the component's own object, replacing whatever the field held.
void VHSTimer::OnCreate() { _timerText = object().GetComponent<engine::Text>(); }

void VHSTimer::OnTick() {
  // Time is counted even when there is no text to show it.
  _timer += double(engine::Time::DeltaTime());
  if (engine::Text* text = _timerText.get()) text->text = Format(_timer);
}

// material_ is not listed, as it is built from curShader when needed.
VQ_COMPONENT(CRT) {
  t.Field("curShader", &CRT::curShader);
  t.Field("Distortion", &CRT::Distortion);
  t.Field("Gamma", &CRT::Gamma);
  t.Field("YExtra", &CRT::YExtra);
  t.Field("CurvatureSet1", &CRT::CurvatureSet1);
  t.Field("CurvatureSet2", &CRT::CurvatureSet2);
  t.Field("DotWeight", &CRT::DotWeight);
  t.Field("scanSize", &CRT::scanSize);
  t.Field("rgb1", &CRT::rgb1);
  t.Field("rgb2", &CRT::rgb2);
}

VQ_COMPONENT(VHS_TVCameraEffectChanger) { t.Field("_postFXVolume", &VHS_TVCameraEffectChanger::_postFXVolume); }

VQ_COMPONENT(VHSLOGIC) {
  t.Field("play", &VHSLOGIC::play);
  t.Field("back", &VHSLOGIC::back);
  t.Field("vhs", &VHSLOGIC::vhs);
}

VQ_COMPONENT(VHSTimer) {
  t.Field("_timer", &VHSTimer::_timer);
  t.Field("_timerText", &VHSTimer::_timerText);
}

}  // namespace game
