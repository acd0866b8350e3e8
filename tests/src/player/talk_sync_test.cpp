// Talk and idle sync: talk clips by scene, blinks, idle poses, turning right
// when idle, the talking loop's jump to its end when the player stops speaking.

#include "src/player/talk_sync.h"

#include <gtest/gtest.h>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/log.h"
#include "platform/framework/characters.h"
#include "platform/framework/dialogue.h"
#include "platform/framework/variables.h"
#include "tests/src/player/player_scene.h"
#include "tests/support/framework_fixture.h"

using engine::Animator;
using testing_support::PlayerScene;
using testing_support::Say;

namespace {

// Puts one talk or idle component on the sprite object, or on its parent, lets the player say
// lines of known length, and checks which animator state plays after a given number of frames.
// Load builds the scene under a chosen name, because the talk state depends on that name, and
// fetches the pointers, so it must come first in each test that uses them. Countdowns and
// animation-event calls are often set or made by hand, to reach a moment without playing up to it.
class TalkSyncTest : public testing_support::FrameworkFixture {
 protected:
  void Load(const std::string& vodComponents, const std::string& scene = "Walk",
            const std::string& playerComponents = "") {
    ASSERT_EQ(LoadScenes({{"Walk.json", PlayerScene(vodComponents, "", scene, "{}", playerComponents)}},
                         R"("globals": [], )" + std::string(R"("assets": [])")),
              std::vector<std::string>{});
    vod = engine().Find("TOVELANDRA/VOD");
    anim = vod->GetComponent<Animator>();
  }
  engine::SceneObject* vod = nullptr;
  Animator* anim = nullptr;
};

TEST(PlayAnimationsTable, TalkStateByScene) {
  struct Case {
    const char* scene;
    int local1;
    const char* state;
  };
  // TheField is the one scene listed with both values of the local variable: 0 runs while talking,
  // 1 falls back to the standard talk. A scene name without a rule gets the standard talk as well.
  for (const Case c : {Case{"BeforePark", 1, "Walktalk"}, Case{"ToCarnival", 0, "Walktalk"},
                       Case{"Bridge", 0, "Walktalk"}, Case{"BeforeCabin", 1, "TalkToVozad_R"},
                       Case{"TheField", 0, "RunTalk"}, Case{"TheField", 1, "TalkToVozad_R"},
                       Case{"Elsewhere", 0, "TalkToVozad_R"}})
    EXPECT_STREQ(game::PlayAnimations::TalkStateFor(c.scene, c.local1), c.state) << c.scene << " " << c.local1;
}

TEST_F(TalkSyncTest, TalkStartsWhenTheCurrentCycleCompletesThenBlinks) {
  Load(R"({"type": "PlayAnimations"})", "TheField");
  anim->Play("w_Normal");
  Step(30);  // half way through its first second-long cycle
  Say("TOVELANDRA", 2.f);
  // Frame 40 of the 60-frame cycle is too early for the switch. The 25 frames after it lead to
  // frame 65, past the end of the cycle.
  Step(10);
  EXPECT_TRUE(anim->IsCurrentState(0, "w_Normal"));
  Step(25);
  EXPECT_TRUE(anim->IsCurrentState(0, "RunTalk"));  // local variable 1 missing reads 0
  // The 2 s line began 35 frames before this step, so it has been over for 35 frames when the
  // state is read.
  Step(2 * 60);
  EXPECT_TRUE(anim->IsCurrentState(0, "RunTalk"));  // only the standard talk turns into a blink
}

TEST_F(TalkSyncTest, StandardTalkEndsInABlink) {
  Load(R"({"type": "PlayAnimations"})", "Park");
  Say("TOVELANDRA", 1.5f);
  // Frame 70 lies after Stand's first cycle of 60 frames and before the line ends at frame 90.
  // Frame 100 lies after that end, when the blink has taken over.
  Step(70);
  EXPECT_TRUE(anim->IsCurrentState(0, "TalkToVozad_R"));
  Step(30);
  EXPECT_TRUE(anim->IsCurrentState(0, "Blink_R"));
}

TEST_F(TalkSyncTest, NoBlinkDuringAutoWalkButTheCountdownRestarts) {
  Load(R"({"type": "PlayIdleMations"})");
  auto* idle = vod->GetComponent<game::PlayIdleMations>();
  anim->Play("AutoWalk");
  Step(2);
  // Forces the countdown to run out at once. A value of 20 or more in the next frame shows that it
  // was drawn anew although no blink could play.
  idle->timeAmount = 0.f;
  Step();
  EXPECT_GE(idle->timeAmount, 20.f);
  EXPECT_TRUE(anim->IsCurrentState(0, "AutoWalk"));
  anim->Play("Stand");
  Step(65);
  idle->timeAmount = 0.f;
  Step();
  EXPECT_TRUE(anim->IsCurrentState(0, "Blink_R"));
}

TEST_F(TalkSyncTest, IdlePoseWithoutEndKeepsPlayingIdleAnimations) {
  // Equal minimum and maximum fix the interval at 0.5 s, so each round of 40 frames (0.67 s) has
  // room for an idle. A maxTime of 0 gives the pose no end: after 40 rounds, about 27 s, it is
  // still pose 0.
  Load(R"({"type": "IdleStateHandler", "fields": {"minAnimationFreq": 0.5, "maxAnimationFreq": 0.5,
           "IdleStates": [{"animations": ["I1", "Nope"], "minTime": 1, "maxTime": 0}]}})");
  anim->SetBool("Idle", true);
  int played = 0, missing = 0;
  for (int i = 0; i < 40; ++i) {
    engine::Log::Clear();
    Step(40);
    played += anim->IsCurrentState(0, "I1");
    // "Nope" is not a state of the controller, so drawing it writes this line. The log is cleared
    // in each round, which makes the comparison count rounds rather than lines.
    missing += Errors() == std::vector<std::string>{"Missing animation state for: Nope"};
    anim->Play("Stand");
  }
  EXPECT_GT(played, 0);
  EXPECT_GT(missing, 0);
  EXPECT_EQ(vod->GetComponent<game::IdleStateHandler>()->currentState, 0);
}

TEST_F(TalkSyncTest, IdleHandlerWithoutPosesWritesOneLine) {
  Load(R"({"type": "IdleStateHandler"})");
  anim->SetBool("Idle", true);
  // Eight seconds with the same missing pose must still give a single line, not one per frame or
  // per interval.
  Step(60 * 8);
  EXPECT_EQ(Errors(), std::vector<std::string>{"'TOVELANDRA/VOD': IdleStateHandler has no pose 0 (it has 0)."});
}

TEST_F(TalkSyncTest, IdlePoseOutOfRangeWritesOneLineUntilItIsValid) {
  Load(R"({"type": "IdleStateHandler", "fields": {"minAnimationFreq": 0.5, "maxAnimationFreq": 0.5,
           "IdleStates": [{"animations": ["I1"], "minTime": 1, "maxTime": 0}]}})");
  anim->SetInteger("Pose", 3);
  vod->SetActive(false);
  vod->SetActive(true);  // "Pose" is read again at every enable
  anim->SetBool("Idle", true);
  Step(60 * 4);
  EXPECT_FALSE(anim->IsCurrentState(0, "I1"));
  EXPECT_EQ(Errors(), std::vector<std::string>{"'TOVELANDRA/VOD': IdleStateHandler has no pose 3 (it has 1)."});
  auto* handler = vod->GetComponent<game::IdleStateHandler>();
  // Writing the index directly is enough to recover; the component need not be enabled again.
  handler->currentState = 0;
  bool played = false;
  for (int i = 0; i < 4 && !played; ++i) {
    Step(60);
    played = anim->IsCurrentState(0, "I1");
  }
  EXPECT_TRUE(played);
}

TEST_F(TalkSyncTest, TurnsRightAfterTheDelayAndHoldsIt) {
  Load("", "Walk", R"({"type": "Character"}, {"type": "TurnCharacterWhenIdle", "fields": {"TurnDelay": 2}})");
  auto* c = engine().Find("TOVELANDRA")->GetComponent<framework::Character>();
  c->LookLeft();
  // With a delay of 2 s the turn is due at frame 120: frame 100 still looks left, frame 130 looks
  // right. Once turned, a new look to the left is undone within one frame, without another delay.
  Step(100);
  EXPECT_LT(c->lookDirection().x, 0.f);
  Step(30);
  EXPECT_GT(c->lookDirection().x, 0.f);
  c->LookLeft();
  Step();
  EXPECT_GT(c->lookDirection().x, 0.f);  // held facing right until she moves
}

TEST_F(TalkSyncTest, TalkLoopJumpsToItsEndWhenTheSpeakerChanges) {
  Load(R"({"type": "SecretTovelandraTalks"})");
  auto* sync = vod->GetComponent<game::SecretTovelandraTalks>();
  anim->Play("Talk40");
  Say("TOVELANDRA", 1.f, true);
  Step();
  // These calls are made by hand in place of the clip's events. Loop end 30 of 40 frames gives the
  // time 0.75, and CheckEnd reverses the playback by setting the state's speed parameter to -1.
  sync->TotalFrames(40);
  sync->LoopEnd(30);
  sync->CheckEnd();
  EXPECT_FLOAT_EQ(sync->_animTime, 0.75f);
  EXPECT_FLOAT_EQ(anim->GetFloat("SpeedChanger"), -1.f);
  // Starts far from 0.75, so that the time read later shows the jump and not ordinary playback.
  // One frame is 1/120 of this 2 s clip, so the tolerance of 0.02 covers about two frames.
  anim->Play("Talk40", 0, 0.2f);
  Step(61);
  EXPECT_FALSE(sync->_talking);
  EXPECT_TRUE(anim->IsCurrentState(0, "Talk40"));
  EXPECT_NEAR(anim->NormalizedTime(0), 0.75f, 0.02f);
  EXPECT_FLOAT_EQ(anim->GetFloat("SpeedChanger"), 1.f);
}

TEST_F(TalkSyncTest, TalkClipWithoutFrameCountKeepsItsTime) {
  Load(R"({"type": "AutoPlayTalkAnimations"})");
  auto* sync = vod->GetComponent<game::AutoPlayTalkAnimations>();
  anim->Play("Talk40");
  Say("TOVELANDRA", 1.f, true);
  Step();
  // TotalFrames is left out on purpose: without a count there is nothing to divide 30 by, so the
  // time stays 0 and one line names the clip.
  sync->LoopEnd(30);
  sync->GetName();
  sync->CheckEnd();
  EXPECT_EQ(sync->_animTime, 0.f);
  EXPECT_EQ(Errors(), std::vector<std::string>{"'TOVELANDRA/VOD': AutoPlayTalkAnimations has no frame count for 'Talk40'."});
}

TEST_F(TalkSyncTest, AutoWalkingTalkGoesOnAsAWalkInStep) {
  Load(R"({"type": "AutoPlayTalkAnimations"})");
  auto* sync = vod->GetComponent<game::AutoPlayTalkAnimations>();
  anim->SetBool("AutoWalking", true);
  anim->Play("Walktalk");
  Say("TOVELANDRA", 0.5f, true);
  Step();
  sync->TotalFrames(40);  // also takes "AutoWalking" again
  Step(20);
  sync->CheckEnd();
  EXPECT_FLOAT_EQ(anim->GetFloat("SpeedChanger"), 1.f);  // no backwards loop while walking
  // The 0.5 s line ends at frame 30, and this step leads to frame 36. The walk takes over at the
  // talking walk's time, so it stands at 36/60 = 0.6 instead of starting from 0.
  Step(15);
  EXPECT_TRUE(anim->IsCurrentState(0, "w_Normal"));
  EXPECT_NEAR(anim->NormalizedTime(0), 36 / 60.f, 0.02f);  // where the talking walk had got to
}

}  // namespace
