/*
 * Folds the profiles of the running engine's volumes into one set of effect values. Volumes that
 * pass the filter are walked from low to high priority, and each moves the running result toward
 * its own values, so the order of the walk decides the outcome. The volumes are only read. The
 * registrations give the field names that profiles and volumes are authored with.
 */
#include "platform/engine/presentation/post_processing.h"

#include <algorithm>

#include "platform/engine/core/engine.h"

VQ_RECORD_FIELDS(engine::PostProcessEffect) {
  using engine::PostProcessEffect;
  r.Field("active", &PostProcessEffect::active);
  r.Field("enabled", &PostProcessEffect::enabled);
  r.Field("intensity", &PostProcessEffect::intensity);
}

VQ_RECORD_FIELDS(engine::CustomEffectSettings) {
  using engine::CustomEffectSettings;
  r.Field("active", &CustomEffectSettings::active);
  r.Field("floats", &CustomEffectSettings::floats);
}

namespace engine {

BlendedPostProcess PostProcessStack::Blend(const NamedValues<float>* (*defaults)(std::string_view name)) {
  BlendedPostProcess out;
  Engine* engine = Engine::TryCurrent();
  if (!engine) return out;
  std::vector<PostProcessVolume*> volumes;
  for (PostProcessVolume* v : engine->FindComponents<PostProcessVolume>())
    if (v->enabled() && v->isGlobal && v->sharedProfile && v->weight > 0.f) volumes.push_back(v);
  // Stable, so volumes of equal priority keep the order FindComponents gave them, and the later
  // one has the last say.
  std::stable_sort(volumes.begin(), volumes.end(),
                   [](const PostProcessVolume* a, const PostProcessVolume* b) { return a->priority < b->priority; });
  const auto blendEffect = [](BlendedPostProcess::Effect& into, const std::optional<PostProcessEffect>& from, float w) {
    if (!from || !from->Shows()) return;
    // The first volume to show the effect scales up from 0 and later ones move what is there: 0.8
    // at weight 0.5 gives 0.4, then 0.2 at weight 0.5 gives 0.3.
    into.intensity = into.active ? into.intensity + (from->intensity - into.intensity) * w : from->intensity * w;
    into.active = true;
  };
  for (const PostProcessVolume* v : volumes) {
    const PostProcessProfile& p = *v->sharedProfile.get();
    const float w = std::clamp(v->weight, 0.f, 1.f);
    blendEffect(out.grain, p.grain, w);
    blendEffect(out.chromaticAberration, p.chromaticAberration, w);
    for (const auto& entry : p.custom) {
      // Named, not a structured binding: clang 14 cannot capture those in the lambda below.
      const auto& name = entry.first;
      const auto& settings = entry.second;
      // An inactive entry leaves what lower volumes gave; it does not switch the effect off.
      if (!settings.active) continue;
      auto it = std::find_if(out.custom.begin(), out.custom.end(), [&](const auto& c) { return c.name == name; });
      if (it == out.custom.end()) {
        BlendedPostProcess::Custom c;
        c.name = name;
        if (defaults)
          if (const NamedValues<float>* d = defaults(name)) c.floats = *d;
        out.custom.push_back(std::move(c));
        // The push may have moved the vector's storage, so the iterator is taken again.
        it = out.custom.end() - 1;
      }
      for (const auto& [key, value] : settings.floats) {
        // Indexing inserts a missing setting as 0, so 0.5 at weight 0.5 gives 0.25; from a default
        // of 1 it gives 0.75.
        float& f = it->floats[key];
        f += (value - f) * w;
      }
    }
  }
  std::sort(out.custom.begin(), out.custom.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return out;
}

VQ_ASSET(PostProcessProfile) {
  t.Field("grain", &PostProcessProfile::grain);
  t.Field("chromaticAberration", &PostProcessProfile::chromaticAberration);
  t.Field("custom", &PostProcessProfile::custom);
}

VQ_COMPONENT(PostProcessVolume) {
  t.Field("isGlobal", &PostProcessVolume::isGlobal);
  t.Field("weight", &PostProcessVolume::weight);
  t.Field("priority", &PostProcessVolume::priority);
  t.Field("sharedProfile", &PostProcessVolume::sharedProfile);
}

}  // namespace engine
