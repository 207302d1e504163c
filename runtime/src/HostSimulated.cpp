/*
 * Plays the Android side in memory: an activity, the player class that exposes it, and the splash
 * and native ad bridges. The constructor builds these and files their classes by name, where
 * HostClass::Find reaches them through the current host. Callers get a bridge from a static method
 * of its bridge class, then call methods on it. Each splash call is recorded, may throw a scripted
 * failure, and otherwise changes which view is up and notifies the views concerned.
 */
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "rt/Host.h"

namespace rt {

namespace {
// Live hosts in the order they were made; the last is current, whichever goes first.
std::vector<SimulatedHost*> g_liveHosts;

// Android views learn of being put up and taken down through these two calls; the ad
// SDK's splash object starts and stops its showing on them.
void NotifyView(const HostObject& view, const char* method) {
  // Looked up first because CallVoid throws when the method does not exist; a view without the
  // hook is passed over.
  if (Jni::GetMethodId(view.GetClass(), method, "()V")) view.CallVoid(method);
}
}  // namespace

// Shared so that the bridge functions can hold weak pointers to it and notice when the host is
// gone.
struct SimulatedHost::State {
  std::map<std::string, HostClass, std::less<>> classes;
  HostClass player, splashBridgeClass, nativeBridgeClass;
  HostObject activity, splashBridge, nativeBridge;
  bool splashBridgePresent = true;
  bool nativeBridgePresent = true;
  HostObject splashView;
  std::vector<std::string> calls;
  struct Failure {
    std::string hostClass, message;
  };
  std::map<std::string, Failure, std::less<>> failNext;

  // Records a bridge call and throws the failure scripted for it, if any.
  void Enter(const std::string& method) {
    // Recorded before the failure is looked up, so calls that throw are listed too.
    calls.push_back(method);
    auto it = failNext.find(method);
    if (it == failNext.end()) return;
    // Moved out before the erase destroys the entry; once erased, the next call of the method goes
    // through.
    Failure f = std::move(it->second);
    failNext.erase(it);
    throw HostException(f.hostClass, f.message);
  }
};

SimulatedHost::SimulatedHost() : m_state(std::make_shared<State>()) {
  // The state owns the bridges, whose functions would own the state: with shared pointers here
  // that cycle would never be freed.
  std::weak_ptr<State> weak = m_state;
  State& s = *m_state;

  s.activity = HostObject::Make(HostClass::Make({.name = HostNames::kActivityClass}));
  s.player = HostClass::Make({.name = HostNames::kPlayerClass});
  s.player.SetStaticObject("currentActivity", s.activity);

  // The splash bridge puts the ad's view over the activity and takes it down again.
  HostClassDef splash{.name = "com/splitstride/host/SplashAdManager"};
  splash.methods.push_back(
      {"showSplashAd", HostNames::kShowSplashAdSignature, [weak](const HostObject&, const std::vector<HostValue>& args) {
         auto st = weak.lock();
         if (!st) return;
         // Runs before the argument check, so a call with a null argument is still recorded and
         // uses up a scripted failure.
         st->Enter("showSplashAd");
         HostObject ad = HostObject::From(args[1]);
         if (!HostObject::From(args[0]) || !ad)
           throw HostException("java/lang/NullPointerException", "showSplashAd with a null argument");
         // The new view is in place before any hook runs, so a hook that asks for SplashView sees
         // it. With A up and B shown, A is detached, then B attached; showing A again notifies
         // nobody.
         HostObject old = std::exchange(st->splashView, ad);
         if (old && !(old == ad)) NotifyView(old, "onDetachedFromWindow");
         if (!(old == ad)) NotifyView(ad, "onAttachedToWindow");
       }});
  splash.methods.push_back({"destorySplashView", HostNames::kDestroySplashViewSignature,
                            [weak](const HostObject&, const std::vector<HostValue>& args) {
                              auto st = weak.lock();
                              if (!st) return;
                              st->Enter("destorySplashView");
                              // A null context throws before the view is touched, so it stays up.
                              if (!HostObject::From(args[0]))
                                throw HostException("java/lang/NullPointerException", "destorySplashView with a null context");
                              HostObject old = std::exchange(st->splashView, HostObject{});
                              if (old) NotifyView(old, "onDetachedFromWindow");
                            }});
  s.splashBridge = HostObject::Make(HostClass::Make(std::move(splash)));
  s.nativeBridge = HostObject::Make(HostClass::Make({.name = "com/splitstride/host/NativeAdManager"}));

  HostClassDef splashClass{.name = HostNames::kSplashBridgeClass};
  // The presence flag is read at each call, so SetSplashBridgePresent also takes effect on a class
  // looked up earlier.
  splashClass.staticMethods["getSplashAdManager"] = [weak](const std::vector<HostValue>&) {
    auto st = weak.lock();
    return st && st->splashBridgePresent ? st->splashBridge : HostObject{};
  };
  HostClassDef nativeClass{.name = HostNames::kNativeBridgeClass};
  nativeClass.staticMethods["getNativeAdManager"] = [weak](const std::vector<HostValue>&) {
    auto st = weak.lock();
    return st && st->nativeBridgePresent ? st->nativeBridge : HostObject{};
  };
  s.splashBridgeClass = HostClass::Make(std::move(splashClass));
  s.nativeBridgeClass = HostClass::Make(std::move(nativeClass));
  for (const HostClass& cls : {s.player, s.activity.GetClass(), s.splashBridgeClass, s.nativeBridgeClass,
                               s.splashBridge.GetClass(), s.nativeBridge.GetClass()})
    DefineClass(cls);
  g_liveHosts.push_back(this);
}

// Hosts may go in any order; if this one was current, the newest of the rest takes over.
SimulatedHost::~SimulatedHost() { std::erase(g_liveHosts, this); }

SimulatedHost* SimulatedHost::Current() { return g_liveHosts.empty() ? nullptr : g_liveHosts.back(); }

void SimulatedHost::DefineClass(const HostClass& cls) {
  // A class of the same name is replaced; a null class is ignored.
  if (cls) m_state->classes.insert_or_assign(cls.Name(), cls);
}

HostClass SimulatedHost::FindClass(std::string_view name) const {
  auto it = m_state->classes.find(name);
  return it == m_state->classes.end() ? HostClass{} : it->second;
}

HostObject SimulatedHost::Activity() const { return m_state->activity; }
HostObject SimulatedHost::SplashBridge() const { return m_state->splashBridge; }
HostObject SimulatedHost::NativeBridge() const { return m_state->nativeBridge; }

void SimulatedHost::SetActivityPresent(bool present) {
  // Only the player's static field is emptied; the state keeps the activity, so the same object
  // can come back.
  m_state->player.SetStaticObject("currentActivity", present ? m_state->activity : HostObject{});
}
void SimulatedHost::SetSplashBridgePresent(bool present) { m_state->splashBridgePresent = present; }
void SimulatedHost::SetNativeBridgePresent(bool present) { m_state->nativeBridgePresent = present; }

void SimulatedHost::FailNext(std::string method, std::string hostClass, std::string message) {
  // One failure waits per method: scripting another before it fires replaces it.
  m_state->failNext.insert_or_assign(std::move(method), State::Failure{std::move(hostClass), std::move(message)});
}

HostObject SimulatedHost::SplashView() const { return m_state->splashView; }
std::vector<std::string> SimulatedHost::Calls() const { return m_state->calls; }

}  // namespace rt
