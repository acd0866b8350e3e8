// Animators: parameters, transitions (conditions, order, exit time, triggers),
// animation events, state behaviours, Play and normalised time, controller
// swaps, controller checks.

#include "platform/engine/animation/animator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/animation/state_behaviour.h"
#include "platform/engine/core/time.h"
#include "tests/support/test_scene.h"

using namespace engine;
using testing_support::LoadScene;
using testing_support::StepFrames;

namespace {

// Where the components and behaviours below write. The engine creates them from type names in the
// scene, so a test cannot hand them a list; they reach it through this pointer. AnimatorTest sets
// it for the length of one test, and while it is null Trace drops its lines.
std::vector<std::string>* gTrace = nullptr;

void Trace(const std::string& line) {
  if (gTrace) gTrace->push_back(line);
}

// Takes animation events and notes them with the game time.
class AnimTestSink : public Component {
 public:
  // Together these operations cover no argument, an integer, a float and a text. Ping and Step add
  // the time after '@', which Names() cuts off again; Scale and Say have no time to cut.
  void Ping() { Trace(fmt::format("Ping@{:.3f}", Time::GameTime())); }
  void Step(int foot) { Trace(fmt::format("Step({})@{:.3f}", foot, Time::GameTime())); }
  void Scale(float f) { Trace(fmt::format("Scale({:.2f})", f)); }
  void Say(std::string text) { Trace("Say(" + text + ")"); }
};

// Notes its state's enter, update and exit.
class AnimTestTrace : public StateBehaviour {
 public:
  // Registered as a field below, so a scene can give each instance its own label and the trace
  // shows which one spoke. The counter after it is not registered and is read through
  // GetBehaviour.
  std::string label = "b";
  int updates = 0;
  void OnStateEnter(Animator&, const AnimatorStateInfo& s, int layer) override { Note("enter", s, layer); }
  void OnStateUpdate(Animator&, const AnimatorStateInfo& s, int layer) override {
    ++updates;
    Note("update", s, layer);
  }
  void OnStateExit(Animator&, const AnimatorStateInfo& s, int layer) override { Note("exit", s, layer); }
  // Builds lines such as "idle:enter:Idle@0": label, what happened, state name, then layer.
  void Note(const char* what, const AnimatorStateInfo& s, int layer) {
    Trace(fmt::format("{}:{}:{}@{}", label, what, s.name, layer));
  }
};

// Plays another state as soon as its own is entered.
class AnimTestBouncer : public StateBehaviour {
 public:
  std::string target;
  // This calls Play from inside the enter callback, so state changes nest: the inner switch starts
  // before the outer one has returned.
  void OnStateEnter(Animator& a, const AnimatorStateInfo&, int layer) override { a.Play(target, layer); }
};

}  // namespace

// An animation event finds its receiver by these names, so the "operation" texts in the
// controllers below must match them exactly.
VQ_COMPONENT(AnimTestSink) {
  t.Operation("Ping", &AnimTestSink::Ping);
  t.Operation("Step", &AnimTestSink::Step);
  t.Operation("Scale", &AnimTestSink::Scale);
  t.Operation("Say", &AnimTestSink::Say);
}
VQ_STATE_BEHAVIOUR(AnimTestTrace) { t.Field("label", &AnimTestTrace::label); }
VQ_STATE_BEHAVIOUR(AnimTestBouncer) { t.Field("target", &AnimTestBouncer::target); }

namespace {

// One object "A" with an Animator playing controller "C" (and an event sink).
std::string SceneWith(const std::string& controllerFields, const std::string& more = "") {
  // The extra text lands inside the objects array right after "A", so it has to begin with a
  // comma. The controller is named "C", which is the name the Animator's field refers to.
  return R"({"assets": [{"type": "AnimatorController", "name": "C", "fields": )" + controllerFields + R"(}],
    "objects": [{"name": "A", "components": [{"type": "Animator", "fields": {"controller": "C"}},
                                             {"type": "AnimTestSink"}]})" + more + "]}";
}

class AnimatorTest : public ::testing::Test {
 protected:
  // Set before a test loads its scene, because default states are entered during loading and their
  // behaviours already write then.
  void SetUp() override { gTrace = &trace; }
  // Cleared before the fixture's members are destroyed, so anything that still calls Trace while
  // the engine shuts down writes nothing.
  void TearDown() override { gTrace = nullptr; }

  Animator& Load(const std::string& controllerFields, const std::string& more = "") {
    const auto errors = LoadScene(e, SceneWith(controllerFields, more));
    // The front() call runs only when the expectation fails, which means the list has an entry;
    // calling it on an empty list would be undefined.
    EXPECT_TRUE(errors.empty()) << errors.front();
    return *e.Find("A")->GetComponent<Animator>();
  }
  void Step(int frames = 1) { StepFrames(e, frames); }
  // Counts the entries at error level, so tests can check that a call reported exactly once or
  // that later frames added nothing.
  int Errors() const {
    int n = 0;
    for (const auto& l : Log::Entries()) n += l.level == LogLevel::Error;
    return n;
  }

  // Declared before the engine and therefore destroyed after it.
  std::vector<std::string> trace;
  Engine e;
};

// A fragment without outer braces: tests put "{" in front and add the layers behind it. Speed 0.5,
// Pose 2 and Calm true are defaults that tests rely on when they choose thresholds.
const char* const kParameters = R"("parameters": [
    {"name": "Speed", "type": "Float", "default": 0.5},
    {"name": "Pose", "type": "Int", "default": 2},
    {"name": "Happy", "type": "Bool"},
    {"name": "Calm", "type": "Bool", "default": true},
    {"name": "Jump", "type": "Trigger"}])";

// ---------------------------------------------------------------- parameters

TEST_F(AnimatorTest, ParametersStartAtTheirDefaultsAndKeepWhatIsSet) {
  Animator& a = Load(std::string("{") + kParameters + R"(, "layers": [{"states": [{"name": "Idle"}]}]})");
  EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 0.5f);
  EXPECT_EQ(a.GetInteger("Pose"), 2);
  EXPECT_FALSE(a.GetBool("Happy"));
  EXPECT_TRUE(a.GetBool("Calm"));
  EXPECT_FALSE(a.GetBool("Jump"));
  a.SetFloat("Speed", -3.25f);
  a.SetInteger("Pose", 7);
  a.SetBool("Happy", true);
  a.SetTrigger("Jump");
  Step(3);  // nothing consumes the trigger: it stays set
  EXPECT_FLOAT_EQ(a.GetFloat("Speed"), -3.25f);
  EXPECT_EQ(a.GetInteger("Pose"), 7);
  EXPECT_TRUE(a.GetBool("Happy"));
  EXPECT_TRUE(a.GetBool("Jump"));
  a.ResetTrigger("Jump");
  EXPECT_FALSE(a.GetBool("Jump"));
  EXPECT_TRUE(a.HasParameter("Pose"));
  // Parameter names are case-sensitive.
  EXPECT_FALSE(a.HasParameter("pose"));
  EXPECT_EQ(Errors(), 0);
}

TEST_F(AnimatorTest, UnknownOrMistypedParametersWriteOneErrorPerCallAndChangeNothing) {
  Animator& a = Load(std::string("{") + kParameters + R"(, "layers": [{"states": [{"name": "Idle"}]}]})");
  a.SetFloat("Nope", 1.f);
  EXPECT_EQ(a.GetInteger("Nope"), 0);
  EXPECT_TRUE(Log::Contains("'A': Animator.GetInteger: no parameter 'Nope'."));
  // A setter of the wrong type does not convert: Speed stays 0.5 and does not become 4.
  a.SetInteger("Speed", 4);  // a float parameter
  EXPECT_TRUE(Log::Contains("'A': Animator.SetInteger: 'Speed' is a Float parameter."));
  EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 0.5f);
  // Pose holds 2, yet reading it as a bool gives false, the same answer as for a missing
  // parameter.
  EXPECT_FALSE(a.GetBool("Pose"));
  // One error for each wrong call so far: SetFloat and GetInteger on 'Nope', SetInteger on 'Speed'
  // and GetBool on 'Pose'.
  EXPECT_EQ(Errors(), 4);
  // Bools and triggers take each other's setters.
  a.SetBool("Jump", true);
  a.SetTrigger("Happy");
  EXPECT_TRUE(a.GetBool("Jump"));
  EXPECT_TRUE(a.GetBool("Happy"));
  EXPECT_EQ(Errors(), 4);
}

// ---------------------------------------------------------------- transitions

TEST_F(AnimatorTest, ConditionsOfEveryModeLeadToTheirStateAndTheFirstMatchWins) {
  // With the default parameters none of these conditions holds, so each case moves one value and
  // sees one result. Order matters for Pose 5, which satisfies both "equals 5" and "not equal 2":
  // "Five" is listed first and wins. Speed 1.5 passes the 0.75 test of "Both" but fails its 0.8
  // test.
  const std::string controller = std::string("{") + kParameters + R"(, "layers": [{"states": [
    {"name": "Idle", "loop": true, "transitions": [
      {"to": "Fast", "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 1}]},
      {"to": "Back", "conditions": [{"parameter": "Speed", "mode": "Less", "threshold": 0}]},
      {"to": "Five", "conditions": [{"parameter": "Pose", "mode": "Equals", "threshold": 5}]},
      {"to": "Other", "conditions": [{"parameter": "Pose", "mode": "NotEqual", "threshold": 2}]},
      {"to": "Glad", "conditions": [{"parameter": "Happy", "mode": "IfTrue"}]},
      {"to": "Upset", "conditions": [{"parameter": "Calm", "mode": "IfFalse"}]},
      {"to": "Jumping", "conditions": [{"parameter": "Jump", "mode": "Trigger"}]},
      {"to": "Both", "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 0.75},
                                    {"parameter": "Speed", "mode": "Less", "threshold": 0.8}]}]},
    {"name": "Fast"}, {"name": "Back"}, {"name": "Five"}, {"name": "Other"}, {"name": "Glad"},
    {"name": "Upset"}, {"name": "Jumping"}, {"name": "Both"}]}]})";
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*set)(Animator&);
    const char* expected;
  };
  const Case cases[] = {
      {"nothing set", [](Animator&) {}, "Idle"},
      {"float above", [](Animator& a) { a.SetFloat("Speed", 1.5f); }, "Fast"},
      {"float at the threshold", [](Animator& a) { a.SetFloat("Speed", 1.f); }, "Idle"},
      {"float below", [](Animator& a) { a.SetFloat("Speed", -0.5f); }, "Back"},
      {"all conditions of one transition", [](Animator& a) { a.SetFloat("Speed", 0.78f); }, "Both"},
      {"int equal (listed before not-equal)", [](Animator& a) { a.SetInteger("Pose", 5); }, "Five"},
      {"int not equal", [](Animator& a) { a.SetInteger("Pose", 3); }, "Other"},
      {"bool true", [](Animator& a) { a.SetBool("Happy", true); }, "Glad"},
      {"bool false", [](Animator& a) { a.SetBool("Calm", false); }, "Upset"},
      {"trigger", [](Animator& a) { a.SetTrigger("Jump"); }, "Jumping"},
      {"trigger reset before the frame", [](Animator& a) { a.SetTrigger("Jump"); a.ResetTrigger("Jump"); }, "Idle"},
  };
  for (const Case& c : cases) {
    // A new engine for each case, so that no parameter, trigger or current state carries over from
    // the one before.
    Engine fresh;
    ASSERT_TRUE(LoadScene(fresh, SceneWith(controller)).empty());
    Animator& a = *fresh.Find("A")->GetComponent<Animator>();
    c.set(a);
    EXPECT_EQ(a.CurrentStateName(0), "Idle") << c.what << ": transitions wait for the animator's update";
    // One frame is enough to take a transition, and no listed target has a transition of its own
    // to move on by.
    fresh.Step(1.0 / 60);
    EXPECT_EQ(a.CurrentStateName(0), c.expected) << c.what;
  }
}

TEST_F(AnimatorTest, TakingATransitionConsumesItsTriggersAndOnlyThose) {
  Animator& a = Load(std::string("{") + kParameters + R"(, "layers": [{"states": [
    {"name": "Idle", "loop": true, "transitions": [{"to": "Air", "conditions": [{"parameter": "Jump", "mode": "Trigger"}]}]},
    {"name": "Air", "loop": true, "transitions": [{"to": "Idle", "conditions": [{"parameter": "Jump", "mode": "Trigger"},
                                                                               {"parameter": "Happy", "mode": "IfTrue"}]}]}]}]})");
  // Both transitions wait for Jump. Were it not consumed on the way to "Air", it would still be
  // set there and only Happy would hold the way back.
  a.SetTrigger("Jump");
  Step();
  EXPECT_EQ(a.CurrentStateName(0), "Air");
  EXPECT_FALSE(a.GetBool("Jump"));
  a.SetTrigger("Jump");  // the way back also needs Happy: the trigger waits, set
  Step(5);
  EXPECT_EQ(a.CurrentStateName(0), "Air");
  EXPECT_TRUE(a.GetBool("Jump"));
  a.SetBool("Happy", true);
  Step();
  EXPECT_EQ(a.CurrentStateName(0), "Idle");
  EXPECT_FALSE(a.GetBool("Jump"));
  EXPECT_TRUE(a.GetBool("Happy"));  // bools are never consumed
}

TEST_F(AnimatorTest, AnyStateTransitionsComeFirstAndOneTransitionIsTakenPerFrame) {
  Animator& a = Load(std::string("{") + kParameters + R"(, "layers": [{"states": [
    {"name": "A", "transitions": [{"to": "B", "conditions": [{"parameter": "Happy", "mode": "IfTrue"}]}]},
    {"name": "B", "transitions": [{"to": "C", "conditions": [{"parameter": "Happy", "mode": "IfTrue"}]}]},
    {"name": "C"}, {"name": "Hurt"}],
    "anyStateTransitions": [{"to": "Hurt", "conditions": [{"parameter": "Pose", "mode": "Equals", "threshold": 9}]}]}]})");
  a.SetBool("Happy", true);
  // Happy satisfies A to B and B to C alike, but the chain advances by one state a frame: the
  // first step stops at "B" and the second reaches "C".
  Step();
  EXPECT_EQ(a.CurrentStateName(0), "B");
  Step();
  EXPECT_EQ(a.CurrentStateName(0), "C");
  a.Play("A");
  // Happy is still true, so A's own transition to "B" is ready in the same frame as the any-state
  // one. Ending in "Hurt" shows which is tested first.
  a.SetInteger("Pose", 9);
  Step();
  EXPECT_EQ(a.CurrentStateName(0), "Hurt");
  // Without canTransitionToSelf, an any-state transition does not restart its own target.
  Step(30);
  EXPECT_EQ(a.CurrentStateName(0), "Hurt");
  // Pose is still 9, so the condition holds throughout these 30 frames. A restart would bring the
  // time back to 0; instead half a second has passed, which is 0.5 of a state that takes its
  // length from the default of one second.
  EXPECT_NEAR(a.NormalizedTime(0), 0.5f, 1e-3f);
}

TEST_F(AnimatorTest, ExitTimeOfAStateThatHoldsItsPoseStaysReached) {
  Animator& a = Load(std::string("{") + kParameters + R"(, "layers": [{"states": [
    {"name": "Idle", "loop": true},
    {"name": "Attack", "length": 0.5, "transitions": [{"to": "Idle", "hasExitTime": true, "exitTime": 1}]},
    {"name": "Bow", "length": 0.5, "transitions": [{"to": "Idle", "hasExitTime": true, "exitTime": 0.5,
                                                    "conditions": [{"parameter": "Happy", "mode": "IfTrue"}]}]}]}]})");
  a.Play("Attack");
  int frames = 0;
  // The cap of 100 frames ends the loop when the transition does not happen, so the test fails
  // instead of hanging.
  while (a.IsCurrentState(0, "Attack") && frames < 100) {
    Step();
    ++frames;
  }
  EXPECT_GE(frames, 30);  // 0.5 s at 60 frames a second
  // One frame of slack, as the sum of thirty steps of 1/60 may fall just short of 0.5 s.
  EXPECT_LE(frames, 31);
  a.Play("Bow");
  Step(60);  // well past its end, its condition false: it holds
  EXPECT_EQ(a.CurrentStateName(0), "Bow");
  // 60 frames are 1 s, twice the state's length, so its time is about 2, far past the exit time of
  // 0.5. Once Happy is set, the next frame leaves at once.
  EXPECT_GT(a.NormalizedTime(0), 1.5f);
  a.SetBool("Happy", true);
  Step();
  EXPECT_EQ(a.CurrentStateName(0), "Idle");
}

TEST_F(AnimatorTest, ExitTimeOfALoopingStateRecursEachPass) {
  Animator& a = Load(std::string("{") + kParameters + R"(, "layers": [{"states": [
    {"name": "Walk", "length": 1, "loop": true, "transitions": [{"to": "Stop", "hasExitTime": true, "exitTime": 0.5,
                                                                 "conditions": [{"parameter": "Happy", "mode": "IfTrue"}]}]},
    {"name": "Stop"}]}]})");
  // A loop's exit time is a point crossed in each pass, not a mark that stays reached as it does
  // for a held state. The passes cross it at 0.5 and 1.5. Happy turns true at 0.7, after the first
  // crossing, so the state must play on until the second.
  Step(42);  // 0.7 of the first pass: its exit point went by with the condition false
  a.SetBool("Happy", true);
  Step(45);  // 1.45
  EXPECT_EQ(a.CurrentStateName(0), "Walk");
  // 42 + 45 + 5 = 92 frames, or about 1.53.
  Step(5);  // past 1.5
  EXPECT_EQ(a.CurrentStateName(0), "Stop");
}

// ---------------------------------------------------------------- events

// The trace without the times.
std::vector<std::string> Names(const std::vector<std::string>& trace) {
  std::vector<std::string> out;
  // Without an '@', find returns npos and substr keeps the whole line, so "Say(end)" passes
  // through unchanged.
  for (const std::string& t : trace) out.push_back(t.substr(0, t.find('@')));
  return out;
}

// Events are written out of time order here, while the traces below come in time order. "Once" has
// an event exactly at its end, 0.5, which must still fire, and one whose operation no component
// registers.
const char* const kEventStates = R"({"layers": [{"states": [
    {"name": "Walk", "length": 1, "loop": true, "events": [
      {"time": 0.75, "operation": "Step", "int": 2},
      {"time": 0, "operation": "Ping"},
      {"time": 0.25, "operation": "Step", "int": 1}]},
    {"name": "Once", "length": 0.5, "events": [
      {"time": 0.5, "operation": "Say", "text": "end"},
      {"time": 0.1, "operation": "Scale", "float": 0.5},
      {"time": 0.2, "operation": "Ping", "int": 4},
      {"time": 0.3, "operation": "Nobody"}]}]}]})";

TEST_F(AnimatorTest, EventsFireInClipOrderOncePerPassAtTheirClipTimes) {
  Load(kEventStates);
  // 119 frames are about 1.98 s, so the third pass has not begun and its Ping is not in the list.
  // The event at time 0 fires in the first frame, not on entry.
  Step(119);  // just short of 2 s: two passes
  const std::vector<std::string> expected = {"Ping@0.017", "Step(1)@0.267", "Step(2)@0.767",
                                             "Ping@1.017", "Step(1)@1.267", "Step(2)@1.767"};
  // Each fires in the first frame at or past its time (frames of 1/60 s).
  ASSERT_EQ(Names(trace), Names(expected));
  // The assertion above has established equal lengths, which makes indexing both lists with one
  // counter valid.
  for (size_t i = 0; i < trace.size(); ++i) {
    // The time is the text after '@'; these lines come from Ping and Step, which both write one.
    const float at = std::stof(trace[i].substr(trace[i].find('@') + 1));
    const float want = std::stof(expected[i].substr(expected[i].find('@') + 1));
    // The tolerance is one frame plus a millisecond for the three decimals in the text.
    EXPECT_NEAR(at, want, 1.0 / 60 + 1e-3) << trace[i];
  }
}

TEST_F(AnimatorTest, EventsOfAHeldStateFireOnceWithTheirArguments) {
  Animator& a = Load(kEventStates);
  a.Play("Once");
  trace.clear();
  // 2 s is four times the state's length. A held state does not wrap, so its events must not come
  // round again.
  Step(120);
  // Ping is authored with the integer 4 but is still called, as the operation without arguments.
  // 'Nobody' leaves no trace line because it reaches no component.
  EXPECT_EQ(Names(trace), (std::vector<std::string>{"Scale(0.50)", "Ping", "Say(end)"}));
  // An argument an operation does not take is dropped; an event nobody takes is an error, once per firing.
  EXPECT_EQ(Log::Count("'A': no component takes the animation event 'Nobody'."), 1);
  a.Play("Once");  // from the start again
  // 40 frames are 0.67 s, past the end of the clip. The log count is cumulative: one from the
  // first play and one from this.
  Step(40);
  EXPECT_EQ(Log::Count("'A': no component takes the animation event 'Nobody'."), 2);
}

TEST_F(AnimatorTest, ABackwardStateFiresItsEventsInReverse) {
  Animator& a = Load(R"({"parameters": [{"name": "Dir", "type": "Float", "default": -1}], "layers": [{"states": [
    {"name": "Talk", "length": 1, "loop": true, "speedParameter": "Dir", "events": [
      {"time": 0.25, "operation": "Step", "int": 1}, {"time": 0.75, "operation": "Step", "int": 2}]}]}]})");
  // Starts at the end of the clip, since the parameter's default of -1 makes time run backwards.
  // It passes 0.75 after 15 frames and 0.25 after 45.
  a.Play("Talk", 0, 1.f);
  Step(59);
  EXPECT_EQ(Names(trace), (std::vector<std::string>{"Step(2)", "Step(1)"}));
  // 1 - 59/60 = 1/60: one frame short of the start, so the loop has not wrapped and neither event
  // has fired twice.
  EXPECT_NEAR(a.NormalizedTime(0), 1.f / 60, 1e-3f);
}

// ---------------------------------------------------------------- behaviours

const char* const kBehaviourController = R"({"parameters": [{"name": "Go", "type": "Trigger"}], "layers": [
    {"states": [
      {"name": "Idle", "loop": true, "behaviours": [{"type": "AnimTestTrace", "fields": {"label": "idle"}}],
       "transitions": [{"to": "Run", "conditions": [{"parameter": "Go", "mode": "Trigger"}]}]},
      {"name": "Run", "loop": true, "behaviours": [{"type": "AnimTestTrace", "fields": {"label": "run"}},
                                                   {"type": "AnimTestTrace", "fields": {"label": "run2"}}]}]},
    {"name": "Face", "states": [{"name": "Blink", "behaviours": [{"type": "AnimTestTrace", "fields": {"label": "face"}}]}]}]})";

TEST_F(AnimatorTest, BehavioursHearEnterEveryUpdateAndExitWithTheirLayer) {
  Animator& a = Load(kBehaviourController);
  // Default states are entered while the scene loads, layer 0 before layer 1, without a step.
  EXPECT_EQ(trace, (std::vector<std::string>{"idle:enter:Idle@0", "face:enter:Blink@1"}));
  trace.clear();
  Step(2);
  a.SetTrigger("Go");
  Step();
  // In each frame the layers run in order. In the frame of the transition the old state still gets
  // its update, then its exit, and the new state's behaviours enter in the order they are listed.
  // The new state gets no update until the next frame.
  EXPECT_EQ(trace, (std::vector<std::string>{"idle:update:Idle@0", "face:update:Blink@1", "idle:update:Idle@0",
                                             "face:update:Blink@1", "idle:update:Idle@0", "idle:exit:Idle@0",
                                             "run:enter:Run@0", "run2:enter:Run@0", "face:update:Blink@1"}));
  trace.clear();
  a.Play("Idle", 0, 0.5f);  // Play switches at once, behaviours included
  EXPECT_EQ(trace, (std::vector<std::string>{"run:exit:Run@0", "run2:exit:Run@0", "idle:enter:Idle@0"}));
  trace.clear();
  a.Play("Idle", 0, 0.25f);  // the playing state only moves in time
  EXPECT_TRUE(trace.empty());
  EXPECT_FLOAT_EQ(a.NormalizedTime(0), 0.25f);
}

TEST_F(AnimatorTest, EachAnimatorHasItsOwnBehavioursThatKeepTheirState) {
  // A second animator on the same controller "C", so any shared behaviour instance would show up
  // as equal pointers or mixed counts.
  Animator& a = Load(kBehaviourController, R"(, {"name": "B", "components": [{"type": "Animator", "fields": {"controller": "C"}}]})");
  Animator& b = *e.Find("B")->GetComponent<Animator>();
  auto* mine = a.GetBehaviour<AnimTestTrace>(0, "Idle");
  auto* theirs = b.GetBehaviour<AnimTestTrace>(0, "Idle");
  ASSERT_TRUE(mine && theirs);
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(mine->label, "idle");
  b.SetEnabled(false);
  Step(4);
  EXPECT_EQ(mine->updates, 4);
  EXPECT_EQ(theirs->updates, 0);  // a switched-off animator does not play
  a.SetTrigger("Go");
  Step();
  a.Play("Idle");
  Step();
  // Four updates before the trigger, one in the frame that leaves "Idle", and one after Play
  // returns to it. A newly made instance would have counted 1.
  EXPECT_EQ(mine->updates, 6);  // the same instance comes back with the state
  // Behaviours can be queried for a state that is not playing: the current state is "Idle" here.
  EXPECT_EQ(a.GetBehaviours(0, "Run").size(), 2u);
}

TEST_F(AnimatorTest, BehavioursThatPlayEachOtherAreCutOffNotLooped) {
  // Entering "Ping" plays "Pong", and entering that plays "Ping" again, without end. It starts
  // with the default state during loading, so Load returns only because the nesting is cut off.
  // The message goes to the log and not to the list of load errors, which Load expects to be
  // empty.
  Load(R"({"layers": [{"states": [
    {"name": "Ping", "behaviours": [{"type": "AnimTestBouncer", "fields": {"target": "Pong"}}]},
    {"name": "Pong", "behaviours": [{"type": "AnimTestBouncer", "fields": {"target": "Ping"}}]}]}]})");
  bool found = false;
  for (const auto& l : Log::Entries()) found = found || l.text.find("nest too deeply") != std::string::npos;
  EXPECT_TRUE(found);
  // The animator must still be able to step after the cut.
  Step(2);
}

TEST_F(AnimatorTest, BehavioursAndComponentsDoNotMix) {
  struct Case {
    std::string scene;
    std::string expected;
  };
  // A behaviour listed as a component, a component listed as a behaviour, and a misspelt behaviour
  // field. The check looks at the first error, which has to name the offending type or field.
  const std::vector<Case> cases = {
      {R"({"objects": [{"name": "X", "components": [{"type": "AnimTestTrace"}]}]})", "AnimTestTrace"},
      {SceneWith(R"({"layers": [{"states": [{"name": "S", "behaviours": [{"type": "AnimTestSink"}]}]}]})"),
       "unknown type 'AnimTestSink'"},
      {SceneWith(R"({"layers": [{"states": [{"name": "S", "behaviours": [{"type": "AnimTestTrace", "fields": {"lable": "x"}}]}]}]})"),
       "lable"},
  };
  for (const Case& c : cases) {
    Engine fresh;
    const auto errors = LoadScene(fresh, c.scene);
    ASSERT_FALSE(errors.empty()) << c.scene;
    EXPECT_NE(errors.front().find(c.expected), std::string::npos) << errors.front();
  }
  Engine fresh;
  SceneObject* o = fresh.CreateObject("Y");
  // Adding by name at run time follows the same rule and answers null.
  EXPECT_EQ(o->AddComponent("AnimTestTrace"), nullptr);
}

// ---------------------------------------------------------------- playing

const char* const kTwoLayers = R"({"parameters": [{"name": "Mul", "type": "Float", "default": 1}], "layers": [
    {"name": "Body", "states": [{"name": "Idle", "length": 0.5, "loop": true, "clip": "idle_clip"},
                                {"name": "Wave", "length": 0.5, "speed": 2, "speedParameter": "Mul"},
                                {"name": "Both"}]},
    {"name": "Face", "defaultState": "Smile", "states": [{"name": "Both"}, {"name": "Blink", "length": 0.25}, {"name": "Smile"}]}]})";

TEST_F(AnimatorTest, PlayFindsTheFirstLayerWithTheStateAndRefusesUnknownOnes) {
  Animator& a = Load(kTwoLayers);
  EXPECT_EQ(a.CurrentStateName(1), "Smile");  // the authored default
  // "Blink" exists on layer 1 alone, so the search passes over layer 0 and leaves its state as it
  // was.
  a.Play("Blink");
  EXPECT_EQ(a.CurrentStateName(1), "Blink");
  EXPECT_EQ(a.CurrentStateName(0), "Idle");
  // Both layers have this state; with no layer given, the first one takes it and the other keeps
  // playing.
  a.Play("Both");
  EXPECT_EQ(a.CurrentStateName(0), "Both");
  EXPECT_EQ(a.CurrentStateName(1), "Blink");
  a.Play("Both", 1, 0.5f);
  EXPECT_EQ(a.CurrentStateName(1), "Both");
  EXPECT_FLOAT_EQ(a.NormalizedTime(1), 0.5f);
  a.Play("Nope");
  // A given layer is not searched beyond: "Blink" exists on layer 1, but asking for it on layer 0
  // is an error and "Both" plays on.
  a.Play("Blink", 0);
  EXPECT_TRUE(Log::Contains("'A': Animator has no state 'Nope'."));
  EXPECT_TRUE(Log::Contains("'A': Animator has no state 'Blink' on layer 0."));
  EXPECT_EQ(a.CurrentStateName(0), "Both");
  // A layer out of range gives an empty name.
  EXPECT_EQ(a.CurrentStateName(7), "");
  EXPECT_FALSE(a.HasState(0, "Blink"));
  EXPECT_TRUE(a.HasState(1, "Blink"));
  a.CrossFade("Wave", 0.f);  // instant: the same as Play
  EXPECT_EQ(a.CurrentStateName(0), "Wave");
  EXPECT_FALSE(a.IsInTransition(0));
}

TEST_F(AnimatorTest, NegativeTimeKeepsThePlayingStateAndStartsAnotherAtZero) {
  Animator& a = Load(kTwoLayers);
  // 15 frames are 0.25 s, half of the 0.5 s state, so a restart at zero would be visible in the
  // comparison below.
  Step(15);
  const float t = a.NormalizedTime(0);
  a.Play("Idle", 0, -1.f);
  EXPECT_FLOAT_EQ(a.NormalizedTime(0), t);
  a.Play("Wave", 0, -1.f);
  EXPECT_EQ(a.CurrentStateName(0), "Wave");
  EXPECT_FLOAT_EQ(a.NormalizedTime(0), 0.f);
}

TEST_F(AnimatorTest, NormalisedTimeGrowsWithSpeedsAndPastOne) {
  Animator& a = Load(kTwoLayers);
  Step(90);  // 1.5 s of a looping 0.5 s state
  // The looping time is not wrapped to 0..1: its whole part counts finished passes.
  EXPECT_NEAR(a.NormalizedTime(0), 3.f, 1e-3f);
  EXPECT_EQ(a.CurrentClipName(0), "idle_clip");
  // A state without a clip answers with its own name.
  EXPECT_EQ(a.CurrentClipName(1), "Smile");
  const AnimatorStateInfo info = a.GetCurrentStateInfo(0);
  EXPECT_EQ(info.name, "Idle");
  EXPECT_TRUE(info.loop);
  EXPECT_FLOAT_EQ(info.length, 0.5f);
  EXPECT_NEAR(info.normalizedTime, 3.f, 1e-3f);
  a.Play("Blink");  // not looping: holds its last pose while its time goes on
  // 0.5 s over a length of 0.25 s gives 2.
  Step(30);
  EXPECT_NEAR(a.NormalizedTime(1), 2.f, 1e-3f);
  EXPECT_EQ(a.CurrentStateName(1), "Blink");
  // animator speed x state speed x speed parameter
  a.speed = 0.5f;
  a.Play("Wave", 0);
  // 0.5 x 2 x 1 = 1, so half a second fills the 0.5 s state once.
  Step(30);
  EXPECT_NEAR(a.NormalizedTime(0), 1.f, 1e-3f);
  a.SetFloat("Mul", -2.f);
  // Now 0.5 x 2 x -2 = -2: a quarter of a second moves the clip back by 0.5 s, from 1 to 0.
  Step(15);
  EXPECT_NEAR(a.NormalizedTime(0), 0.f, 1e-3f);
  a.speed = 0.f;
  // A speed of zero stops time but leaves the state playing.
  Step(15);
  EXPECT_NEAR(a.NormalizedTime(0), 0.f, 1e-3f);
}

TEST_F(AnimatorTest, SwappingControllersLeavesEntersAndKeepsMatchingParameters) {
  Animator& a = Load(kBehaviourController);
  engine::Diagnostics errors;
  auto data = ParseJson(R"({"assets": [{"type": "AnimatorController", "name": "D", "fields": {
      "parameters": [{"name": "Go", "type": "Trigger"}, {"name": "Extra", "type": "Int", "default": 3}],
      "layers": [{"states": [{"name": "Stand", "behaviours": [{"type": "AnimTestTrace", "fields": {"label": "stand"}}]}]}]}}]})",
                        "d.json", errors);
  // Adds controller "D" to the running engine while "A" goes on playing "C".
  LoadResources(e, *data, ".", "d.json", errors);
  ASSERT_TRUE(errors.empty()) << errors.Text();
  auto* d = e.FindAsset<AnimatorController>("D");
  // Set but not stepped, so no transition has consumed it when the controllers are swapped.
  a.SetTrigger("Go");
  trace.clear();
  a.SetController(d);
  // The swap happens inside the call: both old layers leave first, then the single new one enters.
  EXPECT_EQ(trace, (std::vector<std::string>{"idle:exit:Idle@0", "face:exit:Blink@1", "stand:enter:Stand@0"}));
  EXPECT_EQ(a.layerCount(), 1);
  EXPECT_EQ(a.CurrentStateName(0), "Stand");
  // "Go" has the same name and type in both controllers, so its value is carried over; "Extra" is
  // new and starts at its default.
  EXPECT_TRUE(a.GetBool("Go"));
  EXPECT_EQ(a.GetInteger("Extra"), 3);
  a.SetController(e.FindAsset<AnimatorController>("C"));
  EXPECT_EQ(a.CurrentStateName(0), "Idle");
  EXPECT_TRUE(a.GetBool("Go"));
  // The trigger has survived both swaps, so the first frame back on "C" takes the transition from
  // "Idle" to "Run".
  Step();
  EXPECT_EQ(a.CurrentStateName(0), "Run");
}

TEST_F(AnimatorTest, WithoutAControllerQueriesAnswerEmptyAndPlayIsAnError) {
  SceneObject* o = e.CreateObject("Bare");
  auto* a = o->AddComponent<Animator>();
  Step();
  EXPECT_EQ(a->CurrentStateName(0), "");
  // The state name is empty here, yet asking for an empty name must not count as a match.
  EXPECT_FALSE(a->IsCurrentState(0, ""));
  EXPECT_EQ(a->NormalizedTime(0), 0.f);
  EXPECT_EQ(a->GetCurrentStateInfo(0).name, "");
  a->Play("Idle");
  EXPECT_TRUE(Log::Contains("'Bare': Animator has no state 'Idle'."));
  a->SetBool("X", true);
  EXPECT_TRUE(Log::Contains("'Bare': Animator.SetBool: no parameter 'X'."));
}

TEST_F(AnimatorTest, AnInactiveAnimatorAnswersWithItsControllersDefaults) {
  const auto errors = LoadScene(e, R"({"assets": [{"type": "AnimatorController", "name": "C", "fields": {
      "parameters": [{"name": "P", "type": "Int", "default": 4}],
      "layers": [{"defaultState": "B", "states": [{"name": "A"}, {"name": "B"}]}]}}],
    "objects": [{"name": "Off", "active": false, "components": [{"type": "Animator", "fields": {"controller": "C"}}]}]})");
  ASSERT_TRUE(errors.empty()) << errors.front();
  SceneObject* off = nullptr;
  // Keeps the previous result unless the name matches, so the pointer stays null when no object is
  // called "Off", and the assertion below stops the test before it is used.
  e.ForEachObject([&](SceneObject& o) { off = o.name == "Off" ? &o : off; });
  ASSERT_NE(off, nullptr);
  Animator& a = *off->GetComponent<Animator>();
  // No frame has run and the object is inactive, yet the default state "B", not the first one
  // listed, and the parameter's default can already be read.
  EXPECT_EQ(a.CurrentStateName(0), "B");
  EXPECT_EQ(a.GetInteger("P"), 4);
}

// ---------------------------------------------------------------- checks

TEST_F(AnimatorTest, BadControllersAreRefusedWhereTheyAreWritten) {
  struct Case {
    std::string layers;
    std::string expected;
  };
  // Each expected text is a part of the first error. Some include the path into the JSON, so the
  // message has to point at the entry at fault and not just name the controller.
  const std::vector<Case> cases = {
      {R"([{"states": [{"name": "A", "transitions": [{"to": "B", "hasExitTime": true}]}]}])",
       "/layers/0/states/0/transitions/0/to (component 'AnimatorController', field 'layers'): no state 'B'"},
      {R"([{"states": [{"name": "A"}, {"name": "A"}]}])", "two states are named 'A'"},
      {R"([{"states": [{"name": "A", "length": 0}]}])", "/layers/0/states/0/length"},
      {R"([{"defaultState": "Z", "states": [{"name": "A"}]}])", "no state 'Z' in this layer"},
      {R"([{"states": [{"name": "A", "length": 0.5, "events": [{"time": 0.75, "operation": "Ping"}]}]}])",
       "lies outside the clip"},
      {R"([{"states": [{"name": "A", "events": [{"time": 0.5, "operation": "Ping", "int": 1, "text": "x"}]}]}])",
       "one argument at most"},
      {R"([{"states": [{"name": "A", "transitions": [{"to": "A"}]}]}])", "needs a condition or an exit time"},
      {R"([{"states": [{"name": "A"}], "anyStateTransitions": [{"to": "A", "hasExitTime": true}]}])",
       "cannot wait for an exit time"},
      {R"([{"states": [{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "P", "mode": "Sometimes"}]}]}]}])",
       "unknown value \"Sometimes\""},
  };
  for (const Case& c : cases) {
    Engine fresh;
    // These controllers declare no parameters. The last case names 'P' as well as a mode that does
    // not exist, and the unknown mode has to be the error that comes first.
    const auto errors = LoadScene(fresh, SceneWith(R"({"layers": )" + c.layers + "}"));
    ASSERT_FALSE(errors.empty()) << c.layers;
    EXPECT_NE(errors.front().find(c.expected), std::string::npos) << errors.front();
  }
}

TEST_F(AnimatorTest, ConditionsOnMissingOrUnfitParametersAreReportedOnceAndNeverHold) {
  // Three separate problems: a parameter that does not exist, a comparison that does not suit a
  // float, and a bool used as a speed.
  const char* fields = R"({"parameters": [{"name": "F", "type": "Float"}, {"name": "B", "type": "Bool", "default": true}],
    "layers": [{"states": [{"name": "A", "speedParameter": "B", "transitions": [
      {"to": "X", "conditions": [{"parameter": "Nope", "mode": "IfTrue"}]},
      {"to": "X", "conditions": [{"parameter": "F", "mode": "Equals", "threshold": 0}]}]}, {"name": "X"}]}]})";
  const std::vector<std::string> expected = {
      "AnimatorController 'C': layers/0/states/0/transitions/0/conditions/0: no parameter 'Nope'",
      "AnimatorController 'C': layers/0/states/0/transitions/1/conditions/0: 'Equals' does not fit the Float parameter 'F'",
      "AnimatorController 'C': layers/0/states/0/speedParameter: no float parameter 'B'"};
  // From a file: refused at load, each problem named.
  {
    Engine fresh;
    const auto errors = LoadScene(fresh, SceneWith(fields));
    // The order of the errors does not matter, but one bad entry must not hide the others.
    for (const std::string& line : expected)
      EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& e) { return e.find(line) != std::string::npos; }))
          << line;
  }
  // Made at run time: reported once when an animator takes it; the conditions never hold.
  auto controller = std::make_unique<AnimatorController>();
  // The messages contain this name, so it has to match the expected lines.
  controller->name = "C";
  const ComponentType* type = TypeRegistry::Find("AnimatorController");
  ReadContext ctx;
  const Json parsed = Json::parse(fields);
  // Fills the controller through its registered fields, using the same JSON as the file case but
  // without going through LoadScene. The problems therefore first come up when an animator takes
  // the controller.
  for (const auto& [key, value] : parsed.items()) type->FindField(key)->read(value, *controller, ctx);
  // Taken before the move below, which leaves the unique_ptr empty; the engine owns the controller
  // from then on.
  AnimatorController* made = controller.get();
  e.AddAsset(std::move(controller));
  Animator* a = e.CreateObject("Runtime")->AddComponent<Animator>();
  a->SetController(made);
  Step();
  for (const std::string& line : expected) EXPECT_TRUE(Log::Contains(line)) << line;
  // Counted after the first frame, so the comparison below shows that five more frames with the
  // same bad conditions add no errors.
  const int errors = Errors();
  Step(5);
  // Either transition would have led to "X"; staying in "A" shows that a condition which cannot be
  // tested counts as false.
  EXPECT_EQ(a->CurrentStateName(0), "A");
  EXPECT_EQ(Errors(), errors);
}

}  // namespace
