#pragma once
// Collision world: box colliders, ray casts, trigger enters (physics step).
// Colliders follow their transforms; a query first brings the moved ones up to date, so
// it sees the scene as it is now, pieces built this frame included.

#include <cstddef>
#include <memory>

#include "rt/core/ComponentType.h"
#include "rt/core/FrameSystem.h"
#include "rt/math/Math.h"
#include "rt/physics/Collider.h"

namespace rt {

class Runtime;

/// What a ray cast hit.
struct RaycastHit {
  /// World point where the ray enters the collider.
  const Vector3& Point() const { return point; }
  /// World unit normal of the face entered.
  const Vector3& Normal() const { return normal; }
  /// Distance from the ray's origin to the point.
  float Distance() const { return distance; }
  /// The collider hit; valid until the destruction step (keep a handle to hold on to it).
  rt::Collider* Collider() const { return collider; }

  /// Filled in by the ray cast; read them through the calls above.
  Vector3 point{0, 0, 0};
  /// See Normal().
  Vector3 normal{0, 0, 0};
  /// See Distance().
  float distance = 0;
  /// See Collider(); null after a miss.
  rt::Collider* collider = nullptr;
};

/// The collision world of one runtime, attached at the physics step.
class PhysicsWorld : public FrameSystem {
 public:
  /// An empty world; the runtime makes one and attaches it at the physics step.
  explicit PhysicsWorld(Runtime& runtime);
  /// Colliders still in the world are taken out (the scene is normally gone by then).
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// Physics step: moved colliders follow, then new trigger pairs raise OnTriggerEnter.
  void Step() override;

  /// Closest solid collider on a layer of `layerMask` along the ray, within maxDistance.
  /// The direction need not be unit length. False on a miss, with `hit` cleared.
  bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
               RaycastHit& hit);

  /// Colliders now in the world.
  size_t ColliderCount() const;
  /// Rebuilds the search tree now (normally done by itself after a bulk of new colliders).
  void RebuildTree();
  /// On (the default): new colliders go into the tree together at the next query or step,
  /// and a bulk of them rebuilds it. Off: each goes in as it comes and the tree is never
  /// rebuilt by itself (the plain way, kept to measure the difference).
  void SetAutoRebuild(bool on);
  /// Times the tree was rebuilt so far.
  size_t RebuildCount() const;
  /// On (the default): a short ray tests the solids gathered around an earlier ray from
  /// about the same place, gathered again when it comes from beyond them. Off: every ray
  /// walks the tree (the plain way, kept to measure the difference). The answers are the same.
  void SetRaySpots(bool on);
  /// Times the solids around a ray were gathered so far.
  size_t RaySpotGathers() const;

  /// The world's internals, for the collider types.
  detail::PhysicsCore& Core() { return *m_core; }

 private:
  Runtime& m_runtime;
  std::unique_ptr<detail::PhysicsCore> m_core;
};

/// Ray casts on the current runtime's collision world.
class Physics {
 public:
  /// See PhysicsWorld::Raycast.
  static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      RaycastHit& hit);
};

/// Adds this facility's component types to the registry.
void RegisterPhysicsTypes(TypeRegistry& types);

}  // namespace rt
