#pragma once
// The whack-a-fox cabinet: nine real foxes pop up one at a time, decoys peek
// in hard mode, the hammer swings in four directions. Hits and misses run
// action lists; the result goes to local variable 2.

#include <functional>
#include <map>
#include <vector>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/component.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/action_list.h"
#include "src/effects/camera_shake.h"

namespace game {

class Whackalogic : public engine::Component {
 public:
  static constexpr float FOXY_HIDDEN_HEIGHT = -3.22f;
  static constexpr float FOXY_DECOY_HEIGHT = -1.288f;
  static constexpr float FOXY_UP_HEIGHT = 0.f;

  // authored
  float _foxAppearSpeed = 0.1f;         // seconds a real fox takes to rise (a decoy half)
  float _foxDisappearSpeed = 0.1f;      // seconds the foxes take to sink (a decoy half)
  float _foxHitDisappearSpeed = 0.05f;  // seconds a hit fox takes to sink
  engine::Ref<engine::Animator> anim;   // the hammer
  engine::Ref<engine::SpriteRenderer> foxy1, foxy2, foxy3, foxy4;
  engine::Ref<framework::Cutscene> leave;
  engine::Ref<framework::Cutscene> aud_appear;
  engine::Ref<framework::Cutscene> aud_disappear;
  engine::Ref<framework::ActionList> hitter;
  engine::Ref<framework::ActionList> misser;
  engine::Ref<framework::ActionList> gameover;

  // run-time state
  float HammerSpeed = 0.8f;  // seconds of cool-down after a swing
  float currentSpeed = 0.f;
  bool canHit = true;
  int successfulHits = 0;  // hits minus misses; carried over between games
  int total = 0;           // real foxes shown in this game
  bool begin = false;
  bool _isHardMode = false;

  void OnTick() override;

  void StartGame();
  void Hit();
  void Miss();

  // Sequences. The fox sequences are free (they outlive a quit) but end once
  // the cabinet itself is gone.
  static engine::Sequence Foxy(engine::Ref<Whackalogic> self, float timer);
  static engine::Sequence FakeFoxy(engine::Ref<Whackalogic> self);
  engine::Sequence GameOver(float time);

 private:
  engine::SpriteRenderer* Fox(int hole) const;  // hole 1..4
  void MoveFox(int hole, float height, float seconds) const;
  void Swing(int hole, const char* state);
};

// The scene's hub of hit and miss events, turned into camera feedback.
class Whackafox_GameManager : public engine::Component {
 public:
  using Handler = std::function<void()>;

  // The scene's manager (found and stored on first use).
  static Whackafox_GameManager* instance();

  int SubscribeOnHit(Handler handler);
  int SubscribeOnMiss(Handler handler);
  void UnsubscribeOnHit(int token);
  void UnsubscribeOnMiss(int token);

  void OnCreate() override;
  void OnDestroy() override;

  void InvokeOnHit();
  void InvokeOnMiss();
  void DoCameraShake();
  void DoCameraPunch();

  static engine::Ref<Whackafox_GameManager> _instance;
  engine::Ref<CameraPuncher> _cameraPuncher;
  engine::Ref<CameraShaker> _cameraShaker;

 private:
  std::vector<std::pair<int, Handler>> OnHit_, OnMiss_;
  int nextToken_ = 0;
};

class Whackafox_Light : public engine::Component {
 public:
  enum class Color { Blue, Pink, Yellow, Red, Green, None };

  engine::Ref<engine::Sprite> _redLight, _greenLight, _blueLight, _pinkLight, _yellowLight;

  void OnCreate() override;
  Color color() const { return _color; }
  void SetColor(Color value);

 private:
  std::map<Color, engine::Ref<engine::Sprite>> _sprites;
  engine::Ref<engine::SpriteRenderer> _renderer;
  Color _color = Color::None;
};

class Whackafox_LightAnimator : public engine::Component {
 public:
  std::vector<engine::Ref<Whackafox_Light>> _lights;

  void OnFirstTick() override;

  engine::Sequence DisplayIdleLights();
  engine::Sequence DisplayGreenLights();
  engine::Sequence DisplayRedLights();

 private:
  void Start(engine::Sequence display, bool tied);
  engine::Sequence Flash(Whackafox_Light::Color color);

  engine::Ref<Whackafox_GameManager> _gameManager;
};

class Whackafox_Scoreboard : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> _numberGOs;  // entry n shows n

  void OnFirstTick() override;
  void UpdateScoreboard();
  void Reset();
  int currentScore() const { return _currentScore; }

 private:
  int _currentScore = 0;
  engine::Ref<engine::SceneObject> _activeNumberGO;
};

}  // namespace game
