#pragma once
// Old television and video-tape looks: the tube picture of a camera (CRT),
// three custom effects of the post-processing stack (the tape glitch, a
// second glitch, colour bleeding), the grain lowered while a TV camera is
// on, the tape overlay that follows the game state, and the tape counter.
//
// The stack's custom effects are named in profiles under "custom":
//   "custom": {"VHS_Glitch": {"floats": {"blend": 0.8, "speed": 0.5}}}
// Each has two blendable settings, `blend` and `speed` (0.5 by default), that
// its renderer passes to its shader as "_Blend" and "_Speed" before drawing
// one full-screen pass; they run after the stack's own effects.

#include <memory>
#include <string>

#include "platform/engine/core/component.h"
#include "platform/engine/core/math.h"
#include "platform/engine/presentation/post_processing.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/engine/render/passes.h"
#include "platform/framework/hotspots.h"

namespace game {

// The stack's custom effects, their shaders and their settings' defaults.
inline constexpr const char* kVhsGlitchEffect = "VHS_Glitch";
inline constexpr const char* kVhsGlitch2Effect = "VHS_Glitch2";
inline constexpr const char* kColorBleedEffect = "ColorBleed";
inline constexpr const char* kVhsGlitchShader = "Hidden/Custom/VHS_Glitch";
inline constexpr const char* kVhsGlitch2Shader = "Hidden/Custom/VHS_Glitch2";
inline constexpr const char* kColorBleedShader = "Hidden/Custom/ColorBleed";
// The tube shader the demo's CRT cameras name (any shader with an image program will do).
inline constexpr const char* kTubeShader = "Custom/CRT";

// Scan-line texture sizes; each names the size it stands for (32 << index).
enum class CRTScanLinesSizes { S32, S64, S128, S256, S512, S1024 };
int ScanLinesSize(CRTScanLinesSizes size);

// A camera's picture drawn through a tube shader: curvature, gamma, dot mask
// and scan lines. Without a shader the picture passes through unchanged.
class CRT : public engine::render::CameraImageEffect {
 public:
  engine::Ref<engine::Shader> curShader;
  float Distortion = 0.1f;
  float Gamma = 1.f;
  float YExtra = 0.5f;
  float CurvatureSet1 = 0.5f;
  float CurvatureSet2 = 1.f;
  float DotWeight = 1.f;
  CRTScanLinesSizes scanSize = CRTScanLinesSizes::S512;
  engine::Color rgb1 = engine::Color::White();
  engine::Color rgb2 = engine::Color::White();

  // The material made from curShader on first use (null without a shader).
  engine::Material* curMaterial();
  // Sets the material's values from the fields, in the tube shader's order.
  void SetMaterialValues();

  void OnFirstTick() override;  // off where the platform has no image effects
  void OnLateTick() override;   // the material's values, every frame (drawn or not)
  void OnDisable() override;    // the material goes at once (made again on the next use)
  void OnRenderImage(const engine::render::Image& source, engine::render::Image& destination, int64_t frame,
                     double time) override;

 private:
  std::unique_ptr<engine::Material> material_;
};

// Lowers the grain of a volume's profile to 0.2 while enabled, 1 otherwise.
class VHS_TVCameraEffectChanger : public engine::Component {
 public:
  engine::Ref<engine::PostProcessVolume> _postFXVolume;
  engine::PostProcessEffect* grain() const { return _grain; }

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void SetGrain(float intensity);
  engine::PostProcessEffect* _grain = nullptr;  // in the volume's profile; null when it has none
  engine::Ref<engine::PostProcessProfile> profile_;  // keeps _grain's owner in view
};

// The tape overlay: hidden while paused or in a cutscene; the stick held left
// runs the `play` hotspot while local variable 0 is false and the game is in
// none of cutscene, paused and dialogue options.
class VHSLOGIC : public engine::Component {
 public:
  engine::Ref<framework::Hotspot> play;
  engine::Ref<engine::SpriteRenderer> back;
  engine::Ref<engine::SpriteRenderer> vhs;

  void OnTick() override;
};

// The tape counter: hours, minutes and seconds of scaled time, "HH:MM:SS".
class VHSTimer : public engine::Component {
 public:
  double _timer = 0.0;  // seconds shown; double, so an hour of 1/60 steps does not drift
  engine::Ref<engine::Text> _timerText;

  // "HH:MM:SS" of `seconds` (hours take three digits from 100 on).
  static std::string Format(double seconds);

  void OnCreate() override;
  void OnTick() override;
};

}  // namespace game

VQ_ENUM(game::CRTScanLinesSizes, S32, S64, S128, S256, S512, S1024);
