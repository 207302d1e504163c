#include "rt/core/Scene.h"

#include <algorithm>
#include <exception>
#include <string>

#include "rt/core/Log.h"
#include "rt/core/Runtime.h"

namespace rt {

Scene::Scene(Runtime& runtime) : m_runtime(runtime) {}

Scene::~Scene() { Clear(); }

void Scene::ReportError(std::string_view what, const Component* c) {
  std::string line(what);
  if (c) line += " in " + c->Type().Name() + " on " + c->GetGameObject().Name();
  try {
    throw;
  } catch (const std::exception& e) {
    line += ": ";
    line += e.what();
  } catch (...) {
    line += ": unknown exception";
  }
  Log::Error(line);
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
  auto* obj = new GameObject(*this);
  ++m_growth;
  obj->m_name = std::move(name);
  obj->m_id = detail::ObjectSlots::Allocate();
  obj->m_instanceId = m_nextInstanceId++;
  obj->m_transform.m_object = obj;
  ++m_objectCount;
  // Room to destroy every live object, taken while objects are being made (a build), so
  // that tearing a stage down later allocates nothing.
  if (m_doomed.capacity() < m_objectCount) {
    m_doomed.reserve(2 * m_objectCount);
    m_destroyQueue.reserve(2 * m_objectCount);
  }
  if (parent) {
    obj->m_transform.Attach(parent);
    obj->m_activeInHierarchy = parent->GetGameObject().m_activeInHierarchy;
  } else {
    m_roots.push_back(obj);
    obj->m_activeInHierarchy = true;
  }
  return *obj;
}

void Scene::Reparent(GameObject& obj, Transform* parent) {
  Transform& t = obj.m_transform;
  ++m_growth;
  ++m_reparents;
  if (!t.m_parent) m_roots.erase(std::find(m_roots.begin(), m_roots.end(), &obj));
  t.Detach();
  t.Attach(parent);
  if (!parent) m_roots.push_back(&obj);
  RefreshActive(obj, parent ? parent->GetGameObject().m_activeInHierarchy : true);
}

Component& Scene::AttachComponent(GameObject& obj, std::unique_ptr<Component> c) {
  Component& ref = *c;
  ++m_growth;
  ref.m_object = &obj;
  obj.m_components.push_back(std::move(c));
  return ref;
}

void Scene::Awaken(Component& c) {
  if (c.m_awake) return;
  c.m_awake = true;
  const ComponentType& type = c.Type();
  if (type.HasUpdate()) {
    c.m_updateSlot = static_cast<uint32_t>(m_updaters.size());
    m_updaters.push_back(&c);
  }
  if (type.HasLateUpdate()) {
    c.m_lateSlot = static_cast<uint32_t>(m_lateUpdaters.size());
    m_lateUpdaters.push_back(&c);
  }
  // Only Start, Update and LateUpdate make starting matter; the rest are merely marked.
  (type.HasStart() || type.HasUpdate() || type.HasLateUpdate() ? m_unstarted : m_unmarked).push_back(&c);
  CallHook(c, &Component::Awake, "Awake");
  RefreshEnabled(c);
}

void Scene::AwakeAll(const std::vector<Component*>& components) {
  for (Component* c : components)
    if (!c->m_removed && !c->GetGameObject().m_marked) Awaken(*c);
}

void Scene::CallHook(Component& c, void (Component::*hook)(), const char* name) {
  try {
    (c.*hook)();
  } catch (...) {
    ReportError(name, &c);
  }
}

void Scene::RefreshEnabled(Component& c) {
  bool now = c.m_awake && !c.m_removed && c.m_enabled && c.m_object->m_activeInHierarchy;
  if (now == c.m_activeAndEnabled) return;
  c.m_activeAndEnabled = now;
  if (now && !c.m_started) m_startsDue = true;
  CallHook(c, now ? &Component::OnEnable : &Component::OnDisable, now ? "OnEnable" : "OnDisable");
}

void Scene::RefreshActive(GameObject& obj, bool parentActive) {
  bool now = parentActive && obj.m_activeSelf;
  if (now != obj.m_activeInHierarchy) {
    obj.m_activeInHierarchy = now;
    // Deactivation ends routines for good, even if the object comes back.
    if (!now) m_runtime.GetRoutines().StopOwnedBy(obj);
    for (size_t i = 0; i < obj.m_components.size(); ++i) RefreshEnabled(*obj.m_components[i]);
  }
  Transform& t = obj.m_transform;
  for (size_t i = 0; i < t.m_children.size(); ++i) {
    GameObject& child = *t.m_children[i]->m_object;
    if (child.m_activeInHierarchy != (now && child.m_activeSelf)) RefreshActive(child, now);
  }
}

void Scene::Destroy(GameObject& obj) {
  if (obj.m_marked) return;
  obj.m_marked = true;
  m_destroyQueue.push_back(RefOf(obj));
}

void Scene::RunStarts() {
  // Components made by a Start start in this same step.
  while (m_startsDue) {
    m_startsDue = false;
    m_startBatch.clear();
    for (Component* c : m_unstarted)
      if (c->m_activeAndEnabled && !c->m_started) m_startBatch.push_back(c);
    if (!m_startBatch.empty()) {
      StartBatch();
    } else if (m_unmarked.empty()) {
      break;
    }
    // Those with no hook of the frame at all are only marked, after the calls: one a Start
    // turned off stays unstarted, one it turned on is started in this same step.
    std::erase_if(m_unmarked, [](Component* c) {
      if (c->m_removed) return true;
      if (c->m_activeAndEnabled) c->m_started = true;
      return c->m_started;
    });
  }
}

void Scene::StartBatch() {
  // Lower execution orders first, ties in the order of awakening: the batch is dealt into
  // one bucket per order met (a handful at most), which keeps that order within each.
  m_startOrders.clear();
  for (const Component* c : m_startBatch) {
    const int order = c->Type().ExecutionOrder();
    if (std::find(m_startOrders.begin(), m_startOrders.end(), order) == m_startOrders.end())
      m_startOrders.push_back(order);
  }
  if (m_startOrders.size() > 1) {
    std::sort(m_startOrders.begin(), m_startOrders.end());
    m_startSorted.clear();
    for (int order : m_startOrders)
      for (Component* c : m_startBatch)
        if (c->Type().ExecutionOrder() == order) m_startSorted.push_back(c);
    m_startBatch.swap(m_startSorted);
  }
  for (Component* c : m_startBatch) c->m_started = true;
  std::erase_if(m_unstarted, [](const Component* c) { return c->m_started; });
  for (size_t i = 0; i < m_startBatch.size(); ++i) {
    Component* c = m_startBatch[i];
    // An earlier Start may have disabled or removed it.
    if (c->m_removed) continue;
    if (!c->m_activeAndEnabled) {
      // Not started after all: it starts once it is enabled again.
      c->m_started = false;
      m_unstarted.push_back(c);
      continue;
    }
    ++m_startsRun;
    CallHook(*c, &Component::Start, "Start");
  }
}

void Scene::RunUpdates() {
  // Index loop: components made during Update are appended (and start next frame).
  for (size_t i = 0; i < m_updaters.size(); ++i) {
    Component* c = m_updaters[i];
    if (c && c->m_started && c->m_activeAndEnabled) {
      try {
        c->Update();
      } catch (...) {
        ReportError("Update", c);
      }
    }
  }
}

void Scene::RunLateUpdates() {
  for (size_t i = 0; i < m_lateUpdaters.size(); ++i) {
    Component* c = m_lateUpdaters[i];
    if (c && c->m_started && c->m_activeAndEnabled) {
      try {
        c->LateUpdate();
      } catch (...) {
        ReportError("LateUpdate", c);
      }
    }
  }
}

void Scene::RemoveTree(GameObject& obj) {
  // OnDisable then OnDestroy for the whole subtree first, while everything is still there.
  // A hook may add components to objects already walked; walk again until every component
  // has had its hooks, so none stays registered with a facility (colliders, widgets, ...).
  // Only a pass in which objects or components were made or moved can leave some unwalked.
  size_t handled = 1;
  for (int pass = 0; handled > 0 && pass < 16; ++pass) {
    const uint64_t growth = m_growth;
    handled = 0;
    obj.Visit([&](const GameObject& o) {
      auto& g = const_cast<GameObject&>(o);
      m_runtime.GetRoutines().StopOwnedBy(g);
      for (size_t i = 0; i < g.m_components.size(); ++i) {
        Component& c = *g.m_components[i];
        if (c.m_removed) continue;
        if (c.m_activeAndEnabled) {
          c.m_activeAndEnabled = false;
          CallHook(c, &Component::OnDisable, "OnDisable");
        }
        if (c.m_awake) CallHook(c, &Component::OnDestroy, "OnDestroy");
        c.m_removed = true;
        ++handled;
      }
      return true;
    }, true);
    if (m_growth == growth) break;
  }
  Transform& t = obj.m_transform;
  if (!t.m_parent) m_roots.erase(std::find(m_roots.begin(), m_roots.end(), &obj));
  t.Detach();
  // The whole tree as it stands now, components the hooks above added included: out of
  // the hook lists, handles to none. Freed at the end of the destruction step.
  obj.Visit([&](const GameObject& o) {
    auto& g = const_cast<GameObject&>(o);
    m_runtime.GetRoutines().StopOwnedBy(g);  // routines the hooks started end too
    for (const auto& c : g.m_components) {
      c->m_removed = true;
      if (c->m_updateSlot != UINT32_MAX) m_updaters[c->m_updateSlot] = nullptr;
      if (c->m_lateSlot != UINT32_MAX) m_lateUpdaters[c->m_lateSlot] = nullptr;
    }
    detail::ObjectSlots::Release(g.m_id);
    --m_objectCount;
    m_doomed.push_back(&g);
    return true;
  }, true);
}

void Scene::RunDestructions() {
  // OnDestroy may destroy more; the queue grows while we walk it.
  for (size_t i = 0; i < m_destroyQueue.size(); ++i) {
    GameObject* obj = m_destroyQueue[i].Get();
    if (obj) RemoveTree(*obj);
  }
  m_destroyQueue.clear();
  if (m_doomed.empty()) return;
  // One pass over each list for all the trees removed in this step.
  if (!m_unstarted.empty()) std::erase_if(m_unstarted, [](const Component* c) { return c->m_removed; });
  if (!m_unmarked.empty()) std::erase_if(m_unmarked, [](const Component* c) { return c->m_removed; });
  auto compact = [](std::vector<Component*>& list, uint32_t Component::*slot) {
    size_t out = 0;
    for (Component* c : list)
      if (c) {
        c->*slot = static_cast<uint32_t>(out);
        list[out++] = c;
      }
    list.resize(out);
  };
  compact(m_updaters, &Component::m_updateSlot);
  compact(m_lateUpdaters, &Component::m_lateSlot);
  // Children before parents (each tree was listed parents first).
  for (auto it = m_doomed.rbegin(); it != m_doomed.rend(); ++it) {
    (*it)->m_transform.m_children.clear();
    delete *it;
  }
  m_doomed.clear();
}

void Scene::Clear() {
  if (m_clearing) return;
  m_clearing = true;
  while (!m_roots.empty()) {
    for (GameObject* root : m_roots) Destroy(*root);
    RunDestructions();
  }
  m_destroyQueue.clear();
  m_clearing = false;
}

Ref<GameObject> Scene::Find(std::string_view name) const {
  Ref<GameObject> found;
  for (GameObject* root : m_roots) {
    root->Visit([&](const GameObject& o) {
      if (found) return false;
      if (o.Name() == name) found = RefOf(const_cast<GameObject&>(o));
      return !found;
    }, false);
    if (found) break;
  }
  return found;
}

Ref<GameObject> Scene::FindWithTag(std::string_view tag) const {
  Ref<GameObject> found;
  for (GameObject* root : m_roots) {
    root->Visit([&](const GameObject& o) {
      if (found) return false;
      if (o.Tag() == tag) found = RefOf(const_cast<GameObject&>(o));
      return !found;
    }, false);
    if (found) break;
  }
  return found;
}

std::vector<Ref<GameObject>> Scene::FindAllWithTag(std::string_view tag) const {
  std::vector<Ref<GameObject>> all;
  for (GameObject* root : m_roots)
    root->Visit([&](const GameObject& o) {
      if (o.Tag() == tag) all.push_back(RefOf(const_cast<GameObject&>(o)));
      return true;
    }, false);
  return all;
}

}  // namespace rt
