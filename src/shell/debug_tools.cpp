/*
 * Runs a set of independent developer helpers that share no state of their own and act through the
 * engine's and framework's current instances. Some work by themselves from tick and lifecycle
 * callbacks: playing a cutscene, fading objects in, holding a language, echoing typed text,
 * setting the resolution. Others wait for a named operation, such as the jump to the scene
 * selector or the scene restart. The registration blocks at the end tie those names and the
 * authored fields to the code. A missing object or component is logged and the rest of the work
 * goes on where it can.
 */
#include "src/shell/debug_tools.h"

#include <string>

#include <fmt/format.h>

#include "platform/engine/animation/animator.h"
#include "platform/engine/audio/audio.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/presentation/screen.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/core/time.h"
#include "platform/framework/menus.h"
#include "platform/framework/options.h"
#include "platform/framework/scene_changer.h"
#include "platform/framework/sprite_fader.h"
#include "platform/input/input_system.h"
#include "src/shell/foundation/foundation.h"
#include "src/shell/foundation/input_actions_probe.h"
#include "src/shell/scene_flow.h"

namespace game {

using engine::Engine;
using engine::Log;
using engine::Ref;
using engine::SceneObject;

namespace {

// Looked up by exact name at run time, so a rename in the scene must be repeated here. A missing
// "Menus" is only logged as information and a missing "MainMenu" as an error, while the other two
// results are stored unchecked.
constexpr const char* kMenusObject = "Menus";
constexpr const char* kMainMenuObject = "MainMenu";
constexpr const char* kBackgroundObject = "Bg";
constexpr const char* kLoadingObject = "New game loading";

}  // namespace

// ------------------------------------------------------------------ CheatKode

void CheatKode::OnFirstTick() { RunCut(); }
void CheatKode::OnDisable() { RunCut(); }

// Shared by the first tick and the disable, so one enabled stretch can run the cutscene twice. An
// unset cutscene, or one already being destroyed, is skipped silently.
void CheatKode::RunCut() const {
  // A disable that comes with destruction (the object's or the scene's) starts nothing.
  if (object().IsDestroyPending()) return;
  framework::Cutscene* cutscene = cut.get();
  if (!cutscene || cutscene->object().IsDestroyPending()) return;
  cutscene->Run();
}

// A missing menu object does not stop the jump. The input settings are written before the scene
// change is requested, so the selector starts with the mouse in use and its cursor shown even when
// locked.
void CheatKode::DingDong() {
  if (SceneObject* menus = Engine::Current().Find(kMenusObject))
    menus->SetActive(false);
  else
    Log::Info(fmt::format("'{}': CheatKode found no '{}' to hide.", object().Path(), kMenusObject));
  framework::Settings& settings = framework::Settings::Current();
  settings.inputMethod = framework::InputMethod::MouseAndKeyboard;
  settings.hideLockedCursor = false;
  framework::SceneChanger::Current().ChangeScene(kSceneSelectScene, /*saveRoomData=*/false, /*forceReload=*/false);
}

// ---------------------------------------------------------- TestingScriptMenu

void TestingScriptMenu::OnFirstTick() {
  // The fades come first because they use the references as authored; the lookups below then
  // overwrite all three fields with whatever the names find, null included.
  FadeIn(_LoadObject, "_LoadObject");
  FadeIn(_BG, "_BG");
  const Engine& engine = Engine::Current();
  _MenuObject = engine.Find(kMainMenuObject);
  _BG = engine.Find(kBackgroundObject);
  _LoadObject = engine.Find(kLoadingObject);
  if (SceneObject* menu = _MenuObject.get())
    menu->SetActive(false);
  else
    Log::Error(fmt::format("'{}': TestingScriptMenu found no '{}' to hide.", object().Path(), kMainMenuObject));
}

// `field` is only the name to report when the reference is empty. Each failure ends this one fade,
// so the caller still goes on to the next object.
void TestingScriptMenu::FadeIn(const Ref<SceneObject>& target, const char* field) const {
  SceneObject* o = target.get();
  if (!o) {
    ReportMissing(field);
    return;
  }
  // Checked before the fader is fetched, so an object without a sprite renderer is not given a
  // fader.
  if (!o->GetComponent<engine::SpriteRenderer>()) {
    Log::Error(fmt::format("'{}': TestingScriptMenu found no sprite renderer on '{}'.", object().Path(), o->Path()));
    return;
  }
  // Through the framework's sprite fader of that object (given one when it has none).
  auto* fader = o->GetComponent<framework::SpriteFader>();
  if (!fader) fader = o->AddComponent<framework::SpriteFader>();
  fader->FadeIn(kFadeSeconds);
}

// ----------------------------------------------------------- LanguageDebugger

void LanguageDebugger::OnTick() {
  framework::Options& options = framework::Options::Current();
  // Compared every frame, so a language changed elsewhere is set back at the next tick, while
  // SetLanguage is called only on a difference.
  if (options.language() == LanguageIndex) return;
  const int count = framework::Languages::Current().Count();
  // Valid indexes run from 0 to count - 1: with 3 languages, 2 passes and 3 is reported. The
  // current language then stays as it is.
  if (LanguageIndex < 0 || LanguageIndex >= count) {
    // Once per index, not once a frame.
    ReportOnce(fmt::format("language {}", LanguageIndex),
               fmt::format("'{}': LanguageDebugger: there is no language {} (the game has {}).", object().Path(),
                           LanguageIndex, count));
    return;
  }
  options.SetLanguage(LanguageIndex);
}

// ------------------------------------------------------------------ InputTest

void InputTest::OnTick() {
  const input::EngineInput& keys = input::InputSystem::Current().Engine();
  // Frames without a new key press leave the label alone, so the last text stays visible. New text
  // replaces it rather than being appended.
  if (!keys.AnyKeyDown()) return;
  if (engine::TextLabel* label = text.get()) {
    label->text = keys.TypedText();
    return;
  }
  ReportMissingOnce("text label");
}

// ----------------------------------------------------------------------- test

void test::OnCreate() { engine::Screen::SetResolution(kWidth, kHeight, /*fullScreen=*/true); }

void test::OnTick() {
  input::Player& player = InputActionsProbe::input();
  if (player.ActionDown("InteractionA")) Log::Info("InteractionA");
  if (player.ActionDown("InteractionB")) Log::Info("InteractionB");
}

// --------------------------------------------------------------- ShietSkriept

void ShietSkriept::DINGDONG() {
  // Sound and animation are handled separately: when one component is missing, it is reported and
  // the other still plays.
  if (auto* source = object().GetComponent<engine::AudioSource>())
    source->Play();
  else
    ReportMissing("audio source");
  if (auto* animator = object().GetComponent<engine::Animator>())
    animator->Play(kDollState, 0, 0.f);
  else
    ReportMissing("animator");
}

void ShietSkriept::RestartScein() {
  Engine& engine = Engine::Current();
  // The name is copied before the load, so it does not depend on the scene that is being replaced.
  // The subtitles menu is optional, and its fade is requested before the load.
  const std::string scene = engine.ActiveSceneName();
  if (framework::Menu* subtitles = framework::Menus::Find(kSubtitlesMenu)) subtitles->TurnOffWithFade();
  engine.LoadScene(scene);
}

// A member of the class, because RestartScein is private and its address can only be taken from
// inside.
void ShietSkriept::Bind(engine::TypeBuilder<ShietSkriept>& t) {
  t.Operation("DINGDONG", &ShietSkriept::DINGDONG);
  t.Operation("RestartScein", &ShietSkriept::RestartScein);
}

// --------------------------------------------------------------- registration

VQ_COMPONENT(CheatKode) {
  t.Field("cut", &CheatKode::cut);
  t.Operation("DingDong", &CheatKode::DingDong);
}

VQ_COMPONENT(TestingScriptMenu) {
  t.Field("_LoadObject", &TestingScriptMenu::_LoadObject);
  t.Field("_MenuObject", &TestingScriptMenu::_MenuObject);
  t.Field("_BG", &TestingScriptMenu::_BG);
}

VQ_COMPONENT(LanguageDebugger) { t.Field("LanguageIndex", &LanguageDebugger::LanguageIndex); }

VQ_COMPONENT(InputTest) { t.Field("text", &InputTest::text); }

VQ_COMPONENT(test) {}

VQ_COMPONENT(ShietSkriept) { ShietSkriept::Bind(t); }

VQ_COMPONENT(TestingGitPatchFiles) {}

}  // namespace game
