#pragma once
// Scene objects and their transforms.
//
// A scene object has a name, a tag, a layer, its own active flag and its
// place in a hierarchy; every object carries a Transform as its first
// component. Objects are owned by the engine (or, while a file is being
// built, by the builder); reach them across frames through Ref<SceneObject>.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/math.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/registry.h"

namespace engine {

class Engine;

class Transform : public Component {
 public:
  // local placement, relative to the parent
  Vector3 localPosition{0.f};
  Quaternion localRotation{1.f, 0.f, 0.f, 0.f};
  Vector3 localScale{1.f};

  // world placement
  Vector3 position() const;
  void SetPosition(const Vector3& world);
  Quaternion rotation() const;
  void SetRotation(const Quaternion& world);
  Vector3 eulerAngles() const;  // degrees
  void SetEulerAngles(const Vector3& degrees);
  Vector3 localEulerAngles() const;
  void SetLocalEulerAngles(const Vector3& degrees);
  Vector3 lossyScale() const;

  glm::mat4 LocalToWorld() const;
  glm::mat4 WorldToLocal() const;
  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;
  Vector3 right() const;  // local x axis in world space
  Vector3 up() const;
  Vector3 forward() const;

  void Translate(const Vector3& delta);           // in world space
  void Rotate(const Vector3& eulerDegrees);        // about the local axes

  // hierarchy
  Transform* parent() const;
  int childCount() const;
  Transform* GetChild(int index) const;  // null when out of range
  // Nearest descendant path "A/B" below this transform, inactive ones included.
  Transform* Find(std::string_view path) const;
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int GetSiblingIndex() const;
  // Moves the object to `index` among its parent's children (clamped to the
  // first and last place), which sets its drawing order among them. Root
  // objects keep their place.
  void SetSiblingIndex(int index);
};

class SceneObject : public Object {
 public:
  explicit SceneObject(std::string name = "Object");
  ~SceneObject() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;  // 0..31

  Transform& transform() const { return *static_cast<Transform*>(components_.front().get()); }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool CompareTag(std::string_view t) const { return tag == t; }

  SceneObject* parent() const { return parent_; }
  const std::vector<SceneObject*>& children() const { return children_; }
  // Path from the top of the hierarchy, names joined by '/'.
  std::string Path() const;
  bool IsDescendantOf(const SceneObject& ancestor) const;

  // components
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) out.push_back(t);
    return out;
  }
  // Searches this object, then its descendants depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_ && attached_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (SceneObject* child : children_)
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_ && attached_) return;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (SceneObject* child : children_) child->GetComponentsInChildren<T>(out, includeInactive);
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  template <class T>
  T* AddComponent() {
    auto owned = std::make_unique<T>();
    T* raw = owned.get();
    AttachByType(std::move(owned), TypeRegistry::For<T>());
    return raw;
  }
  // Adds a component of a registered type by name; null (and an error line) if unknown.
  Component* AddComponent(std::string_view typeName);
  // Calls `operation` on every component of this object that registers it
  // (a by-name message). False when none has it.
  bool SendMessage(std::string_view operation, const std::vector<nlohmann::json>& args = {});
  // ... with the arguments chosen for each receiver.
  bool SendMessageWith(std::string_view operation,
                       const std::function<std::vector<nlohmann::json>(const Component&)>& argsFor);

  bool IsDestroyPending() const { return destroyPending_; }
  // Its root survives scene changes (Engine::KeepAcrossScenes).
  bool IsKeptAcrossScenes() const {
    const SceneObject* top = this;
    while (top->parent_) top = top->parent_;
    return top->kept_;
  }
  // Part of the engine's scene (false while a file is still being built).
  bool IsAttached() const { return attached_; }

 private:
  friend class Transform;
  friend class Component;
  friend class Engine;
  friend struct Lifecycle;
  friend class TreeBuilder;

  void AttachByType(std::unique_ptr<Component> component, const ComponentType& type);

  std::vector<std::unique_ptr<Component>> components_;
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;  // in sibling order; owned by the object store
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // computed; false until attached
  bool attached_ = false;
  bool destroyPending_ = false;
  bool kept_ = false;  // survives scene changes
  size_t storeIndex_ = 0;  // place in the owning ObjectStore
};

}  // namespace engine
