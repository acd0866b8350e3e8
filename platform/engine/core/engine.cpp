/*
 * Runs the game: it owns the objects, assets, services and scenes and drives each frame.
 * BeginFrame advances the clocks, then RunFrame runs first ticks, physics steps, ticks and late
 * ticks, frees what was marked for destruction and last changes the scene. New objects, whether
 * created, instantiated, cloned or loaded with a scene, enter through Adopt, which registers their
 * components and lets Lifecycle make the creation and enable calls. Removal is put off to
 * RunDestruction, because the tick lists hold bare pointers that must stay valid during a pass.
 */
#include "platform/engine/core/engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/run_record.h"
#include "platform/engine/core/scene_file.h"
#include "platform/engine/core/time.h"

namespace engine {
namespace {

// Engines nest: the constructor saves the current one and the destructor puts it back, so they
// have to be destroyed in the reverse order of their creation.
Engine* gCurrent = nullptr;

// Game-clock tolerance for fixed steps, so a run of 1/50 s frames steps once each.
constexpr double kPhysicsEpsilon = 1e-6;
// At most this much scaled time is caught up in physics steps per frame.
constexpr double kMaxPhysicsCatchUp = 1.0 / 3.0;

// The cast is unchecked, so only ids of components may be passed. An id that no longer resolves
// gives null.
Component* ResolveComponent(ObjectId id) { return static_cast<Component*>(ObjectTable::Resolve(id)); }

// Visits a parent before its children. The copied list holds bare pointers, so fn may add or move
// objects but must not free one that is still to be visited.
void PreOrder(SceneObject& o, const std::function<void(SceneObject&)>& fn) {
  fn(o);
  // Children may change while we walk: copy.
  const std::vector<SceneObject*> children = o.children();
  for (SceneObject* c : children) PreOrder(*c, fn);
}

}  // namespace

// The creation, enable and disable calls, in one place.
struct Lifecycle {
  // OnCreate runs once, even for a component that is switched off; OnEnable also needs the enabled
  // flag and an active object. Both marks are set before their hook so that a nested call does not
  // run it twice, and the second condition is tested after OnCreate because that may have switched
  // something off.
  static void Activate(Component& c) {
    if (c.destroyPending_) return;
    if (!c.created_) {
      c.created_ = true;
      c.OnCreate();
    }
    if (c.enabled_ && !c.enableCalled_ && c.object().activeInHierarchy_) {
      c.enableCalled_ = true;
      c.OnEnable();
    }
  }
  static void Deactivate(Component& c) {
    if (!c.enableCalled_) return;
    c.enableCalled_ = false;
    c.OnDisable();
  }
  // Brings the subtree's activeInHierarchy up to date, with the calls it implies.
  static void Propagate(Engine& e, SceneObject& o) {
    const bool parentActive = o.parent_ ? o.parent_->activeInHierarchy_ : true;
    const bool now = o.activeSelf_ && parentActive;
    // Nothing changed here, so the descendants are up to date as well and the walk stops.
    if (now == o.activeInHierarchy_) return;
    o.activeInHierarchy_ = now;
    // RunTicks reads this copy on the component and so does not have to look up the object for
    // each tick.
    for (auto& c : o.components_) c->objectActive_ = now;
    if (now) {
      for (size_t i = 0; i < o.components_.size(); ++i) {
        if (!o.activeInHierarchy_) return;  // switched off again by a creation call
        Activate(*o.components_[i]);
      }
    } else {
      for (size_t i = 0; i < o.components_.size(); ++i) Deactivate(*o.components_[i]);
      // Stopping is final: switching the object on again does not resume its sequences.
      e.scheduler().StopObject(o.id());
    }
    // The hooks above may have moved or removed children, so the walk uses a copy and skips those
    // that no longer resolve or now have another parent.
    const std::vector<SceneObject*> children = o.children_;
    for (SceneObject* child : children)
      if (ObjectTable::Resolve(child->id()) == child && child->parent_ == &o) Propagate(e, *child);
  }
};

// ---------------------------------------------------------------- engine

namespace {

std::vector<std::function<void()>>& StartHooks() {
  // A static inside the function is built on first use, so hooks can be added from static
  // initialisers of other source files whatever their order.
  static std::vector<std::function<void()>> hooks;
  return hooks;
}

std::vector<std::function<void()>>& ResetHooks() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}

}  // namespace

void Engine::AddProgramStartHook(std::function<void()> hook) { StartHooks().push_back(std::move(hook)); }
void Engine::RunProgramStart() {
  for (const auto& hook : StartHooks()) hook();
}
void Engine::AddResetHook(std::function<void()> hook) { ResetHooks().push_back(std::move(hook)); }

namespace {

std::map<std::string, std::function<nlohmann::json()>>& ClassValueReaders() {
  static std::map<std::string, std::function<nlohmann::json()>> readers;
  return readers;
}

}  // namespace

void Engine::AddClassValues(std::string name, std::function<nlohmann::json()> read) {
  // A second reader under the same name replaces the first.
  ClassValueReaders()[std::move(name)] = std::move(read);
}

nlohmann::json Engine::ClassValues() {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [name, read] : ClassValueReaders()) out[name] = read();
  return out;
}

Engine::Engine() : previous_(gCurrent) {
  // Set before the reset hooks run, so they can already reach this engine through Current().
  gCurrent = this;
  for (const auto& hook : ResetHooks()) hook();
  Log::SetLimits(Log::kDefaultFirst, Log::kDefaultLast);  // clears it
  Log::SetStamp(0, 0.0);
}

Engine::~Engine() {
  // Tear down without lifecycle calls: the run is over.
  scheduler_.StopAll();
  roots_.clear();
  store_.clear();
  built_ = {};
  assets_.clear();
  services_.clear();
  // Restored last, so destructors run by the clears above still find this engine as the current
  // one.
  gCurrent = previous_;
}

Engine& Engine::Current() {
  assert(gCurrent && "no engine is running");
  return *gCurrent;
}

Engine* Engine::TryCurrent() { return gCurrent; }

Scheduler& Scheduler::Current() {
  Engine* e = Engine::TryCurrent();
  if (!e) Engine::StopForMissingService("Scheduler::Current(): no engine is running");
  return e->scheduler();
}

void Engine::StopForMissingService(const char* problem) {
  std::fprintf(stderr, "%s\n", problem);
  std::abort();
}

// ----------------------------------------------------------------- frames

void Engine::Step(double delta) {
  BeginFrame(delta);
  if (inputStep) inputStep(delta);
  RunFrame();
}

void Engine::BeginFrame(double delta) {
  if (delta < 0.0) delta = 0.0;
  ++frame_;
  unscaledDelta_ = float(delta);
  delta_ = float(delta * double(timeScale_));
  realTime_ += delta;
  gameTime_ += delta * double(timeScale_);
  Log::SetStamp(frame_, gameTime_);
  scheduler_.SetClocks(gameTime_, realTime_, frame_);
}

void Engine::RunFrame() {
  inFrame_ = true;
  RunFirstTicks();
  RunPhysicsSteps();
  // Run again for components that appeared during the physics steps, so their first tick comes
  // before this frame's OnTick.
  RunFirstTicks();

  scheduler_.SetClocks(gameTime_, realTime_, frame_);
  RunTicks<&Component::OnTick>(kFramePhase);
  scheduler_.RunFramePass();
  RunTicks<&Component::OnLateTick>(kLatePhase);
  scheduler_.RunLatePass();
  // Comes after the last tick pass, since freeing objects earlier would pull them out from under
  // the loops.
  RunDestruction();
  Compact();
  inFrame_ = false;

  if (!pendingScene_.empty()) {
    const std::string name = std::move(pendingScene_);
    // Cleared before the change, so a scene requested by the new scene's own creation calls is
    // kept for the next frame.
    pendingScene_.clear();
    ChangeSceneNow(name);
  }
  // Looped by index, which stays valid if a call adds a service and the vector grows.
  for (size_t i = 0; i < services_.size(); ++i) services_[i]->OnFrameEnd();
  if (afterFrame) afterFrame();
}

void Engine::RunFirstTicks() {
  // New entries may be appended while we go; they are handled in this pass too.
  for (size_t i = 0; i < pendingFirst_.size(); ++i) {
    Component* c = ResolveComponent(pendingFirst_[i]);
    if (!c) continue;
    // A component that is not ready, for example on an inactive object, is skipped but keeps its
    // entry, so its first tick comes in the first pass after it is switched on.
    if (c->firstTicked_ || !c->created_ || !c->IsActiveAndEnabled() || c->destroyPending_) continue;
    c->firstTicked_ = true;
    c->OnFirstTick();
  }
  std::erase_if(pendingFirst_, [](ObjectId id) {
    Component* c = ResolveComponent(id);
    return !c || c->firstTicked_;
  });
}

void Engine::RunPhysicsSteps() {
  double due = gameTime_ - physicsTime_;
  // After a long frame the excess is dropped instead of simulated: with physics 1 s behind and
  // steps of 0.02 s, physicsTime_ jumps to 1/3 s behind and 16 steps run.
  if (due > kMaxPhysicsCatchUp) {
    physicsTime_ = gameTime_ - kMaxPhysicsCatchUp;
    due = kMaxPhysicsCatchUp;
  }
  // Bounded by a count as well: at a clock so large that adding a step no longer changes it, the comparison
  // alone would never end (then physics skips to the clock).
  const int64_t most = int64_t(std::ceil(kMaxPhysicsCatchUp / fixedDelta_)) + 1;
  for (int64_t step = 0; step < most && physicsTime_ + fixedDelta_ <= gameTime_ + kPhysicsEpsilon; ++step) {
    if (physicsTime_ + fixedDelta_ == physicsTime_) {
      physicsTime_ = gameTime_;
      break;
    }
    physicsTime_ += fixedDelta_;
    // Covers the ticks, the sequences and the services of one step, so Time::InPhysicsStep() is
    // true in all three.
    inPhysics_ = true;
    RunTicks<&Component::OnPhysicsTick>(kPhysicsPhase);
    scheduler_.RunPhysicsPass();
    for (size_t i = 0; i < services_.size(); ++i) services_[i]->OnPhysicsStep(fixedDelta_);
    inPhysics_ = false;
  }
}

// One tick phase over its list. Components registered during the pass wait
// for the next one (they have not had their first tick yet anyway); slots
// are only cleared at the frame's end, so every entry read here is alive.
template <void (Component::*Hook)()>
void Engine::RunTicks(TickPhase phase) {
  const std::vector<Component*>& list = tickLists_[phase];
  for (size_t i = 0, n = list.size(); i < n; ++i) {
    Component* c = list[i];
    // Null marks a component removed since the last Compact. destroyPending_ is not tested, so a
    // component marked for destruction keeps ticking until the end of the frame.
    if (c && c->firstTicked_ && c->enabled_ && c->objectActive_) (c->*Hook)();
  }
}

void Engine::AddToTickLists(Component& c) {
  const uint32_t hooks = c.type().hooks;
  // The order must match the phase numbers that index tickLists_ and tickSlot_.
  const uint32_t flags[3] = {kHookTick, kHookLateTick, kHookPhysicsTick};
  for (int phase = 0; phase < 3; ++phase) {
    if (!(hooks & flags[phase])) continue;
    c.tickSlot_[phase] = uint32_t(tickLists_[phase].size());
    tickLists_[phase].push_back(&c);
  }
  // Each component waits for a first tick, including those that declare no tick hook and so are in
  // none of the lists.
  pendingFirst_.push_back(c.id());
}

void Engine::RemoveFromTickLists(Component& c) {
  for (int phase = 0; phase < 3; ++phase) {
    uint32_t& slot = c.tickSlot_[phase];
    if (slot == Component::kNoSlot) continue;
    // Nulled rather than erased: the slots of the other components and the position of a running
    // pass stay right, and Compact closes the gap later.
    tickLists_[phase][slot] = nullptr;
    slot = Component::kNoSlot;
    needsCompact_ = true;
  }
}

void Engine::Compact() {
  if (!needsCompact_) return;
  needsCompact_ = false;
  for (int phase = 0; phase < 3; ++phase) {
    std::vector<Component*>& list = tickLists_[phase];
    size_t kept = 0;
    // Packs the list in place and keeps its order: [A, null, B] becomes [A, B], with B's slot
    // going from 2 to 1. Writing never overtakes reading, because kept grows only for entries
    // already read.
    for (Component* c : list) {
      if (!c) continue;
      c->tickSlot_[phase] = uint32_t(kept);
      list[kept++] = c;
    }
    list.resize(kept);
  }
  std::erase_if(pendingFirst_, [](ObjectId id) { return ObjectTable::Resolve(id) == nullptr; });
}

// ---------------------------------------------------------------- objects

SceneObject* Engine::AddToStore(std::unique_ptr<SceneObject> object) {
  object->storeIndex_ = store_.size();
  object->attached_ = true;
  store_.push_back(std::move(object));
  return store_.back().get();
}

// The last object takes the freed place, so removal needs no shifting, but the order of store_
// means nothing. The object is deleted here and the reference is dead afterwards.
void Engine::RemoveFromStore(SceneObject& object) {
  const size_t at = object.storeIndex_;
  assert(at < store_.size() && store_[at].get() == &object);
  if (at != store_.size() - 1) {
    std::swap(store_[at], store_.back());
    store_[at]->storeIndex_ = at;
  }
  store_.pop_back();  // deletes it
}

void Engine::AddRoot(SceneObject& object) { roots_.push_back(&object); }
void Engine::RemoveRoot(SceneObject& object) { std::erase(roots_, &object); }

void Engine::Register(Component& c) {
  AddToTickLists(c);
  // On an inactive object the creation call waits until Propagate finds the object active.
  if (c.object().activeInHierarchy_) Lifecycle::Activate(c);
}

void Engine::UpdateActivity(SceneObject& object) { Lifecycle::Propagate(*this, object); }

// Call this after the parent link has changed, since Propagate works out the new state from
// parent_.
void Engine::OnParentChanged(SceneObject& object) { Lifecycle::Propagate(*this, object); }

SceneObject* Engine::CreateObject(std::string name, SceneObject* parent) {
  auto owned = std::make_unique<SceneObject>(std::move(name));
  SceneObject* o = owned.get();
  std::vector<std::unique_ptr<SceneObject>> one;
  one.push_back(std::move(owned));
  Adopt(std::move(one), {o}, parent);
  if (RunRecord* record = RunRecord::Active()) record->Add("created", {{"path", o->Path()}, {"template", nullptr}});
  return o;
}

void Engine::Adopt(std::vector<std::unique_ptr<SceneObject>> objects, const std::vector<SceneObject*>& tops,
                   SceneObject* parent) {
  // Ownership moves into the store first, so the objects are fully part of the engine before any
  // of their hooks run.
  for (auto& o : objects) AddToStore(std::move(o));
  for (SceneObject* top : tops) {
    if (parent) {
      top->LinkParent(parent);
      parent->children_.push_back(top);
    } else {
      AddRoot(*top);
    }
  }
  // First register everything, then run the creation calls in hierarchy order.
  for (SceneObject* top : tops) {
    PreOrder(*top, [&](SceneObject& o) {
      // Forced to false so that Propagate sees a change for active objects; with the flag already
      // true it would return early and no creation call would be made.
      o.activeInHierarchy_ = false;
      for (auto& c : o.components_) {
        c->objectActive_ = false;
        AddToTickLists(*c);
      }
    });
  }
  for (SceneObject* top : tops)
    if (ObjectTable::Resolve(top->id()) == top) Lifecycle::Propagate(*this, *top);
}

// Only marks and queues the object, which stays usable until RunDestruction. A null or already
// marked object is ignored, so repeated calls are harmless.
void Engine::Destroy(SceneObject* object) {
  if (!object || object->destroyPending_) return;
  if (RunRecord* record = RunRecord::Active()) record->Add("destroyed", {{"path", object->Path()}});
  object->destroyPending_ = true;
  destroyObjects_.push_back(object);
}

void Engine::Destroy(Component* component) {
  if (!component || component->destroyPending_) return;
  if (dynamic_cast<Transform*>(component)) {
    Log::Error(fmt::format("'{}': a Transform cannot be destroyed on its own; destroy the object.", component->object().Path()));
    return;
  }
  component->destroyPending_ = true;
  destroyComponents_.push_back(component);
}

void Engine::RunDestruction() {
  // Loops until both queues are empty, because OnDisable and OnDestroy may queue more. Each queue
  // is moved out before it is walked, so new entries land in a fresh list, and an entry already
  // freed along with its parent reads as null.
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    auto components = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (auto& ref : components)
      if (Component* c = ref.get()) DestroyComponentNow(*c);
    auto objects = std::move(destroyObjects_);
    destroyObjects_.clear();
    for (auto& ref : objects)
      if (SceneObject* o = ref.get()) DestroyNow(*o);
  }
}

void Engine::DestroyComponentNow(Component& c) {
  SceneObject& o = c.object();
  Lifecycle::Deactivate(c);
  // OnDestroy is the counterpart of OnCreate, so a component whose object was never active gets
  // neither.
  if (c.created_) c.OnDestroy();
  scheduler_.StopComponent(c.id());
  RemoveFromTickLists(c);
  auto& list = o.components_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
  // Comes last, as c must not be used once its entry is gone.
  if (it != list.end()) list.erase(it);
  needsCompact_ = true;
}

void Engine::DestroyNow(SceneObject& object) {
  std::vector<SceneObject*> subtree;
  PreOrder(object, [&](SceneObject& o) {
    // Marks the whole subtree before any hook runs, so a Destroy call from one of them does not
    // queue these objects again and Activate no longer creates their components.
    o.destroyPending_ = true;
    subtree.push_back(&o);
  });
  // All OnDisable calls of the subtree come before the first OnDestroy, so no component is torn
  // down while another in the tree is still enabled.
  for (SceneObject* o : subtree)
    for (auto& c : o->components_) Lifecycle::Deactivate(*c);
  for (SceneObject* o : subtree) {
    for (auto& c : o->components_)
      if (c->created_) c->OnDestroy();
    scheduler_.StopObject(o->id());
  }
  // Detach the top, then free the subtree (children before parents).
  if (object.parent_)
    std::erase(object.parent_->children_, &object);
  else
    RemoveRoot(object);
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    SceneObject* o = *it;
    for (auto& c : o->components_) {
      scheduler_.StopComponent(c->id());
      // Clears the tick slots before the object is freed, so that no list keeps a pointer to a
      // dead component.
      RemoveFromTickLists(*c);
    }
    RemoveFromStore(*o);
  }
  needsCompact_ = true;
}

void Engine::KeepAcrossScenes(SceneObject* object) {
  if (!object) return;
  SceneObject* top = object;
  while (top->parent_) top = top->parent_;
  // The mark goes on the top of the hierarchy because a scene change looks only at roots; keeping
  // a child therefore keeps its whole tree.
  top->kept_ = true;
}

void Engine::ForEachObject(const std::function<void(SceneObject&)>& fn) const {
  const std::vector<SceneObject*> roots = roots_;
  for (SceneObject* r : roots) PreOrder(*r, fn);
}

namespace {

SceneObject* FindActive(SceneObject& o, std::string_view name) {
  // An inactive object ends the search of its branch, as nothing below it can be active.
  if (!o.activeInHierarchy()) return nullptr;
  if (o.name == name) return &o;
  for (SceneObject* c : o.children())
    if (SceneObject* f = FindActive(*c, name)) return f;
  return nullptr;
}

}  // namespace

namespace {

// The first active object along `path` below `o`, trying every same-named
// child (an inactive sibling of the same name must not hide an active one).
SceneObject* FindActivePath(SceneObject& o, std::string_view path) {
  // The whole path has been matched, so o is the answer.
  if (path.empty()) return &o;
  const size_t slash = path.find('/');
  const std::string_view part = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  for (SceneObject* child : o.children()) {
    if (child->name != part || !child->activeInHierarchy()) continue;
    if (SceneObject* found = FindActivePath(*child, rest)) return found;
  }
  return nullptr;
}

}  // namespace

// A name without a slash is searched at any depth, parents first. With a slash it is a path from a
// root, and a leading slash is optional: "/Menu" matches only a root called Menu, while "Menu"
// also matches a child.
SceneObject* Engine::Find(std::string_view name) const {
  if (name.find('/') != std::string_view::npos) {
    std::string_view path = name.front() == '/' ? name.substr(1) : name;
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (SceneObject* r : roots_) {
      if (r->name != first || !r->activeInHierarchy()) continue;
      if (SceneObject* found = FindActivePath(*r, rest)) return found;
    }
    return nullptr;
  }
  for (SceneObject* r : roots_)
    if (SceneObject* f = FindActive(*r, name)) return f;
  return nullptr;
}

SceneObject* Engine::FindWithTag(std::string_view tag) const {
  SceneObject* found = nullptr;
  ForEachObject([&](SceneObject& o) {
    // The walk cannot stop early, so the test on found keeps the first match in hierarchy order.
    if (!found && o.activeInHierarchy() && o.tag == tag) found = &o;
  });
  return found;
}

std::vector<SceneObject*> Engine::FindAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  ForEachObject([&](SceneObject& o) {
    if (o.activeInHierarchy() && o.tag == tag) out.push_back(&o);
  });
  return out;
}

// -------------------------------------------------------------- templates

namespace {

// Writes references into the copied subtree as paths of the copy, others as live ids.
class CloneWriter : public WriteContext {
 public:
  explicit CloneWriter(const SceneObject& root) : root_(root) {}
  Json RefToJson(const Object* target) const override {
    const SceneObject* o = dynamic_cast<const SceneObject*>(target);
    if (!o)
      if (const auto* c = dynamic_cast<const Component*>(target)) o = &c->object();
    if (o && (o == &root_ || o->IsDescendantOf(root_))) {
      std::string path = o->name;
      // Climbs to the copied root and puts each name in front: for Lock inside Frame inside the
      // root Door, the path grows from "Lock" to "Frame/Lock" to "Door/Frame/Lock". A target that
      // is the root itself skips the loop.
      for (const SceneObject* p = o->parent(); p && o != &root_; p = p->parent()) {
        path = p->name + "/" + path;
        if (p == &root_) break;
      }
      // Copies of component references point at the first component of that type, as authored ones do.
      return path;
    }
    return WriteContext::RefToJson(target);
  }

 private:
  const SceneObject& root_;
};

Json DescribeObject(const SceneObject& o, const WriteContext& w) {
  Json d = Json::object();
  d["name"] = o.name;
  d["tag"] = o.tag;
  d["layer"] = o.layer;
  // The object's own switch is written, not its state in the hierarchy, so an original that is off
  // only because of its parent gives a copy that can be active elsewhere.
  d["active"] = o.activeSelf();
  const Transform& t = o.transform();
  d["position"] = Codec<Vector3>::Write(t.localPosition, w);
  d["rotation"] = Codec<Quaternion>::Write(t.localRotation, w);
  d["scale"] = Codec<Vector3>::Write(t.localScale, w);
  Json comps = Json::array();
  // Starts at 1 because the transform comes first in the list and is already written as position,
  // rotation and scale.
  for (size_t i = 1; i < o.components().size(); ++i) {
    const Component& c = *o.components()[i];
    if (!c.type().registered || !c.type().create) continue;  // not describable
    Json fields = Json::object();
    for (const FieldInfo& f : c.type().fields) fields[f.name] = f.write(c, w);
    comps.push_back({{"type", c.type().name}, {"enabled", c.enabled()}, {"fields", std::move(fields)}});
  }
  d["components"] = std::move(comps);
  Json children = Json::array();
  for (const SceneObject* child : o.children()) children.push_back(DescribeObject(*child, w));
  d["children"] = std::move(children);
  return d;
}

}  // namespace

namespace {

// Builds a copy of a template, detached; null (with the errors logged) when it cannot be built.
SceneObject* BuildCopy(TreeBuilder& builder, const Template& source, const Diagnostics& errors) {
  SceneObject* root = builder.BuildRoot(source.data, source.pointer);
  // Fields are read after the objects exist, so that a reference can point to any object of the
  // tree. errors must be the same Diagnostics the builder was given, or failures would go unseen
  // here.
  builder.ReadFields();
  if (root && errors.empty()) return root;
  for (const auto& e : errors) Log::Error(e.Text());
  Log::Error(fmt::format("Template '{}' could not be copied.", source.name));
  return nullptr;
}

// An object made while the game runs, for the run's record.
void RecordCreated(const SceneObject& root, nlohmann::json from) {
  if (RunRecord* record = RunRecord::Active()) record->Add("created", {{"path", root.Path()}, {"template", std::move(from)}});
}

}  // namespace

SceneObject* Engine::Instantiate(const Template& source, SceneObject* parent) {
  Diagnostics errors;
  TreeBuilder builder(source.file, errors, this);
  SceneObject* root = BuildCopy(builder, source, errors);
  if (root) Adopt(builder.TakeObjects(), {root}, parent);
  if (root) RecordCreated(*root, source.name);
  return root;
}

SceneObject* Engine::Instantiate(const Template& source, const Vector3& position, const Quaternion& rotation,
                                 SceneObject* parent) {
  Diagnostics errors;
  TreeBuilder builder(source.file, errors, this);
  SceneObject* root = BuildCopy(builder, source, errors);
  if (!root) return nullptr;
  // Place it before it is attached, so creation calls already see the final placement.
  root->LinkParent(parent);
  root->transform().SetPosition(position);
  root->transform().SetRotation(rotation);
  // The link was needed only to place the copy relative to its parent; Adopt makes the lasting
  // one.
  root->LinkParent(nullptr);
  Adopt(builder.TakeObjects(), {root}, parent);
  RecordCreated(*root, source.name);
  return root;
}

// The copy is made by describing the original as JSON and building that, so it takes over the
// registered fields only; other state of the components starts fresh. If building fails, the
// errors are logged and nothing is attached.
SceneObject* Engine::Clone(const SceneObject& original, SceneObject* parent, bool worldPositionStays) {
  const CloneWriter writer(original);
  const Json data = DescribeObject(original, writer);
  Diagnostics errors;
  TreeBuilder builder("<copy of " + original.Path() + ">", errors, this);
  SceneObject* root = builder.BuildRoot(data, "");
  builder.ReadFields();
  if (!root || !errors.empty()) {
    for (const auto& e : errors) Log::Error(e.Text());
    return nullptr;
  }
  // Without this the copy keeps its local placement. With local x = 1 under a parent at x = 5, a
  // copy under a parent at x = 10 (no rotation or scaling) lands at 11, and with it at 6. The
  // scale stays the local one either way.
  if (worldPositionStays) {
    const Transform& from = original.transform();
    root->LinkParent(parent);
    root->transform().SetPosition(from.position());
    root->transform().SetRotation(from.rotation());
    root->LinkParent(nullptr);
  }
  Adopt(builder.TakeObjects(), {root}, parent);
  if (RunRecord* record = RunRecord::Active())
    record->Add("created", {{"path", root->Path()}, {"template", nullptr}, {"cloneOf", original.Path()}});
  return root;
}

// -------------------------------------------------------------- resources

void Engine::AddAsset(std::unique_ptr<Asset> asset) {
  std::string name = asset->name;
  // An asset of the same name is replaced and destroyed, so a pointer FindAsset gave for it
  // earlier is no longer valid.
  assets_[std::move(name)] = std::move(asset);
}

Asset* Engine::FindAsset(std::string_view name) const {
  auto it = assets_.find(name);
  return it == assets_.end() ? nullptr : it->second.get();
}

// ----------------------------------------------------------------- scenes

void Engine::AddScene(SceneData scene) { scenes_.push_back(std::move(scene)); }

bool Engine::HasScene(std::string_view name) const {
  return std::any_of(scenes_.begin(), scenes_.end(), [&](const SceneData& s) { return s.name == name; });
}

bool Engine::LoadScene(std::string_view name) {
  if (!HasScene(name)) {
    Log::Error(fmt::format("Scene '{}' is not in the game.", name));
    return false;
  }
  // Only noted here; RunFrame makes the change at the end of a frame. A later request in the same
  // frame overrides this one.
  pendingScene_ = std::string(name);
  return true;
}

bool Engine::LoadSceneNow(std::string_view name) {
  // Changing at once would free objects whose ticks may be running, so inside a frame the request
  // is queued.
  if (inFrame_) return LoadScene(name);
  if (!HasScene(name)) {
    Log::Error(fmt::format("Scene '{}' is not in the game.", name));
    return false;
  }
  ChangeSceneNow(std::string(name));
  return true;
}

// The name must be a known scene, which LoadScene and LoadSceneNow check, because the search
// result is used without a test. Listeners of sceneUnloading still see the old objects, and
// activeScene_ is set before the build so that creation calls see the new name.
void Engine::ChangeSceneNow(const std::string& name) {
  if (!activeScene_.empty()) sceneUnloading.Raise(activeScene_);
  for (size_t i = 0; i < services_.size(); ++i) services_[i]->OnSceneUnloading();
  const std::vector<SceneObject*> roots = roots_;
  for (SceneObject* r : roots)
    if (!r->kept_ && ObjectTable::Resolve(r->id()) == r) DestroyNow(*r);
  // Empties the queues before the new scene is built, including destructions requested by hooks of
  // the objects just removed.
  RunDestruction();
  Compact();
  const auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](const SceneData& s) { return s.name == name; });
  activeScene_ = name;
  sceneStarting.Raise(name);
  BuildScene(*it);
  sceneLoaded.Raise(name);
}

void Engine::KeepBuiltScene(std::string name, std::vector<std::unique_ptr<SceneObject>> objects,
                            std::vector<SceneObject*> roots) {
  built_ = {std::move(name), std::move(objects), std::move(roots)};
}

void Engine::BuildScene(const SceneData& scene) {
  // A scene built in advance is used once: built_ is emptied before Adopt, and a later load of the
  // same scene builds it from its data.
  if (!built_.name.empty() && built_.name == scene.name) {
    BuiltScene built = std::move(built_);
    built_ = {};
    Adopt(std::move(built.objects), built.roots, nullptr);
    return;
  }
  Diagnostics errors;
  TreeBuilder builder(scene.file, errors, this);
  if (scene.data.contains("objects")) builder.BuildRoots(scene.data["objects"], "/objects");
  builder.ReadFields();
  // One error is enough to attach nothing, so a scene is never left half built.
  if (!errors.empty()) {
    // Files are validated when the game loads; this only meets scenes added by hand.
    for (const auto& e : errors) Log::Error(e.Text());
    return;
  }
  Adopt(builder.TakeObjects(), builder.roots(), nullptr);
}

// ------------------------------------------------------------------- time

float Time::DeltaTime() { return Engine::Current().deltaTime(); }
float Time::UnscaledDeltaTime() { return Engine::Current().unscaledDeltaTime(); }
float Time::TimeScale() { return Engine::Current().timeScale(); }
// BeginFrame applies the scale when it computes the game delta, so a change made during a frame
// shows in the times from the next frame on.
void Time::SetTimeScale(float scale) { Engine::Current().SetTimeScale(scale); }
double Time::GameTime() { return Engine::Current().gameTime(); }
double Time::RealTime() { return Engine::Current().realTime(); }
float Time::FixedDeltaTime() { return Engine::Current().fixedDeltaTime(); }
int64_t Time::FrameCount() { return Engine::Current().frameCount(); }
bool Time::InPhysicsStep() { return Engine::Current().inPhysicsStep(); }

}  // namespace engine
