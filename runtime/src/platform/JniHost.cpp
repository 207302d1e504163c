// The JNI bridge. Sections: [references and exceptions] [texts] [the JVM's own classes]
// [classes] [method ids] [arguments] [objects] [JniHost].
//
// Every JNI call that can raise a Java exception is followed by a check that takes the
// exception and throws it on as a HostException; nothing returns to the caller with one
// pending. Local references live in Local<> so that each one is given back before the
// call that made it returns, however it returns.

#include "rt/platform/JniHost.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "rt/data/Text.h"
#include "rt/platform/HostBackend.h"

namespace rt {

// --- [references and exceptions] --------------------------------------------------------

namespace {

constexpr jint kJniVersion = JNI_VERSION_1_6;
constexpr jint kStaticModifier = 0x0008;  // java.lang.reflect.Modifier.STATIC

// The environment of the calling thread, attaching it when it is not yet; null when the
// JVM gives none.
JNIEnv* EnvOf(JavaVM* vm) {
  // Any other answer, such as an unsupported version, is not retried and ends as null.
  void* env = nullptr;
  jint rc = vm->GetEnv(&env, kJniVersion);
  if (rc == JNI_EDETACHED) {
#ifdef __ANDROID__
    // Android's jni.h declares this parameter as JNIEnv**, the desktop JVM's as void**, hence the
    // two forms.
    rc = vm->AttachCurrentThread(reinterpret_cast<JNIEnv**>(&env), nullptr);
#else
    rc = vm->AttachCurrentThread(&env, nullptr);
#endif
  }
  return rc == JNI_OK ? static_cast<JNIEnv*>(env) : nullptr;
}

// A local reference given back when it goes out of scope.
template <typename T = jobject>
class Local {
 public:
  Local(JNIEnv* env, T ref) : m_env(env), m_ref(ref) {}
  // The source is emptied, so one reference is never deleted twice.
  Local(Local&& other) noexcept : m_env(other.m_env), m_ref(std::exchange(other.m_ref, nullptr)) {}
  Local(const Local&) = delete;
  Local& operator=(const Local&) = delete;
  // Assignment would have to give back the reference already held; with it ruled out, each holder
  // keeps one reference for life.
  Local& operator=(Local&&) = delete;
  ~Local() {
    // DeleteLocalRef is among the few JNI calls allowed while an exception is pending, so a Local
    // may go out of scope at such a moment.
    if (m_ref) m_env->DeleteLocalRef(m_ref);
  }
  T get() const { return m_ref; }
  explicit operator bool() const { return m_ref != nullptr; }

 private:
  JNIEnv* m_env;
  T m_ref;
};

// The pending exception, taken (cleared); null when there is none.
Local<jthrowable> TakeException(JNIEnv* env) {
  jthrowable t = env->ExceptionOccurred();
  // Cleared at once because most JNI functions must not be called with an exception pending, and
  // reading the throwable needs such calls.
  if (t) env->ExceptionClear();
  return Local<jthrowable>(env, t);
}

}  // namespace

/// What every class, object and method of one JniHost shares: the JVM and the reflection
/// it looks things up with. Kept by each handle, so handles outlive their host.
struct JniContext {
  JavaVM* vm = nullptr;
  // Global references, since they have to last beyond the call that found them and serve on other
  // threads.
  jclass classClass = nullptr, throwableClass = nullptr;
  jclass noClassDefFound = nullptr, noSuchField = nullptr, noSuchMethod = nullptr, noSuchMethodError = nullptr;
  jmethodID classGetName = nullptr, classGetField = nullptr, classGetMethod = nullptr, classGetMethods = nullptr;
  jmethodID fieldGetType = nullptr, fieldGetModifiers = nullptr;
  jmethodID methodGetName = nullptr, methodGetReturnType = nullptr, methodGetParameterTypes = nullptr,
            methodGetModifiers = nullptr;
  jmethodID throwableGetMessage = nullptr;

  // The destructor gives back the global references, so a copy would give them back twice.
  JniContext() = default;
  JniContext(const JniContext&) = delete;
  JniContext& operator=(const JniContext&) = delete;
  ~JniContext() {
    // Unset members are skipped, which lets a context only partly filled by MakeContext be
    // destroyed as well. With no environment there is nothing to delete through.
    if (JNIEnv* env = vm ? EnvOf(vm) : nullptr)
      for (jclass c : {classClass, throwableClass, noClassDefFound, noSuchField, noSuchMethod, noSuchMethodError})
        if (c) env->DeleteGlobalRef(c);
  }

  /// The calling thread's environment; throws HostException when there is none.
  JNIEnv* Env() const {
    if (JNIEnv* env = EnvOf(vm)) return env;
    throw HostException("java/lang/IllegalStateException", "no JNI environment on this thread");
  }
  /// Gives back a global reference, if the JVM still gives an environment.
  void DeleteGlobal(jobject ref) const {
    if (!ref) return;
    if (JNIEnv* env = EnvOf(vm)) env->DeleteGlobalRef(ref);
  }

  /// Java's name of `cls` with slashes ("java/lang/String", "[Ljava/lang/String;", "int").
  std::string ClassName(JNIEnv* env, jclass cls) const;
  /// `t` as a HostException with its class name and message.
  [[noreturn]] void Throw(JNIEnv* env, jthrowable t) const;
  /// Throws the pending Java exception, if any, on as a HostException.
  void Check(JNIEnv* env) const {
    if (Local<jthrowable> t = TakeException(env)) Throw(env, t.get());
  }
  /// Takes a pending exception of class `kind` and answers true; throws any other on.
  bool TakeIf(JNIEnv* env, jclass kind) const {
    // For lookups where one kind of exception is an ordinary "not there": the caller names that
    // kind and answers for it, while others, such as a failing static initialiser, still reach the
    // caller's caller.
    Local<jthrowable> t = TakeException(env);
    if (!t) return false;
    if (env->IsInstanceOf(t.get(), kind)) return true;
    Throw(env, t.get());
  }
};

// --- [texts] ----------------------------------------------------------------------------

namespace {

// NUL becomes C0 80, U+00E9 becomes C3 A9, and the surrogate D83D becomes ED A0 BD. No zero byte
// is ever written, so c_str() carries the whole text.
void PutUnit(std::string& out, char32_t u) {  // one UTF-16 unit (or NUL) as modified UTF-8
  if (u != 0 && u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// NewStringUTF reads "modified" UTF-8: NUL as two bytes and characters past U+FFFF as two
// surrogates of three bytes each. Plain UTF-8 with either would be cut short or refused.
std::string ToModifiedUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    // NextCodepoint moves i on; the loop has no step of its own.
    char32_t cp = Text::NextCodepoint(s, i);
    if (cp < 0x10000) {
      PutUnit(out, cp);
    } else {
      // U+1F600 leaves F600: the top ten bits give D83D, the low ten DE00, and each is written as
      // three bytes.
      cp -= 0x10000;
      PutUnit(out, 0xD800 + (cp >> 10));
      PutUnit(out, 0xDC00 + (cp & 0x3FF));
    }
  }
  return out;
}

// A Java string as UTF-8 (read as UTF-16, so NUL and surrogate pairs come out right).
std::string FromJava(JNIEnv* env, jstring s) {
  // Java's null and an empty string both come out as "", so a caller that must tell them apart has
  // to look at the reference.
  if (!s) return {};
  jsize n = env->GetStringLength(s);
  std::u16string units(static_cast<size_t>(n), u'\0');
  // Copies into our own buffer, so there are no pinned characters to release on any path.
  env->GetStringRegion(s, 0, n, reinterpret_cast<jchar*>(units.data()));
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    // D83D followed by DE00 joins to 1F600, and ++i skips the second half. A half without its
    // partner has no UTF-8 form and becomes U+FFFD.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
    else if (cp >= 0xD800 && cp < 0xE000)
      cp = 0xFFFD;
    Text::AppendUtf8(out, cp);
  }
  return out;
}

Local<jstring> NewText(const JniContext& ctx, JNIEnv* env, std::string_view s) {
  Local<jstring> out(env, env->NewStringUTF(ToModifiedUtf8(s).c_str()));
  // A failed allocation leaves an exception pending, so a text that returns from here is never
  // null.
  ctx.Check(env);
  return out;
}

// The JVM descriptor of a class from Java's name for it: "int" -> "I",
// "java/lang/String" -> "Ljava/lang/String;", arrays as they are.
std::string Descriptor(const std::string& javaName) {
  static constexpr std::pair<std::string_view, const char*> kPrimitives[] = {
      {"boolean", "Z"}, {"byte", "B"}, {"char", "C"},  {"short", "S"}, {"int", "I"},
      {"long", "J"},    {"float", "F"}, {"double", "D"}, {"void", "V"}};
  for (const auto& [name, code] : kPrimitives)
    if (javaName == name) return code;
  // Class.getName already gives arrays in descriptor form, "[I" or "[Ljava.lang.String;", so once
  // the dots are slashes they need no change.
  return javaName.starts_with('[') ? javaName : "L" + javaName + ";";
}

// The descriptor must not be empty; those from Descriptor and ReadJniSignature never are.
bool IsReference(const std::string& descriptor) { return descriptor[0] == 'L' || descriptor[0] == '['; }

}  // namespace

std::string JniContext::ClassName(JNIEnv* env, jclass cls) const {
  Local<jstring> name(env, static_cast<jstring>(env->CallObjectMethod(cls, classGetName)));
  Check(env);
  std::string out = FromJava(env, name.get());
  // getName separates packages with dots, while FindClass, descriptors and the HostException names
  // here use slashes.
  std::replace(out.begin(), out.end(), '.', '/');
  return out;
}

// Expects the exception to be cleared already, as Check and TakeIf do by taking it first; the
// calls below could not be made otherwise.
void JniContext::Throw(JNIEnv* env, jthrowable t) const {
  // A failure while reading the failure leaves what is known so far.
  std::string cls = "java/lang/Throwable", message;
  {
    Local<jclass> c(env, env->GetObjectClass(t));
    Local<jstring> name(env, static_cast<jstring>(env->CallObjectMethod(c.get(), classGetName)));
    // TakeException rather than Check: Check would come back into Throw, and a throwable whose own
    // methods throw could recurse without end. If getName fails the general class name stays; if
    // getMessage fails the message stays empty.
    if (!TakeException(env)) {
      cls = FromJava(env, name.get());
      std::replace(cls.begin(), cls.end(), '.', '/');
    }
    Local<jstring> text(env, static_cast<jstring>(env->CallObjectMethod(t, throwableGetMessage)));
    if (!TakeException(env)) message = FromJava(env, text.get());
  }
  throw HostException(std::move(cls), message);
}

// --- [the JVM's own classes] ------------------------------------------------------------

namespace {

// A lookup that fails throws from here, and the context's destructor then gives back the global
// references made so far.
std::shared_ptr<JniContext> MakeContext(JavaVM* vm) {
  auto ctx = std::make_shared<JniContext>();
  ctx->vm = vm;
  JNIEnv* env = ctx->Env();
  auto global = [&](const char* name) {
    Local<jclass> c(env, env->FindClass(name));
    // Checked before the result is used, because the exception must be taken before NewGlobalRef
    // is called.
    ctx->Check(env);
    return static_cast<jclass>(env->NewGlobalRef(c.get()));
  };
  auto method = [&](jclass c, const char* name, const char* sig) {
    jmethodID id = env->GetMethodID(c, name, sig);
    ctx->Check(env);
    return id;
  };
  ctx->classClass = global("java/lang/Class");
  ctx->throwableClass = global("java/lang/Throwable");
  ctx->noClassDefFound = global("java/lang/NoClassDefFoundError");
  ctx->noSuchField = global("java/lang/NoSuchFieldException");
  ctx->noSuchMethod = global("java/lang/NoSuchMethodException");
  ctx->noSuchMethodError = global("java/lang/NoSuchMethodError");
  // Local references are enough for these two: they serve only to get the ids, which stay valid
  // because the boot loader's classes are never unloaded.
  Local<jclass> field(env, env->FindClass("java/lang/reflect/Field"));
  ctx->Check(env);
  Local<jclass> reflected(env, env->FindClass("java/lang/reflect/Method"));
  ctx->Check(env);
  ctx->classGetName = method(ctx->classClass, "getName", "()Ljava/lang/String;");
  ctx->classGetField = method(ctx->classClass, "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
  ctx->classGetMethod =
      method(ctx->classClass, "getMethod", "(Ljava/lang/String;[Ljava/lang/Class;)Ljava/lang/reflect/Method;");
  ctx->classGetMethods = method(ctx->classClass, "getMethods", "()[Ljava/lang/reflect/Method;");
  ctx->fieldGetType = method(field.get(), "getType", "()Ljava/lang/Class;");
  ctx->fieldGetModifiers = method(field.get(), "getModifiers", "()I");
  ctx->methodGetName = method(reflected.get(), "getName", "()Ljava/lang/String;");
  ctx->methodGetReturnType = method(reflected.get(), "getReturnType", "()Ljava/lang/Class;");
  ctx->methodGetParameterTypes = method(reflected.get(), "getParameterTypes", "()[Ljava/lang/Class;");
  ctx->methodGetModifiers = method(reflected.get(), "getModifiers", "()I");
  ctx->throwableGetMessage = method(ctx->throwableClass, "getMessage", "()Ljava/lang/String;");
  return ctx;
}

// Declared ahead because classes give out objects and objects give out classes.
HostObject WrapObject(const std::shared_ptr<JniContext>& ctx, JNIEnv* env, jobject obj);
HostClass WrapClass(const std::shared_ptr<JniContext>& ctx, JNIEnv* env, jclass cls);

// --- [classes] --------------------------------------------------------------------------

struct JniClass final : HostClassData {
  std::shared_ptr<JniContext> ctx;
  jclass ref = nullptr;  // global
  // Read once when the class is wrapped, so Name() needs no environment and works on any thread.
  std::string name;

  ~JniClass() override { ctx->DeleteGlobal(ref); }
  const std::string& Name() const override { return name; }
  bool SameAs(const HostClassData& other) const override {
    auto* o = dynamic_cast<const JniClass*>(&other);
    // Two wraps of one class hold different global references, so only the JVM can tell that they
    // are the same. IsSameObject is asked only once both are known to belong to one JVM.
    return o && o->ctx->vm == ctx->vm && ctx->Env()->IsSameObject(ref, o->ref);
  }

  // The type of the public static field `field`, and its descriptor; null when the class
  // has no such field. Reflection finds the type, as GetStaticFieldID needs it.
  Local<jclass> StaticFieldType(JNIEnv* env, std::string_view field, std::string& descriptor) const {
    Local<jstring> jname = NewText(*ctx, env, field);
    // getField sees public fields, inherited ones included, and throws NoSuchFieldException for
    // the rest.
    Local<jobject> f(env, env->CallObjectMethod(ref, ctx->classGetField, jname.get()));
    if (ctx->TakeIf(env, ctx->noSuchField)) return Local<jclass>(env, nullptr);
    jint modifiers = env->CallIntMethod(f.get(), ctx->fieldGetModifiers);
    ctx->Check(env);
    // An instance field is treated as absent; asking GetStaticFieldID for it would raise an error
    // instead.
    if (!(modifiers & kStaticModifier)) return Local<jclass>(env, nullptr);
    Local<jclass> type(env, static_cast<jclass>(env->CallObjectMethod(f.get(), ctx->fieldGetType)));
    ctx->Check(env);
    descriptor = Descriptor(ctx->ClassName(env, type.get()));
    return type;
  }

  HostObject GetStaticObject(std::string_view field) const override {
    JNIEnv* env = ctx->Env();
    std::string descriptor;
    // A missing field and a primitive one both read as null, whereas SetStaticObject throws for
    // either.
    if (!StaticFieldType(env, field, descriptor) || !IsReference(descriptor)) return {};
    jfieldID id = env->GetStaticFieldID(ref, ToModifiedUtf8(field).c_str(), descriptor.c_str());
    ctx->Check(env);
    Local<jobject> value(env, env->GetStaticObjectField(ref, id));
    ctx->Check(env);
    // The wrapper takes its own global reference before the local one is given back on return.
    return WrapObject(ctx, env, value.get());
  }

  HostObject CallStaticObject(std::string_view method) const override {
    JNIEnv* env = ctx->Env();
    // The public static method of that name without parameters; its result type comes
    // from reflection, as GetStaticMethodID needs the whole signature.
    Local<jstring> jname = NewText(*ctx, env, method);
    // getMethod takes the parameter types as a Class array; an empty one asks for the form without
    // parameters.
    Local<jobjectArray> none(env, env->NewObjectArray(0, ctx->classClass, nullptr));
    ctx->Check(env);
    Local<jobject> m(env, env->CallObjectMethod(ref, ctx->classGetMethod, jname.get(), none.get()));
    std::string missing = name + "." + std::string(method);
    if (ctx->TakeIf(env, ctx->noSuchMethod)) throw HostException("java/lang/NoSuchMethodError", missing);
    jint modifiers = env->CallIntMethod(m.get(), ctx->methodGetModifiers);
    ctx->Check(env);
    // getMethod finds instance methods too, and calling one through the static functions would be
    // invalid.
    if (!(modifiers & kStaticModifier)) throw HostException("java/lang/NoSuchMethodError", missing + " is not static");
    Local<jclass> type(env, static_cast<jclass>(env->CallObjectMethod(m.get(), ctx->methodGetReturnType)));
    ctx->Check(env);
    std::string result = Descriptor(ctx->ClassName(env, type.get()));
    // CallStaticObjectMethod may only be used for a method that returns a reference, so "int" or
    // "void" stops here.
    if (!IsReference(result))
      throw HostException("java/lang/IllegalArgumentException", missing + " answers no object");
    // A method returning java.lang.String is looked up as "()Ljava/lang/String;".
    jmethodID id = env->GetStaticMethodID(ref, ToModifiedUtf8(method).c_str(), ("()" + result).c_str());
    ctx->Check(env);
    Local<jobject> value(env, env->CallStaticObjectMethod(ref, id));
    ctx->Check(env);
    return WrapObject(ctx, env, value.get());
  }

  void SetStaticObject(std::string_view field, const HostObject& value) override;
  JniMethodId GetMethodId(std::string_view method, std::string_view signature) const override;
};

// --- [method ids] -----------------------------------------------------------------------

struct JniMethod final : HostMethodData {
  std::shared_ptr<JniContext> ctx;
  // Also keeps the class from being unloaded, which would make the method id invalid.
  jclass cls = nullptr;  // global: the class it was looked up on
  jmethodID id = nullptr;
  std::string name;                  // name and signature, for messages
  std::vector<std::string> params;   // parameter descriptors
  // Same length as params: "(ILjava/lang/String;)V" gives a null and then the String class.
  std::vector<jclass> paramClasses;  // global, for reference parameters (else null)
  bool isVoid = false;

  ~JniMethod() override {
    ctx->DeleteGlobal(cls);
    for (jclass c : paramClasses) ctx->DeleteGlobal(c);
  }
};

JniMethodId JniClass::GetMethodId(std::string_view method, std::string_view signature) const {
  auto m = std::make_shared<JniMethod>();
  m->ctx = ctx;
  std::string result;
  // An unreadable signature gives a null id before the JVM is asked, and later code can trust
  // params to match the signature.
  if (!ReadJniSignature(signature, m->params, result)) return {};
  JNIEnv* env = ctx->Env();
  // Unlike the reflection lookups, this also finds methods that are not public.
  m->id = env->GetMethodID(ref, ToModifiedUtf8(method).c_str(), std::string(signature).c_str());
  // A missing method is a null id; other errors, such as one from the class's static initialiser,
  // are thrown.
  if (ctx->TakeIf(env, ctx->noSuchMethodError)) return {};
  m->cls = static_cast<jclass>(env->NewGlobalRef(ref));
  m->name = std::string(method) + std::string(signature);
  m->isVoid = result == "V";
  // The parameters' classes as the method itself sees them (its class loader's).
  Local<jobject> reflected(env, env->ToReflectedMethod(ref, m->id, JNI_FALSE));
  ctx->Check(env);
  // Looking the parameter classes up by name could pick another loader's class of the same name,
  // and the check before the call would then refuse good arguments.
  Local<jobjectArray> types(env,
                            static_cast<jobjectArray>(env->CallObjectMethod(reflected.get(), ctx->methodGetParameterTypes)));
  ctx->Check(env);
  // Filled with nulls first, so the destructor can run over the list even if the loop below throws
  // halfway.
  m->paramClasses.assign(m->params.size(), nullptr);
  for (size_t i = 0; i < m->params.size(); ++i) {
    if (!IsReference(m->params[i])) continue;
    Local<jobject> type(env, env->GetObjectArrayElement(types.get(), static_cast<jsize>(i)));
    ctx->Check(env);
    m->paramClasses[i] = static_cast<jclass>(env->NewGlobalRef(type.get()));
  }
  return JniMethodId(std::move(m));
}

// --- [arguments] ------------------------------------------------------------------------

[[noreturn]] void Refuse(const JniMethod& m, const std::string& why) {
  throw HostException("java/lang/IllegalArgumentException", m.name + " " + why);
}

struct JniArgs final : HostArgsData {
  std::shared_ptr<JniContext> ctx;
  std::vector<HostValue> values;
  // Local references belong to the thread that made them, so a batch has to be used and released
  // on the thread that converted it.
  std::vector<jobject> refs;  // local, one per text or object value (else null)

  size_t Size() const override { return values.size(); }
  void Release() override {
    JNIEnv* env = EnvOf(ctx->vm);
    for (jobject& r : refs)
      if (r && env) env->DeleteLocalRef(std::exchange(r, nullptr));
  }
};

// --- [objects] --------------------------------------------------------------------------

struct JniObject final : HostObjectData {
  std::shared_ptr<JniContext> ctx;
  // Global, so the handle may be kept between calls and used from other threads.
  jobject ref = nullptr;  // global

  ~JniObject() override { ctx->DeleteGlobal(ref); }

  HostClass GetClass() const override {
    JNIEnv* env = ctx->Env();
    // The object's runtime class, which may be a subclass of the type it was declared with.
    Local<jclass> c(env, env->GetObjectClass(ref));
    return WrapClass(ctx, env, c.get());
  }
  bool SameAs(const HostObjectData& other) const override {
    auto* o = dynamic_cast<const JniObject*>(&other);
    return o && o->ctx->vm == ctx->vm && ctx->Env()->IsSameObject(ref, o->ref);
  }
  JniMethodId FindVoidMethod(std::string_view method, size_t argc) const override;
  std::shared_ptr<HostArgsData> ConvertArgs(const std::vector<HostValue>& values) const override;
  void CallVoidMethod(const HostObject& self, const HostMethodData& method, const HostArgsData* args) const override;
};

// The Java object behind a value for this JVM; null for none or an object of another host.
const JniObject* JavaOf(const JniContext& ctx, const HostValue& value) {
  auto* p = std::get_if<std::shared_ptr<HostObjectData>>(&value);
  auto* o = p ? dynamic_cast<const JniObject*>(p->get()) : nullptr;
  // Compares JVMs, not contexts, so objects wrapped by two JniHosts on the same JVM can be mixed.
  return o && o->ctx->vm == ctx.vm ? o : nullptr;
}

// Turns texts and objects into local references now and leaves numbers and booleans as values,
// because their Java type is known only once a method is chosen. Slot i of refs always belongs to
// value i.
std::shared_ptr<HostArgsData> Convert(const std::shared_ptr<JniContext>& ctx, const std::vector<HostValue>& values) {
  auto args = std::make_shared<JniArgs>();
  args->ctx = ctx;
  args->values = values;
  args->refs.assign(values.size(), nullptr);
  JNIEnv* env = ctx->Env();
  try {
    for (size_t i = 0; i < values.size(); ++i) {
      const HostValue& v = values[i];
      jobject ref = nullptr;
      if (auto* text = std::get_if<std::string>(&v)) {
        ref = env->NewStringUTF(ToModifiedUtf8(*text).c_str());
      } else if (auto* obj = std::get_if<std::shared_ptr<HostObjectData>>(&v); obj && *obj) {
        const JniObject* o = JavaOf(*ctx, v);
        if (!o)
          throw HostException("java/lang/IllegalArgumentException",
                              "argument " + std::to_string(i) + " is an object of another host");
        // A fresh local reference, so Release can delete every slot alike without touching the
        // object's own global one.
        ref = env->NewLocalRef(o->ref);
      } else {
        // Numbers, booleans and null objects keep a null slot and add nothing to the count: "a", 5
        // and a null object count as 1.
        continue;
      }
      ctx->Check(env);
      args->refs[i] = ref;
      if (ref) ++args->references;
    }
  } catch (...) {
    // The caller never receives this batch, so references made before the failing argument are
    // given back here.
    args->Release();
    throw;
  }
  return args;
}

std::shared_ptr<HostArgsData> JniObject::ConvertArgs(const std::vector<HostValue>& values) const {
  return Convert(ctx, values);
}

// Picks the overload by name, void result and argument count alone; the argument types play no
// part. A caller that needs a particular overload should go through GetMethodId with its
// signature.
JniMethodId JniObject::FindVoidMethod(std::string_view method, size_t argc) const {
  JNIEnv* env = ctx->Env();
  Local<jclass> cls(env, env->GetObjectClass(ref));
  // getMethods lists public methods only, inherited ones included.
  Local<jobjectArray> methods(env, static_cast<jobjectArray>(env->CallObjectMethod(cls.get(), ctx->classGetMethods)));
  ctx->Check(env);
  // Java's order of methods is not fixed: of the overloads that fit, the first signature.
  bool named = false;
  std::string best;
  jsize n = env->GetArrayLength(methods.get());
  for (jsize k = 0; k < n; ++k) {
    // The locals inside this loop are freed each turn, so a class with many methods does not fill
    // the JVM's local reference table.
    Local<jobject> m(env, env->GetObjectArrayElement(methods.get(), k));
    ctx->Check(env);
    Local<jstring> mname(env, static_cast<jstring>(env->CallObjectMethod(m.get(), ctx->methodGetName)));
    ctx->Check(env);
    if (FromJava(env, mname.get()) != method) continue;
    // Set before the other tests, so the errors below can tell an unknown name from one with no
    // fitting form.
    named = true;
    jint modifiers = env->CallIntMethod(m.get(), ctx->methodGetModifiers);
    ctx->Check(env);
    Local<jclass> result(env, static_cast<jclass>(env->CallObjectMethod(m.get(), ctx->methodGetReturnType)));
    ctx->Check(env);
    if ((modifiers & kStaticModifier) || ctx->ClassName(env, result.get()) != "void") continue;
    Local<jobjectArray> types(env, static_cast<jobjectArray>(env->CallObjectMethod(m.get(), ctx->methodGetParameterTypes)));
    ctx->Check(env);
    jsize count = env->GetArrayLength(types.get());
    if (static_cast<size_t>(count) != argc) continue;
    std::string sig = "(";
    for (jsize t = 0; t < count; ++t) {
      Local<jclass> type(env, static_cast<jclass>(env->GetObjectArrayElement(types.get(), t)));
      ctx->Check(env);
      sig += Descriptor(ctx->ClassName(env, type.get()));
    }
    sig += ")V";
    // Between "(I)V" and "(Ljava/lang/String;)V" the first wins, since 'I' sorts before 'L'. The
    // choice is the same on every run.
    if (best.empty() || sig < best) best = std::move(sig);
  }
  std::string className = ctx->ClassName(env, cls.get());
  if (!named) throw HostException("java/lang/NoSuchMethodError", className + "." + std::string(method));
  if (best.empty())
    throw HostException("java/lang/IllegalArgumentException", className + "." + std::string(method) +
                                                                   " has no public void form with " +
                                                                   std::to_string(argc) + " arguments");
  // Looked up again by exact signature, because GetMethodId also gathers the parameter classes
  // that CallVoidMethod checks against.
  return WrapClass(ctx, env, cls.get()).Data()->GetMethodId(method, best);
}

// Checks everything the JVM would take on trust, then builds the jvalue array and calls. A refusal
// throws before the Java method starts, so it never runs on half-checked arguments.
void JniObject::CallVoidMethod(const HostObject&, const HostMethodData& id, const HostArgsData* args) const {
  auto* m = dynamic_cast<const JniMethod*>(&id);
  if (!m || m->ctx->vm != ctx->vm) throw HostException("java/lang/IllegalArgumentException", "method id of another host");
  static const std::vector<HostValue> noValues;
  static const std::vector<jobject> noRefs;
  // Without an argument batch the method is called with none, and the count check below still
  // applies.
  const std::vector<HostValue>* values = &noValues;
  const std::vector<jobject>* refs = &noRefs;
  if (args) {
    auto* a = dynamic_cast<const JniArgs*>(args);
    if (!a || a->ctx->vm != ctx->vm)
      throw HostException("java/lang/IllegalArgumentException", "arguments converted by another host");
    values = &a->values;
    refs = &a->refs;
  }
  // CallVoidMethodA must not be used on a method that returns something.
  if (!m->isVoid) Refuse(*m, "is not a void method");
  // Has to come before the loop, which indexes the parameters by the position of the value.
  if (values->size() != m->params.size()) Refuse(*m, "called with " + std::to_string(values->size()) + " arguments");
  JNIEnv* env = ctx->Env();
  // A call on an object of another class, or with an argument of the wrong class, would
  // corrupt the JVM rather than fail: check them here, as reflection would.
  if (!env->IsInstanceOf(ref, m->cls)) Refuse(*m, "called on an object of another class");

  std::vector<jvalue> jargs(values->size());
  for (size_t i = 0; i < values->size(); ++i) {
    const std::string& p = m->params[i];
    const HostValue& v = (*values)[i];
    jvalue& out = jargs[i];
    const std::string misfit = "argument " + std::to_string(i) + " does not fit " + p;
    if (IsReference(p)) {
      // Numbers and booleans are not boxed: an int64_t for "Ljava/lang/Integer;" is refused.
      if (std::holds_alternative<bool>(v) || std::holds_alternative<int64_t>(v) || std::holds_alternative<double>(v))
        Refuse(*m, misfit);
      out.l = (*refs)[i];
      // Null fits every reference type, so only a real reference is tested against its class.
      if (out.l && !env->IsInstanceOf(out.l, m->paramClasses[i])) Refuse(*m, misfit);
    } else if (p == "Z") {
      if (!std::holds_alternative<bool>(v)) Refuse(*m, misfit);
      out.z = std::get<bool>(v) ? JNI_TRUE : JNI_FALSE;
    } else if (p == "F" || p == "D") {
      double d = 0;
      if (auto* x = std::get_if<double>(&v)) d = *x;
      else if (auto* n = std::get_if<int64_t>(&v)) d = static_cast<double>(*n);
      else Refuse(*m, misfit);
      if (p == "F") out.f = static_cast<jfloat>(d);
      else out.d = d;
    } else {
      auto* n = std::get_if<int64_t>(&v);
      if (!n) Refuse(*m, misfit);
      // The range is that of the parameter's type: 40000 is refused for "S" but fits "C", which
      // runs from 0 to 65535, and -1 is refused for "C". Without this the casts below would
      // silently change the value.
      auto fits = [&](auto zero) {
        using T = decltype(zero);
        return *n >= std::numeric_limits<T>::min() && *n <= std::numeric_limits<T>::max();
      };
      bool ok = p == "J"   ? true
                : p == "I" ? fits(jint{})
                : p == "S" ? fits(jshort{})
                : p == "B" ? fits(jbyte{})
                           : fits(jchar{});
      if (!ok) Refuse(*m, misfit);
      switch (p[0]) {
        case 'J': out.j = *n; break;
        case 'I': out.i = static_cast<jint>(*n); break;
        case 'S': out.s = static_cast<jshort>(*n); break;
        case 'B': out.b = static_cast<jbyte>(*n); break;
        default: out.c = static_cast<jchar>(*n); break;
      }
    }
  }
  // The call is virtual, so an override in the object's own class runs even if the id was looked
  // up on a parent class.
  env->CallVoidMethodA(ref, m->id, jargs.data());
  // An exception thrown by the Java method itself reaches the caller here as a HostException.
  ctx->Check(env);
}

void JniClass::SetStaticObject(std::string_view field, const HostObject& value) {
  JNIEnv* env = ctx->Env();
  std::string descriptor;
  std::string missing = name + "." + std::string(field);
  // Kept in scope to the end, because the value is tested against the field's type further down.
  Local<jclass> type = StaticFieldType(env, field, descriptor);
  if (!type) throw HostException("java/lang/NoSuchFieldError", missing);
  if (!IsReference(descriptor)) throw HostException("java/lang/IllegalArgumentException", missing + " holds no object");
  // Stays null for a null handle, which clears the field.
  jobject v = nullptr;
  if (value) {
    const JniObject* o = JavaOf(*ctx, value.Value());
    if (!o) throw HostException("java/lang/IllegalArgumentException", missing + ": an object of another host");
    // Borrowed from value, which keeps its global reference alive for the whole call.
    v = o->ref;
  }
  jfieldID id = env->GetStaticFieldID(ref, ToModifiedUtf8(field).c_str(), descriptor.c_str());
  ctx->Check(env);
  // SetStaticObjectField does not check the type; a wrong object would be stored and do its damage
  // later, away from here.
  if (v && !env->IsInstanceOf(v, type.get()))
    throw HostException("java/lang/IllegalArgumentException", missing + ": the value does not fit " + descriptor);
  env->SetStaticObjectField(ref, id, v);
  ctx->Check(env);
}

HostObject WrapObject(const std::shared_ptr<JniContext>& ctx, JNIEnv* env, jobject obj) {
  // Java's null becomes a null handle, so a JniObject made here always has an object behind it.
  if (!obj) return {};
  auto data = std::make_shared<JniObject>();
  data->ctx = ctx;
  data->ref = env->NewGlobalRef(obj);
  // NewGlobalRef reports exhaustion by answering null; a handle without a reference must not get
  // out.
  if (!data->ref) throw HostException("java/lang/OutOfMemoryError", "no global reference left");
  return HostObject(std::move(data));
}

HostClass WrapClass(const std::shared_ptr<JniContext>& ctx, JNIEnv* env, jclass cls) {
  if (!cls) return {};
  auto data = std::make_shared<JniClass>();
  data->ctx = ctx;
  // Read before the reference is taken; if it throws, ref is still null and the destructor has
  // nothing to delete.
  data->name = ctx->ClassName(env, cls);
  data->ref = static_cast<jclass>(env->NewGlobalRef(cls));
  if (!data->ref) throw HostException("java/lang/OutOfMemoryError", "no global reference left");
  return HostClass(std::move(data));
}

JavaVM* VmOf(JNIEnv* env) {
  JavaVM* vm = nullptr;
  // Also turns a null environment into an exception before it is used.
  if (!env || env->GetJavaVM(&vm) != JNI_OK) throw HostException("java/lang/IllegalStateException", "no JVM");
  return vm;
}

}  // namespace

// --- [JniHost] --------------------------------------------------------------------------

JniHost::JniHost(JavaVM* vm) : m_context(MakeContext(vm)) {}

JniHost::JniHost(JNIEnv* env) : JniHost(VmOf(env)) {}

// Handles given out earlier share the context and go on working; its global references go back
// with the last of them.
JniHost::~JniHost() = default;

HostClass JniHost::FindClass(std::string_view name) const {
  JNIEnv* env = m_context->Env();
  // The JVM chooses the class loader from the Java code that is calling. On a thread attached from
  // native code that is the system loader, which may not know the app's own classes.
  Local<jclass> cls(env, env->FindClass(ToModifiedUtf8(name).c_str()));
  // A class that is not there is a null handle; one that exists but fails to load for another
  // reason throws.
  if (m_context->TakeIf(env, m_context->noClassDefFound)) return {};
  return WrapClass(m_context, env, cls.get());
}

std::shared_ptr<HostArgsData> JniHost::ConvertArgs(const std::vector<HostValue>& values) const {
  return Convert(m_context, values);
}

JavaVM* JniHost::Vm() const { return m_context->vm; }

// Takes its own global reference; the caller still owns obj and gives it back as usual.
HostObject JniHost::Wrap(jobject obj) const { return WrapObject(m_context, m_context->Env(), obj); }

// The result is borrowed: it is valid only while some handle to the object lives, and the caller
// must not delete it. Null for a null handle or an object of another backend.
jobject JniHost::JavaObject(const HostObject& obj) {
  auto* o = dynamic_cast<const JniObject*>(obj.Data().get());
  return o ? o->ref : nullptr;
}

// Borrowed on the same terms as JavaObject's result.
jclass JniHost::JavaClass(const HostClass& cls) {
  auto* c = dynamic_cast<const JniClass*>(cls.Data().get());
  return c ? c->ref : nullptr;
}

}  // namespace rt
