/*
 * Evaluates and edits a curve of time-sorted keys, and reads and writes it as JSON. Evaluate and
 * AddKey find their place by binary search, so the changes made here keep keys_ sorted, either by
 * sorting the list or by inserting at the right spot. The reader checks the keys one by one, then
 * their order, and last fills in the tangents the JSON left out, which needs the neighbours on
 * both sides.
 */
#include "platform/engine/animation/animation_curve.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "platform/engine/core/log.h"

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) { Sort(); }

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Two keys at the same time have no slope; 0 avoids the division by zero.
  const float slope = t1 == t0 ? 0.f : (v1 - v0) / (t1 - t0);
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve({{t0, v0, 0.f, 0.f}, {t1, v1, 0.f, 0.f}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
  return AnimationCurve({{t0, value, 0.f, 0.f}, {t1, value, 0.f, 0.f}});
}

void AnimationCurve::Sort() {
  std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0.f;
  if (time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // For a time strictly between the first and last key, next lies inside the list and has a key
  // before it. With keys at 0, 1, 1 and 2, time 1 picks the second key at 1 as k0, so s is 0 and
  // that key's value wins.
  const auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                     [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& k1 = *next;
  const Keyframe& k0 = *(next - 1);
  const float span = k1.time - k0.time;
  if (span <= 0.f) return k1.value;
  const float s = (time - k0.time) / span;
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2.f * s3 - 3.f * s2 + 1.f;
  const float h10 = s3 - 2.f * s2 + s;
  const float h01 = -2.f * s3 + 3.f * s2;
  const float h11 = s3 - s2;
  // Tangents are slopes per unit of time while s runs from 0 to 1, hence the factor span. For keys
  // (0, 0) and (1, 1) with flat tangents, time 0.25 gives h01 = 0.15625, which is the result.
  return h00 * k0.value + h10 * span * k0.outTangent + h01 * k1.value + h11 * span * k1.inTangent;
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
  keys_ = std::move(keys);
  Sort();
}

int AnimationCurve::AddKey(const Keyframe& key) {
  const auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                                   [](float t, const Keyframe& k) { return t < k.time; });
  // Taken before the insert, which invalidates the iterator.
  const auto index = at - keys_.begin();
  keys_.insert(at, key);
  return int(index);
}

int AnimationCurve::MoveKey(int index, const Keyframe& key) {
  if (index < 0 || index >= length()) {
    Log::Error(fmt::format("AnimationCurve.MoveKey: no key {} (the curve has {}).", index, length()));
    return -1;
  }
  // The old key goes first, so the returned index no longer counts it: with keys at 0, 1 and 2,
  // moving key 0 to time 1.5 returns 1.
  keys_.erase(keys_.begin() + index);
  return AddKey(key);
}

void AnimationCurve::RemoveKey(int index) {
  if (index < 0 || index >= length()) {
    Log::Error(fmt::format("AnimationCurve.RemoveKey: no key {} (the curve has {}).", index, length()));
    return;
  }
  keys_.erase(keys_.begin() + index);
}

// ------------------------------------------------------------------ codec

namespace {

struct ReadKey {
  Keyframe key;
  bool hasIn = false, hasOut = false;
};

bool ReadOneKey(const Json& j, ReadKey& k, const ReadContext& c) {
  if (j.is_array()) {
    if (j.size() != 2 && j.size() != 4) {
      c.Fail("expected a key [time, value] or [time, value, inTangent, outTangent], got " + j.dump());
      return false;
    }
    bool ok = ReadFloat(j[0], k.key.time, c.At(size_t(0))) && ReadFloat(j[1], k.key.value, c.At(size_t(1)));
    if (j.size() == 4) {
      ok = ok && ReadFloat(j[2], k.key.inTangent, c.At(size_t(2))) && ReadFloat(j[3], k.key.outTangent, c.At(size_t(3)));
      k.hasIn = k.hasOut = true;
    }
    return ok;
  }
  if (!j.is_object()) {
    c.Fail("expected a key {\"time\": ..., \"value\": ...}, got " + JsonTypeName(j));
    return false;
  }
  bool ok = true;
  for (const char* required : {"time", "value"})
    if (!j.contains(required)) {
      c.Fail(std::string("a key needs \"") + required + "\"");
      ok = false;
    }
  for (const auto& [name, value] : j.items()) {
    float* target = name == "time"         ? &k.key.time
                    : name == "value"      ? &k.key.value
                    : name == "inTangent"  ? &k.key.inTangent
                    : name == "outTangent" ? &k.key.outTangent
                                           : nullptr;
    if (!target) {
      c.At(name).Fail("unknown field '" + name + "'");
      ok = false;
      continue;
    }
    // Reads first and combines after, so one bad field does not hide the errors of later ones.
    ok = ReadFloat(value, *target, c.At(name)) && ok;
  }
  // Presence decides, not the value: an explicit 0 must not be replaced by a slope.
  k.hasIn = j.contains("inTangent");
  k.hasOut = j.contains("outTangent");
  return ok;
}

float Slope(const Keyframe& a, const Keyframe& b) { return b.time == a.time ? 0.f : (b.value - a.value) / (b.time - a.time); }

}  // namespace

bool Codec<AnimationCurve>::Read(const Json& j, AnimationCurve& v, const ReadContext& c) {
  if (j.is_null()) {
    v = AnimationCurve();
    return true;
  }
  if (!j.is_array()) {
    c.Fail("expected an array of curve keys, got " + JsonTypeName(j));
    return false;
  }
  std::vector<ReadKey> keys(j.size());
  bool ok = true;
  for (size_t i = 0; i < j.size(); ++i) ok = ReadOneKey(j[i], keys[i], c.At(i)) && ok;
  if (!ok) return false;
  // Keys out of order are refused, not sorted; equal times pass.
  for (size_t i = 1; i < keys.size(); ++i)
    if (keys[i].key.time < keys[i - 1].key.time) {
      c.At(i).Fail(fmt::format("keys must be in time order ({} comes after {})", keys[i].key.time, keys[i - 1].key.time));
      return false;
    }
  // Missing tangents follow the straight line to the neighbour on that side.
  std::vector<Keyframe> out(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    Keyframe k = keys[i].key;
    const std::optional<float> before = i > 0 ? std::optional(Slope(keys[i - 1].key, k)) : std::nullopt;
    const std::optional<float> after = i + 1 < keys.size() ? std::optional(Slope(k, keys[i + 1].key)) : std::nullopt;
    // For [[0, 0], [1, 2], [3, 2]] the middle key gets 2 in and 0 out. An end key borrows the
    // slope of its only side, and a lone key gets 0.
    if (!keys[i].hasIn) k.inTangent = before.value_or(after.value_or(0.f));
    if (!keys[i].hasOut) k.outTangent = after.value_or(before.value_or(0.f));
    out[i] = k;
  }
  v = AnimationCurve(std::move(out));
  return true;
}

Json Codec<AnimationCurve>::Write(const AnimationCurve& v, const WriteContext&) {
  Json a = Json::array();
  // Both tangents are written out, so reading the result back derives none.
  for (const Keyframe& k : v.keys())
    a.push_back({{"time", k.time}, {"value", k.value}, {"inTangent", k.inTangent}, {"outTangent", k.outTangent}});
  return a;
}

}  // namespace engine
