/*
 * Implements the component side of the lifecycle: the enabled flag with its hook calls, the
 * sequences a component owns, and its operations called by name. SetEnabled pairs OnEnable with
 * OnDisable through enableCalled_, a flag that the engine's lifecycle code shares. CallLater waits
 * in a free sequence and then goes through Call, which hands the work to InvokeOperation.
 */
#include "platform/engine/core/component.h"

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_object.h"

namespace engine {

Transform& Component::transform() const { return object_->transform(); }

std::string_view Component::TypeName() const { return type_ ? std::string_view(type_->name) : std::string_view(); }

bool Component::IsActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // While the object is detached or inactive only the flag changes; the engine reads it when the
  // object becomes active and makes the OnEnable call then.
  if (!object_ || !object_->attached_ || !object_->activeInHierarchy_ || destroyPending_) return;
  if (enabled) {
    if (created_ && !enableCalled_) {
      // Set before the hook, so a SetEnabled(false) made inside OnEnable still finds it and gets
      // its OnDisable.
      enableCalled_ = true;
      OnEnable();
    }
  } else if (enableCalled_) {
    enableCalled_ = false;
    OnDisable();
  }
}

SequenceHandle Component::StartSequence(Sequence sequence) {
  if (!object_ || !object_->activeInHierarchy()) {
    Log::Error(fmt::format("'{}' ({}): sequence not started, the object is inactive.", object_ ? object_->Path() : "",
                           TypeName()));
    return {};
  }
  return Scheduler::Current().StartOwned(std::move(sequence), id(), object_->id());
}

void Component::StopSequence(SequenceHandle handle) { Scheduler::Current().Stop(handle); }
void Component::StopAllSequences() { Scheduler::Current().StopComponent(id()); }

namespace {

// The operation is a std::string by value because the coroutine outlives the caller's text, which
// a string_view would only point to.
Sequence DelayedCall(Ref<Component> target, std::string operation, float seconds) {
  co_await WaitSeconds(seconds);
  if (Component* c = target.get()) c->Call(operation);
}

}  // namespace

void Component::CallLater(std::string_view operation, float seconds) {
  Scheduler& s = Scheduler::Current();
  // Handles of finished calls are dropped here, so calls_ does not grow with each delayed call
  // over a long run.
  std::erase_if(calls_, [&](SequenceHandle h) { return !s.IsRunning(h); });
  // A free sequence: the call outlives deactivation (as delayed calls do) but
  // reads its target through a checked reference, so it never runs on a destroyed one.
  calls_.push_back(s.StartFree(DelayedCall(Ref<Component>(this), std::string(operation), seconds)));
}

void Component::CancelCalls() {
  Scheduler& s = Scheduler::Current();
  for (SequenceHandle h : calls_) s.Stop(h);
  calls_.clear();
}

bool Component::Call(std::string_view operation) { return Call(operation, {}); }

bool Component::Call(std::string_view operation, const std::vector<nlohmann::json>& args) {
  ReadContext ctx;
  ctx.file = "call";
  ctx.objectPath = object_ ? object_->Path() : "";
  ctx.component = std::string(TypeName());
  ctx.field = std::string(operation);
  if (!type_) {
    ctx.Fail("component type is not registered");
    return false;
  }
  return InvokeOperation(*this, *type_, operation, args, ctx);
}

}  // namespace engine
