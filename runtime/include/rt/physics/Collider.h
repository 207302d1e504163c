#pragma once
// Collision volumes on scene objects, and the marker that makes a subtree one moving body.
// A collider is in the collision world while it is enabled on an active object; its layer
// is its object's layer, read at each query.

#include <memory>
#include <string>

#include "rt/core/Component.h"
#include "rt/core/GameObject.h"
#include "rt/math/Math.h"

namespace rt {

class PhysicsWorld;
namespace detail {
struct ColliderState;
struct PhysicsCore;
}  // namespace detail

/// A collision volume following its object's transform (world position, rotation, scale).
class Collider : public Component {
  RT_COMPONENT(Collider)

 public:
  /// Leaves the world if still in it.
  ~Collider() override;

  /// A trigger volume raises trigger enters and is ignored by ray casts; a solid one is hit.
  bool IsTrigger() const { return m_isTrigger; }
  /// Switches between trigger and solid; later queries see it.
  void SetTrigger(bool isTrigger);
  /// The tag of the collider's object.
  const std::string& Tag() const { return GetGameObject().Tag(); }
  /// The name of the collider's object.
  const std::string& Name() const { return GetGameObject().Name(); }
  /// True while the collider is in the collision world (enabled on an active object).
  bool InWorld() const;

  /// Enters the collision world.
  void OnEnable() final;
  /// Leaves the collision world at once.
  void OnDisable() final;

 protected:
  Collider();
  /// The volume in the object's own space, before its scale: centre and full size.
  virtual void LocalBox(Vector3& center, Vector3& size) const = 0;
  /// To be called when the local box changed, so the world copy follows before the next query.
  void ShapeChanged();

  bool m_isTrigger = false;

 private:
  friend struct detail::ColliderState;
  friend struct detail::PhysicsCore;
  std::unique_ptr<detail::ColliderState> m_state;  // made on first entry, kept for re-entries
};

/// A box: configured fields "center" (default 0), "size" (default 1, 1, 1), "isTrigger".
class BoxCollider : public Collider {
  RT_COMPONENT(BoxCollider)

 public:
  /// The configured fields.
  static void Describe(TypeBuilder<BoxCollider>& b);

  /// Centre of the box in the object's own space.
  const Vector3& Center() const { return m_center; }
  /// Moves the box within its object; later queries see it.
  void SetCenter(const Vector3& center);
  /// Full edge lengths in the object's own space (scaled by the transform).
  const Vector3& Size() const { return m_size; }
  /// Resizes the box; later queries see it.
  void SetSize(const Vector3& size);

 protected:
  void LocalBox(Vector3& center, Vector3& size) const override;

 private:
  Vector3 m_center{0, 0, 0};
  Vector3 m_size{1, 1, 1};
};

/// Makes its object and the whole subtree one moving body: trigger pairs are looked for
/// only where a body's collider takes part, and never between colliders of one body.
class KinematicBody : public Component {
  RT_COMPONENT(KinematicBody)

 public:
  /// The subtree becomes a body.
  void OnEnable() override;
  /// The subtree's colliders become static again.
  void OnDisable() override;
  /// True between OnEnable and OnDisable.
  bool IsLive() const { return m_live; }

 private:
  friend struct detail::PhysicsCore;
  bool m_live = false;
};

}  // namespace rt
