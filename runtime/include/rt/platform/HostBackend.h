#pragma once
// What a host keeps behind the handles of rt/platform/Host.h. HostClass, HostObject, JniMethodId
// and JniArgs only carry these; each host (the desktop stand-in, the JNI bridge) derives
// its own and answers the calls the handles pass on. The game never includes this.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rt/platform/Host.h"

namespace rt {

/// A host's class.
struct HostClassData {
  virtual ~HostClassData() = default;
  /// Slash-separated class name.
  virtual const std::string& Name() const = 0;
  /// Same class as `other` (which is never this one).
  virtual bool SameAs(const HostClassData& other) const { (void)other; return false; }
  /// HostClass::GetStaticObject.
  virtual HostObject GetStaticObject(std::string_view field) const = 0;
  /// HostClass::CallStaticObject.
  virtual HostObject CallStaticObject(std::string_view method) const = 0;
  /// HostClass::SetStaticObject.
  virtual void SetStaticObject(std::string_view field, const HostObject& value) = 0;
  /// Jni::GetMethodId: the instance method with exactly that signature, or none.
  virtual JniMethodId GetMethodId(std::string_view name, std::string_view signature) const = 0;
};

/// A host's object.
struct HostObjectData {
  virtual ~HostObjectData() = default;
  /// The object's class.
  virtual HostClass GetClass() const = 0;
  /// Same object as `other` (which is never this one).
  virtual bool SameAs(const HostObjectData& other) const { (void)other; return false; }
  /// HostObject::Native.
  virtual std::shared_ptr<void> Native() const { return nullptr; }
  /// The void method HostObject::CallVoid means by `name` with `argc` arguments. Throws
  /// HostException when there is none.
  virtual JniMethodId FindVoidMethod(std::string_view name, size_t argc) const = 0;
  /// Converts arguments for a call on this object.
  virtual std::shared_ptr<HostArgsData> ConvertArgs(const std::vector<HostValue>& values) const = 0;
  /// Jni::CallVoidMethod once the handles are checked: `self` holds this object, `args`
  /// is not released (null for no arguments). Throws HostException.
  virtual void CallVoidMethod(const HostObject& self, const HostMethodData& method, const HostArgsData* args) const = 0;
};

/// A host's method id.
struct HostMethodData {
  virtual ~HostMethodData() = default;
};

/// A host's converted arguments. Jni::MakeArgs and Jni::ReleaseArgs keep `references` in
/// the process-wide count and `released` up to date.
struct HostArgsData {
  virtual ~HostArgsData() = default;
  /// Number of converted values.
  virtual size_t Size() const = 0;
  /// Gives back what the conversion took; called once.
  virtual void Release() = 0;

  int references = 0;     ///< local references taken
  bool released = false;  ///< Release has run
};

/// The parameter descriptors of a JNI method signature such as "(Landroid/content/Context;I)V"
/// ("Landroid/content/Context;", "I") and its result ("V"); false when it cannot be read.
bool ReadJniSignature(std::string_view signature, std::vector<std::string>& params, std::string& result);

/// The stand-in's conversion: each object is one reference. Jni::MakeArgs uses it when
/// there is no host.
std::shared_ptr<HostArgsData> ConvertSimulatedArgs(const std::vector<HostValue>& values);

}  // namespace rt
