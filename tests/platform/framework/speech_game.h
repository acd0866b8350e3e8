#pragma once
// A game file's languages, speech lines, a clip and a subtitles menu, shared
// by the dialogue and the options tests.

namespace framework {

// Three languages, two lines (the second with two seconds of speech audio), a subtitles menu.
inline constexpr const char* kSpeechGame = R"("languages": ["English", "German", "French"],
  "speech": [{"id": 1, "text": "Hello there", "translations": ["Hallo"], "speaker": "TOVELANDRA"},
             {"id": 2, "text": "Bye", "translations": ["", "Salut"], "audio": "bye"}],
  "assets": [{"type": "AudioClip", "name": "bye", "fields": {"length": 2}},
             {"type": "Menu", "name": "Subtitles", "fields": {"appearType": "WhenSpeechPlays"}}],
  "settings": {"speechSecondsPerCharacter": 0.1, "speechMinimumSeconds": 0.5})";

}  // namespace framework
