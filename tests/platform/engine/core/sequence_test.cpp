// Timed sequences: waits, passes, nesting, handles, ownership, tags, stopping
// from inside, destruction of locals, exceptions. Each test drives its own
// Scheduler the way the frame loop does (clocks, physics passes, frame pass,
// late pass) and reads a trace of what ran in which frame and pass.

#include "platform/engine/core/sequence.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/core/log.h"

namespace engine {
namespace {

struct Rig {
  // Declared before the scheduler: frames it destroys may still write here.
  std::vector<std::string> trace;
  // Goes up in Guard's constructor and down in its destructor, so 0 means that no coroutine frame
  // holding a Guard is left, whether it finished, was stopped or threw.
  int live = 0;  // Guards alive
  // Game time advances by dt * timeScale per frame and real time by dt alone, so a timeScale of 0
  // freezes only the game clock. Set both before stepping.
  double dt = 1.0 / 60, timeScale = 1.0;
  int physicsSteps = 0;
  double game = 0.0, real = 0.0;
  // Stays 0 until the first Step, so work done while a sequence is being started is marked "@0",
  // with no pass name after it.
  int64_t frame = 0;
  Scheduler s;

  // The log is shared by all tests in the process. Clearing it here lets a test count entries
  // without seeing those of an earlier rig.
  Rig() { Log::Clear(); }

  std::string Where() const {
    // Indexed by the numeric value of the active pass, so the order of these texts must match
    // SequencePhase: physics, frame, late. Outside a pass there is no suffix: "@3:late" inside
    // one, "@3" between two.
    static const char* const kPass[] = {":physics", ":frame", ":late"};
    const auto pass = s.ActivePass();
    std::string at = "@";
    at += std::to_string(frame);
    if (pass) at += kPass[int(*pass)];
    return at;
  }
  void Mark(const std::string& what) { trace.push_back(what + Where()); }

  void Step(int frames = 1) {
    for (int k = 0; k < frames; ++k) {
      // The frame number and both clocks move before any pass runs, so a timer is compared with
      // the time of the frame it would wake in. The first Step is therefore frame 1 at time dt,
      // not frame 0.
      ++frame;
      game += dt * timeScale;
      real += dt;
      s.SetClocks(game, real, frame);
      for (int p = 0; p < physicsSteps; ++p) s.RunPhysicsPass();
      s.RunFramePass();
      s.RunLatePass();
    }
  }
  // Steps until `h` stops running; the frame it stopped in, or -1 within `limit` frames.
  int StepUntilDone(SequenceHandle h, int limit = 1000) {
    // IsRunning is tested before each step, so a handle that has already stopped returns the
    // current frame without stepping.
    for (int k = 0; k < limit && s.IsRunning(h); ++k) Step();
    return s.IsRunning(h) ? -1 : int(frame);
  }
};

// A local that notes its destruction: shows when (and in what order) a frame was destroyed.
struct Guard {
  Guard(Rig& rig, std::string name) : rig(rig), name(std::move(name)) { ++rig.live; }
  // A copy would decrement live a second time without a matching increment, and the leak checks
  // would no longer add up.
  Guard(const Guard&) = delete;
  ~Guard() {
    --rig.live;
    // Written without frame or pass, so expected traces fix the order of destruction but not its
    // moment. The moment shows from the entries around it.
    rig.trace.push_back("~" + name);
  }
  Rig& rig;
  std::string name;
};

// The name is taken by value because the coroutine frame keeps its own copy across waits, while
// rig is only a reference and must outlive the sequence. With frames = 2 the trace reads name@0,
// name@1:frame, name@2:frame, ~name; with 0 the sequence ends inside its own start.
Sequence MarkThenFrames(Rig& rig, std::string name, int frames) {
  Guard g(rig, name);
  rig.Mark(name);
  for (int k = 0; k < frames; ++k) {
    co_await NextFrame();
    rig.Mark(name);
  }
}

// Holds no Guard, so the mark on waking is the only trace entry and the timer tests can compare
// the whole trace with a single text.
Sequence WaitThenMark(Rig& rig, std::string name, double seconds, bool realClock) {
  if (realClock) {
    co_await WaitRealSeconds(seconds);
  } else {
    co_await WaitSeconds(seconds);
  }
  rig.Mark(name);
}

Sequence Forever(Rig& rig, std::string name) {
  Guard g(rig, name);
  // The wait is far longer than any test steps, so this sequence ends only by being stopped or by
  // the destruction of its scheduler. Either way the Guard reports it.
  for (;;) co_await WaitSeconds(1e9);
}

// ------------------------------------------------------------------ start

TEST(SequenceStart, EveryKindRunsAtOnceUpToItsFirstWait) {
  Rig rig;
  const ObjectId object{1, 1}, component{2, 1};
  rig.s.StartOwned(MarkThenFrames(rig, "owned", 1), component, object);
  rig.s.StartTied(MarkThenFrames(rig, "tied", 1), object);
  rig.s.StartFree(MarkThenFrames(rig, "free", 1));
  rig.s.StartTagged(MarkThenFrames(rig, "tagged", 1), SequenceTag::Text("t"), TagMode::Replace);
  // Nothing has been stepped yet: the marks come from inside the four start calls, in call order,
  // and carry no pass name.
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"owned@0", "tied@0", "free@0", "tagged@0"}));
  EXPECT_EQ(rig.s.RunningCount(), 4u);
  rig.Step();
  EXPECT_EQ(rig.s.RunningCount(), 0u);
  EXPECT_EQ(rig.live, 0);
}

// With 0 frames the coroutine reaches its end before StartFree returns. The handle is still
// non-empty, so "was started" and "is running" are separate questions. Only starting an empty
// Sequence gives an empty handle.
TEST(SequenceStart, FinishingInsideTheStartGivesAStoppedHandle) {
  Rig rig;
  const SequenceHandle h = rig.s.StartFree(MarkThenFrames(rig, "quick", 0));
  EXPECT_TRUE(bool(h));
  EXPECT_FALSE(rig.s.IsRunning(h));
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"quick@0", "~quick"}));
  EXPECT_EQ(rig.s.RunningCount(), 0u);
  EXPECT_FALSE(bool(rig.s.StartFree(Sequence())));
}

// Adds first and waits afterwards, so the first quarter is applied inside the start. 0.25 is exact
// in binary, so four additions give exactly 1 and the loop test needs no tolerance.
Sequence Fade(float& alpha) {
  while (alpha < 1) {
    alpha += 0.25f;
    co_await NextFrame();
  }
}

TEST(SequenceStart, APlainLoopOfFrames) {
  Rig rig;
  float alpha = 0;
  const SequenceHandle h = rig.s.StartFree(Fade(alpha));
  EXPECT_FLOAT_EQ(alpha, 0.25f);
  // The start brings alpha to 0.25 and frames 1 to 3 bring it to 1.0, but the sequence is then
  // still in its wait. Frame 4 resumes it, finds the condition false and ends it.
  EXPECT_EQ(rig.StepUntilDone(h), 4);
  EXPECT_FLOAT_EQ(alpha, 1.0f);
}

// ------------------------------------------------------------------ timers

TEST(SequenceTimer, ResumesInTheFirstFrameWhoseClockHasReachedTheWakeTime) {
  struct Case {
    const char* name;
    double dt, timeScale, wait;
    bool realClock;
    int startFrame;     // frames stepped before starting
    int expectedFrame;  // -1: not within 1000 frames
  };
  // The expected frame is the first whose clock is at or past start time + wait, within a small
  // epsilon. At 10 fps a wait of 0.25 s is not over at frame 2 (0.2 s) but is at frame 3 (0.3 s).
  // Started after 30 frames at 60 fps, 1.5 s ends at 0.5 + 1.5 = 2 s, which is frame 120.
  const Case cases[] = {
      {"1 s at 60 fps", 1.0 / 60, 1, 1.0, false, 0, 60},
      {"2 s at 60 fps: the sum falls short by 2e-15, the epsilon hits", 1.0 / 60, 1, 2.0, false, 0, 120},
      {"started at 0.5 s, 1.5 s more", 1.0 / 60, 1, 1.5, false, 30, 120},
      {"just over the epsilon waits a frame more", 1.0 / 60, 1, 1.0 + 1e-4, false, 0, 61},
      {"0.25 s at 10 fps", 0.1, 1, 0.25, false, 0, 3},
      {"0 is the next frame", 0.1, 1, 0.0, false, 5, 6},
      {"negative is the next frame", 0.1, 1, -2.0, false, 0, 1},
      {"half speed takes twice the frames", 0.1, 0.5, 0.5, false, 0, 10},
      {"game clock frozen at time scale 0", 0.1, 0, 0.5, false, 0, -1},
      {"real clock ignores the time scale", 0.1, 0, 0.5, true, 0, 5},
      {"real 2 s at 60 fps", 1.0 / 60, 1, 2.0, true, 0, 120},
      {"real 0 is the next frame", 0.1, 1, 0.0, true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.dt = c.dt;
    rig.timeScale = c.timeScale;
    rig.Step(c.startFrame);
    const SequenceHandle h = rig.s.StartFree(WaitThenMark(rig, "woke", c.wait, c.realClock));
    // The frozen clock uses up all 1000 steps and gives -1. Its trace is not compared, since it
    // never wakes.
    EXPECT_EQ(rig.StepUntilDone(h), c.expectedFrame);
    if (c.expectedFrame > 0) {
      EXPECT_EQ(rig.trace, std::vector<std::string>{"woke@" + std::to_string(c.expectedFrame) + ":frame"});
    }
  }
}

// Wake time decides first and start order only breaks ties. "early" is started last but is due at
// 0.02 s, between frame 1 (0.0167 s) and frame 2 (0.0333 s), while the other three share 0.05 s,
// which is frame 3.
TEST(SequenceTimer, EqualWakeTimesResumeInStartOrder) {
  Rig rig;
  for (const char* name : {"a", "b", "c"}) rig.s.StartFree(WaitThenMark(rig, name, 0.05, false));
  rig.s.StartFree(WaitThenMark(rig, "early", 0.02, false));
  rig.Step(3);
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"early@2:frame", "a@3:frame", "b@3:frame", "c@3:frame"}));
}

// A wait of 0 seconds is already due by the clock when it is queued. If the running pass took up
// new entries, the whole body could run through in frame 1, so each wait here must cost exactly
// one frame on either clock.
Sequence TinyWaitsInAPass(Rig& rig) {
  co_await NextFrame();  // now inside frame 1's pass
  co_await WaitSeconds(1e-9);
  rig.Mark("tiny");
  co_await WaitRealSeconds(1e-9);
  rig.Mark("tiny real");
  co_await WaitSeconds(0);
  rig.Mark("zero");
  co_await NextFrame();
  rig.Mark("next");
}

TEST(SequenceTimer, WaitsQueuedDuringAFramePassNeverResumeInThatPass) {
  Rig rig;
  rig.s.StartFree(TinyWaitsInAPass(rig));
  rig.Step(4);
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"tiny@2:frame", "tiny real@3:frame", "zero@4:frame"}));
  // Frame 4 resumed the zero wait, which then queued a plain NextFrame. That one also has to hold
  // until frame 5.
  rig.Step();
  EXPECT_EQ(rig.trace.back(), "next@5:frame");
}

// ------------------------------------------------------------------ passes

Sequence PassHopper(Rig& rig) {
  co_await NextFrame();
  rig.Mark("frame");
  // Awaited in the frame pass, so this frame's late pass is still to come and resumes it in frame
  // 1.
  co_await EndOfFrame();
  rig.Mark("late");
  // Awaited inside the late pass itself, which must not pick it up again: it resumes in frame 2's
  // late pass.
  co_await EndOfFrame();
  rig.Mark("late again");
  co_await NextPhysicsTick();
  rig.Mark("physics");
  // With two physics steps per frame, a wait queued in the first step resumes in the second step
  // of the same frame, so both physics marks carry frame 3.
  co_await NextPhysicsTick();
  rig.Mark("physics again");
  // Queued in a physics pass of frame 3. The expected trace puts its resumption in frame 4, not in
  // the frame pass that still follows in frame 3.
  co_await NextFrame();
  rig.Mark("frame again");
}

TEST(SequencePass, EachWaitResumesInTheNextRunOfItsPass) {
  Rig rig;
  rig.physicsSteps = 2;
  rig.s.StartFree(PassHopper(rig));
  rig.Step(4);
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"frame@1:frame", "late@1:late", "late again@2:late",
                                                 "physics@3:physics", "physics again@3:physics",
                                                 "frame again@4:frame"}));
}

// The start happens before Step, so none of frame 1's passes has run and each phase must be served
// in frame 1. The second step shows that the sequence does not wake again.
TEST(SequencePass, WaitsStartedBetweenPassesResumeInThisFramesPass) {
  struct Case {
    const char* name;
    SequencePhase phase;
    const char* expected;
  };
  const Case cases[] = {
      {"next frame", SequencePhase::Frame, "woke@1:frame"},
      {"end of frame", SequencePhase::Late, "woke@1:late"},
      {"physics tick", SequencePhase::Physics, "woke@1:physics"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.physicsSteps = 1;
    // The lambda captures nothing and receives everything as parameters. A coroutine frame stores
    // its parameters but reaches captures through the closure object, and this closure is
    // destroyed before rig, whose scheduler may still hold the frame.
    auto seq = [](Rig& rig, SequencePhase phase) -> Sequence {
      co_await NextPass(phase);
      rig.Mark("woke");
    };
    rig.s.StartFree(seq(rig, c.phase));
    rig.Step(2);
    EXPECT_EQ(rig.trace, std::vector<std::string>{c.expected});
  }
}

Sequence PhysicsCounter(int& ticks) {
  for (;;) {
    co_await NextPhysicsTick();
    ++ticks;
  }
}

// The count follows the number of physics passes, not frames: three passes in one frame give 3
// ticks, then five frames without a pass leave it at 3.
TEST(SequencePass, PhysicsWaitsFollowThePhysicsSteps) {
  Rig rig;
  int ticks = 0;
  rig.s.StartFree(PhysicsCounter(ticks));
  rig.physicsSteps = 3;
  rig.Step();
  EXPECT_EQ(ticks, 3);
  rig.physicsSteps = 0;  // time scale 0: no physics steps
  rig.Step(5);
  EXPECT_EQ(ticks, 3);
}

// ------------------------------------------------------------------ conditions

Sequence AwaitCondition(Rig& rig, bool until, const bool& flag, int& polls) {
  if (until) {
    // The comma counts the call and then yields flag. Capturing by reference holds across the wait
    // because the parameters live in the coroutine frame, which stays in place while suspended.
    co_await WaitUntil([&] { return ++polls, flag; });
  } else {
    // Negated, so that both variants wake when flag becomes true and can share one set of
    // expectations.
    co_await WaitWhile([&] { return ++polls, !flag; });
  }
  rig.Mark("woke");
}

TEST(SequenceCondition, NoSuspensionWhenItHoldsElseCheckedEveryFramePass) {
  for (bool until : {true, false}) {
    SCOPED_TRACE(until ? "WaitUntil" : "WaitWhile");
    {
      Rig rig;
      bool flag = true;
      int polls = 0;
      rig.s.StartFree(AwaitCondition(rig, until, flag, polls));
      EXPECT_EQ(rig.trace, std::vector<std::string>{"woke@0"});
      // One check at the co_await finds the condition met, so the sequence goes on without
      // suspending and its mark still belongs to the start, "@0".
      EXPECT_EQ(polls, 1);
    }
    {
      Rig rig;
      bool flag = false;
      int polls = 0;
      const SequenceHandle h = rig.s.StartFree(AwaitCondition(rig, until, flag, polls));
      rig.Step(3);
      EXPECT_TRUE(rig.s.IsRunning(h));
      EXPECT_EQ(polls, 4);  // at the co_await, then once in each of 3 frame passes
      flag = true;          // set by a frame tick, before frame 4's pass
      rig.Step();
      EXPECT_EQ(rig.trace, std::vector<std::string>{"woke@4:frame"});
      // The fifth check is the one that wakes it, in frame 4. A condition that has held is not
      // asked again.
      EXPECT_EQ(polls, 5);
    }
  }
}

Sequence ConditionFromAPass(Rig& rig, int& polls) {
  co_await NextFrame();
  // True on the third check: the first at the co_await in frame 1, the second in frame 2, the
  // third in frame 3. Had frame 1's pass polled the new entry as well, the count after one step
  // would be 2.
  co_await WaitUntil([&] { return ++polls > 2; });
  rig.Mark("woke");
}

TEST(SequenceCondition, QueuedInAFramePassFirstCheckedInTheNext) {
  Rig rig;
  int polls = 0;
  rig.s.StartFree(ConditionFromAPass(rig, polls));
  rig.Step();
  EXPECT_EQ(polls, 1);  // only the check at the co_await
  rig.Step(2);
  EXPECT_EQ(polls, 3);
  EXPECT_EQ(rig.trace, std::vector<std::string>{"woke@3:frame"});
}

// ------------------------------------------------------------------ handles

Sequence AwaitHandle(Rig& rig, std::string name, SequenceHandle target) {
  co_await target;
  rig.Mark(name);
}

// Covers both kinds of handle that are not running: one whose sequence has finished, and a default
// one that never named a sequence. Neither may suspend the waiter, so both marks come from inside
// StartFree.
TEST(SequenceHandleWait, ANotRunningSequenceContinuesAtOnce) {
  Rig rig;
  const SequenceHandle done = rig.s.StartFree(MarkThenFrames(rig, "quick", 0));
  rig.s.StartFree(AwaitHandle(rig, "waiter", done));
  rig.s.StartFree(AwaitHandle(rig, "empty", SequenceHandle{}));
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"quick@0", "~quick", "waiter@0", "empty@0"}));
}

// The waiters must come directly after their target, in the order they began waiting and ahead of
// other work in that pass. The frame case tests this hardest: "bystander" is already queued in
// frame 2's pass, behind the target, yet both waiters run before it.
TEST(SequenceHandleWait, FinishingInsideAPassResumesWaitersRightAfterInThatPass) {
  struct Case {
    const char* name;
    SequencePhase phase;
    const char* expected;
  };
  for (const Case& c : {Case{"frame", SequencePhase::Frame, "@2:frame"}, Case{"late", SequencePhase::Late, "@1:late"},
                        Case{"physics", SequencePhase::Physics, "@2:physics"}}) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.physicsSteps = 1;
    auto target = [](Rig& rig, SequencePhase phase) -> Sequence {
      // Puts the target inside frame 1's frame pass before it asks for its phase. From there the
      // late pass comes in frame 1, while the next frame and physics passes come in frame 2.
      co_await NextFrame();
      co_await NextPass(phase);
      rig.Mark("target");
    };
    const SequenceHandle t = rig.s.StartFree(target(rig, c.phase));
    rig.s.StartFree(AwaitHandle(rig, "first", t));
    rig.s.StartFree(AwaitHandle(rig, "second", t));
    rig.s.StartFree(MarkThenFrames(rig, "bystander", 2));
    rig.Step(2);
    // One expected list serves all three phases, because the target's end always falls between the
    // bystander's marks in frames 1 and 2.
    const std::string at = c.expected;
    EXPECT_EQ(rig.trace, (std::vector<std::string>{"bystander@0", "bystander@1:frame", "target" + at, "first" + at,
                                                   "second" + at, "bystander@2:frame", "~bystander"}));
  }
}

TEST(SequenceHandleWait, StoppedOutsideAPassWaitersResumeInTheNextFramePass) {
  Rig rig;
  const SequenceHandle t = rig.s.StartFree(Forever(rig, "target"));
  rig.s.StartFree(AwaitHandle(rig, "waiter", t));
  rig.Step();
  // Called between frames, so no pass is active. The target's frame is destroyed inside Stop, but
  // the waiter does not run there: it waits for frame 2's frame pass.
  rig.s.Stop(t);
  EXPECT_EQ(rig.trace, std::vector<std::string>{"~target"});
  rig.Step();
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"~target", "waiter@2:frame"}));
}

// Stops the first and the last of three waiters, so removal at either end must leave the middle
// one registered. The target runs its full two frames and then resumes only "b".
TEST(SequenceHandleWait, AStoppedWaiterLeavesItsTargetAlone) {
  Rig rig;
  const SequenceHandle t = rig.s.StartFree(MarkThenFrames(rig, "target", 2));
  const SequenceHandle a = rig.s.StartFree(AwaitHandle(rig, "a", t));
  rig.s.StartFree(AwaitHandle(rig, "b", t));
  const SequenceHandle c = rig.s.StartFree(AwaitHandle(rig, "c", t));
  rig.s.Stop(a);
  rig.s.Stop(c);
  rig.Step(3);
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"target@0", "target@1:frame", "target@2:frame", "~target", "b@2:frame"}));
}

Sequence AwaitSelf(Rig& rig) {
  // CurrentSequence is called while this sequence is running, so it yields its own handle. A real
  // wait on it could never end, hence the logged message and no suspension.
  co_await rig.s.CurrentSequence();
  rig.Mark("carried on");
}

TEST(SequenceHandleWait, WaitingForItselfLogsAndCarriesOn) {
  Rig rig;
  rig.s.StartFree(AwaitSelf(rig));
  EXPECT_EQ(rig.trace, std::vector<std::string>{"carried on@0"});
  EXPECT_TRUE(Log::Contains("Sequence: a sequence cannot wait for itself; carrying on"));
}

// ------------------------------------------------------------------ nesting

Sequence Child(Rig& rig, std::string name, int frames) {
  Guard g(rig, name);
  rig.Mark(name + " in");
  // With frames = 0 the loop body is skipped and "in" and "out" appear back to back. That is the
  // child which ends without ever suspending its parent.
  for (int k = 0; k < frames; ++k) co_await NextFrame();
  rig.Mark(name + " out");
}

// Awaits three kinds of child in turn: one that suspends for a frame, one that ends at once, and
// an empty Sequence with no body to run.
Sequence Middle(Rig& rig) {
  Guard g(rig, "middle");
  rig.Mark("middle in");
  co_await Child(rig, "inner", 1);
  co_await Child(rig, "instant", 0);
  co_await Sequence();  // empty: carries on
  rig.Mark("middle out");
}

Sequence Parent(Rig& rig) {
  Guard g(rig, "parent");
  rig.Mark("parent in");
  co_await Middle(rig);
  rig.Mark("parent out");
  co_await NextFrame();
  rig.Mark("parent end");
}

TEST(SequenceNesting, ChildrenRunInPlaceAndTheParentResumesWhenTheyEnd) {
  Rig rig;
  const SequenceHandle h = rig.s.StartFree(Parent(rig));
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"parent in@0", "middle in@0", "inner in@0"}));
  EXPECT_EQ(rig.s.RunningCount(), 1u);  // one record for the whole chain
  // Frame 1 resumes the innermost child, and the rest of the chain unwinds in the same pass. Each
  // child's "~" entry stands before its parent's next mark, so a child's frame is gone before the
  // parent's following statement runs.
  rig.Step();
  EXPECT_EQ(rig.trace,
            (std::vector<std::string>{"parent in@0", "middle in@0", "inner in@0", "inner out@1:frame", "~inner",
                                      "instant in@1:frame", "instant out@1:frame", "~instant",
                                      "middle out@1:frame", "~middle", "parent out@1:frame"}));
  rig.Step();
  EXPECT_FALSE(rig.s.IsRunning(h));
  EXPECT_EQ(rig.trace.back(), "~parent");
}

TEST(SequenceNesting, StoppingTheParentDestroysTheChildrenInnermostFirst) {
  Rig rig;
  const SequenceHandle h = rig.s.StartFree(Parent(rig));
  // Right after the start, Parent, Middle and the first Child are each suspended and each hold one
  // Guard.
  EXPECT_EQ(rig.live, 3);
  rig.trace.clear();
  rig.s.Stop(h);
  EXPECT_EQ(rig.live, 0);
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"~inner", "~middle", "~parent"}));
}

Sequence Throwing(Rig& rig, int framesFirst) {
  Guard g(rig, "thrower");
  for (int k = 0; k < framesFirst; ++k) co_await NextFrame();
  throw std::runtime_error("boom");
}

// Handles the same kind of failure twice: first thrown after a frame and caught here, then thrown
// without any wait and let through, which ends this sequence too.
Sequence Catching(Rig& rig) {
  try {
    co_await Throwing(rig, 1);
  } catch (const std::exception& e) {
    rig.Mark(std::string("caught ") + e.what());
  }
  co_await Throwing(rig, 0);  // not caught: the whole sequence ends
  rig.Mark("unreachable");
}

TEST(SequenceNesting, AChildsExceptionReachesItsParent) {
  Rig rig;
  const SequenceHandle h = rig.s.StartFree(Catching(rig));
  rig.Step();
  EXPECT_FALSE(rig.s.IsRunning(h));
  // The thrower's locals are destroyed before the parent's handler runs, so "~thrower" stands
  // before "caught boom". All of it happens in frame 1, as the second child needs no frame.
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"~thrower", "caught boom@1:frame", "~thrower"}));
  // Exactly one entry: the exception that the parent caught must not be logged.
  EXPECT_EQ(Log::Count("Sequence: unhandled exception: boom"), 1);
}

Sequence Nothing(int& n) {
  ++n;
  co_return;
}

Sequence ManyChildren(int& n, int count) {
  for (int k = 0; k < count; ++k) co_await Nothing(n);
}

// Each child ends without suspending, so the parent and its children hand control to each other
// 200000 times within a single StartFree call.
TEST(SequenceNesting, ManyChildrenThatEndAtOnceDoNotGrowTheStack) {
  Rig rig;
  int n = 0;
  rig.s.StartFree(ManyChildren(n, 200000));  // symmetric transfer both ways: constant stack depth
  EXPECT_EQ(n, 200000);
}

// ------------------------------------------------------------------ ownership

TEST(SequenceOwnership, StopComponentAndStopObjectReachOnlyTheirOwn) {
  Rig rig;
  const ObjectId a{1, 1}, b{2, 1}, c1{10, 1}, c2{11, 1}, c3{12, 1};
  // A component's sequence is registered under both its component and its object, so either
  // StopComponent(c1) or StopObject(a) can reach it. Tied and tagged sequences name at most an
  // object.
  const SequenceHandle ownedC1 = rig.s.StartOwned(Forever(rig, "c1 on a"), c1, a);
  const SequenceHandle ownedC1b = rig.s.StartOwned(Forever(rig, "c1 on a again"), c1, a);
  const SequenceHandle ownedC2 = rig.s.StartOwned(Forever(rig, "c2 on a"), c2, a);
  const SequenceHandle ownedC3 = rig.s.StartOwned(Forever(rig, "c3 on b"), c3, b);
  const SequenceHandle tiedA = rig.s.StartTied(Forever(rig, "tied a"), a);
  const SequenceHandle tiedB = rig.s.StartTied(Forever(rig, "tied b"), b);
  const SequenceHandle freeOne = rig.s.StartFree(Forever(rig, "free"));
  const SequenceHandle taggedA = rig.s.StartTagged(Forever(rig, "tagged a"), SequenceTag::Int(7), TagMode::Replace, a);
  const SequenceHandle taggedFree = rig.s.StartTagged(Forever(rig, "tagged free"), SequenceTag::Int(8), TagMode::Replace);
  EXPECT_EQ(rig.s.RunningCount(), 9u);

  rig.s.StopComponent(c1);
  // The two sequences of c1 are destroyed in reverse order of their start.
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"~c1 on a again", "~c1 on a"}));
  EXPECT_FALSE(rig.s.IsRunning(ownedC1));
  EXPECT_FALSE(rig.s.IsRunning(ownedC1b));
  EXPECT_TRUE(rig.s.IsRunning(ownedC2));
  EXPECT_TRUE(rig.s.IsRunning(tiedA));

  rig.trace.clear();
  rig.s.StopObject(a);
  // Only the number is checked here: the order in which an object's different kinds of sequence go
  // is left open.
  EXPECT_EQ(rig.trace.size(), 3u);  // c2 on a, tied a, tagged a
  for (SequenceHandle h : {ownedC2, tiedA, taggedA}) EXPECT_FALSE(rig.s.IsRunning(h));
  for (SequenceHandle h : {ownedC3, tiedB, freeOne, taggedFree}) EXPECT_TRUE(rig.s.IsRunning(h));
  EXPECT_FALSE(rig.s.IsTagRunning(SequenceTag::Int(7)));
  EXPECT_TRUE(rig.s.IsTagRunning(SequenceTag::Int(8)));

  rig.s.StopObject(a);  // nothing left: harmless
  // The free sequences have no component either, yet an empty id must not match them. The count of
  // 2 below (free, tagged free) would be lower if it did.
  rig.s.StopComponent(ObjectId{});
  rig.s.StopObject(b);
  EXPECT_EQ(rig.s.RunningCount(), 2u);
  rig.s.StopAll();
  EXPECT_EQ(rig.s.RunningCount(), 0u);
  EXPECT_EQ(rig.live, 0);
}

// The scheduler sits in an inner scope so that rig, which the Guards write to, is still there when
// the frames go. The 5 live guards are one in each Forever and three in the Parent chain.
TEST(SequenceOwnership, DestroyingTheSchedulerDestroysEveryFrame) {
  Rig rig;
  {
    Scheduler local;
    local.StartFree(Forever(rig, "free"));
    local.StartTied(Forever(rig, "tied"), ObjectId{3, 1});
    local.StartFree(Parent(rig));
    EXPECT_EQ(rig.live, 5);
  }
  EXPECT_EQ(rig.live, 0);
}

// ------------------------------------------------------------------ tags

TEST(SequenceTag, TextAndIntTagsWithReplaceAndIgnore) {
  struct Case {
    SequenceTag tag;
    TagMode mode;
    const char* name;
  };
  // Crosses both tag types with both modes. The integers include a negative one and one that does
  // not fit in 32 bits.
  const Case cases[] = {
      {SequenceTag::Text("clouds"), TagMode::Replace, "text replace"},
      {SequenceTag::Text("clouds"), TagMode::Ignore, "text ignore"},
      {SequenceTag::Int(-42), TagMode::Replace, "int replace"},
      {SequenceTag::Int(1ll << 40), TagMode::Ignore, "int ignore"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    const SequenceHandle first = rig.s.StartTagged(MarkThenFrames(rig, "first", 5), c.tag, c.mode);
    const SequenceHandle second = rig.s.StartTagged(MarkThenFrames(rig, "second", 5), c.tag, c.mode);
    EXPECT_TRUE(rig.s.IsTagRunning(c.tag));
    EXPECT_EQ(rig.s.RunningCount(), 1u);
    if (c.mode == TagMode::Replace) {
      EXPECT_NE(first, second);
      EXPECT_FALSE(rig.s.IsRunning(first));
      EXPECT_TRUE(rig.s.IsRunning(second));
      EXPECT_EQ(rig.s.TagHandle(c.tag), second);
      // Replace destroys the running sequence before the new one takes its first step, so the two
      // never overlap: "~first" comes before "second@0".
      EXPECT_EQ(rig.trace, (std::vector<std::string>{"first@0", "~first", "second@0"}));
    } else {
      // Ignore returns the handle of the sequence already running. The rejected coroutine is
      // dropped before its body starts, so not even its Guard is constructed.
      EXPECT_EQ(first, second);
      EXPECT_TRUE(rig.s.IsRunning(first));
      EXPECT_EQ(rig.trace, std::vector<std::string>{"first@0"});  // the second never ran
    }
    rig.Step(5);
    EXPECT_FALSE(rig.s.IsTagRunning(c.tag));  // a finished sequence frees its tag
    // Must start in both modes. Under Ignore, a tag still held by the finished sequence would
    // return the old handle, which is not running.
    const SequenceHandle third = rig.s.StartTagged(MarkThenFrames(rig, "third", 1), c.tag, c.mode);
    EXPECT_TRUE(rig.s.IsRunning(third));
    rig.s.StopTag(c.tag);
    EXPECT_FALSE(rig.s.IsRunning(third));
    EXPECT_FALSE(rig.s.IsTagRunning(c.tag));
  }
}

TEST(SequenceTag, TagsAreTextsOrIntegersNeverBoth) {
  // The right-hand text is put together at run time, so equality has to compare characters and not
  // addresses. Equal tags must also hash alike, or a lookup by hash would miss them.
  EXPECT_EQ(SequenceTag::Text("shake"), SequenceTag::Text(std::string("sha") + "ke"));
  EXPECT_EQ(std::hash<SequenceTag>()(SequenceTag::Text("shake")), std::hash<SequenceTag>()(SequenceTag::Text("shake")));
  EXPECT_NE(SequenceTag::Text("5"), SequenceTag::Int(5));
  EXPECT_NE(SequenceTag::Text("a"), SequenceTag::Text("b"));
  EXPECT_EQ(SequenceTag::Int(5), SequenceTag::Int(5));
  EXPECT_EQ(SequenceTag::Text("shake").TextValue(), "shake");
  EXPECT_EQ(SequenceTag::Int(9).IntValue(), 9);
  // Text is printed in quotes and integers are bare, so "'5'" and "5" stay distinct in messages.
  EXPECT_EQ(SequenceTag::Text("shake").ToString(), "'shake'");
  EXPECT_EQ(SequenceTag::Int(-3).ToString(), "-3");

  Rig rig;
  rig.s.StartTagged(Forever(rig, "text"), SequenceTag::Text("5"), TagMode::Ignore);
  rig.s.StartTagged(Forever(rig, "int"), SequenceTag::Int(5), TagMode::Ignore);
  EXPECT_EQ(rig.s.RunningCount(), 2u);
}

Sequence Restarter(Rig& rig, int generation) {
  Guard g(rig, "gen " + std::to_string(generation));
  co_await NextFrame();
  // Replace stops the sequence that is making this call. The new generation runs up to its first
  // wait inside the call, while the caller's frame has to survive until its own next wait, since
  // its code is still on the stack.
  if (generation < 2) rig.s.StartTagged(Restarter(rig, generation + 1), SequenceTag::Text("loop"), TagMode::Replace);
  rig.Mark("gen " + std::to_string(generation) + " after restart");
  // For generations 0 and 1 this wait is where the frame is destroyed, so their "end" mark is
  // never written. Generation 2 restarts nothing and is the only one to get past it.
  co_await NextFrame();
  rig.Mark("gen " + std::to_string(generation) + " end");
}

TEST(SequenceTag, ReplacingItsOwnTagFromInside) {
  Rig rig;
  rig.s.StartTagged(Restarter(rig, 0), SequenceTag::Text("loop"), TagMode::Replace);
  rig.Step(4);
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"gen 0 after restart@1:frame", "~gen 0", "gen 1 after restart@2:frame",
                                                 "~gen 1", "gen 2 after restart@3:frame",
                                                 "gen 2 end@4:frame", "~gen 2"}));
}

// StopObject has to release the tag as well as the frame. Otherwise a later start with
// TagMode::Ignore would be refused in favour of a dead sequence.
TEST(SequenceTag, ATaggedSequenceTiedToAnObjectStopsWithIt) {
  Rig rig;
  rig.s.StartTagged(Forever(rig, "tagged"), SequenceTag::Text("fox"), TagMode::Ignore, ObjectId{4, 1});
  rig.s.StopObject(ObjectId{4, 1});
  EXPECT_FALSE(rig.s.IsTagRunning(SequenceTag::Text("fox")));
  EXPECT_EQ(rig.live, 0);
}

// ------------------------------------------------------------------ stopping

TEST(SequenceStop, StoppingDestroysTheFrameAtOnce) {
  Rig rig;
  const SequenceHandle h = rig.s.StartFree(Forever(rig, "forever"));
  EXPECT_EQ(rig.live, 1);
  rig.s.Stop(h);
  EXPECT_EQ(rig.live, 0);
  EXPECT_FALSE(rig.s.IsRunning(h));
  rig.s.Stop(h);  // twice: harmless
  const SequenceHandle reused = rig.s.StartFree(Forever(rig, "next"));
  EXPECT_EQ(reused.index, h.index);  // the slot is reused, the old handle stays dead
  EXPECT_FALSE(rig.s.IsRunning(h));
  EXPECT_TRUE(rig.s.IsRunning(reused));
}

Sequence StopsItself(Rig& rig, bool& checked) {
  Guard g(rig, "self");
  co_await NextFrame();
  const SequenceHandle me = rig.s.CurrentSequence();
  // A coroutine cannot be destroyed while its own code is executing, so Stop only marks it here:
  // IsRunning turns false at once and the statements up to the next co_await still run.
  rig.s.Stop(me);
  checked = !rig.s.IsRunning(me) && rig.live == 1;  // stopped, but this frame is still alive
  rig.Mark("until the next wait");
  co_await NextFrame();
  rig.Mark("unreachable");
}

TEST(SequenceStop, StoppingItselfTakesEffectAtItsNextWait) {
  Rig rig;
  bool checked = false;
  rig.s.StartFree(StopsItself(rig, checked));
  rig.Step(3);
  EXPECT_TRUE(checked);
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"until the next wait@1:frame", "~self"}));
  EXPECT_EQ(rig.s.RunningCount(), 0u);
}

Sequence StopsItsComponent(Rig& rig, ObjectId component, int& liveAfterStop) {
  Guard g(rig, "stopper");
  co_await NextFrame();
  rig.s.StopComponent(component);
  // Read straight after the stop, from inside the stopped sequence. A value of 2 counts this
  // sequence's own Guard and the one in "other", which belongs to another component of the same
  // object.
  liveAfterStop = rig.live;
  co_await WaitSeconds(1);
  rig.Mark("unreachable");
}

TEST(SequenceStop, StoppingItsOwnComponentFromInside) {
  Rig rig;
  const ObjectId object{1, 1}, component{2, 1};
  int liveAfterStop = -1;
  rig.s.StartOwned(Forever(rig, "sibling"), component, object);
  rig.s.StartOwned(StopsItsComponent(rig, component, liveAfterStop), component, object);
  rig.s.StartOwned(Forever(rig, "other"), ObjectId{3, 1}, object);
  rig.Step(2);
  EXPECT_EQ(liveAfterStop, 2);  // the sibling went at once; the stopper's own frame waits for its next wait
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"~sibling", "~stopper"}));
  EXPECT_EQ(rig.s.RunningCount(), 1u);
}

// The stop arrives while the innermost coroutine of a chain is running. Neither this frame nor the
// one awaiting it may go yet: both are destroyed at the next wait, inner before outer, and the
// outer one is never resumed.
Sequence InnerStopsObject(Rig& rig, ObjectId object) {
  Guard g(rig, "inner");
  co_await NextFrame();
  rig.s.StopObject(object);
  co_await NextFrame();
  rig.Mark("unreachable inner");
}

Sequence OuterOfStopper(Rig& rig, ObjectId object) {
  Guard g(rig, "outer");
  co_await InnerStopsObject(rig, object);
  rig.Mark("unreachable outer");
}

TEST(SequenceStop, StoppingItsObjectFromANestedChild) {
  Rig rig;
  rig.s.StartTied(OuterOfStopper(rig, ObjectId{5, 1}), ObjectId{5, 1});
  rig.Step(3);
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"~inner", "~outer"}));
  EXPECT_EQ(rig.s.RunningCount(), 0u);
}

Sequence ConditionStopsItself(Rig& rig) {
  Guard g(rig, "cond");
  co_await WaitUntil([&] {
    if (rig.frame < 2) return false;
    // Needs CurrentSequence to be valid while a condition is being polled, not only while the body
    // runs. The true returned afterwards must not resume the body, because the sequence was
    // stopped during the check.
    rig.s.Stop(rig.s.CurrentSequence());
    return true;
  });
  rig.Mark("unreachable");
}

TEST(SequenceStop, AConditionThatStopsItsOwnSequence) {
  Rig rig;
  rig.s.StartFree(ConditionStopsItself(rig));
  rig.Step(3);
  EXPECT_EQ(rig.trace, std::vector<std::string>{"~cond"});
  EXPECT_EQ(rig.s.RunningCount(), 0u);
}

// A local whose destructor reaches back into the scheduler.
struct StopsOnDestroy {
  Rig& rig;
  SequenceHandle other;
  // Runs while the scheduler is in the middle of destroying this frame, so Stop and StartFree are
  // both entered from within StopObject. The new sequence is free, so the stop in progress does
  // not take it along.
  ~StopsOnDestroy() {
    rig.s.Stop(other);
    rig.s.StartFree(MarkThenFrames(rig, "started by a destructor", 1));
  }
};

Sequence WithReachingLocal(Rig& rig, SequenceHandle other) {
  StopsOnDestroy local{rig, other};
  for (;;) co_await NextFrame();
}

TEST(SequenceStop, DestructorsMayStopAndStartSequences) {
  Rig rig;
  const ObjectId object{6, 1};
  const SequenceHandle other = rig.s.StartFree(Forever(rig, "other"));
  rig.s.StartTied(WithReachingLocal(rig, other), object);
  rig.s.StopObject(object);
  EXPECT_FALSE(rig.s.IsRunning(other));
  // Both entries appear before StopObject returns. The new sequence makes its first mark at once
  // and is the one still counted below.
  EXPECT_EQ(rig.trace, (std::vector<std::string>{"~other", "started by a destructor@0"}));
  EXPECT_EQ(rig.s.RunningCount(), 1u);
  rig.Step();
  EXPECT_EQ(rig.s.RunningCount(), 0u);
}

// Starts 20 * 500 = 10000 timers that would not be due for 1e9 seconds. Waiting for their wake
// time would keep every stopped entry, so the limit holds only if dead entries are removed
// earlier. At most 500 sequences exist at once, which fit in 512 records.
TEST(SequenceStop, StoppedTimerWaitsDoNotPileUp) {
  Rig rig;
  std::vector<SequenceHandle> handles;
  for (int round = 0; round < 20; ++round) {
    handles.clear();
    for (int k = 0; k < 500; ++k) handles.push_back(rig.s.StartFree(Forever(rig, "f")));
    for (SequenceHandle h : handles) rig.s.Stop(h);
    rig.Step();
  }
  EXPECT_LT(rig.s.Stats().gameTimers, 1100u);
  EXPECT_EQ(rig.s.Stats().records, 512u);  // slots are reused
}

// ------------------------------------------------------------------ exceptions

Sequence ThrowsIn(Rig& rig, int where) {
  // The argument picks the place of the throw: 0 before the first wait, 1 after a wait, and any
  // other value inside a wait condition.
  Guard g(rig, "thrower");
  if (where == 0) throw std::runtime_error("at start");
  co_await NextFrame();
  if (where == 1) throw std::runtime_error("after a wait");
  // The return type is spelled out because a lambda that only throws would be deduced as void. The
  // condition is first checked at the co_await, inside the body, so this exception is reported
  // like any other from the body.
  co_await WaitUntil([]() -> bool { throw std::logic_error("in the condition"); });
  rig.Mark("unreachable");
}

TEST(SequenceException, AnUnhandledExceptionIsLoggedAndEndsTheSequence) {
  struct Case {
    int where;
    bool tagged;
    const char* expected;
  };
  const Case cases[] = {
      {0, false, "Sequence: unhandled exception: at start"},
      {1, false, "Sequence: unhandled exception: after a wait"},
      {1, true, "Sequence 'jump': unhandled exception: after a wait"},
      {2, false, "Sequence: unhandled exception: in the condition"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    Rig rig;
    const SequenceHandle bystander = rig.s.StartFree(Forever(rig, "bystander"));
    const SequenceHandle h = c.tagged ? rig.s.StartTagged(ThrowsIn(rig, c.where), SequenceTag::Text("jump"), TagMode::Ignore)
                                      : rig.s.StartFree(ThrowsIn(rig, c.where));
    rig.Step(2);
    EXPECT_FALSE(rig.s.IsRunning(h));
    EXPECT_TRUE(rig.s.IsRunning(bystander));
    // Only the bystander's Guard is left, so the thrower's frame was destroyed and the failure
    // stayed within its own sequence.
    EXPECT_EQ(rig.live, 1);
    // Must be an ASSERT: the next two lines read entry 0, which does not exist in an empty log.
    ASSERT_EQ(Log::Entries().size(), 1u);
    EXPECT_EQ(Log::Entries()[0].level, LogLevel::Error);
    EXPECT_EQ(Log::Entries()[0].text, c.expected);
  }
}

Sequence ThrowingCondition(bool& armed) {
  co_await WaitUntil([&]() -> bool {
    if (armed) throw std::runtime_error("late");
    return false;
  });
}

TEST(SequenceException, AConditionThrowingWhilePolledIsLogged) {
  Rig rig;
  bool armed = false;
  const SequenceHandle h = rig.s.StartFree(ThrowingCondition(armed));
  rig.Step();
  // The first two checks, at the co_await and in frame 1, return false. The throw therefore comes
  // from the frame pass and not from the body, and the message names the wait condition.
  armed = true;
  rig.Step();
  EXPECT_FALSE(rig.s.IsRunning(h));
  EXPECT_TRUE(Log::Contains("Sequence: unhandled exception in its wait condition: late"));
}

// ------------------------------------------------------------------ steady state

Sequence Blink(Rig& rig) {
  // Ends in the frame pass after its start, and allocates a nested child frame during that pass,
  // so the pool is used both outside and inside a pass.
  co_await NextFrame();
  co_await Child(rig, "c", 0);
}

TEST(SequencePool, StartingAndFinishingEveryFrameTakesNoNewMemoryOnceWarm) {
  Rig rig;
  const ObjectId object{8, 1};
  // Starts 400 sequences and steps once, which finishes them all, so the same load comes back
  // every round. The tags are free again by then and Replace finds nothing to replace.
  auto frame = [&] {
    for (int k = 0; k < 200; ++k) {
      rig.s.StartTied(Blink(rig), object);
      rig.s.StartTagged(Blink(rig), SequenceTag::Int(k), TagMode::Replace, object);
    }
    rig.Step();
    rig.trace.clear();
  };
  // The first rounds may grow the pool and the record table. The figures taken afterwards must
  // then hold through 100 more rounds.
  for (int k = 0; k < 5; ++k) frame();
  const size_t reserved = detail::FramePoolReservedBytes();
  const SchedulerStats before = rig.s.Stats();
  for (int k = 0; k < 100; ++k) frame();
  EXPECT_EQ(detail::FramePoolReservedBytes(), reserved);
  EXPECT_EQ(rig.s.Stats().records, before.records);
}

TEST(SequenceScheduler, ClocksAreWhatWasSet) {
  Scheduler a;
  a.SetClocks(1.5, 2.5, 7);
  EXPECT_EQ(a.GameTime(), 1.5);
  EXPECT_EQ(a.RealTime(), 2.5);
  EXPECT_EQ(a.Frame(), 7);
  // No pass is running and no sequence is being resumed, so both queries must come back empty.
  EXPECT_FALSE(a.ActivePass().has_value());
  EXPECT_FALSE(bool(a.CurrentSequence()));
}

}  // namespace
}  // namespace engine
