// The framework's player controls, characters and paths, hotspots and sounds.

#include <cmath>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/audio/audio.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/framework/action.h"
#include "platform/framework/characters.h"
#include "platform/framework/game_state.h"
#include "platform/framework/hotspots.h"
#include "platform/framework/options.h"
#include "platform/framework/player_input.h"
#include "platform/framework/sounds.h"
#include "tests/support/temp_game.h"

namespace {

using engine::Vector3;
using framework::Character;
using framework::PlayerControls;
using testing_support::TempGame;

constexpr float kDt = 1.f / 60.f;

// Counts its runs: the use interaction of a hotspot in these tests.
class CountingAction : public framework::Action {
 public:
  float Run() override {
    ++runs;
    return 0.f;
  }
  static inline int runs = 0;
};
VQ_ELEMENT(CountingAction) {}

const char* kPlayerScene = R"({
  "scene": "Walk",
  "assets": [
    {"type": "AudioClip", "name": "Step", "fields": {"length": 0.5}},
    {"type": "AudioClip", "name": "RunStep", "fields": {"length": 0.5}},
    {"type": "AnimatorController", "name": "Body", "fields": {
      "parameters": [{"name": "MoveSpeed", "type": "Float", "default": 0}],
      "layers": [{"name": "Base", "defaultState": "Idle", "states": [{"name": "Idle", "length": 1, "loop": true}]}]}}
  ],
  "objects": [
    {"name": "TOVELANDRA", "components": [
      {"type": "AudioSource"},
      {"type": "Character", "fields": {"walkSpeed": 2, "runSpeed": 4, "runThreshold": 2,
                                       "walkSound": "Step", "runSound": "RunStep"}}],
     "children": [{"name": "VOD", "components": [{"type": "Animator", "fields": {"controller": "Body"}}]}]},
    {"name": "Bystander", "position": [5, 0, 0], "components": [{"type": "Character"}]}
  ]
})";

class FrameworkControls : public ::testing::Test {
 protected:
  void SetUp() override {
    CountingAction::runs = 0;
    game.Start(game.Write("walk.scene.json", kPlayerScene));
    controls().axisValue = [this](std::string_view axis) {
      const auto it = axes.find(std::string(axis));
      return it == axes.end() ? 0.f : it->second;
    };
  }
  PlayerControls& controls() { return PlayerControls::Current(); }
  Character& player() { return *Character::Player(); }
  Vector3 position() { return player().transform().position(); }
  engine::Engine& engine() { return game.runtime->engine(); }

  TempGame game;
  std::map<std::string, float> axes;
};

TEST_F(FrameworkControls, DefaultHooksReadTheEnginesOwnInput) {
  PlayerControls& c = controls();
  c.ResetHooks();
  game.runtime->input().Engine().DriveButton("InteractionA", true);
  game.runtime->input().Engine().DriveAxis("Horizontal", 1.f);
  game.Step();
  EXPECT_TRUE(c.ButtonWentDown("InteractionA"));
  EXPECT_TRUE(c.ButtonHeld("InteractionA"));
  EXPECT_FALSE(c.ButtonWentUp("InteractionA"));
  EXPECT_GT(c.AxisValue("Horizontal"), 0.f);
  // Player 0's path is separate: it does not reach the default hooks.
  game.runtime->input().GetPlayer(0).DriveAction("Menu", true);
  game.Step();
  EXPECT_FALSE(c.ButtonWentDown("Menu"));
}

TEST_F(FrameworkControls, ReplacedHooksAreWhatThePlayerIsMovedBy) {
  int reads = 0;
  controls().axisValue = [&](std::string_view axis) {
    ++reads;
    return axis == "Horizontal" ? -0.5f : 0.f;
  };
  game.Step();
  EXPECT_GT(reads, 0);
  EXPECT_NEAR(position().x, -0.5f * 2.f * kDt, 1e-6f);
  controls().axisValue = nullptr;  // an empty hook reads 0
  game.Step();
  EXPECT_EQ(player().moveSpeed(), 0.f);
}

struct LockCase {
  const char* name;
  float h, v;
  bool left, right, up, down, frozen;
  int dx, dy;  // expected direction of the step
};

class FrameworkControlsLocks : public FrameworkControls, public ::testing::WithParamInterface<LockCase> {};

TEST_P(FrameworkControlsLocks, HoldBackTheirDirectionOnly) {
  const LockCase& c = GetParam();
  axes = {{"Horizontal", c.h}, {"Vertical", c.v}};
  PlayerControls& k = controls();
  k.leftLocked = c.left;
  k.rightLocked = c.right;
  k.upLocked = c.up;
  k.downLocked = c.down;
  k.frozen = c.frozen;
  game.Step();
  const Vector3 p = position();
  auto sign = [](float x) { return std::abs(x) < 1e-7f ? 0 : (x > 0 ? 1 : -1); };
  EXPECT_EQ(sign(p.x), c.dx);
  EXPECT_EQ(sign(p.y), c.dy);
  EXPECT_EQ(player().isMoving(), c.dx != 0 || c.dy != 0);
}

INSTANTIATE_TEST_SUITE_P(
    Framework, FrameworkControlsLocks,
    ::testing::Values(LockCase{"Free", 1, 1, false, false, false, false, false, 1, 1},
                      LockCase{"LeftLockedMovingLeft", -1, 0, true, false, false, false, false, 0, 0},
                      LockCase{"LeftLockedMovingRight", 1, 0, true, false, false, false, false, 1, 0},
                      LockCase{"RightLockedMovingRight", 1, 0, false, true, false, false, false, 0, 0},
                      LockCase{"LeftAndRightLockedStillGoesUp", -1, 1, true, true, false, false, false, 0, 1},
                      LockCase{"UpLocked", 0, 1, false, false, true, false, false, 0, 0},
                      LockCase{"DownLockedMovingUp", 0, 1, false, false, false, true, false, 0, 1},
                      LockCase{"DownLocked", 1, -1, false, false, false, true, false, 1, 0},
                      LockCase{"Frozen", 1, 1, false, false, false, false, true, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameworkControls, FrozenAlsoHoldsBackInteractionPresses) {
  controls().buttonWentDown = [](std::string_view) { return true; };
  EXPECT_TRUE(controls().InteractionWentDown("InteractionA"));
  controls().frozen = true;
  EXPECT_FALSE(controls().InteractionWentDown("InteractionA"));
}

struct SpeedCase {
  const char* name;
  float h;
  float runThreshold;
  bool runHeld;
  float walkSpeedScale;
  float moveSpeed;  // expected
  bool running;
};

class FrameworkControlsSpeed : public FrameworkControls, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(FrameworkControlsSpeed, MoveSpeedIsSpeedOverWalkSpeed) {
  const SpeedCase& c = GetParam();
  axes = {{"Horizontal", c.h}};
  Character& p = player();
  p.runThreshold = c.runThreshold;
  p.runAction = "Run";
  p.walkSpeedScale = c.walkSpeedScale;
  controls().buttonHeld = [&](std::string_view a) { return c.runHeld && a == "Run"; };
  game.Step();
  EXPECT_NEAR(p.moveSpeed(), c.moveSpeed, 1e-5f);
  EXPECT_EQ(p.isRunning(), c.running);
  EXPECT_NEAR(position().x, c.moveSpeed * p.walkSpeed * kDt, 1e-6f);
  // The body's animator gets the same number.
  auto* vod = engine().Find("TOVELANDRA/VOD")->GetComponent<engine::Animator>();
  EXPECT_NEAR(vod->GetFloat("MoveSpeed"), c.moveSpeed, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Framework, FrameworkControlsSpeed,
    ::testing::Values(SpeedCase{"Standing", 0, 2, false, 1, 0, false},
                      SpeedCase{"HalfWalk", 0.5f, 2, false, 1, 0.5f, false},
                      SpeedCase{"FullWalk", 1, 2, false, 1, 1, false},
                      SpeedCase{"RunAtThreshold", 1, 1, false, 1, 2, true},
                      SpeedCase{"RunAboveThreshold", 0.95f, 0.9f, false, 1, 2, true},
                      SpeedCase{"RunHeld", 0.3f, 2, true, 1, 2, true},
                      SpeedCase{"ScaledWalk", 1, 2, false, 0.5f, 0.5f, false},
                      SpeedCase{"ScaleZeroStands", 1, 2, false, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameworkControls, NoInputMovementDuringACutsceneOrThePause) {
  axes = {{"Horizontal", 1.f}};
  framework::StateHandler& state = framework::StateHandler::Current();
  state.BeginBlocking();
  game.Step();
  EXPECT_EQ(position().x, 0.f);
  EXPECT_EQ(player().moveSpeed(), 0.f);
  state.EndBlocking();
  state.Pause();
  game.Step();
  EXPECT_EQ(player().moveSpeed(), 0.f);
  state.Unpause();
  game.Step();
  EXPECT_GT(position().x, 0.f);
}

TEST_F(FrameworkControls, OnlyThePlayerCharacterTakesInput) {
  axes = {{"Horizontal", 1.f}};
  game.Step(3);
  Character* bystander = engine().Find("Bystander")->GetComponent<Character>();
  EXPECT_FALSE(bystander->IsPlayer());
  EXPECT_EQ(bystander->transform().position().x, 5.f);
  EXPECT_EQ(bystander->moveSpeed(), 0.f);
}

TEST_F(FrameworkControls, FacesTheWayItMoves) {
  Character& p = player();
  EXPECT_EQ(p.lookDirection(), Vector3(0, 0, 1));  // the authored (identity) rotation
  EXPECT_EQ(p.transform().rotation().y, 0.f);
  axes = {{"Horizontal", -1.f}};
  game.Step();
  EXPECT_EQ(p.lookDirection(), Vector3(-1, 0, 0));
  EXPECT_LT(p.transform().rotation().y, 0.f);
  axes = {{"Horizontal", 0.f}, {"Vertical", 1.f}};
  game.Step();
  EXPECT_EQ(p.lookDirection(), Vector3(-1, 0, 0));  // straight up keeps the facing
  axes = {{"Horizontal", 1.f}};
  game.Step();
  EXPECT_EQ(p.lookDirection(), Vector3(1, 0, 0));
  EXPECT_GT(p.transform().rotation().y, 0.f);
  axes = {};
  game.Step();
  p.LookLeft();
  EXPECT_LT(p.transform().rotation().y, 0.f);
}

TEST_F(FrameworkControls, WalkAndRunSoundsLoopWhileMoving) {
  Character& p = player();
  auto* source = engine().Find("TOVELANDRA")->GetComponent<engine::AudioSource>();
  axes = {{"Horizontal", 0.5f}};
  game.Step();
  EXPECT_EQ(source->clip.get(), p.walkSound.get());
  EXPECT_TRUE(source->isClipPlaying());
  EXPECT_TRUE(source->loop);
  p.runThreshold = 0.4f;
  game.Step();
  EXPECT_EQ(source->clip.get(), p.runSound.get());
  axes = {};
  game.Step();
  EXPECT_FALSE(source->isPlaying());
  // A slot filled later is what plays next.
  p.walkSound = p.runSound.get();
  p.runThreshold = 2.f;
  axes = {{"Horizontal", 0.5f}};
  game.Step();
  EXPECT_EQ(source->clip.get(), p.runSound.get());
}

// ---------------------------------------------------------------- time scale

TEST_F(FrameworkControls, TimeScaleSetterIgnoresZeroAndBelow) {
  PlayerControls& c = controls();
  for (float bad : {0.f, -1.f, std::nanf("")}) {
    c.SetTimeScale(0.5f);
    c.SetTimeScale(bad);
    EXPECT_EQ(engine().timeScale(), 0.5f) << bad;
  }
  c.SetTimeScale(0.15f);
  EXPECT_FLOAT_EQ(engine().timeScale(), 0.15f);
}

TEST_F(FrameworkControls, TimeScaleSetWhilePausedWaitsForTheUnpause) {
  PlayerControls& c = controls();
  framework::StateHandler& state = framework::StateHandler::Current();
  c.SetTimeScale(0.5f);
  state.Pause();
  ASSERT_EQ(engine().timeScale(), 0.f);  // the pause froze time
  c.SetTimeScale(0.25f);
  c.SetTimeScale(0.f);  // still ignored
  EXPECT_EQ(engine().timeScale(), 0.f);
  EXPECT_EQ(c.pendingTimeScale(), 0.25f);
  state.Unpause();
  EXPECT_EQ(engine().timeScale(), 0.25f);
  EXPECT_FALSE(c.pendingTimeScale().has_value());

  // Nothing set during the pause: the pause gives back what it found.
  state.Pause();
  state.Unpause();
  EXPECT_EQ(engine().timeScale(), 0.25f);
}

// --------------------------------------------------------------------- paths

const char* kPathScene = R"({
  "scene": "Paths",
  "objects": [
    {"name": "Line", "position": [10, 0, 0], "components": [{"type": "Path", "fields": {"nodes": [[0, 0], [1, 0], [1, 1]]}}]},
    {"name": "Ring", "components": [{"type": "Path", "fields": {"nodes": [[0, 0], [1, 0]], "loop": true}}]},
    {"name": "Walker", "position": [10, 0, 0], "components": [{"type": "Character", "fields": {"walkSpeed": 6, "path": "Line"}}]}
  ]
})";

class FrameworkPaths : public ::testing::Test {
 protected:
  void SetUp() override { game.Start(game.Write("paths.scene.json", kPathScene)); }
  Character& walker() { return *game.runtime->engine().Find("Walker")->GetComponent<Character>(); }
  Vector3 at() { return walker().transform().position(); }

  TempGame game;
};

TEST_F(FrameworkPaths, FollowsTheNodesAndStandsAtTheEnd) {
  game.Step(5);  // 6 units/s: 0.1 a frame
  EXPECT_NEAR(at().x, 10.5f, 1e-4f);
  EXPECT_NEAR(walker().moveSpeed(), 1.f, 1e-6f);
  EXPECT_EQ(walker().lookDirection(), Vector3(1, 0, 0));
  game.Step(10);  // round the corner, up toward the last node
  EXPECT_NEAR(at().x, 11.f, 1e-4f);
  EXPECT_NEAR(at().y, 0.5f, 1e-4f);
  game.Step(10);
  EXPECT_NEAR(at().y, 1.f, 1e-4f);
  EXPECT_FALSE(walker().IsFollowingPath());
  EXPECT_EQ(walker().moveSpeed(), 0.f);
}

TEST_F(FrameworkPaths, ANegativeScaleRunsThePathBackwards) {
  game.Step(25);
  ASSERT_FALSE(walker().IsFollowingPath());
  walker().SetWalkSpeedScale(-2.f);
  game.Step(5);  // 0.2 a frame back down toward node 1
  EXPECT_NEAR(at().y, 0.f, 1e-4f);
  EXPECT_NEAR(walker().moveSpeed(), 2.f, 1e-6f);
  EXPECT_TRUE(walker().isRunning());
  game.Step(10);
  EXPECT_NEAR(at().x, 10.f, 1e-4f);
  EXPECT_FALSE(walker().IsFollowingPath());
  EXPECT_EQ(walker().lookDirection(), Vector3(-1, 0, 0));
}

TEST_F(FrameworkPaths, AScaleOfZeroStandsAndTheSamePathKeepsItsProgress) {
  game.Step(3);
  const Vector3 before = at();
  walker().SetWalkSpeedScale(0.f);
  game.Step(3);
  EXPECT_EQ(at(), before);
  EXPECT_EQ(walker().moveSpeed(), 0.f);
  walker().SetWalkSpeedScale(1.f);
  auto* line = game.runtime->engine().Find("Line")->GetComponent<framework::Path>();
  for (int i = 0; i < 3; ++i) {
    walker().MoveAlongPath(line);  // as scenes do every frame
    game.Step();
  }
  EXPECT_NEAR(at().x, 10.6f, 1e-4f);
}

TEST_F(FrameworkPaths, ALoopGoesRoundAndStopMovingStands) {
  auto* ring = game.runtime->engine().Find("Ring")->GetComponent<framework::Path>();
  walker().MoveAlongPath(ring);  // walks to the ring's first node from where it stands
  game.Step(120);
  EXPECT_TRUE(walker().IsFollowingPath());
  EXPECT_GE(at().x, -1e-4f);
  EXPECT_LE(at().x, 1.f + 1e-4f);
  walker().StopMoving();
  const Vector3 stopped = at();
  game.Step(3);
  EXPECT_EQ(at(), stopped);
  EXPECT_FALSE(walker().IsFollowingPath());
}

// ------------------------------------------------------------------ hotspots

TEST(FrameworkHotspots, UseRunsTheInteractionListOrSaysThereIsNone) {
  TempGame game;
  game.Start(game.Write("h.scene.json", R"({
    "scene": "H",
    "objects": [
      {"name": "Use", "components": [{"type": "ActionList", "fields": {"actions": [{"type": "CountingAction"}]}}]},
      {"name": "Vase", "components": [{"type": "Hotspot", "fields": {"hotspotName": "Vase", "useInteraction": "Use"}}]},
      {"name": "Empty", "components": [{"type": "Hotspot"}]}
    ]})"));
  CountingAction::runs = 0;
  engine::Engine& e = game.runtime->engine();
  e.Find("Vase")->GetComponent<framework::Hotspot>()->RunUseInteraction();
  game.Step();
  EXPECT_EQ(CountingAction::runs, 1);
  e.Find("Empty")->GetComponent<framework::Hotspot>()->RunUseInteraction();
  EXPECT_TRUE(engine::Log::Contains("'Empty': Hotspot has no use interaction."));
}

// -------------------------------------------------------------------- sounds

const char* kSoundScenes[] = {R"({
  "scene": "One",
  "assets": [{"type": "AudioClip", "name": "Tune", "fields": {"length": 10}}],
  "objects": [
    {"name": "Music", "components": [{"type": "AudioSource", "fields": {"clip": "Tune"}},
                                      {"type": "Sound", "fields": {"surviveSceneChange": true, "loop": true, "relativeVolume": 0.8,
                                                                 "soundType": "Music"}}]},
    {"name": "Blip", "components": [{"type": "AudioSource", "fields": {"clip": "Tune"}}, {"type": "Sound"}]},
    {"name": "Mute", "components": [{"type": "Sound"}]}
  ]})",
                              R"({"scene": "Two", "objects": []})"};

class FrameworkSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    game.Write("one.scene.json", kSoundScenes[0]);
    game.Write("two.scene.json", kSoundScenes[1]);
    game.Start(game.Write("game.json", R"({"scenes": ["one.scene.json", "two.scene.json"], "startScene": "One"})"));
  }
  framework::Sound& sound(const char* name) {
    return *game.runtime->engine().Find(name)->GetComponent<framework::Sound>();
  }
  TempGame game;
};

TEST_F(FrameworkSounds, PlayStopAndLoop) {
  framework::Sound& blip = sound("Blip");
  blip.Play();
  EXPECT_TRUE(blip.IsPlaying());
  EXPECT_FALSE(blip.source()->loop);
  blip.Stop();
  EXPECT_FALSE(blip.IsPlaying());
  framework::Sound& music = sound("Music");
  music.Play();
  EXPECT_TRUE(music.source()->loop);
  EXPECT_FLOAT_EQ(music.currentVolume(), 0.8f);
  game.Step(700);  // past the clip's length: a loop plays on
  EXPECT_TRUE(music.IsPlaying());
  framework::Options::Current().SetVolume(framework::SoundType::Music, 0.5f);
  game.Step();
  EXPECT_FLOAT_EQ(music.currentVolume(), 0.4f);  // the player's music volume applies
  sound("Mute").Play();
  EXPECT_TRUE(engine::Log::Contains("'Mute': Sound has no AudioSource; nothing plays."));
}

TEST_F(FrameworkSounds, FadesRunOnTheRealClock) {
  framework::Sound& music = sound("Music");
  game.runtime->engine().SetTimeScale(0.f);  // a pause does not hold a fade
  music.FadeIn(1.f);
  EXPECT_TRUE(music.IsPlaying());
  EXPECT_EQ(music.currentVolume(), 0.f);
  game.Step(30);
  EXPECT_NEAR(music.currentVolume(), 0.4f, 1e-3f);
  game.Step(30);
  EXPECT_NEAR(music.currentVolume(), 0.8f, 1e-5f);
  EXPECT_FALSE(music.IsFading());
  music.FadeOut(0.5f);
  EXPECT_TRUE(music.IsFadingOut());
  game.Step(15);
  EXPECT_NEAR(music.currentVolume(), 0.4f, 1e-3f);
  EXPECT_TRUE(music.IsPlaying());
  game.Step(15);
  EXPECT_FALSE(music.IsPlaying());
  // A fade of no time acts at once.
  music.FadeIn(0.f);
  EXPECT_FLOAT_EQ(music.currentVolume(), 0.8f);
  music.FadeOut(0.f);
  EXPECT_FALSE(music.IsPlaying());
}

TEST_F(FrameworkSounds, ASurvivingSoundPlaysOnAcrossScenesWithoutADuplicate) {
  engine::Engine& e = game.runtime->engine();
  sound("Music").Play();
  e.LoadScene("Two");
  game.Step(2);
  ASSERT_EQ(e.ActiveSceneName(), "Two");
  ASSERT_NE(e.Find("Music"), nullptr);
  EXPECT_EQ(e.Find("Blip"), nullptr);
  EXPECT_TRUE(sound("Music").IsPlaying());

  e.LoadScene("One");  // the scene brings its own "Music" again: the playing one stays, alone
  game.Step(2);
  EXPECT_EQ(e.FindComponents<framework::Sound>(true).size(), 3u);
  EXPECT_TRUE(sound("Music").IsPlaying());
}

}  // namespace
