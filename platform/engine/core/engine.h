#pragma once
// The engine: the object store, the lifecycle, the frame loop, scenes and
// templates, look-ups, time and the scheduler. One engine runs at a time
// (Engine::Current()); creating one makes it current.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/core/asset.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/sequence.h"

namespace engine {

class TreeBuilder;
class Engine;

// Per-engine state a subsystem keeps (the physics world, global shader
// values, mixers, ...): made on first use by Engine::Service<T>(), destroyed
// with the engine, so every run starts clean. T needs a constructor taking Engine&.
class EngineService {
 public:
  virtual ~EngineService() = default;
  // Each fixed step, after physics ticks and physics-phase sequences.
  virtual void OnPhysicsStep(float /*fixedDelta*/) {}
  // After the frame's deferred destruction.
  virtual void OnFrameEnd() {}
  // Before the current scene's objects are destroyed on a scene change.
  virtual void OnSceneUnloading() {}
};

// The scene and template data of a game, as read from its files.
struct SceneData {
  std::string name;
  nlohmann::json data;  // the whole scene file
  std::string file;
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static Engine* TryCurrent();

  // ----------------------------------------------------------------- frames
  // Runs one frame of `delta` real seconds: first ticks, physics steps, frame
  // ticks, frame sequences, late ticks and sequences, deferred destruction,
  // then a pending scene change. Input is sampled by the caller before.
  void Step(double delta);
  // Advances the clocks for a frame of `delta` real seconds (the first part of Step,
  // split out so input can be sampled against the new real clock).
  void BeginFrame(double delta);
  void RunFrame();

  // Called after the frame's deferred destruction and services (rendering, when attached).
  std::function<void()> afterFrame;

  // The engine's service of type T, made on first use (see EngineService).
  template <class T>
  T& Service() {
    for (auto& s : services_)
      if (auto* t = dynamic_cast<T*>(s.get())) return *t;
    services_.push_back(std::make_unique<T>(*this));
    return static_cast<T&>(*services_.back());
  }
  template <class T>
  T* FindService() const {
    for (auto& s : services_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

  // ---------------------------------------------------------------- objects
  // A new active root object (or child of `parent`) with its transform, in the current scene.
  SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
  // Destruction takes effect at the end of the frame.
  void Destroy(SceneObject* object);
  void Destroy(Component* component);
  // Keeps a root object (and its children) across scene changes.
  void KeepAcrossScenes(SceneObject* object);

  // Look-ups (active objects only). A name containing '/' is a path from a root.
  SceneObject* Find(std::string_view name) const;
  SceneObject* FindWithTag(std::string_view tag) const;
  std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
  template <class T>
  T* FindComponent(bool includeInactive = false) const {
    T* found = nullptr;
    ForEachObject([&](SceneObject& o) {
      if (!found && (includeInactive || o.activeInHierarchy())) found = o.GetComponent<T>();
    });
    return found;
  }
  template <class T>
  std::vector<T*> FindComponents(bool includeInactive = false) const {
    std::vector<T*> out;
    ForEachObject([&](SceneObject& o) {
      if (includeInactive || o.activeInHierarchy())
        for (T* t : o.GetComponents<T>()) out.push_back(t);
    });
    return out;
  }
  // Every attached object, roots in order, depth first.
  void ForEachObject(const std::function<void(SceneObject&)>& fn) const;
  const std::vector<SceneObject*>& roots() const { return roots_; }
  size_t ObjectCount() const { return store_.size(); }

  // -------------------------------------------------------------- templates
  // Copies a template into the scene, at the template's own placement
  // (relative to `parent` when given).
  SceneObject* Instantiate(const Template& source, SceneObject* parent = nullptr);
  // ... at a world position and rotation.
  SceneObject* Instantiate(const Template& source, const Vector3& position, const Quaternion& rotation,
                           SceneObject* parent = nullptr);
  // Copies a live object (and its children); references inside the copy point
  // into the copy. With worldPositionStays the copy keeps the original's world placement.
  SceneObject* Clone(const SceneObject& original, SceneObject* parent = nullptr, bool worldPositionStays = true);

  // -------------------------------------------------------------- resources
  void AddAsset(std::unique_ptr<Asset> asset);
  Asset* FindAsset(std::string_view name) const;
  template <class T>
  T* FindAsset(std::string_view name) const {
    return dynamic_cast<T*>(FindAsset(name));
  }
  const std::map<std::string, std::unique_ptr<Asset>, std::less<>>& assets() const { return assets_; }

  // ----------------------------------------------------------------- scenes
  void AddScene(SceneData scene);
  bool HasScene(std::string_view name) const;
  const std::vector<SceneData>& scenes() const { return scenes_; }
  // Replaces the current scene with the named one at the end of this frame
  // (kept objects stay). False, with an error line, when there is no such scene.
  bool LoadScene(std::string_view name);
  // Loads at once (before the first frame, or from tests).
  bool LoadSceneNow(std::string_view name);
  // Hands over a scene's tree built (and checked) ahead of time, detached and
  // with no lifecycle calls yet: the scene's next load adopts it instead of
  // building it again. One at a time; a later call replaces it.
  void KeepBuiltScene(std::string name, std::vector<std::unique_ptr<SceneObject>> objects,
                      std::vector<SceneObject*> roots);
  const std::string& ActiveSceneName() const { return activeScene_; }
  const std::string& PendingSceneName() const { return pendingScene_; }
  Event<const std::string&> sceneStarting;  // the new scene is the active one, its objects not built yet
  Event<const std::string&> sceneLoaded;    // after a scene has been built and created
  Event<const std::string&> sceneUnloading;  // before the current scene's objects go

  // Hooks that run once per program run, before the first scene loads
  // (registered from static initialisers; the runtime calls RunProgramStart).
  static void AddProgramStartHook(std::function<void()> hook);
  static void RunProgramStart();
  // Hooks that forget class-wide values, run whenever an engine is created so
  // every run (and every test) starts fresh.
  static void AddResetHook(std::function<void()> hook);

  // Asks the program to quit after this frame.
  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  // ----------------------------------------------------------------- time
  Scheduler& scheduler() { return scheduler_; }
  double gameTime() const { return gameTime_; }
  double realTime() const { return realTime_; }
  float deltaTime() const { return inPhysics_ ? fixedDelta_ : delta_; }
  float unscaledDeltaTime() const { return unscaledDelta_; }
  float timeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale < 0.f ? 0.f : scale; }
  float fixedDeltaTime() const { return fixedDelta_; }
  int64_t frameCount() const { return frame_; }
  bool inPhysicsStep() const { return inPhysics_; }

  // Attaches a built tree (see TreeBuilder) and runs its creation calls.
  void Adopt(std::vector<std::unique_ptr<SceneObject>> objects, const std::vector<SceneObject*>& tops,
             SceneObject* parent);

 private:
  friend class SceneObject;
  friend class Component;
  friend class Transform;
  friend struct Lifecycle;

  void Register(Component& c);
  void UpdateActivity(SceneObject& object);
  void OnParentChanged(SceneObject& object);
  void RunFirstTicks();
  void RunPhysicsSteps();
  void RunDestruction();
  void DestroyNow(SceneObject& object);
  void DestroyComponentNow(Component& c);
  void ChangeSceneNow(const std::string& name);
  void BuildScene(const SceneData& scene);
  void Compact();
  SceneObject* AddToStore(std::unique_ptr<SceneObject> object);
  void RemoveFromStore(SceneObject& object);
  void RemoveRoot(SceneObject& object);
  void AddRoot(SceneObject& object);

  Scheduler scheduler_;
  std::vector<std::unique_ptr<EngineService>> services_;
  std::vector<std::unique_ptr<SceneObject>> store_;  // owns every attached object
  std::vector<SceneObject*> roots_;
  // Tick lists hold ids, so a destroyed component simply stops resolving.
  std::vector<ObjectId> pendingFirst_;
  std::vector<ObjectId> ticks_, lateTicks_, physicsTicks_;
  std::vector<Ref<SceneObject>> destroyObjects_;
  std::vector<Ref<Component>> destroyComponents_;
  bool inFrame_ = false;
  bool needsCompact_ = false;

  std::map<std::string, std::unique_ptr<Asset>, std::less<>> assets_;
  std::vector<SceneData> scenes_;
  struct BuiltScene {
    std::string name;
    std::vector<std::unique_ptr<SceneObject>> objects;
    std::vector<SceneObject*> roots;
  };
  BuiltScene built_;
  std::string activeScene_;
  std::string pendingScene_;
  bool quitRequested_ = false;

  double gameTime_ = 0.0, realTime_ = 0.0, physicsTime_ = 0.0;
  float delta_ = 0.f, unscaledDelta_ = 0.f, timeScale_ = 1.f;
  float fixedDelta_ = 0.02f;
  int64_t frame_ = 0;
  bool inPhysics_ = false;

  Engine* previous_ = nullptr;
};

}  // namespace engine
