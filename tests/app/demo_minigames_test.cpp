// Each minigame of the demo game played through the runner by its input
// script, the way a player would, checking the result the game keeps.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/run_cli.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Played {
  int rc = 0;
  std::string error;
  std::string text;  // the report as written
};

Played RunDemo(const fs::path& dir, const std::string& scene, const std::string& script, const std::string& seconds,
               const std::string& tag, std::vector<std::string> extra = {}) {
  const std::string demo = std::string(VQ_SOURCE_DIR) + "/scenes/demo/";
  const std::string out = (dir / (tag + ".json")).string();
  std::vector<std::string> args{"run",     demo + "game.json", "--scene",  scene, "--input",    demo + script,
                                "--seconds", seconds,          "--seed",   "7",   "--report",   out,
                                "--data-dir", (dir / "data").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  const testing_support::CliResult run = testing_support::RunCli(args);
  Played p;
  p.rc = run.status;
  p.error = run.err;
  std::stringstream s;
  s << std::ifstream(out).rdbuf();
  p.text = s.str();
  return p;
}

// The report with its objects keyed by path, so that a JSON pointer such as
// "/objects/Ticket~1Field0~1Lose/active" reaches one object's state.
json ByPath(const std::string& text) {
  json report = json::parse(text);
  json objects = json::object();
  for (const auto& o : report["objects"]) objects[o["path"].get<std::string>()] = o;
  report["objects"] = objects;
  return report;
}

bool Logged(const json& report, const std::string& text) {
  for (const auto& line : report["log"])
    if (line["text"] == text) return true;
  return false;
}

// Equal, but positions and other measured numbers only to a thousandth.
void ExpectMatches(const json& actual, const json& expected, const std::string& where) {
  if (expected.is_number_float() && actual.is_number()) {
    EXPECT_NEAR(actual.get<double>(), expected.get<double>(), 1e-3) << where;
  } else if (expected.is_array() && actual.is_array() && actual.size() == expected.size()) {
    for (size_t i = 0; i < expected.size(); ++i) ExpectMatches(actual[i], expected[i], where + "/" + std::to_string(i));
  } else {
    EXPECT_EQ(actual, expected) << where;
  }
}

struct Minigame {
  const char* name;
  const char* scene;
  const char* script;  // under scenes/demo/
  const char* seconds;
  std::vector<std::pair<const char*, json>> expected;  // JSON pointer into the report, value (null: absent)
  std::vector<const char*> logLines;                   // lines the run must have written
  std::vector<std::string> extra;                      // more runner arguments
};

class DemoMinigame : public ::testing::TestWithParam<Minigame> {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vq_demo_" + std::to_string(::getpid()) + "_" + GetParam().name);
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_P(DemoMinigame, ScriptPlaysItToItsResultTheSameEachTime) {
  const Minigame& m = GetParam();
  const Played a = RunDemo(dir, m.scene, m.script, m.seconds, "a", m.extra);
  ASSERT_EQ(a.rc, 0) << a.error;
  const Played b = RunDemo(dir, m.scene, m.script, m.seconds, "b", m.extra);
  ASSERT_EQ(b.rc, 0) << b.error;
  EXPECT_EQ(a.text, b.text) << "the same seed and script gave two different runs";
  const json report = ByPath(a.text);
  EXPECT_EQ(report["scene"], m.scene);
  for (const auto& [pointer, value] : m.expected) {
    const json::json_pointer p(pointer);
    if (value.is_null()) {  // gone by the end
      EXPECT_FALSE(report.contains(p)) << pointer;
      continue;
    }
    ASSERT_TRUE(report.contains(p)) << pointer;
    ExpectMatches(report[p], value, pointer);
  }
  for (const char* line : m.logLines) EXPECT_TRUE(Logged(report, line)) << line;
  // No error lines but those the case expects.
  for (const auto& line : report["log"]) {
    if (std::find(m.logLines.begin(), m.logLines.end(), line["text"].get<std::string>()) == m.logLines.end()) {
      EXPECT_NE(line["level"], "error") << line["text"];
    }
  }
}

const Minigame kMinigames[] = {
    {"Lottery", "Lottery", "minigames/lottery.input", "8",
     {{"/locals/6", true},  // finished, a second after the third scratch
      {"/globals/30", 6960936},
      // scratched in the order middle, right, left: the left one, scratched last, loses
      {"/objects/Ticket~1Field1~1Win/active", true},
      {"/objects/Ticket~1Field2~1Win/active", true},
      {"/objects/Ticket~1Field0~1Lose/active", true},
      {"/objects/Ticket~1Field0~1Win/active", false},
      {"/objects/Ticket~1Field1~1Lose/active", false},
      {"/objects/Ticket~1Hand0/active", true},
      {"/objects/Ticket~1Hand1/active", false}},
     {}, {}},
    {"Keypad", "Keypad", "minigames/keypad.input", "8",
     {{"/globals/48", true},  // the note was read
      {"/globals/81", true},  // the right code, after it, opened the lock
      {"/locals/0", "3"},
      {"/locals/3", "7"},
      {"/objects/Display~1Place1/components/TextLabel/text", "3"},
      {"/objects/Display~1Place4/components/TextLabel/text", "7"}},
     {"A note by the door: the code works now.", "The keypad opens."}, {}},
    // The same script stopped early: the right code before the note, refused
    // (the key pressed during the wait added nothing), then cleared a second later.
    {"KeypadRefusedBeforeTheNote", "Keypad", "minigames/keypad.input", "2",
     {{"/globals/48", false}, {"/globals/81", false}, {"/locals/0", "3"}, {"/locals/3", "7"}}, {}, {}},
    {"KeypadClearedASecondLater", "Keypad", "minigames/keypad.input", "2.8",
     {{"/globals/81", false}, {"/locals/0", "*"}, {"/locals/3", "*"}}, {}, {}},
    {"Padlock", "Padlock", "minigames/padlock.input", "5",
     {{"/globals/50", true},
      {"/locals/0", 6},
      {"/locals/1", 0},  // round past 9
      {"/locals/4", 4},  // the fifth key turned the fifth wheel, round past 9
      {"/objects/Wheels~1Wheel5/components/TextLabel/text", "4"}},
     {"The padlock springs open."}, {}},
    {"Janitor", "Janitor", "minigames/janitor.input", "10",
     {{"/locals/0", 1},
      {"/locals/1", 3},  // left from 0 goes round to the last number
      {"/locals/4", 1},
      {"/locals/5", 1},  // opened once
      {"/objects/Padlock~1Lock~1Wheel4~1Selector/components/SpriteRenderer/enabled", true},
      {"/objects/Padlock~1Lock~1Wheel0~1Selector/components/SpriteRenderer/enabled", false},
      {"/objects/Padlock~1Lock~1Wheel1~1N3/active", true}},
     {"The janitor's padlock springs open."}, {}},
    {"Slingshot", "Slingshot", "minigames/slingshot.input", "12",
     {{"/locals/1", 0},     // the win stops the slingshot; the last press fires nothing
      {"/locals/2", 1},     // one wrong hit, the hamster
      {"/locals/3", true},  // the alarm rang
      {"/objects/AlarmLight/components/SpriteRenderer/enabled", true},
      {"/objects/AlarmLight2/components/SpriteRenderer/enabled", true}},
     {"Not the hamster!", "The fire alarm rings."}, {}},
    {"ZooMap", "ZooMap", "minigames/zoo_map.input", "7",
     {{"/locals/4", 1},     // the statue was looked at
      {"/locals/5", true},  // the right spot was found
      {"/locals/6", 3},     // after three wrong ones
      {"/objects/Map/active", false},
      {"/objects/ZooPuzzle/active", false}},
     {"Lists/LeaveMap (Cutscene)", "Tovelandra folds the map away.", "The tigers are there!"}, {}},
    // The clock's hands point by their tips: the hour hand at 18:30 half-way between 6 and 7.
    {"StudyOnThe9th", "Study", "minigames/study.input", "11",
     {{"/locals/10", 9},  // Rorizure's diary at its last page
      {"/locals/14", 9},  // Tovelandra's too; the press past it stayed there
      {"/objects/Tovelandras Diary~1Page9/active", true},
      {"/objects/Tovelandras Diary~1Page8/active", false},
      {"/objects/Rorizures Diary/active", false},
      {"/objects/Calendar~1Tens/components/SpriteRenderer/enabled", false},
      {"/objects/Calendar~1Ones/components/SpriteRenderer/sprite", "Calendar/9"},
      {"/objects/Clock~1Minute~1Tip/position", {5.0, 2.0, 0.0}},
      {"/objects/Clock~1Hour~1Tip/position", {5.0 - 0.258819, 3.0 - 0.965926, 0.0}},
      {"/objects/Film/components/Image/sprite", "Study/Frame2"},
      {"/objects/Pictures/components/Image/sprite", "Study/Photo1"}},
     {"Rorizure's diary is closed; Tovelandra opens her own."},
     {"--clock", "2026-12-09T18:30:00"}},
    {"StudyOnThe31st", "Study", "minigames/study.input", "11",
     {{"/objects/Calendar~1Tens/components/SpriteRenderer/enabled", true},
      {"/objects/Calendar~1Tens/components/SpriteRenderer/sprite", "Calendar/3"},
      {"/objects/Calendar~1Ones/components/SpriteRenderer/sprite", "Calendar/1"},
      {"/objects/Clock~1Minute~1Tip/position", {6.0, 3.0, 0.0}},
      {"/objects/Clock~1Hour~1Tip/position", {5.0 - 0.608761, 3.0 - 0.793353, 0.0}}},
     {},
     {"--clock", "2026-12-31T07:15:00"}},
    {"PrizeMachine", "PrizeMachine", "minigames/prize_machine.input", "7",
     {{"/globals/30", 0},      // six tickets: the doll (held, bought once), the toy, the coin
      {"/globals/98", true},   // the toy
      {"/locals/1", true},     // the coin
      {"/locals/3", true},     // the doll
      {"/objects/Machine~1Left/components/SpriteRenderer/enabled", false},
      {"/objects/Machine~1Up/components/SpriteRenderer/enabled", false},
      {"/objects/Machine~1Right/components/SpriteRenderer/enabled", false}},
     {"The booth hands over six reward tickets.", "The doll for three tickets.", "The toy for two tickets.",
      "A coin for one ticket."}, {}},
    {"Bridge", "Bridge", "minigames/bridge.input", "10",
     {{"/locals/1", 0},
      {"/objects/Boat/position", {1.0, -2.0, 0.0}},  // drifted for the seven seconds it was let
      {"/objects/Water~1Reed1/position/0", 4.033},  // past the left edge it came back from the right
      {"/objects/Water~1Can/position/1", -3.283}},
     {"Tovelandra stops on the bridge.", "Tovelandra walks on."}, {}},
    {"FunRides", "FunRides", "minigames/fun_rides.input", "10",
     {{"/locals/1", 2},
      {"/objects/Vomit/components/SpriteRenderer/flipX", true},  // facing VOD's way
      {"/objects/Vomit/components/SpriteRenderer/sortingOrder", 5}},  // just in front of him
     {"VOD gets off the ride, green."}, {}},
    {"BrightLight", "BrightLight", "minigames/bright_light.input", "26",
     {{"/locals/1", true},
      {"/objects/White/components/SpriteRenderer/color", {1.0, 1.0, 1.0, 1.0}}},
     {"The light grows brighter.", "It is warm, and very bright.", "Everything turns white.",
      "Tovelandra walks into the light."}, {}},
    {"Vase", "Vase", "minigames/vase.input", "8",
     {{"/locals/2", true},   // the vase is whole ...
      {"/locals/1", false},  // ... and the puzzle closed
      {"/objects/Panel", nullptr},
      {"/globals/88", true},  // the blur was switched off on closing
      {"/objects/Main Camera/components/BlurBackground/blurring", false},
      {"/objects/Main Camera/components/MovieBlurFilter/radius", 0.0}},  // and the room is clear again
     {}, {}},
    {"SoundGarden", "SoundGarden", "minigames/sound_garden.input", "16",
     {{"/gameState", "Normal"},
      {"/objects/Bark", nullptr},  // the bark removed itself three seconds after it began
      {"/objects/Cricket/components/PlayRandomSounds/previousAudioclip", 0}},  // its only clip never played
     {"The garden holds its breath.", "The garden breathes again.", "Woof.", "Same sound found, trying again!"}, {}},
    {"MixerRoom", "MixerRoom", "minigames/mixer_room.input", "16",
     {{"/objects/Tune/components/FadeDownPitch/fade", true},
      {"/objects/Tune/components/FadeDownPitch/val", -0.5 / 60},  // one step past 0: not clamped
      {"/objects/Organ/components/MadnessPitcherMusic/makeStuffHappen", true},
      {"/objects/LoudMix/active", true}},
     {}, {}},
};

// The run's sound, as the runner wrote it (16-bit stereo): for each window
// of `seconds`, the level of the left channel's audible part (the RMS of
// the sample-to-sample differences, so a pitch slid to a standstill, which
// holds a sample value, counts as silence).
std::vector<double> AudibleLevels(const fs::path& wav, double seconds) {
  std::ifstream in(wav, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t data = bytes.find("data");
  if (data == std::string::npos) return {};
  std::vector<int16_t> left;
  for (size_t i = data + 8; i + 3 < bytes.size(); i += 4) {
    int16_t v;
    std::memcpy(&v, bytes.data() + i, 2);
    left.push_back(v);
  }
  const size_t step = size_t(48000 * seconds);
  std::vector<double> levels;
  for (size_t start = 0; start + step <= left.size(); start += step) {
    double sum = 0;
    for (size_t k = start + 1; k < start + step; ++k) sum += double(left[k] - left[k - 1]) * (left[k] - left[k - 1]);
    levels.push_back(std::sqrt(sum / double(step - 1)));
  }
  return levels;
}

class DemoSound : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vq_demo_sound_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::vector<double> Levels(const char* scene, const char* script) {
    const std::string wav = (dir / "out.wav").string();
    const Played p = RunDemo(dir, scene, script, "16", "sound", {"--audio-out", wav});
    EXPECT_EQ(p.rc, 0) << p.error;
    return AudibleLevels(wav, 0.5);  // window k covers k/2 to (k+1)/2 seconds
  }
  fs::path dir;
};

TEST_F(DemoSound, TheGardensGroupsSingUntilThePauseAndFallSilentWhilePaused) {
  const std::vector<double> l = Levels("SoundGarden", "minigames/sound_garden.input");
  ASSERT_EQ(l.size(), 32u);
  EXPECT_GT(*std::max_element(l.begin() + 1, l.begin() + 9), 50.0);  // 0.5 to 4.5 s: birds and the bell
  for (int k = 11; k < 18; ++k) EXPECT_EQ(l[size_t(k)], 0.0) << k / 2.0 << " s";  // paused from 5 to 9 s
  EXPECT_GT(*std::max_element(l.begin() + 18, l.end()), 50.0);  // resumed: birds and the bark
}

TEST_F(DemoSound, TheMixerRoomsSnapshotsAndPitchSlideAreHeard) {
  const std::vector<double> l = Levels("MixerRoom", "minigames/mixer_room.input");
  ASSERT_EQ(l.size(), 32u);
  const double full = l[13];  // 6.5 to 7 s: the hum at the full snapshot
  ASSERT_GT(full, 100.0);
  EXPECT_NEAR(l[7] / full, 0.1, 0.005);  // 3.5 to 4 s: hushed, 20 dB down, after its three-second transition
  EXPECT_GT(l[0], l[2]);                 // going down during the transition ...
  EXPECT_GT(l[2], l[4]);
  EXPECT_NEAR(l[9], l[7], 0.5);          // ... and staying there until the full snapshot is asked for at 5 s
  EXPECT_GT(l[17], full * 1.2);          // 8.5 s: the tune over the hum
  EXPECT_NEAR(l[25] / full, 1.0, 0.02);  // 12.5 s: its pitch slid down to nothing; the hum alone
  EXPECT_GT(l[29], full * 1.05);         // 14.5 s: the organ swings in
}

TEST(DemoSceneSelect, ReachesAMinigameByTappingItsNameAndGo) {
  const fs::path dir = fs::temp_directory_path() / ("vq_demo_select_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const Played p = RunDemo(dir, "_SceneSelect", "minigames/scene_select.input", "8", "select");
  fs::remove_all(dir);
  ASSERT_EQ(p.rc, 0) << p.error;
  EXPECT_EQ(json::parse(p.text)["scene"], "Keypad");
}

TEST(DemoSceneSelect, ListsEveryMinigameScene) {
  std::ifstream file(std::string(VQ_SOURCE_DIR) + "/scenes/demo/scene_select.scene.json");
  const json scene = json::parse(file, nullptr, true, /*ignore_comments=*/true);
  const json& options = scene["objects"][2]["children"][0]["components"][0]["fields"]["options"];
  for (const Minigame& m : kMinigames)
    EXPECT_NE(std::find(options.begin(), options.end(), m.scene), options.end()) << m.scene;
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoMinigame, ::testing::ValuesIn(kMinigames),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
