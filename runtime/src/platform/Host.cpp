/*
 * Passes each call on a host object or class to the data object behind its handle, and sends
 * lookups that start without a handle to the last bridge made that is still alive. A method call
 * takes three steps: find an id, convert the arguments, invoke. HostObject::CallVoid runs them all
 * and releases the arguments itself; a caller of the Jni functions runs them singly and has to
 * pair MakeArgs with ReleaseArgs. Both routes add to one shared count of live references.
 */
#include "rt/platform/Host.h"

#include <algorithm>
#include <atomic>

#include "rt/platform/HostBackend.h"

namespace rt {

namespace {

std::atomic<int> g_liveReferences{0};

// Live hosts in the order they were made; the last is current, whichever goes first.
std::vector<HostBridge*>& LiveHosts() {
  // Built on first use, so a bridge constructed during static initialisation still finds the list
  // ready.
  static std::vector<HostBridge*> hosts;
  return hosts;
}

// The stand-in's conversion serves when there is no host at all.
std::shared_ptr<HostArgsData> Convert(const std::vector<HostValue>& values) {
  if (HostBridge* host = HostBridge::Current()) return host->ConvertArgs(values);
  return ConvertSimulatedArgs(values);
}

JniArgs Counted(std::shared_ptr<HostArgsData> data) {
  // Adds the backend's own count for the batch; Release subtracts the same field, so it must not
  // change in between.
  if (data) g_liveReferences += data->references;
  return JniArgs(std::move(data));
}

void Release(HostArgsData* data) {
  // The flag makes a second release do nothing, which keeps the count from being lowered twice for
  // one batch.
  if (!data || data->released) return;
  data->released = true;
  data->Release();
  g_liveReferences -= data->references;
}

}  // namespace

// "(I[JLjava/lang/String;)V" gives params "I", "[J", "Ljava/lang/String;" and result "V". On
// false, params may already hold the descriptors read before the bad one.
bool ReadJniSignature(std::string_view sig, std::vector<std::string>& params, std::string& result) {
  // One descriptor at i ("I", "[J", "Landroid/content/Context;"), i moved past it; "" when
  // none can be read there.
  auto one = [&](size_t& i) -> std::string {
    size_t start = i;
    while (i < sig.size() && sig[i] == '[') ++i;
    if (i >= sig.size()) return {};
    if (sig[i] == 'L') {
      size_t end = sig.find(';', i);
      if (end == std::string_view::npos) return {};
      i = end + 1;
    } else if (std::string_view("ZBCSIJFDV").find(sig[i]) != std::string_view::npos) {
      ++i;
    } else {
      return {};
    }
    return std::string(sig.substr(start, i - start));
  };
  if (sig.empty() || sig[0] != '(') return false;
  size_t i = 1;
  params.clear();
  while (i < sig.size() && sig[i] != ')') {
    std::string p = one(i);
    // The reader accepts "V" because a result may be void; a parameter may not.
    if (p.empty() || p == "V") return false;
    params.push_back(std::move(p));
  }
  if (i >= sig.size()) return false;
  ++i;
  result = one(i);
  // The result has to end the text: "()VV" stops at index 3 of 4 and is refused.
  return !result.empty() && i == sig.size();
}

// The base is initialised before the member, so hostClass is still whole when the message is built
// from it.
HostException::HostException(std::string hostClass, const std::string& message)
    : std::runtime_error(hostClass + ": " + message), m_hostClass(std::move(hostClass)) {}

// --- HostBridge -------------------------------------------------------------------------

HostBridge::HostBridge() { LiveHosts().push_back(this); }

HostBridge::~HostBridge() { std::erase(LiveHosts(), this); }

HostBridge* HostBridge::Current() { return LiveHosts().empty() ? nullptr : LiveHosts().back(); }

// --- HostObject -------------------------------------------------------------------------

bool HostObject::operator==(const HostObject& other) const {
  // Covers two null handles too. Different data can still stand for one host object, so the
  // backend decides the rest.
  if (m_data == other.m_data) return true;
  return m_data && other.m_data && m_data->SameAs(*other.m_data);
}

HostObject HostObject::From(const HostValue& value) {
  if (auto* p = std::get_if<std::shared_ptr<HostObjectData>>(&value)) return HostObject(*p);
  return {};
}

HostClass HostObject::GetClass() const { return m_data ? m_data->GetClass() : HostClass{}; }

std::shared_ptr<void> HostObject::Native() const { return m_data ? m_data->Native() : nullptr; }

void HostObject::CallVoid(std::string_view method, const std::vector<HostValue>& args) const {
  if (!m_data) throw HostException("java/lang/NullPointerException", "call of " + std::string(method) + " on null");
  JniMethodId id = m_data->FindVoidMethod(method, args.size());
  // The object's own backend converts, not the current bridge, so the arguments suit the object
  // even when another host is current.
  JniArgs converted = Counted(m_data->ConvertArgs(args));
  try {
    m_data->CallVoidMethod(*this, *id.Data(), converted.Data().get());
  } catch (...) {
    // The references go back on the failing path as well, before the exception travels on.
    Release(converted.Data().get());
    throw;
  }
  Release(converted.Data().get());
}

// --- HostClass --------------------------------------------------------------------------

HostClass HostClass::Find(std::string_view name) {
  HostBridge* host = HostBridge::Current();
  return host ? host->FindClass(name) : HostClass{};
}

bool HostClass::operator==(const HostClass& other) const {
  if (m_data == other.m_data) return true;
  return m_data && other.m_data && m_data->SameAs(*other.m_data);
}

const std::string& HostClass::Name() const {
  static const std::string none;
  return m_data ? m_data->Name() : none;
}

HostObject HostClass::GetStaticObject(std::string_view field) const {
  return m_data ? m_data->GetStaticObject(field) : HostObject{};
}

HostObject HostClass::CallStaticObject(std::string_view method) const {
  return m_data ? m_data->CallStaticObject(method) : HostObject{};
}

void HostClass::SetStaticObject(std::string_view field, HostObject value) const {
  if (m_data) m_data->SetStaticObject(field, value);
}

// --- Jni --------------------------------------------------------------------------------

size_t JniArgs::Size() const { return m_data ? m_data->Size() : 0; }

bool JniArgs::Released() const { return m_data && m_data->released; }

JniMethodId Jni::GetMethodId(const HostClass& cls, std::string_view name, std::string_view signature) {
  return cls ? cls.Data()->GetMethodId(name, signature) : JniMethodId{};
}

JniArgs Jni::MakeArgs(const std::vector<HostValue>& values) { return Counted(Convert(values)); }

void Jni::CallVoidMethod(const HostObject& obj, const JniMethodId& id, const JniArgs& args) {
  if (!obj) throw HostException("java/lang/NullPointerException", "method call on null");
  if (!id) throw HostException("java/lang/NoSuchMethodError", "no method id");
  // Released arguments may have lost their references, and a call would then pass nulls in their
  // place.
  if (args.Released()) throw HostException("java/lang/IllegalStateException", "arguments already released");
  obj.Data()->CallVoidMethod(obj, *id.Data(), args.Data().get());
}

void Jni::ReleaseArgs(const std::vector<HostValue>&, JniArgs& args) { Release(args.Data().get()); }

int Jni::LiveReferences() { return g_liveReferences.load(); }

}  // namespace rt
