/*
 * Runs scene changes as a small state machine around the engine's LoadScene. ChangeScene records
 * the target and starts the first load; OnSceneLoaded advances the phase when the expected scene
 * arrives; ShowLoadingScene waits out the minimum time and loads the target. target_ is read only
 * when that last load starts, so a newer request can redirect a change already under way.
 */
#include "platform/framework/scene_changer.h"

#include <fmt/format.h>

#include "platform/engine/core/log.h"
#include "platform/framework/options.h"

namespace framework {

using engine::Log;

SceneChanger::SceneChanger(engine::Engine& engine) : engine_(engine) {
  loadedToken_ = engine_.sceneLoaded.Subscribe([this](const std::string& scene) { OnSceneLoaded(scene); });
}

SceneChanger::~SceneChanger() { engine_.sceneLoaded.Unsubscribe(loadedToken_); }

SceneChanger& SceneChanger::Current() { return engine::Engine::Current().Service<SceneChanger>(); }

bool SceneChanger::ChangeScene(const std::string& sceneName, bool keepRoomData, bool forceReload) {
  if (!engine_.HasScene(sceneName)) {
    Log::Error(fmt::format("Scene changer: there is no scene '{}'.", sceneName));
    return false;
  }
  // Applies only while idle. During a change from A to B, asking for A is a real request and must
  // replace the target.
  if (!IsChanging() && sceneName == engine_.ActiveSceneName() && !forceReload) return false;
  if (keepRoomData && saveRoomData && !engine_.ActiveSceneName().empty()) saveRoomData(engine_.ActiveSceneName());

  target_ = sceneName;
  if (phase_ == Phase::ShowingLoading || phase_ == Phase::ToLoading) return true;  // the loading scene leads on to the new target

  const Settings& settings = engine_.Service<Settings>();
  const std::string& loading = settings.loadingScene;
  bool useLoading = settings.useLoadingScene && !loading.empty() && loading != sceneName;
  if (useLoading && !engine_.HasScene(loading)) {
    // Logged once for a given missing name, not on each scene change.
    if (warnedMissing_ != loading) Log::Info(fmt::format("Scene changer: the loading scene '{}' is not in the game; changing scene directly.", loading));
    warnedMissing_ = loading;
    useLoading = false;
  }
  loading_ = useLoading ? loading : std::string();
  phase_ = useLoading ? Phase::ToLoading : Phase::ToTarget;
  engine_.LoadScene(useLoading ? loading : sceneName);
  return true;
}

void SceneChanger::OnSceneLoaded(const std::string& scene) {
  if (phase_ == Phase::ToLoading && scene == loading_) {
    phase_ = Phase::ShowingLoading;
    wait_ = engine_.scheduler().StartFree(ShowLoadingScene(loading_));
    return;
  }
  if (phase_ == Phase::ToTarget && scene == target_) {
    phase_ = Phase::Idle;
    return;
  }
  // Something else changed the scene meanwhile (a direct engine load): that one wins.
  if (phase_ != Phase::Idle) {
    // Without stopping the wait, the sequence would be left running for a change that is no longer
    // wanted.
    engine_.scheduler().Stop(wait_);
    phase_ = Phase::Idle;
  }
}

// Taken by value because the coroutine outlives the call: its frame needs its own copy, while
// loading_ may change during the wait.
engine::Sequence SceneChanger::ShowLoadingScene(std::string loading) {
  const double shownAt = engine_.realTime();
  co_await engine::NextFrame();
  const double minimum = engine_.Service<Settings>().loadingSceneSeconds;
  // With a minimum of 2 s and 0.016 s gone in the first frame, 1.984 s are left to wait. A minimum
  // already passed gives 0 or less and no wait.
  const double left = shownAt + minimum - engine_.realTime();
  if (left > engine::kSequenceTimeEpsilon) co_await engine::WaitRealSeconds(left);
  if (phase_ != Phase::ShowingLoading || engine_.ActiveSceneName() != loading) co_return;
  // Set before the load so that OnSceneLoaded recognises the target when it arrives and returns to
  // Idle.
  phase_ = Phase::ToTarget;
  engine_.LoadScene(target_);
}

}  // namespace framework
