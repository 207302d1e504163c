// The start step: which components it starts, in what order, and how those without a
// Start of their own become started without waiting in the start list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RuntimeTestSupport.h"

namespace {
using namespace rttest;
using Strings = std::vector<std::string>;

// Updates but has no Start: started only by being marked in the start step.
class Ticker : public rt::Component {
  RT_COMPONENT(Ticker)

 public:
  void Update() override { Note(GetGameObject().Name() + ".Update"); }
};

// No hook the frame calls at all, as most of a road's components.
class Inert : public rt::Component {
  RT_COMPONENT(Inert)
};

class SceneStart : public RuntimeTest {
 protected:
  Strings Starts() {
    Strings starts;
    for (const auto& c : Step())
      if (c.ends_with(".Start")) starts.push_back(c);
    return starts;
  }
};

TEST_F(SceneStart, TypesTellWhetherTheyHaveAStart) {
  EXPECT_TRUE(rt::TypeOf<Recorder>().HasStart());
  EXPECT_TRUE(rt::TypeOf<OrderedRecorder<3>>().HasStart());  // inherited from Recorder
  EXPECT_FALSE(rt::TypeOf<Ticker>().HasStart());
  EXPECT_FALSE(rt::TypeOf<Inert>().HasStart());
}

TEST_F(SceneStart, ManyOrdersInterleavedStartByOrderThenAwakening) {
  // Orders met in a scattered sequence, with components that have no Start between them
  // and one waiting on an inactive object: the order of awakening decides among equals.
  rt::GameObject& off = Make("off");
  off.SetActive(false);
  Make("waiting", &off).AddComponent<OrderedRecorder<-7>>();
  Make("a").AddComponent<OrderedRecorder<3>>();
  Make("t1").AddComponent<Ticker>();
  Make("b").AddComponent<OrderedRecorder<-7>>();
  Make("c").AddComponent<Recorder>();
  Make("i1").AddComponent<Inert>();
  Make("d").AddComponent<OrderedRecorder<3>>();
  Make("e").AddComponent<OrderedRecorder<-7>>();
  Make("f").AddComponent<Recorder>();
  Make("g").AddComponent<OrderedRecorder<12>>();
  EXPECT_EQ(Starts(), (Strings{"b.Start", "e.Start", "c.Start", "f.Start", "a.Start", "d.Start", "g.Start"}));

  // One order only: no bucketing needed, the order of awakening stays.
  Make("y").AddComponent<Recorder>();
  Make("x").AddComponent<Recorder>();
  off.SetActive(true);  // the waiting one joins at its order
  EXPECT_EQ(Starts(), (Strings{"waiting.Start", "y.Start", "x.Start"}));
}

TEST_F(SceneStart, ComponentsWithoutHooksAreMarkedInTheStartStep) {
  Inert& inert = Make("inert").AddComponent<Inert>();
  rt::GameObject& off = Make("off");
  off.SetActive(false);
  Inert& waiting = Make("waiting", &off).AddComponent<Inert>();
  EXPECT_FALSE(inert.Started());
  Step();
  EXPECT_TRUE(inert.Started());
  EXPECT_FALSE(waiting.Started());

  // Made during Update: marked at the next start step, like any other.
  Recorder& maker = MakeRecorder("maker");
  Inert* late = nullptr;
  maker.onUpdate = [&](Recorder&) {
    if (!late) late = &Make("late").AddComponent<Inert>();
  };
  Step();
  ASSERT_TRUE(late);
  EXPECT_FALSE(late->Started());
  off.SetActive(true);
  Step();
  EXPECT_TRUE(late->Started());
  EXPECT_TRUE(waiting.Started());

  // Turned on by a Start: marked in that same step; turned off by one: left for later.
  rt::GameObject& dark = Make("dark");
  dark.SetActive(false);
  Inert& lit = Make("lit", &dark).AddComponent<Inert>();
  Inert& dimmed = Make("dimmed").AddComponent<Inert>();
  Recorder& starter = MakeRecorder("starter");
  starter.onStart = [&](Recorder&) {
    dark.SetActive(true);
    dimmed.SetEnabled(false);
  };
  Step();
  EXPECT_TRUE(lit.Started());
  EXPECT_FALSE(dimmed.Started());
  dimmed.SetEnabled(true);
  Step();
  EXPECT_TRUE(dimmed.Started());
}

TEST_F(SceneStart, OneThatUpdatesWithoutStartIsStartedAtItsPlaceInTheStep) {
  // A Start turning it off counts only when it comes before it in the step: one started
  // already keeps updating as soon as it is on again, even within the same frame.
  Recorder& updater = MakeRecorder("updater");  // updates first: turns both on again
  Ticker& before = Make("before").AddComponent<Ticker>();
  Recorder& starter = MakeRecorder("starter");
  Ticker& after = Make("after").AddComponent<Ticker>();
  starter.onStart = [&](Recorder&) {
    before.SetEnabled(false);
    after.SetEnabled(false);
  };
  updater.onUpdate = [&](Recorder&) {
    before.SetEnabled(true);
    after.SetEnabled(true);
  };
  const Strings first = Step();
  EXPECT_TRUE(before.Started());
  EXPECT_EQ(Of(first, "before"), Strings{"before.Update"});
  EXPECT_FALSE(after.Started());
  EXPECT_EQ(Of(first, "after"), Strings{});

  updater.onUpdate = nullptr;
  EXPECT_EQ(Of(Step(), "after"), Strings{"after.Update"});
  EXPECT_TRUE(after.Started());

  // Made during Update: it waits for the next start step.
  Ticker* late = nullptr;
  updater.onUpdate = [&](Recorder&) {
    if (!late) late = &Make("late").AddComponent<Ticker>();
  };
  EXPECT_EQ(Of(Step(), "late"), Strings{});
  EXPECT_EQ(Of(Step(), "late"), Strings{"late.Update"});
}

TEST_F(SceneStart, RemovedBeforeTheirStartStepLeaveNoTrace) {
  rt::GameObject& doomed = Make("doomed");
  doomed.AddComponent<Ticker>();
  doomed.AddComponent<Inert>();
  rt::GameObject& off = Make("off");
  off.SetActive(false);
  Make("child", &off).AddComponent<Inert>();
  rt::Destroy(doomed);
  rt::Destroy(off);
  Step();  // marked started or removed, then freed: nothing may be left pointing at them
  Make("after").AddComponent<Ticker>();
  EXPECT_EQ(Of(Step(), "after"), Strings{"after.Update"});
}

}  // namespace
