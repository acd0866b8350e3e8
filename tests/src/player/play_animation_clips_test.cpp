// The player's animation driver: running and talking parameters, the attack
// and its conditions, dust clouds after starts and turns, idles, emitters.

#include "src/player/play_animation_clips.h"

#include <gtest/gtest.h>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/log.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/framework/dialogue.h"
#include "platform/framework/game_state.h"
#include "platform/framework/player_input.h"
#include "platform/framework/variables.h"
#include "tests/src/player/player_scene.h"
#include "tests/support/framework_fixture.h"

using engine::Animator;
using game::PlayAnimationClips;
using testing_support::CountNamed;

namespace {

// Sets one of the driver's inputs (a MoveSpeed value, the Sparkle action, a global variable, the
// sprite's flip), steps some frames, then reads back animator flags, states, control locks and
// object counts. Timings are written as frame counts at 60 a second. The four pointers belong to
// the loaded scene, and a reload discards that scene, so a test that wants other fields must call
// LoadWith again before it touches them. SetUp has already loaded five idle clips by then.
class PlayerDriver : public testing_support::FrameworkFixture {
 protected:
  void SetUp() override { LoadWith(R"("_animclip": ["I0", "I1", "I2", "I3", "I4"])"); }

  void LoadWith(const std::string& fields, int attackAvailable = 1) {
    // A non-null vod means SetUp has loaded once already. The old runtime is destroyed before the
    // new one is built, so two never exist side by side.
    if (vod) {  // a fresh run
      runtime.reset();
      runtime = std::make_unique<framework::Runtime>();
    }
    // The order of ParticleEmitters gives the indexes used below: 0 is Glitter, 1 Spare, 2 Dust.
    // `fields` follows a comma in the component's field list, so it must hold at least one field
    // for the JSON to stay well formed.
    const std::string scene = std::string(R"({"scene": "Walk",
      "templates": {"Glitter": {"name": "Glitter"}, "Spare": {"name": "Spare"}, "Dust": {"name": "Dust"}},
      "assets": [)") + testing_support::kVodController + R"(],
      "objects": [
        {"name": "GameEngine", "components": [{"type": "Dialog"}]},
        {"name": "TOVELANDRA", "children": [{"name": "VOD", "components": [
          {"type": "SpriteRenderer"}, {"type": "Animator", "fields": {"controller": "Vod"}},
          {"type": "PlayAnimationClips", "fields": {"ParticleEmitters": ["Glitter", "Spare", "Dust"],
            "EmitterPositionLeft": "TOVELANDRA/VOD/Left", "EmitterPositionRight": "TOVELANDRA/VOD/Right", )" +
                              fields + R"(}}],
          "children": [{"name": "Left"}, {"name": "Right"}]}]}]})";
    ASSERT_EQ(LoadScenes({{"Walk.json", scene}}, testing_support::PlayerGlobals(attackAvailable)),
              std::vector<std::string>{});
    vod = engine().Find("TOVELANDRA/VOD");
    driver = vod->GetComponent<PlayAnimationClips>();
    anim = vod->GetComponent<Animator>();
    sprite = vod->GetComponent<engine::SpriteRenderer>();
  }
  void Speed(float s) { anim->SetFloat("MoveSpeed", s); }
  void Sparkle() {
    // One frame pressed and one released, so that each call counts as a new press. Whatever is
    // checked afterwards is seen two frames after the press began.
    runtime->input().GetPlayer(0).DriveAction("Sparkle", true);
    Step();
    runtime->input().GetPlayer(0).DriveAction("Sparkle", false);
    Step();
  }
  bool Sparkling() const { return anim->GetBool("Sparkling"); }

  engine::SceneObject* vod = nullptr;
  PlayAnimationClips* driver = nullptr;
  Animator* anim = nullptr;
  engine::SpriteRenderer* sprite = nullptr;
};

TEST_F(PlayerDriver, RunningFollowsMoveSpeedAboveOne) {
  struct Case {
    float speed;
    bool moving, running;
  };
  // Both limits are strict: moving starts above 0 and running above 1, so exactly 1 still walks.
  for (const Case c : {Case{0.f, false, false}, Case{0.5f, true, false}, Case{1.f, true, false},
                       Case{1.01f, true, true}, Case{2.f, true, true}}) {
    Speed(c.speed);
    Step();
    EXPECT_EQ(driver->playerMoving, c.moving) << c.speed;
    EXPECT_EQ(driver->playerRunning, c.running) << c.speed;
    EXPECT_EQ(anim->GetBool("Running"), c.running) << c.speed;
  }
  // Outside normal play "Running" is only ever cleared.
  Speed(2.f);
  Step();
  framework::StateHandler::Current().SetGameState(framework::GameState::Cutscene);
  // Cleared by hand while the speed is still 2: a driver that went on writing the flag in a
  // cutscene would set it again in the next step.
  anim->SetBool("Running", false);
  Step();
  EXPECT_FALSE(anim->GetBool("Running"));
}

TEST_F(PlayerDriver, TalkingIsTheExactSpeakerName) {
  testing_support::Say("TOVELANDRA", 1.f);
  Step();
  EXPECT_TRUE(anim->GetBool("Talking"));
  Sparkle();
  EXPECT_FALSE(Sparkling());  // no attack while she speaks
  // The first line lasts 1 s and only three frames have passed, so it is the new speaker,
  // different in case alone, that ends Talking, not the time running out.
  testing_support::Say("tovelandra", 1.f);
  Step();
  EXPECT_FALSE(anim->GetBool("Talking"));
}

TEST_F(PlayerDriver, AttackNeedsStandingStillAndItsVariables) {
  Speed(0.001f);
  Sparkle();
  driver->WannaDoTheSparkle();
  EXPECT_FALSE(Sparkling());
  EXPECT_FALSE(driver->_wannaDoTheSparkle);  // the request needs a speed of 0 or less too
  // Now she could stand still, but a 1 in variable 112 blocks the attack by itself. Variable 109
  // is 1 from the scene's globals throughout this test.
  variables().SetGlobalInt(112, 1);
  Speed(0.f);
  Sparkle();
  EXPECT_FALSE(Sparkling());
  variables().SetGlobalInt(112, 0);
  Sparkle();
  EXPECT_TRUE(Sparkling());
  EXPECT_TRUE(anim->IsCurrentState(0, "s_Glitter"));
  EXPECT_EQ(CountNamed(engine(), "Glitter"), 1);
  EXPECT_TRUE(framework::PlayerControls::Current().leftLocked);
  EXPECT_TRUE(framework::PlayerControls::Current().rightLocked);
  // A second request while it sparkles is ignored, not queued.
  Sparkle();
  driver->WannaDoTheSparkle();
  EXPECT_FALSE(driver->_wannaDoTheSparkle);
  // The s_Glitter state lasts 1.2 s, which is 72 frames, and one more lets the driver notice its
  // end. Had the second request been queued, a new attack would hold the locks here and a second
  // Glitter would be counted.
  Step(int(1.2 * 60) + 1);
  EXPECT_FALSE(Sparkling());
  EXPECT_FALSE(framework::PlayerControls::Current().leftLocked);
  EXPECT_EQ(CountNamed(engine(), "Glitter"), 1);
}

TEST_F(PlayerDriver, RequestWaitsForTheAttackToBecomeAvailable) {
  variables().SetGlobalInt(109, 2);
  // She stands still, so the request is accepted and stays pending while 109 is 2. A request made
  // while moving or sparkling is dropped instead. The frame after 109 becomes 1 uses it up.
  driver->WannaDoTheSparkle();
  Step(3);
  EXPECT_FALSE(Sparkling());
  EXPECT_TRUE(driver->_wannaDoTheSparkle);
  variables().SetGlobalInt(109, 1);
  Step();
  EXPECT_TRUE(Sparkling());
  EXPECT_FALSE(driver->_wannaDoTheSparkle);
}

TEST_F(PlayerDriver, MenuOpenKeepsTheLocksAfterAnAttack) {
  // This global is addressed by position, not by id. The two agree here only because the test
  // globals run from id 0 to 113 without a gap.
  variables().SetGlobalBoolAtPosition(113, true);
  Sparkle();
  Step(80);
  EXPECT_FALSE(Sparkling());
  EXPECT_TRUE(framework::PlayerControls::Current().leftLocked);
}

TEST_F(PlayerDriver, AttackCutShortByDeactivationCanStartAgain) {
  Sparkle();
  ASSERT_TRUE(Sparkling());
  vod->SetActive(false);
  Step();
  vod->SetActive(true);
  // No frame runs between the reactivation and these checks, so flag and locks must already have
  // been released by then, without help from a later update.
  EXPECT_FALSE(Sparkling());
  EXPECT_FALSE(framework::PlayerControls::Current().leftLocked);
  Step();
  Sparkle();
  EXPECT_TRUE(Sparkling());
}

TEST_F(PlayerDriver, DustAfterStartsAndTurnsWhileRunning) {
  // Clouds stay in the scene for the whole test, so this is a running total and each expected
  // value includes the earlier ones.
  auto dust = [&] { return CountNamed(engine(), "Dust"); };
  Speed(2.f);
  // Two frames are 0.033 s and four are 0.067 s, on either side of the 0.05 s delay.
  Step(2);
  EXPECT_EQ(dust(), 0);  // not before 0.05 s
  Step(2);
  EXPECT_EQ(dust(), 1);
  // A stop of 0.05 s does not re-arm: the next start raises nothing.
  Speed(0.f);
  Step(3);
  Speed(2.f);
  Step(6);
  EXPECT_EQ(dust(), 1);
  // Every turn while running raises one, 0.05 s later.
  sprite->flipX = true;
  Step(2);
  EXPECT_EQ(dust(), 1);
  Step(2);
  EXPECT_EQ(dust(), 2);
  sprite->flipX = false;
  Step(4);
  EXPECT_EQ(dust(), 3);
  // A stop of 0.1 s re-arms.
  Speed(0.f);
  // Eight frames are 0.133 s, enough to re-arm, where the three frames of the earlier stop were
  // not.
  Step(8);
  Speed(2.f);
  Step(4);
  EXPECT_EQ(dust(), 4);
  // Running for only 0.03 s raises nothing after a re-arm either.
  Speed(0.f);
  Step(8);
  Speed(2.f);
  Step(2);
  Speed(0.f);
  // Ten idle frames give a cloud left pending by the short run time to appear, so a late one would
  // be caught too.
  Step(10);
  EXPECT_EQ(dust(), 4);
}

TEST_F(PlayerDriver, MirroredDustIsCopiedWithoutTheTurn) {
  sprite->flipX = true;
  Step();
  Speed(2.f);
  Step(4);
  engine::SceneObject* cloud = engine().Find("TOVELANDRA/VOD/Dust");
  ASSERT_NE(cloud, nullptr);
  EXPECT_NEAR(cloud->transform().eulerAngles().y, 0.f, 1e-3f);
  sprite->flipX = false;
  // Index 2 is Dust again, now with the sprite unmirrored. This copy is turned by 180 degrees
  // about y, while the one raised in the mirrored run has no turn.
  driver->InstantiateEmitterToThis(2);
  int turned = 0;
  // The inner abs accepts 180 and -180 alike, since both describe the same half turn.
  for (engine::SceneObject* c : vod->children())
    if (c->name == "Dust") turned += std::abs(std::abs(c->transform().eulerAngles().y) - 180.f) < 1e-2f;
  EXPECT_EQ(turned, 1);
}

TEST_F(PlayerDriver, EmittersOutOfRangeAreRefused) {
  for (int index : {3, -1}) {
    engine::Log::Clear();
    driver->InstantiateEmitter(index);
    driver->InstantiateEmitterToThis(index);
    // Each of the two calls writes its own line, and the log is cleared for every index, hence
    // exactly two.
    EXPECT_EQ(Errors(), (std::vector<std::string>(2, "Tried to instantiate emitter out of range."))) << index;
  }
  sprite->flipX = true;
  driver->InstantiateEmitter(1);
  EXPECT_NE(engine().Find("TOVELANDRA/VOD/Right/Spare"), nullptr);
  // An unmirrored sprite uses the left anchor, so only that one has to go. The count stays at the
  // one Spare made under Right.
  driver->EmitterPositionLeft = nullptr;
  sprite->flipX = false;
  driver->InstantiateEmitter(1);  // no anchor: nothing, silently
  EXPECT_EQ(CountNamed(engine(), "Spare"), 1);
}

TEST_F(PlayerDriver, IdlePlaysOnItsPeriodOnlyWhileStandingInNormalPlay) {
  // The period is 6 s, or 360 frames: 358 frames are just short of it and 361 just past. Each
  // later run of 360 frames therefore crosses exactly one boundary, at 720 and at 1080.
  Step(6 * 60 - 2);
  EXPECT_TRUE(anim->IsCurrentState(0, "Stand"));
  Step(3);
  EXPECT_EQ(anim->CurrentStateName(0).substr(0, 1), "I");
  // Moving at the boundary skips that idle; the period is kept.
  anim->Play("Stand");
  Speed(0.5f);
  Step(6 * 60);
  EXPECT_TRUE(anim->IsCurrentState(0, "Stand"));
  Speed(0.f);
  framework::StateHandler::Current().SetGameState(framework::GameState::Cutscene);
  Step(6 * 60);
  EXPECT_TRUE(anim->IsCurrentState(0, "Stand"));
}

TEST_F(PlayerDriver, IndoorsOnlyTheFirstFourIdles) {
  LoadWith(R"("_animclip": ["I0", "I1", "I2", "I3", "I4"], "playerIndoor": true, "_SecondsToIdle": 1)");
  // The clip is drawn at random, so one round proves little. If I4 came up one time in five, 40
  // rounds would miss it with a chance of 0.8^40, about 1 in 7500.
  for (int i = 0; i < 40; ++i) {
    Step(60);
    EXPECT_FALSE(anim->IsCurrentState(0, "I4"));
    anim->Play("Stand");
  }
}

TEST_F(PlayerDriver, ShortIdleListSkipsTheMissingClip) {
  LoadWith(R"("_animclip": ["I0"], "_SecondsToIdle": 1)");
  int played = 0;
  for (int i = 0; i < 20; ++i) {
    Step(60);
    played += anim->IsCurrentState(0, "I0");
    anim->Play("Stand");
  }
  EXPECT_GT(played, 0);
  EXPECT_FALSE(Errors().empty());
  // Position 0 means the line starts with this text; what follows it is left open.
  EXPECT_EQ(Errors().front().find("'TOVELANDRA/VOD': PlayAnimationClips has no idle clip"), 0u);
}

TEST_F(PlayerDriver, SceneHooks) {
  driver->ChangeOrderInLaya(7);
  EXPECT_EQ(sprite->sortingOrder, 7);
  driver->DanceOnceTriggerTrue();
  EXPECT_TRUE(anim->GetBool("DanceTriggerOnce"));
  // Despite its name this one clears the flag that DanceOnceTriggerTrue set.
  driver->DanceOnceTrigger();
  EXPECT_FALSE(anim->GetBool("DanceTriggerOnce"));
}

}  // namespace
