// The run command end to end: reports, saves and preferences across runs, the
// length, log limits, bad arguments, scripts calling operations, menus worked
// by input, recorded sessions and the data folder.

#include "app/runner.h"
#include "tests/app/runner_fixture.h"
#include <map>
#include <string>
#include <vector>

using namespace runner_testing;

namespace {

// Determinism is checked on the bytes of the report, so anything in it that changed from one run
// to the next, even the order of keys, would fail here.
TEST_F(Runner, SameSeedAndScriptGiveTheSameReport) {
  const std::string a = (dir / "a.json").string(), b = (dir / "b.json").string();
  ASSERT_EQ(RunCli({"run", kDemo, "--input", kDemoInput, "--seed", "3", "--report", a}), 0) << lastError;
  ASSERT_EQ(RunCli({"run", kDemo, "--input", kDemoInput, "--seed", "3", "--report", b}), 0) << lastError;
  EXPECT_EQ(Read(a), Read(b));
  const auto report = nlohmann::json::parse(Read(a));
  for (const char* key : {"frames", "time", "scene", "gameState", "timeScale", "globals", "locals", "log"})
    EXPECT_TRUE(report.contains(key)) << key;
  // The command line gives neither a length nor a frame rate, so this also pins the length such a
  // run gets.
  EXPECT_EQ(report["frames"], 600);
  EXPECT_EQ(report["scene"], "Walkway");
  EXPECT_EQ(report["gameState"], "Normal");
  EXPECT_EQ(report["globals"]["1"], 4);  // four arrivals, by action, key and call
  EXPECT_EQ(report["globals"]["2"], true);
}

TEST_F(Runner, ShowcaseReportsWhatTheLibraryComponentsDid) {
  const std::string out = (dir / "r.json").string();
  const std::string scene = std::string(VQ_SOURCE_DIR) + "/scenes/library/showcase.scene.json";
  ASSERT_EQ(RunCli({"run", scene, "--seconds", "4", "--report", out}), 0) << lastError;
  const auto report = nlohmann::json::parse(Read(out));
  // Objects are looked up by path. Asking for a path that is not in the report yields null, and
  // reading a number or a bool from null throws, so a missing object fails the test.
  std::map<std::string, nlohmann::json> byPath;
  for (const auto& o : report["objects"]) byPath[o["path"]] = o;
  // The crate fell through the pad onto the floor; its shadow followed.
  EXPECT_NEAR(byPath["Crate"]["position"][1].get<double>(), -2.0, 0.05);
  // The shadow keeps 0.3 below the crate. It is compared with the crate's reported position, not
  // with the floor, so the tolerance can be much tighter than the one for the fall.
  EXPECT_NEAR(byPath["Shadow"]["position"][1].get<double>(), byPath["Crate"]["position"][1].get<double>() - 0.3, 1e-4);
  // Crossing the pad started the ghost's fade, down to its floor.
  EXPECT_TRUE(byPath["Ghost"]["components"]["FadeGhost"]["fading"].get<bool>());
  // Element 3 of a colour is its alpha.
  EXPECT_NEAR(byPath["Ghost"]["components"]["SpriteRenderer"]["color"][3].get<double>(), 0.25, 1e-6);
  const double lantern = byPath["Lantern"]["components"]["SpriteRenderer"]["color"][3].get<double>();
  // Only the range is checked for the lantern, not a value at the moment the run ends.
  EXPECT_GE(lantern, 0.2);
  EXPECT_LE(lantern, 1.0);
}

// The same session is played twice and compared, then its result is cross-checked: the hits and
// misses counted from the log must agree with the local variable and with the cabinet's own state.
TEST_F(Runner, DemoPlaysTheChoiceAndAWholeCabinetGame) {
  const std::string game = std::string(VQ_SOURCE_DIR) + "/scenes/demo/game.json";
  const std::string script = std::string(VQ_SOURCE_DIR) + "/scenes/demo/play.input";
  const std::string a = (dir / "a.json").string(), b = (dir / "b.json").string();
  // Each run on a fresh data folder: the script plays a first launch (the language menu shows).
  for (const std::string& out : {a, b})
    ASSERT_EQ(RunCli({"run", game, "--input", script, "--seconds", "28", "--seed", "1", "--report", out, "--data-dir",
                      out + ".data"}),
              0)
        << lastError;
  // The two runs had different data folders, so an equal report also shows that the folder's path
  // does not get into it.
  EXPECT_EQ(Read(a), Read(b));
  const auto report = nlohmann::json::parse(Read(a));
  EXPECT_EQ(report["scene"], "Arcade");
  EXPECT_EQ(report["globals"]["90"], true);  // a choice was made ...
  EXPECT_EQ(report["globals"]["91"], true);  // ... the right-hand one
  int hits = 0, misses = 0;
  bool over = false;
  for (const auto& line : report["log"]) {
    // Each comparison adds 1 when the line matches and 0 when it does not.
    hits += line["text"] == "Hit!";
    misses += line["text"] == "Miss.";
    over = over || line["text"].get<std::string>().rfind("Game over", 0) == 0;
  }
  // The score is compared below, and that means something only once the game has ended.
  EXPECT_TRUE(over);
  EXPECT_GT(hits, 0);
  EXPECT_EQ(report["locals"]["2"], hits - misses);  // the cabinet's result: hits minus misses
  EXPECT_GE(hits, 7) << "a good game: most of the nine foxes hit";
  EXPECT_LE(misses, 1);
  // What was said, the shader floats the choice set, the settings, rotations and animator states.
  ASSERT_FALSE(report["speech"].empty());
  for (const char* key : {"frame", "time", "speaker", "lineID", "language", "text", "skipped"})
    EXPECT_TRUE(report["speech"][0].contains(key)) << key;
  EXPECT_EQ(report["speech"][0]["language"], "English");
  EXPECT_TRUE(report["shaderFloats"].is_object());
  EXPECT_TRUE(report["settings"].contains("allowSpeechSkipping")) << report["settings"].dump();
  bool animated = false;
  for (const auto& o : report["objects"]) {
    EXPECT_EQ(o["rotation"].size(), 3u);
    // The report is const here, so a key must be known to exist before it is indexed. Objects
    // without an animator are passed over.
    if (!o.contains("state") || !o["state"].contains("Animator")) continue;
    animated = true;
    EXPECT_FALSE(o["state"]["Animator"]["layers"][0]["state"].get<std::string>().empty()) << o.dump();
    EXPECT_TRUE(o["state"]["Animator"]["layers"][0].contains("normalizedTime"));
    EXPECT_TRUE(o["state"]["Animator"]["parameters"].is_object());
  }
  // Fails when the report held no animator, in which case the loop above would have checked
  // nothing about one.
  EXPECT_TRUE(animated);
  // The cabinet's run-time state is listed under it.
  bool listed = false;
  for (const auto& o : report["objects"]) {
    if (!o.contains("state") || !o["state"].contains("Whackalogic")) continue;
    listed = true;
    const auto& state = o["state"]["Whackalogic"];
    // The third account of the same score, after the log lines and local 2.
    EXPECT_EQ(state["score"], hits - misses);
    EXPECT_EQ(state["playing"], false);  // the game is over
    for (const char* key : {"foxesShown", "canHit", "hardMode"}) EXPECT_TRUE(state.contains(key)) << key;
  }
  EXPECT_TRUE(listed);
}

// The counterpart of the good game: same scene, seed and options, but a script that misses more
// than it hits. Since the result is hits minus misses, it must be able to fall below zero and not
// stop there.
TEST_F(Runner, DemoHasAPoorGameToo) {
  const std::string game = std::string(VQ_SOURCE_DIR) + "/scenes/demo/game.json";
  const std::string script = std::string(VQ_SOURCE_DIR) + "/scenes/demo/play_poor.input";
  const std::string out = (dir / "r.json").string();
  ASSERT_EQ(RunCli({"run", game, "--input", script, "--seconds", "45", "--seed", "1", "--report", out, "--data-dir",
                    (dir / "data").string()}),
            0)
      << lastError;
  const auto report = nlohmann::json::parse(Read(out));
  EXPECT_EQ(report["scene"], "Arcade");
  EXPECT_LT(report["locals"]["2"].get<int>(), 0) << "more misses than hits";
}

// Four runs of the program, with the data folder as the only thing that can carry state from one
// to the next. The order matters: the third and fourth runs depend on what the second one wrote.
TEST_F(Runner, SavesAndPreferencesSurviveARestart) {
  const std::string game = std::string(VQ_SOURCE_DIR) + "/scenes/demo/game.json";
  const std::string first = std::string(VQ_SOURCE_DIR) + "/scenes/demo/first_launch.input";
  const std::string second = std::string(VQ_SOURCE_DIR) + "/scenes/demo/second_launch.input";
  const std::string data = (dir / "data").string();
  const std::string out = (dir / "r.json").string();
  // Gives the report's objects by path. The map holds copies, so it stays valid after the report
  // passed in is gone.
  auto objects = [](const nlohmann::json& report) {
    std::map<std::string, nlohmann::json> byPath;
    for (const auto& o : report["objects"]) byPath[o["path"]] = o;
    return byPath;
  };
  // First launch: the language menu shows; the script saves into slot 2 and returns to the title.
  ASSERT_EQ(RunCli({"run", game, "--seconds", "0.3", "--data-dir", data, "--report", out}), 0) << lastError;
  EXPECT_TRUE(objects(nlohmann::json::parse(Read(out)))["FirstLaunch/LanguageSelect"]["active"].get<bool>());
  // The short look at the menu used this folder too. Emptying it makes the scripted run below a
  // first launch again.
  fs::remove_all(data);
  ASSERT_EQ(RunCli({"run", game, "--input", first, "--seconds", "10", "--data-dir", data, "--report", out}), 0) << lastError;
  auto report = nlohmann::json::parse(Read(out));
  EXPECT_EQ(report["scene"], "Mainmenu");
  // A slot is two files with the same stem, the save and a picture.
  EXPECT_TRUE(fs::exists(dir / "data" / "saves" / "Vellquarin_2.save"));
  EXPECT_TRUE(fs::exists(dir / "data" / "saves" / "Vellquarin_2.png"));
  // Second launch: no language menu, Continue shows, slot 2 comes back with what was saved.
  ASSERT_EQ(RunCli({"run", game, "--seconds", "0.3", "--data-dir", data, "--report", out}), 0) << lastError;
  // No input this time: the title is looked at 0.3 s in, just as on the first launch, and only the
  // data folder's contents differ.
  auto title = objects(nlohmann::json::parse(Read(out)));
  EXPECT_FALSE(title["FirstLaunch/LanguageSelect"]["active"].get<bool>());
  EXPECT_TRUE(title["Buttons/B_Continue"]["active"].get<bool>());
  ASSERT_EQ(RunCli({"run", game, "--input", second, "--seconds", "4", "--data-dir", data, "--report", out}), 0) << lastError;
  report = nlohmann::json::parse(Read(out));
  EXPECT_EQ(report["scene"], "Meadow");
  // This run loads from disk in a new start of the game, so the text in global 36 can be compared
  // with what was saved before.
  EXPECT_EQ(report["globals"]["36"], "Which way did the fox go?");
}

TEST_F(Runner, FramesAndFpsSetTheLength) {
  const std::string out = (dir / "r.json").string();
  ASSERT_EQ(RunCli({"run", kDemo, "--frames", "25", "--fps", "50", "--report", out}), 0) << lastError;
  const auto report = nlohmann::json::parse(Read(out));
  EXPECT_EQ(report["frames"], 25);
  // 25 frames at 50 a second last half a second.
  EXPECT_NEAR(report["time"].get<double>(), 0.5, 1e-9);
}

// A length in seconds is a length in game time, not a frame count fixed at the start: 2 s at 60
// would be 120 frames, but the change at 0.5 s brings it down to 45 while the time still ends at
// 2.
TEST_F(Runner, ScriptCanChangeTheFrameRateMidRun) {
  const std::string script = Write("fps.input", "0.5 fps 10\n");
  const std::string out = (dir / "r.json").string();
  ASSERT_EQ(RunCli({"run", kDemo, "--input", script, "--seconds", "2", "--report", out}), 0) << lastError;
  const auto report = nlohmann::json::parse(Read(out));
  EXPECT_EQ(report["frames"], 30 + 15);  // half a second at 60, then 1.5 s at 10
  EXPECT_NEAR(report["time"].get<double>(), 2.0, 1e-6);
}

TEST_F(Runner, LongRunsKeepTheFirstAndLastLogLinesAndCountTheRest) {
  // One line a frame from the sine breather.
  const std::string scene = Write("breathe.scene.json", R"({"objects": [{"name": "A", "components": [
      {"type": "SpriteSineBreather", "fields": {"_speed": 1, "_power": [1, 0]}}]}]})");
  const std::string out = (dir / "r.json").string();
  ASSERT_EQ(RunCli({"run", scene, "--frames", "50", "--log-first", "3", "--log-last", "2", "--report", out}), 0)
      << lastError;
  const auto report = nlohmann::json::parse(Read(out));
  // The run logs 51 lines: one at frame 0 and one for each of frames 1 to 50. The first three kept
  // are frames 0, 1 and 2, the last two are 49 and 50, and the 46 between are only counted.
  ASSERT_EQ(report["log"].size(), 5u);
  EXPECT_EQ(report["logDropped"], 51 - 5);  // creation's line, then one a frame
  EXPECT_EQ(report["log"][2]["frame"], 2);
  EXPECT_EQ(report["log"][3]["frame"], 49);
  EXPECT_EQ(report["log"][4]["frame"], 50);

  // The same run without limits: nothing is dropped, so the count must be absent and not zero.
  ASSERT_EQ(RunCli({"run", scene, "--frames", "50", "--report", out}), 0) << lastError;
  EXPECT_FALSE(nlohmann::json::parse(Read(out)).contains("logDropped"));  // under the default bound
}

// Exit status 2 stands for a command line or file that was refused. Each case also names a piece
// of the message, so that a refusal for some other reason does not pass.
TEST_F(Runner, RefusesBadArgumentsAndFilesWithExitTwo) {
  // Each of these files is wrong in one way only, which lets the expected message point at the
  // exact place: a field path for the unknown field, a line and column for the others.
  const std::string unknownField =
      Write("unknown.scene.json", R"({"objects": [{"name": "A", "components": [{"type": "IntID", "fields": {"_idd": 1}}]}]})");
  const std::string malformed = Write("malformed.scene.json", R"({"objects": [)");
  const std::string badScript = Write("bad.input", "0.5 action InteractionA\nsoon jump\n");
  // The number starts at column 41 of the only line, after 40 characters, and is too large for a
  // double. The expected message gives that position.
  const std::string huge = Write("huge.scene.json", R"({"objects": [{"name": "A", "position": [1e400, 0]}]})");
  // Opening a FIFO to read waits for a writer, and none comes here. The run has to look at the
  // kind of file first, or this test would hang.
  const std::string fifo = (dir / "pipe.json").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    std::string expected;  // in standard error
  };
  // Several cases sit at a limit. 86400 s at 10000 frames a second is 864000000 frames, far over
  // the maximum although each option is in range by itself. The seed 18446744073709551616 is 2 to
  // the power 64, one more than 64 bits hold. An empty expected text matches whatever was printed,
  // so for "launch" only the exit status counts.
  const std::vector<Case> cases = {
      {{"run"}, "TARGET"},
      {{"run", kDemo, "--fps", "0"}, "--fps must be from 1 to 10000"},
      {{"run", kDemo, "--fps", "1e-15"}, "--fps must be from 1 to 10000"},  // would hang the physics catch-up
      {{"run", kDemo, "--seconds", "86400", "--fps", "10000"}, "more than the 10000000 frames"},
      {{"run", kDemo, "--seed", "-1"}, "--seed \"-1\": expected a whole number from 0 to 18446744073709551615"},
      {{"run", kDemo, "--seed", "18446744073709551616"}, "--seed"},
      {{"run", kDemo, "--seed", "12345678901234567890123"}, "--seed"},
      {{"run", kDemo, "--data-dir", kDemo}, "is a regular file, not a folder"},
      {{"run", kDemo, "--report", dir.string()}, "is a directory, not a file"},
      {{"run", kDemo, "--input", dir.string()}, "is a directory, not a file"},  // was an empty script
      {{"run", kDemo, "--input", "/dev/zero"}, "/dev/zero: is a device, not a file"},  // was an endless read
      {{"run", fifo}, "is a FIFO (named pipe), not a file"},
      {{"check", dir.string()}, "game.json: no such file"},
      {{"frobnicate", kDemo}, "unknown command 'frobnicate'"},
      {{"run", kDemo, "--log-last", "-1"}, "--log-last"},
      {{"run", kDemo, "--log-first", "10000001"}, "--log-first"},
      {{"run", kDemo, "--seconds", "1", "--frames", "3"}, "excludes"},
      {{"run", kDemo, "--frames", "many"}, "frames"},
      {{"run", (dir / "nothing.json").string()}, "nothing.json: no such file"},
      {{"run", unknownField}, "unknown.scene.json: /objects/0/components/0/fields/_idd"},
      {{"run", malformed}, "malformed.scene.json: 1:"},
      {{"check", malformed}, "malformed JSON"},
      {{"check", huge}, "huge.scene.json: 1:41: malformed JSON: number overflow parsing '1e400'"},
      {{"run", kDemo, "--input", badScript}, "bad.input: 2:1: bad TIME"},
      {{"run", kDemo, "--input", (dir / "none.input").string()}, "none.input"},
      {{"launch", kDemo}, ""},
      {{"run", kDemo, "--scene", "Nowhere"}, "--scene: the game has no scene 'Nowhere'"},
      {{"run", kDemo, "--clock", "2026-13-01T10:00:00"}, "--clock: '2026-13-01T10:00:00' is not a date and time"},
      {{"run", kDemo, "--clock", "tomorrow"}, "--clock: 'tomorrow'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunCli(c.args), 2) << c.args.front() << " " << (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_NE(lastError.find(c.expected), std::string::npos) << lastError;
  }
}

// A broken preferences file must not stop the game, and must not be lost either: the run starts,
// and the old file is found under another name.
TEST_F(Runner, PreferencesThatCannotBeReadAreKeptAsideAndTheRunStarts) {
  const fs::path data = dir / "data";
  fs::create_directories(data);
  // Well-formed apart from the number, which overflows a double, so reading the file fails as a
  // whole.
  const std::string bad = R"({"version": 1, "values": {"volume": {"type": "float", "value": 1e400}}})";
  Write("data/preferences.json", bad);
  ASSERT_EQ(RunCli({"run", kDemo, "--frames", "2", "--data-dir", data.string(), "--report", "-"}), 0) << lastError;
  // Byte for byte what was there, so a person can still recover values from it.
  EXPECT_EQ(Read(data / "preferences.json.corrupt-1"), bad);
}

TEST_F(Runner, CheckAcceptsTheDemo) {
  EXPECT_EQ(RunCli({"check", kDemo}), 0) << lastError;
  // A folder stands for its game.json.
  EXPECT_EQ(RunCli({"check", std::string(VQ_SOURCE_DIR) + "/scenes/demo"}), 0) << lastError;
  // The kept output is that of the last RunCli alone, so it has to be read before the next call
  // replaces it.
  EXPECT_NE(lastOutput.find("scenes/demo/game.json: ok"), std::string::npos) << lastOutput;
  EXPECT_EQ(RunCli({"--version"}), 0);
  EXPECT_EQ(lastOutput, std::string(app::kVersion) + "\n");
  EXPECT_EQ(RunCli({"run", "--help"}), 0);
  EXPECT_EQ(RunCli({"check", "--help"}), 0);
}

// Two rules about where output goes: a device given as the report file stays a device, and
// standard output carries nothing but the report when the report is sent there.
TEST_F(Runner, ReportGoesToDevicesDirectlyAndTheSummaryStepsAsideForJson) {
  // A device is written, never replaced (the old atomic write tried to rename over /dev/null).
  ASSERT_EQ(RunCli({"run", kDemo, "--frames", "3", "--report", "/dev/null"}), 0) << lastError;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // With the report on standard output, the summary goes to standard error.
  ASSERT_EQ(RunCli({"run", kDemo, "--frames", "3", "--report", "-", "--summary"}), 0) << lastError;
  // One stray line of summary in this stream would make it invalid JSON. accept only tests the
  // syntax and does not throw.
  EXPECT_TRUE(nlohmann::json::accept(lastOutput)) << lastOutput;
  EXPECT_NE(lastError.find("Ran 3 frames"), std::string::npos) << lastError;
}

TEST_F(Runner, StrictRunsFailOnErrorLinesAfterWritingTheReport) {
  // No object has this name, so the call logs one error line. By itself that does not end the run.
  const std::string script = Write("err.input", "0 call Nobody Foo.Bar\n");
  const std::string out = (dir / "r.json").string();
  ASSERT_EQ(RunCli({"run", kDemo, "--frames", "3", "--report", out}), 0) << lastError;
  // Status 1 is for a run that took place and logged errors, as against 2 for one that was
  // refused.
  EXPECT_EQ(RunCli({"run", kDemo, "--frames", "3", "--input", script, "--strict", "--report", out}), 1);
  EXPECT_NE(lastError.find("the run logged 1 error line(s)"), std::string::npos) << lastError;
  EXPECT_TRUE(fs::exists(out));
  EXPECT_EQ(RunCli({"run", kDemo, "--frames", "3", "--strict"}), 0) << lastError;  // a clean run passes
}

// One call that works and two that fail in different ways, all in one run: an operation the
// component does not have, and an argument of the wrong type. Both failures become error lines in
// the log and the run goes on.
TEST_F(Runner, ScriptsCallOperationsWithJsonArguments) {
  // Kinematic and without gravity, so the body is still where MovePosition put it when the run
  // ends.
  const std::string scene = Write("body.scene.json", R"({"objects": [{"name": "Body", "components": [
      {"type": "Rigidbody2D", "fields": {"bodyType": "Kinematic", "gravityScale": 0}}]}]})");
  // The arguments are JSON, and a "#" after them starts a comment. [2, 3] is taken as one vector,
  // while [1] stays an array and is refused where a number is wanted.
  const std::string script = Write("move.input",
                                   "0 call Body Rigidbody2D.MovePosition [2, 3]   # a Vector2\n"
                                   "0.5 call Body Rigidbody2D.Spin 1\n"
                                   "0.5 call Body Rigidbody2D.AddTorque [1]\n");
  const std::string out = (dir / "r.json").string();
  // Status 0 despite the two errors, because --strict is not given.
  ASSERT_EQ(RunCli({"run", scene, "--frames", "60", "--input", script, "--report", out}), 0) << lastError;
  const auto report = nlohmann::json::parse(Read(out));
  EXPECT_NEAR(report["objects"][0]["position"][0].get<double>(), 2.0, 1e-5);
  EXPECT_NEAR(report["objects"][0]["position"][1].get<double>(), 3.0, 1e-5);
  std::vector<std::string> errors;
  for (const auto& l : report["log"])
    if (l["level"] == "error") errors.push_back(l["text"]);
  // Exactly two also shows that the MovePosition call logged no error. It is an assertion because
  // both elements are read below.
  ASSERT_EQ(errors.size(), 2u);
  // A missing operation is called one, with the object and the component it was looked for on.
  EXPECT_NE(errors[0].find("(object 'Body', component 'Rigidbody2D', operation 'Spin'): Rigidbody2D has no operation 'Spin'"),
            std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("operation 'AddTorque'"), std::string::npos) << errors[1];
  EXPECT_NE(errors[1].find("expected a number, got an array"), std::string::npos) << errors[1];
  EXPECT_EQ(report["errorLines"], 2);
}

TEST_F(Runner, SliderFillAndLightColourAreBindableByName) {
  // The fill image is given as a path from the root, "Bar/Fill", and names the child declared
  // right after it.
  const std::string scene = Write("bind.scene.json", R"({"objects": [
      {"name": "Bar", "components": [{"type": "Slider_Bar", "fields": {"_fillImage": "Bar/Fill"}}],
       "children": [{"name": "Fill", "components": [{"type": "Image"}]}]},
      {"name": "Light", "components": [{"type": "SpriteRenderer"}, {"type": "Whackafox_Light"}]}]})");
  const std::string script = Write("bind.input",
                                   "0.1 call Bar Slider_Bar.SetFillAmount 0.7\n"
                                   "0.1 call Light Whackafox_Light.SetColor Red\n");
  const std::string out = (dir / "r.json").string();
  // 12 frames at 60 a second are 0.2 s, enough for the calls at 0.1 s to have taken effect.
  ASSERT_EQ(RunCli({"run", scene, "--frames", "12", "--input", script, "--report", out}), 0) << lastError;
  const auto report = nlohmann::json::parse(Read(out));
  // The error count is present even when it is zero. A component or operation whose name did not
  // resolve would raise it.
  EXPECT_EQ(report["errorLines"], 0) << report["log"].dump();
  std::map<std::string, nlohmann::json> byPath;
  for (const auto& o : report["objects"]) byPath[o["path"]] = o;
  EXPECT_NEAR(byPath["Bar"]["state"]["Slider_Bar"]["fillAmount"].get<double>(), 0.7, 1e-6);
  EXPECT_EQ(byPath["Light"]["state"]["Whackafox_Light"]["color"], "Red");
}

// Presses are made visible through the images: a button's listener sets the fill of its own image
// to 0.5, so the report shows afterwards which buttons were pressed, by whatever device.
TEST_F(Runner, MenusAnswerClicksKeysAndTheInterfaceAxes) {
  // Three buttons side by side on a screen canvas; each press sets its own image's fill.
  auto button = [](const char* name, int x) {
    // Doubled braces come out as single ones, as the text is a format string; {0} is the button's
    // name, used again in the listener's object path, and {1} its horizontal position.
    return fmt::format(R"({{"name": "{0}", "position": [{1}, 0], "components": [
        {{"type": "RectTransform", "fields": {{"sizeDelta": [200, 100]}}}}, {{"type": "Image"}},
        {{"type": "Button", "fields": {{"onClick": [
          {{"object": "UI/{0}", "component": "Image", "operation": "SetFillAmount", "args": [0.5]}}]}}}}]}})",
                       name, x);
  };
  // The children are joined from the pieces above, so the raw string stops in the middle of the
  // array and the last piece closes it.
  const std::string scene = Write("menu.scene.json", R"({"objects": [
      {"name": "Events", "components": [{"type": "EventSystem", "fields": {"onCancel": [
        {"object": "Back", "component": "Image", "operation": "SetFillAmount", "args": [0.5]}]}}]},
      {"name": "Back", "components": [{"type": "Image"}]},
      {"name": "UI", "components": [{"type": "Canvas"}], "children": [)" +
                                                      button("Left", -300) + "," + button("Middle", 0) + "," +
                                                      button("Right", 300) + "]}]}");
  struct Case {
    std::string script;
    // Given in reading order; both sides are sorted before they are compared, so the order of
    // presses is not checked.
    std::vector<std::string> pressed;  // images at 0.5 afterwards
    std::string selected;
  };
  // With the canvas centre at 960, 540 the buttons are centred at x 660, 960 and 1260. Each is 200
  // by 100, so Left covers x 560 to 760 and y 490 to 590. In the fourth case the click both
  // presses and selects Right, the axis moves the selection left to Middle, and the gamepad
  // presses that.
  const std::vector<Case> cases = {
      // A click (down and up over the button) presses it and selects it; one beside all buttons nothing.
      {"0.1 mouse-move 660 540\n0.1 mouse 0 0.05\n0.3 mouse-move 960 800\n0.3 mouse 0 0.05\n", {"Left"}, "UI/Left"},
      // A tap that ends on a button.
      {"0.1 touch Began 1260 560\n0.2 touch Ended 1260 560\n", {"Right"}, "UI/Right"},
      // The axis selects (the first button, then the next to the right); Return presses the selection.
      {"0.1 engine-axis UIHorizontal 1 0.1\n0.3 engine-axis UIHorizontal 1 0.1\n0.5 key Return 0.05\n", {"Middle"},
       "UI/Middle"},
      {"0.1 mouse-move 1260 540\n0.1 mouse 0 0.05\n0.3 engine-axis UIHorizontal -1 0.1\n0.5 gamepad A 0.05\n",
       {"Right", "Middle"}, "UI/Middle"},
      // "UICancel" raises the event system's listeners.
      {"0.1 key Escape 0.05\n", {"Back"}, ""},
  };
  const std::string out = (dir / "r.json").string();
  for (const Case& c : cases) {
    // A new run for each script, so no fill or selection is left over from the case before.
    ASSERT_EQ(RunCli({"run", scene, "--seconds", "1", "--input", Write("in.input", c.script), "--report", out}), 0)
        << lastError;
    const auto report = nlohmann::json::parse(Read(out));
    std::vector<std::string> pressed;
    std::string selected;
    for (const auto& o : report["objects"]) {
      // 0.5 is exact in binary, so comparing with == is sound here.
      if (o["components"].contains("Image") && o["components"]["Image"]["fillAmount"] == 0.5) {
        const std::string path = o["path"];
        // Keeps the last part of the path: "UI/Left" becomes "Left". For "Back" rfind finds
        // nothing and returns npos, which plus one wraps to 0, so the whole name is kept.
        pressed.push_back(path.substr(path.rfind('/') + 1));
      }
      // With nothing selected the value is not a string and `selected` stays empty, which is what
      // the cancel case expects.
      if (o["path"] == "Events" && o["state"]["EventSystem"]["selected"].is_string())
        selected = o["state"]["EventSystem"]["selected"];
    }
    std::sort(pressed.begin(), pressed.end());
    std::vector<std::string> expected = c.pressed;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pressed, expected) << c.script;
    EXPECT_EQ(selected, c.selected) << c.script;
  }
}

// A game's name becomes a single folder name, so it must not climb out of its parent. Separators
// turn into underscores and leading dots go: "../../etc" gives "_.._etc". A name with nothing
// left, such as "..", falls back to "game". Bytes outside ASCII are replaced one by one, so the
// two bytes of an accented letter give two underscores.
TEST(DataFolder, EachGameHasItsOwnAndItsNameStaysInsideIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"Vellquarin Demo", "Vellquarin Demo"}, {"../../etc", "_.._etc"}, {"a/b\\c", "a_b_c"},
      {".hidden", "hidden"},                  {"", "game"},             {"..", "game"},
      {"caf\xc3\xa9", "caf__"},
  };
  for (const auto& [name, folder] : cases) EXPECT_EQ(app::DataFolderName(name), folder) << name;
  ::setenv("XDG_DATA_HOME", "/data", 1);
  // This test does not use the fixture, so it sets the variable itself. The path is only computed
  // and compared; the test puts nothing into it.
  EXPECT_EQ(app::DefaultDataDir("Demo"), fs::path("/data/vellquarin/Demo"));
  EXPECT_NE(app::DefaultDataDir("Demo"), app::DefaultDataDir("Walkway"));
  ::unsetenv("XDG_DATA_HOME");
}

// Lines starting with "#@" carry a recorded session's settings. Each can be overridden separately
// from the command line, and what is not overridden still applies.
TEST_F(Runner, ARecordedSessionGivesTheRunItsFrameRateAndLengthUnlessTheCommandLineDoes) {
  const std::string script = Write("session.input", "#@ seed 9\n#@ fps 30\n#@ frames 45\n0.5 action InteractionA\n");
  struct Case {
    std::vector<std::string> options;
    int frames;
    double time;
  };
  // The script says 45 frames at 30 a second, which is 1.5 s. Changing only the rate keeps the
  // frames: 45 at 60 is 0.75 s. Changing only the length keeps the rate: 12 frames at 30 are 0.4
  // s, and 1 s is 30 frames.
  const std::vector<Case> cases = {
      {{}, 45, 1.5},
      {{"--fps", "60"}, 45, 0.75},
      {{"--frames", "12"}, 12, 0.4},
      {{"--seconds", "1"}, 30, 1.0},
  };
  for (const Case& c : cases) {
    const std::string out = (dir / "r.json").string();
    std::vector<std::string> args = {"run", kDemo, "--input", script, "--report", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(RunCli(args), 0) << lastError;
    const auto report = nlohmann::json::parse(Read(out));
    // The options are printed on failure because the loop uses one script and one report name for
    // all cases.
    EXPECT_EQ(report["frames"], c.frames) << testing::PrintToString(c.options);
    EXPECT_NEAR(report["time"].get<double>(), c.time, 1e-9) << testing::PrintToString(c.options);
  }
}

TEST_F(Runner, TheDemosLanguageMenuIsWorkedWithTheMouseAndTouches) {
  // The language menu's arrows where the renderer draws them (canvas centre
  // at 960, 540): Next at (1220, 500), Previous at (700, 500).
  struct Case {
    std::string script;
    std::string language;
  };
  // English is shown at the start, so one click on Next gives Deutsch and two give Français, while
  // Previous gives Brazilian Portuguese. In the last case the button goes down on Next at 0.6 s
  // and is held for 0.2 s, but the pointer has moved to Previous by 0.7 s. Press and release are
  // then over different arrows, and neither may count as clicked.
  const std::vector<Case> cases = {
      {"", "English"},
      {"0.5 mouse-move 1220 500\n0.6 mouse 0\n", "Deutsch"},
      {"0.5 mouse-move 1220 500\n0.6 mouse 0\n0.7 mouse 0\n", "Français"},
      {"0.5 touch Began 700 500\n0.6 touch Ended 700 500\n", "Brazilian Portuguese"},
      {"0.5 mouse-move 1220 500\n0.6 mouse 0 0.2\n0.7 mouse-move 700 500\n", "English"},  // slid off: no click
  };
  const std::string demo = std::string(VQ_SOURCE_DIR) + "/scenes/demo/game.json";
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string script = Write("clicks.input", cases[i].script + "\n");
    // Each case has its own data folder, because the menu shows only on a first launch.
    const std::string out = (dir / "r.json").string(), data = (dir / ("data" + std::to_string(i))).string();
    ASSERT_EQ(RunCli({"run", demo, "--input", script, "--seconds", "1.5", "--report", out, "--data-dir", data}), 0)
        << lastError;
    const nlohmann::json report = nlohmann::json::parse(Read(out));
    // Stays empty if the label is not in the report. No case expects an empty text, so that fails
    // too.
    std::string shown;
    for (const auto& o : report["objects"])
      if (o["path"] == "FirstLaunch/LanguageSelect/Language/Value") shown = o["components"]["TextLabel"]["text"];
    EXPECT_EQ(shown, cases[i].language) << cases[i].script;
  }
}

}  // namespace
