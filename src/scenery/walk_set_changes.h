#pragma once
// The walking scenes' set changes: scenery that scrolls past again and again
// and changes its look each time it wraps or is told to, drawing among its
// authored sprites without an immediate repeat; and the small set-piece
// helpers of those scenes (sorting order, a stone chosen by the story, a
// sound's spatial blend, rustling straw, cracks that open one by one, an
// inverted-colour moment, a cat that leaves).
//
// Whole-number draws "from a to b" here include both ends. A draw that lands
// past the end of an authored list writes one line and leaves the look as it
// was.

#include <cstdint>
#include <vector>

#include "platform/engine/animation/animator.h"
#include "platform/engine/audio/audio.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/physics/physics2d.h"
#include "platform/engine/presentation/image_filters.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/characters.h"
#include "src/scenery/scrolling.h"

namespace game {

// A tree, bush or far-away piece that scrolls left and wraps from below x =
// -13 to 13, re-rolling its sprite by its own name.
class ChangeWalkBGTrees : public engine::Component {
 public:
  static constexpr float kWrapBelow = -13.f, kWrapTo = 13.f;

  float speed = 0.f;
  std::vector<engine::Ref<engine::Sprite>> sprites;
  bool changed = false;
  bool FGPLANTS = false;  // the foreground set (wraps whatever the story variables say)

  void ChangeSprite();

  void OnTick() override;

 private:
  void ShowSprite(int from, int to);  // a sprite from `from` to `to`, both included
  void ShowForegroundTree();
};

// A front bush or small plant; the last shown of each is one memory for the
// whole class (for the whole run; an engine reset forgets it), so two
// neighbours never repeat each other either.
class WalkChangeBush : public engine::Component {
 public:
  engine::Ref<engine::Sprite> FGTree1, FGTree2, MaskBuske, Ros1, Ros2, Ros3, V1, V2, V3;
  static int previousWalkBush;
  static int previousWalkPlant;

  void ChangeFrontBush();
  void ChangeSmallPlants();
};

// A parked car or an empty place; never more than three empty places in a row.
class WalkCarSpriteChange : public engine::Component {
 public:
  engine::Ref<engine::Sprite> carOne, carTwo;
  static int previousCar;
  int duds = 0;  // empty draws so far

  void ChangeCar();
  void OnFirstTick() override;
};

// A driving car: a new look and a new speed for its driver.
class ChangeCar : public engine::Component {
 public:
  static constexpr int kCarsUsed = 6;

  std::vector<engine::Ref<engine::Sprite>> cars;
  engine::Ref<framework::Character> npc;
  int previousValue = 0;

  void SwitchCar();
  void OnFirstTick() override;
};

// Five plants, each given one of four sprites.
class ChangePlants : public engine::Component {
 public:
  static constexpr int kPlantsUsed = 5, kSpritesUsed = 4;

  std::vector<engine::Ref<engine::SceneObject>> obj;
  std::vector<engine::Ref<engine::Sprite>> sprites;

  void ChangeSprite();
  void OnFirstTick() override;
};

class ChangeOrdarh : public engine::Component {
 public:
  int maxOrder = 0, minOrder = 0;

  void MaxOrder();
  void MinOrder();
};

// Shows the stone that local variable 8 chooses.
class ChangeStone : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> _stones;

  void OnEnable() override;
};

// Fades its audio source's spatial blend down, or up to `maxSpatial`.
class ChangeSpace : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> aud;  // its own, taken every frame
  bool fade = false;
  float val = 0.5f;
  float speed = 1.f;
  float maxSpatial = 0.5f;

  void Fador() { fade = !fade; }
  void MaxOut() { maxSpatial = 1.f; }

  void OnTick() override;
};

// Straw that bends when anything walks through it.
class StrawRustler : public engine::Component {
 public:
  engine::Ref<engine::Animator> _animator;  // its own, found at creation

  void OnCreate() override;
  void OnTriggerEnter(engine::Collider2D& other) override;
  void OnTriggerExit(engine::Collider2D& other) override;
};

// Opens the cracks one by one: each call switches on the next translator.
class CrackHandler : public engine::Component {
 public:
  std::vector<engine::Ref<ConstantTranslate>> _translators;
  int _crackGOIndex = 0;

  void CrackNext();
};

// The inverted-colour moment: the material's effect and the main camera's noisy glitch.
class Roadkill : public engine::Component {
 public:
  static constexpr const char* kEffectAmount = "_EffectAmount";

  engine::Ref<engine::Material> mat;
  engine::Ref<engine::NoisyGlitchFilter> CamFX_FX_Glitch3;  // "Main Camera"'s, found at first tick
  float _noiseAmount = 0.45f;
  float _glitchAmount = 0.025f;
  bool NoEffects = false;

  void InvertON();
  void InvertOFF();

  void OnFirstTick() override;
};

// The cat leaves its spot: its stand-in appears, it hides and stays hidden.
class Catscript : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> _VavedezoRo;

  void PopPosition();
};

}  // namespace game
