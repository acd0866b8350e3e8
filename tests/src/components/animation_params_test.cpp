// Animation timing and the animator state behaviours that drive parameters.

#include "src/components/animation_params.h"
#include "tests/src/components/component_scene_fixture.h"

using namespace components_testing;

namespace {

// ------------------------------------------------------------------ animation timing

const char* const kController = R"({"type": "AnimatorController", "name": "C", "fields": {
    "parameters": [{"name": "Flag", "type": "Bool"}, {"name": "Count", "type": "Int"}, {"name": "Done", "type": "Trigger"}],
    "layers": [{"states": [
      {"name": "Idle", "clip": "idle_clip", "loop": true},
      {"name": "idle_clip", "loop": true},
      {"name": "Open", "length": 2}]},
      {"name": "Face", "states": [{"name": "Blank"}, {"name": "Door", "length": 0.5}]}]}})";

// Takes the objects as a comma-separated list without brackets and puts controller C before them,
// so any animator in the list can refer to it.
std::string WithController(const std::string& objects) {
  return std::string(R"({"assets": [)") + kController + R"(], "objects": [)" + objects + "]}";
}

TEST_F(EnablerTest, StatesNamedLikeTheObjectOrTheClipArePlayed) {
  Load(WithController(R"(
    {"name": "Door", "components": [{"type": "Animator", "fields": {"controller": "C"}}, {"type": "SwitchMySprite"}, {"type": "PlayMyAnimation"}]},
    {"name": "Clip", "components": [{"type": "Animator", "fields": {"controller": "C"}}, {"type": "PlayThisAnimationClip", "fields": {"_clip": "Open"}}]},
    {"name": "Lost", "components": [{"type": "SwitchMySprite"}]})"));
  auto* door = Get<Animator>("Door");
  // Nothing has been stepped yet, so PlayThisAnimationClip has not acted and the animator is still
  // in its first state.
  EXPECT_EQ(Get<Animator>("Clip")->CurrentStateName(0), "Idle");
  Get<game::SwitchMySprite>("Door")->ChangeSprite();
  EXPECT_EQ(door->CurrentStateName(1), "Door");  // the first layer that has it
  // ChangeSprite jumps to the end of the state, while PlayAnimation further down restarts the same
  // state from 0.
  EXPECT_FLOAT_EQ(door->NormalizedTime(1), 1.f);
  Step(10);
  ASSERT_TRUE(Get<game::PlayMyAnimation>("Door")->Call("PlayAnimation"));
  EXPECT_FLOAT_EQ(door->NormalizedTime(1), 0.f);
  EXPECT_EQ(Get<Animator>("Clip")->CurrentStateName(0), "Open");  // played at its first tick
  // The object has no animator, so the call must log a line and return without touching one.
  Get<game::SwitchMySprite>("Lost")->ChangeSprite();
  EXPECT_TRUE(Log::Contains("'Lost': SwitchMySprite has no animator."));
}

TEST_F(EnablerTest, RandomFramesAndSpeedsStayInTheirRanges) {
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    Engine fresh;
    // Seeded before loading, because no frame is stepped here: the start frame and the speed are
    // already drawn when LoadScene returns.
    Random::Seed(seed);
    ASSERT_TRUE(LoadScene(fresh, WithController(R"(
      {"name": "F", "components": [{"type": "Animator", "fields": {"controller": "C"}},
        {"type": "RandomAnimationFrame", "fields": {"_targetAnimation": "Open", "_minSpeed": 0.5, "_maxSpeed": 2}}]})"))
                    .empty());
    auto* a = fresh.Find("F")->GetComponent<Animator>();
    EXPECT_EQ(a->CurrentStateName(0), "Open");
    EXPECT_GE(a->NormalizedTime(0), 0.f);
    EXPECT_LE(a->NormalizedTime(0), 1.f);
    EXPECT_GE(a->speed, 0.5f);
    EXPECT_LE(a->speed, 2.f);
  }
}

TEST_F(EnablerTest, AnimationSpeedSetterPutsTheCreationSpeedBack) {
  // The authored speed is 1.5 and not 1, so that a reset to a fixed default would show up as a
  // failure.
  Load(WithController(R"({"name": "A", "components": [{"type": "Animator", "fields": {"controller": "C", "speed": 1.5}},
                                                      {"type": "AnimationSpeedSetter"}]})"));
  auto* setter = Get<game::AnimationSpeedSetter>("A");
  EXPECT_FLOAT_EQ(setter->_startSpeed, 1.5f);
  ASSERT_TRUE(setter->Call("SetAnimationSpeed", {0.25}));
  EXPECT_FLOAT_EQ(Get<Animator>("A")->speed, 0.25f);
  setter->ResetAnimationSpeed();
  EXPECT_FLOAT_EQ(Get<Animator>("A")->speed, 1.5f);
}

TEST_F(EnablerTest, RandomAnimationSpeedRedrawsWhileActiveAndStartsAtTheCurrentClip) {
  Random::Seed(11);
  Load(WithController(R"({"name": "A", "components": [{"type": "Animator", "fields": {"controller": "C"}},
    {"type": "RandomAnimationSpeed", "fields": {"min": 2, "max": 3, "startAtRandomFrame": true}}]})"));
  auto* a = Get<Animator>("A");
  auto* r = Get<game::RandomAnimationSpeed>("A");
  EXPECT_EQ(a->CurrentStateName(0), "idle_clip");  // the state named like the clip of "Idle"
  // The wait until the next change is a whole number of seconds, hence the exact comparison.
  EXPECT_TRUE(r->timer == 1.f || r->timer == 2.f);
  std::set<float> speeds;
  for (int i = 0; i < 600; ++i) {
    Step();
    EXPECT_GE(a->speed, 2.f);
    EXPECT_LE(a->speed, 3.f);
    speeds.insert(a->speed);
  }
  // Even with the longest waits, changes at 3, 6 and 9 s and the speed drawn first make four
  // values.
  EXPECT_GE(speeds.size(), 4u);  // ten seconds: a change every 1 to 3 s
  // Switched off and on with no frame between, so even the shortest inactive spell has to end the
  // sequence.
  Obj("A")->SetActive(false);
  Obj("A")->SetActive(true);
  const float kept = a->speed;
  // 400 frames are about 6.7 s, more than two of the longest waits, so a sequence still running
  // would have changed the speed.
  Step(400);
  EXPECT_EQ(a->speed, kept);  // the sequence ended for good with the deactivation
}

// ------------------------------------------------------------------ state behaviours

std::string BehaviourScene(const std::string& behaviours) {
  // The argument is a JSON array placed in Busy. The animator begins in Rest, which has no
  // transitions, so tests enter Busy with Play and leave it by setting Done.
  return R"({"assets": [{"type": "AnimatorController", "name": "B", "fields": {
    "parameters": [{"name": "Flag", "type": "Bool"}, {"name": "Count", "type": "Int", "default": 1}, {"name": "Done", "type": "Trigger"}],
    "layers": [{"states": [{"name": "Rest", "loop": true},
      {"name": "Busy", "loop": true, "behaviours": )" + behaviours + R"(,
       "transitions": [{"to": "Rest", "conditions": [{"parameter": "Done", "mode": "Trigger"}]}]}]}]}}],
    "objects": [{"name": "A", "components": [{"type": "Animator", "fields": {"controller": "B"}}]}]})";
}

TEST_F(EnablerTest, SetParameterBoolOnEnterAndWhileInState) {
  struct Case {
    bool value, whileInState;
    bool during, after;
  };
  // The second row: entering writes true, each update writes true again and leaving writes false.
  // In the first row only entering writes, so the flag keeps what the test set last.
  const Case cases[] = {{true, false, true, true}, {true, true, true, false}, {false, true, false, true}};
  for (const Case& c : cases) {
    Engine fresh;
    // The doubled braces are literal ones for fmt, and its true and false for a bool are valid
    // JSON as they stand.
    ASSERT_TRUE(LoadScene(fresh, BehaviourScene(fmt::format(
                                     R"([{{"type": "SetParameterBool", "fields": {{"parameterName": "Flag", "value": {}, "WhileInState": {}}}}}])",
                                     c.value, c.whileInState)))
                    .empty());
    auto* a = fresh.Find("A")->GetComponent<Animator>();
    // Starts from the opposite value, otherwise a missing write on entry would go unnoticed.
    a->SetBool("Flag", !c.value);
    a->Play("Busy");
    EXPECT_EQ(a->GetBool("Flag"), c.during);
    a->SetBool("Flag", !c.value);  // someone else changes it while the state plays
    fresh.Step(1.0 / 60);
    EXPECT_EQ(a->GetBool("Flag"), c.whileInState ? c.value : !c.value) << "update";
    // Set to the value itself so that the opposite written on leaving can be told from no write at
    // all.
    a->SetBool("Flag", c.value);
    a->SetTrigger("Done");
    fresh.Step(1.0 / 60);
    EXPECT_EQ(a->CurrentStateName(0), "Rest");
    EXPECT_EQ(a->GetBool("Flag"), c.after) << c.value << c.whileInState;
  }
}

TEST_F(EnablerTest, SetParameterIntWritesOnLeaving) {
  Load(BehaviourScene(R"([{"type": "SetParameterInt", "fields": {"parameterName": "Count", "value": 7}}])"));
  auto* a = Get<Animator>("A");
  a->Play("Busy");
  Step(5);
  // Still the default of 1 after five frames in Busy: neither entering nor updating may write the
  // value.
  EXPECT_EQ(a->GetInteger("Count"), 1);
  a->SetTrigger("Done");
  Step();
  EXPECT_EQ(a->GetInteger("Count"), 7);
}

TEST_F(EnablerTest, RandomDurationLeavesAfterItsTimeAndKeepsItWhenReentered) {
  Load(BehaviourScene(R"([{"type": "RandomDuration", "fields": {"eventName": "Done", "minDuration": 1, "maxDuration": 1}}])"));
  auto* a = Get<Animator>("A");
  const auto leaveTime = [&] {
    // The limit of 600 frames keeps a state that never ends from hanging the test; the time
    // returned is then far off and the check fails.
    for (int i = 0; i < 600 && a->IsCurrentState(0, "Busy"); ++i) Step();
    return Time::GameTime();
  };
  a->Play("Busy");  // at 0: leaves after 1 s
  auto* d = a->GetBehaviour<game::RandomDuration>(0, "Busy");
  ASSERT_NE(d, nullptr);
  EXPECT_FLOAT_EQ(d->triggerTime, 1.f);
  Step(30);
  a->Play("Rest");
  // 30 and 12 frames make 0.7 s, which is before the trigger time of 1 s.
  Step(12);
  a->Play("Busy");  // back at 0.7 s, before it fired: the first time stands
  EXPECT_FLOAT_EQ(d->triggerTime, 1.f);
  EXPECT_NEAR(leaveTime(), 1.0, 1.5 / 60);
  // Firing sets the time back to 0, and the next entry then draws a new one. Leaving early by Play
  // does not, which is why the first time stood above.
  EXPECT_EQ(d->triggerTime, 0.f);
  EXPECT_FALSE(a->GetBool("Done"));  // consumed by the way out
  Step(30);
  const double entered = Time::GameTime();
  a->Play("Busy");  // after it fired: a new time
  EXPECT_NEAR(d->triggerTime, entered + 1.0, 1e-4);
  EXPECT_NEAR(leaveTime(), entered + 1.0, 1.5 / 60);
}

TEST_F(EnablerTest, RandomDurationDrawsWithinItsRangeEachEntry) {
  Load(BehaviourScene(R"([{"type": "RandomDuration", "fields": {"eventName": "Done", "minDuration": 0.5, "maxDuration": 1.5}}])"));
  auto* a = Get<Animator>("A");
  auto* d = a->GetBehaviour<game::RandomDuration>(0, "Busy");
  for (int round = 0; round < 5; ++round) {
    // The drawn time is absolute game time, so the range is checked against the moment of entry.
    const double entered = Time::GameTime();
    a->Play("Busy");
    EXPECT_GE(d->triggerTime, entered + 0.5 - 1e-4);
    EXPECT_LE(d->triggerTime, entered + 1.5 + 1e-4);
    // 200 frames are well over the longest duration of 1.5 s, or 90 frames.
    for (int i = 0; i < 200 && a->IsCurrentState(0, "Busy"); ++i) Step();
    EXPECT_EQ(a->CurrentStateName(0), "Rest");
    Step();
  }
}

}  // namespace
