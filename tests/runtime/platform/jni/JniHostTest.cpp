// The host bridge on a real JVM started in this process: the activity and bridges found
// by name, calls that reach Java with their arguments, Java exceptions as HostException,
// and every reference the bridge takes given back. The JVM runs with -Xcheck:jni and its
// output is gathered: any warning of its checks (a missed exception check, local
// references piling up) fails the test that caused it.

#include <gtest/gtest.h>
#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rt/platform/Host.h"
#include "rt/platform/JniHost.h"

namespace {

using rt::HostClass;
using rt::HostException;
using rt::HostNames;
using rt::HostObject;
using rt::HostValue;
using rt::Jni;
using rt::JniHost;

constexpr const char* kProbeClass = "com/splitstride/probe/Probe";

std::string& JvmOutput() {
  static std::string out;
  return out;
}

jint JNICALL GatherJvmOutput(FILE*, const char* format, va_list args) {
  char buf[2048];
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  JvmOutput() += buf;
  return n;
}

// One JVM for the process, made on first use and kept to the end: HotSpot cannot be
// started twice in one process.
JavaVM* Jvm() {
  static JavaVM* vm = [] {
    std::string classPath = std::string("-Djava.class.path=") + SPLITSTRIDE_JNI_CLASSES;
    std::vector<std::pair<std::string, void*>> given = {
        {classPath, nullptr},
        {"-Xcheck:jni", nullptr},          // misuse of JNI is reported (to GatherJvmOutput)
        {"-Xrs", nullptr},                 // the test's signals stay the test's
        {"-XX:+UseSerialGC", nullptr},     // System.gc() is one full collection
        {"-Xmx64m", nullptr},
        {"-XX:-UsePerfData", nullptr},     // no files in /tmp
        {"-XX:TieredStopAtLevel=1", nullptr},
        {"vfprintf", reinterpret_cast<void*>(&GatherJvmOutput)},
    };
    std::vector<JavaVMOption> options;
    for (auto& [text, extra] : given) options.push_back({text.data(), extra});
    JavaVMInitArgs args{JNI_VERSION_1_8, static_cast<jint>(options.size()), options.data(), JNI_FALSE};
    JavaVM* made = nullptr;
    void* env = nullptr;
    return JNI_CreateJavaVM(&made, &env, &args) == JNI_OK ? made : nullptr;
  }();
  return vm;
}

class JniHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Jvm(), nullptr) << "no JVM (class path " << SPLITSTRIDE_JNI_CLASSES << ")";
    ASSERT_EQ(Jvm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8), JNI_OK);
    host.emplace(Jvm());
    SetSplashBridgePresent(true);
    CallText(Bridge(), "takeCalls");  // calls of earlier tests in this process
    JvmOutput().clear();
    references = Jni::LiveReferences();
  }
  void TearDown() override {
    EXPECT_EQ(JvmOutput(), "") << "the JVM's checks reported this";
    EXPECT_FALSE(env->ExceptionCheck()) << "a Java exception was left pending";
    EXPECT_EQ(Jni::LiveReferences(), references) << "converted arguments not given back";
  }

  HostObject Activity() { return HostClass::Find(HostNames::kPlayerClass).GetStaticObject("currentActivity"); }
  HostObject Bridge() { return HostClass::Find(HostNames::kSplashBridgeClass).CallStaticObject("getSplashAdManager"); }

  // --- the test's own JNI, to make objects and read back what Java got ---------------
  // Every call that may raise is checked, as -Xcheck:jni wants of the test too.
  template <typename T>
  T Ok(T value) {
    if (env->ExceptionCheck()) {
      env->ExceptionDescribe();
      env->ExceptionClear();
      ADD_FAILURE() << "the test's own JNI call threw";
    }
    return value;
  }
  HostObject New(const char* cls, const char* ctor = "()V", jvalue arg = {}) {
    jclass c = Ok(env->FindClass(cls));
    jobject o = Ok(env->NewObjectA(c, Ok(env->GetMethodID(c, "<init>", ctor)), &arg));
    HostObject out = host->Wrap(o);
    env->DeleteLocalRef(o);
    env->DeleteLocalRef(c);
    return out;
  }
  HostObject NewSplashAd(const char* slot) {
    jvalue v;
    v.l = Ok(env->NewStringUTF(slot));
    HostObject ad = New(HostNames::kSplashAdClass, "(Ljava/lang/String;)V", v);
    env->DeleteLocalRef(v.l);
    return ad;
  }
  jfieldID FieldOf(const HostObject& obj, const char* name, const char* sig) {
    jclass c = env->GetObjectClass(JniHost::JavaObject(obj));
    jfieldID id = Ok(env->GetFieldID(c, name, sig));
    env->DeleteLocalRef(c);
    return id;
  }
  HostObject ObjectField(const HostObject& obj, const char* name, const char* sig) {
    jobject v = env->GetObjectField(JniHost::JavaObject(obj), FieldOf(obj, name, sig));
    HostObject out = host->Wrap(v);
    env->DeleteLocalRef(v);
    return out;
  }
  std::u16string TextField(const HostObject& obj, const char* name) {
    auto s = static_cast<jstring>(env->GetObjectField(JniHost::JavaObject(obj), FieldOf(obj, name, "Ljava/lang/String;")));
    std::u16string out(static_cast<size_t>(env->GetStringLength(s)), u'\0');
    env->GetStringRegion(s, 0, static_cast<jsize>(out.size()), reinterpret_cast<jchar*>(out.data()));
    Ok(0);
    env->DeleteLocalRef(s);
    return out;
  }
  std::string CallText(const HostObject& obj, const char* method) {
    jclass c = env->GetObjectClass(JniHost::JavaObject(obj));
    jmethodID id = Ok(env->GetMethodID(c, method, "()Ljava/lang/String;"));
    auto s = static_cast<jstring>(Ok(env->CallObjectMethod(JniHost::JavaObject(obj), id)));
    const char* chars = Ok(env->GetStringUTFChars(s, nullptr));
    std::string out = chars;
    env->ReleaseStringUTFChars(s, chars);
    env->DeleteLocalRef(s);
    env->DeleteLocalRef(c);
    return out;
  }
  void SetSplashBridgePresent(bool present) {
    jclass c = Ok(env->FindClass(HostNames::kSplashBridgeClass));
    env->SetStaticBooleanField(c, Ok(env->GetStaticFieldID(c, "present", "Z")), present);
    env->DeleteLocalRef(c);
  }
  // True when the object Probe watches has been collected: nothing, ours included, holds it.
  bool WatchedCollected() {
    jclass c = Ok(env->FindClass(kProbeClass));
    bool gone = Ok(env->CallStaticBooleanMethod(c, Ok(env->GetStaticMethodID(c, "watchedCollected", "()Z"))));
    env->DeleteLocalRef(c);
    return gone;
  }

  // The game's call: converted, called, released whether or not it throws.
  static void CallAndRelease(const HostObject& obj, const rt::JniMethodId& id, const std::vector<HostValue>& values) {
    rt::JniArgs args = Jni::MakeArgs(values);
    try {
      Jni::CallVoidMethod(obj, id, args);
    } catch (...) {
      Jni::ReleaseArgs(values, args);
      throw;
    }
    Jni::ReleaseArgs(values, args);
  }

  // The host exception class `call` throws, or "" when it throws none.
  static std::string Thrown(const std::function<void()>& call) {
    try {
      call();
    } catch (const HostException& e) {
      return e.HostClassName();
    }
    return "";
  }

  JNIEnv* env = nullptr;
  std::optional<JniHost> host;
  int references = 0;
};

TEST_F(JniHostTest, FindsTheActivityAndTheBridges) {
  EXPECT_EQ(rt::HostBridge::Current(), &*host);
  HostObject activity = Activity();
  ASSERT_TRUE(activity);
  EXPECT_EQ(activity.GetClass().Name(), HostNames::kActivityClass);
  EXPECT_EQ(Activity(), activity);  // two handles on one Java object
  HostObject bridge = Bridge();
  ASSERT_TRUE(bridge);
  EXPECT_EQ(bridge.GetClass().Name(), HostNames::kSplashBridgeClass);
  EXPECT_EQ(bridge.GetClass(), HostClass::Find(HostNames::kSplashBridgeClass));
  EXPECT_FALSE(bridge == activity);
  HostObject native = HostClass::Find(HostNames::kNativeBridgeClass).CallStaticObject("getNativeAdManager");
  EXPECT_EQ(native.GetClass().Name(), HostNames::kNativeBridgeClass);

  // What is not there is none; a static call that cannot be made throws.
  HostClass player = HostClass::Find(HostNames::kPlayerClass);
  EXPECT_FALSE(HostClass::Find("com/example/Missing"));
  EXPECT_FALSE(HostClass::Find("com/example/Missing").CallStaticObject("getSplashAdManager"));
  EXPECT_FALSE(player.GetStaticObject("noSuchField"));
  EXPECT_FALSE(HostClass::Find(HostNames::kSplashBridgeClass).GetStaticObject("present"));  // not an object
  HostClass splash = HostClass::Find(HostNames::kSplashBridgeClass);
  EXPECT_EQ(Thrown([&] { splash.CallStaticObject("noSuchMethod"); }), "java/lang/NoSuchMethodError");
  EXPECT_EQ(Thrown([&] { splash.CallStaticObject("takeCalls"); }), "java/lang/NoSuchMethodError");  // not static

  // A stand-in made later is the current host while it lives.
  {
    rt::SimulatedHost stand_in;
    EXPECT_EQ(Activity(), stand_in.Activity());
  }
  EXPECT_EQ(Activity(), activity);
}

TEST_F(JniHostTest, MissingActivityOrBridgeAnswersNone) {
  HostClass player = HostClass::Find(HostNames::kPlayerClass);
  HostObject activity = Activity();
  player.SetStaticObject("currentActivity", HostObject{});
  EXPECT_FALSE(Activity());
  // A value the field cannot hold is refused before it reaches Java.
  EXPECT_EQ(Thrown([&] { player.SetStaticObject("currentActivity", Bridge()); }), "java/lang/IllegalArgumentException");
  {
    rt::SimulatedHost stand_in;
    EXPECT_EQ(Thrown([&] { player.SetStaticObject("currentActivity", stand_in.Activity()); }),
              "java/lang/IllegalArgumentException");
  }
  EXPECT_EQ(Thrown([&] { player.SetStaticObject("noSuchField", activity); }), "java/lang/NoSuchFieldError");
  player.SetStaticObject("currentActivity", activity);
  EXPECT_EQ(Activity(), activity);

  SetSplashBridgePresent(false);
  EXPECT_FALSE(Bridge());
}

// The game's call: the method by signature on the bridge's class, the arguments
// converted, the void call, the release.
TEST_F(JniHostTest, TheSplashCallReachesJavaWithItsArguments) {
  HostObject bridge = Bridge(), activity = Activity(), ad = NewSplashAd("splash-1");
  rt::JniMethodId show = Jni::GetMethodId(bridge.GetClass(), "showSplashAd", HostNames::kShowSplashAdSignature);
  ASSERT_TRUE(show);
  std::vector<HostValue> values{activity.Value(), ad.Value()};
  rt::JniArgs args = Jni::MakeArgs(values);
  EXPECT_EQ(Jni::LiveReferences(), references + 2);
  Jni::CallVoidMethod(bridge, show, args);
  Jni::ReleaseArgs(values, args);
  EXPECT_TRUE(args.Released());
  EXPECT_EQ(Jni::LiveReferences(), references);
  EXPECT_EQ(ObjectField(bridge, "view", "Lcom/splitstride/ads/SplashAd;"), ad);
  EXPECT_EQ(ObjectField(bridge, "viewContext", "Landroid/content/Context;"), activity);

  bridge.CallVoid("destorySplashView", activity);
  EXPECT_FALSE(ObjectField(bridge, "view", "Lcom/splitstride/ads/SplashAd;"));
  EXPECT_EQ(CallText(bridge, "takeCalls"), "showSplashAd(splash-1)\ndestorySplashView");
}

TEST_F(JniHostTest, ConvertsEachKindOfValue) {
  HostObject probe = New(kProbeClass), bridge = Bridge();
  // A NUL and a character past U+FFFF, which plain UTF-8 would lose on the way, and a
  // broken byte, which becomes U+FFFD.
  const std::string text("h\xC3\xA9llo \0 \xF0\x9F\x8E\x88\xFF", 14);
  probe.CallVoid("note", {true, int64_t{-7}, int64_t{1} << 40, 2.5, text, bridge.Value(), HostValue{}});
  jobject p = JniHost::JavaObject(probe);
  EXPECT_TRUE(env->GetBooleanField(p, FieldOf(probe, "flag", "Z")));
  EXPECT_EQ(env->GetIntField(p, FieldOf(probe, "count", "I")), -7);
  EXPECT_EQ(env->GetLongField(p, FieldOf(probe, "big", "J")), int64_t{1} << 40);
  EXPECT_EQ(env->GetDoubleField(p, FieldOf(probe, "ratio", "D")), 2.5);
  EXPECT_EQ(TextField(probe, "text"), std::u16string(u"h\u00E9llo \0 \U0001F388\uFFFD", 11));
  EXPECT_EQ(ObjectField(probe, "extra", "Ljava/lang/Object;"), bridge);
  EXPECT_FALSE(ObjectField(probe, "context", "Landroid/content/Context;"));

  probe.CallVoid("noteNarrow", {1.5, int64_t{-3}, int64_t{'x'}});
  EXPECT_EQ(env->GetFloatField(p, FieldOf(probe, "part", "F")), 1.5f);
  EXPECT_EQ(env->GetShortField(p, FieldOf(probe, "small", "S")), -3);
  EXPECT_EQ(env->GetCharField(p, FieldOf(probe, "letter", "C")), u'x');
}

// Arguments that do not fit are refused here: through JNI they would corrupt the JVM.
TEST_F(JniHostTest, ArgumentsThatDoNotFitAreRefused) {
  HostObject probe = New(kProbeClass), activity = Activity(), bridge = Bridge();
  rt::SimulatedHost stand_in;
  HostObject standInObject = stand_in.Activity();
  auto note = [&](std::vector<HostValue> args) { return [&, args] { probe.CallVoid("note", args); }; };
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  const std::vector<HostValue> fine{true, int64_t{1}, int64_t{2}, 3.0, std::string("t"), HostValue{}, activity.Value()};
  auto with = [&](size_t i, HostValue v) {
    auto args = fine;
    args[i] = std::move(v);
    return note(args);
  };
  const Case cases[] = {
      {"a text for a context", with(6, std::string("ctx"))},
      {"an object of the wrong class", with(6, bridge.Value())},
      {"a number past int", with(1, int64_t{1} << 40)},
      {"a number for a flag", with(0, 1.0)},
      {"a flag for a text", with(4, true)},
      {"null for a number", with(2, HostValue{})},
      {"too few arguments", note({true})},
      {"a short out of range", [&] { probe.CallVoid("noteNarrow", {1.0, int64_t{70000}, int64_t{'x'}}); }},
      {"a stand-in object", with(5, standInObject.Value())},
      {"a method of another class",
       [&] { CallAndRelease(bridge, Jni::GetMethodId(probe.GetClass(), "watch", "(Ljava/lang/Object;)V"), {activity.Value()}); }},
      {"a method that is not void", [&] { CallAndRelease(bridge, Jni::GetMethodId(bridge.GetClass(), "viewCount", "()I"), {}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Thrown(c.call), "java/lang/IllegalArgumentException");
  }
}

TEST_F(JniHostTest, MissingMethodsAndNullObjects) {
  HostObject bridge = Bridge(), activity = Activity();
  HostClass cls = bridge.GetClass();
  EXPECT_TRUE(Jni::GetMethodId(cls, "destorySplashView", HostNames::kDestroySplashViewSignature));
  EXPECT_FALSE(Jni::GetMethodId(cls, "showSplashAd", HostNames::kDestroySplashViewSignature));
  EXPECT_FALSE(Jni::GetMethodId(cls, "noSuchMethod", "()V"));
  EXPECT_FALSE(Jni::GetMethodId(cls, "showSplashAd", "(Landroid/content/Context;"));  // unreadable
  EXPECT_FALSE(Jni::GetMethodId(HostClass{}, "showSplashAd", HostNames::kShowSplashAdSignature));

  rt::JniMethodId destroy = Jni::GetMethodId(cls, "destorySplashView", HostNames::kDestroySplashViewSignature);
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"java/lang/NoSuchMethodError", [&] { bridge.CallVoid("destroySplashView", activity); }},
      {"java/lang/IllegalArgumentException", [&] { bridge.CallVoid("destorySplashView"); }},
      {"java/lang/NoSuchMethodError", [&] { Jni::CallVoidMethod(bridge, rt::JniMethodId{}, Jni::MakeArgs({})); }},
      {"java/lang/NullPointerException", [&] { HostObject{}.CallVoid("destorySplashView", activity); }},
      {"java/lang/NullPointerException", [&] { Jni::CallVoidMethod(HostObject{}, destroy, Jni::MakeArgs({})); }},
      // Java's own: the bridge refuses a null context.
      {"java/lang/NullPointerException", [&] { bridge.CallVoid("destorySplashView", HostObject{}); }},
  };
  for (const auto& [hostClass, call] : cases) EXPECT_EQ(Thrown(call), hostClass);
  EXPECT_FALSE(host->Wrap(nullptr));
  EXPECT_EQ(JniHost::JavaObject(HostObject{}), nullptr);
}

// The caller's pattern: release whether or not the call throws, then let the failure go on.
TEST_F(JniHostTest, AThrowingMethodIsAHostExceptionAndItsArgumentsAreReleased) {
  HostObject probe = New(kProbeClass);
  rt::JniMethodId refuse = Jni::GetMethodId(probe.GetClass(), "refuse", "(Ljava/lang/String;Ljava/lang/Object;)V");
  ASSERT_TRUE(refuse);
  std::vector<HostValue> values{std::string("no fill"), Activity().Value()};  // a text and an object
  rt::JniArgs args = Jni::MakeArgs(values);
  EXPECT_EQ(Jni::LiveReferences(), references + 2);
  try {
    try {
      Jni::CallVoidMethod(probe, refuse, args);
    } catch (...) {
      Jni::ReleaseArgs(values, args);
      throw;
    }
    ADD_FAILURE() << "no exception";
  } catch (const HostException& e) {
    EXPECT_EQ(e.HostClassName(), "java/lang/IllegalStateException");
    EXPECT_STREQ(e.what(), "java/lang/IllegalStateException: refused: no fill");
  }
  EXPECT_TRUE(args.Released());
  Jni::ReleaseArgs(values, args);  // a second release gives nothing back twice
  EXPECT_EQ(Jni::LiveReferences(), references);
  // The Java string made for the call is free: the JVM collects it.
  EXPECT_TRUE(WatchedCollected());

  // CallVoid converts and releases by itself.
  EXPECT_EQ(Thrown([&] { probe.CallVoid("refuse", {std::string("again"), HostValue{}}); }),
            "java/lang/IllegalStateException");
  EXPECT_TRUE(WatchedCollected());
}

TEST_F(JniHostTest, AnObjectIsHeldUntilItsLastCopyGoes) {
  HostObject probe = New(kProbeClass);
  HostObject first = New("java/lang/Object");
  HostObject copy = first;
  probe.CallVoid("watch", first);
  first = {};
  EXPECT_FALSE(WatchedCollected());
  copy = {};
  EXPECT_TRUE(WatchedCollected());

  // Handles outlive the host that made them.
  HostObject bridge = Bridge(), activity = Activity();
  host.reset();
  EXPECT_NO_THROW(bridge.CallVoid("destorySplashView", activity));
}

// Each call gives back the local references it makes; the JVM's checks report a pile-up.
TEST_F(JniHostTest, NoReferencePilesUpOverManyCalls) {
  HostObject ad = NewSplashAd("splash-2");
  for (int i = 0; i < 100; ++i) {
    HostObject activity = Activity(), bridge = Bridge();
    ASSERT_TRUE(HostClass::Find(HostNames::kNativeBridgeClass).CallStaticObject("getNativeAdManager"));
    ASSERT_FALSE(HostClass::Find("com/example/Missing"));
    rt::JniMethodId show = Jni::GetMethodId(bridge.GetClass(), "showSplashAd", HostNames::kShowSplashAdSignature);
    std::vector<HostValue> values{activity.Value(), ad.Value()};
    rt::JniArgs args = Jni::MakeArgs(values);
    Jni::CallVoidMethod(bridge, show, args);
    Jni::ReleaseArgs(values, args);
    bridge.CallVoid("destorySplashView", activity);
    ASSERT_EQ(Thrown([&] { bridge.CallVoid("destorySplashView", HostObject{}); }), "java/lang/NullPointerException");
    ASSERT_EQ(Thrown([&] { bridge.CallVoid("noSuchMethod"); }), "java/lang/NoSuchMethodError");
    ASSERT_EQ(CallText(bridge, "takeCalls"), "showSplashAd(splash-2)\ndestorySplashView");
  }
}

}  // namespace
