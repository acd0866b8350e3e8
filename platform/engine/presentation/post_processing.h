#pragma once
// The post-processing stack, as data: profiles of screen effects and the
// volumes that apply them with a weight. The renderer blends the volumes
// (PostProcessStack::Blend) and runs the effects over the screen picture:
// its own (chromatic aberration, then grain), then the custom full-screen
// effects registered by name with the renderer (platform/engine/render/passes.h).
//
//   {"type": "PostProcessProfile", "name": "PostFX/Default", "fields": {
//     "grain": {"intensity": 0.3}, "chromaticAberration": {"intensity": 0.1},
//     "custom": {"ColorBleed": {"floats": {"amount": 0.5}}}}}

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/core/asset.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/component.h"
#include "platform/engine/presentation/sprites.h"

namespace engine {

// One of the stack's own effects in a profile. Both flags must be on for it to show.
struct PostProcessEffect {
  bool active = true;     // the effect is part of the profile's output
  bool enabled = true;    // its "enabled" parameter
  float intensity = 0.f;  // 0..1

  bool Shows() const { return active && enabled; }
};

// A custom full-screen effect in a profile: blendable float settings by name.
struct CustomEffectSettings {
  bool active = true;
  NamedValues<float> floats;  // unset settings take the effect's registered defaults
};

// Owned by the game's resources; shared by every volume that names it, so a
// change made through one is seen by all, for the rest of the run.
class PostProcessProfile : public Asset {
 public:
  std::optional<PostProcessEffect> grain;                // film grain, when the profile holds it
  std::optional<PostProcessEffect> chromaticAberration;  // when the profile holds it
  NamedValues<CustomEffectSettings> custom;              // effect name -> settings
};

// Applies a profile to the screen with a weight. Only global volumes are
// modelled: every enabled volume on an active object counts, lower priority first.
class PostProcessVolume : public Component {
 public:
  bool isGlobal = true;
  float weight = 1.f;    // 0..1
  float priority = 0.f;  // higher is blended later (wins)
  Ref<PostProcessProfile> sharedProfile;
};

// What the enabled volumes add up to for one frame.
struct BlendedPostProcess {
  struct Effect {
    bool active = false;
    float intensity = 0.f;
  };
  struct Custom {
    std::string name;
    NamedValues<float> floats;  // blended from 0 (or the registered default the caller seeds)
  };
  Effect grain, chromaticAberration;
  std::vector<Custom> custom;  // active custom effects, by name
};

namespace PostProcessStack {
// Blends the volumes of the running engine: each effect a volume's profile
// shows is active, and its values move from what the volumes below gave
// toward the profile's by the volume's weight (clamped to 0..1).
// `defaults(name)` gives a custom effect's starting values (may be null).
BlendedPostProcess Blend(const NamedValues<float>* (*defaults)(std::string_view name) = nullptr);
}  // namespace PostProcessStack

}  // namespace engine

VQ_RECORD(engine::PostProcessEffect);
VQ_RECORD(engine::CustomEffectSettings);
