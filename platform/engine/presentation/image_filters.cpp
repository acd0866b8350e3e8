/*
 * Lists the settings of each filter component by name; no picture is processed here.
 */
#include "platform/engine/presentation/image_filters.h"

#include "platform/engine/core/authored.h"

namespace engine {

VQ_COMPONENT(ChromaticAberrationFilter) { t.Field("offset", &ChromaticAberrationFilter::offset); }

VQ_COMPONENT(MovieBlurFilter) {
  t.Field("radius", &MovieBlurFilter::radius);
  t.Field("factor", &MovieBlurFilter::factor);
  t.Field("fastFilter", &MovieBlurFilter::fastFilter);
}

VQ_COMPONENT(FilmGrainFilter) { t.Field("amount", &FilmGrainFilter::amount); }

// The strings stand apart from the members: renaming a member leaves its listed name as it was
// until the string is changed too.
VQ_COMPONENT(HoleBlurFilter) {
  t.Field("size", &HoleBlurFilter::size);
  t.Field("radius", &HoleBlurFilter::radius);
  t.Field("spotSize", &HoleBlurFilter::spotSize);
  t.Field("centerX", &HoleBlurFilter::centerX);
  t.Field("centerY", &HoleBlurFilter::centerY);
  t.Field("edgeAlphaBlur", &HoleBlurFilter::edgeAlphaBlur);
  t.Field("innerAlphaBlur", &HoleBlurFilter::innerAlphaBlur);
}

VQ_COMPONENT(GlitchFilter) { t.Field("glitchAmount", &GlitchFilter::glitchAmount); }

// glitchAmount is listed here as well because this class derives from ImageFilter, not from
// GlitchFilter, and has its own field.
VQ_COMPONENT(NoisyGlitchFilter) {
  t.Field("noiseAmount", &NoisyGlitchFilter::noiseAmount);
  t.Field("glitchAmount", &NoisyGlitchFilter::glitchAmount);
}

}  // namespace engine
