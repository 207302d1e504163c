#pragma once
// The one scene: owns every object and component, runs the hook steps of the frame
// and carries out deferred destruction.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rt/core/GameObject.h"

namespace rt {

class Runtime;

class Scene {
 public:
  explicit Scene(Runtime& runtime);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Runtime& GetRuntime() const { return m_runtime; }

  /// A new empty active object, last child of `parent` (a root when nullptr).
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  /// Marks the object (and so its subtree) for removal at the destruction step.
  /// Marking twice is harmless.
  void Destroy(GameObject& obj);
  /// Moves obj under parent (nullptr: to the roots) as the last child, local values kept.
  void Reparent(GameObject& obj, Transform* parent);
  /// Root objects in order.
  const std::vector<GameObject*>& Roots() const { return m_roots; }
  /// Number of live objects.
  size_t ObjectCount() const { return m_objectCount; }
  /// Bumped whenever an object moves to another parent: what was learnt from an object's
  /// ancestors holds while it stays the same.
  uint64_t ReparentCount() const { return m_reparents; }
  /// Objects made since the scene was made (what a frame made is the difference).
  uint64_t ObjectsMade() const { return static_cast<uint64_t>(m_nextInstanceId - 1); }

  Ref<GameObject> Find(std::string_view name) const;
  Ref<GameObject> FindWithTag(std::string_view tag) const;
  std::vector<Ref<GameObject>> FindAllWithTag(std::string_view tag) const;

  // Frame steps, called by Runtime::Step in its order.
  void RunStarts();
  /// Start hooks run since the scene was made (what a frame started is the difference).
  uint64_t StartsRun() const { return m_startsRun; }
  void RunUpdates();
  void RunLateUpdates();
  void RunDestructions();
  /// Removes everything now (OnDestroy runs); used at shutdown.
  void Clear();

  /// Components created but not yet attached to the hook lists: template
  /// instantiation builds the whole tree, then awakens it with this.
  void AwakeAll(const std::vector<Component*>& components);
  /// Attaches a component made by a type to `obj` without waking it.
  Component& AttachComponent(GameObject& obj, std::unique_ptr<Component> c);

  /// Runs fn under the error boundary: an exception is logged with `what` (and the
  /// component's type and object) and ends only this call. Returns false when it threw.
  template <class F>
  static bool Guard(std::string_view what, const Component* c, F&& fn) {
    try {
      fn();
      return true;
    } catch (...) {
      ReportError(what, c);
      return false;
    }
  }
  /// Logs the exception being handled.
  static void ReportError(std::string_view what, const Component* c);

 private:
  friend class GameObject;
  friend class Component;
  void Awaken(Component& c);
  void RefreshActive(GameObject& obj, bool parentActive);
  void RefreshEnabled(Component& c);
  void RemoveTree(GameObject& obj);
  void CallHook(Component& c, void (Component::*hook)(), const char* name);
  void StartBatch();

  Runtime& m_runtime;
  std::vector<GameObject*> m_roots;
  size_t m_objectCount = 0;
  int m_nextInstanceId = 1;
  std::vector<Component*> m_updaters;
  std::vector<Component*> m_lateUpdaters;
  // Not yet started, with a Start, Update or LateUpdate of their own: the start list, in
  // order of awakening.
  std::vector<Component*> m_unstarted;
  // Not yet started, with none of those hooks: starting them calls nothing and gates
  // nothing, so they are only marked started in the start step and never wait in the start
  // list (most of a road's components are of this kind: colliders, meshes, renderers).
  std::vector<Component*> m_unmarked;
  // Set when some component may be due to start, so idle frames skip the scan of the
  // components still waiting (those on inactive objects can wait a whole stage).
  bool m_startsDue = false;
  uint64_t m_startsRun = 0;
  // Scratch of the start step, kept to avoid allocation: the batch, the same bucketed by
  // execution order, and the orders met.
  std::vector<Component*> m_startBatch;
  std::vector<Component*> m_startSorted;
  std::vector<int> m_startOrders;
  std::vector<Ref<GameObject>> m_destroyQueue;
  std::vector<GameObject*> m_doomed;  // removed in this destruction step, freed at its end
  bool m_clearing = false;
  // Bumped whenever an object or component is made or an object moves to another parent.
  uint64_t m_growth = 0;
  uint64_t m_reparents = 0;
};

}  // namespace rt
