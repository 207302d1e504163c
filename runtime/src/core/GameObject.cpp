/*
 * Passes changes made to one object or component on to its scene, which runs the hooks and keeps
 * the lists. A setter returns early when nothing changes, otherwise stores the new value and lets
 * the scene work out what follows from it. Static lookups go through the current runtime and throw
 * std::logic_error when none is running.
 */
#include "rt/core/GameObject.h"

#include <array>
#include <stdexcept>
#include <string>

#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"

namespace rt {
namespace {
// The layer table: the one place layer names live.
// Ray casts select by layer: the road surface answers "RoadRay", the right-hand wall
// "CameraRay"; "UI" is what the shop preview camera draws.
constexpr std::array<std::string_view, Layers::kCount> kLayerNames = {
    "Default", "UI", "RoadRay", "CameraRay", "Player", "Trigger", "Effects"};
}  // namespace

int Layers::NameToIndex(std::string_view name) {
  // Unnamed slots of the table hold empty views, so an empty name would match the first of them,
  // 7.
  if (name.empty()) return -1;
  for (int i = 0; i < kCount; ++i)
    if (kLayerNames[static_cast<size_t>(i)] == name) return i;
  return -1;
}

std::string_view Layers::IndexToName(int index) {
  return index >= 0 && index < kCount ? kLayerNames[static_cast<size_t>(index)] : std::string_view{};
}

GameObject::GameObject(Scene& scene) : m_scene(&scene) {}

GameObject::~GameObject() = default;

// Throws before assigning, so a bad index leaves the old layer in place.
void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer >= Layers::kCount) throw std::out_of_range("layer " + std::to_string(layer) + " is not 0..31");
  m_layer = layer;
}

void GameObject::SetActive(bool active) {
  if (active == m_activeSelf) return;
  m_activeSelf = active;
  Transform* parent = m_transform.Parent();
  // Under an inactive parent the result stays false, so no hook runs until the parent comes back.
  m_scene->RefreshActive(*this, parent ? parent->GetGameObject().ActiveInHierarchy() : true);
}

Component* GameObject::FindComponent(const ComponentType& type) const {
  for (const auto& c : m_components)
    if (type.Accepts(*c)) return c.get();
  return nullptr;
}

Component& GameObject::AddComponent(const ComponentType& type) {
  // Attached before awakening, because Awaken reads the owning object. Awake has run on return;
  // Start waits for the scene's RunStarts.
  Component& c = m_scene->AttachComponent(*this, type.Create());
  m_scene->Awaken(c);
  return c;
}

Ref<GameObject> GameObject::Find(std::string_view name) { return Runtime::Current().GetScene().Find(name); }

Ref<GameObject> GameObject::FindWithTag(std::string_view tag) { return Runtime::Current().GetScene().FindWithTag(tag); }

std::vector<Ref<GameObject>> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  return Runtime::Current().GetScene().FindAllWithTag(tag);
}

void Component::SetEnabled(bool enabled) {
  if (enabled == m_enabled) return;
  m_enabled = enabled;
  // Without an object the flag is just stored; Awaken applies it later.
  if (m_object) m_object->GetScene().RefreshEnabled(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  return m_object->GetScene().GetRuntime().GetRoutines().Start(*this, std::move(routine));
}

void Component::StopAllRoutines() {
  if (m_routines) m_object->GetScene().GetRuntime().GetRoutines().StopOwnedBy(*this);
}

// Merely queues the object: it stays usable until the frame's destruction step.
void Destroy(GameObject& obj) { obj.GetScene().Destroy(obj); }

}  // namespace rt
