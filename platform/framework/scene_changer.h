#pragma once
// The scene changer: the story's way from one scene to the next, through the
// loading scene named in the settings (Settings::loadingScene, "LoadingScene"
// by default).
//
// ChangeScene(target) in frame N:
//   end of frame N      the loading scene replaces the current one
//   frame N + 1         the loading scene runs one whole frame (its first
//                       ticks and frame ticks), and on until
//                       Settings::loadingSceneSeconds of real time have passed
//   end of that frame   the target scene replaces the loading scene
// Without a loading scene (switched off, not in the game, or the target
// itself) the target replaces the current scene at the end of frame N.
// Asking for the scene already shown does nothing unless forceReload is set.
// A new request while one is under way takes over its target.

#include <functional>
#include <string>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/sequence.h"

namespace framework {

class SceneChanger : public engine::EngineService {
 public:
  explicit SceneChanger(engine::Engine& engine);
  ~SceneChanger() override;
  static SceneChanger& Current();  // the running engine's (made on first use)

  // False (an error line for an unknown scene) when nothing will change.
  // With saveRoomData the saveRoomData hook gets the scene being left first.
  bool ChangeScene(const std::string& sceneName, bool saveRoomData = false, bool forceReload = false);
  // Between a request and the target's load.
  bool IsChanging() const { return phase_ != Phase::Idle; }
  bool IsShowingLoadingScene() const { return phase_ == Phase::ShowingLoading; }
  const std::string& targetScene() const { return target_; }

  // Keeps the data of the scene being left (installed by the save system).
  std::function<void(const std::string& scene)> saveRoomData;

 private:
  enum class Phase { Idle, ToLoading, ShowingLoading, ToTarget };
  void OnSceneLoaded(const std::string& scene);
  engine::Sequence ShowLoadingScene(std::string loading);

  engine::Engine& engine_;
  Phase phase_ = Phase::Idle;
  std::string target_;
  std::string loading_;
  engine::SequenceHandle wait_;
  int loadedToken_ = 0;
  std::string warnedMissing_;  // the loading scene we said is missing
};

}  // namespace framework
