// Component hooks around creation, enabling, activation and deferred destruction, and
// the handles that read none once their object is gone.

#include <gtest/gtest.h>

#include <set>

#include "RuntimeTestSupport.h"

namespace {
using namespace rttest;
using Strings = std::vector<std::string>;

class Lifecycle : public RuntimeTest {};

// Awake and OnEnable run inside AddComponent, before any frame. Start waits for the next Step and
// runs there ahead of the first Update.
TEST_F(Lifecycle, AwakeAndOnEnableAtCreationStartAtTheNextFrame) {
  Make("a").AddComponent<Recorder>();
  EXPECT_EQ(Calls(), (Strings{"a.Awake", "a.OnEnable"}));
  EXPECT_EQ(Of(Step(), "a"), (Strings{"a.Start", "a.Update", "a.LateUpdate"}));
  EXPECT_EQ(Of(Step(), "a"), (Strings{"a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, InactiveObjectAwakesButStartsOnlyOnceActive) {
  rt::GameObject& parent = Make("parent");
  parent.SetActive(false);
  // The object's own flag is on, but its parent is off, so it counts as inactive. Awake does not
  // depend on that; OnEnable and Start do.
  Recorder& r = Make("a", &parent).AddComponent<Recorder>();
  EXPECT_EQ(Calls(), (Strings{"a.Awake"}));
  EXPECT_FALSE(r.ActiveAndEnabled());
  EXPECT_TRUE(Of(Step(), "a").empty());

  Calls().clear();
  // Switching the parent on calls OnEnable at once, within SetActive. The Start that was held back
  // then comes in the next frame.
  parent.SetActive(true);
  EXPECT_EQ(Calls(), (Strings{"a.OnEnable"}));
  EXPECT_EQ(Of(Step(), "a"), (Strings{"a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, DisabledComponentWaitsForStartAndSkipsUpdates) {
  Recorder& r = MakeRecorder("a");
  r.SetEnabled(false);
  // Nothing from the creation is in the list here, so OnDisable is the single entry.
  EXPECT_EQ(Calls(), (Strings{"a.OnDisable"}));
  EXPECT_TRUE(Of(Step(), "a").empty());
  // A frame spent disabled does not use up the Start: it stays pending until the component is
  // enabled.
  EXPECT_FALSE(r.Started());

  Calls().clear();
  r.SetEnabled(true);
  r.SetEnabled(true);  // the present value: nothing happens
  EXPECT_EQ(Calls(), (Strings{"a.OnEnable"}));
  EXPECT_EQ(Of(Step(), "a"), (Strings{"a.Start", "a.Update", "a.LateUpdate"}));

  Calls().clear();
  r.SetEnabled(false);
  EXPECT_TRUE(r.GetGameObject().ActiveInHierarchy()) << "the object stays active";
  EXPECT_EQ(Of(Step(), "a"), Strings{});
  r.SetEnabled(true);
  EXPECT_EQ(Of(Step(), "a"), (Strings{"a.Update", "a.LateUpdate"})) << "Start runs once";
}

TEST_F(Lifecycle, SetActiveReachesTheSubtree) {
  Recorder& parent = MakeRecorder("p");
  Recorder& child = MakeRecorder("c", &parent.GetGameObject());
  rt::GameObject& grandchild = Make("g", &child.GetGameObject());
  // Switched off by its own flag before the parent is, so that switching the parent back on can be
  // shown to leave it off.
  grandchild.SetActive(false);
  Step();

  Calls().clear();
  parent.GetGameObject().SetActive(false);
  // The change runs from the top down: the parent's components are told before the child's.
  EXPECT_EQ(Calls(), (Strings{"p.OnDisable", "c.OnDisable"}));
  // Two separate states: the child's own flag is untouched, while its state in the hierarchy also
  // depends on its ancestors.
  EXPECT_TRUE(child.GetGameObject().ActiveSelf());
  EXPECT_FALSE(child.GetGameObject().ActiveInHierarchy());
  EXPECT_TRUE(Of(Step(), "c").empty());

  Calls().clear();
  parent.GetGameObject().SetActive(false);  // the present value: nothing happens
  EXPECT_TRUE(Calls().empty());
  parent.GetGameObject().SetActive(true);
  EXPECT_EQ(Calls(), (Strings{"p.OnEnable", "c.OnEnable"}));
  EXPECT_FALSE(grandchild.ActiveInHierarchy()) << "its own flag is still off";
  // The child had started before it was switched off, so coming back brings updates but no second
  // Start.
  EXPECT_EQ(Of(Step(), "c"), (Strings{"c.Update", "c.LateUpdate"}));
}

TEST_F(Lifecycle, MovingUnderAnotherParentKeepsThePendingStart) {
  rt::GameObject& shown = Make("shown");
  rt::GameObject& hidden = Make("hidden");
  hidden.SetActive(false);
  Recorder& a = MakeRecorder("a");
  Recorder& b = MakeRecorder("b");
  // The new parent is active, so a's state does not change: no hook runs, and the pending Start
  // must survive the move.
  a.GetTransform().SetParent(&shown.GetTransform());
  // The new parent is inactive, so the move itself switches b off and calls OnDisable at once.
  b.GetTransform().SetParent(&hidden.GetTransform());
  EXPECT_EQ(Calls(), Strings{"b.OnDisable"});
  Strings calls = Step();
  EXPECT_EQ(Of(calls, "a"), (Strings{"a.Start", "a.Update", "a.LateUpdate"}));
  EXPECT_TRUE(Of(calls, "b").empty());
  Calls().clear();
  // With no parent b is a root again and only its own flag counts, so it is enabled on the spot
  // and gets the Start it was still owed.
  b.GetTransform().SetParent(nullptr);
  EXPECT_EQ(Calls(), Strings{"b.OnEnable"});
  EXPECT_EQ(Of(Step(), "b"), (Strings{"b.Start", "b.Update", "b.LateUpdate"}));
}

// A Start that turns off a component still waiting for its own Start in the same step.
TEST_F(Lifecycle, ComponentTurnedOffByAnEarlierStartDoesNotStart) {
  // The lambdas below capture nothing, so they convert to plain function pointers.
  struct Case {
    const char* name;
    void (*turnOff)(rt::Component&);
    void (*turnOn)(rt::Component&);
  };
  const Case cases[] = {
      {"disabled", [](rt::Component& c) { c.SetEnabled(false); }, [](rt::Component& c) { c.SetEnabled(true); }},
      {"deactivated", [](rt::Component& c) { c.GetGameObject().SetActive(false); },
       [](rt::Component& c) { c.GetGameObject().SetActive(true); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Order -1 puts this Start ahead of late's, whose order is the default. The names carry the
    // case's name because both rows run in the same runtime, where the first row's objects still
    // exist.
    auto& early = Make(std::string("early-") + k.name).AddComponent<OrderedRecorder<-1>>();
    auto& late = Make(std::string("late-") + k.name).AddComponent<Recorder>();
    early.onStart = [&late, &k](Recorder&) { k.turnOff(late); };
    std::string lateName = late.GetGameObject().Name();
    // The single entry shows that late got neither Start nor Update nor LateUpdate in that frame,
    // though it was waiting when the start step began.
    EXPECT_EQ(Of(Step(), lateName), (Strings{lateName + ".OnDisable"}));
    EXPECT_FALSE(late.Started());

    k.turnOn(late);
    EXPECT_EQ(Of(Step(), lateName), (Strings{lateName + ".Start", lateName + ".Update", lateName + ".LateUpdate"}));
    early.onStart = nullptr;
  }
}

// A component's Update marks a sibling, checks that it can still be used in that frame, and the
// test then checks after the Step that every way of reaching it has ended.
TEST_F(Lifecycle, DestroyIsDeferredToTheDestructionStep) {
  rt::GameObject& root = Make("root");
  Recorder& killer = MakeRecorder("killer", &root);
  Recorder& victim = MakeRecorder("victim", &root);
  // Third child of root. It moves from index 2 to index 1 once victim is gone, which shows that
  // the gap closes and the order is kept.
  rt::GameObject& after = Make("after", &root);
  Step();

  // Handles to the object, to its component and to its transform. Removing the object must end all
  // three.
  rt::Ref<rt::GameObject> obj = rt::RefOf(victim.GetGameObject());
  rt::Ref<Recorder> comp = rt::RefOf(victim);
  rt::Ref<rt::Transform> tf = rt::RefOf(victim.GetGameObject().GetTransform());
  size_t objects = runtime.GetScene().ObjectCount();
  bool seenDuringFrame = false;
  killer.onUpdate = [&](Recorder&) {
    // Marked from killer's Update, which runs before victim's. victim still gets its Update and
    // LateUpdate in this frame.
    rt::Destroy(obj);
    rt::Destroy(obj);  // marking twice is harmless
    // Marked, but still there and in its place until the destruction step.
    seenDuringFrame = obj && comp && tf && obj->IsMarkedForDestroy() && root.GetTransform().ChildCount() == 3 &&
                      &root.GetTransform().GetChild(1).GetGameObject() == obj.Get() &&
                      rt::GameObject::Find("victim") == obj;
  };
  Strings calls = Step();
  // The hook captures locals by reference, so it must not stay on the component after the test.
  killer.onUpdate = nullptr;

  EXPECT_TRUE(seenDuringFrame);
  EXPECT_EQ(Of(calls, "victim"), (Strings{"victim.Update", "victim.LateUpdate", "victim.OnDisable", "victim.OnDestroy"}));
  EXPECT_FALSE(obj);
  EXPECT_FALSE(comp);
  EXPECT_FALSE(tf);
  EXPECT_TRUE(obj == nullptr);
  EXPECT_EQ(root.GetTransform().ChildCount(), 2);
  EXPECT_EQ(&root.GetTransform().GetChild(1).GetGameObject(), &after);
  EXPECT_EQ(runtime.GetScene().ObjectCount(), objects - 1);
  EXPECT_FALSE(rt::GameObject::Find("victim"));
  EXPECT_TRUE(Of(Step(), "victim").empty());
}

TEST_F(Lifecycle, DestroyingAParentTakesTheSubtree) {
  Recorder& top = MakeRecorder("top");
  Recorder& mid = MakeRecorder("mid", &top.GetGameObject());
  rt::GameObject& hidden = Make("hidden", &mid.GetGameObject());
  hidden.SetActive(false);
  // Since it was never enabled, its removal brings OnDestroy without an OnDisable.
  Recorder& leaf = hidden.AddComponent<Recorder>();  // awake, never enabled
  Recorder& sibling = MakeRecorder("sibling");
  Step();

  std::vector<rt::Ref<rt::GameObject>> tree = {rt::RefOf(top.GetGameObject()), rt::RefOf(mid.GetGameObject()),
                                               rt::RefOf(hidden)};
  rt::Ref<Recorder> leafRef = rt::RefOf(leaf);
  rt::Destroy(mid.GetGameObject());  // a marked child of a marked parent goes once
  rt::Destroy(top.GetGameObject());
  Calls().clear();
  runtime.Step(0.25f);
  Strings removals;
  for (const auto& c : Calls())
    if (c.ends_with("OnDisable") || c.ends_with("OnDestroy")) removals.push_back(c);
  // mid was marked first, so its subtree goes first, and top follows without visiting mid again.
  // Within a subtree the parent comes before the child, and a component gets OnDisable directly
  // followed by OnDestroy.
  EXPECT_EQ(removals, (Strings{"mid.OnDisable", "mid.OnDestroy", "hidden.OnDestroy", "top.OnDisable", "top.OnDestroy"}));
  for (const auto& r : tree) EXPECT_FALSE(r);
  EXPECT_FALSE(leafRef);
  EXPECT_TRUE(rt::RefOf(sibling));
  EXPECT_EQ(runtime.GetScene().Roots().size(), 1u);
  EXPECT_EQ(runtime.GetScene().ObjectCount(), 1u);
}

TEST_F(Lifecycle, OnDestroyMayDestroyMoreInTheSameStep) {
  Recorder& a = MakeRecorder("a");
  Recorder& b = MakeRecorder("b");
  rt::Ref<rt::GameObject> bRef = rt::RefOf(b.GetGameObject());
  // b is marked while the destruction step is already running. That step must keep going until no
  // marks are left, or b would survive into the next frame.
  a.onDestroy = [bRef](Recorder&) { rt::Destroy(bRef); };
  rt::Destroy(a.GetGameObject());
  Step();
  EXPECT_FALSE(bRef);
  EXPECT_EQ(runtime.GetScene().ObjectCount(), 0u);
}

TEST_F(Lifecycle, ObjectMarkedBeforeItsFirstFrameLivesThatFrame) {
  Recorder& r = MakeRecorder("a");
  rt::Destroy(r.GetGameObject());
  EXPECT_EQ(Of(Step(), "a"), (Strings{"a.Start", "a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}))
      << "alive until the destruction step";

  Recorder& made = MakeRecorder("b");
  // Being switched off here already brought its OnDisable, and it never started, so the frame has
  // only OnDestroy left to call.
  made.GetGameObject().SetActive(false);
  rt::Destroy(made.GetGameObject());
  EXPECT_EQ(Of(Step(), "b"), (Strings{"b.OnDestroy"}));
}

TEST_F(Lifecycle, ShutdownRunsOnDestroyForEverything) {
  Strings calls;
  {
    // A second runtime beside the fixture's, so that the end of this scope runs the shutdown while
    // the test can still read the calls.
    rt::Runtime inner;
    // Created through inner's own scene, because Make works on the fixture's runtime.
    rt::GameObject& a = inner.GetScene().CreateObject("a");
    a.AddComponent<Recorder>();
    inner.GetScene().CreateObject("b", &a.GetTransform()).AddComponent<Recorder>();
    inner.Step(0.25f);
    // Drops what creation and the frame recorded, so that only the shutdown's calls remain.
    Calls().clear();
  }
  EXPECT_EQ(Calls(), (Strings{"a.OnDisable", "a.OnDestroy", "b.OnDisable", "b.OnDestroy"}));
}

TEST_F(Lifecycle, HandlesCompareByIdentityAndReadNoneOnceGone) {
  rt::GameObject& a = Make("a");
  rt::GameObject& b = Make("b");
  rt::Ref<rt::GameObject> a1 = rt::RefOf(a), a2 = rt::RefOf(a), bRef = rt::RefOf(b);
  EXPECT_TRUE(a1 == a2);
  EXPECT_FALSE(a1 == bRef);
  EXPECT_FALSE(rt::Ref<rt::GameObject>());
  // An empty handle throws on -> and does not hand out a null pointer.
  EXPECT_THROW((void)rt::Ref<rt::GameObject>()->Name(), rt::DeadHandleError);

  rt::Destroy(a);
  rt::Destroy(b);
  Step();
  // Equality compares what the handles lead to now. Both lead to nothing, so they are equal
  // although they once named different objects.
  EXPECT_TRUE(a1 == bRef) << "two dead handles are equal";
  EXPECT_TRUE(a1 == nullptr);
  EXPECT_EQ(a1.Get(), nullptr);
  EXPECT_THROW((void)a1->Name(), rt::DeadHandleError);

  // A new object in a reused slot is not the old one.
  rt::GameObject& c = Make("c");
  EXPECT_FALSE(a1);
  EXPECT_FALSE(a1 == rt::RefOf(c));
}

TEST_F(Lifecycle, InstanceIdsAreUniqueAndNeverZero) {
  std::set<int> ids;
  for (int i = 0; i < 5; ++i) {
    rt::GameObject& o = Make("o" + std::to_string(i));
    EXPECT_NE(o.InstanceId(), 0);
    ids.insert(o.InstanceId());
    // Removes o1 and o3 along the way, so that later objects may take up freed places. Their ids
    // must still be new.
    if (i % 2) rt::Destroy(o);
    Step();
  }
  for (int i = 0; i < 5; ++i) ids.insert(Make("n").InstanceId());
  // 5 ids from the loop and 5 from the objects made after it. An id used again after a removal
  // would make the set smaller than 10.
  EXPECT_EQ(ids.size(), 10u);
  EXPECT_EQ(ids.count(0), 0u);
}

// OnDestroy that builds onto the dying tree: what it adds goes with the tree, with its own
// OnDisable and OnDestroy (so it leaves whatever facility it joined), also on an object
// that was walked already.
TEST_F(Lifecycle, WhatOnDestroyAddsToTheDyingTreeGoesWithIt) {
  Recorder& parent = MakeRecorder("parent");
  Recorder& child = MakeRecorder("child", &parent.GetGameObject());
  std::vector<rt::Ref<Recorder>> added;
  // Runs in the middle of the destruction step. It adds a new object below the dying child and a
  // second Recorder on the parent, whose own hooks have run by then.
  child.onDestroy = [&added](Recorder& self) {
    rt::Scene& scene = self.GetGameObject().GetScene();
    added.push_back(rt::RefOf(scene.CreateObject("under", &self.GetTransform()).AddComponent<Recorder>()));
    // The parent was visited already.
    added.push_back(rt::RefOf(self.GetTransform().Parent()->GetGameObject().AddComponent<Recorder>()));
  };
  rt::Destroy(parent.GetGameObject());
  Strings calls = Step();
  EXPECT_EQ(Of(calls, "under"), (Strings{"under.Awake", "under.OnEnable", "under.OnDisable", "under.OnDestroy"}));
  Strings onParent = Of(calls, "parent");
  // Stops the test here if there are fewer than four entries, because end() - 4 would then point
  // before the start of the list.
  ASSERT_GE(onParent.size(), 4u);
  // Both Recorders on the parent write under the same name. The last four entries belong to the
  // added one, which goes through its whole life, without a Start, inside the destruction step.
  EXPECT_EQ(Strings(onParent.end() - 4, onParent.end()),
            (Strings{"parent.Awake", "parent.OnEnable", "parent.OnDisable", "parent.OnDestroy"}));
  ASSERT_EQ(added.size(), 2u);
  for (const auto& r : added) EXPECT_FALSE(r);
  EXPECT_EQ(runtime.GetScene().ObjectCount(), 0u);
  Step();  // nothing freed is left in the hook lists
}

}  // namespace
