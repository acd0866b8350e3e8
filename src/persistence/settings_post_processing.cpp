/*
 * Registers the fields of post-processing effects and of the profile that holds them, so settings
 * code can switch authored grain and chromatic aberration.
 */
#include "src/persistence/settings_post_processing.h"

VQ_RECORD_FIELDS(game::PostProcessEffect) {
  using game::PostProcessEffect;
  r.Field("active", &PostProcessEffect::active);
  r.Field("enabled", &PostProcessEffect::enabled);
  r.Field("intensity", &PostProcessEffect::intensity);
}

namespace game {

VQ_ASSET(PostProcessProfile) {
  t.Field("grain", &PostProcessProfile::grain);
  t.Field("chromaticAberration", &PostProcessProfile::chromaticAberration);
}

}  // namespace game
