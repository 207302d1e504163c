// The host bridge and its desktop stand-in: classes by name, the activity and bridge
// objects, void calls that raise host exceptions, and argument release around a call.

#include <gtest/gtest.h>

#include <optional>

#include "rt/platform/Host.h"

namespace {

using rt::HostClass;
using rt::HostException;
using rt::HostNames;
using rt::HostObject;
using rt::Jni;

// Checks the host bridge against a simulated host, with no JVM. A fixture test gets a
// SimulatedHost of its own, which is current while it lives, so lookups that start at
// HostClass::Find reach it and can be compared with the objects the host itself hands out. Calls
// go either through CallVoid or through the longer path of method id, converted arguments, call
// and release; that second path is where the reference counts are checked. The plain TEST cases
// leave the fixture out because they need to start with no host at all.
class HostTest : public ::testing::Test {
 public:
  // Looked up afresh on each use, so the result follows whichever host is current and turns to
  // none when the bridge is marked absent.
  HostObject Bridge() { return HostClass::Find(HostNames::kSplashBridgeClass).CallStaticObject("getSplashAdManager"); }
  HostObject Activity() { return HostClass::Find(HostNames::kPlayerClass).GetStaticObject("currentActivity"); }

  // An ad view that notes when the splash bridge puts it up and takes it down.
  HostObject MakeView(std::vector<std::string>& notes) {
    // The methods keep a reference to the caller's vector, so it must outlive the view. The name
    // is captured as a pointer, which is fine because it points at a string literal.
    rt::HostClassDef def{.name = HostNames::kSplashAdClass};
    for (const char* m : {"onAttachedToWindow", "onDetachedFromWindow"})
      def.methods.push_back({m, "()V", [&notes, m](const HostObject&, const std::vector<rt::HostValue>&) { notes.push_back(m); }});
    return HostObject::Make(HostClass::Make(std::move(def)));
  }

  rt::SimulatedHost host;
};

TEST_F(HostTest, FindsTheClassesAndObjectsTheGameAsksFor) {
  EXPECT_EQ(Activity(), host.Activity());
  EXPECT_TRUE(Activity());
  EXPECT_EQ(Bridge(), host.SplashBridge());
  EXPECT_EQ(HostClass::Find(HostNames::kNativeBridgeClass).CallStaticObject("getNativeAdManager"), host.NativeBridge());
  EXPECT_TRUE(host.NativeBridge());
  EXPECT_FALSE(HostClass::Find("com/example/Missing"));
  EXPECT_FALSE(HostClass::Find(HostNames::kPlayerClass).GetStaticObject("noSuchField"));
  // A missing class answers none all the way down, so a caller only checks the result.
  EXPECT_FALSE(HostClass::Find("com/example/Missing").CallStaticObject("getSplashAdManager"));
  // Unlike a missing class or field, which gives none, a missing static method on a class that
  // exists throws.
  EXPECT_THROW(HostClass::Find(HostNames::kSplashBridgeClass).CallStaticObject("noSuchMethod"), HostException);
}

TEST_F(HostTest, MissingActivityAndBridgesAnswerNone) {
  host.SetActivityPresent(false);
  host.SetSplashBridgePresent(false);
  host.SetNativeBridgePresent(false);
  EXPECT_FALSE(Activity());
  EXPECT_FALSE(Bridge());
  EXPECT_FALSE(HostClass::Find(HostNames::kNativeBridgeClass).CallStaticObject("getNativeAdManager"));
  host.SetActivityPresent(true);
  EXPECT_EQ(Activity(), host.Activity());
}

TEST(HostBridge, NoHostFindsNothing) {
  // A host left alive by another test would make the lookups below succeed, so the test stops here
  // if there is one.
  ASSERT_EQ(rt::SimulatedHost::Current(), nullptr);
  EXPECT_FALSE(HostClass::Find(HostNames::kPlayerClass));
  EXPECT_FALSE(HostClass::Find(HostNames::kPlayerClass).GetStaticObject("currentActivity"));
}

TEST_F(HostTest, TheLastHostMadeIsCurrent) {
  rt::SimulatedHost inner;
  EXPECT_EQ(rt::SimulatedHost::Current(), &inner);
  EXPECT_NE(inner.Activity(), host.Activity());
  EXPECT_EQ(Activity(), inner.Activity());  // the last one made is current
}

TEST(HostBridge, CurrentIsTheLastMadeStillAliveInAnyOrderOfRelease) {
  // Optionals let the older host go first; plain locals would be destroyed newest first and never
  // try that order.
  std::optional<rt::SimulatedHost> first(std::in_place), second(std::in_place);
  first.reset();
  EXPECT_EQ(rt::SimulatedHost::Current(), &*second);
  EXPECT_EQ(HostClass::Find(HostNames::kPlayerClass).GetStaticObject("currentActivity"), second->Activity());
  second.reset();
  EXPECT_EQ(rt::SimulatedHost::Current(), nullptr);
}

TEST_F(HostTest, SplashBridgeShowsAndRemovesTheView) {
  std::vector<std::string> notes;
  HostObject view = MakeView(notes);
  rt::JniMethodId show = Jni::GetMethodId(Bridge().GetClass(), "showSplashAd", HostNames::kShowSplashAdSignature);
  ASSERT_TRUE(show);
  std::vector<rt::HostValue> values{Activity().Value(), view.Value()};
  rt::JniArgs args = Jni::MakeArgs(values);
  Jni::CallVoidMethod(Bridge(), show, args);
  Jni::ReleaseArgs(values, args);
  EXPECT_EQ(host.SplashView(), view);

  // The spelling is part of the lookup: "destroySplashView" is used further down as a method that
  // does not exist.
  Bridge().CallVoid("destorySplashView", Activity());
  EXPECT_FALSE(host.SplashView());
  EXPECT_EQ(notes, (std::vector<std::string>{"onAttachedToWindow", "onDetachedFromWindow"}));
  EXPECT_EQ(host.Calls(), (std::vector<std::string>{"showSplashAd", "destorySplashView"}));

  // Removing it again is harmless: there is nothing up.
  Bridge().CallVoid("destorySplashView", Activity());
  // Still two notes, so the second removal did not detach the view again.
  EXPECT_EQ(notes.size(), 2u);
}

TEST_F(HostTest, VoidCallRaisesHostExceptionsToTheCaller) {
  struct Case {
    const char* what;
    std::function<void(HostTest&)> call;
    const char* hostClass;
  };
  // The failure waits for the next call of this method, so its case must stay first in the table;
  // later cases call the same method and expect other exceptions.
  host.FailNext("destorySplashView", "java/lang/IllegalStateException", "view gone");
  const Case cases[] = {
      {"scripted failure", [](HostTest& t) { t.Bridge().CallVoid("destorySplashView", t.Activity()); },
       "java/lang/IllegalStateException"},
      {"null context", [](HostTest& t) { t.Bridge().CallVoid("destorySplashView", HostObject{}); },
       "java/lang/NullPointerException"},
      {"null object", [](HostTest& t) { HostObject{}.CallVoid("destorySplashView", t.Activity()); },
       "java/lang/NullPointerException"},
      {"no such method", [](HostTest& t) { t.Bridge().CallVoid("destroySplashView", t.Activity()); },
       "java/lang/NoSuchMethodError"},
      {"wrong argument count", [](HostTest& t) { t.Bridge().CallVoid("destorySplashView"); },
       "java/lang/IllegalArgumentException"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call(*this);
      // Only records a failure, so the remaining cases still run.
      ADD_FAILURE() << "no exception";
    } catch (const HostException& e) {
      EXPECT_EQ(e.HostClassName(), c.hostClass);
    }
  }
  // The scripted failure was used up; the same call now goes through.
  EXPECT_NO_THROW(Bridge().CallVoid("destorySplashView", Activity()));
}

TEST_F(HostTest, MethodIdsNeedTheExactSignature) {
  HostClass cls = Bridge().GetClass();
  EXPECT_TRUE(Jni::GetMethodId(cls, "destorySplashView", HostNames::kDestroySplashViewSignature));
  // The method exists, but this signature lacks the view parameter, so no id is found.
  EXPECT_FALSE(Jni::GetMethodId(cls, "showSplashAd", "(Landroid/content/Context;)V"));
  EXPECT_FALSE(Jni::GetMethodId(HostClass{}, "showSplashAd", HostNames::kShowSplashAdSignature));
  rt::JniArgs args = Jni::MakeArgs({});
  EXPECT_THROW(Jni::CallVoidMethod(Bridge(), rt::JniMethodId{}, args), HostException);
}

// The caller's pattern: release whether or not the call throws, then let the failure go on.
TEST_F(HostTest, ReleaseArgsRunsWhenTheCallThrows) {
  // Counts are compared with this starting value, not with zero.
  int before = Jni::LiveReferences();
  host.FailNext("showSplashAd", "java/lang/RuntimeException", "no window");
  std::vector<std::string> notes;
  std::vector<rt::HostValue> values{Activity().Value(), MakeView(notes).Value()};
  rt::JniMethodId id = Jni::GetMethodId(Bridge().GetClass(), "showSplashAd", HostNames::kShowSplashAdSignature);
  rt::JniArgs args = Jni::MakeArgs(values);
  // One reference for the activity and one for the view.
  EXPECT_EQ(Jni::LiveReferences(), before + 2);
  auto callAndRelease = [&] {
    try {
      Jni::CallVoidMethod(Bridge(), id, args);
    } catch (...) {
      Jni::ReleaseArgs(values, args);
      // Rethrown only after the release, so the caller still sees the original exception.
      throw;
    }
    Jni::ReleaseArgs(values, args);
  };
  EXPECT_THROW(callAndRelease(), HostException);
  EXPECT_TRUE(args.Released());
  EXPECT_EQ(Jni::LiveReferences(), before);
  Jni::ReleaseArgs(values, args);  // a second release gives nothing back twice
  EXPECT_EQ(Jni::LiveReferences(), before);
  // The scripted failure takes the place of the call's effect: the view was never attached.
  EXPECT_TRUE(notes.empty());
  EXPECT_FALSE(host.SplashView());
}

TEST_F(HostTest, CopiesOfConvertedArgumentsShareOneRelease) {
  int before = Jni::LiveReferences();
  std::vector<rt::HostValue> values{Activity().Value(), std::string("text"), int64_t{3}};
  rt::JniArgs args = Jni::MakeArgs(values);
  // The copy shares its release state with the original. Of three values only the activity counts,
  // so the total goes from before + 1 back to before, and releasing the copy as well does not take
  // it to before - 1.
  rt::JniArgs copy = args;
  EXPECT_EQ(Jni::LiveReferences(), before + 1);  // only the object holds a reference here
  Jni::ReleaseArgs(values, args);
  EXPECT_TRUE(copy.Released());
  Jni::ReleaseArgs(values, copy);
  EXPECT_EQ(Jni::LiveReferences(), before);
  EXPECT_EQ(rt::HostBridge::Current(), &host);
}

TEST_F(HostTest, BridgeObjectsOutlivingTheHostGoQuiet) {
  HostObject bridge, activity;
  {
    rt::SimulatedHost inner;
    // Taken while the inner host is current, so both objects belong to it and not to the fixture's
    // host.
    bridge = Bridge();
    activity = Activity();
  }
  EXPECT_NO_THROW(bridge.CallVoid("destorySplashView", activity));
}

}  // namespace
