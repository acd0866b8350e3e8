#pragma once
// 2D physics on Box2D: bodies, colliders, contacts and queries.
//
// The world is an engine service (Physics2DWorld). It steps once per fixed
// step (after physics ticks and physics-phase sequences) and then delivers
// contacts. Components are the truth between steps: before each step the
// world takes their fields and their transforms (a transform moved by code
// teleports its body), after it the transforms follow the bodies and
// `velocity` / `angularVelocity` are read back.
//
// Contacts go to the enabled components of the active objects on BOTH sides
// (the collider's object, and the body's object when the body sits on an
// ancestor): trigger enter, stay (every later step while they overlap) and
// exit; collision enter and exit. A pair is a trigger when either collider
// is one. Contacts need a dynamic body on one side, except that a kinematic
// body's colliders also trip triggers on static and kinematic ones.
//
// Disabling or destroying a collider or a body (or deactivating its object)
// ends its contacts at once, inside that OnDisable: exit calls go to the
// other side, and to this side's components that are still enabled on an
// active object that is not being destroyed. Turning `simulated` off ends
// them with exit calls after the next step. Callbacks run outside the Box2D
// step, so they may create, move, disable and destroy freely.
//
// Units: world units (metres), seconds, kilograms; angles in degrees.
// docs/physics-audio.md has the authored field names.

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/math.h"

class b2Body;
class b2Fixture;

namespace engine {

class Physics2DWorld;
class Physics2DWorldImpl;  // physics2d.cpp
class Rigidbody2D;

// ------------------------------------------------------------------ enums

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
enum class ForceMode2D { Force, Impulse };  // Force: over the next step; Impulse: at once

// Bit sets, authored as a name ("FreezeRotation"), a list of names or a number.
enum class RigidbodyConstraints2D : uint32_t {
  None = 0,
  FreezePositionX = 1,
  FreezePositionY = 2,
  FreezePosition = 3,
  FreezeRotation = 4,
  FreezeAll = 7,
};
enum class RigidbodyConstraints : uint32_t {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezePosition = 14,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezeRotation = 112,
  FreezeAll = 126,
};

template <class E>
constexpr bool HasAny(E set, E flags) {
  return (uint32_t(set) & uint32_t(flags)) != 0;
}

// Queries skip layer 2, the ignore-queries layer, unless a mask names it.
inline constexpr uint32_t kIgnoreRaycastLayer = 2;
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
inline constexpr uint32_t kAllLayers = ~0u;
inline constexpr float kInfiniteDistance = std::numeric_limits<float>::infinity();

// --------------------------------------------------------------- colliders

class Collider2D : public Component {
 public:
  bool isTrigger = false;  // overlaps are reported, nothing is pushed
  Vector2 offset{0.f};     // centre in the object's local space, world units before scale

  ~Collider2D() override;

  // The body it moves with (on its object or the nearest ancestor), null for a static collider.
  Rigidbody2D* attachedRigidbody() const;
  // Whether the world point lies inside (false while not in the simulation).
  bool OverlapPoint(const Vector2& point) const;
  // Whether this collider is in contact with `other` after the last step.
  bool IsTouching(const Collider2D& other) const;
  bool InSimulation() const { return fixture_ != nullptr; }

  void OnEnable() override;
  void OnDisable() override;

  // A collider's geometry: in world space from BuildShape, in its body's frame once built.
  struct Shape {
    bool circle = false;
    Vector2 center{0.f};
    Vector2 halfExtents{0.f};  // box
    float radius = 0.f;        // circle
    float angle = 0.f;         // box, radians
    bool trigger = false;
  };

 protected:
  friend class Physics2DWorldImpl;
  virtual Shape BuildShape() const = 0;

  Physics2DWorldImpl* world_ = nullptr;  // set while registered
  b2Fixture* fixture_ = nullptr;
  b2Body* body_ = nullptr;           // the body the fixture is on
  Shape shape_;                      // as built, in the body's frame
  uint64_t order_ = 0;               // registration order, for deterministic queries
};

class BoxCollider2D : public Collider2D {
 public:
  Vector2 size{1.f, 1.f};  // world units before scale

 protected:
  Shape BuildShape() const override;
};

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;  // world units before scale (the larger of x and y scale)

 protected:
  Shape BuildShape() const override;
};

// ------------------------------------------------------------------ bodies

class Rigidbody2D : public Component {
 public:
  // authored settings, applied before each step
  RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
  bool simulated = true;       // false: out of the world (contacts end)
  float mass = 1.f;            // kilograms
  float drag = 0.f;            // linear damping, per second
  float angularDrag = 0.05f;   // per second
  float gravityScale = 1.f;    // times the world's gravity
  RigidbodyConstraints2D constraints = RigidbodyConstraints2D::None;
  // state, read back after each step; writing it sets the body's
  Vector2 velocity{0.f};       // world units per second
  float angularVelocity = 0.f;  // degrees per second, counter-clockwise

  ~Rigidbody2D() override;

  Vector2 position() const;  // the body's, else the transform's (world units)
  float rotation() const;    // degrees
  // Force: added over the next step (accumulates until then); Impulse: changes the velocity at once.
  void AddForce(const Vector2& force, ForceMode2D mode = ForceMode2D::Force);
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);  // newton metres
  // Moves to `position` during the next step (sweeping through contacts), keeping the velocity.
  void MovePosition(const Vector2& position);
  bool IsAwake() const;
  bool InSimulation() const { return body_ != nullptr; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Physics2DWorldImpl;

  Physics2DWorldImpl* world_ = nullptr;  // set while registered
  b2Body* body_ = nullptr;
  // what the world last wrote or applied, to notice changes made by code
  Vector2 syncedPosition_{0.f};
  float syncedAngle_ = 0.f;  // transform's z angle, degrees
  Vector2 syncedVelocity_{0.f};
  float syncedAngularVelocity_ = 0.f;
  float appliedMass_ = -1.f;
  RigidbodyConstraints2D appliedConstraints_ = RigidbodyConstraints2D::None;
  bool massDirty_ = true;
  // held until the body exists
  Vector2 pendingForce_{0.f}, pendingImpulse_{0.f};
  float pendingTorque_ = 0.f, pendingAngularImpulse_ = 0.f;
  bool hasMove_ = false;
  bool moveTeleports_ = false;
  Vector2 moveTarget_{0.f};
};

// The 3D body: only its constraints are modelled (nothing simulates it).
class Rigidbody : public Component {
 public:
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
};

// ----------------------------------------------------------------- queries

struct RaycastHit2D {
  Collider2D* collider = nullptr;  // valid within the calling frame
  Vector2 point{0.f};              // world units
  Vector2 normal{0.f};
  float distance = 0.f;            // along the ray, world units
  float fraction = 0.f;            // distance / the query's distance

  explicit operator bool() const { return collider != nullptr; }
  SceneObject* object() const;
};

// ------------------------------------------------------------------- world

class Physics2DWorld : public EngineService {
 public:
  explicit Physics2DWorld(Engine& engine);
  ~Physics2DWorld() override;

  Vector2 gravity{0.f, -9.81f};  // world units per second squared
  int velocityIterations = 8;
  int positionIterations = 3;

  void OnPhysicsStep(float fixedDelta) override;
  // Brings Box2D up to date with the components and transforms. Runs before
  // every step and every query; idempotent.
  void Sync();

  RaycastHit2D Raycast(const Vector2& origin, const Vector2& direction, float distance, uint32_t layerMask);
  Collider2D* OverlapPoint(const Vector2& point, uint32_t layerMask);
  // The first collider a 3D ray meets: each collider is taken to lie in the
  // plane z = its object's world z, and the ray's point in that plane is
  // tested. A ray parallel to the plane is cast in 2D.
  RaycastHit2D GetRayIntersection(const Ray& ray, float distance, uint32_t layerMask);

  bool IsTouching(const Collider2D& a, const Collider2D& b) const;
  size_t ContactCount() const;

 private:
  friend class Collider2D;
  friend class Rigidbody2D;

  std::unique_ptr<Physics2DWorldImpl> impl_;  // Box2D, the registered parts and their contacts
};

// The current engine's 2D world, by static calls.
class Physics2D {
 public:
  static Physics2DWorld& World();
  static Vector2 gravity();
  static void SetGravity(const Vector2& gravity);

  static RaycastHit2D Raycast(const Vector2& origin, const Vector2& direction, float distance = kInfiniteDistance,
                              uint32_t layerMask = kDefaultRaycastLayers);
  static Collider2D* OverlapPoint(const Vector2& point, uint32_t layerMask = kDefaultRaycastLayers);
  static RaycastHit2D GetRayIntersection(const Ray& ray, float distance = kInfiniteDistance,
                                         uint32_t layerMask = kDefaultRaycastLayers);
};

// ------------------------------------------------------------------ codecs

// Names of a bit-set enumeration, the combined ones first.
template <class E>
struct FlagNames;
template <>
struct FlagNames<RigidbodyConstraints2D> {
  static std::span<const std::pair<std::string_view, uint32_t>> Table();
};
template <>
struct FlagNames<RigidbodyConstraints> {
  static std::span<const std::pair<std::string_view, uint32_t>> Table();
};

template <class E>
struct FlagsCodec {
  static bool Read(const Json& j, E& v, const ReadContext& c) {
    uint32_t bits = 0;
    if (j.is_array()) {
      for (size_t i = 0; i < j.size(); ++i) {
        uint32_t one = 0;
        if (!ReadOne(j[i], one, c.At(i))) return false;
        bits |= one;
      }
    } else if (!ReadOne(j, bits, c)) {
      return false;
    }
    v = E(bits);
    return true;
  }
  static Json Write(E v, const WriteContext&) {
    const uint32_t bits = uint32_t(v);
    for (const auto& [name, value] : FlagNames<E>::Table())
      if (value == bits) return std::string(name);
    Json names = Json::array();
    uint32_t left = bits;
    for (const auto& [name, value] : FlagNames<E>::Table())
      if (value && (left & value) == value) {
        names.push_back(std::string(name));
        left &= ~value;
      }
    return names;
  }

 private:
  static uint32_t AllBits() {
    uint32_t all = 0;
    for (const auto& [name, value] : FlagNames<E>::Table()) all |= value;
    return all;
  }
  static bool ReadOne(const Json& j, uint32_t& bits, const ReadContext& c) {
    if (j.is_string()) {
      for (const auto& [name, value] : FlagNames<E>::Table())
        if (name == j.get_ref<const std::string&>()) {
          bits = value;
          return true;
        }
      c.Fail("unknown constraint " + j.dump());
      return false;
    }
    if (j.is_number_unsigned() && (j.get<uint64_t>() & ~uint64_t(AllBits())) == 0) {
      bits = uint32_t(j.get<uint64_t>());
      return true;
    }
    c.Fail("expected a constraint name, a list of names or a bit set, got " + j.dump());
    return false;
  }
};

template <>
struct Codec<RigidbodyConstraints2D> : FlagsCodec<RigidbodyConstraints2D> {};
template <>
struct Codec<RigidbodyConstraints> : FlagsCodec<RigidbodyConstraints> {};

}  // namespace engine

VQ_ENUM(engine::RigidbodyType2D, Dynamic, Kinematic, Static);
VQ_ENUM(engine::ForceMode2D, Force, Impulse);
