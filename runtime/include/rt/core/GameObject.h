#pragma once
// A scene object: name, tag, layer, active flag, transform, children (through the
// transform) and components. Objects are made by the scene (CreateObject, templates)
// and removed only by Destroy, at the destruction step of the frame.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rt/core/Component.h"
#include "rt/core/Handle.h"
#include "rt/core/Transform.h"

namespace rt {

class Scene;

/// The named layers 0..31 ("Default", "UI", "RoadRay", "CameraRay", ...), in one table.
class Layers {
 public:
  static constexpr int kCount = 32;
  /// Index of the named layer, or -1.
  static int NameToIndex(std::string_view name);
  /// Name of layer i ("" for an unnamed one).
  static std::string_view IndexToName(int index);
  /// Bit mask of the named layers; unknown names add nothing.
  template <class... Names>
  static int Mask(Names... names) {
    int mask = 0;
    ((mask |= Bit(NameToIndex(names))), ...);
    return mask;
  }

 private:
  static int Bit(int index) { return index < 0 ? 0 : (1 << index); }
};

class GameObject {
 public:
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  // Objects come and go by the ten thousand at a stage change.
  static void* operator new(std::size_t size) { return detail::SmallPool::Allocate(size); }
  static void operator delete(void* p, std::size_t size) noexcept { detail::SmallPool::Free(p, size); }

  const std::string& Name() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }
  const std::string& Tag() const { return m_tag; }
  void SetTag(std::string tag) { m_tag = std::move(tag); }
  int Layer() const { return m_layer; }
  /// 0..31; out of range is an error.
  void SetLayer(int layer);

  /// The object's own flag, not the hierarchy's.
  bool ActiveSelf() const { return m_activeSelf; }
  /// Active itself and every ancestor active.
  bool ActiveInHierarchy() const { return m_activeInHierarchy; }
  /// Object and subtree: hooks stop, routines end for good, colliders leave the world.
  /// Setting the present value does nothing.
  void SetActive(bool active);

  /// Fixed for the object's life, unique among live objects, never 0.
  int InstanceId() const { return m_instanceId; }
  ObjectId Id() const { return m_id; }
  /// Marked by Destroy; the object lives on until the destruction step.
  bool IsMarkedForDestroy() const { return m_marked; }

  Transform& GetTransform() { return m_transform; }
  const Transform& GetTransform() const { return m_transform; }
  Scene& GetScene() const { return *m_scene; }

  /// First component of type T on this object, or none.
  template <class T> Ref<T> GetComponent() const;
  /// This object, then its descendants depth first (active ones unless includeInactive).
  template <class T> Ref<T> GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const;
  /// First component of that type (or a derived one) on this object, or nullptr.
  Component* FindComponent(const ComponentType& type) const;
  /// A new enabled component; its Awake has run when this returns.
  template <class T> T& AddComponent();
  Component& AddComponent(const ComponentType& type);
  const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }
  /// Room for n components without growing the list (templates know their counts).
  void ReserveComponents(size_t n) { m_components.reserve(n); }

  /// An active object of that name anywhere in the current scene, or none.
  static Ref<GameObject> Find(std::string_view name);
  /// An active object carrying the tag, or none.
  static Ref<GameObject> FindWithTag(std::string_view tag);
  static std::vector<Ref<GameObject>> FindGameObjectsWithTag(std::string_view tag);

 private:
  friend class Scene;
  friend class Transform;
  friend class RoutineScheduler;
  explicit GameObject(Scene& scene);
  void Visit(const auto& fn, bool includeInactive) const;

  Scene* m_scene;
  std::string m_name;
  std::string m_tag = "Untagged";
  int m_layer = 0;
  bool m_activeSelf = true;
  bool m_activeInHierarchy = false;
  bool m_marked = false;
  int m_instanceId = 0;
  // Routines owned by its components, so taking a tree down or deactivating it skips the
  // scheduler for the objects with none without looking at their components.
  uint32_t m_routines = 0;
  ObjectId m_id;
  Transform m_transform;
  std::vector<std::unique_ptr<Component>> m_components;
};

/// A handle to the object.
inline Ref<GameObject> RefOf(GameObject& o) { return Ref<GameObject>(&o, o.Id()); }
/// A handle to the transform.
inline Ref<Transform> RefOf(Transform& t) { return Ref<Transform>(&t, t.GetGameObject().Id()); }

template <class C>
  requires std::is_base_of_v<Component, C>
Ref<C> RefOf(C& c) {
  return Ref<C>(&c, c.GetGameObject().Id());
}

inline Transform& Component::GetTransform() const { return m_object->GetTransform(); }

template <class T>
Ref<T> Component::GetComponent() const {
  return m_object->GetComponent<T>();
}

template <class T>
Ref<T> GameObject::GetComponent() const {
  for (const auto& c : m_components)
    if (auto* t = dynamic_cast<T*>(c.get())) return Ref<T>(t, m_id);
  return {};
}

void GameObject::Visit(const auto& fn, bool includeInactive) const {
  if (!includeInactive && !m_activeInHierarchy) return;
  if (!fn(*this)) return;
  for (int i = 0; i < m_transform.ChildCount(); ++i)
    m_transform.GetChild(i).GetGameObject().Visit(fn, includeInactive);
}

template <class T>
Ref<T> GameObject::GetComponentInChildren(bool includeInactive) const {
  Ref<T> found;
  Visit([&](const GameObject& o) {
    if (found) return false;
    found = o.GetComponent<T>();
    return !found;
  }, includeInactive);
  return found;
}

template <class T>
std::vector<Ref<T>> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<Ref<T>> all;
  Visit([&](const GameObject& o) {
    for (const auto& c : o.m_components)
      if (auto* t = dynamic_cast<T*>(c.get())) all.emplace_back(t, o.m_id);
    return true;
  }, includeInactive);
  return all;
}

template <class T>
T& GameObject::AddComponent() {
  return static_cast<T&>(AddComponent(TypeOf<T>()));
}

}  // namespace rt
