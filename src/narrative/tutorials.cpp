/*
 * Runs the tutorial hints and the interface parts that give way to the story. A lesson passes
 * through stages: its condition is met while its hint is active, its local bool and the shared
 * _fade flag are set, and HintFade::Step then counts down over the following ticks until it
 * reports the end and the hints are deactivated. Elsewhere, sprites, images and labels are
 * switched by the story state or speech audio read in that tick, except that HideDuringTalk holds
 * its last value while not activated. CheckSB works on physics ticks and counts down before it
 * tests whether to close a menu.
 */
#include "src/narrative/tutorials.h"

#include "platform/engine/core/engine.h"
#include "platform/engine/core/time.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/game_state.h"
#include "platform/framework/menus.h"
#include "platform/framework/options.h"
#include "platform/framework/variables.h"
#include "src/shell/foundation/foundation.h"
#include "src/shell/foundation/input_actions_probe.h"

namespace game {

namespace {

framework::StateHandler& TutorialState() { return framework::StateHandler::Current(); }
// Any state other than normal counts as busy, so callers need not tell cutscenes, pauses and
// dialogue options apart.
bool StoryBusy() { return !TutorialState().IsNormal(); }

void DeactivateHint(const engine::Ref<engine::SceneObject>& o) {
  if (engine::SceneObject* s = o.get()) s->SetActive(false);
}
bool HintShown(const engine::Ref<engine::SceneObject>& o) { return o && o->activeSelf(); }

void RunHintList(const engine::Ref<framework::ActionList>& list) {
  if (framework::ActionList* l = list.get()) l->Run();
}

void EnableTextBelow(const engine::Component& self, bool on) {
  if (engine::Text* text = self.object().GetComponentInChildren<engine::Text>()) text->SetEnabled(on);
}

}  // namespace

// fadevalue, not the group's alpha, decides when the fade ends, so an object without a CanvasGroup
// still finishes and returns true. From 1 at speed 2, a tick of 0.1 s takes off 0.2, and the end
// comes after about half a second.
bool HintFade::Step(engine::Component& self, bool& fade, float& fadevalue, float speed) {
  engine::CanvasGroup* group = self.object().GetComponent<engine::CanvasGroup>();
  const float dt = engine::Time::DeltaTime();
  if (fade) {
    if (fadevalue > 0.f) {
      fadevalue -= speed * dt;
      if (group) group->alpha = fadevalue;
    }
    // Tested after the subtraction, so the end is reported in the very tick that reaches zero. A
    // fadevalue that is already zero or less ends at once without touching alpha.
    if (fadevalue <= 0.f) {
      fade = false;
      fadevalue = 1.f;
      return true;
    }
  } else if (group && group->alpha < 1.f) {
    // The last step may carry alpha a little past 1, for example from 0.9 to 1.1; the test above
    // then stops the climb.
    group->alpha += speed * dt;
  }
  return false;
}

// ------------------------------------------------------------- FadeTutorial

void FadeTutorial::OnFirstTick() {
  engine::SceneObject* vod = engine::Engine::Current().Find("VOD");
  _PlayerAnim = vod ? vod->GetComponent<engine::Animator>() : nullptr;
  // The handler captures this, so the subscription must be dropped before the component goes away;
  // the id is kept for OnDisable.
  subscription_ = framework::Events::Current().actionListStarted.Subscribe(
      [this](framework::ActionList*, framework::ActionListAsset*, int, bool) { OnActionListStarted(); });
}

void FadeTutorial::OnDisable() {
  // Zero stands for no subscription, so a call before the first tick or a repeated call does
  // nothing.
  if (subscription_) framework::Events::Current().actionListStarted.Unsubscribe(subscription_);
  subscription_ = 0;
}

// Whichever list starts during a cutscene completes the interact lesson. Setting the flag together
// with _fade keeps later lists from starting the fade again; OnTick carries the fade out.
void FadeTutorial::OnActionListStarted() {
  framework::Variables& vars = framework::Variables::Current();
  // The hint's state is read first: a scene without the hint needs no flag.
  if (HintShown(tutorial_Interact) && !vars.GetLocalBool(kInteractLearnt) && TutorialState().IsInCutscene()) {
    vars.SetLocalBool(kInteractLearnt, true);
    _fade = true;
  }
}

void FadeTutorial::OnTick() {
  // One fade serves all three lessons, so its end switches off all three hints, whichever lesson
  // started it. The step comes before the tests below, so a fade they begin first moves in the
  // next tick.
  if (HintFade::Step(*this, _fade, _fadevalue, _fadeSpeed)) {
    DeactivateHint(tutorial_Move);
    DeactivateHint(tutorial_Interact);
    DeactivateHint(tutorial_Glitter);
  }
  framework::Variables& vars = framework::Variables::Current();
  engine::Animator* anim = _PlayerAnim.get();
  // Reported once, not on every tick. Without the animator the speed reads 0, so the move lesson
  // cannot be learnt while the other two still can.
  if (!anim && !reportedVod_) {
    reportedVod_ = true;
    LogMissing(*this, "animator on \"VOD\"");
  }
  const float moveSpeed = anim ? anim->GetFloat("MoveSpeed") : 0.f;
  // The hint stays active while it fades, so the flag is what keeps further moving ticks from
  // restarting the fade and running activateHotspots again.
  if (HintShown(tutorial_Move) && !vars.GetLocalBool(kMoveLearnt) && moveSpeed > 0.5f && TutorialState().IsNormal()) {
    vars.SetLocalBool(kMoveLearnt, true);
    _fade = true;
    RunHintList(activateHotspots);
  }
  // Unlike the move lesson, this one counts only during a cutscene; the same input in normal play
  // leaves the hint up.
  if (HintShown(tutorial_Glitter) && !vars.GetLocalBool(kGlitterLearnt) && InputActionsProbe::input().ActionDown("Sparkle") &&
      TutorialState().IsInCutscene()) {
    vars.SetLocalBool(kGlitterLearnt, true);
    _fade = true;
  }
}

// -------------------------------------------------------------- RunTutorial

void RunTutorial::OnTick() {
  // No condition here starts the fade: it begins when _fade is set, through FadeTrue or the
  // registered field.
  if (HintFade::Step(*this, _fade, _fadevalue, _fadeSpeed)) DeactivateHint(tutorial_Run);
}

// ------------------------------------------------------------- TutorialShow

void TutorialShow::OnTick() {
  // The list is run on each tick while show is set, not just when the story state changes.
  if (show) RunHintList(StoryBusy() ? hiding : showing);
}

// ------------------------------------------------------ FadeDuringCutscenes

void FadeDuringCutscenes::OnTick() {
  const bool visible = !StoryBusy();
  // The sprite and the image are alternatives; returning here means _hasText has no effect unless
  // _closeUp is set.
  if (!_closeUp) {
    if (engine::SpriteRenderer* r = object().GetComponent<engine::SpriteRenderer>()) r->SetEnabled(visible);
    return;
  }
  if (engine::Image* image = object().GetComponent<engine::Image>()) image->SetEnabled(visible);
  if (_hasText) EnableTextBelow(*this, visible);
}

// ----------------------------------------------------------- HideDuringTalk

void HideDuringTalk::OnTick() {
  // Normal play makes _hide true, which draws the sprite. With _Activated off, the last value of
  // _hide stays and is still applied below.
  if (_Activated) _hide = !StoryBusy();
  if (engine::SpriteRenderer* r = object().GetComponent<engine::SpriteRenderer>()) r->SetEnabled(_hide);
}

// ----------------------------------------------- FadeInteractDuringDialogue

void FadeInteractDuringDialogue::OnFirstTick() {
  engine::SceneObject* o = engine::Engine::Current().Find("GameEngine");
  _dialog = o ? o->GetComponent<framework::Dialog>() : nullptr;
}

void FadeInteractDuringDialogue::OnTick() {
  // Without the dialogue component the dialogue service answers alike.
  _hide = _dialog ? _dialog->IsSpeechAudioPlaying() : framework::DialogueState::Current().IsSpeechAudioPlaying();
  if (engine::Image* image = object().GetComponent<engine::Image>()) image->SetEnabled(!_hide);
  EnableTextBelow(*this, !_hide);
}

// ------------------------------------------------------------------ CheckSB

void CheckSB::OnPhysicsTick() {
  framework::Menu* subtitles = framework::Menus::Find("Subtitles");
  framework::Menu* sb = framework::Menus::Find("SB");
  if (!subtitles || !sb) {
    if (!reported_) LogMissing(*this, "menus \"Subtitles\" and \"SB\"");
    reported_ = true;
    return;
  }
  // Ticks that fail this test leave amounts as it is, so the countdown resumes where it stopped
  // instead of starting over.
  if (TutorialState().IsPaused() || !subtitles->IsOff() || !sb->IsOn()) return;
  if (amounts > 0) {
    amounts -= 1;
    framework::Settings::Current().defaultMusicVolume = 1.f;
  }
  // From 5, the fifth counted tick reaches 0 and makes the test at once. During a cutscene the
  // menu stays up and the next test comes five counted ticks later.
  if (amounts <= 0) {
    if (!TutorialState().IsInCutscene()) sb->TurnOffWithFade();
    amounts = 5;
  }
}

// ------------------------------------------------------------ registration

VQ_COMPONENT(FadeTutorial) {
  // _PlayerAnim is not registered, since OnFirstTick overwrites it with what it finds in the
  // scene.
  t.Field("_fadeSpeed", &FadeTutorial::_fadeSpeed);
  t.Field("_fadevalue", &FadeTutorial::_fadevalue);
  t.Field("_fade", &FadeTutorial::_fade);
  t.Field("activateHotspots", &FadeTutorial::activateHotspots);
  t.Field("tutorial_Move", &FadeTutorial::tutorial_Move);
  t.Field("tutorial_Interact", &FadeTutorial::tutorial_Interact);
  t.Field("tutorial_Glitter", &FadeTutorial::tutorial_Glitter);
  t.Operation("FadeTrue", &FadeTutorial::FadeTrue);
  t.Operation("FadeFalse", &FadeTutorial::FadeFalse);
}

VQ_COMPONENT(RunTutorial) {
  t.Field("_fadeSpeed", &RunTutorial::_fadeSpeed);
  t.Field("_fadevalue", &RunTutorial::_fadevalue);
  t.Field("_fade", &RunTutorial::_fade);
  t.Field("tutorial_Run", &RunTutorial::tutorial_Run);
  t.Operation("FadeTrue", &RunTutorial::FadeTrue);
  t.Operation("FadeFalse", &RunTutorial::FadeFalse);
}

VQ_COMPONENT(TutorialShow) {
  t.Field("show", &TutorialShow::show);
  t.Field("showing", &TutorialShow::showing);
  t.Field("hiding", &TutorialShow::hiding);
  t.Operation("ShowIt", &TutorialShow::ShowIt);
}

VQ_COMPONENT(FadeDuringCutscenes) {
  t.Field("_closeUp", &FadeDuringCutscenes::_closeUp);
  t.Field("_hasText", &FadeDuringCutscenes::_hasText);
}

VQ_COMPONENT(HideDuringTalk) {
  t.Field("_hide", &HideDuringTalk::_hide);
  t.Field("_Activated", &HideDuringTalk::_Activated);
}

VQ_COMPONENT(FadeInteractDuringDialogue) { t.Field("_hide", &FadeInteractDuringDialogue::_hide); }

VQ_COMPONENT(CheckSB) { t.Field("amounts", &CheckSB::amounts); }

}  // namespace game
