/*
 * Plays the host without a JVM: classes are definitions held in memory, and methods are C++
 * functions run after the argument count is checked. SimulatedHost builds an activity, a player
 * class and two bridge objects, and registers their classes by name so that lookups reach them.
 * Its bridge functions and the test controls share one State, which records the calls, holds the
 * splash view on show and keeps the failures scripted for coming calls. The functions hold that
 * State weakly, so a handle kept after the host is gone does nothing when called.
 */
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "rt/platform/Host.h"
#include "rt/platform/HostBackend.h"

namespace rt {

// --- The stand-in's classes, objects, method ids and arguments -------------------------

namespace {

// Only ever held by shared_ptr (HostClass::Make).
struct SimClass final : HostClassData, std::enable_shared_from_this<SimClass> {
  HostClassDef def;

  explicit SimClass(HostClassDef d) : def(std::move(d)) {}
  const std::string& Name() const override { return def.name; }
  HostObject GetStaticObject(std::string_view field) const override {
    auto it = def.staticFields.find(field);
    // An unknown field reads as a null object, while an unknown static method throws.
    return it == def.staticFields.end() ? HostObject{} : it->second;
  }
  HostObject CallStaticObject(std::string_view method) const override {
    auto it = def.staticMethods.find(method);
    if (it == def.staticMethods.end()) throw HostException("java/lang/NoSuchMethodError", def.name + "." + std::string(method));
    // A method declared without a function answers null; the others are run with an empty argument
    // list.
    return it->second ? it->second({}) : HostObject{};
  }
  void SetStaticObject(std::string_view field, const HostObject& value) override {
    // Creates the field when the definition lacks it, so a field need not be declared before it is
    // set.
    def.staticFields.insert_or_assign(std::string(field), value);
  }
  JniMethodId GetMethodId(std::string_view name, std::string_view signature) const override;
};

// A method of a stand-in class: the class keeps its definition alive.
struct SimMethod final : HostMethodData {
  std::shared_ptr<const SimClass> cls;
  // Points into cls->def.methods, so it is valid only while cls is held and that list is left
  // unchanged.
  const HostClassDef::Method* method = nullptr;
};

struct SimArgs final : HostArgsData {
  std::vector<HostValue> values;
  size_t Size() const override { return values.size(); }
  // The values are plain C++ copies, so there is nothing to give back; the shared count is lowered
  // by the caller.
  void Release() override {}
};

struct SimObject final : HostObjectData {
  HostClass cls;
  std::shared_ptr<void> native;

  HostClass GetClass() const override { return cls; }
  std::shared_ptr<void> Native() const override { return native; }
  JniMethodId FindVoidMethod(std::string_view name, size_t) const override {
    // The first of that name; the call checks the argument count.
    if (auto* c = dynamic_cast<const SimClass*>(cls.Data().get()))
      for (const auto& m : c->def.methods)
        if (m.name == name) return c->GetMethodId(m.name, m.signature);
    throw HostException("java/lang/NoSuchMethodError", cls.Name() + "." + std::string(name));
  }
  std::shared_ptr<HostArgsData> ConvertArgs(const std::vector<HostValue>& values) const override {
    return ConvertSimulatedArgs(values);
  }
  void CallVoidMethod(const HostObject& self, const HostMethodData& id, const HostArgsData* args) const override {
    // An id or argument batch from another backend has a different type behind the same base, so
    // the cast catches a mix of hosts before anything is read from it.
    auto* m = dynamic_cast<const SimMethod*>(&id);
    if (!m) throw HostException("java/lang/IllegalArgumentException", "method id of another host");
    // Null arguments count as an empty list, which suits a "()V" method.
    static const std::vector<HostValue> none;
    const std::vector<HostValue>* values = &none;
    if (args) {
      auto* a = dynamic_cast<const SimArgs*>(args);
      if (!a) throw HostException("java/lang/IllegalArgumentException", "arguments converted by another host");
      values = &a->values;
    }
    const HostClassDef::Method& method = *m->method;
    // A signature that cannot be read leaves the count unchecked.
    std::vector<std::string> params;
    std::string result;
    // With "(Landroid/content/Context;)V", two values throw here and one goes through. The bridge
    // functions below index their arguments without looking at the size, so they rely on this
    // check.
    if (ReadJniSignature(method.signature, params, result) && params.size() != values->size())
      throw HostException("java/lang/IllegalArgumentException", method.name + method.signature + " called with " +
                                                                     std::to_string(values->size()) + " arguments");
    // A method declared without a function accepts the call and does nothing.
    if (method.fn) method.fn(self, *values);
  }
};

// Name and signature must both match exactly, so overloads stay apart; no match gives a null id,
// not an exception.
JniMethodId SimClass::GetMethodId(std::string_view name, std::string_view signature) const {
  for (const auto& m : def.methods)
    if (m.name == name && m.signature == signature) {
      auto id = std::make_shared<SimMethod>();
      id->cls = shared_from_this();  // keeps the definition the id points into
      id->method = &m;
      return JniMethodId(std::move(id));
    }
  return {};
}

}  // namespace

std::shared_ptr<HostArgsData> ConvertSimulatedArgs(const std::vector<HostValue>& values) {
  auto args = std::make_shared<SimArgs>();
  args->values = values;
  // Only non-null objects count as references here: a text, an object, a null object and a number
  // give 1. The JVM's conversion would count the text too and give 2.
  for (const auto& v : values)
    if (auto* p = std::get_if<std::shared_ptr<HostObjectData>>(&v); p && *p) ++args->references;
  return args;
}

HostClass HostClass::Make(HostClassDef def) { return HostClass(std::make_shared<SimClass>(std::move(def))); }

HostObject HostObject::Make(const HostClass& cls, std::shared_ptr<void> native) {
  auto data = std::make_shared<SimObject>();
  data->cls = cls;
  data->native = std::move(native);
  return HostObject(std::move(data));
}

// --- SimulatedHost ----------------------------------------------------------------------

namespace {
// Live stand-ins in the order they were made.
std::vector<SimulatedHost*> g_liveHosts;

// Android views learn of being put up and taken down through these two calls; the ad
// SDK's splash object starts and stops its showing on them.
void NotifyView(const HostObject& view, const char* method) {
  // The lookup comes first because CallVoid throws when the method is missing; a view without it
  // is simply passed over.
  if (Jni::GetMethodId(view.GetClass(), method, "()V")) view.CallVoid(method);
}
}  // namespace

// Held by shared_ptr so that the bridge functions can watch it through a weak_ptr and notice when
// the host is gone.
struct SimulatedHost::State {
  std::map<std::string, HostClass, std::less<>> classes;
  HostClass player, splashBridgeClass, nativeBridgeClass;
  HostObject activity, splashBridge, nativeBridge;
  // Read each time a bridge is asked for, so a change takes effect at the next request; a bridge
  // object already handed out keeps working.
  bool splashBridgePresent = true;
  bool nativeBridgePresent = true;
  HostObject splashView;
  std::vector<std::string> calls;
  struct Failure {
    std::string hostClass, message;
  };
  // By method name, with at most one failure waiting for each.
  std::map<std::string, Failure, std::less<>> failNext;

  // Records a bridge call and throws the failure scripted for it, if any.
  void Enter(const std::string& method) {
    // Recorded before the failure is looked up, so a call that fails still shows in the list.
    calls.push_back(method);
    auto it = failNext.find(method);
    if (it == failNext.end()) return;
    // Moved out first, since erasing destroys the entry, and erased before the throw so that the
    // next call goes through.
    Failure f = std::move(it->second);
    failNext.erase(it);
    throw HostException(f.hostClass, f.message);
  }
};

SimulatedHost::SimulatedHost() : m_state(std::make_shared<State>()) {
  // The state owns the bridge objects, their classes own these functions, and a strong pointer
  // here would close the circle and keep the state alive for good.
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
         // Comes before the argument checks, so a scripted failure wins over a null argument and
         // both kinds of failed call are recorded.
         st->Enter("showSplashAd");
         HostObject ad = HostObject::From(args[1]);
         if (!HostObject::From(args[0]) || !ad)
           throw HostException("java/lang/NullPointerException", "showSplashAd with a null argument");
         // The new view is in place before either view is told, so code run by the notices already
         // sees it. Showing A and then B attaches A, detaches A, then attaches B; showing A twice
         // attaches it once.
         HostObject old = std::exchange(st->splashView, ad);
         if (old && !(old == ad)) NotifyView(old, "onDetachedFromWindow");
         if (!(old == ad)) NotifyView(ad, "onAttachedToWindow");
       }});
  splash.methods.push_back({"destorySplashView", HostNames::kDestroySplashViewSignature,
                            [weak](const HostObject&, const std::vector<HostValue>& args) {
                              auto st = weak.lock();
                              if (!st) return;
                              st->Enter("destorySplashView");
                              // Thrown before the view is touched, so a null context leaves the
                              // splash up.
                              if (!HostObject::From(args[0]))
                                throw HostException("java/lang/NullPointerException", "destorySplashView with a null context");
                              // Cleared before the notice, so a second call finds no view and
                              // notifies nobody.
                              HostObject old = std::exchange(st->splashView, HostObject{});
                              if (old) NotifyView(old, "onDetachedFromWindow");
                            }});
  s.splashBridge = HostObject::Make(HostClass::Make(std::move(splash)));
  s.nativeBridge = HostObject::Make(HostClass::Make({.name = "com/splitstride/host/NativeAdManager"}));

  HostClassDef splashClass{.name = HostNames::kSplashBridgeClass};
  splashClass.staticMethods["getSplashAdManager"] = [weak](const std::vector<HostValue>&) {
    auto st = weak.lock();
    // An absent bridge answers null, as does a host that is gone; the static method itself still
    // exists.
    return st && st->splashBridgePresent ? st->splashBridge : HostObject{};
  };
  HostClassDef nativeClass{.name = HostNames::kNativeBridgeClass};
  nativeClass.staticMethods["getNativeAdManager"] = [weak](const std::vector<HostValue>&) {
    auto st = weak.lock();
    return st && st->nativeBridgePresent ? st->nativeBridge : HostObject{};
  };
  s.splashBridgeClass = HostClass::Make(std::move(splashClass));
  s.nativeBridgeClass = HostClass::Make(std::move(nativeClass));
  // Registration is what lets FindClass answer for these names; DefineClass files each under the
  // name in its definition.
  for (const HostClass& cls : {s.player, s.activity.GetClass(), s.splashBridgeClass, s.nativeBridgeClass,
                               s.splashBridge.GetClass(), s.nativeBridge.GetClass()})
    DefineClass(cls);
  g_liveHosts.push_back(this);
}

// Erased wherever it stands, so hosts may go in any order and the newest one left becomes current.
SimulatedHost::~SimulatedHost() { std::erase(g_liveHosts, this); }

SimulatedHost* SimulatedHost::Current() { return g_liveHosts.empty() ? nullptr : g_liveHosts.back(); }

void SimulatedHost::DefineClass(const HostClass& cls) {
  // A second class of the same name replaces the first for later lookups; handles already given
  // out keep the old one. A null class is ignored.
  if (cls) m_state->classes.insert_or_assign(cls.Name(), cls);
}

std::shared_ptr<HostArgsData> SimulatedHost::ConvertArgs(const std::vector<HostValue>& values) const {
  return ConvertSimulatedArgs(values);
}

HostClass SimulatedHost::FindClass(std::string_view name) const {
  auto it = m_state->classes.find(name);
  return it == m_state->classes.end() ? HostClass{} : it->second;
}

HostObject SimulatedHost::Activity() const { return m_state->activity; }
HostObject SimulatedHost::SplashBridge() const { return m_state->splashBridge; }
HostObject SimulatedHost::NativeBridge() const { return m_state->nativeBridge; }

void SimulatedHost::SetActivityPresent(bool present) {
  // Changes only what the player's static field shows; Activity() still gives the object, so it
  // can be put back.
  m_state->player.SetStaticObject("currentActivity", present ? m_state->activity : HostObject{});
}
void SimulatedHost::SetSplashBridgePresent(bool present) { m_state->splashBridgePresent = present; }
void SimulatedHost::SetNativeBridgePresent(bool present) { m_state->nativeBridgePresent = present; }

void SimulatedHost::FailNext(std::string method, std::string hostClass, std::string message) {
  // A second script for the same method replaces the first; failures do not queue.
  m_state->failNext.insert_or_assign(std::move(method), State::Failure{std::move(hostClass), std::move(message)});
}

HostObject SimulatedHost::SplashView() const { return m_state->splashView; }
std::vector<std::string> SimulatedHost::Calls() const { return m_state->calls; }

}  // namespace rt
