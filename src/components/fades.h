#pragma once
// Fades of a sprite's alpha, a sprite mask's cutoff or an interface image's
// alpha. Only the alpha (or the cutoff) changes; red, green and blue stay.
// Speeds are alpha units per second of game time, so every fade freezes
// while the time scale is 0. Scenes start them through the operations.

#include <optional>
#include <vector>

#include "platform/engine/animation/animation_curve.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/sequence.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"

namespace game {

// Curve-driven fade that starts from the sprite's current alpha: a fade-in
// moves the curve's first key to it, a fade-out the last key (the curve keeps
// the change). The key the other fade moved goes back to its authored value
// first, so a fade-in after a fade-out still ends where the curve was
// authored to end. A fade-in and a fade-out may run together; then both set
// the alpha every frame.
class SpriteRendererAlphaFade : public engine::Component {
 public:
  float _speed = 1.f;                                     // curve time per second
  engine::AnimationCurve _fadeCurve;                      // alpha over time 0..1; its end keys move as fades start
  engine::Ref<engine::SpriteRenderer> _spriteRenderer;    // the one on this object, from the first tick
  bool _useCurrentAlpha = false;                          // not read

  void OnFirstTick() override;

  void FadeIn();
  void FadeOut();

 private:
  engine::SpriteRenderer* Renderer();
  // Puts `key` (first or last) back as authored, if a fade moved it.
  void Restore(std::optional<engine::Keyframe>& authored, bool last);
  // Moves the first or last key to (time, value), remembering it as authored; the key's new index.
  int Move(std::optional<engine::Keyframe>& authored, bool last, float time, float value);
  engine::Sequence FadeInSequence();
  engine::Sequence FadeOutSequence();

  std::optional<engine::Keyframe> authoredFirst_, authoredLast_;  // as they were before a fade moved them
};

// Moves a sprite mask's cutoff between two values over a fixed time.
class SpriteMaskFader : public engine::Component {
 public:
  engine::Ref<engine::SpriteMask> mask;  // empty: the one on this object, from the first tick
  float startAlphaCutout = 0.f;           // 0..1
  float endAlphaCutout = 1.f;             // 0..1
  float duration = 1.f;                   // seconds of game time
  engine::AnimationCurve curve;           // optional ease over 0..1 (no keys: straight)

  void OnFirstTick() override;

  void FadeIn();
  void FadeOut();

 private:
  engine::Sequence Fade(bool in);
};

// Shows and hides a sprite (an interaction hint). Fade-in and fade-out share
// one tag, so each replaces the other.
class FadeInInteraction : public engine::Component {
 public:
  float _fadeInSpeed = 1.f;                                   // alpha per second
  float _fadeOutSpeed = 2.f;                                  // alpha per second
  engine::Ref<engine::SpriteRenderer> _targetSpriteRenderer;  // the one on this object, from creation

  void OnCreate() override;
  void OnDestroy() override;

  void FadeStart();
  void FadeStop();

 private:
  engine::SequenceTag Tag() const { return engine::SequenceTag::Int(InstanceId()); }
  void StartFade(engine::Sequence sequence);
  engine::Sequence FadeInSequence();
  engine::Sequence FadeOutSequence();
};

// Once local variable 2 is 1, pulses the sprite's alpha on the game clock.
class FadeAlphaInOut : public engine::Component {
 public:
  float min = 0.f;      // alpha at the bottom of the pulse
  float max = 0.f;      // height of the pulse (alpha), also half its period in seconds
  bool fading = false;  // stays set once set

  void OnCreate() override;
  void OnTick() override;

 private:
  engine::Ref<engine::SpriteRenderer> renderer_;
};

// A dark backdrop that fades up to `max` and back down, hiding itself at 0.
class FadeBlackBG : public engine::Component {
 public:
  float speed = 0.f;   // alpha per second
  float max = 0.3f;    // highest alpha
  bool fading = false; // true: fading up
  bool START = false;  // set: flip `fading` on the next frame
  engine::Ref<engine::SpriteRenderer> _spriteRenderer;  // the one on this object, from creation

  void OnCreate() override;
  void OnTick() override;

  void Fade();  // flips `fading`
};

// Fades its sprite down to a floor once started.
class FadeGhost : public engine::Component {
 public:
  bool fading = false;
  float fadeOutSpeed = 0.1f;  // alpha per second
  float maxFade = 0.5f;       // the floor: alpha never goes below it while fading

  void OnCreate() override;
  void OnTick() override;

  void FadeStart();  // sets `fading`

 private:
  engine::Ref<engine::SpriteRenderer> renderer_;
};

// FadeGhost that also gives its colour to other sprites.
class FadeVozadSign : public engine::Component {
 public:
  bool fading = false;
  float fadeOutSpeed = 0.1f;  // alpha per second
  float maxFade = 0.5f;       // the floor
  std::vector<engine::Ref<engine::SpriteRenderer>> extras;  // get the own sprite's colour every frame

  void OnCreate() override;
  void OnTick() override;

  void FadeStart();  // sets `fading`

 private:
  engine::Ref<engine::SpriteRenderer> renderer_;
};

// Fades the image on its object down, without a floor, once started.
class FadeImageThing : public engine::Component {
 public:
  bool fading = false;
  float fadeOutSpeed = 1.f;  // alpha per second

  void OnCreate() override;
  void OnTick() override;

  void Fade();  // sets `fading`

 private:
  engine::Ref<engine::Image> image_;
};

// Fades its sprite out once, eased by a power.
class FadeOpacity : public engine::Component {
 public:
  float _fadeSpeed = 1.f;                          // progress per second
  int _pow = 0;                                    // alpha = (1 - progress) ^ _pow
  engine::Ref<engine::SpriteRenderer> _renderer;   // the one on this object, from creation
  float _progress = 0.f;                           // 0..1

  void OnCreate() override;
  void OnTick() override;
};

// Moves an image's alpha towards a target at a fixed speed.
class ImageFader : public engine::Component {
 public:
  float _fadeSpeed = 1.f;              // alpha per second
  engine::Ref<engine::Image> _image;   // the one on this object, from creation
  float _targetAlpha = 0.f;            // 0..1

  void OnCreate() override;
  void OnTick() override;

  void SetTargetAlpha(float inTargetAlpha);
  // Sets the alpha at once; the target stays, so the fade goes on from there.
  void SetTargetAlphaInstant(float inTargetAlpha);
};

// Makes the nearest canvas group invisible when enabled.
class TestCanvasFadeToZero : public engine::Component {
 public:
  void OnEnable() override;
};

// Authored data only.
class FadeOutDuringLoad : public engine::Component {
 public:
  // The framework's sound of the music. The framework has no sound type yet,
  // so this names the object that carries it.
  engine::Ref<engine::SceneObject> currentMusic;
};

}  // namespace game
