/*
 * Implements the shared helpers for moving objects, drawing a child and copying vectors, and the
 * cached access to player input. LerpTo hands its work to a scheduled sequence that advances once
 * a frame; the input pointer is static and is cleared by an engine reset hook.
 */
#include "src/shell/foundation/foundation.h"

#include <fmt/format.h>

#include "platform/engine/core/log.h"
#include "platform/engine/core/time.h"
#include "src/shell/foundation/input_actions_probe.h"

namespace game {

using engine::Ref;
using engine::SceneObject;

void SceneObjectExtensions::LerpTo(SceneObject& object, const Vector3& target, float duration) {
  // Ends at once, before its first step, on an object that is gone or inactive.
  if (object.IsDestroyPending() || !object.activeInHierarchy()) return;
  // The instance id is the tag, so a new move replaces the old one on this object and leaves other
  // objects' moves running.
  engine::Scheduler::Current().StartTagged(_LerpTo(Ref<SceneObject>(&object), target, duration),
                                           engine::SequenceTag::Int(object.InstanceId()), engine::TagMode::Replace,
                                           object.id());
}

engine::Sequence SceneObjectExtensions::_LerpTo(Ref<SceneObject> object, Vector3 target, float duration) {
  SceneObject* o = object.get();
  if (!o) co_return;
  const Vector3 start = o->transform().position();
  float progress = 0.f;
  while (true) {
    // Resolved again after every wait, since the object may have been destroyed in between.
    o = object.get();
    if (!o) co_return;
    // The first step stays at the start: with duration 1 and frames of 0.25, f is 0, 0.25, 0.5,
    // 0.75, 1. A duration of 0 avoids the division and reaches the target once time advances.
    const float f = duration > 0.f ? glm::clamp(progress / duration, 0.f, 1.f) : 0.f;
    o->transform().SetPosition(engine::Lerp(start, target, f));
    progress += engine::Time::DeltaTime();
    if (progress > duration) {
      o->transform().SetPosition(target);
      co_return;
    }
    co_await engine::NextFrame();
  }
}

void SceneObjectExtensions::Destroy(SceneObject& object) { engine::Engine::Current().Destroy(&object); }

engine::Transform* TransformExtensions::GetRandomChild(const engine::Transform& transform) {
  return transform.GetChild(engine::Random::Range(0, transform.childCount()));
}

Vector3 Vector3Extensions::Copy(const Vector3& source, std::optional<float> x, std::optional<float> y,
                                std::optional<float> z) {
  // Only an omitted part keeps the source value; an explicit 0 is used.
  return {x.value_or(source.x), y.value_or(source.y), z.value_or(source.z)};
}

::input::Player* InputActionsProbe::_input = nullptr;

// Every run fetches player 0 afresh.
[[maybe_unused]] static const bool kProbeReset = [] {
  engine::Engine::AddResetHook([] { InputActionsProbe::ResetForTests(); });
  return true;
}();

::input::Player& InputActionsProbe::input() {
  if (!_input) _input = &::input::InputSystem::Current().GetPlayer(0);
  return *_input;
}

VQ_COMPONENT(IntID) { t.Field("_id", &IntID::_id); }

}  // namespace game

VQ_RECORD_FIELDS(game::SceneField) {
  r.Field("m_SceneAsset", &game::SceneField::m_SceneAsset);
  r.Field("m_SceneName", &game::SceneField::m_SceneName);
}
