/*
 * Keeps a tree of poses: a node stores its local position, rotation and scale, and derives its
 * world matrix and world rotation on demand. Reads of the world pose go through LocalToWorld,
 * which refreshes a stale cache from the parent downwards. Setters for world values convert into
 * the parent's space and then write the local fields. Invalidate marks a subtree stale and tells
 * the watchers. Reparenting goes through the scene, and lookups walk the child lists by name and
 * position.
 */
#include "rt/core/Transform.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "rt/core/GameObject.h"
#include "rt/core/Scene.h"

namespace rt {

// A stale transform has no fresh descendants, because refreshing a child refreshes its parent
// first. With A above B above C, all stale after one move, a second move of A stops at B. The
// watchers of A are told again, those of B are not until B has been read.
void Transform::Invalidate() {
  // Children are invalid whenever their parent is; stop where that is already known.
  m_dirty = true;
  // The next link is read after the callback, so a watcher has to stay linked while it is being
  // told; unlinking clears that link and would end the walk early.
  for (TransformWatcher* w = m_watchers; w; w = w->m_nextWatcher) w->OnWorldPoseChanged(*this);
  for (Transform* c : m_children)
    if (!c->m_dirty) c->Invalidate();
}

void Transform::AddWatcher(TransformWatcher& w) {
  // Adding a watcher twice would otherwise link it to itself and make the walk in Invalidate
  // endless. The list runs through the watcher's own field, so a watcher can be in one transform's
  // list at a time.
  RemoveWatcher(w);
  w.m_nextWatcher = m_watchers;
  m_watchers = &w;
  m_watched = true;
}

void Transform::RemoveWatcher(TransformWatcher& w) {
  // Walks the links rather than the nodes, so the head is unlinked the same way as any later
  // entry. A watcher that is not in the list changes nothing.
  for (TransformWatcher** at = &m_watchers; *at; at = &(*at)->m_nextWatcher)
    if (*at == &w) {
      *at = w.m_nextWatcher;
      w.m_nextWatcher = nullptr;
      m_watched = m_watchers != nullptr;
      return;
    }
}

void Transform::SetLocalRotation(const Quaternion& q) {
  m_localRotation = glm::normalize(q);
  Moved();
}

void Transform::SetLocalScale(const Vector3& s) {
  m_localScale = s;
  Moved();
}

void Transform::SetLocalPose(const Vector3& p, const Quaternion& q, const Vector3& s) {
  m_localPosition = p;
  m_localRotation = glm::normalize(q);
  m_localScale = s;
  Moved();
}

// A const read may write the caches here and in the stale ancestors. The matrix and the rotation
// are refreshed together, under the one flag.
const Matrix4& Transform::LocalToWorld() const {
  if (m_dirty) {
    Matrix4 local = Math::TRS(m_localPosition, m_localRotation, m_localScale);
    if (m_parent) {
      m_world = m_parent->LocalToWorld() * local;
      // The parent is already fresh at this point, so its Rotation costs no further work. The
      // rotation is multiplied separately from the matrix, whose axes also carry scale, and
      // normalized so that rounding does not build up down a deep tree.
      m_worldRotation = glm::normalize(m_parent->Rotation() * m_localRotation);
    } else {
      m_world = local;
      m_worldRotation = m_localRotation;
    }
    m_dirty = false;
  }
  return m_world;
}

Matrix4 Transform::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

Vector3 Transform::Position() const { return Vector3(LocalToWorld()[3]); }

// A parent at (10, 0, 0) with scale 2 and no rotation turns a wanted world position of (14, 0, 0)
// into the local position (2, 0, 0).
void Transform::SetPosition(const Vector3& p) {
  SetLocalPosition(m_parent ? m_parent->InverseTransformPoint(p) : p);
}

Quaternion Transform::Rotation() const {
  // Called for its side effect: it brings m_worldRotation up to date.
  LocalToWorld();
  return m_worldRotation;
}

void Transform::SetRotation(const Quaternion& q) {
  // Takes the parent's turn off first: under a parent yawed by 90 degrees, a wanted world yaw of
  // 120 is stored as a local yaw of 30.
  SetLocalRotation(m_parent ? glm::inverse(m_parent->Rotation()) * q : q);
}

// Writes both fields before a single Moved, where two separate setters would announce the move
// twice.
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  if (m_parent) {
    m_localPosition = m_parent->InverseTransformPoint(p);
    m_localRotation = glm::normalize(glm::inverse(m_parent->Rotation()) * q);
  } else {
    m_localPosition = p;
    m_localRotation = glm::normalize(q);
  }
  Moved();
}

Vector3 Transform::LossyScale() const {
  const Matrix4& m = LocalToWorld();
  // The lengths of the matrix's axis columns. A length has no sign, so a mirrored scale of -2
  // reads as 2.
  return {glm::length(Vector3(m[0])), glm::length(Vector3(m[1])), glm::length(Vector3(m[2]))};
}

void Transform::Translate(const Vector3& v, Space space) {
  if (!m_parent) {
    // A root's world pose is its local one.
    SetLocalPosition(m_localPosition + (space == Space::World ? v : m_localRotation * v));
    return;
  }
  // Only the world position and rotation are needed, not this object's whole matrix.
  // Back into the parent's space through its full inverse, as SetPosition does: road
  // content placed with this must land on exactly the same spot.
  const Matrix4& parent = m_parent->LocalToWorld();
  Vector3 world = Vector3(parent * Vector4(m_localPosition, 1.0f));
  // In self space the offset is turned by the world rotation but not scaled, so the distance is in
  // world units. Under an unrotated parent of scale 2, a step of 2 along x changes the local x by
  // 1.
  world += space == Space::World ? v : glm::normalize(m_parent->Rotation() * m_localRotation) * v;
  SetLocalPosition(Vector3(glm::inverse(parent) * Vector4(world, 1.0f)));
}

namespace {

// Euler(e), with one sin/cos pair for a turn about a single axis (the usual spin) and none
// for no turn. The factors left out are exact identities, so the result is the same.
Quaternion Turn(const Vector3& e) {
  if (e.x == 0 && e.z == 0) return e.y == 0 ? glm::identity<Quaternion>() : Math::Yaw(e.y);
  if (e.y == 0 && e.z == 0) return Math::Pitch(e.x);
  if (e.x == 0 && e.y == 0) return Math::Roll(e.z);
  return Math::Euler(e);
}

}  // namespace

// Self multiplies on the right, turning about the object's own axes. World multiplies on the left
// of the world rotation, and SetRotation brings the result back to local.
void Transform::Rotate(const Vector3& eulerDegrees, Space space) {
  if (space == Space::Self)
    SetLocalRotation(m_localRotation * Turn(eulerDegrees));
  else
    SetRotation(Turn(eulerDegrees) * Rotation());
}

void Transform::LookAt(const Vector3& point, const Vector3& worldUp) {
  Vector3 dir = point - Position();
  // The squared distance is compared, so a point within about a millionth of a unit gives no
  // usable direction and leaves the rotation as it is.
  if (glm::dot(dir, dir) < 1e-12f) return;
  SetRotation(Math::LookRotation(dir, worldUp));
}

Vector3 Transform::TransformPoint(const Vector3& p) const { return Vector3(LocalToWorld() * Vector4(p, 1.0f)); }

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  return Vector3(glm::inverse(LocalToWorld()) * Vector4(p, 1.0f));
}

Vector3 Transform::TransformDirection(const Vector3& d) const { return Rotation() * d; }

Vector3 Transform::InverseTransformDirection(const Vector3& d) const { return glm::inverse(Rotation()) * d; }

// Joins the new parent as its last child. It does not leave an earlier parent's list; Detach does
// that.
void Transform::Attach(Transform* parent) {
  m_parent = parent;
  if (parent) parent->m_children.push_back(this);
  Invalidate();
}

void Transform::Detach() {
  if (m_parent) {
    // From the back: whole stages are removed last child first.
    auto& siblings = m_parent->m_children;
    // The base of a reverse iterator points one past the element found, hence the step back. This
    // transform must be in its parent's list.
    siblings.erase(std::find(siblings.rbegin(), siblings.rend(), this).base() - 1);
  }
  m_parent = nullptr;
}

void Transform::SetParent(Transform* parent, bool keepWorldPose) {
  if (parent == m_parent && parent) {
    // Already there: still becomes the last child, as a fresh SetParent would.
  }
  // Starts at the new parent itself, so a transform given as its own parent is refused as well as
  // one of its descendants.
  for (Transform* p = parent; p; p = p->m_parent)
    if (p == this) throw std::invalid_argument("SetParent: a transform cannot go under itself");
  // Read before the move, since afterwards the same calls would answer relative to the new parent.
  Vector3 pos = Position();
  Quaternion rot = Rotation();
  Vector3 scale = LossyScale();
  GameObject& obj = *m_object;
  obj.GetScene().Reparent(obj, parent);
  if (keepWorldPose) {
    Vector3 parentScale = parent ? parent->LossyScale() : Vector3(1);
    SetPositionAndRotation(pos, rot);
    // Divides per axis: a world scale of 6 under a parent of scale 2 becomes a local 3. The floor
    // keeps a parent scale of zero from dividing by zero.
    SetLocalScale(scale / glm::max(parentScale, Vector3(1e-12f)));
  }
}

// Splits "Wheel[2]" into the name "Wheel" and index 2; plain "Wheel" gets index 0. An empty step,
// "[2]", "Wheel[]" and "Wheel[1][2]" are refused. The output is written to even when the result is
// false.
bool ParsePathStep(std::string_view step, PathStep& out) {
  out = {step, 0};
  if (step.empty() || step.back() != ']') return !step.empty() && step.find('[') == std::string_view::npos;
  const size_t open = step.rfind('[');
  if (open == std::string_view::npos || open == 0) return false;
  std::string_view digits = step.substr(open + 1, step.size() - open - 2);
  // Nine digits reach at most 999999999, which fits an int without overflow.
  if (digits.empty() || digits.size() > 9) return false;
  int index = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    index = index * 10 + (c - '0');
  }
  out = {step.substr(0, open), index};
  return out.name.find('[') == std::string_view::npos;
}

// An empty path gives this transform. "a/" finds the same as "a", while "a//b" fails on its empty
// middle step.
Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    PathStep step;
    if (!ParsePathStep(path.substr(0, slash), step)) return nullptr;
    const Transform* next = nullptr;
    // Counts children of the same name only, as the increment runs after the name has matched.
    // Among Wheel, Door, Wheel the step "Wheel[1]" finds the third child.
    int seen = 0;
    for (Transform* c : at->m_children)
      if (c->m_object->Name() == step.name && seen++ == step.index) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(at);
}

int Transform::SiblingIndex() const {
  if (!m_parent) return 0;
  auto& s = m_parent->m_children;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* p = this; p; p = p->m_parent)
    if (p == &ancestor) return true;
  return false;
}

}  // namespace rt
