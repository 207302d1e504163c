#pragma once
// The Android host as the game reaches it: classes found by name, their static fields and
// methods, objects with void instance calls, and the JNI-style call with converted
// arguments. Every class and object belongs to one host; HostBridge is what a host
// offers. On the desktop a SimulatedHost serves the classes the game asks for (the host
// player with its activity, the splash and native ad bridges); on a JVM a JniHost
// (rt/platform/JniHost.h) serves the real ones. Main thread only.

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
// What a host keeps behind a class, an object, a method id and converted arguments
// (rt/platform/HostBackend.h; only hosts need it).
struct HostClassData;
struct HostObjectData;
struct HostMethodData;
struct HostArgsData;

/// A value crossing to the host: none (null), a flag, a number, a text or an object.
using HostValue = std::variant<std::monostate, bool, int64_t, double, std::string, std::shared_ptr<HostObjectData>>;

/// An object on the host side; none when not obtained. Copies refer to the same object.
class HostObject {
 public:
  HostObject() = default;
  /// The object a host keeps as `data` (hosts make their objects this way).
  explicit HostObject(std::shared_ptr<HostObjectData> data) : m_data(std::move(data)) {}
  /// A new stand-in object of `cls` (made with HostClass::Make); `native` is whatever the
  /// maker keeps behind it (may be null).
  static HostObject Make(const HostClass& cls, std::shared_ptr<void> native = {});
  /// The object carried by a host value, or none.
  static HostObject From(const HostValue& value);

  /// True when an object is held.
  explicit operator bool() const { return m_data != nullptr; }
  /// Same object on the host (two handles may reach one host object); none equals none.
  bool operator==(const HostObject& other) const;

  /// The object's class (none for a none object).
  HostClass GetClass() const;
  /// What the maker keeps behind a stand-in object (null for others).
  std::shared_ptr<void> Native() const;
  /// This object as a host value (null for none).
  HostValue Value() const { return m_data; }
  /// What the host keeps behind the object (hosts).
  const std::shared_ptr<HostObjectData>& Data() const { return m_data; }

  /// Calls the void instance method `method` (the first one of that name; on a JVM the
  /// public one whose parameter count fits). Throws HostException for a none object, a
  /// missing method, arguments that do not fit, or whatever the host throws. The
  /// converted arguments are given back whether or not the call throws.
  void CallVoid(std::string_view method, const std::vector<HostValue>& args = {}) const;
  /// The same with objects as arguments.
  template <typename... Objects>
  void CallVoid(std::string_view method, const HostObject& first, const Objects&... rest) const {
    CallVoid(method, std::vector<HostValue>{first.Value(), rest.Value()...});
  }

 private:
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
  /// The class a host keeps as `data` (hosts make their classes this way).
  explicit HostClass(std::shared_ptr<HostClassData> data) : m_data(std::move(data)) {}
  /// A stand-in class made from its definition (not registered: Find does not see it).
  static HostClass Make(HostClassDef def);
  /// The class of that name (slash-separated) in the current host, or none (also with no host).
  static HostClass Find(std::string_view name);

  /// True when a class is held.
  explicit operator bool() const { return m_data != nullptr; }
  /// Same class on the host; none equals none.
  bool operator==(const HostClass& other) const;
  /// The class name, slash-separated ("" for none).
  const std::string& Name() const;
  /// What the host keeps behind the class (hosts).
  const std::shared_ptr<HostClassData>& Data() const { return m_data; }

  /// The object in static field `field`, or none (none class, missing field, null). On a
  /// JVM, whatever else the host throws (a failing static initialiser) is a HostException.
  HostObject GetStaticObject(std::string_view field) const;
  /// Calls static method `method` with no arguments; its object, or none (also for a none
  /// class). Throws HostException for a missing method or whatever the host throws.
  HostObject CallStaticObject(std::string_view method) const;
  /// Sets static field `field` (scripting for tests; none stores null). The stand-in adds
  /// a field it does not have; a JVM throws HostException for a missing field or a value
  /// of the wrong class.
  void SetStaticObject(std::string_view field, HostObject value) const;

 private:
  std::shared_ptr<HostClassData> m_data;
};

/// A method looked up by name and signature; none when there is no such method.
class JniMethodId {
 public:
  JniMethodId() = default;
  /// The method a host keeps as `data` (hosts).
  explicit JniMethodId(std::shared_ptr<const HostMethodData> data) : m_data(std::move(data)) {}
  /// True when the method was found.
  explicit operator bool() const { return m_data != nullptr; }
  /// What the host keeps behind the id (hosts).
  const std::shared_ptr<const HostMethodData>& Data() const { return m_data; }

 private:
  std::shared_ptr<const HostMethodData> m_data;
};

/// Arguments converted for a call; each object argument (on a JVM also each text) holds a
/// local reference on the host until ReleaseArgs gives it back. Copies share the
/// references and their release.
class JniArgs {
 public:
  JniArgs() = default;
  /// The arguments a host converted into `data` (hosts).
  explicit JniArgs(std::shared_ptr<HostArgsData> data) : m_data(std::move(data)) {}
  /// Number of converted values.
  size_t Size() const;
  /// True once ReleaseArgs has run.
  bool Released() const;
  /// What the host keeps behind the arguments (hosts).
  const std::shared_ptr<HostArgsData>& Data() const { return m_data; }

 private:
  std::shared_ptr<HostArgsData> m_data;
};

/// The JNI-style calls: look-up by signature, argument conversion, void call, release.
class Jni {
 public:
  /// The instance method `name` with exactly `signature` on `cls`, or none.
  static JniMethodId GetMethodId(const HostClass& cls, std::string_view name, std::string_view signature);
  /// Converts the values for a call in the current host (the stand-in's way with none);
  /// every object takes a local reference. Throws HostException for a value the host
  /// cannot take (an object of another host).
  static JniArgs MakeArgs(const std::vector<HostValue>& values);
  /// Calls the void method on `obj`. Throws HostException for a none object, a none id,
  /// released arguments, arguments that do not fit the signature (their count; on a JVM
  /// also their kinds and classes), an id or arguments of another host, or whatever the
  /// host throws.
  static void CallVoidMethod(const HostObject& obj, const JniMethodId& id, const JniArgs& args);
  /// Gives back the references taken by MakeArgs; a second release does nothing.
  static void ReleaseArgs(const std::vector<HostValue>& values, JniArgs& args);
  /// Local references taken and not yet given back, over the whole process and every
  /// host (tests).
  static int LiveReferences();
};

/// What a host offers behind HostClass::Find and Jni::MakeArgs. While a host lives it is
/// the current one if it is the last made that is still alive, of whatever kind.
class HostBridge {
 public:
  HostBridge();
  virtual ~HostBridge();
  HostBridge(const HostBridge&) = delete;
  HostBridge& operator=(const HostBridge&) = delete;

  /// The current host, or null.
  static HostBridge* Current();

  /// The class of that name (slash-separated), or none.
  virtual HostClass FindClass(std::string_view name) const = 0;
  /// Converts call arguments (Jni::MakeArgs counts the references taken).
  virtual std::shared_ptr<HostArgsData> ConvertArgs(const std::vector<HostValue>& values) const = 0;
};

/// The desktop stand-in for the Android host. While it lives it is the current host when
/// it is the last one made that is still alive; HostClass::Find reaches it. It serves the player class with its
/// activity and the two bridge classes; the splash bridge's "showSplashAd" puts a splash
/// view up and "destorySplashView" takes it down, which a test (and the window) can see.
class SimulatedHost final : public HostBridge {
 public:
  SimulatedHost();
  ~SimulatedHost() override;

  /// The last stand-in made that is still alive, or null.
  static SimulatedHost* Current();

  /// Adds a class, or replaces the one of the same name.
  void DefineClass(const HostClass& cls);
  /// The registered class of that name, or none.
  HostClass FindClass(std::string_view name) const override;
  /// Converts arguments the stand-in's way: each object counts as one local reference.
  std::shared_ptr<HostArgsData> ConvertArgs(const std::vector<HostValue>& values) const override;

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
