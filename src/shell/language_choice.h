#pragma once
// The first-launch language menu and the font sizes that follow the
// language: one size per language for a label, and a zoom between a
// normal and a larger size.
//
// The languages, their order and the current choice are the framework's
// (framework::Languages, framework::Options); a label's list of sizes must
// be authored in the framework's language order.

#include <string>
#include <vector>

#include "platform/engine/core/authored.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/scene_object.h"
#include "platform/engine/core/sequence.h"
#include "platform/engine/presentation/ui.h"

namespace game {

// On the language-select menu object. The first launch shows the menu and
// writes the first-launch defaults; leaving it (the menu is switched off)
// marks "hasLaunchedBefore", so later launches show `_nextMenu` at once.
// Quitting while the menu is up leaves the marker unwritten. The engine has
// no quitting event yet: a quit it was asked for counts as quitting.
class LanguageSelectMenu : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> _nextMenu;  // shown instead once the language was chosen before
  bool applicationIsQuitting = false;          // set once the program is asked to quit

  void OnFirstTick() override;
  void OnDisable() override;
};

// The font sizes of one language (a value type).
struct LanguageFontSizes {
  std::string _language;    // the language's name, for people reading the file
  int _fontSize = 48;       // points
  int _fontSizeZoomed = 60;  // points, zoomed in

  const std::string& language() const { return _language; }
  int fontSize() const { return _fontSize; }
  int fontZoomedSize() const { return _fontSizeZoomed; }
};

class FontZoomer;

// Sets the label on its object to the current language's size, now and on
// every language change while it is enabled.
class FontSizeSetter : public engine::Component {
 public:
  // indexed by the framework's language index
  std::vector<LanguageFontSizes> _languageFontSizes = DefaultSizes();
  engine::Ref<engine::TextLabel> _text;        // the label on this object, taken on enable
  engine::Ref<FontZoomer> _fontZoomer;         // authored; not read

  // The sizes of the current language; null, with an error line, when the
  // list has no entry for it.
  const LanguageFontSizes* currentSizes() const;
  int currentFontSize() const;        // points; 0 without an entry
  int currentFontSizeZoomed() const;  // points; 0 without an entry

  static std::vector<LanguageFontSizes> DefaultSizes();

  void OnEnable() override;
  void OnDisable() override;

 private:
  void ApplySize();

  int languageToken_ = 0;
};

// Zooms the label on its object between `_originalSize` and `_zoomedSize`.
// With a FontSizeSetter beside it both sizes come from the current
// language (and follow it); without one they are the label's starting size
// and the authored `_zoomedSize`.
class FontZoomer : public engine::Component {
 public:
  float _zoomedSize = 0.f;     // points
  float _zoomSpeed = 1.f;      // zoom progress per second of game time (1: a full zoom takes a second)
  float _originalSize = 0.f;   // points
  engine::Ref<engine::TextLabel> _text;              // the label on this object, from creation
  engine::Ref<FontSizeSetter> _fontSizeSetter;       // the one on this object, from creation; may be absent
  bool _isZoomed = false;

  void OnCreate() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Zooms in (true) or out (false) from the size the label has now; a new
  // zoom replaces the running one.
  void Zoom(bool zoomIn);

  static engine::Sequence ZoomSequence(engine::Ref<FontZoomer> zoomer, bool zoomIn);

 private:
  void TakeLanguageSizes();
  engine::SequenceTag Tag() const { return engine::SequenceTag::Int(InstanceId()); }

  int languageToken_ = 0;
};

}  // namespace game

VQ_RECORD(game::LanguageFontSizes);
