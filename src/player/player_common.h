#pragma once
// What the player-presentation components share: the framework's dialogue
// and game state as they read them, and a component's text form for log lines.

#include <string>

#include "platform/engine/core/component.h"
#include "platform/framework/characters.h"
#include "platform/framework/dialogue.h"
#include "platform/framework/variables.h"

namespace game::player {

// The dialogue component on "GameEngine"; null (nothing logged) when missing.
framework::Dialog* FindDialog();
// The framework character on "TOVELANDRA"; null when missing.
framework::Character* FindPlayerCharacter();
// The current speaker's name (first language), through `dialog` when set,
// else the dialogue service itself (they answer alike).
std::string SpeakerName(const framework::Dialog* dialog);
bool PlayerIsSpeaking(const framework::Dialog* dialog);  // the current speaker is "TOVELANDRA"
bool SpeechAudioPlaying(const framework::Dialog* dialog);

bool StateIsNormal();     // not cutscene, dialogue options or paused
bool StateIsBusy();       // cutscene, dialogue options or paused
bool StateIsCutscene();

framework::Variables& Vars();
float Now();  // the game clock, seconds

// "Name (Type)": how log lines name a component.
std::string TextForm(const engine::Component& component);

}  // namespace game::player
