#pragma once
// The Android host as the game reaches it: classes found by name, their static fields and
// methods, objects with void instance calls, and the JNI-style call with converted
// arguments. On the desktop a SimulatedHost serves the classes the game asks for: the host
// player with its activity, and the splash and native ad bridges. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rt {

/// The class names the game looks up, and the one signature it calls with.
struct HostNames {
  /// The host player class; its static field "currentActivity" is the activity.
  static constexpr const char* kPlayerClass = "com/splitstride/host/HostPlayer";
  /// The splash-ad bridge class; static "getSplashAdManager" gives the bridge object.
  static constexpr const char* kSplashBridgeClass = "com/splitstride/host/SplashAdBridge";
  /// The native-ad bridge class; static "getNativeAdManager" gives the bridge object.
  static constexpr const char* kNativeBridgeClass = "com/splitstride/host/NativeAdBridge";
  /// The activity's class.
  static constexpr const char* kActivityClass = "com/splitstride/host/HostActivity";
  /// The ad SDK's splash-ad class (the object behind a loaded splash ad).
  static constexpr const char* kSplashAdClass = "com/splitstride/ads/SplashAd";
  /// "showSplashAd(Context, SplashAd)": the splash bridge method that puts the view up.
  static constexpr const char* kShowSplashAdSignature =
      "(Landroid/content/Context;Lcom/splitstride/ads/SplashAd;)V";
  /// "destorySplashView(Context)": the splash bridge method that takes the view down.
  static constexpr const char* kDestroySplashViewSignature = "(Landroid/content/Context;)V";
};

/// An exception thrown on the host side, raised to the caller of the call that met it.
class HostException : public std::runtime_error {
 public:
  /// `hostClass` is the host's exception class, e.g. "java/lang/NullPointerException".
  HostException(std::string hostClass, const std::string& message);
  /// The host's exception class.
  const std::string& HostClassName() const { return m_hostClass; }

 private:
  std::string m_hostClass;
};

class HostObject;
class HostClass;
struct HostClassData;
struct HostObjectData;

/// A value crossing to the host: none (null), a flag, a number, a text or an object.
using HostValue = std::variant<std::monostate, bool, int64_t, double, std::string, std::shared_ptr<HostObjectData>>;

/// An object on the host side; none when not obtained. Copies refer to the same object.
class HostObject {
 public:
  HostObject() = default;
  /// A new object of `cls`; `native` is whatever the maker keeps behind it (may be null).
  static HostObject Make(const HostClass& cls, std::shared_ptr<void> native = {});
  /// The object carried by a host value, or none.
  static HostObject From(const HostValue& value);

  /// True when an object is held.
  explicit operator bool() const { return m_data != nullptr; }
  /// Same object.
  bool operator==(const HostObject& other) const { return m_data == other.m_data; }

  /// The object's class (none for a none object).
  HostClass GetClass() const;
  /// What the maker keeps behind the object.
  std::shared_ptr<void> Native() const;
  /// This object as a host value (null for none).
  HostValue Value() const { return m_data; }

  /// Calls the void instance method `method` (first one of that name). Throws
  /// HostException for a none object, a missing method, or whatever the host throws.
  void CallVoid(std::string_view method, const std::vector<HostValue>& args = {}) const;
  /// The same with objects as arguments.
  template <typename... Objects>
  void CallVoid(std::string_view method, const HostObject& first, const Objects&... rest) const {
    CallVoid(method, std::vector<HostValue>{first.Value(), rest.Value()...});
  }

 private:
  friend class HostClass;
  friend class Jni;
  explicit HostObject(std::shared_ptr<HostObjectData> data) : m_data(std::move(data)) {}
  std::shared_ptr<HostObjectData> m_data;
};

/// A host instance method: called with the object and its arguments.
using HostMethod = std::function<void(const HostObject& self, const std::vector<HostValue>& args)>;
/// A host static method answering an object (none for null).
using HostStaticMethod = std::function<HostObject(const std::vector<HostValue>& args)>;

/// What a host class is made of (the desktop stand-in defines its classes this way).
struct HostClassDef {
  std::string name;  ///< slash-separated class name
  /// One instance method.
  struct Method {
    std::string name;       ///< method name
    std::string signature;  ///< JNI signature, e.g. "(Landroid/content/Context;)V"
    HostMethod fn;          ///< what the call does
  };
  std::vector<Method> methods;                              ///< instance methods
  std::map<std::string, HostStaticMethod, std::less<>> staticMethods;  ///< by name, no arguments
  std::map<std::string, HostObject, std::less<>> staticFields;         ///< object fields by name
};

/// A class on the host side; none when not found.
class HostClass {
 public:
  HostClass() = default;
  /// A class made from its definition (not registered: Find does not see it).
  static HostClass Make(HostClassDef def);
  /// The class of that name in the current host, or none (also with no host).
  static HostClass Find(std::string_view name);

  /// True when a class is held.
  explicit operator bool() const { return m_data != nullptr; }
  /// Same class.
  bool operator==(const HostClass& other) const { return m_data == other.m_data; }
  /// The class name ("" for none).
  const std::string& Name() const;

  /// The object in static field `field`, or none (none class, missing field, null).
  HostObject GetStaticObject(std::string_view field) const;
  /// Calls static method `method` with no arguments; its object, or none (also for a none
  /// class). Throws HostException for a missing method or whatever the host throws.
  HostObject CallStaticObject(std::string_view method) const;
  /// Sets static field `field` (the stand-in's scripting; none stores null).
  void SetStaticObject(std::string_view field, HostObject value) const;

 private:
  friend class HostObject;
  friend class Jni;
  explicit HostClass(std::shared_ptr<HostClassData> data) : m_data(std::move(data)) {}
  std::shared_ptr<HostClassData> m_data;
};

/// A method looked up by name and signature; none when there is no such method.
class JniMethodId {
 public:
  /// True when the method was found.
  explicit operator bool() const { return m_index >= 0; }

 private:
  friend class Jni;
  HostClass m_class;
  int m_index = -1;
};

/// Arguments converted for a call; each object argument holds a local reference on the
/// host until ReleaseArgs gives it back.
class JniArgs {
 public:
  /// Number of converted values.
  size_t Size() const { return m_values.size(); }
  /// True once ReleaseArgs has run.
  bool Released() const { return m_released; }

 private:
  friend class Jni;
  std::vector<HostValue> m_values;
  int m_references = 0;
  bool m_released = false;
};

/// The JNI-style calls: look-up by signature, argument conversion, void call, release.
class Jni {
 public:
  /// The instance method `name` with exactly `signature` on `cls`, or none.
  static JniMethodId GetMethodId(const HostClass& cls, std::string_view name, std::string_view signature);
  /// Converts the values for a call; every object takes a local reference.
  static JniArgs MakeArgs(const std::vector<HostValue>& values);
  /// Calls the void method on `obj`. Throws HostException for a none object, a none id,
  /// an argument count that does not fit the signature, or whatever the host throws.
  static void CallVoidMethod(const HostObject& obj, const JniMethodId& id, const JniArgs& args);
  /// Gives back the references taken by MakeArgs; a second release does nothing.
  static void ReleaseArgs(const std::vector<HostValue>& values, JniArgs& args);
  /// Local references taken and not yet given back, over the whole process (tests).
  static int LiveReferences();
};

/// The desktop stand-in for the Android host. While it lives it is the current host (the
/// last one made that is still alive); HostClass::Find reaches it. It serves the player class with its
/// activity and the two bridge classes; the splash bridge's "showSplashAd" puts a splash
/// view up and "destorySplashView" takes it down, which a test (and the window) can see.
class SimulatedHost {
 public:
  SimulatedHost();
  ~SimulatedHost();
  SimulatedHost(const SimulatedHost&) = delete;
  SimulatedHost& operator=(const SimulatedHost&) = delete;

  /// The current host, or null.
  static SimulatedHost* Current();

  /// Adds a class, or replaces the one of the same name.
  void DefineClass(const HostClass& cls);
  /// The registered class of that name, or none.
  HostClass FindClass(std::string_view name) const;

  /// The activity object (whether or not "currentActivity" currently holds it).
  HostObject Activity() const;
  /// The splash bridge object.
  HostObject SplashBridge() const;
  /// The native-ad bridge object.
  HostObject NativeBridge() const;
  /// Whether "currentActivity" holds the activity (true) or null.
  void SetActivityPresent(bool present);
  /// Whether "getSplashAdManager" answers the bridge (true) or null.
  void SetSplashBridgePresent(bool present);
  /// Whether "getNativeAdManager" answers the bridge (true) or null.
  void SetNativeBridgePresent(bool present);
  /// The next call of the bridge method `method` throws a host exception of `hostClass`.
  void FailNext(std::string method, std::string hostClass, std::string message);

  /// The ad object whose splash view is up, or none.
  HostObject SplashView() const;
  /// Bridge calls made so far, in order ("showSplashAd", "destorySplashView", ...).
  std::vector<std::string> Calls() const;

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

}  // namespace rt
