/*
 * Keeps the hierarchy as a parent pointer and an ordered child list on each scene object, and
 * works out world placement from it on demand. Only local position, rotation and scale are stored,
 * so every world getter walks up the parents and every world setter converts back into the
 * parent's space. Reparenting has to change both sides of the link, and the engine's root list too
 * for attached objects. Objects not yet attached go through the same code, but activity updates
 * and component registration reach the engine only once they are attached.
 */
#include "platform/engine/core/scene_object.h"

#include <algorithm>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"

namespace engine {

// ------------------------------------------------------------------ Transform

Transform* Transform::parent() const {
  SceneObject* p = object().parent_;
  return p ? &p->transform() : nullptr;
}

glm::mat4 Transform::LocalToWorld() const {
  // Read right to left: scale, then rotate, then translate. With scale 2, no rotation and position
  // (5,0,0), the local point (1,0,0) becomes (2,0,0) and then (7,0,0).
  glm::mat4 m = glm::translate(glm::mat4(1.f), localPosition) * glm::mat4_cast(localRotation) *
                glm::scale(glm::mat4(1.f), localScale);
  if (const Transform* p = parent()) m = p->LocalToWorld() * m;
  return m;
}

glm::mat4 Transform::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

Vector3 Transform::position() const {
  // The parent's matrix is used, not this one's, because localPosition is already expressed in the
  // parent's space. The w of 1 lets the translation apply.
  if (const Transform* p = parent()) return Vector3(p->LocalToWorld() * glm::vec4(localPosition, 1.f));
  return localPosition;
}

void Transform::SetPosition(const Vector3& world) {
  if (const Transform* p = parent())
    localPosition = Vector3(p->WorldToLocal() * glm::vec4(world, 1.f));
  else
    localPosition = world;
}

Quaternion Transform::rotation() const {
  Quaternion q = localRotation;
  // Each ancestor multiplies on the left, so the root's turn is applied last. Scale is left out,
  // which keeps the result a pure rotation.
  for (const Transform* p = parent(); p; p = p->parent()) q = p->localRotation * q;
  return q;
}

void Transform::SetRotation(const Quaternion& world) {
  if (const Transform* p = parent())
    localRotation = glm::inverse(p->rotation()) * world;
  else
    localRotation = world;
}

Vector3 Transform::eulerAngles() const { return EulerFromQuaternion(rotation()); }
void Transform::SetEulerAngles(const Vector3& degrees) { SetRotation(QuaternionFromEuler(degrees)); }
Vector3 Transform::localEulerAngles() const { return EulerFromQuaternion(localRotation); }
void Transform::SetLocalEulerAngles(const Vector3& degrees) { localRotation = QuaternionFromEuler(degrees); }

// Multiplies scales axis by axis and ignores rotations between levels: a parent at (2,1,1) and a
// child at (3,1,1) give (6,1,1) even if the child is turned.
Vector3 Transform::lossyScale() const {
  Vector3 s = localScale;
  for (const Transform* p = parent(); p; p = p->parent()) s *= p->localScale;
  return s;
}

Vector3 Transform::TransformPoint(const Vector3& local) const { return Vector3(LocalToWorld() * glm::vec4(local, 1.f)); }
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  return Vector3(WorldToLocal() * glm::vec4(world, 1.f));
}
Vector3 Transform::right() const { return rotation() * Vector3(1, 0, 0); }
Vector3 Transform::up() const { return rotation() * Vector3(0, 1, 0); }
Vector3 Transform::forward() const { return rotation() * Vector3(0, 0, 1); }

void Transform::Translate(const Vector3& delta) { SetPosition(position() + delta); }
// Multiplying on the right turns about the object's own axes; on the left it would turn about the
// parent's.
void Transform::Rotate(const Vector3& eulerDegrees) { localRotation = localRotation * QuaternionFromEuler(eulerDegrees); }

int Transform::childCount() const { return static_cast<int>(object().children_.size()); }

Transform* Transform::GetChild(int index) const {
  const auto& c = object().children_;
  if (index < 0 || index >= static_cast<int>(c.size())) return nullptr;
  return &c[size_t(index)]->transform();
}

// Takes one name per step and follows the first child that matches, without backtracking: if two
// children are called "A" and only the second holds "B", "A/B" yields null.
Transform* Transform::Find(std::string_view path) const {
  const SceneObject* at = &object();
  while (!path.empty() && at) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (const SceneObject* child : at->children_)
      if (child->name == part) {
        next = child;
        break;
      }
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  // An empty path never leaves this object, and that counts as not found.
  return at && at != &object() ? &at->transform() : nullptr;
}

int Transform::GetSiblingIndex() const {
  const SceneObject* p = object().parent_;
  if (!p) {
    const Engine* e = Engine::TryCurrent();
    if (!e) return 0;
    const auto& roots = e->roots();
    // A root that is not in the engine's list gets the list's size, as std::find then returns the
    // end.
    return int(std::find(roots.begin(), roots.end(), &object()) - roots.begin());
  }
  return int(std::find(p->children_.begin(), p->children_.end(), &object()) - p->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
  SceneObject* p = object().parent_;
  if (!p) return;
  auto& siblings = p->children_;
  const auto at = std::find(siblings.begin(), siblings.end(), &object());
  if (at == siblings.end()) return;
  siblings.erase(at);
  // Clamped after the erase, so the index means the final place. Moving A in A, B, C to 5 leaves
  // two siblings, clamps to 2 and gives B, C, A.
  const int place = std::clamp(index, 0, int(siblings.size()));
  siblings.insert(siblings.begin() + place, &object());
}

void Transform::SetParent(Transform* parentTransform, bool worldPositionStays) {
  SceneObject& self = object();
  SceneObject* newParent = parentTransform ? &parentTransform->object() : nullptr;
  if (newParent == self.parent_) return;
  // A cycle would make the upward walks in Path, rotation and LocalToWorld endless, so the request
  // is refused before anything changes.
  if (newParent && (newParent == &self || newParent->IsDescendantOf(self))) {
    Log::Error(fmt::format("Cannot make '{}' a child of its own descendant '{}'.", self.Path(), newParent->Path()));
    return;
  }
  // World values must be read before relinking, since they are computed through the current
  // parent.
  const Vector3 worldPos = position();
  const Quaternion worldRot = rotation();
  const Vector3 worldScale = lossyScale();

  // Stays null for a detached object, which keeps a tree under construction out of the engine's
  // root list.
  Engine* engine = self.attached_ ? Engine::TryCurrent() : nullptr;
  if (self.parent_)
    std::erase(self.parent_->children_, &self);
  else if (engine)
    engine->RemoveRoot(self);
  self.parent_ = newParent;
  if (newParent)
    newParent->children_.push_back(&self);
  else if (engine)
    engine->AddRoot(self);

  // Without this the local values stay as they are, and the object takes up the same offset under
  // its new parent.
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    const Vector3 parentScale = newParent ? newParent->transform().lossyScale() : Vector3(1.f);
    // Dividing undoes what lossyScale multiplies in: world 6 under a parent of 2 becomes local 3.
    // An axis where the parent's scale is 0 keeps the world value, avoiding a division by zero.
    localScale = Vector3(parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                         parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                         parentScale.z != 0 ? worldScale.z / parentScale.z : worldScale.z);
  }
  if (engine) engine->OnParentChanged(self);
}

// ----------------------------------------------------------------- SceneObject

SceneObject::SceneObject(std::string objectName) : name(std::move(objectName)) {
  // The Transform has to be the first component, because transform() casts the front element
  // without checking. AttachByType appends, so later components go behind it.
  auto t = std::make_unique<Transform>();
  t->object_ = this;
  t->type_ = &TypeRegistry::For<Transform>();
  components_.push_back(std::move(t));
}

SceneObject::~SceneObject() = default;

std::string SceneObject::Path() const {
  size_t length = 0;
  for (const SceneObject* p = this; p; p = p->parent_) length += p->name.size() + 1;
  // Starts as all slashes and is filled from the end, because the walk goes from leaf to root. For
  // "Bc" under "A" the length is 3 + 2 - 1 = 4: "////" becomes "//Bc", then "A/Bc".
  std::string path(length - 1, '/');
  size_t end = path.size();
  for (const SceneObject* p = this; p; p = p->parent_) {
    end -= p->name.size();
    path.replace(end, p->name.size(), p->name);
    if (end) --end;  // the slash before it
  }
  return path;
}

// An object is not its own descendant, which is why SetParent tests for itself separately.
bool SceneObject::IsDescendantOf(const SceneObject& ancestor) const {
  for (const SceneObject* p = parent_; p; p = p->parent_)
    if (p == &ancestor) return true;
  return false;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // The flag is stored first so the engine works from the new value. A detached object only
  // records it.
  if (attached_) Engine::Current().UpdateActivity(*this);
}

void SceneObject::AttachByType(std::unique_ptr<Component> component, const ComponentType& type) {
  // The owner and type are set before Register, so the engine receives a component that already
  // knows both.
  component->object_ = this;
  component->type_ = &type;
  Component* raw = component.get();
  components_.push_back(std::move(component));
  if (attached_) Engine::Current().Register(*raw);
}

Component* SceneObject::AddComponent(std::string_view typeName) {
  const ComponentType* type = TypeRegistry::Find(typeName);
  // The kind check is what makes the static_cast below valid. Transform is refused because the
  // constructor has already added one.
  if (!type || type->kind != AuthoredKind::Component || !type->create || *type->cppType == typeid(Transform)) {
    Log::Error(fmt::format("'{}': no component type named '{}'.", Path(), typeName));
    return nullptr;
  }
  std::unique_ptr<Object> made = type->create();
  auto* c = static_cast<Component*>(made.release());
  AttachByType(std::unique_ptr<Component>(c), *type);
  return c;
}

bool SceneObject::SendMessage(std::string_view operation, const std::vector<nlohmann::json>& args) {
  return SendMessageWith(operation, [&](const Component&) { return args; });
}

bool SceneObject::SendMessageWith(std::string_view operation,
                                  const std::function<std::vector<nlohmann::json>(const Component&)>& argsFor) {
  bool any = false;
  // Indexed, with the size read again each time, because a called operation may add components and
  // reallocate the vector. Ones appended that way are reached in the same send.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyPending_ || !c->type().HasOperation(operation)) continue;
    any = true;
    c->Call(operation, argsFor(*c));
  }
  return any;
}

VQ_COMPONENT(Transform) {}

}  // namespace engine
