#pragma once
// Localised text and images: labels filled with the framework's speech
// lines in the current language, sprites and objects picked by language, a
// label sized for one language, and the four-step presentation text whose
// labels fade in and out.
//
// Two text widgets: the plain label (engine::Text, the legacy one) and the
// rich text label (engine::TextLabel).

#include <map>
#include <string>
#include <vector>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/sequence.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"

namespace game {

// Shows speech line `_targetVariableIndex` in the current language; follows
// language changes while enabled and catches up on every enable.
class Fw_TranslateText : public engine::Component {
 public:
  static constexpr const char* MISSING_LINE = "ERROR";  // shown when the game has no such line

  int _targetVariableIndex = 0;           // the speech line's id
  engine::Ref<engine::TextLabel> _text;   // the label on this object, from creation

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  void SetTranslations();

 private:
  int languageToken_ = 0;
};

// Mirrors the plain label on its object into the first rich label on the
// object or below, every frame: the text, and the colour at full alpha.
class FixText : public engine::Component {
 public:
  engine::Ref<engine::Text> textToCopyFrom;         // taken every frame
  engine::Ref<engine::TextLabel> textMeshToCopyTo;  // taken every frame

  void OnTick() override;

};

// One sprite of an ImageTranslator.
struct LanguageSpritePair {
  std::string language;            // a framework language name
  engine::Ref<engine::Sprite> sprite;
};

// Gives the image on its object the sprite authored for the current language.
class ImageTranslator : public engine::Component {
 public:
  std::vector<LanguageSpritePair> _translatedImagesToSerialize;     // each language at most once
  std::map<std::string, engine::Ref<engine::Sprite>> _translatedImages;  // from the list, at the first tick
  engine::Ref<engine::Image> _image;                                 // the one on this object, from the first tick

  void OnFirstTick() override;
  void OnDestroy() override;

  void UpdateSprite();

 private:
  int languageToken_ = 0;
};

// The rich label on its object: 55 points in "Brazilian Portuguese", 70 in
// every other language. Follows language changes while enabled.
class SetSizeOfTextIfLanguageIsBrazil : public engine::Component {
 public:
  static constexpr float BRAZIL_SIZE = 55.f;  // points
  static constexpr float OTHER_SIZE = 70.f;   // points

  void OnEnable() override;
  void OnDisable() override;

  // The language-changed handler; the index it is given is not read.
  void Brazzilify(int literallyWorthlessInteger);

 private:
  int languageToken_ = 0;
};

// Activates the object authored for the current language when enabled.
class TutorialLanguages : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> _Languages;  // one per framework language index

  void OnEnable() override;
};

// A presentation in four steps, each at its own time after the first tick;
// the steps fire in order of their times and take the numbers 0 to 3 in
// that order. Their texts come from global variables 93 to 96.
class PresentationText : public engine::Component {
 public:
  static constexpr int FIRST_TEXT_VARIABLE = 93;  // 93..96: the texts of steps 0..3
  static constexpr float FADE_OUT_AFTER = 2.f;    // seconds a shown label waits before it fades out

  std::vector<engine::Ref<engine::Text>> _text;  // the labels; entries 0 to 4 are used
  int textTime1 = 0;                             // whole seconds of game time after the first tick
  int textTime2 = 0;
  int textTime3 = 0;
  int textTime4 = 0;
  int textVal = 0;  // the steps fired so far: the number of the next

  void OnFirstTick() override;

  void ChangeText(int val);

 private:
  engine::Sequence Step(int seconds);
  engine::Text* Label(int index) const;  // null, with an error line, when missing
  void Fade(int index) const;
  void Show(int index, bool shown) const;
  void SetText(int index, int variable) const;
};

// Fades the plain label on its object in while it is shown, then out for
// good once CallingDrFade's wait is over.
class FadePresentationText : public engine::Component {
 public:
  float _fadeSpeed = 1.f;                 // alpha per second of game time
  bool fade = false;                      // false: fading in (while the label shows); true: fading out
  engine::Ref<engine::Text> _renderer;    // the label on this object, from creation

  void OnCreate() override;
  void OnTick() override;

  // Turns the fade-out on after `time` seconds of game time.
  void CallingDrFade(float time);
  engine::Sequence StartFading(float time);
};

}  // namespace game

VQ_RECORD(game::LanguageSpritePair);
