#pragma once
// Animation curves: a value over time given by keys, cubic Hermite between
// neighbouring keys, held flat outside the first and last key. A value type,
// authored as a field:
//
//   "_fadeCurve": [{"time": 0, "value": 0}, {"time": 1, "value": 1, "inTangent": 2}]
//   "_fadeCurve": [[0, 0], [0.5, 1, 0, 0], [1, 0]]          // [time, value, inTangent, outTangent]
//
// A tangent left out of the file is the straight-line slope towards the
// neighbouring key on that side (so keys without tangents join by straight
// lines); an explicit 0 makes the curve flat there.

#include <string>
#include <vector>

#include "platform/engine/core/authored.h"

namespace engine {

struct Keyframe {
  float time = 0.f;
  float value = 0.f;
  float inTangent = 0.f;   // slope (value per unit of time) arriving at the key
  float outTangent = 0.f;  // slope leaving the key

  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // A straight line from (t0, v0) to (t1, v1); flat outside.
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  // An S-shaped ease from (t0, v0) to (t1, v1) (flat tangents at both ends).
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float t0, float t1, float value);

  // The value at `time`: 0 without keys, the first (last) key's value before
  // (after) the keys.
  float Evaluate(float time) const;

  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return int(keys_.size()); }  // the number of keys
  // Replaces every key; they are sorted by time (keys of equal time keep their order).
  void SetKeys(std::vector<Keyframe> keys);
  // Adds a key and returns its index.
  int AddKey(const Keyframe& key);
  int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0.f, 0.f}); }
  // Replaces key `index` by `key` (time, value and tangents) and keeps the keys
  // sorted; returns the key's new index. Out of range: an error line and -1.
  int MoveKey(int index, const Keyframe& key);
  // Out of range: an error line, nothing removed.
  void RemoveKey(int index);

  friend bool operator==(const AnimationCurve&, const AnimationCurve&) = default;

 private:
  void Sort();

  std::vector<Keyframe> keys_;  // by time
};

template <>
struct Codec<AnimationCurve> {
  static bool Read(const Json& j, AnimationCurve& v, const ReadContext& c);
  static Json Write(const AnimationCurve& v, const WriteContext& w);
};

}  // namespace engine
