/*
 * Models Java classes, objects and JNI calls in plain C++. HostClass and HostObject are handles to
 * shared data, so a static field set through one handle is seen through its copies, and an empty
 * handle plays null. CallVoid finds a method by name; the Jni route goes GetMethodId, MakeArgs,
 * CallVoidMethod, then ReleaseArgs. Both end in Invoke, which checks the argument count before
 * running the method's function.
 */
#include "rt/Host.h"

#include <atomic>

namespace rt {

struct HostClassData {
  HostClassDef def;
};

struct HostObjectData {
  HostClass cls;
  std::shared_ptr<void> native;
};

namespace {

// Object references held by argument lists not yet released, over all threads; MakeArgs adds,
// ReleaseArgs subtracts.
std::atomic<int> g_liveReferences{0};

// Parameter count of a JNI signature such as "(Landroid/content/Context;I[J)V"; -1 when
// it cannot be read.
int ParameterCount(std::string_view sig) {
  if (sig.empty() || sig[0] != '(') return -1;
  int count = 0;
  size_t i = 1;
  // One pass of the loop reads one parameter: brackets belong to the type after them, a class name
  // runs to its semicolon, and other types are one letter. The example above gives 3 (Context, I,
  // [J) and "()V" gives 0.
  while (i < sig.size() && sig[i] != ')') {
    while (i < sig.size() && sig[i] == '[') ++i;
    if (i >= sig.size()) return -1;
    if (sig[i] == 'L') {
      size_t end = sig.find(';', i);
      if (end == std::string_view::npos) return -1;
      i = end + 1;
    } else {
      ++i;
    }
    ++count;
  }
  // Running off the end means the closing parenthesis never came, as in "(I".
  return i < sig.size() ? count : -1;
}

void Invoke(const HostObject& self, const HostClassDef::Method& m, const std::vector<HostValue>& args) {
  int expected = ParameterCount(m.signature);
  // A signature that cannot be read (-1) skips the count check, and a method without a function
  // accepts the call and does nothing.
  if (expected >= 0 && expected != static_cast<int>(args.size()))
    throw HostException("java/lang/IllegalArgumentException",
                        m.name + m.signature + " called with " + std::to_string(args.size()) + " arguments");
  if (m.fn) m.fn(self, args);
}

}  // namespace

// The base is built before m_hostClass, so the name is still whole when the message copies it.
HostException::HostException(std::string hostClass, const std::string& message)
    : std::runtime_error(hostClass + ": " + message), m_hostClass(std::move(hostClass)) {}

// --- HostObject -------------------------------------------------------------------------

HostObject HostObject::Make(const HostClass& cls, std::shared_ptr<void> native) {
  auto data = std::make_shared<HostObjectData>();
  data->cls = cls;
  data->native = std::move(native);
  return HostObject(std::move(data));
}

// A value that holds no object, such as a number, gives a null handle.
HostObject HostObject::From(const HostValue& value) {
  if (auto* p = std::get_if<std::shared_ptr<HostObjectData>>(&value)) return HostObject(*p);
  return {};
}

HostClass HostObject::GetClass() const { return m_data ? m_data->cls : HostClass{}; }

std::shared_ptr<void> HostObject::Native() const { return m_data ? m_data->native : nullptr; }

void HostObject::CallVoid(std::string_view method, const std::vector<HostValue>& args) const {
  if (!m_data) throw HostException("java/lang/NullPointerException", "call of " + std::string(method) + " on null");
  HostClass cls = m_data->cls;
  // The first method of that name wins, whatever its signature; an object without a class ends in
  // NoSuchMethodError.
  if (cls)
    for (const auto& m : cls.m_data->def.methods)
      if (m.name == method) return Invoke(*this, m, args);
  throw HostException("java/lang/NoSuchMethodError", cls.Name() + "." + std::string(method));
}

// --- HostClass --------------------------------------------------------------------------

HostClass HostClass::Make(HostClassDef def) {
  auto data = std::make_shared<HostClassData>();
  data->def = std::move(def);
  return HostClass(std::move(data));
}

HostClass HostClass::Find(std::string_view name) {
  SimulatedHost* host = SimulatedHost::Current();
  return host ? host->FindClass(name) : HostClass{};
}

const std::string& HostClass::Name() const {
  static const std::string none;
  return m_data ? m_data->def.name : none;
}

HostObject HostClass::GetStaticObject(std::string_view field) const {
  if (!m_data) return {};
  auto it = m_data->def.staticFields.find(field);
  return it == m_data->def.staticFields.end() ? HostObject{} : it->second;
}

// An unknown method throws, while GetStaticObject answers null for an unknown field.
HostObject HostClass::CallStaticObject(std::string_view method) const {
  if (!m_data) return {};
  auto it = m_data->def.staticMethods.find(method);
  if (it == m_data->def.staticMethods.end())
    throw HostException("java/lang/NoSuchMethodError", Name() + "." + std::string(method));
  return it->second ? it->second({}) : HostObject{};
}

void HostClass::SetStaticObject(std::string_view field, HostObject value) const {
  if (m_data) m_data->def.staticFields.insert_or_assign(std::string(field), std::move(value));
}

// --- Jni --------------------------------------------------------------------------------

JniMethodId Jni::GetMethodId(const HostClass& cls, std::string_view name, std::string_view signature) {
  // An id is the class plus an index into its method list, and both name and signature must match.
  // Without a match it stays empty, which CallVoidMethod refuses.
  JniMethodId id;
  if (!cls) return id;
  const auto& methods = cls.m_data->def.methods;
  for (size_t i = 0; i < methods.size(); ++i)
    if (methods[i].name == name && methods[i].signature == signature) {
      id.m_class = cls;
      id.m_index = static_cast<int>(i);
      break;
    }
  return id;
}

JniArgs Jni::MakeArgs(const std::vector<HostValue>& values) {
  JniArgs args;
  args.m_values = values;
  // Only non-null objects count: an object, a null object and a number make 1.
  for (const auto& v : values)
    if (std::holds_alternative<std::shared_ptr<HostObjectData>>(v) && std::get<std::shared_ptr<HostObjectData>>(v))
      ++args.m_references;
  g_liveReferences += args.m_references;
  return args;
}

void Jni::CallVoidMethod(const HostObject& obj, const JniMethodId& id, const JniArgs& args) {
  if (!obj) throw HostException("java/lang/NullPointerException", "method call on null");
  if (!id) throw HostException("java/lang/NoSuchMethodError", "no method id");
  if (args.m_released) throw HostException("java/lang/IllegalStateException", "arguments already released");
  const auto& m = id.m_class.m_data->def.methods[static_cast<size_t>(id.m_index)];
  // The arguments stay counted after the call, even when it throws, until ReleaseArgs.
  Invoke(obj, m, args.m_values);
}

void Jni::ReleaseArgs(const std::vector<HostValue>&, JniArgs& args) {
  // A second release of the same arguments must not lower the count again.
  if (args.m_released) return;
  args.m_released = true;
  g_liveReferences -= args.m_references;
}

int Jni::LiveReferences() { return g_liveReferences.load(); }

}  // namespace rt
