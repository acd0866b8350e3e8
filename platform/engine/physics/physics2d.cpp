/*
 * Runs Box2D behind the engine's 2D components and keeps the two in step. Components register when
 * enabled; Sync then copies their transforms and settings into Box2D bodies and fixtures, and each
 * physics step syncs, simulates, writes the results back to the transforms and delivers contact
 * callbacks. The synced and applied fields on a component hold what Box2D was last given, so a
 * difference means that code changed the value. Ray and point queries sync first, so they see
 * moves made since the last step, while touch tests answer from the contact list of the last step.
 * Callbacks may enable, disable or destroy components, so the contact lists are brought up to date
 * before they run.
 */
#include "platform/engine/physics/physics2d.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <box2d/box2d.h>

#include "platform/engine/core/scene_object.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kLengthTolerance = 1e-4f;  // world units: smaller changes are float noise
constexpr float kAngleTolerance = 1e-3f;   // degrees
constexpr float kMinExtent = 0.005f;       // Box2D needs some area (about its linear slop)
constexpr float kMaxRayLength = 1e5f;      // world units, stands in for an unbounded ray
// The factor keeps a move clear of the limit itself, so that a body sent to a target in one step
// is not cut short by Box2D.
constexpr float kMaxMoveInStep = 0.9f * b2_maxTranslation;  // world units Box2D lets a body travel per step

float Radians(float degrees) { return degrees * kPi / 180.f; }
float Degrees(float radians) { return radians * 180.f / kPi; }
b2Vec2 ToB2(const Vector2& v) { return {v.x, v.y}; }
Vector2 FromB2(const b2Vec2& v) { return {v.x, v.y}; }

bool Differs(const Vector2& a, const Vector2& b) {
  return std::abs(a.x - b.x) > kLengthTolerance || std::abs(a.y - b.y) > kLengthTolerance;
}
bool Differs(float a, float b) { return std::abs(a - b) > kLengthTolerance; }
bool AngleDiffers(float a, float b) {
  // Compares round the circle: 359 and 1 give 358, and the smaller of 358 and 2 is 2, so they
  // differ; 359.9999 and 0 are only 0.0001 apart and count as equal.
  const float d = std::fmod(std::abs(a - b), 360.f);
  return std::min(d, 360.f - d) > kAngleTolerance;
}

float ZAngle(const Transform& t) { return t.eulerAngles().z; }
Vector2 XY(const Vector3& v) { return {v.x, v.y}; }

b2BodyType ToB2(RigidbodyType2D type) {
  switch (type) {
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
    default: return b2_dynamicBody;
  }
}

// The pointer is stored by SyncCollider. It stays good because a collider's fixture is detached
// when the collider is removed, at the latest from its destructor.
Collider2D* ColliderOf(const b2Fixture* f) {
  return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

bool InMask(const Collider2D& c, uint32_t mask) {
  const int layer = c.object().layer;
  // The range is tested before the shift, since shifting by a negative count or by 32 and more is
  // undefined. Layer 3 with mask 8 matches: 8 >> 3 is 1.
  return layer >= 0 && layer < 32 && (mask >> layer & 1u);
}

// Declared early because SyncCollider uses it ahead of its definition near the end.
bool SameShape(const Collider2D::Shape& a, const Collider2D::Shape& b);

}  // namespace

// ============================================================= the world

// What the world keeps of Box2D, the registered bodies and colliders and the
// contacts between them. The components reach it through their `world_`.
class Physics2DWorldImpl {
 public:
  explicit Physics2DWorldImpl(Physics2DWorld& owner);
  ~Physics2DWorldImpl();

  // Brings Box2D in line with the components. The order matters: bodies and static holders move
  // first because collider shapes are expressed in their frames, and masses come last because they
  // depend on the finished fixtures.
  void Sync();
  void Step(float fixedDelta);
  RaycastHit2D Raycast(const Vector2& origin, const Vector2& direction, float distance, uint32_t layerMask);
  Collider2D* OverlapPoint(const Vector2& point, uint32_t layerMask);
  RaycastHit2D GetRayIntersection(const Ray& ray, float distance, uint32_t layerMask);
  bool IsTouching(const Collider2D& a, const Collider2D& b) const;
  size_t ContactCount() const { return contacts_.size(); }

  // The static body that carries the colliders of one object with no Rigidbody2D on it or above
  // it. `fixtures` counts its users, and the body is destroyed when the count reaches zero.
  struct StaticHolder {
    b2Body* body = nullptr;
    Vector2 syncedPosition{0.f};
    float syncedAngle = 0.f;
    int fixtures = 0;
  };
  // Since `trigger` is part of the key, switching isTrigger on a touching collider ends one pair
  // and starts another, with an exit and an enter.
  struct PairKey {
    uint64_t a = 0, b = 0;  // the colliders' id keys, lower first
    bool trigger = false;
    friend bool operator==(const PairKey&, const PairKey&) = default;
  };
  struct PairHash {
    size_t operator()(const PairKey& k) const noexcept;
  };
  // Refs are used rather than pointers because a callback can destroy a collider while its contact
  // still waits for delivery; they are resolved again just before use.
  struct Contact {
    PairKey key;
    Ref<Collider2D> a, b;  // a has the lower id key
    bool entered = false;  // enter delivered, so an exit is owed
  };
  enum class ContactEvent { Enter, Stay, Exit };

  // registration (OnEnable / OnDisable / destructors)
  void Add(Rigidbody2D& body);
  // `deliverExits` is false from the destructor, where the object is already coming apart and must
  // not be handed to callbacks.
  void Remove(Rigidbody2D& body, bool deliverExits);
  void Add(Collider2D& collider);
  void Remove(Collider2D& collider, bool deliverExits);

  // sync
  void SyncBody(Rigidbody2D& rb);
  void SyncCollider(Collider2D& c);
  void SyncStaticHolders();
  b2Body* TargetBodyOf(Collider2D& c);
  b2Body* StaticHolderFor(SceneObject& object);
  // Safe to call with no fixture, when it does nothing. Marks the body's mass for recalculation,
  // or lowers the count of the static holder.
  void DetachFixture(Collider2D& c);
  void UpdateMass(Rigidbody2D& rb);
  void DestroyBody(Rigidbody2D& rb);
  void BeforeStep(float dt);
  void AfterStep();

  // contacts
  void CollectContacts(std::vector<Contact>& out) const;
  void DeliverContacts();
  // Moves the contacts of `c` out of the current list into `out`.
  void TakeContactsOf(const Collider2D& c, std::vector<Contact>& out);
  void RebuildContactIndex();
  void DeliverExits(const std::vector<Contact>& ended);
  void Deliver(ContactEvent event, Collider2D& self, Collider2D& other, bool trigger, bool fromDisable);
  static PairKey KeyOf(const Collider2D& a, const Collider2D& b, bool trigger);

  std::unique_ptr<b2World> world_;
  std::vector<Rigidbody2D*> bodies_;      // registered, in order
  std::vector<Collider2D*> colliders_;    // registered, in order
  std::unordered_map<ObjectId, StaticHolder> statics_;  // by the collider's object
  // Position of each pair in contacts_. It must be rebuilt after each change to that vector, as
  // removal shifts the positions.
  std::unordered_map<PairKey, size_t, PairHash> contactIndex_;
  std::vector<Contact> contacts_;         // current pairs, as of the last step
  // Rises with each collider registration, so a collider that is disabled and enabled again moves
  // to the end of the order used to settle ties.
  uint64_t nextOrder_ = 0;

  Physics2DWorld& owner_;  // gravity and iterations are its public settings
};

// ============================================================= colliders

Collider2D::~Collider2D() {
  if (world_) world_->Remove(*this, false);
}

void Collider2D::OnEnable() { Engine::Current().Service<Physics2DWorld>().impl_->Add(*this); }

void Collider2D::OnDisable() {
  if (world_) world_->Remove(*this, true);
}

// Finds the body by hierarchy alone, so the result may be one that is disabled or not simulated.
Rigidbody2D* Collider2D::attachedRigidbody() const { return object().GetComponentInParent<Rigidbody2D>(); }

bool Collider2D::OverlapPoint(const Vector2& point) const {
  // Syncing first can create, move or remove the fixture, so it has to come before the test of
  // fixture_.
  if (world_) world_->Sync();
  return fixture_ && fixture_->TestPoint(ToB2(point));
}

bool Collider2D::IsTouching(const Collider2D& other) const { return world_ && world_->IsTouching(*this, other); }

Collider2D::Shape BoxCollider2D::BuildShape() const {
  const Transform& t = transform();
  const Vector3 scale = t.lossyScale();
  Shape s;
  s.center = XY(t.TransformPoint(Vector3(offset, 0.f)));
  // The absolute value handles mirrored objects and the minimum handles flat ones: size (2, 1)
  // with scale (-3, 0) gives half extents (3, 0.005).
  s.halfExtents = glm::max(glm::abs(size * Vector2(scale.x, scale.y)) * 0.5f, Vector2(kMinExtent));
  s.angle = Radians(ZAngle(t));
  s.trigger = isTrigger;
  return s;
}

Collider2D::Shape CircleCollider2D::BuildShape() const {
  const Transform& t = transform();
  const Vector3 scale = t.lossyScale();
  Shape s;
  s.circle = true;
  s.center = XY(t.TransformPoint(Vector3(offset, 0.f)));
  // A circle cannot become an ellipse, so the larger axis scale wins: radius 0.5 with scale (2, 3)
  // gives 1.5.
  s.radius = std::max(std::abs(radius) * std::max(std::abs(scale.x), std::abs(scale.y)), kMinExtent);
  s.trigger = isTrigger;
  return s;
}

// ================================================================ bodies

Rigidbody2D::~Rigidbody2D() {
  if (world_) world_->Remove(*this, false);
}

void Rigidbody2D::OnEnable() { Engine::Current().Service<Physics2DWorld>().impl_->Add(*this); }

void Rigidbody2D::OnDisable() {
  if (world_) world_->Remove(*this, true);
}

// While a body exists this is its position in Box2D, which does not show a transform change until
// the next sync.
Vector2 Rigidbody2D::position() const { return body_ ? FromB2(body_->GetPosition()) : XY(transform().position()); }

float Rigidbody2D::rotation() const { return body_ ? Degrees(body_->GetAngle()) : ZAngle(transform()); }

// Without a Box2D body the push is added to a pending sum, which SyncBody applies once it creates
// the body. A force acts over the next step; an impulse changes `velocity` at once.
void Rigidbody2D::AddForce(const Vector2& force, ForceMode2D mode) {
  if (mode == ForceMode2D::Impulse && world_) world_->Sync();  // the impulse needs the current mass
  if (!body_) {
    (mode == ForceMode2D::Force ? pendingForce_ : pendingImpulse_) += force;
    return;
  }
  if (mode == ForceMode2D::Force) {
    body_->ApplyForceToCenter(ToB2(force), true);
    return;
  }
  // A velocity written by code but not yet synced goes in first. With mass 1, velocity set from 0
  // to 3 and an impulse of 2 give 5; without this line the result would be 2 and the written 3
  // would be lost.
  if (velocity != syncedVelocity_) body_->SetLinearVelocity(ToB2(velocity));
  body_->ApplyLinearImpulseToCenter(ToB2(force), true);
  // Both fields take the new value, so the next sync does not mistake it for a change made by
  // code.
  velocity = syncedVelocity_ = FromB2(body_->GetLinearVelocity());
}

// Works like AddForce, with one difference: the component keeps degrees per second and Box2D
// radians, so the speed is converted on the way in and out.
void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
  if (mode == ForceMode2D::Impulse && world_) world_->Sync();
  if (!body_) {
    (mode == ForceMode2D::Force ? pendingTorque_ : pendingAngularImpulse_) += torque;
    return;
  }
  if (mode == ForceMode2D::Force) {
    body_->ApplyTorque(torque, true);
    return;
  }
  if (angularVelocity != syncedAngularVelocity_) body_->SetAngularVelocity(Radians(angularVelocity));
  body_->ApplyAngularImpulse(torque, true);
  angularVelocity = syncedAngularVelocity_ = Degrees(body_->GetAngularVelocity());
}

// Just records the target; the next step carries it out. A later call before that step replaces
// the target, and with no body the request waits until there is one.
void Rigidbody2D::MovePosition(const Vector2& target) {
  hasMove_ = true;
  moveTarget_ = target;
}

bool Rigidbody2D::IsAwake() const { return body_ && body_->IsAwake(); }

SceneObject* RaycastHit2D::object() const { return collider ? &collider->object() : nullptr; }

// ================================================================= world

Physics2DWorld::Physics2DWorld(Engine&) : impl_(std::make_unique<Physics2DWorldImpl>(*this)) {}
// Defined here because destroying impl_ needs the complete implementation type.
Physics2DWorld::~Physics2DWorld() = default;

void Physics2DWorld::OnPhysicsStep(float fixedDelta) { impl_->Step(fixedDelta); }
void Physics2DWorld::Sync() { impl_->Sync(); }
RaycastHit2D Physics2DWorld::Raycast(const Vector2& origin, const Vector2& direction, float distance,
                                     uint32_t layerMask) {
  return impl_->Raycast(origin, direction, distance, layerMask);
}
Collider2D* Physics2DWorld::OverlapPoint(const Vector2& point, uint32_t layerMask) {
  return impl_->OverlapPoint(point, layerMask);
}
RaycastHit2D Physics2DWorld::GetRayIntersection(const Ray& ray, float distance, uint32_t layerMask) {
  return impl_->GetRayIntersection(ray, distance, layerMask);
}
bool Physics2DWorld::IsTouching(const Collider2D& a, const Collider2D& b) const { return impl_->IsTouching(a, b); }
size_t Physics2DWorld::ContactCount() const { return impl_->ContactCount(); }

// Reads owner.gravity while the owner is still being constructed, so gravity must be initialised
// before impl_ in Physics2DWorld.
Physics2DWorldImpl::Physics2DWorldImpl(Physics2DWorld& owner)
    : world_(std::make_unique<b2World>(ToB2(owner.gravity))), owner_(owner) {}

Physics2DWorldImpl::~Physics2DWorldImpl() {
  // Objects normally go first; anything still registered just forgets us.
  for (Rigidbody2D* rb : bodies_) rb->world_ = nullptr, rb->body_ = nullptr;
  // Clearing world_ keeps later destructors and OnDisable calls from reaching a world that no
  // longer exists.
  for (Collider2D* c : colliders_) c->world_ = nullptr, c->fixture_ = nullptr, c->body_ = nullptr;
}

size_t Physics2DWorldImpl::PairHash::operator()(const PairKey& k) const noexcept {
  // The multiplication makes the two ids count differently. A plain xor would give the pairs (1,
  // 2) and (0, 3) the same hash, 3, and ids that lie close together would collide often.
  return std::hash<uint64_t>()(k.a * 0x9E3779B97F4A7C15ull ^ k.b) ^ size_t(k.trigger);
}

Physics2DWorldImpl::PairKey Physics2DWorldImpl::KeyOf(const Collider2D& a, const Collider2D& b, bool trigger) {
  const uint64_t ka = a.id().Key(), kb = b.id().Key();
  // Ordering the ids makes the key the same whichever way round the colliders come: 7 and 3 give a
  // = 3, b = 7 in both cases.
  return {std::min(ka, kb), std::max(ka, kb), trigger};
}

// ---------------------------------------------------------- registration

void Physics2DWorldImpl::Add(Rigidbody2D& rb) {
  if (rb.world_) return;
  rb.world_ = this;
  bodies_.push_back(&rb);
  SyncBody(rb);  // at once, so forces and queries see it before the next step
}

void Physics2DWorldImpl::Remove(Rigidbody2D& rb, bool deliverExits) {
  // Take everything apart first: the exit calls may disable or enable more.
  std::vector<Contact> ended;
  if (rb.body_) {
    for (Collider2D* c : colliders_) {
      // The colliders stay registered and lose just their fixtures. While the disabled Rigidbody2D
      // is still on the object, TargetBodyOf gives them no body, so they do not turn into static
      // ones.
      if (c->body_ != rb.body_) continue;
      TakeContactsOf(*c, ended);
      DetachFixture(*c);
    }
    DestroyBody(rb);
  }
  std::erase(bodies_, &rb);
  // Cleared before the exits go out, so a callback that enables this body again registers it
  // afresh instead of being turned away by Add.
  rb.world_ = nullptr;
  if (deliverExits) DeliverExits(ended);
}

void Physics2DWorldImpl::Add(Collider2D& c) {
  if (c.world_) return;
  c.world_ = this;
  // No fixture is made here; the next Sync does that. A collider enabled between steps is
  // therefore seen by the first query that syncs.
  c.order_ = nextOrder_++;
  colliders_.push_back(&c);
}

void Physics2DWorldImpl::Remove(Collider2D& c, bool deliverExits) {
  // Contacts are copied out and the collider is fully unregistered before an exit callback runs,
  // so callbacks find the lists consistent.
  std::vector<Contact> ended;
  TakeContactsOf(c, ended);
  DetachFixture(c);
  std::erase(colliders_, &c);
  c.world_ = nullptr;
  if (deliverExits) DeliverExits(ended);
}

// ------------------------------------------------------------------ sync

void Physics2DWorldImpl::Sync() {
  world_->SetGravity(ToB2(owner_.gravity));
  for (Rigidbody2D* rb : bodies_) SyncBody(*rb);
  SyncStaticHolders();
  for (Collider2D* c : colliders_) SyncCollider(*c);
  for (Rigidbody2D* rb : bodies_)
    if (rb->body_) UpdateMass(*rb);
}

void Physics2DWorldImpl::SyncBody(Rigidbody2D& rb) {
  // An unsimulated body stays registered, so setting `simulated` again brings it back at the next
  // sync through the creation branch below.
  if (!rb.simulated) {
    // Out of the world; the next step's comparison ends its contacts.
    if (rb.body_) {
      for (Collider2D* c : colliders_)
        if (c->body_ == rb.body_) DetachFixture(*c);
      DestroyBody(rb);
    }
    return;
  }
  Transform& t = rb.transform();
  const Vector2 position = XY(t.position());
  const float angle = ZAngle(t);
  const bool freezeRotation = HasAny(rb.constraints, RigidbodyConstraints2D::FreezeRotation);
  if (!rb.body_) {
    b2BodyDef def;
    def.type = ToB2(rb.bodyType);
    def.position = ToB2(position);
    def.angle = Radians(angle);
    def.linearVelocity = ToB2(rb.velocity);
    def.angularVelocity = Radians(rb.angularVelocity);
    def.linearDamping = rb.drag;
    def.angularDamping = rb.angularDrag;
    def.gravityScale = rb.gravityScale;
    def.fixedRotation = freezeRotation;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&rb);
    rb.body_ = world_->CreateBody(&def);
    rb.syncedPosition_ = position;
    rb.syncedAngle_ = angle;
    // Taken from the component, not from the body after the pending pushes below. The next sync
    // then sees no difference and leaves the pushed velocity alone; AfterStep reads back the
    // result.
    rb.syncedVelocity_ = rb.velocity;
    rb.syncedAngularVelocity_ = rb.angularVelocity;
    rb.appliedConstraints_ = rb.constraints;
    rb.massDirty_ = true;
    // The mass must be set before the pending impulses, because the speed they give depends on it.
    UpdateMass(rb);
    if (rb.pendingForce_ != Vector2(0.f)) rb.body_->ApplyForceToCenter(ToB2(rb.pendingForce_), true);
    if (rb.pendingImpulse_ != Vector2(0.f)) rb.body_->ApplyLinearImpulseToCenter(ToB2(rb.pendingImpulse_), true);
    if (rb.pendingTorque_ != 0.f) rb.body_->ApplyTorque(rb.pendingTorque_, true);
    if (rb.pendingAngularImpulse_ != 0.f) rb.body_->ApplyAngularImpulse(rb.pendingAngularImpulse_, true);
    rb.pendingForce_ = rb.pendingImpulse_ = Vector2(0.f);
    rb.pendingTorque_ = rb.pendingAngularImpulse_ = 0.f;
    return;
  }
  b2Body& body = *rb.body_;
  bool wake = false;
  if (body.GetType() != ToB2(rb.bodyType)) {
    body.SetType(ToB2(rb.bodyType));
    rb.massDirty_ = wake = true;
  }
  // Compared with the last synced pose, not with the body's: AfterStep may leave the transform
  // slightly behind the body, and that gap must not count as a move made by code.
  if (Differs(position, rb.syncedPosition_) || AngleDiffers(angle, rb.syncedAngle_)) {
    body.SetTransform(ToB2(position), Radians(angle));  // moved by code: teleport
    rb.syncedPosition_ = position;
    rb.syncedAngle_ = angle;
    wake = true;
  }
  // Compared exactly, without tolerance. The simulation always writes both fields together, so
  // even a tiny difference comes from code and must get through.
  if (rb.velocity != rb.syncedVelocity_) {
    body.SetLinearVelocity(ToB2(rb.velocity));
    rb.syncedVelocity_ = rb.velocity;
    wake = true;
  }
  if (rb.angularVelocity != rb.syncedAngularVelocity_) {
    body.SetAngularVelocity(Radians(rb.angularVelocity));
    rb.syncedAngularVelocity_ = rb.angularVelocity;
    wake = true;
  }
  if (body.GetLinearDamping() != rb.drag) body.SetLinearDamping(rb.drag);
  if (body.GetAngularDamping() != rb.angularDrag) body.SetAngularDamping(rb.angularDrag);
  if (body.GetGravityScale() != rb.gravityScale) {
    body.SetGravityScale(rb.gravityScale);
    wake = true;
  }
  if (rb.constraints != rb.appliedConstraints_) {
    if (body.IsFixedRotation() != freezeRotation) {
      body.SetFixedRotation(freezeRotation);  // resets the mass data
      rb.massDirty_ = true;
    }
    rb.appliedConstraints_ = rb.constraints;
    wake = true;
  }
  // Only marked here. Sync calls UpdateMass after the colliders, so one recalculation covers both
  // mass and shape changes.
  if (rb.mass != rb.appliedMass_) rb.massDirty_ = true;
  // A sleeping body would ignore changed settings.
  if (wake && body.GetType() != b2_staticBody) body.SetAwake(true);
}

void Physics2DWorldImpl::SyncStaticHolders() {
  for (auto& [id, holder] : statics_) {
    auto* o = static_cast<SceneObject*>(ObjectTable::Resolve(id));
    // The object may already be gone while its holder remains; the holder then keeps its last
    // pose.
    if (!o) continue;
    const Vector2 position = XY(o->transform().position());
    const float angle = ZAngle(o->transform());
    // Moving a static body makes Box2D update its fixtures, so holders that have not moved are
    // left alone.
    if (!Differs(position, holder.syncedPosition) && !AngleDiffers(angle, holder.syncedAngle)) continue;
    holder.body->SetTransform(ToB2(position), Radians(angle));
    holder.syncedPosition = position;
    holder.syncedAngle = angle;
  }
}

// Chooses which Box2D body carries a collider: the one of the nearest Rigidbody2D at or above it,
// or else a static holder for its own object. Null means that the collider takes no part for now.
b2Body* Physics2DWorldImpl::TargetBodyOf(Collider2D& c) {
  // A disabled or unsimulated body takes its colliders out with it.
  if (Rigidbody2D* rb = c.object().GetComponentInParent<Rigidbody2D>()) return rb->world_ == this ? rb->body_ : nullptr;
  return StaticHolderFor(c.object());
}

b2Body* Physics2DWorldImpl::StaticHolderFor(SceneObject& object) {
  auto it = statics_.find(object.id());
  // Colliders on the same object share one static body.
  if (it != statics_.end()) return it->second.body;
  StaticHolder holder;
  holder.syncedPosition = XY(object.transform().position());
  holder.syncedAngle = ZAngle(object.transform());
  b2BodyDef def;
  def.type = b2_staticBody;
  def.position = ToB2(holder.syncedPosition);
  def.angle = Radians(holder.syncedAngle);
  holder.body = world_->CreateBody(&def);
  statics_.emplace(object.id(), holder);
  return holder.body;
}

void Physics2DWorldImpl::SyncCollider(Collider2D& c) {
  b2Body* target = TargetBodyOf(c);
  if (!target) {
    DetachFixture(c);
    return;
  }
  // The world shape, in the body's frame.
  Collider2D::Shape shape = c.BuildShape();
  const b2Transform& xf = target->GetTransform();
  // In the body's frame a collider that moves along with its body keeps the same shape. With the
  // body at (5, 0) and the collider at (6, 0) the centre is (1, 0), and it stays (1, 0) after both
  // move by 3.
  shape.center = FromB2(b2MulT(xf, ToB2(shape.center)));
  shape.angle -= xf.q.GetAngle();
  // Leaving an unchanged fixture in place also keeps its Box2D contacts, which a new fixture would
  // have to build up again.
  if (c.fixture_ && c.body_ == target && SameShape(shape, c.shape_)) return;
  DetachFixture(c);

  b2PolygonShape box;
  b2CircleShape circle;
  b2FixtureDef def;
  if (shape.circle) {
    circle.m_p = ToB2(shape.center);
    circle.m_radius = shape.radius;
    def.shape = &circle;
  } else {
    box.SetAsBox(shape.halfExtents.x, shape.halfExtents.y, ToB2(shape.center), shape.angle);
    def.shape = &box;
  }
  def.isSensor = shape.trigger;
  def.density = 1.f;  // only proportions matter: the body's mass is set from `mass`
  def.friction = 0.4f;
  def.restitution = 0.f;
  def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
  c.fixture_ = target->CreateFixture(&def);
  c.body_ = target;
  c.shape_ = shape;
  if (auto* rb = reinterpret_cast<Rigidbody2D*>(target->GetUserData().pointer))
    rb->massDirty_ = true;
  else
    for (auto& [id, holder] : statics_)
      if (holder.body == target) ++holder.fixtures;
}

void Physics2DWorldImpl::DetachFixture(Collider2D& c) {
  if (!c.fixture_) return;
  b2Body* body = c.body_;
  body->DestroyFixture(c.fixture_);
  c.fixture_ = nullptr;
  c.body_ = nullptr;
  // Bodies made for a Rigidbody2D carry it as user data; static holders carry none, which is how
  // the two are told apart.
  if (auto* rb = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer)) {
    rb->massDirty_ = true;
    return;
  }
  for (auto it = statics_.begin(); it != statics_.end(); ++it) {
    if (it->second.body != body) continue;
    if (--it->second.fixtures <= 0) {
      world_->DestroyBody(body);
      statics_.erase(it);
    }
    return;
  }
}

void Physics2DWorldImpl::UpdateMass(Rigidbody2D& rb) {
  // Runs after a change of mass, body type, fixtures or rotation lock, so a body at rest costs
  // nothing here.
  if (!rb.massDirty_ || !rb.body_) return;
  rb.massDirty_ = false;
  rb.appliedMass_ = rb.mass;
  b2Body& body = *rb.body_;
  // Static and kinematic bodies have no mass in Box2D. A later switch to dynamic marks the mass
  // dirty again.
  if (body.GetType() != b2_dynamicBody) return;
  body.ResetMassData();
  b2MassData data;
  body.GetMassData(&data);  // from unit density: centre and inertia proportions
  // The lower limit keeps a zero or negative mass out of Box2D, where it would upset the solver.
  const float mass = std::max(rb.mass, 1e-4f);
  const b2Vec2 center = data.center;
  // Box2D gives the inertia about the body's origin; the parallel axis theorem takes it back to
  // the centre of mass. It is then scaled by mass: a centred 2 by 1 box has mass 2 and inertia
  // 0.833 at unit density, so with mass 4 it gets 1.667.
  const float centroidal = data.I - data.mass * b2Dot(center, center);
  float inertia = centroidal > 0.f && data.mass > 0.f ? centroidal * mass / data.mass : mass * 0.125f;  // no shape: a disc of radius 0.5
  data.mass = mass;
  // SetMassData expects inertia about the origin again, so the offset of the centre is added back
  // with the new mass.
  data.I = inertia + mass * b2Dot(center, center);
  body.SetMassData(&data);
}

void Physics2DWorldImpl::DestroyBody(Rigidbody2D& rb) {
  if (!rb.body_) return;
  world_->DestroyBody(rb.body_);
  rb.body_ = nullptr;
}

// ------------------------------------------------------------------ step

void Physics2DWorldImpl::Step(float fixedDelta) {
  // Callbacks come last, after each body's result is back in its transform, so they see the
  // finished step and may change components freely.
  Sync();
  BeforeStep(fixedDelta);
  world_->Step(fixedDelta, owner_.velocityIterations, owner_.positionIterations);
  AfterStep();
  DeliverContacts();
}

void Physics2DWorldImpl::BeforeStep(float dt) {
  for (Rigidbody2D* rb : bodies_) {
    b2Body* body = rb->body_;
    if (!body) continue;
    if (rb->hasMove_) {
      const Vector2 delta = rb->moveTarget_ - FromB2(body->GetPosition());
      // With the default Box2D limit of 2 units this is 1.8. In a step of 0.02 s a target 1 unit
      // away becomes a velocity of 50, while one 3 units away is teleported.
      if (body->GetType() == b2_staticBody || glm::length(delta) > kMaxMoveInStep) {
        rb->moveTeleports_ = true;  // Box2D caps a step's travel: placed after the step
      } else {
        // One step's velocity to arrive; the body's own velocity comes back after the step.
        body->SetLinearVelocity(ToB2(delta / dt));
      }
      // A sleeping body is skipped by the solver and would not travel to its target.
      body->SetAwake(body->GetType() != b2_staticBody);
    }
    const bool freezeX = HasAny(rb->constraints, RigidbodyConstraints2D::FreezePositionX);
    const bool freezeY = HasAny(rb->constraints, RigidbodyConstraints2D::FreezePositionY);
    if (!freezeX && !freezeY) continue;
    // Only when something changes: setting a velocity wakes the body.
    b2Vec2 v = body->GetLinearVelocity();
    // Comes after the move velocity is set, so a frozen axis also holds against a MovePosition
    // that travels by velocity.
    if ((freezeX && v.x != 0.f) || (freezeY && v.y != 0.f)) {
      if (freezeX) v.x = 0.f;
      if (freezeY) v.y = 0.f;
      body->SetLinearVelocity(v);
    }
  }
}

void Physics2DWorldImpl::AfterStep() {
  for (Rigidbody2D* rb : bodies_) {
    b2Body* body = rb->body_;
    if (!body) continue;
    b2Vec2 p = body->GetPosition();
    const bool freezeX = HasAny(rb->constraints, RigidbodyConstraints2D::FreezePositionX);
    const bool freezeY = HasAny(rb->constraints, RigidbodyConstraints2D::FreezePositionY);
    // syncedPosition_ still holds the position from before the step, as it is not updated until
    // the end of this loop.
    if ((freezeX && p.x != rb->syncedPosition_.x) || (freezeY && p.y != rb->syncedPosition_.y)) {
      // Contacts may have pushed it: put the frozen coordinates back.
      if (freezeX) p.x = rb->syncedPosition_.x;
      if (freezeY) p.y = rb->syncedPosition_.y;
      body->SetTransform(p, body->GetAngle());
    }
    if (rb->hasMove_) {
      if (rb->moveTeleports_) p = ToB2(rb->moveTarget_), body->SetTransform(p, body->GetAngle());
      rb->hasMove_ = rb->moveTeleports_ = false;
      // Replaces the velocity used for travelling, so scripts never see it in `velocity`; what
      // collisions did to it during the step is dropped as well.
      body->SetLinearVelocity(ToB2(rb->velocity));
    }
    b2Vec2 v = body->GetLinearVelocity();
    if ((freezeX && v.x != 0.f) || (freezeY && v.y != 0.f)) {
      if (freezeX) v.x = 0.f;
      if (freezeY) v.y = 0.f;
      body->SetLinearVelocity(v);
    }

    Transform& t = rb->transform();
    const Vector2 position = FromB2(p);
    const float angle = Degrees(body->GetAngle());
    // Tiny moves are not written but are not lost either, as syncedPosition_ stays at the
    // transform's value. At 0.00004 per step the gap is 0.00008 after two steps, and the third, at
    // 0.00012, is written.
    if (Differs(position, rb->syncedPosition_)) t.SetPosition(Vector3(position, t.position().z));
    if (AngleDiffers(angle, rb->syncedAngle_)) {
      Vector3 euler = t.eulerAngles();
      euler.z = angle;
      t.SetEulerAngles(euler);
    }
    // Read back from the transform, not taken from the body, because the next SyncBody compares
    // with exactly these values. Otherwise rounding could look like a move made by code and
    // teleport the body.
    rb->syncedPosition_ = XY(t.position());
    rb->syncedAngle_ = ZAngle(t);
    rb->velocity = rb->syncedVelocity_ = FromB2(v);
    rb->angularVelocity = rb->syncedAngularVelocity_ = Degrees(body->GetAngularVelocity());
  }
}

// -------------------------------------------------------------- contacts

void Physics2DWorldImpl::CollectContacts(std::vector<Contact>& out) const {
  // One pair can be reported more than once, for example when two kinematic bodies find each
  // other, so the set lets each key through just once.
  std::unordered_set<PairKey, PairHash> seen;
  auto add = [&](Collider2D* a, Collider2D* b, bool trigger) {
    if (!a || !b || a == b) return;
    if (b->id().Key() < a->id().Key()) std::swap(a, b);
    const PairKey key = KeyOf(*a, *b, trigger);
    if (seen.insert(key).second) out.push_back(Contact{key, a, b, false});
  };
  for (b2Contact* c = world_->GetContactList(); c; c = c->GetNext()) {
    // Box2D lists a contact as soon as the bounding boxes overlap; the shapes themselves may still
    // be apart.
    if (!c->IsTouching()) continue;
    const b2Fixture* fa = c->GetFixtureA();
    const b2Fixture* fb = c->GetFixtureB();
    add(ColliderOf(fa), ColliderOf(fb), fa->IsSensor() || fb->IsSensor());
  }
  // Box2D pairs nothing without a dynamic body; let kinematic bodies trip triggers too.
  struct Query : b2QueryCallback {
    const b2Fixture* self = nullptr;
    std::vector<const b2Fixture*> found;
    bool ReportFixture(b2Fixture* f) override {
      const b2Body* other = f->GetBody();
      // Pairs with a dynamic body are already in the contact list above. Returning true carries on
      // with the query.
      if (other == self->GetBody() || other->GetType() == b2_dynamicBody) return true;
      if (!self->IsSensor() && !f->IsSensor()) return true;
      // The query works on enlarged bounding boxes, so the candidates need an exact shape test.
      if (b2TestOverlap(self->GetShape(), 0, f->GetShape(), 0, self->GetBody()->GetTransform(), other->GetTransform()))
        found.push_back(f);
      return true;
    }
  };
  for (const Rigidbody2D* rb : bodies_) {
    if (!rb->body_ || rb->body_->GetType() != b2_kinematicBody) continue;
    for (const b2Fixture* f = rb->body_->GetFixtureList(); f; f = f->GetNext()) {
      Query q;
      q.self = f;
      world_->QueryAABB(&q, f->GetAABB(0));
      // The tree's order is not the registration order: sort for a stable delivery order.
      std::sort(q.found.begin(), q.found.end(),
                [](const b2Fixture* x, const b2Fixture* y) { return ColliderOf(x)->order_ < ColliderOf(y)->order_; });
      for (const b2Fixture* g : q.found) add(ColliderOf(f), ColliderOf(g), true);
    }
  }
}

void Physics2DWorldImpl::DeliverContacts() {
  std::vector<Contact> now;
  CollectContacts(now);

  struct Pending {
    ContactEvent event;
    Contact contact;
  };
  std::vector<Pending> events;
  std::vector<Contact> next;
  next.reserve(now.size());
  for (Contact& fresh : now) {
    // A pair that was there before keeps its old record and with it the `entered` flag, which
    // tells a first touch from a lasting one.
    auto it = contactIndex_.find(fresh.key);
    const Contact& kept = it != contactIndex_.end() ? contacts_[it->second] : fresh;
    // Pairs that last are told so only when they are triggers; a lasting collision produces no
    // event. An enter that could not be delivered is tried again while the pair touches.
    if (!kept.entered)
      events.push_back({ContactEvent::Enter, kept});
    else if (kept.key.trigger)
      events.push_back({ContactEvent::Stay, kept});
    next.push_back(kept);
  }
  std::unordered_set<PairKey, PairHash> touching;
  for (const Contact& c : next) touching.insert(c.key);
  for (const Contact& old : contacts_)
    if (old.entered && !touching.count(old.key)) events.push_back({ContactEvent::Exit, old});
  // The new list is in place before the first callback, so IsTouching and removals inside
  // callbacks work on the current state. The events hold copies, as contacts_ may change
  // underneath them.
  contacts_ = std::move(next);
  RebuildContactIndex();

  for (const Pending& p : events) {
    // An earlier callback may have destroyed either collider, in which case the Ref gives null and
    // the event is dropped.
    Collider2D* a = p.contact.a.get();
    Collider2D* b = p.contact.b.get();
    if (!a || !b) continue;
    const bool trigger = p.contact.key.trigger;
    if (p.event == ContactEvent::Exit) {
      Deliver(p.event, *a, *b, trigger, false);
      Deliver(p.event, *b, *a, trigger, false);
      continue;
    }
    // A callback before this one may have ended the pair (a collider switched off).
    auto it = contactIndex_.find(p.contact.key);
    if (it == contactIndex_.end()) continue;
    // Set before the call, so if the callback disables the collider, Remove finds the flag and
    // sends the exit. The position is looked up afresh because removals shift it.
    if (p.event == ContactEvent::Enter) contacts_[it->second].entered = true;
    Deliver(p.event, *a, *b, trigger, false);
    // The first side's callback may have ended the pair, so the second side is told only if it
    // still exists.
    if (!contactIndex_.count(p.contact.key)) continue;
    Deliver(p.event, *b, *a, trigger, false);
  }
}

void Physics2DWorldImpl::TakeContactsOf(const Collider2D& c, std::vector<Contact>& out) {
  const uint64_t key = c.id().Key();
  auto involved = [&](const Contact& k) { return k.key.a == key || k.key.b == key; };
  // Most removals touch no contact, and this avoids copying and rebuilding the index for them.
  if (std::none_of(contacts_.begin(), contacts_.end(), involved)) return;
  for (const Contact& k : contacts_)
    if (involved(k)) out.push_back(k);
  std::erase_if(contacts_, involved);
  RebuildContactIndex();
}

void Physics2DWorldImpl::RebuildContactIndex() {
  contactIndex_.clear();
  for (size_t i = 0; i < contacts_.size(); ++i) contactIndex_[contacts_[i].key] = i;
}

void Physics2DWorldImpl::DeliverExits(const std::vector<Contact>& ended) {
  for (const Contact& contact : ended) {
    Collider2D* a = contact.a.get();
    Collider2D* b = contact.b.get();
    // A pair whose enter was never delivered gets no exit, so callbacks stay balanced.
    if (!a || !b || !contact.entered) continue;
    Deliver(ContactEvent::Exit, *a, *b, contact.key.trigger, true);
    Deliver(ContactEvent::Exit, *b, *a, contact.key.trigger, true);
  }
}

void Physics2DWorldImpl::Deliver(ContactEvent event, Collider2D& self, Collider2D& other, bool trigger, bool fromDisable) {
  // The collider's object, and its body's object when that is an ancestor.
  SceneObject* owners[2] = {&self.object(), nullptr};
  // When the body sits on the collider's own object, the second entry stays null and its
  // components are not called twice.
  if (Rigidbody2D* rb = self.attachedRigidbody(); rb && &rb->object() != owners[0]) owners[1] = &rb->object();
  const Collision2D collision{&other, &self, &other.object()};
  for (SceneObject* owner : owners) {
    // During a disable, an object that is about to be destroyed gets no exit call, while the other
    // side still does.
    if (!owner || (fromDisable && owner->IsDestroyPending())) continue;
    for (Component* receiver : owner->GetComponents<Component>()) {
      // Checked for each receiver in turn, as a callback just before may have switched this one
      // off.
      if (!receiver->IsActiveAndEnabled()) continue;
      switch (event) {
        case ContactEvent::Enter:
          if (trigger)
            receiver->OnTriggerEnter(other);
          else
            receiver->OnCollisionEnter(collision);
          break;
        case ContactEvent::Stay:
          // Needs no look at `trigger`, because DeliverContacts queues Stay for trigger pairs
          // alone.
          receiver->OnTriggerStay(other);
          break;
        case ContactEvent::Exit:
          if (trigger)
            receiver->OnTriggerExit(other);
          else
            receiver->OnCollisionExit(collision);
          break;
      }
    }
  }
}

bool Physics2DWorldImpl::IsTouching(const Collider2D& a, const Collider2D& b) const {
  // The pair may be stored under either kind, so both keys are tried.
  return contactIndex_.count(KeyOf(a, b, false)) || contactIndex_.count(KeyOf(a, b, true));
}

// --------------------------------------------------------------- queries

namespace {

// Keeps the closest hit on an accepted layer. Box2D reports fixtures in no useful order, but
// returning the fraction shortens the ray, so each later report is nearer and may simply overwrite
// the last.
struct ClosestRay : b2RayCastCallback {
  uint32_t mask = 0;
  const b2Fixture* hit = nullptr;
  b2Vec2 point{0.f, 0.f}, normal{0.f, 0.f};
  float fraction = 1.f;
  float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float t) override {
    if (!InMask(*ColliderOf(f), mask)) return -1.f;  // filtered: carry on
    hit = f, point = p, normal = n, fraction = t;
    return t;  // clip to the closest so far
  }
};

struct PointQuery : b2QueryCallback {
  b2Vec2 point{0.f, 0.f};
  uint32_t mask = 0;
  std::vector<Collider2D*> found;
  bool ReportFixture(b2Fixture* f) override {
    Collider2D* c = ColliderOf(f);
    // The bounding box only suggests the fixture; TestPoint decides whether the point is really
    // inside.
    if (InMask(*c, mask) && f->TestPoint(point)) found.push_back(c);
    return true;
  }
};

}  // namespace

Collider2D* Physics2DWorldImpl::OverlapPoint(const Vector2& point, uint32_t layerMask) {
  // Needed even between steps: the result then follows transforms that code has just moved.
  // Raycast relies on it too and has no Sync of its own.
  Sync();
  PointQuery q;
  q.point = ToB2(point);
  q.mask = layerMask;
  b2AABB box;
  box.lowerBound = q.point - b2Vec2(kLengthTolerance, kLengthTolerance);
  box.upperBound = q.point + b2Vec2(kLengthTolerance, kLengthTolerance);
  world_->QueryAABB(&q, box);
  // The first registered wins, whatever the tree's order.
  Collider2D* best = nullptr;
  for (Collider2D* c : q.found)
    if (!best || c->order_ < best->order_) best = c;
  return best;
}

RaycastHit2D Physics2DWorldImpl::Raycast(const Vector2& origin, const Vector2& direction, float distance,
                                     uint32_t layerMask) {
  const float length = glm::length(direction);
  // Written as negated comparisons so that NaN is turned away along with a zero direction and a
  // negative distance.
  if (!(length > 0.f) || !(distance >= 0.f)) return {};
  const Vector2 unit = direction / length;
  // A ray that starts inside a collider meets it at once (Box2D would pass it by).
  if (Collider2D* inside = OverlapPoint(origin, layerMask)) return {inside, origin, -unit, 0.f, 0.f};
  const float reach = std::min(distance, kMaxRayLength);
  // A distance of zero still gets the test for a collider at the origin above, but there is no ray
  // left to cast.
  if (reach <= 0.f) return {};
  ClosestRay q;
  q.mask = layerMask;
  world_->RayCast(&q, ToB2(origin), ToB2(origin + unit * reach));
  if (!q.hit) return {};
  // Box2D's fraction refers to the shortened ray, so it is turned into a length first. With
  // distance 200000 the reach is 100000; a hit at 0.25 is 25000 away and reports the fraction
  // 0.125. An infinite distance reports 0.
  const float travelled = q.fraction * reach;
  return {ColliderOf(q.hit), FromB2(q.point), FromB2(q.normal), travelled,
          std::isinf(distance) ? 0.f : travelled / std::max(distance, 1e-6f)};
}

RaycastHit2D Physics2DWorldImpl::GetRayIntersection(const Ray& ray, float distance, uint32_t layerMask) {
  const float length = glm::length(ray.direction);
  if (!(length > 0.f) || !(distance >= 0.f)) return {};
  const Vector3 unit = ray.direction / length;
  // A ray parallel to the colliders' planes never crosses them, so it is cast as a plain 2D ray.
  if (std::abs(unit.z) < 1e-6f) return Raycast(XY(ray.origin), XY(unit), distance, layerMask);
  Sync();
  RaycastHit2D best;
  float bestT = kInfiniteDistance;
  // Each collider is taken as a flat shape at its own z. A ray from z = -10 straight along +z
  // meets one at z = 0 at t = 10, and the point reached there is tested against the fixture.
  for (Collider2D* c : colliders_) {
    if (!c->fixture_ || !InMask(*c, layerMask)) continue;
    const float t = (c->transform().position().z - ray.origin.z) / unit.z;
    // Planes behind the origin or out of range are skipped. With equal t the earlier registered
    // collider stays, since a later one must be strictly nearer.
    if (t < 0.f || t > distance || t >= bestT) continue;
    const Vector3 p = ray.origin + unit * t;
    if (!c->fixture_->TestPoint(b2Vec2(p.x, p.y))) continue;
    bestT = t;
    best = {c, XY(p), Vector2(0.f), t, std::isinf(distance) ? 0.f : t / std::max(distance, 1e-6f)};
  }
  return best;
}

// -------------------------------------------------------------- Physics2D

Physics2DWorld& Physics2D::World() { return Engine::Current().Service<Physics2DWorld>(); }
Vector2 Physics2D::gravity() { return World().gravity; }
// Takes effect at the next sync, which hands the value to Box2D.
void Physics2D::SetGravity(const Vector2& g) { World().gravity = g; }
RaycastHit2D Physics2D::Raycast(const Vector2& origin, const Vector2& direction, float distance, uint32_t layerMask) {
  return World().Raycast(origin, direction, distance, layerMask);
}
Collider2D* Physics2D::OverlapPoint(const Vector2& point, uint32_t layerMask) {
  return World().OverlapPoint(point, layerMask);
}
RaycastHit2D Physics2D::GetRayIntersection(const Ray& ray, float distance, uint32_t layerMask) {
  return World().GetRayIntersection(ray, distance, layerMask);
}

// ---------------------------------------------------------------- codecs

namespace {

// The combined names are sums of single bits: FreezePosition is 1 + 2, and FreezeAll adds 4 for
// rotation.
constexpr std::pair<std::string_view, uint32_t> kConstraints2D[] = {
    {"None", 0}, {"FreezeAll", 7}, {"FreezePosition", 3}, {"FreezePositionX", 1}, {"FreezePositionY", 2},
    {"FreezeRotation", 4},
};
// The 3D bits start at 2: FreezePosition is 2 + 4 + 8, FreezeRotation is 16 + 32 + 64, and
// FreezeAll is both. The numbers differ from the 2D table, so the two cannot be swapped.
constexpr std::pair<std::string_view, uint32_t> kConstraints3D[] = {
    {"None", 0},
    {"FreezeAll", 126},
    {"FreezePosition", 14},
    {"FreezeRotation", 112},
    {"FreezePositionX", 2},
    {"FreezePositionY", 4},
    {"FreezePositionZ", 8},
    {"FreezeRotationX", 16},
    {"FreezeRotationY", 32},
    {"FreezeRotationZ", 64},
};

// Compared with tolerance, since converting to the body's frame leaves rounding noise that would
// otherwise rebuild fixtures on each sync. The angles here are in radians.
bool SameShape(const Collider2D::Shape& a, const Collider2D::Shape& b) {
  return a.circle == b.circle && a.trigger == b.trigger && !Differs(a.center, b.center) &&
         !Differs(a.halfExtents, b.halfExtents) && !Differs(a.radius, b.radius) && !Differs(a.angle, b.angle);
}

}  // namespace

std::span<const std::pair<std::string_view, uint32_t>> FlagNames<RigidbodyConstraints2D>::Table() {
  // The table has static storage, so the returned span stays valid.
  return kConstraints2D;
}
std::span<const std::pair<std::string_view, uint32_t>> FlagNames<RigidbodyConstraints>::Table() {
  return kConstraints3D;
}

// ----------------------------------------------------------- registration

VQ_COMPONENT(Collider2D) {
  t.Field("isTrigger", &Collider2D::isTrigger);
  t.Field("offset", &Collider2D::offset);
}
VQ_COMPONENT(BoxCollider2D) {
  // Brings in isTrigger and offset, so the shapes register just what they add.
  t.Inherit<Collider2D>();
  t.Field("size", &BoxCollider2D::size);
}
VQ_COMPONENT(CircleCollider2D) {
  t.Inherit<Collider2D>();
  t.Field("radius", &CircleCollider2D::radius);
}
VQ_COMPONENT(Rigidbody2D) {
  t.Field("bodyType", &Rigidbody2D::bodyType);
  t.Field("simulated", &Rigidbody2D::simulated);
  t.Field("mass", &Rigidbody2D::mass);
  t.Field("drag", &Rigidbody2D::drag);
  t.Field("angularDrag", &Rigidbody2D::angularDrag);
  t.Field("gravityScale", &Rigidbody2D::gravityScale);
  t.Field("constraints", &Rigidbody2D::constraints);
  t.Field("velocity", &Rigidbody2D::velocity);
  t.Field("angularVelocity", &Rigidbody2D::angularVelocity);
  // Wrapped in a function so that the force mode takes its default; a pointer to the member would
  // ask the caller for both arguments.
  t.OperationFn("AddForce", +[](Rigidbody2D& rb, Vector2 force) { rb.AddForce(force); });
  t.OperationFn("AddTorque", +[](Rigidbody2D& rb, float torque) { rb.AddTorque(torque); });
  t.Operation("MovePosition", &Rigidbody2D::MovePosition);
}
VQ_COMPONENT(Rigidbody) { t.Field("constraints", &Rigidbody::constraints); }

}  // namespace engine
