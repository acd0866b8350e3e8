#pragma once
// A post-processing profile, as far as the settings menu needs one: which
// full-screen effects it holds and whether each is switched on.
//
// The engine has no post-processing stack yet. This asset stands in for its
// profile so that scenes can author TogglePostFX's profiles and the toggle
// can be tested; when the engine grows one (volumes with weights, profiles,
// grain and chromatic aberration among its effects), TogglePostFX should
// take the engine's profile instead and this file goes. Nothing is drawn.
//
//   {"type": "PostProcessProfile", "name": "PostFX/Default", "fields": {
//     "grain": {"intensity": 0.3}, "chromaticAberration": {"intensity": 0.1}}}

#include <optional>

#include "platform/engine/core/asset.h"
#include "platform/engine/core/authored.h"

namespace game {

// One effect of a profile. Both flags must be on for the effect to show.
struct PostProcessEffect {
  bool active = true;     // the effect is part of the profile's output
  bool enabled = true;    // its "enabled" parameter
  float intensity = 0.f;  // 0..1, for the renderer; the settings menu leaves it alone

  bool Shows() const { return active && enabled; }
};

// Owned by the game's resources; shared by every volume that names it, so a
// change made through one is seen by all, for the rest of the run.
class PostProcessProfile : public engine::Asset {
 public:
  std::optional<PostProcessEffect> grain;                // film grain, when the profile holds it
  std::optional<PostProcessEffect> chromaticAberration;  // when the profile holds it
};

}  // namespace game

VQ_RECORD(game::PostProcessEffect);
