#pragma once
// Small shared helpers on engine values, and the tiny shared types.

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/authored_event.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/sequence.h"

namespace game {

using engine::Vector3;

// An authored, parameterless event; listeners are wired in scene files.
class SimpleEvent : public engine::AuthoredEvent {};

// Tags a scene object with a whole number.
class IntID : public engine::Component {
 public:
  int32_t _id = 0;
  int32_t id() const { return _id; }
};

// Names a scene. `m_SceneAsset` only matters while scenes are authored.
struct SceneField {
  std::string m_SceneAsset;
  std::string m_SceneName;

  const std::string& SceneName() const { return m_SceneName; }
  operator const std::string&() const { return m_SceneName; }
};

class SceneObjectExtensions {
 public:
  // Moves the object in a straight line to `target` (world space) over
  // `duration` seconds of game time; a new call on the same object takes over.
  static void LerpTo(engine::SceneObject& object, const Vector3& target, float duration);
  static engine::Sequence _LerpTo(engine::Ref<engine::SceneObject> object, Vector3 target, float duration);
  static void Destroy(engine::SceneObject& object);

  template <class T>
  static bool GetComponent(const engine::SceneObject& object, T*& out) {
    out = object.GetComponent<T>();
    return out != nullptr;
  }
  template <class T>
  static bool GetComponent(const engine::Component& component, T*& out) {
    return GetComponent(component.object(), out);
  }
};

class TransformExtensions {
 public:
  // The child at a uniformly drawn index; the transform must have children.
  static engine::Transform* GetRandomChild(const engine::Transform& transform);
};

class Vector3Extensions {
 public:
  static Vector3 Copy(const Vector3& source, std::optional<float> x = std::nullopt,
                      std::optional<float> y = std::nullopt, std::optional<float> z = std::nullopt);
  // The offset that leads from `source` to `target`.
  static Vector3 To(const Vector3& source, const Vector3& target) { return target - source; }
};

class ListExtensions {
 public:
  // The element at a uniformly drawn index; the list must not be empty.
  template <class T>
  static const T& GetRandom(const std::vector<T>& list) {
    return list[size_t(engine::Random::Range(0, int(list.size())))];
  }
  template <class T>
  static T& GetRandom(std::vector<T>& list) {
    return list[size_t(engine::Random::Range(0, int(list.size())))];
  }
};

class RandomUtilities {
 public:
  static bool Coinflip() { return engine::Random::Range(0, 2) == 0; }
};

class AnimatorExtensions {
 public:
  // Layer 0 only.
  static bool CurrentStateIs(const engine::Animator& animator, std::string_view state) {
    return animator.IsCurrentState(0, state);
  }
  static float CurrentStateProgress(const engine::Animator& animator) { return animator.NormalizedTime(0); }
};

}  // namespace game

template <>
struct engine::Codec<game::SimpleEvent> : engine::Codec<engine::AuthoredEvent> {};
VQ_RECORD(game::SceneField);
