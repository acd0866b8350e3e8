/*
 * Puts text, sprites, font sizes and objects in line with the current language, and runs a timed
 * presentation of fading labels. Components that follow the language apply it once themselves and
 * then subscribe to the language-changed event, keeping the token to unsubscribe with. Their
 * handlers ignore the index passed along and read the options again, so the options must already
 * hold the new language when the event fires. The presentation starts four independent waits; each
 * one that ends shows the next label and messages its object to fade it out later.
 */
#include "src/narrative/localised_text.h"

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/time.h"
#include "platform/framework/game_state.h"
#include "platform/framework/options.h"
#include "platform/framework/variables.h"

namespace game {

using engine::Log;

namespace {

// Looks the event up at each call, so subscribing and unsubscribing both go to the events object
// current at that time.
engine::Event<int>& LanguageChanged() { return framework::Events::Current().languageChanged; }

}  // namespace

// --------------------------------------------------------- Fw_TranslateText

void Fw_TranslateText::OnCreate() {
  _text = object().GetComponent<engine::TextLabel>();
  if (!_text) ReportMissing("text label");
}

// Applies the language before subscribing, because changes made while the component was disabled
// were not heard.
void Fw_TranslateText::OnEnable() {
  SetTranslations();
  // The callback holds a bare this pointer, so the subscription must end before the component
  // does; OnDisable sees to that.
  languageToken_ = LanguageChanged().Subscribe([this](int) { SetTranslations(); });
}

void Fw_TranslateText::OnDisable() { LanguageChanged().Unsubscribe(languageToken_); }

void Fw_TranslateText::SetTranslations() {
  engine::TextLabel* label = _text.get();
  // Silent because OnCreate has already reported the missing label.
  if (!label) return;
  label->text = framework::Languages::Current().LineText(_targetVariableIndex, framework::Options::Current().language(),
                                                         MISSING_LINE);
}

// ------------------------------------------------------------------ FixText

void FixText::OnTick() {
  // Both labels are looked up again on each tick, so a replaced label is picked up and an authored
  // reference is overwritten.
  textToCopyFrom = object().GetComponent<engine::Text>();
  textMeshToCopyTo = object().GetComponentInChildren<engine::TextLabel>();
  const engine::Text* from = textToCopyFrom.get();
  engine::TextLabel* to = textMeshToCopyTo.get();
  if (!from || !to) {
    // If both labels are missing, only the plain one is named.
    ReportMissingOnce(from ? "rich text label on it or below" : "plain text label", "labels");
    return;
  }
  to->text = from->text;
  // Alpha is fixed at 1, so fading the plain label does not fade the copy.
  to->color = {from->color.r, from->color.g, from->color.b, 1.f};
}

// ---------------------------------------------------------- ImageTranslator

void ImageTranslator::OnFirstTick() {
  _image = object().GetComponent<engine::Image>();
  if (!_image) ReportMissing("image");
  // emplace leaves an existing entry untouched and returns false in second, which is how a
  // repeated language is noticed.
  for (const LanguageSpritePair& pair : _translatedImagesToSerialize)
    if (!_translatedImages.emplace(pair.language, pair.sprite).second)
      Log::Error(fmt::format("'{}': ImageTranslator lists \"{}\" twice; the first sprite is kept.", object().Path(),
                             pair.language));
  // Needs the map built above; run earlier it would find no sprite for the language.
  UpdateSprite();
  languageToken_ = LanguageChanged().Subscribe([this](int) { UpdateSprite(); });
}

void ImageTranslator::OnDestroy() {
  // The token stays 0 until the first tick subscribes, so 0 here means there is nothing to take
  // back.
  if (languageToken_) LanguageChanged().Unsubscribe(languageToken_);
}

// Names must match exactly. A language without an entry leaves the image with the sprite it
// already shows.
void ImageTranslator::UpdateSprite() {
  const std::string language = framework::Options::Current().languageName();
  const auto it = _translatedImages.find(language);
  if (it == _translatedImages.end()) {
    Log::Error("No " + language + " translation for this image!");
    return;
  }
  if (engine::Image* image = _image.get()) image->sprite = it->second;
}

// ------------------------------------------ SetSizeOfTextIfLanguageIsBrazil

void SetSizeOfTextIfLanguageIsBrazil::OnEnable() {
  // The 0 is only a filler for the unused parameter; this call catches up with the current
  // language.
  Brazzilify(0);
  languageToken_ = LanguageChanged().Subscribe([this](int language) { Brazzilify(language); });
}

void SetSizeOfTextIfLanguageIsBrazil::OnDisable() { LanguageChanged().Unsubscribe(languageToken_); }

void SetSizeOfTextIfLanguageIsBrazil::Brazzilify(int /*literallyWorthlessInteger*/) {
  engine::TextLabel* label = object().GetComponent<engine::TextLabel>();
  if (!label) {
    ReportMissing("text label");
    return;
  }
  // Decided by name and not by index, so the order of the languages does not matter but the
  // spelling does.
  const bool brazil = framework::Options::Current().languageName() == "Brazilian Portuguese";
  label->fontSize = brazil ? BRAZIL_SIZE : OTHER_SIZE;
}

// -------------------------------------------------------- TutorialLanguages

void TutorialLanguages::OnEnable() {
  // Read only on enabling. A later language change has no effect until the next enable, and
  // objects activated earlier are not switched off here.
  const int language = framework::Options::Current().language();
  // A list of three objects accepts languages 0 to 2. The sign is tested first because the index
  // is cast to an unsigned type below.
  if (language < 0 || language >= int(_Languages.size())) {
    Log::Error(fmt::format("'{}': TutorialLanguages has no object for language {} (it lists {}).", object().Path(),
                           language, _Languages.size()));
    return;
  }
  if (engine::SceneObject* entry = _Languages[size_t(language)].get())
    entry->SetActive(true);
  else
    Log::Error(fmt::format("'{}': TutorialLanguages' object for language {} is gone.", object().Path(), language));
}

// --------------------------------------------------------- PresentationText

void PresentationText::OnFirstTick() {
  // All four waits start together, so the times are not added up: 2, 5, 9 and 14 fire at those
  // seconds, not one after another's end.
  for (int seconds : {textTime1, textTime2, textTime3, textTime4}) StartSequence(Step(seconds));
}

// The step number is taken when the wait ends, not when it starts. With textTime1 at 8 and
// textTime2 at 3, the second wait ends first and shows step 0.
engine::Sequence PresentationText::Step(int seconds) {
  co_await engine::WaitSeconds(seconds);
  ChangeText(textVal);
  ++textVal;
}

// Each step hides the label before it, then arms, shows and fills its own. Label 4 joins at step 1
// and no later step hides it, so only its fade takes it away. Numbers outside 0 to 3 do nothing.
void PresentationText::ChangeText(int val) {
  switch (val) {
    case 0:
      Fade(0);
      Show(0, true);
      SetText(0, FIRST_TEXT_VARIABLE);
      break;
    case 1:
      Show(0, false);
      Fade(1);
      Show(1, true);
      SetText(1, FIRST_TEXT_VARIABLE + 1);
      Fade(4);
      Show(4, true);  // its text stays as authored
      break;
    case 2:
      Show(1, false);
      Fade(2);
      Show(2, true);
      SetText(2, FIRST_TEXT_VARIABLE + 2);
      break;
    case 3:
      Show(2, false);
      Fade(3);
      Show(3, true);
      SetText(3, FIRST_TEXT_VARIABLE + 3);
      break;
    default:
      break;
  }
}

// Callers pass constants from 0 to 4, so only the upper bound is tested. Each call logs for
// itself: with label 0 missing, step 0 gives three error lines, from Fade, Show and SetText.
engine::Text* PresentationText::Label(int index) const {
  engine::Text* label = index < int(_text.size()) ? _text[size_t(index)].get() : nullptr;
  if (!label) Log::Error(fmt::format("'{}': PresentationText has no label {}.", object().Path(), index));
  return label;
}

// The wait is sent by message name, so this class needs no reference to the fading component. A
// missing label is logged by Label alone, since the test stops before sending.
void PresentationText::Fade(int index) const {
  engine::Text* label = Label(index);
  if (label && !label->object().SendMessage("CallingDrFade", {engine::Json(FADE_OUT_AFTER)}))
    Log::Error(fmt::format("'{}': nothing on label {} takes CallingDrFade.", object().Path(), index));
}

// Switches the label component and not its object, so other components on that object are left
// running.
void PresentationText::Show(int index, bool shown) const {
  if (engine::Text* label = Label(index)) label->SetEnabled(shown);
}

void PresentationText::SetText(int index, int variable) const {
  // In the current language: a text variable without a translation gives its own text.
  if (engine::Text* label = Label(index))
    label->text = framework::Variables::Current().GetGlobalText(variable, framework::Options::Current().language());
}

// ----------------------------------------------------- FadePresentationText

void FadePresentationText::OnCreate() {
  _renderer = object().GetComponent<engine::Text>();
  if (!_renderer) ReportMissing("plain text label");
}

// Fading in waits until the label is shown, while fading out goes on even when it is hidden. At
// speed 1 a tick of 0.02 s moves alpha by 0.02, a full fade in about 50 ticks.
void FadePresentationText::OnTick() {
  engine::Text* label = _renderer.get();
  if (!label) return;
  const float step = _fadeSpeed * engine::Time::DeltaTime();
  if (fade)
    label->color.a -= step;
  else if (label->IsActiveAndEnabled())
    label->color.a += step;
  else
    return;
  // Without the upper limit alpha would go on rising during the wait: after 2 s at speed 1 it
  // would stand at 2, and the fade-out would stay invisible for its first second.
  label->color.a = glm::clamp(label->color.a, 0.f, 1.f);
}

void FadePresentationText::CallingDrFade(float time) { StartSequence(StartFading(time)); }

// Each call starts its own wait, so with several running the one that ends first turns the
// fade-out on. Nothing here sets the flag back.
engine::Sequence FadePresentationText::StartFading(float time) {
  co_await engine::WaitSeconds(time);
  fade = true;
}

// ------------------------------------------------------------- registration

VQ_COMPONENT(Fw_TranslateText) {
  t.Field("_targetVariableIndex", &Fw_TranslateText::_targetVariableIndex);
  t.Field("_text", &Fw_TranslateText::_text);
  // Marks the number as the id of a speech line, which its plain int type does not tell.
  t.Reads(engine::NamedIn(engine::NeedKind::SpeechLine, "_targetVariableIndex"), "the line shown");
}

VQ_COMPONENT(FixText) {
  t.Field("textToCopyFrom", &FixText::textToCopyFrom);
  t.Field("textMeshToCopyTo", &FixText::textMeshToCopyTo);
}

// The map is not registered because the first tick builds it from the list.
VQ_COMPONENT(ImageTranslator) {
  t.Field("_translatedImagesToSerialize", &ImageTranslator::_translatedImagesToSerialize);
  t.Field("_image", &ImageTranslator::_image);
}

VQ_COMPONENT(SetSizeOfTextIfLanguageIsBrazil) {
  t.Operation("Brazzilify", &SetSizeOfTextIfLanguageIsBrazil::Brazzilify);
}

VQ_COMPONENT(TutorialLanguages) { t.Field("_Languages", &TutorialLanguages::_Languages); }

VQ_COMPONENT(PresentationText) {
  t.Field("_text", &PresentationText::_text);
  t.Field("textTime1", &PresentationText::textTime1);
  t.Field("textTime2", &PresentationText::textTime2);
  t.Field("textTime3", &PresentationText::textTime3);
  t.Field("textTime4", &PresentationText::textTime4);
  t.Field("textVal", &PresentationText::textVal);
  // Called directly, this shows the given step but does not advance textVal, so the timed steps
  // carry on with their own count.
  t.Operation("ChangeText", &PresentationText::ChangeText);
}

VQ_COMPONENT(FadePresentationText) {
  t.Field("_fadeSpeed", &FadePresentationText::_fadeSpeed);
  t.Field("fade", &FadePresentationText::fade);
  t.Field("_renderer", &FadePresentationText::_renderer);
  // PresentationText::Fade sends this name as a string; the two must be changed together.
  t.Operation("CallingDrFade", &FadePresentationText::CallingDrFade);
}

}  // namespace game

// Stands outside the namespace and so names the type in full; it describes the entries of
// ImageTranslator's list.
VQ_RECORD_FIELDS(game::LanguageSpritePair) {
  using game::LanguageSpritePair;
  r.Field("language", &LanguageSpritePair::language);
  r.Field("sprite", &LanguageSpritePair::sprite);
}
