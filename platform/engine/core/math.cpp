/*
 * Prints vectors, quaternions and colours as fixed-precision text and converts between Euler
 * angles in degrees and quaternions. The two conversions share one rotation order, so changing it
 * in one means deriving the other again.
 */
#include "platform/engine/core/math.h"

#include <cmath>

#include <fmt/format.h>

namespace engine {
namespace {

// fmod keeps the sign of its input, hence the added turn: -30 gives 330, and 725 gives 5.
float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.f);
  if (d < 0.f) d += 360.f;
  // Snap values a rounding step below 360 back to 0 so 0 reads as 0.
  if (d >= 360.f - 1e-4f) d = 0.f;
  return d;
}

}  // namespace

std::string ToString(const Vector2& v) { return fmt::format("({:.2f}, {:.2f})", v.x, v.y); }
std::string ToString(const Vector3& v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); }
std::string ToString(const Quaternion& q) { return fmt::format("({:.5f}, {:.5f}, {:.5f}, {:.5f})", q.x, q.y, q.z, q.w); }
std::string ToString(const Color& c) { return fmt::format("RGBA({:.3f}, {:.3f}, {:.3f}, {:.3f})", c.r, c.g, c.b, c.a); }

Quaternion QuaternionFromEuler(const Vector3& degrees) {
  const Vector3 r = glm::radians(degrees);
  const Quaternion qx = glm::angleAxis(r.x, Vector3(1, 0, 0));
  const Quaternion qy = glm::angleAxis(r.y, Vector3(0, 1, 0));
  const Quaternion qz = glm::angleAxis(r.z, Vector3(0, 0, 1));
  // The rightmost factor acts first on a vector.
  return qy * qx * qz;
}

Vector3 EulerFromQuaternion(const Quaternion& qIn) {
  const Quaternion q = glm::normalize(qIn);
  // Inverse of y * x * z: rotation matrix decomposition.
  const glm::mat3 m = glm::mat3_cast(q);
  // m[col][row]
  const float sx = -m[2][1];
  float x, y, z;
  // Beyond this limit x is within about 0.8 degrees of straight up or down, where cos x is too
  // small for the atan2 arguments below.
  if (std::fabs(sx) < 0.9999f) {
    x = std::asin(glm::clamp(sx, -1.f, 1.f));
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
    // Here y and z turn about the same line, so only their combination is known and y takes all of
    // it: (90, 50, 20) comes back as (90, 30, 0).
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.f;
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

}  // namespace engine
