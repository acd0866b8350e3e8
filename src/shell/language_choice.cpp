/*
 * Shows the language menu on the first launch and keeps label font sizes in step with the chosen
 * language. The menu decides from a stored preference, which it writes when it is left. The size
 * setter turns the framework's language index into an entry of its list and applies it to its
 * label; the zoomer on the same object asks that setter for both sizes and animates between them.
 * Both listen to the language-changed event with handlers that hold a plain this, so each must
 * unsubscribe before it is gone.
 */
#include "src/shell/language_choice.h"

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/math.h"
#include "platform/engine/core/time.h"
#include "platform/framework/game_state.h"
#include "platform/framework/options.h"
#include "src/persistence/preference_store.h"

namespace game {

using engine::Log;

namespace {

engine::Event<int>& LanguageChanged() { return framework::Events::Current().languageChanged; }

}  // namespace

// ------------------------------------------------------- LanguageSelectMenu

void LanguageSelectMenu::OnFirstTick() {
  if (PreferenceStore::GetInt(PreferenceKeys::HAS_LAUNCHED_BEFORE) == 1) {
    if (engine::SceneObject* next = _nextMenu.get())
      next->SetActive(true);
    else
      Log::Error(fmt::format("'{}': LanguageSelectMenu has no next menu (_nextMenu).", object().Path()));
    // Switching the object off runs OnDisable, which writes the same marker 1 again unless the
    // program is quitting.
    object().SetActive(false);
    return;
  }
  // Reached while the marker is not 1. A quit from this menu leaves it unwritten, so the next
  // launch comes here and writes both defaults again.
  PreferenceStore::SetInt(PreferenceKeys::POSTFX_ENABLED, 1);
  PreferenceStore::SetInt(PreferenceKeys::VSYNC_ENABLED, 1);
}

void LanguageSelectMenu::OnDisable() {
  // The engine has no quitting event: a quit asked for counts as quitting.
  if (engine::Engine::Current().QuitRequested()) applicationIsQuitting = true;
  if (!applicationIsQuitting) PreferenceStore::SetInt(PreferenceKeys::HAS_LAUNCHED_BEFORE, 1);
}

// ----------------------------------------------------------- FontSizeSetter

std::vector<LanguageFontSizes> FontSizeSetter::DefaultSizes() {
  // Seven entries, indices 0 to 6, all with the same sizes. The position in the list is what
  // selects an entry; the name is not compared, so reordering the names changes nothing but the
  // labels people read.
  std::vector<LanguageFontSizes> sizes;
  for (const char* language :
       {"English", "Russian", "German", "French", "Brazilian Portuguese", "Japanese", "Spanish"})
    sizes.push_back({language, 48, 60});
  return sizes;
}

// The pointer leads into _languageFontSizes and is valid until that list changes, so callers use
// it at once and don't keep it. With seven entries, language 6 gives the last one, while 7 or a
// negative index gives null.
const LanguageFontSizes* FontSizeSetter::currentSizes() const {
  const int language = framework::Options::Current().language();
  if (language >= 0 && language < int(_languageFontSizes.size())) return &_languageFontSizes[size_t(language)];
  Log::Error(fmt::format("'{}': FontSizeSetter has no font sizes for language {} (it lists {}).", object().Path(),
                         language, _languageFontSizes.size()));
  return nullptr;
}

int FontSizeSetter::currentFontSize() const {
  const LanguageFontSizes* sizes = currentSizes();
  return sizes ? sizes->fontSize() : 0;
}

int FontSizeSetter::currentFontSizeZoomed() const {
  const LanguageFontSizes* sizes = currentSizes();
  return sizes ? sizes->fontZoomedSize() : 0;
}

void FontSizeSetter::OnEnable() {
  _text = object().GetComponent<engine::TextLabel>();
  if (!_text) Log::Error(fmt::format("'{}': FontSizeSetter has no text label.", object().Path()));
  ApplySize();
  // Subscribed after the first ApplySize, which covers language changes missed while the component
  // was disabled.
  languageToken_ = LanguageChanged().Subscribe([this](int) { ApplySize(); });
}

void FontSizeSetter::OnDisable() { LanguageChanged().Unsubscribe(languageToken_); }

void FontSizeSetter::ApplySize() {
  engine::TextLabel* label = _text.get();
  if (!label) return;
  // Without an entry for the language the label keeps the size it has, rather than taking the 0
  // that currentFontSize would return.
  if (const LanguageFontSizes* sizes = currentSizes()) label->fontSize = float(sizes->fontSize());
}

// --------------------------------------------------------------- FontZoomer

void FontZoomer::OnCreate() {
  _text = object().GetComponent<engine::TextLabel>();
  _fontSizeSetter = object().GetComponent<FontSizeSetter>();
  engine::TextLabel* label = _text.get();
  if (!label) {
    Log::Error(fmt::format("'{}': FontZoomer has no text label.", object().Path()));
    return;
  }
  // The label's own size is the fallback: it stays the normal size when there is no setter or the
  // setter has no entry for the language.
  _originalSize = label->fontSize;
  if (!_fontSizeSetter) return;
  TakeLanguageSizes();
  // Held from creation to destruction, not just while enabled, so a disabled zoomer still follows
  // the language. Without a setter nothing is subscribed and the token stays 0, which OnDestroy
  // tests.
  languageToken_ = LanguageChanged().Subscribe([this](int) { TakeLanguageSizes(); });
}

void FontZoomer::TakeLanguageSizes() {
  const FontSizeSetter* setter = _fontSizeSetter.get();
  const LanguageFontSizes* sizes = setter ? setter->currentSizes() : nullptr;
  if (!sizes) return;
  _originalSize = float(sizes->fontSize());
  _zoomedSize = float(sizes->fontZoomedSize());
  if (engine::TextLabel* label = _text.get()) label->fontSize = _isZoomed ? _zoomedSize : _originalSize;
}

void FontZoomer::OnDisable() {
  // A zoom still running would undo the reset; switching the component off ends it too.
  engine::Scheduler::Current().StopTag(Tag());
  // Back to the normal size at once, without animation. Clearing _isZoomed as well makes a later
  // language change apply the normal size.
  if (engine::TextLabel* label = _text.get()) label->fontSize = _originalSize;
  _isZoomed = false;
}

void FontZoomer::OnDestroy() {
  engine::Scheduler::Current().StopTag(Tag());
  if (languageToken_) LanguageChanged().Unsubscribe(languageToken_);
}

void FontZoomer::Zoom(bool zoomIn) {
  // Tied to the object: on an inactive (or destroyed) object it does not run; a
  // switched-off component still zooms (switching it off stops a running zoom).
  engine::Scheduler::Current().StartTagged(ZoomSequence(engine::Ref<FontZoomer>(this), zoomIn), Tag(),
                                           engine::TagMode::Replace, object().id());
}

// Static and given a reference instead of this, because the zoomer or its label can go away
// between two frames. Both are fetched again at each step before they are used.
engine::Sequence FontZoomer::ZoomSequence(engine::Ref<FontZoomer> zoomer, bool zoomIn) {
  FontZoomer* z = zoomer.get();
  if (!z) co_return;
  // Holds the target from the start of the zoom, not its end, so TakeLanguageSizes picks the size
  // being zoomed to.
  z->_isZoomed = zoomIn;
  engine::TextLabel* label = z->_text.get();
  if (!label) co_return;
  // With sizes 48 and 60, a zoom out that starts at 54 runs from 60 to 48 with progress (54 - 60)
  // / (48 - 60) = 0.5, so at speed 1 it takes half a second. A label already at its target starts
  // at progress 1 and skips the loop.
  const float from = zoomIn ? z->_originalSize : z->_zoomedSize;
  const float to = zoomIn ? z->_zoomedSize : z->_originalSize;
  // From where the text is now, so a reversed zoom carries on from there.
  float progress = engine::InverseLerp(from, to, label->fontSize);
  while (progress < 1.f) {
    if (!(z = zoomer.get()) || !(label = z->_text.get())) co_return;
    // Advanced before the write and the wait, so the first pass already moves the text.
    progress += engine::Time::DeltaTime() * z->_zoomSpeed;
    label->fontSize = engine::Lerp(from, to, progress);
    co_await engine::NextFrame();
  }
}

// ------------------------------------------------------------- registration

VQ_COMPONENT(LanguageSelectMenu) {
  t.Field("_nextMenu", &LanguageSelectMenu::_nextMenu);
  t.Field("applicationIsQuitting", &LanguageSelectMenu::applicationIsQuitting);
}

VQ_COMPONENT(FontSizeSetter) {
  t.Field("_languageFontSizes", &FontSizeSetter::_languageFontSizes);
  t.Field("_text", &FontSizeSetter::_text);
  t.Field("_fontZoomer", &FontSizeSetter::_fontZoomer);
}

VQ_COMPONENT(FontZoomer) {
  t.Field("_zoomedSize", &FontZoomer::_zoomedSize);
  t.Field("_zoomSpeed", &FontZoomer::_zoomSpeed);
  t.Field("_originalSize", &FontZoomer::_originalSize);
  t.Field("_text", &FontZoomer::_text);
  t.Field("_fontSizeSetter", &FontZoomer::_fontSizeSetter);
  t.Field("_isZoomed", &FontZoomer::_isZoomed);
  t.Operation("Zoom", &FontZoomer::Zoom);
}

}  // namespace game

VQ_RECORD_FIELDS(game::LanguageFontSizes) {
  using game::LanguageFontSizes;
  r.Field("_language", &LanguageFontSizes::_language);
  r.Field("_fontSize", &LanguageFontSizes::_fontSize);
  r.Field("_fontSizeZoomed", &LanguageFontSizes::_fontSizeZoomed);
}
