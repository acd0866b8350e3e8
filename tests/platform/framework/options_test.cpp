// Languages and the player's options: line texts and their fall-backs, bad
// sections, the settings' defaults and what a later run finds stored.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/game_state.h"
#include "platform/framework/options.h"
#include "tests/platform/framework/speech_game.h"
#include "tests/support/framework_fixture.h"

namespace framework {
namespace {

using testing_support::FrameworkFixture;

// ------------------------------------------------------------------ languages

class FrameworkLanguages : public FrameworkFixture {};

TEST_F(FrameworkLanguages, LineTextFallsBackToTheOriginalThenTheGivenSource) {
  ASSERT_TRUE(LoadScenes({{"Main.json", R"({"scene": "Main", "objects": [],
      "speech": [{"id": 5, "text": "Yes", "translations": ["Ja", ""]}]})"}},
                         kSpeechGame)
                  .empty());
  const Languages& l = Languages::Current();
  struct Case {
    int id;
    int language;
    const char* text;
  };
  const Case cases[] = {
      {1, 0, "Hello there"}, {1, 1, "Hallo"}, {1, 2, "Hello there"}, {2, 2, "Salut"},
      {2, 1, "Bye"},         {5, 1, "Ja"},    {5, 2, "Yes"},         {99, 1, "börk"},
      {1, 9, "Hello there"},  // a language without a translation slot
  };
  // The third argument comes back just for an id that no speech line has, here 99; a known line
  // falls back to its own text instead.
  for (const Case& c : cases) EXPECT_EQ(l.LineText(c.id, c.language, "börk"), c.text) << c.id << " " << c.language;
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Name(1), "German");
  // Three languages take the indexes 0 to 2, so 3 is one past the end and gives an empty name.
  EXPECT_EQ(l.Name(3), "");
  EXPECT_EQ(l.IndexOf("French"), 2);
}

// A bad section must give exactly one error, with the path of the entry or field at fault. For a
// duplicate that is the second entry, as in /languages/1.
TEST_F(FrameworkLanguages, BadSectionsAreRefusedWithTheirPlace) {
  struct Case {
    const char* extra;
    const char* message;
  };
  const Case cases[] = {
      {R"("languages": [])", "game.json: /languages: name at least one language"},
      {R"("languages": ["English", "English"])", "game.json: /languages/1: \"English\" is listed twice"},
      {R"("speech": [{"id": 1, "text": "a"}, {"id": 1, "text": "b"}])", "game.json: /speech/1/id: speech line 1 is defined twice"},
      {R"("speech": [{"text": "a"}])", "game.json: /speech/0: a speech line needs an id"},
      {R"("speech": [{"id": 1, "txt": "a"}])", "game.json: /speech/0/txt: unknown field 'txt'"},
      {R"("speech": [{"id": 1, "audio": "nothing"}])", "does not resolve to a resource"},
      {R"("settings": {"defaultMusicVolume": 2})", "game.json: /settings/defaultMusicVolume: a volume is 0 to 1"},
      {R"("settings": {"loadingScene": 3})", "game.json: /settings/loadingScene: expected a string"},
      {R"("settings": {"defaultLanguage": 1})", "game.json: /settings/defaultLanguage: there is no language 1 (the game has 1)"},
  };
  for (const Case& c : cases) {
    // The old runtime goes before the new one is built; make_unique alone would construct the
    // second while the first was still alive.
    runtime.reset();
    runtime = std::make_unique<Runtime>();
    const auto errors = LoadScenes({{"Main.json", R"({"scene": "Main", "objects": []})"}}, c.extra);
    ASSERT_EQ(errors.size(), 1u) << c.extra;
    // A substring search, because the audio case gives just a part of its message.
    EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
  }
}

// -------------------------------------------------------------------- options

class FrameworkOptions : public FrameworkFixture {};

// The game's settings seed the options: language 1 is German and music starts at 0.25. What the
// section leaves out keeps a default, such as 1 for the speech volume.
TEST_F(FrameworkOptions, StartFromTheSettingsAndSwitchingLanguageRaisesTheEvent) {
  ASSERT_TRUE(LoadScenes({{"Main.json", R"({"scene": "Main", "objects": []})"}},
                         R"("languages": ["English", "German"],
                            "settings": {"defaultLanguage": 1, "defaultSubtitles": false, "defaultMusicVolume": 0.25})")
                  .empty());
  Options& o = Options::Current();
  EXPECT_EQ(o.language(), 1);
  EXPECT_EQ(o.languageName(), "German");
  EXPECT_FALSE(o.subtitles());
  EXPECT_FLOAT_EQ(o.musicVolume(), 0.25f);
  EXPECT_FLOAT_EQ(o.speechVolume(), 1.f);
  EXPECT_FLOAT_EQ(Settings::Current().defaultMusicVolume, 0.25f);
  EXPECT_EQ(Settings::Current().loadingScene, "LoadingScene");

  std::vector<int> heard;
  Events::Current().languageChanged.Subscribe([&](int index) { heard.push_back(index); });
  o.SetLanguage(0);
  // Choosing the language already in use still raises the event, hence two zeros in heard. The
  // refused 2 raises none, leaves the language at 0 and logs one error.
  o.SetLanguage(0);
  o.SetLanguage(2);  // out of range
  EXPECT_EQ(heard, (std::vector<int>{0, 0}));
  EXPECT_EQ(o.language(), 0);
  EXPECT_EQ(Errors(), std::vector<std::string>{"Options: there is no language 2 (the game has 2)."});

  struct Volume {
    SoundType type;
    float set;
    float read;
  };
  // Volumes are held to the range 0 to 1: 1.5 reads back as 1 and -1 as 0.
  const Volume volumes[] = {{SoundType::Speech, 0.5f, 0.5f}, {SoundType::Music, 1.5f, 1.f}, {SoundType::SFX, -1.f, 0.f}};
  for (const Volume& v : volumes) {
    o.SetVolume(v.type, v.set);
    EXPECT_FLOAT_EQ(o.GetVolume(v.type), v.read);
  }
}

// The runtime is rebuilt between the runs, so the choices can come back only through the data
// folder they share. dataDir is set before LoadScenes in all three runs.
TEST_F(FrameworkOptions, WhatThePlayerChoseIsThereInTheNextRun) {
  const std::filesystem::path data = dir / "data";
  const std::string scenes = R"({"scene": "Main", "objects": []})";
  runtime->dataDir = data;
  ASSERT_TRUE(LoadScenes({{"Main.json", scenes}}, R"("languages": ["English", "German"])").empty());
  Options::Current().SetLanguage(1);
  Options::Current().SetSubtitles(false);
  Options::Current().SetVolume(SoundType::Music, 0.3f);
  runtime.reset();  // the store is written when the engine goes

  runtime = std::make_unique<Runtime>();
  runtime->dataDir = data;
  ASSERT_TRUE(LoadScenes({{"Main.json", scenes}}, R"("languages": ["English", "German"])").empty());
  EXPECT_EQ(Options::Current().language(), 1);
  EXPECT_FALSE(Options::Current().subtitles());
  EXPECT_FLOAT_EQ(Options::Current().musicVolume(), 0.3f);

  // A game with fewer languages does not take a stored index it lacks.
  runtime.reset();
  runtime = std::make_unique<Runtime>();
  runtime->dataDir = data;
  // Without a languages section the game has one language, index 0. The 1 stored by the first run
  // is out of range here, so the language stays at 0.
  ASSERT_TRUE(LoadScenes({{"Main.json", scenes}}).empty());
  EXPECT_EQ(Options::Current().language(), 0);
}

}  // namespace
}  // namespace framework
