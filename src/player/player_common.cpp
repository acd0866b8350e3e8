/*
 * Thin lookups through which the player components reach the scene's objects and the framework's
 * services; each call asks the current engine, dialogue, state or variables service anew and keeps
 * nothing between calls.
 */
#include "src/player/player_common.h"

#include "platform/engine/core/engine.h"
#include "platform/engine/core/scene_object.h"
#include "platform/framework/game_state.h"

namespace game::player {

framework::Dialog* FindDialog() {
  // No such object and an object without the component both come back as null, so one check covers
  // the caller. The search by name runs on every call, which is why the components here keep the
  // result.
  engine::SceneObject* o = engine::Engine::Current().Find("GameEngine");
  return o ? o->GetComponent<framework::Dialog>() : nullptr;
}

framework::Character* FindPlayerCharacter() {
  engine::SceneObject* o = engine::Engine::Current().Find(framework::Character::kPlayerName);
  return o ? o->GetComponent<framework::Character>() : nullptr;
}

std::string SpeakerName(const framework::Dialog* dialog) {
  return dialog ? dialog->GetSpeakerName() : framework::DialogueState::Current().CurrentSpeakerName();
}

bool PlayerIsSpeaking(const framework::Dialog* dialog) {
  return SpeakerName(dialog) == framework::Character::kPlayerName;
}

bool SpeechAudioPlaying(const framework::Dialog* dialog) {
  return dialog ? dialog->IsSpeechAudioPlaying() : framework::DialogueState::Current().IsSpeechAudioPlaying();
}

bool StateIsNormal() { return framework::StateHandler::Current().IsNormal(); }

// Defined as the negation, so exactly one of the two holds at a time.
bool StateIsBusy() { return !StateIsNormal(); }

bool StateIsCutscene() { return framework::StateHandler::Current().IsInCutscene(); }

framework::Variables& Vars() { return framework::Variables::Current(); }

float Now() { return float(engine::Engine::Current().gameTime()); }

std::string TextForm(const engine::Component& component) {
  return component.object().name + " (" + std::string(component.TypeName()) + ")";
}

}  // namespace game::player
