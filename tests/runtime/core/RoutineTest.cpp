// Timed routines: started eagerly, their waits, and their end with the owning object.

#include <gtest/gtest.h>

#include <utility>
#include <variant>

#include "RuntimeTestSupport.h"
#include "rt/core/Log.h"

namespace {
using namespace rttest;
using Strings = std::vector<std::string>;
using Wait = std::variant<rt::NextFrame, rt::EndOfFrame, rt::Seconds>;

// Notes Where() after each wait.
rt::Routine Waits(std::vector<Wait> waits, Strings* seen) {
  // The list is a by-value parameter, so the coroutine keeps its own copy across suspensions; a
  // reference to a caller's temporary would dangle after the first wait. What `seen` points at
  // must outlive the routine.
  for (const Wait& w : waits) {
    if (std::holds_alternative<rt::NextFrame>(w))
      co_await rt::NextFrame{};
    else if (std::holds_alternative<rt::EndOfFrame>(w))
      co_await rt::EndOfFrame{};
    else
      co_await std::get<rt::Seconds>(w);
    // Noted only after a wait has ended, so a routine stopped in its first wait leaves the list
    // empty.
    seen->push_back(Where());
  }
}

// Runs `fn` from inside a routine step, which lets a test start one routine out of another.
// Whatever is not NextFrame waits for the end of the frame, Seconds included.
rt::Routine Then(Wait first, std::function<void()> fn) {
  if (std::holds_alternative<rt::NextFrame>(first))
    co_await rt::NextFrame{};
  else
    co_await rt::EndOfFrame{};
  fn();
}

class Routines : public RuntimeTest {};

// StartRoutine runs the body before it returns: the first note is there without a Step, and a body
// that never waits is Finished at once.
TEST_F(Routines, RunAtOnceUpToTheirFirstWait) {
  Recorder& r = MakeRecorder("r");
  // The lambda captures nothing and gets the list as a parameter: parameters are copied into the
  // coroutine, while captures would stay in the lambda object and be read through it after each
  // resume.
  auto body = [](Strings* out) -> rt::Routine {
    out->push_back("before");
    co_await rt::NextFrame{};
    out->push_back("after");
  };
  Strings seen;
  rt::RoutineHandle h = r.StartRoutine(body(&seen));
  EXPECT_EQ(seen, Strings{"before"});
  EXPECT_EQ(h.State(), rt::RoutineState::Waiting);
  Step();
  EXPECT_EQ(seen, (Strings{"before", "after"}));
  EXPECT_EQ(h.State(), rt::RoutineState::Finished);

  auto noWait = [](Strings* out) -> rt::Routine {
    out->push_back("only");
    co_return;
  };
  EXPECT_EQ(r.StartRoutine(noWait(&seen)).State(), rt::RoutineState::Finished);
  EXPECT_EQ(seen.back(), "only");
}

// The moment the routine under test is started. Setup is before the first Step, so its first
// NextFrame ends in frame 1; the same wait begun in frame 1's Update ends in frame 2.
enum class From { Setup, Update, RoutineStep, EndOfFrameStep };

struct WaitCase {
  const char* name;
  From from;  // where the routine is started (frame 1, dt 0.25 s)
  std::vector<Wait> waits;
  Strings resumes;  // Where() after each wait: "2" step 7 of frame 2, "2e" its end of frame
};

class RoutineWaits : public RuntimeTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaits, ResumeAtTheirStep) {
  const WaitCase& k = GetParam();
  Recorder& r = MakeRecorder("r");
  Strings seen;
  // Copyable, so it can be stored in onUpdate or handed to Then; the waits travel as a copy, the
  // recorder and the list by reference.
  auto start = [&r, &seen, waits = k.waits] { r.StartRoutine(Waits(waits, &seen)); };
  switch (k.from) {
    case From::Setup: start(); break;
    case From::Update:
      // Update comes every frame; the flag kept in the closure lets only the first call, in frame
      // 1, start the routine.
      r.onUpdate = [start, done = false](Recorder&) mutable {
        if (!std::exchange(done, true)) start();
      };
      break;
    // The outer routine resumes in step 7 of frame 1 and starts the tested one there. A NextFrame
    // begun in that step must give "2": it is not picked up again in the same pass.
    case From::RoutineStep: r.StartRoutine(Then(rt::NextFrame{}, start)); break;
    // Started during frame 1's end of frame, so another EndOfFrame has to wait for "2e", while
    // NextFrame ends earlier, at "2".
    case From::EndOfFrameStep: r.StartRoutine(Then(rt::EndOfFrame{}, start)); break;
  }
  // No case needs more than three frames; the spare ones would show a wait that resumes too often.
  for (int i = 0; i < 5; ++i) Step(0.25f);
  r.onUpdate = nullptr;
  EXPECT_EQ(seen, k.resumes);
}

// Seconds end at the first step 7 where enough time has passed. From frame 1's Update, at 0.25 s a
// frame, 0.25 is reached in frame 2 and 0.5 in frame 3; 0.3 is not yet reached in frame 2 and so
// also ends in frame 3.
INSTANTIATE_TEST_SUITE_P(
    Routines, RoutineWaits,
    ::testing::Values(
        WaitCase{"SetupNextFrame", From::Setup, {rt::NextFrame{}, rt::NextFrame{}}, {"1", "2"}},
        WaitCase{"SetupEndOfFrame", From::Setup, {rt::EndOfFrame{}}, {"1e"}},
        WaitCase{"UpdateNextFrame", From::Update, {rt::NextFrame{}}, {"2"}},
        WaitCase{"UpdateSecondsZero", From::Update, {rt::Seconds{0}}, {"2"}},
        WaitCase{"UpdateEndOfFrame", From::Update, {rt::EndOfFrame{}}, {"1e"}},
        WaitCase{"EndOfFrameTwice", From::Update, {rt::EndOfFrame{}, rt::EndOfFrame{}}, {"1e", "2e"}},
        WaitCase{"EndNextEnd", From::Update, {rt::EndOfFrame{}, rt::NextFrame{}, rt::EndOfFrame{}}, {"1e", "2", "2e"}},
        WaitCase{"SecondsOneFrame", From::Update, {rt::Seconds{0.25f}, rt::Seconds{0.25f}}, {"2", "3"}},
        WaitCase{"SecondsTwoFrames", From::Update, {rt::Seconds{0.5f}}, {"3"}},
        WaitCase{"SecondsBetweenFrames", From::Update, {rt::Seconds{0.3f}}, {"3"}},
        WaitCase{"RoutineStepNextFrame", From::RoutineStep, {rt::NextFrame{}}, {"2"}},
        WaitCase{"RoutineStepEndOfFrame", From::RoutineStep, {rt::EndOfFrame{}}, {"1e"}},
        WaitCase{"EndStepEndOfFrame", From::EndOfFrameStep, {rt::EndOfFrame{}}, {"2e"}},
        WaitCase{"EndStepNextFrame", From::EndOfFrameStep, {rt::NextFrame{}}, {"2"}},
        WaitCase{"EndStepSecondsZero", From::EndOfFrameStep, {rt::Seconds{0}}, {"2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Something happens to the owner in frame 3's Update; the routine notes every step 7.
struct EndCase {
  const char* name;
  bool onParent;     // act on the owner's parent instead of the owner
  bool destroy;      // destroy instead of deactivate
  Strings resumes;   // destruction waits for its step; deactivation is at once
};

class RoutineEnd : public RuntimeTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RoutineEnd, OwnerGoneOrInactiveStopsItForGood) {
  const EndCase& k = GetParam();
  rt::GameObject& parent = Make("parent");
  Recorder& owner = MakeRecorder("owner", &parent);
  // The driver sits on an object of its own, outside the parent, so that acting on the target
  // leaves it running.
  Recorder& driver = MakeRecorder("driver");
  // The loop has no end of its own, so the routine can only be Stopped from outside, never
  // Finished.
  auto loop = [](Strings* out) -> rt::Routine {
    for (;;) {
      co_await rt::NextFrame{};
      out->push_back(Where());
    }
  };
  Strings seen;
  rt::RoutineHandle h = owner.StartRoutine(loop(&seen));
  rt::GameObject& target = k.onParent ? parent : owner.GetGameObject();
  driver.onUpdate = [&](Recorder&) {
    if (rt::Time::FrameCount() != 3) return;
    if (k.destroy)
      rt::Destroy(target);
    else
      target.SetActive(false);
  };
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(h.State(), rt::RoutineState::Stopped);
  // Only for the deactivated cases: after a destruction the reference no longer names a living
  // object.
  if (!k.destroy) target.SetActive(true);  // coming back does not revive it
  for (int i = 0; i < 3; ++i) Step();
  driver.onUpdate = nullptr;
  EXPECT_EQ(seen, k.resumes);
  EXPECT_EQ(h.State(), rt::RoutineState::Stopped);
  // The runtime has let go of the routine, yet the handle still answers with its last state.
  EXPECT_EQ(runtime.GetRoutines().Count(), 0u);
}

// Frame 3's Update comes before its step 7. Deactivating there already prevents the note "3";
// destroying lets that step run and stops the routine later in the same frame. Acting on the
// parent gives the same lists as acting on the owner.
INSTANTIATE_TEST_SUITE_P(Routines, RoutineEnd,
                         ::testing::Values(EndCase{"DeactivateOwner", false, false, {"1", "2"}},
                                           EndCase{"DeactivateParent", true, false, {"1", "2"}},
                                           EndCase{"DestroyOwner", false, true, {"1", "2", "3"}},
                                           EndCase{"DestroyParent", true, true, {"1", "2", "3"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Routines, DeactivatingItsOwnObjectEndsItAtItsNextWait) {
  Recorder& r = MakeRecorder("r");
  auto body = [](Recorder* self, Strings* out) -> rt::Routine {
    co_await rt::NextFrame{};
    // Running code is not cut off here: the stop takes hold when the body suspends at the next
    // co_await.
    self->GetGameObject().SetActive(false);
    out->push_back("runs on to its wait");
    co_await rt::NextFrame{};
    out->push_back("never");
  };
  Strings seen;
  rt::RoutineHandle h = r.StartRoutine(body(&r, &seen));
  Step();
  EXPECT_EQ(h.State(), rt::RoutineState::Stopped);
  // Active again before the second Step, so a routine that was merely paused would resume and note
  // "never".
  r.GetGameObject().SetActive(true);
  Step();
  EXPECT_EQ(seen, Strings{"runs on to its wait"});
}

TEST_F(Routines, StoppedByHandleOrByTheirComponent) {
  Recorder& r = MakeRecorder("r");
  Strings a, b, c;
  rt::RoutineHandle ha = r.StartRoutine(Waits({rt::NextFrame{}}, &a));
  rt::RoutineHandle hb = r.StartRoutine(Waits({rt::EndOfFrame{}}, &b));
  rt::RoutineHandle hc = MakeRecorder("other").StartRoutine(Waits({rt::NextFrame{}}, &c));
  ha.Stop();
  ha.Stop();  // over already: no effect
  // Reaches only what this component started: `hb` is still waiting, `ha` is over, and `hc`
  // belongs to another recorder.
  r.StopAllRoutines();
  Step();
  EXPECT_TRUE(a.empty());
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(c, Strings{"1"}) << "another component's routine goes on";
  EXPECT_EQ(ha.State(), rt::RoutineState::Stopped);
  EXPECT_EQ(hb.State(), rt::RoutineState::Stopped);
  EXPECT_EQ(hc.State(), rt::RoutineState::Finished);
  // A handle that was never given a routine counts as done.
  EXPECT_TRUE(rt::RoutineHandle().Done());
}

TEST_F(Routines, NotStartedOnAnInactiveObject) {
  rt::LogCapture log;
  Recorder& r = MakeRecorder("r");
  r.GetGameObject().SetActive(false);
  Strings seen;
  auto body = [](Strings* out) -> rt::Routine {
    out->push_back("ran");
    co_return;
  };
  // Calling the body only creates the coroutine; StartRoutine would run it. Refused, it runs
  // nothing and still returns a handle that can be asked.
  EXPECT_EQ(r.StartRoutine(body(&seen)).State(), rt::RoutineState::Stopped);
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(log.Contains("error: routine not started: r is inactive"));
}

TEST_F(Routines, SecondsCountGameTime) {
  Recorder& r = MakeRecorder("r");
  Strings seen;
  rt::RoutineHandle h = r.StartRoutine(Waits({rt::Seconds{1.0f}}, &seen));
  // Nine frames of 0.1 s stay below the second. The next one brings the sum to about 1.4, far
  // enough past 1.0 that float rounding cannot decide the result, and it is frame 10.
  runtime.Simulate(0.9f, 0.1f);
  EXPECT_TRUE(seen.empty());
  Step(0.5f);  // a long frame carries it past the mark
  EXPECT_EQ(seen, Strings{"10"});
  EXPECT_EQ(h.State(), rt::RoutineState::Finished);
}

}  // namespace
