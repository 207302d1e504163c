// The frame: its 13 steps in order, Start order and timing, posted actions, time, the
// error boundary, input and the random source.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "RuntimeTestSupport.h"
#include "rt/core/Input.h"
#include "rt/core/Log.h"
#include "rt/core/Message.h"
#include "rt/ui/ScriptedInput.h"

namespace {
using namespace rttest;
using Strings = std::vector<std::string>;

// The wait and the text are taken by value, so they live in the coroutine's own frame. With
// references, the caller's temporaries would be gone by the time the routine resumes after its
// wait.
rt::Routine NoteAfter(rt::NextFrame wait, std::string what) {
  co_await wait;
  Note(std::move(what));
}
// The type of the wait picks this overload. Its note lands after "draw", as the last entry of the
// step.
rt::Routine NoteAfter(rt::EndOfFrame wait, std::string what) {
  co_await wait;
  Note(std::move(what));
}

class FrameTest : public RuntimeTest {};

TEST_F(FrameTest, StepsRunInTheirOrder) {
  Recorder& a = MakeRecorder("a");
  Recorder& b = MakeRecorder("b");
  // The widget step is optional: the exact lists in PostedActionsRunInPostingOrderAtTheirStep,
  // which sets none, hold no "widgets" entry.
  runtime.SetWidgetStep([] { Note("widgets"); });
  runtime.Post([] { Note("posted"); });
  // A routine that waits for the next frame resumes in the first Step after it was started, once
  // the Updates are done and before the tweens.
  a.StartRoutine(NoteAfter(rt::NextFrame{}, "routine"));
  a.StartRoutine(NoteAfter(rt::EndOfFrame{}, "end-of-frame routine"));
  // Marking b before its first frame does not cut that frame short: it still starts and updates,
  // and its removal falls between LateUpdate and draw.
  rt::Destroy(b.GetGameObject());

  // The whole list is compared, so an extra or missing call fails the test just as a wrong order
  // does.
  EXPECT_EQ(Step(), (Strings{"input", "posted", "a.Start", "b.Start", "physics", "widgets", "a.Update", "b.Update",
                             "routine", "tweens", "animation", "a.LateUpdate", "b.LateUpdate", "b.OnDisable",
                             "b.OnDestroy", "draw", "end-of-frame routine"}));
  // A steady frame: no second Start, nothing posted, nothing to remove.
  EXPECT_EQ(Step(), (Strings{"input", "physics", "widgets", "a.Update", "tweens", "animation", "a.LateUpdate", "draw"}));
}

TEST_F(FrameTest, TimeAdvancesBeforeAnythingElseRuns) {
  std::vector<std::pair<float, float>> seen;
  // The action runs inside the Step that follows. If time were advanced later in the frame, it
  // would still read the previous frame's values.
  runtime.Post([&] { seen.emplace_back(rt::Time::Now(), rt::Time::DeltaTime()); });
  runtime.Step(0.25f);
  runtime.Post([&] { seen.emplace_back(rt::Time::Now(), rt::Time::DeltaTime()); });
  runtime.Step(0.5f);
  // The steps are sums of powers of two, so the floats are exact and can be compared with plain
  // equality: 0.25, then 0.25 + 0.5 = 0.75.
  EXPECT_EQ(seen, (std::vector<std::pair<float, float>>{{0.25f, 0.25f}, {0.75f, 0.5f}}));

  // One second in steps of 0.25 gives 4 frames. With the 2 stepped above that makes 6, and the
  // clock reads 0.75 + 1.0 = 1.75.
  runtime.Simulate(1.0f, 0.25f);
  EXPECT_EQ(runtime.FrameCount(), 6u);
  EXPECT_DOUBLE_EQ(runtime.Now(), 1.75);
}

// The objects are created in a mixed order, so creation order alone cannot pass. A plain Recorder
// sorts between -5 and 5, and the two plain ones keep their creation order, mid1 before mid2.
TEST_F(FrameTest, StartRunsByExecutionOrderThenCreationOrder) {
  Make("late").AddComponent<OrderedRecorder<5>>();
  Make("mid1").AddComponent<Recorder>();
  Make("early").AddComponent<OrderedRecorder<-5>>();
  Make("mid2").AddComponent<Recorder>();
  Strings starts;
  for (const auto& c : Step())
    if (c.ends_with(".Start")) starts.push_back(c);
  EXPECT_EQ(starts, (Strings{"early.Start", "mid1.Start", "mid2.Start", "late.Start"}));
}

// A component made at some point of frame 1: which frame runs its Start (always at the
// start step, before physics), and whether it updates in frame 1.
struct StartTimingCase {
  // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  // Called once before the first Step, to hang make on some point of frame 1. It receives make by
  // value because the copy has to live on in a hook, a routine or the action queue.
  std::function<void(RuntimeTest&, Recorder& maker, std::function<void()> make)> arrange;
  // 1 when make runs before the start step has ended, 2 when it runs later in the frame.
  uint64_t startFrame;
};

class StartTiming : public RuntimeTest, public ::testing::WithParamInterface<StartTimingCase> {};

// Steps two frames and looks for the entries of the object "n" in each. The row's arrange decides
// when "n" comes into being, and the order of the recorded calls shows where its Start ran.
TEST_P(StartTiming, NewComponentStartsAtTheStartStep) {
  Recorder& maker = MakeRecorder("maker");
  bool made = false;
  auto make = [this, &made] {
    // onUpdate and onLateUpdate fire in both frames, so without this guard frame 2 would make a
    // second "n".
    if (made) return;
    made = true;
    Make("n").AddComponent<Recorder>();
  };
  GetParam().arrange(*this, maker, make);

  for (uint64_t frame = 1; frame <= 2; ++frame) {
    Strings calls = Step();
    // Gives the index of the first match, or calls.size() when there is none. An index below the
    // size therefore means the call was recorded.
    auto at = [&](const std::string& c) { return std::find(calls.begin(), calls.end(), c) - calls.begin(); };
    bool started = at("n.Start") < static_cast<long>(calls.size());
    EXPECT_EQ(started, frame == GetParam().startFrame) << "frame " << frame;
    if (started) {
      EXPECT_LT(at("n.Start"), at("physics"));
      EXPECT_GT(at("n.Update"), at("n.Start"));
    }
    // Reached in frame 1 of the rows that start in frame 2. With InUpdate, for example, "n"
    // already exists when the LateUpdate step comes, and must still be left out of it.
    if (frame < GetParam().startFrame) {
      EXPECT_EQ(at("n.Update"), static_cast<long>(calls.size())) << "no Update before Start";
      EXPECT_EQ(at("n.LateUpdate"), static_cast<long>(calls.size())) << "no LateUpdate before Start";
    }
  }
  // The hooks hold copies of make, which refers to the local made. They are dropped here so that
  // none of them can outlive it.
  maker.onStart = maker.onUpdate = maker.onLateUpdate = nullptr;
}

// Resumes after draw, when frame 1 has passed its start step, so what make creates has to wait for
// frame 2. The function is held by value in the coroutine frame across the wait.
rt::Routine MakeAtEndOfFrame(std::function<void()> make) {
  co_await rt::EndOfFrame{};
  make();
}

// InStart is the edge case: the component is made while the start step is already running, and
// that same step still picks it up. The rows after it create theirs once the step is over.
INSTANTIATE_TEST_SUITE_P(
    Frame, StartTiming,
    ::testing::Values(
        StartTimingCase{"PostedAction", [](RuntimeTest& t, Recorder&, auto make) { t.runtime.Post(make); }, 1},
        StartTimingCase{"InStart", [](RuntimeTest&, Recorder& m, auto make) { m.onStart = [make](Recorder&) { make(); }; },
                        1},
        StartTimingCase{"InUpdate",
                        [](RuntimeTest&, Recorder& m, auto make) { m.onUpdate = [make](Recorder&) { make(); }; }, 2},
        StartTimingCase{"InLateUpdate",
                        [](RuntimeTest&, Recorder& m, auto make) { m.onLateUpdate = [make](Recorder&) { make(); }; },
                        2},
        StartTimingCase{"AtEndOfFrame",
                        [](RuntimeTest&, Recorder& m, auto make) { m.StartRoutine(MakeAtEndOfFrame(make)); }, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameTest, PostedActionsRunInPostingOrderAtTheirStep) {
  // The thread is joined before the main thread posts, which fixes the order as t1, t2, m. Without
  // the join, "m" could land anywhere among them.
  std::thread other([this] {
    runtime.Post([] { Note("t1"); });
    runtime.Post([] { Note("t2"); });
  });
  other.join();
  runtime.Post([this] {
    Note("m");
    // An action posted by a running action is left for the next frame, so an action that posts
    // itself again cannot hold up the current one.
    runtime.Post([] { Note("posted by an action"); });
  });
  EXPECT_TRUE(Calls().empty()) << "nothing runs before the frame";
  EXPECT_EQ(Step(), (Strings{"input", "t1", "t2", "m", "physics", "tweens", "animation", "draw"}));
  EXPECT_EQ(Step(), (Strings{"input", "posted by an action", "physics", "tweens", "animation", "draw"}));
}

// Throws "boom" from the hook named in ThrowIn().
std::string& ThrowIn() {
  // One string shared by the whole test program. A test that sets it has to clear it again, or
  // Throwers in later tests would throw too.
  static std::string where;
  return where;
}
// Each hook passes its own name to Maybe, so a single string selects the one place that throws and
// the other hooks stay quiet.
class Thrower : public rt::Component {
  RT_COMPONENT(Thrower)

 public:
  // Registers Poke by name, which is how SendMessage reaches it.
  static void Describe(rt::TypeBuilder<Thrower>& b) { b.Message("Poke", &Thrower::Poke); }
  void Awake() override { Maybe("Awake"); }
  void OnEnable() override { Maybe("OnEnable"); }
  void OnDisable() override { Maybe("OnDisable"); }
  void Start() override { Maybe("Start"); }
  void Update() override { Maybe("Update"); }
  void LateUpdate() override { Maybe("LateUpdate"); }
  void OnDestroy() override { Maybe("OnDestroy"); }
  void Poke() { Maybe("Poke"); }

 private:
  static void Maybe(const char* hook) {
    // Compares the text, not the pointers. After ThrowIn is cleared, the empty string matches no
    // hook name and nothing throws.
    if (ThrowIn() == hook) throw std::runtime_error("boom");
  }
};

// The throw sits behind the wait, so it happens when the frame resumes the routine and not inside
// the test's call to StartRoutine.
rt::Routine ThrowingRoutine() {
  co_await rt::NextFrame{};
  throw std::runtime_error("boom");
}

struct BoundaryCase {
  // Both the value given to ThrowIn and the base of the test's name. "posted", "routine" and "dead
  // handle" match no hook, so in those rows the error comes from act alone.
  const char* where;
  std::string line;  // the one error line
  // Null for the hooks that run anyway during creation or in a plain frame. The others need a
  // Destroy, a message, a posted action or a routine to set them off.
  std::function<void(rt::Runtime&, Thrower&)> act;  // what makes it throw, after creation
};

class ErrorBoundary : public RuntimeTest, public ::testing::WithParamInterface<BoundaryCase> {};

// Makes one thing throw, either during creation or within the single Step, and checks that exactly
// one error was logged and that the frame still reached draw.
TEST_P(ErrorBoundary, LogsTheErrorAndTheFrameGoesOn) {
  // Has to exist before the component does, because Awake and OnEnable throw while AddComponent is
  // running.
  rt::LogCapture log;
  ThrowIn() = GetParam().where;
  rt::GameObject& obj = Make("t");
  Thrower& thrower = obj.AddComponent<Thrower>();
  // The "dead handle" row also fetches this Recorder and makes its Update throw.
  obj.AddComponent<Recorder>();  // a second component on the same object
  if (GetParam().act) GetParam().act(runtime, thrower);
  Strings calls = Step();
  // Cleared before the fixture is torn down, so that hooks run by the teardown do not throw as
  // well.
  ThrowIn().clear();

  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_TRUE(log.Contains(GetParam().line)) << (log.Lines().empty() ? "" : log.Lines().front());
  EXPECT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "draw") << "the frame ran to its end";
  EXPECT_EQ(runtime.FrameCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Frame, ErrorBoundary,
    ::testing::Values(
        BoundaryCase{"Awake", "error: Awake in Thrower on t: boom", nullptr},
        BoundaryCase{"OnEnable", "error: OnEnable in Thrower on t: boom", nullptr},
        BoundaryCase{"Start", "error: Start in Thrower on t: boom", nullptr},
        BoundaryCase{"Update", "error: Update in Thrower on t: boom", nullptr},
        BoundaryCase{"LateUpdate", "error: LateUpdate in Thrower on t: boom", nullptr},
        BoundaryCase{"OnDisable", "error: OnDisable in Thrower on t: boom",
                     [](rt::Runtime&, Thrower& t) { rt::Destroy(t.GetGameObject()); }},
        BoundaryCase{"OnDestroy", "error: OnDestroy in Thrower on t: boom",
                     [](rt::Runtime&, Thrower& t) { rt::Destroy(t.GetGameObject()); }},
        BoundaryCase{"Poke", "error: Poke in Thrower on t: boom",
                     [](rt::Runtime& r, Thrower& t) {
                       // The action runs later, inside Step, so it holds a handle to the object.
                       // SendMessage still returns 1: a receiver that throws counts as reached.
                       r.Post([o = rt::RefOf(t.GetGameObject())] { EXPECT_EQ(rt::SendMessage(*o, "Poke"), 1); });
                     }},
        BoundaryCase{"posted", "error: posted action: boom",
                     [](rt::Runtime& r, Thrower&) {
                       r.Post([] { throw std::runtime_error("boom"); });
                       r.Post([] { Note("next action"); });
                     }},
        BoundaryCase{"routine", "error: routine in Thrower on t: boom",
                     [](rt::Runtime&, Thrower& t) { t.StartRoutine(ThrowingRoutine()); }},
        BoundaryCase{"dead handle", "error: Update in Recorder on t: use of a removed object",
                     [](rt::Runtime& r, Thrower& t) {
                       // The object is created, marked and removed on the spot by RunDestructions,
                       // so the handle is already dead when the frame begins. Using it in Update
                       // throws, and the error is logged under the Recorder whose hook was
                       // running.
                       rt::GameObject& gone = r.GetScene().CreateObject("gone");
                       rt::Ref<rt::GameObject> ref = rt::RefOf(gone);
                       rt::Destroy(gone);
                       r.GetScene().RunDestructions();
                       t.GetComponent<Recorder>()->onUpdate = [ref](Recorder&) { (void)ref->Name(); };
                     }}),
    [](const auto& info) {
      std::string name = info.param.where;
      // Test names may not contain spaces, so "dead handle" becomes "deadhandle".
      std::erase(name, ' ');
      return name;
    });

TEST_F(FrameTest, ErrorBoundaryLetsTheRestOfTheStepRun) {
  rt::LogCapture log;
  ThrowIn() = "Update";
  Make("t").AddComponent<Thrower>();
  // Made after the throwing object, so its Update entry shows that the step went on past the
  // throw.
  MakeRecorder("after");
  runtime.Post([] { throw std::runtime_error("boom"); });
  runtime.Post([] { Note("next action"); });
  Strings calls = Step();
  ThrowIn().clear();
  // One error from the first posted action and one from Thrower's Update.
  EXPECT_EQ(log.ErrorCount(), 2);
  EXPECT_EQ(Of(calls, "after"), (Strings{"after.Start", "after.Update", "after.LateUpdate"}));
  EXPECT_NE(std::find(calls.begin(), calls.end(), "next action"), calls.end());
}

// Input: one primary pointer; each row is one frame's queued events and what it reads.
struct InputFrame {
  std::vector<rt::PointerEvent::Kind> events;
  // down and up say that a press or a release happened within the frame. held is the state left
  // after the frame's last event.
  bool down, up, held;
};

TEST(Input, PressAndReleaseAreSeenInTheFrameTheyHappen) {
  using K = rt::PointerEvent::Kind;
  // The rows run on one InputState, so held carries over: row 3 has no events but is still held
  // from the press in row 2. With both kinds in one frame the last event decides, so Down then Up
  // ends released, and Up then Down ends held.
  const std::vector<InputFrame> frames = {
      {{}, false, false, false},
      {{K::Down}, true, false, true},
      {{}, false, false, true},
      {{K::Up}, false, true, false},
      {{K::Down, K::Up}, true, true, false},  // a tap inside one frame
      {{K::Up, K::Down}, true, true, true},
      {{K::Move}, false, false, true},
      {{K::Up}, false, true, false},
  };
  rt::InputState input;
  for (size_t i = 0; i < frames.size(); ++i) {
    // x is ten times the row's index, so the last row, index 7, leaves the pointer at 70.
    for (K k : frames[i].events) input.Queue({k, {10.0f * static_cast<float>(i), 20}});
    // Events queued before this call belong to the frame it begins, and those of the frame before
    // are dropped.
    input.BeginFrame(i + 1);
    EXPECT_EQ(input.PointerDown(), frames[i].down) << "frame " << i + 1;
    EXPECT_EQ(input.PointerUp(), frames[i].up) << "frame " << i + 1;
    EXPECT_EQ(input.PointerHeld(), frames[i].held) << "frame " << i + 1;
    EXPECT_EQ(input.Events().size(), frames[i].events.size());
  }
  EXPECT_EQ(input.PointerPosition().x, 70.0f) << "the last event's position stays";
}

TEST(Input, ScriptedSourceFeedsItsFrames) {
  rt::ScriptedInput script;
  // Out of order on purpose: a later hold written first, as an unsorted script would.
  script.Hold(4, 6);
  // A hold that starts and ends in frame 2 gives a press and a release at once and is not held
  // afterwards. Hold(4, 6) presses in frame 4, is held through frame 5 and releases in frame 6.
  script.Hold(2, 2);
  rt::InputState input;
  // The source is used through a pointer. script is declared before input, so it is destroyed
  // after it.
  input.SetSource(&script);
  std::vector<std::tuple<bool, bool, bool>> seen;
  for (uint64_t f = 1; f <= 6; ++f) {
    input.BeginFrame(f);
    seen.emplace_back(input.PointerDown(), input.PointerUp(), input.PointerHeld());
  }
  EXPECT_EQ(seen, (std::vector<std::tuple<bool, bool, bool>>{{false, false, false},
                                                              {true, true, false},
                                                              {false, false, false},
                                                              {true, false, true},
                                                              {false, false, true},
                                                              {false, true, false}}));
  EXPECT_TRUE(script.Finished());
}

TEST_F(FrameTest, UpdateSeesThePointerThroughTheRuntime) {
  Recorder& r = MakeRecorder("r");
  std::vector<std::pair<bool, bool>> seen;
  // The static rt::Input calls must read the same state that is filled through runtime.GetInput()
  // below. Frame 1 sees the whole tap and frame 2 sees nothing of it.
  r.onUpdate = [&](Recorder&) { seen.emplace_back(rt::Input::PointerDown(), rt::Input::PointerUp()); };
  runtime.GetInput().QueueDown();
  runtime.GetInput().QueueUp();
  Step();
  Step();
  // The hook captures the local seen by reference, so it is removed before that goes away.
  r.onUpdate = nullptr;
  EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}}));
}

std::vector<float> Draws(int n) {
  std::vector<float> out;
  for (int i = 0; i < n; ++i) out.push_back(rt::Random::Range(-3.0f, 3.0f));
  return out;
}

TEST(Random, SameSeedRepeats) {
  std::vector<float> first;
  {
    // The inner scope ends this runtime before the second one is created.
    rt::Runtime a(rt::RuntimeOptions{.randomSeed = 7});
    first = Draws(20);
    // Seeding goes back to the start of the sequence, so the 20 draws equal the first 20 and do
    // not continue them.
    rt::Random::Seed(7);
    EXPECT_EQ(Draws(20), first) << "reseeding repeats";
    rt::Random::Seed(8);
    EXPECT_NE(Draws(20), first);
  }
  // The last seed used was 8. Getting the first draws again shows that a new runtime applies its
  // own seed and keeps nothing from the previous generator.
  rt::Runtime b(rt::RuntimeOptions{.randomSeed = 7});
  EXPECT_EQ(Draws(20), first) << "a new runtime with the seed repeats";
}

TEST(Random, RangesStayInBounds) {
  rt::Runtime r;
  std::set<int> ints;
  for (int i = 0; i < 2000; ++i) {
    float f = rt::Random::Range(0.0f, 0.15f);
    EXPECT_GE(f, 0.0f);
    EXPECT_LE(f, 0.15f);
    // 2000 draws make it practically impossible to miss one of the three values, so the exact set
    // can be expected below.
    ints.insert(rt::Random::Range(2, 5));
  }
  EXPECT_EQ(ints, (std::set<int>{2, 3, 4})) << "int ranges leave out the maximum";
  // Equal bounds return that bound, also for ints, where leaving out the maximum would otherwise
  // leave nothing to draw from.
  EXPECT_EQ(rt::Random::Range(3, 3), 3);
  EXPECT_EQ(rt::Random::Range(1.0f, 1.0f), 1.0f);
}

}  // namespace
