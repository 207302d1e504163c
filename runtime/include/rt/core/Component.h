#pragma once
// The base of every component. The runtime calls the hooks; each says when below.
// Hooks that a type overrides must be public, so that the type's description can see
// which ones it has (types without Update are never visited in the update step).

#include <cstdint>
#include <string>
#include <vector>

#include "rt/core/ComponentType.h"
#include "rt/core/Handle.h"
#include "rt/core/Routine.h"
#include "rt/core/SmallPool.h"

namespace rt {

class Collider;
class GameObject;
class Transform;

class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  // Components come and go by the ten thousand at a stage change.
  static void* operator new(std::size_t size) { return detail::SmallPool::Allocate(size); }
  static void operator delete(void* p, std::size_t size) noexcept { detail::SmallPool::Free(p, size); }

  /// The type's description (RT_COMPONENT gives it).
  virtual const ComponentType& Type() const = 0;

  /// Once, at creation (inside Instantiate or scene load), active object or not.
  virtual void Awake() {}
  /// Each time the component becomes enabled on an active object (after Awake).
  virtual void OnEnable() {}
  /// Each time it stops being enabled on an active object, and before OnDestroy.
  virtual void OnDisable() {}
  /// Once, in the start step of the first frame it is enabled on an active object.
  virtual void Start() {}
  /// Every frame, in the update step, once started, while enabled and active.
  virtual void Update() {}
  /// Every frame after tweens and animation (the "after each frame" step).
  virtual void LateUpdate() {}
  /// When a trigger volume begins to overlap a collider of this object (physics step).
  virtual void OnTriggerEnter(Collider& other) { (void)other; }
  /// When the object is removed (deferred destruction step, or shutdown).
  virtual void OnDestroy() {}

  /// The object this component is on.
  GameObject& GetGameObject() const { return *m_object; }
  Transform& GetTransform() const;

  /// The component's own flag; the object stays active.
  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool enabled);
  /// Enabled and on an object that is active in the hierarchy.
  bool ActiveAndEnabled() const { return m_activeAndEnabled; }
  bool Started() const { return m_started; }

  /// First component of type T on this component's object, or none.
  template <class T> Ref<T> GetComponent() const;

  /// Runs `routine` at once up to its first wait; the routine is owned by this object.
  RoutineHandle StartRoutine(Routine routine);
  /// Stops every routine owned by this component.
  void StopAllRoutines();

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* m_object = nullptr;
  bool m_enabled = true;
  bool m_activeAndEnabled = false;
  bool m_awake = false;
  bool m_started = false;
  bool m_removed = false;
  uint32_t m_updateSlot = UINT32_MAX;
  uint32_t m_lateSlot = UINT32_MAX;
  uint32_t m_routines = 0;  // routines owned, so deactivation skips the scheduler when 0
  friend class RoutineScheduler;
};

/// A handle to the component c.
template <class C>
  requires std::is_base_of_v<Component, C>
Ref<C> RefOf(C& c);

}  // namespace rt
