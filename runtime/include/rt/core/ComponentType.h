#pragma once
// What the runtime knows of a component type: its name, execution order, which hooks it
// overrides, its configured fields, the messages it answers and the operations that
// widget events may call. Each type describes itself once, in a static Describe().

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "rt/core/Handle.h"
#include "rt/core/Message.h"
#include "rt/math/Math.h"

namespace rt {

class Component;
class GameObject;
class Transform;
class Event;

/// The kinds of configured field a template can set.
enum class FieldKind {
  Bool, Int, Float, String, Vector2, Vector3, Vector4, Color,
  ObjectRef,     ///< Ref<GameObject>: a path to an object of the same file
  TransformRef,  ///< Ref<Transform>: a path to an object of the same file
  ComponentRef,  ///< Ref<C>: a path to an object that carries a C
  Event,         ///< rt::Event: list of (object, component type, operation)
  Array,         ///< std::vector of one of the kinds above (not Array)
};

/// Name of a field kind as the docs and error messages say it.
const char* FieldKindName(FieldKind kind);

class ComponentType;

/// One configured field: where it lives in the component and how to write it.
struct FieldDesc {
  std::string name;
  FieldKind kind = FieldKind::Int;
  FieldKind elementKind = FieldKind::Int;  ///< for Array
  /// For ComponentRef (or an array of them): the referenced type.
  const ComponentType* (*refType)() = nullptr;
  /// Address of the member (or of the vector for arrays) inside a component.
  std::function<void*(Component&)> address;
  /// Arrays: resize the vector at `vec` and give the address of element i.
  std::function<void(void* vec, size_t n)> resize;
  std::function<void*(void* vec, size_t i)> element;
  /// ComponentRef: store `c` (already known to be a refType) in the Ref at `slot`.
  void (*setComponentRef)(void* slot, Component* c) = nullptr;
};

using MessageFn = std::function<void(Component&, const MessageArg&)>;
using OperationFn = std::function<void(Component&)>;

/// Run-time description of a component type.
class ComponentType {
 public:
  const std::string& Name() const { return m_name; }
  /// Lower numbers start first within the start step.
  int ExecutionOrder() const { return m_order; }
  /// False when the type keeps Component's empty Start: its components need no start call.
  bool HasStart() const { return m_hasStart; }
  bool HasUpdate() const { return m_hasUpdate; }
  bool HasLateUpdate() const { return m_hasLateUpdate; }
  const std::vector<FieldDesc>& Fields() const { return m_fields; }
  const FieldDesc* FindField(std::string_view name) const;
  const MessageFn* FindMessage(std::string_view name) const;
  const OperationFn* FindOperation(std::string_view name) const;
  /// A new component of this type, not yet attached.
  std::unique_ptr<Component> Create() const { return m_create(); }
  /// False for abstract types, which templates cannot attach.
  bool CanCreate() const { return static_cast<bool>(m_create); }
  /// True when a component of this type is a `base` (this type or derived from it).
  bool IsA(const ComponentType& base) const;
  /// True when `c` is a component of this type or of a type derived from it.
  bool Accepts(const Component& c) const { return m_accepts(c); }

 private:
  template <class T> friend class TypeBuilder;
  template <class T> friend const ComponentType& TypeOf();
  std::string m_name;
  int m_order = 0;
  bool m_hasStart = false;
  bool m_hasUpdate = false;
  bool m_hasLateUpdate = false;
  std::vector<FieldDesc> m_fields;
  std::map<std::string, MessageFn, std::less<>> m_messages;
  std::map<std::string, OperationFn, std::less<>> m_operations;
  std::function<std::unique_ptr<Component>()> m_create;
  std::function<bool(const Component&)> m_accepts;
  mutable std::unordered_map<const ComponentType*, bool> m_isACache;
};

template <class T>
const ComponentType& TypeOf();

namespace detail {
template <class M> struct FieldTraits;
template <> struct FieldTraits<bool> { static constexpr FieldKind kind = FieldKind::Bool; };
template <> struct FieldTraits<int> { static constexpr FieldKind kind = FieldKind::Int; };
template <> struct FieldTraits<float> { static constexpr FieldKind kind = FieldKind::Float; };
template <> struct FieldTraits<std::string> { static constexpr FieldKind kind = FieldKind::String; };
template <> struct FieldTraits<Vector2> { static constexpr FieldKind kind = FieldKind::Vector2; };
template <> struct FieldTraits<Vector3> { static constexpr FieldKind kind = FieldKind::Vector3; };
template <> struct FieldTraits<Vector4> { static constexpr FieldKind kind = FieldKind::Vector4; };
template <> struct FieldTraits<Color> { static constexpr FieldKind kind = FieldKind::Color; };
template <> struct FieldTraits<Ref<GameObject>> { static constexpr FieldKind kind = FieldKind::ObjectRef; };
template <> struct FieldTraits<Ref<Transform>> { static constexpr FieldKind kind = FieldKind::TransformRef; };
template <> struct FieldTraits<Event> { static constexpr FieldKind kind = FieldKind::Event; };
template <class C>
  requires std::is_base_of_v<Component, C>
struct FieldTraits<Ref<C>> {
  static constexpr FieldKind kind = FieldKind::ComponentRef;
  using Referenced = C;
};

template <class M> struct IsStdVector : std::false_type {};
template <class E, class A> struct IsStdVector<std::vector<E, A>> : std::true_type {};

template <class P> struct MessageParam;
template <> struct MessageParam<bool> { static bool From(const MessageArg& a); };
template <> struct MessageParam<int> { static int From(const MessageArg& a); };
template <> struct MessageParam<float> { static float From(const MessageArg& a); };
template <> struct MessageParam<std::string> { static std::string From(const MessageArg& a); };
template <> struct MessageParam<Ref<GameObject>> { static Ref<GameObject> From(const MessageArg& a); };
}  // namespace detail

Ref<Component> RefOfComponent(Component& c);

/// Handed to a component type's static Describe(TypeBuilder<T>&).
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& type) : m_type(type) {}

  /// Start order within the start step (lower first). Default 0.
  TypeBuilder& Order(int order) { m_type.m_order = order; return *this; }

  /// A configured field backed by the member `member`.
  template <class M>
  TypeBuilder& Field(std::string name, M T::*member) {
    FieldDesc f;
    f.name = std::move(name);
    f.address = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
    Describe<M>(f);
    m_type.m_fields.push_back(std::move(f));
    return *this;
  }

  /// A message with no argument.
  TypeBuilder& Message(std::string name, void (T::*fn)()) {
    m_type.m_messages[std::move(name)] = [fn](Component& c, const MessageArg&) { (static_cast<T&>(c).*fn)(); };
    return *this;
  }
  /// A message with one argument of type P (bool, int, float, std::string, Ref<GameObject>).
  template <class P>
  TypeBuilder& Message(std::string name, void (T::*fn)(P)) {
    using Arg = std::remove_cvref_t<P>;
    m_type.m_messages[std::move(name)] = [fn](Component& c, const MessageArg& a) {
      (static_cast<T&>(c).*fn)(detail::MessageParam<Arg>::From(a));
    };
    return *this;
  }

  /// An operation that a widget event bound in scene data may call.
  TypeBuilder& Operation(std::string name, void (T::*fn)()) {
    m_type.m_operations[std::move(name)] = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
    return *this;
  }

 private:
  template <class M>
  static void Describe(FieldDesc& f) {
    if constexpr (detail::IsStdVector<M>::value) {
      using E = typename M::value_type;
      f.kind = FieldKind::Array;
      f.elementKind = detail::FieldTraits<E>::kind;
      f.resize = [](void* v, size_t n) { static_cast<M*>(v)->resize(n); };
      f.element = [](void* v, size_t i) -> void* { return &(*static_cast<M*>(v))[i]; };
      DescribeRef<E>(f);
    } else {
      f.kind = detail::FieldTraits<M>::kind;
      DescribeRef<M>(f);
    }
  }
  template <class E>
  static void DescribeRef(FieldDesc& f) {
    if constexpr (detail::FieldTraits<E>::kind == FieldKind::ComponentRef) {
      using C = typename detail::FieldTraits<E>::Referenced;
      f.refType = []() -> const ComponentType* { return &TypeOf<C>(); };
      f.setComponentRef = [](void* slot, Component* c) {
        Ref<Component> r = RefOfComponent(*c);
        *static_cast<Ref<C>*>(slot) = Ref<C>(dynamic_cast<C*>(c), r.Owner());
      };
    }
  }

  ComponentType& m_type;
};

/// The description of T, built on first use from T::Describe (when T has one).
template <class T>
const ComponentType& TypeOf() {
  static const ComponentType type = [] {
    ComponentType t;
    TypeBuilder<T> b(t);
    t.m_name = std::string(T::kTypeName);
    t.m_hasStart = !std::is_same_v<decltype(&T::Start), void (Component::*)()>;
    t.m_hasUpdate = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
    t.m_hasLateUpdate = !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
    if constexpr (!std::is_abstract_v<T>) t.m_create = [] { return std::unique_ptr<Component>(new T()); };
    t.m_accepts = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    if constexpr (requires { T::Describe(b); }) T::Describe(b);
    return t;
  }();
  return type;
}

/// Component types by name, for templates and scenes.
class TypeRegistry {
 public:
  template <class T>
  void Register() { Add(TypeOf<T>()); }
  void Add(const ComponentType& type);
  /// The type of that name, or nullptr.
  const ComponentType* Find(std::string_view name) const;
  std::vector<const ComponentType*> All() const;

 private:
  std::map<std::string, const ComponentType*, std::less<>> m_types;
};

}  // namespace rt

/// Inside a component class: gives it a type name and ties it to its description.
#define RT_COMPONENT(Class)                                                          \
 public:                                                                             \
  static constexpr std::string_view kTypeName = #Class;                              \
  const ::rt::ComponentType& Type() const override { return ::rt::TypeOf<Class>(); } \
                                                                                     \
 private:
