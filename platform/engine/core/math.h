#pragma once
// Vector, quaternion and colour types the engine and the game share.

#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;

struct Color {
  float r = 0.f, g = 0.f, b = 0.f, a = 0.f;

  static constexpr Color White() { return {1.f, 1.f, 1.f, 1.f}; }
  static constexpr Color Black() { return {0.f, 0.f, 0.f, 1.f}; }
  static constexpr Color Clear() { return {0.f, 0.f, 0.f, 0.f}; }
  friend bool operator==(const Color&, const Color&) = default;
};

// A half-line: cameras make them from screen points, 2D physics intersects them.
struct Ray {
  Vector3 origin{0.f};
  Vector3 direction{0.f, 0.f, 1.f};  // unit length

  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Linear interpolation with t clamped to 0..1.
inline float Lerp(float a, float b, float t) { return a + (b - a) * glm::clamp(t, 0.f, 1.f); }
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * glm::clamp(t, 0.f, 1.f); }
inline Color Lerp(const Color& a, const Color& b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}
// Where `value` lies between a and b, clamped to 0..1 (0 when a == b).
inline float InverseLerp(float a, float b, float value) {
  return a == b ? 0.f : glm::clamp((value - a) / (b - a), 0.f, 1.f);
}

// The engine's text form of vectors and colours, as log lines show them: "(1.00, 2.50, 0.00)".
std::string ToString(const Vector2& v);
std::string ToString(const Vector3& v);
std::string ToString(const Quaternion& q);
std::string ToString(const Color& c);

// Euler angles in degrees, applied z, then x, then y (the scene files' convention).
Quaternion QuaternionFromEuler(const Vector3& degrees);
Vector3 EulerFromQuaternion(const Quaternion& q);  // each angle in [0, 360)

}  // namespace engine
