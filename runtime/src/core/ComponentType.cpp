/*
 * Describes component types at run time: finds their fields, messages and operations by name,
 * tells whether one type is another, and keeps the registry of types by name. Lookups return null
 * for an unknown name, which the caller must check. The last part turns loosely typed message
 * arguments into the parameter types of a handler, and throws when they do not fit.
 */
#include "rt/core/ComponentType.h"

#include <stdexcept>

#include "rt/core/Component.h"
#include "rt/core/GameObject.h"

namespace rt {

const char* FieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Bool: return "bool";
    case FieldKind::Int: return "int";
    case FieldKind::Float: return "float";
    case FieldKind::String: return "string";
    case FieldKind::Vector2: return "vector2";
    case FieldKind::Vector3: return "vector3";
    case FieldKind::Vector4: return "vector4";
    case FieldKind::Color: return "color";
    case FieldKind::ObjectRef: return "object reference";
    case FieldKind::TransformRef: return "transform reference";
    case FieldKind::ComponentRef: return "component reference";
    case FieldKind::Event: return "event";
    case FieldKind::Array: return "array";
  }
  return "?";
}

const FieldDesc* ComponentType::FindField(std::string_view name) const {
  for (const auto& f : m_fields)
    if (f.name == name) return &f;
  return nullptr;
}

const MessageFn* ComponentType::FindMessage(std::string_view name) const {
  auto it = m_messages.find(name);
  return it == m_messages.end() ? nullptr : &it->second;
}

const OperationFn* ComponentType::FindOperation(std::string_view name) const {
  auto it = m_operations.find(name);
  return it == m_operations.end() ? nullptr : &it->second;
}

// No list of bases is kept: the type makes an instance of itself and asks the base whether it
// accepts it. The answer is cached by the address of the base, so later calls make no probe. A
// type that cannot be created is only itself.
bool ComponentType::IsA(const ComponentType& base) const {
  if (&base == this) return true;
  auto it = m_isACache.find(&base);
  if (it != m_isACache.end()) return it->second;
  // Component constructors do no work (that is Awake's), so a probe instance is cheap.
  bool result = false;
  if (m_create) {
    auto probe = m_create();
    result = base.Accepts(*probe);
  }
  m_isACache.emplace(&base, result);
  return result;
}

Ref<Component> RefOfComponent(Component& c) { return Ref<Component>(&c, c.GetGameObject().Id()); }

// Keeps the address and makes no copy, so the type must outlive the registry. Adding another type
// under the same name replaces the earlier one.
void TypeRegistry::Add(const ComponentType& type) { m_types[type.Name()] = &type; }

const ComponentType* TypeRegistry::Find(std::string_view name) const {
  auto it = m_types.find(name);
  return it == m_types.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> TypeRegistry::All() const {
  std::vector<const ComponentType*> all;
  for (const auto& [name, type] : m_types) all.push_back(type);
  return all;
}

namespace detail {
namespace {
// Marked noreturn so that the From functions may end in this call without returning a value.
[[noreturn]] void Mismatch(const char* want, const MessageArg& a) {
  throw std::invalid_argument(std::string("message argument: expected ") + want + ", got " + MessageArgKind(a));
}
}  // namespace

// Only a real bool is taken; an int of 0 or 1 throws.
bool MessageParam<bool>::From(const MessageArg& a) {
  if (auto* v = std::get_if<bool>(&a)) return *v;
  Mismatch("bool", a);
}
int MessageParam<int>::From(const MessageArg& a) {
  if (auto* v = std::get_if<int>(&a)) return *v;
  Mismatch("int", a);
}
float MessageParam<float>::From(const MessageArg& a) {
  if (auto* v = std::get_if<float>(&a)) return *v;
  if (auto* v = std::get_if<int>(&a)) return static_cast<float>(*v);
  Mismatch("float", a);
}
std::string MessageParam<std::string>::From(const MessageArg& a) {
  if (auto* v = std::get_if<std::string>(&a)) return *v;
  Mismatch("string", a);
}
// An argument without a value becomes an empty reference, so a handler that takes an object must
// expect none.
Ref<GameObject> MessageParam<Ref<GameObject>>::From(const MessageArg& a) {
  if (auto* v = std::get_if<Ref<GameObject>>(&a)) return *v;
  if (std::holds_alternative<std::monostate>(a)) return {};  // none arrives as none
  Mismatch("object", a);
}
}  // namespace detail

}  // namespace rt
