#pragma once
// Position, rotation and scale of a scene object, relative to its parent. The world
// pose is derived through the parents and cached until something above changes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "rt/math/Math.h"

namespace rt {

class GameObject;
class Transform;

enum class Space { World, Self };

/// One step of an object path: a name, and which of the siblings of that name it means
/// (0, the first, unless the step says "name[k]").
struct PathStep {
  std::string_view name;
  int index = 0;
};

/// Reads one step, "name" or "name[k]" with k a decimal from 0; false for an empty name
/// or a malformed index ("a[", "a[]", "a[x]", "a[-1]", "a[1]b").
bool ParsePathStep(std::string_view step, PathStep& out);

/// Hears that a transform's world pose may have changed (see Transform::AddWatcher).
class TransformWatcher {
 public:
  /// `t` or one of its ancestors was moved, scaled, turned or reparented. A pose that was
  /// not read since the last report is not reported again, so read it when handling this.
  virtual void OnWorldPoseChanged(Transform& t) = 0;

 protected:
  TransformWatcher() = default;
  ~TransformWatcher() = default;
  TransformWatcher(const TransformWatcher&) = delete;
  TransformWatcher& operator=(const TransformWatcher&) = delete;

 private:
  friend class Transform;
  TransformWatcher* m_nextWatcher = nullptr;
};

class Transform {
 public:
  /// The object this transform belongs to.
  GameObject& GetGameObject() const { return *m_object; }

  // Local pose (relative to the parent).
  const Vector3& LocalPosition() const { return m_localPosition; }
  void SetLocalPosition(const Vector3& p) {
    m_localPosition = p;
    Moved();
  }
  const Quaternion& LocalRotation() const { return m_localRotation; }
  void SetLocalRotation(const Quaternion& q);
  /// SetLocalRotation for a rotation already of unit length (to a float's rounding), which
  /// it keeps as it is: for callers that make unit rotations at every frame.
  void SetLocalRotationUnit(const Quaternion& q) {
    m_localRotation = q;
    Moved();
  }
  /// Degrees, R = Ry·Rx·Rz, each angle read back in [0, 360).
  Vector3 LocalEulerAngles() const { return Math::ToEuler(m_localRotation); }
  void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Math::Euler(degrees)); }
  const Vector3& LocalScale() const { return m_localScale; }
  void SetLocalScale(const Vector3& s);
  /// All three local values at once (one invalidation).
  void SetLocalPose(const Vector3& p, const Quaternion& q, const Vector3& s);
  /// Position and rotation at once, the rotation taken as it is: for callers that keep it
  /// at unit length themselves (decorations, every frame).
  void SetLocalPositionAndUnitRotation(const Vector3& p, const Quaternion& unit) {
    m_localPosition = p;
    m_localRotation = unit;
    Moved();
  }

  // World pose.
  Vector3 Position() const;
  void SetPosition(const Vector3& p);
  Quaternion Rotation() const;
  void SetRotation(const Quaternion& q);
  Vector3 EulerAngles() const { return Math::ToEuler(Rotation()); }
  /// Scale of the world matrix's axes (exact without shear).
  Vector3 LossyScale() const;
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
  /// Local to world.
  const Matrix4& LocalToWorld() const;
  Matrix4 WorldToLocal() const;

  /// R·(0,0,1), R·(1,0,0), R·(0,1,0) of the world rotation; unit length.
  Vector3 Forward() const { return Math::Forward(Rotation()); }
  Vector3 Right() const { return Math::Right(Rotation()); }
  Vector3 Up() const { return Math::Up(Rotation()); }

  /// World: position += v. Self: position += world rotation · v (not scaled).
  void Translate(const Vector3& v, Space space = Space::Self);
  /// Self: local rotation ← local rotation · Euler(e). World: rotation ← Euler(e) · rotation.
  void Rotate(const Vector3& eulerDegrees, Space space = Space::Self);
  /// Forward towards the point, up as close to worldUp as possible.
  void LookAt(const Vector3& point, const Vector3& worldUp = {0, 1, 0});

  /// Full local→world point transform, scale included; and its inverse.
  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  /// Direction transforms (rotation only).
  Vector3 TransformDirection(const Vector3& d) const;
  Vector3 InverseTransformDirection(const Vector3& d) const;

  // Hierarchy.
  /// None (nullptr) for a root object.
  Transform* Parent() const { return m_parent; }
  /// Moves under `parent` (nullptr: to the root) as its last child. keepWorldPose keeps
  /// the world pose; otherwise the local values stay and the world pose changes.
  void SetParent(Transform* parent, bool keepWorldPose = true);
  int ChildCount() const { return static_cast<int>(m_children.size()); }
  /// Direct child i in order; new children are last.
  Transform& GetChild(int i) const { return *m_children.at(static_cast<size_t>(i)); }
  /// Direct child of that name, or nullptr; "a/b" walks down, and "a[2]" is the third
  /// child named "a" (inactive ones counted). A malformed step finds nothing.
  Transform* Find(std::string_view path) const;
  int SiblingIndex() const;
  /// Room for n children without growing the list (templates know their counts).
  void ReserveChildren(size_t n) { m_children.reserve(n); }
  bool IsChildOf(const Transform& ancestor) const;

  /// Starts telling `w` of world pose changes; it must be removed before it or this goes.
  void AddWatcher(TransformWatcher& w);
  /// Stops telling `w`; harmless when it was not watching.
  void RemoveWatcher(TransformWatcher& w);

 private:
  friend class GameObject;
  friend class Scene;
  // After a local change. A dirty transform's children are dirty already (a child is
  // made clean only through its parent), so with no one to tell there is nothing to do:
  // things moved at every frame and read less often pay for the stores alone.
  void Moved() {
    if (!m_dirty || m_watched) Invalidate();
  }
  void Invalidate();
  void Attach(Transform* parent);  // no pose change
  void Detach();

  // What a local write touches comes first, in 32 bytes: the pose written at every frame
  // and the flags that say whether anything else must hear of it.
  Vector3 m_localPosition{0, 0, 0};
  mutable bool m_dirty = true;
  bool m_watched = false;  // m_watchers is not empty
  Quaternion m_localRotation{1, 0, 0, 0};
  Vector3 m_localScale{1, 1, 1};
  TransformWatcher* m_watchers = nullptr;  // intrusive list, usually empty
  GameObject* m_object = nullptr;
  Transform* m_parent = nullptr;
  std::vector<Transform*> m_children;
  mutable Matrix4 m_world{1.0f};
  mutable Quaternion m_worldRotation{1, 0, 0, 0};
};

}  // namespace rt
