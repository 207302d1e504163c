#pragma once
// The host bridge over a real JVM. Classes come from FindClass, static fields and static
// methods are read and called by name, instance methods by name and signature, and Java
// exceptions come back as HostException. Built only where a JDK is found (the runtime_jni
// library); the runtime and the desktop binary never link it.

#include <jni.h>

#include <memory>
#include <string_view>
#include <vector>

#include "rt/platform/Host.h"

namespace rt {

struct JniContext;

/// The Android host reached through JNI, from the JVM the activity (or a test) hands over.
/// Objects hold a global reference each, given back when the last copy of the handle goes;
/// temporaries are local references given back before each call returns, and converted
/// arguments are local references until Jni::ReleaseArgs. Handles stay usable after the
/// host goes, as long as the JVM lives. Main thread only: the thread that uses it is
/// attached to the JVM if it is not yet.
class JniHost final : public HostBridge {
 public:
  /// A host on `vm`. Throws HostException when the JVM gives no JNI environment.
  explicit JniHost(JavaVM* vm);
  /// A host on the JVM of `env`.
  explicit JniHost(JNIEnv* env);
  ~JniHost() override;

  /// FindClass of `name` (slash-separated); none when the JVM has no such class.
  HostClass FindClass(std::string_view name) const override;
  /// Texts become Java strings, objects new local references; throws HostException for an
  /// object of another host.
  std::shared_ptr<HostArgsData> ConvertArgs(const std::vector<HostValue>& values) const override;

  /// The JVM.
  JavaVM* Vm() const;
  /// A handle on the Java object `obj` with a global reference of its own (`obj` stays
  /// the caller's); none for null.
  HostObject Wrap(jobject obj) const;
  /// The Java object behind `obj`: its global reference, valid while a copy of `obj` is
  /// held; null for none or an object of another kind of host.
  static jobject JavaObject(const HostObject& obj);
  /// The Java class behind `cls`, valid while a copy of `cls` is held; null for none or a
  /// class of another kind of host.
  static jclass JavaClass(const HostClass& cls);

 private:
  std::shared_ptr<JniContext> m_context;
};

}  // namespace rt
