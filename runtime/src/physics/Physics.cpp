// The collision world over Bullet's tree of bounding boxes: colliders, ray casts and
// trigger enters.
//
// Sections:
//   Bullet's memory and box geometry: RouteBulletAllocations, ToBt, RayBox, BoxesOverlap
//   a collider's entry: ColliderState
//   the world's core: PhysicsCore (entering and leaving, keeping up with the scene, the
//     tree built in one pass, ray casts, trigger pairs)
//   colliders: Collider, BoxCollider, KinematicBody
//   the world: PhysicsWorld, Physics::Raycast
//   registration: RegisterPhysicsTypes

#include "rt/physics/Physics.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <LinearMath/btAabbUtil2.h>
#include <LinearMath/btAlignedAllocator.h>
#include <LinearMath/btTransform.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"
#include "rt/core/SmallPool.h"

namespace rt {
namespace detail {

// --- Bullet's memory and box geometry ---

namespace {

// Bullet allocates through these, so its memory is counted and checked like ours.
void* BulletAlloc(size_t size) { return ::operator new(size); }
void BulletFree(void* block) { ::operator delete(block); }

void RouteBulletAllocations() {
  static std::once_flag once;
  std::call_once(once, [] { btAlignedAllocSetCustom(BulletAlloc, BulletFree); });
}

// A ray longer than this is cut here: the tree's ray walk needs a finite end.
constexpr float kMaxReach = 1.0e6f;

// A bulk of new colliders: at least this many since the last build of the tree, and at
// least a quarter of all. A stage laid out in one go passes it (the shortest shipped level
// too); a trickle of effects rarely does, and goes into the tree one by one.
constexpr size_t kBulkMin = 64;

// A moving body's boxes hold a place in the tree this much larger all round, so that a
// few frames of running fit in it before the place has to move (world units).
constexpr float kBodyPadding = 1.0f;

// A ray spot: the solids whose places touch a box around a short ray, so that the next rays
// from about the same place test a short list instead of walking the whole tree. The box
// is the ray's own, this much larger all round (world units): the character's probes come
// from within it for a dozen frames or more of running.
constexpr float kSpotPadding = 2.0f;
// Only rays whose box is no longer than this on any axis use a spot (the ground probe is
// about 110 units tall); a longer one walks the tree.
constexpr float kSpotMaxSpan = 256.0f;
// The ground probes and the side ray each keep one; a third takes a ray from elsewhere
// without sending either of them back.
constexpr int kSpotCount = 3;

btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Entry distance of the ray into the box (origin strictly inside: none), with the normal
// of the face entered. `dir` is unit length.
bool RayBox(const btVector3& origin, const btVector3& dir, float reach, const btTransform& pose,
            const btVector3& half, float& distance, btVector3& normal) {
  const btMatrix3x3& basis = pose.getBasis();
  const btVector3 o = (origin - pose.getOrigin()) * basis;  // into the box's frame
  const btVector3 d = dir * basis;
  float enter = -std::numeric_limits<float>::infinity();
  float exit = std::numeric_limits<float>::infinity();
  int axis = -1;
  float sign = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      if (std::fabs(o[i]) > half[i]) return false;
      continue;
    }
    float t1 = (-half[i] - o[i]) / d[i];
    float t2 = (half[i] - o[i]) / d[i];
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > enter) {
      enter = t1;
      axis = i;
      sign = d[i] > 0 ? -1.0f : 1.0f;
    }
    exit = std::min(exit, t2);
    if (enter > exit) return false;
  }
  if (axis < 0 || enter < 0 || enter > reach) return false;
  btVector3 local(0, 0, 0);
  local[axis] = sign;
  distance = enter;
  normal = basis * local;
  return true;
}

// Separating axis test of two boxes; touching counts as overlapping.
bool BoxesOverlap(const btTransform& pa, const btVector3& a, const btTransform& pb, const btVector3& b) {
  const btMatrix3x3& ra = pa.getBasis();
  const btMatrix3x3 r = ra.transposeTimes(pb.getBasis());
  const btVector3 t = (pb.getOrigin() - pa.getOrigin()) * ra;
  constexpr float kEps = 1e-6f;  // keeps near-parallel edge axes from reading as separating
  float abs[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) abs[i][j] = std::fabs(r[i][j]) + kEps;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(t[i]) > a[i] + b[0] * abs[i][0] + b[1] * abs[i][1] + b[2] * abs[i][2]) return false;
  for (int j = 0; j < 3; ++j) {
    float proj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::fabs(proj) > a[0] * abs[0][j] + a[1] * abs[1][j] + a[2] * abs[2][j] + b[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float ra2 = a[i1] * abs[i2][j] + a[i2] * abs[i1][j];
      float rb2 = b[j1] * abs[i][j2] + b[j2] * abs[i][j1];
      float dist = std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
      if (dist > ra2 + rb2) return false;
    }
  }
  return true;
}

}  // namespace

// --- a collider's entry ---

// A collider's entry in the world: its box as the queries see it and its place in the tree.
struct ColliderState final : TransformWatcher {
  explicit ColliderState(Collider& c) : owner(c) {}
  void OnWorldPoseChanged(Transform&) override;
  // One per collider: they come and go with the stage like the objects.
  static void* operator new(std::size_t size) { return detail::SmallPool::Allocate(size); }
  static void operator delete(void* p, std::size_t size) noexcept { detail::SmallPool::Free(p, size); }

  const btVector3& Half() const { return half; }
  const btTransform& Pose() const { return pose; }

  Collider& owner;
  PhysicsCore* core = nullptr;  // set while in the world
  btTransform pose = btTransform::getIdentity();  // the box's centre and turn in the world
  btVector3 half{0.5f, 0.5f, 0.5f};               // half edge lengths in the world
  btDbvtVolume bounds = btDbvtVolume::FromCE(btVector3(0, 0, 0), btVector3(0, 0, 0));  // exact world bounds
  btDbvtNode* leaf = nullptr;         // its leaf, made at entry; linked into the tree once out of the pending list
  uint64_t serial = 0;                // order of entry into the world; new at each entry
  const GameObject* body = nullptr;   // the object whose KinematicBody this belongs to
  int pendingIndex = -1;              // place in the pending list, while in it
  int dirtyIndex = -1;                // place in the to-sync list
  int bodyIndex = -1;                 // place in the list of body colliders
  // `body` holds while the scene's reparent count and the core's body changes are these
  // (a freshly entered collider looks).
  bool bodyKnown = false;
  uint64_t bodyReparents = 0, bodyChanges = 0;
  bool trigger = false;               // which tree it goes in: the triggers' or the solids'
  // A body's: the colliders whose places in the trees touch its own, the only ones its box
  // can meet while it stays within its place; kept until a place touching it changes. Each
  // with a copy of its place, so the step reads one short array, not every collider.
  struct Near {
    btDbvtVolume volume;
    ColliderState* state;
  };
  bool nearValid = false;
  std::vector<Near> near;
};

static_assert(alignof(ColliderState) <= alignof(std::max_align_t), "the pool aligns to max_align_t");

// --- the world's core ---

struct PhysicsCore {
  static constexpr size_t kStepListRoom = 64;
  static constexpr size_t kNearRoom = 64;
  struct PairKey {
    uint64_t first, second;  // serials, first < second
    auto operator<=>(const PairKey&) const = default;
  };
  struct Pair {
    PairKey key;
    Collider* first;
    Collider* second;
  };
  struct Begun {
    PairKey key;
    Ref<Collider> first, second;
  };

  PhysicsCore() {
    // The step's lists, sized past what a run has at once, so a step allocates nothing.
    current.reserve(kStepListRoom);
    previous.reserve(kStepListRoom);
    enters.reserve(kStepListRoom);
    dirty.reserve(kStepListRoom);
    // A ray walk starts with 128 places and doubles them for a deeper tree: room for three doublings.
    rayStack.reserve(1024);
    for (RaySpot& spot : spots) spot.solids.reserve(kSpotRoom);
  }
  PhysicsCore(const PhysicsCore&) = delete;
  PhysicsCore& operator=(const PhysicsCore&) = delete;

  ~PhysicsCore() {
    while (!pending.empty()) Leave(StateOf(pending.back()));
    std::vector<ColliderState*> rest;
    for (btDbvt& t : trees) Leaves(t, rest);
    for (ColliderState* s : rest) Leave(*s);
  }

  // Entering and leaving.

  static ColliderState& StateOf(const btDbvtNode* leaf) { return *static_cast<ColliderState*>(leaf->data); }

  static btDbvtNode* NewLeaf(const btDbvtVolume& volume, ColliderState& s) {
    auto* leaf = new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
    leaf->volume = volume;
    leaf->parent = nullptr;
    leaf->childs[1] = nullptr;
    leaf->data = &s;
    return leaf;
  }

  static void FreeNode(btDbvtNode* node) {
    node->~btDbvtNode();
    btAlignedFree(node);
  }

  /// The tree the collider goes in.
  btDbvt& TreeOf(const ColliderState& s) { return trees[s.trigger ? kTriggers : kSolids]; }
  const btDbvt& TreeOf(const ColliderState& s) const { return trees[s.trigger ? kTriggers : kSolids]; }
  /// In its tree (else its leaf waits in the pending list).
  bool Linked(const ColliderState& s) const { return s.leaf && (s.leaf->parent || TreeOf(s).m_root == s.leaf); }
  /// Colliders in the trees, the pending ones left out.
  size_t LinkedCount() const { return static_cast<size_t>(trees[kSolids].m_leaves + trees[kTriggers].m_leaves); }

  // New colliders wait for the next query or step, which puts them into the tree together:
  // a stage laid out in one go, inserted one by one in road order, would grow a tree as
  // deep as the road is long, and each insert would walk all of it. They are placed at
  // once, while their objects are fresh in the cache from being made.
  void Enter(Collider& c) {
    if (!c.m_state) c.m_state = std::make_unique<ColliderState>(c);
    ColliderState& s = *c.m_state;
    if (s.core) return;
    s.core = this;
    s.serial = ++lastSerial;
    s.trigger = c.m_isTrigger;
    c.GetTransform().AddWatcher(s);
    Place(s);
    UpdateBody(s);
    s.leaf = NewLeaf(LeafVolume(s), s);
    s.pendingIndex = static_cast<int>(pending.size());
    pending.push_back(s.leaf);
    if (!autoRebuild) InsertPending();
  }

  // Links a pending leaf into the tree the plain way, from the root down.
  void Insert(btDbvtNode* leaf) {
    ColliderState& s = StateOf(leaf);
    const btDbvtVolume volume = leaf->volume;
    FreeNode(leaf);
    s.leaf = TreeOf(s).insert(volume, &s);
    Touched(volume);
    if (!s.trigger) SpotsTouched(volume);
    ++insertedSinceRebuild;
  }

  // A place in a tree came, went or moved: the bodies it touches look for their neighbours
  // again at the next step. A place of the body's own colliders (`moved`, when it is known)
  // leaves the others of that body be: a body never pairs with itself, so its entries in their lists are
  // passed over whatever they hold (UpdateBody looks again when a collider changes bodies).
  void Touched(const btDbvtVolume& volume, const ColliderState* moved = nullptr) {
    const GameObject* own = moved ? moved->body : nullptr;
    for (ColliderState* a : bodies)
      if (a->nearValid && (a == moved || !own || a->body != own) && Intersect(a->leaf->volume, volume))
        a->nearValid = false;
  }

  // A collider made a trigger or solid again moves to the other tree (a pending one goes
  // into the right one when it is linked).
  void TriggerChanged(ColliderState& s) {
    if (s.trigger == s.owner.m_isTrigger) return;
    if (!Linked(s)) {
      s.trigger = s.owner.m_isTrigger;
      return;
    }
    const btDbvtVolume volume = s.leaf->volume;
    TreeOf(s).remove(s.leaf);
    s.trigger = s.owner.m_isTrigger;
    s.leaf = TreeOf(s).insert(volume, &s);
    Touched(volume);
    SpotsTouched(volume);  // it joined or left the solids
    s.nearValid = false;  // a trigger looks among the solids too
    ++insertedSinceRebuild;
  }

  void Leave(ColliderState& s) {
    if (!s.core) return;
    s.owner.GetTransform().RemoveWatcher(s);
    Unlist(dirty, s, &ColliderState::dirtyIndex);
    Unlist(bodies, s, &ColliderState::bodyIndex);
    if (Linked(s)) {
      Touched(s.leaf->volume);
      if (!s.trigger) SpotsTouched(s.leaf->volume);
      TreeOf(s).remove(s.leaf);
    } else if (s.leaf) {
      const auto i = static_cast<size_t>(s.pendingIndex);
      pending[i] = pending.back();
      StateOf(pending[i]).pendingIndex = static_cast<int>(i);
      pending.pop_back();
      FreeNode(s.leaf);
    }
    s.pendingIndex = -1;
    s.leaf = nullptr;
    s.core = nullptr;
    s.body = nullptr;
    s.bodyKnown = false;
  }

  void MarkDirty(ColliderState& s) {
    if (!Linked(s)) {
      // Pending: placed anew at once, while the change is fresh in the cache.
      Place(s);
      UpdateBody(s);
      s.leaf->volume = LeafVolume(s);
      return;
    }
    if (s.dirtyIndex >= 0) return;
    s.dirtyIndex = static_cast<int>(dirty.size());
    dirty.push_back(&s);
  }

  static void Unlist(std::vector<ColliderState*>& list, ColliderState& s, int ColliderState::*index) {
    int i = s.*index;
    if (i < 0) return;
    ColliderState* last = list.back();
    list[static_cast<size_t>(i)] = last;
    last->*index = i;
    list.pop_back();
    s.*index = -1;
  }

  // Keeping up with the scene.

  // The box in the world from the transform: centre through the full matrix, turned by
  // the world rotation, sized by the scale of the world axes.
  static void Place(ColliderState& s) {
    const Transform& t = s.owner.GetTransform();
    Vector3 center, size;
    s.owner.LocalBox(center, size);
    const Vector3 worldCenter = Vector3(t.LocalToWorld() * Vector4(center, 1.0f));
    const Quaternion q = t.Rotation();
    s.pose = btTransform(btQuaternion(q.x, q.y, q.z, q.w), ToBt(worldCenter));
    s.half = ToBt(glm::abs(size) * t.LossyScale() * 0.5f);
    btVector3 mn, mx;
    btTransformAabb(s.half, 0, s.pose, mn, mx);
    s.bounds = btDbvtVolume::FromMM(mn, mx);
  }

  // A static box sits in the tree as it is; a body's box with room to move.
  static btDbvtVolume LeafVolume(const ColliderState& s) {
    btDbvtVolume v = s.bounds;
    if (s.body) v.Expand(btVector3(kBodyPadding, kBodyPadding, kBodyPadding));
    return v;
  }

  void Refresh(ColliderState& s) {
    Place(s);
    UpdateBody(s);
    // A body's box that is still within its padded place stays where it is in the tree.
    if (s.body && s.leaf->volume.Contain(s.bounds)) return;
    btDbvtVolume v = LeafVolume(s);
    Touched(s.leaf->volume, &s);
    if (!s.trigger) SpotsMoved(s.leaf->volume, v);
    TreeOf(s).update(s.leaf, v);
    Touched(v, &s);
  }

  // The outermost live KinematicBody above (or on) the collider's object.
  const GameObject* FindBody(const Collider& c) const {
    if (liveBodies == 0) return nullptr;
    const GameObject* found = nullptr;
    for (const Transform* t = &c.GetTransform(); t; t = t->Parent()) {
      const GameObject& o = t->GetGameObject();
      for (const auto& comp : o.Components())
        if (&comp->Type() == &TypeOf<KinematicBody>() && static_cast<const KinematicBody&>(*comp).IsLive()) {
          found = &o;
          break;
        }
    }
    return found;
  }

  void UpdateBody(ColliderState& s) {
    // Which body a collider belongs to changes only with its ancestors or their bodies, not
    // as it moves (the character's parts, every frame).
    const uint64_t reparents = s.owner.GetGameObject().GetScene().ReparentCount();
    if (s.bodyKnown && s.bodyReparents == reparents && s.bodyChanges == bodyChanges) return;
    s.bodyKnown = true;
    s.bodyReparents = reparents;
    s.bodyChanges = bodyChanges;
    const GameObject* was = s.body;
    s.body = FindBody(s.owner);
    if (s.body != was)
      for (ColliderState* a : bodies) a->nearValid = false;
    if (s.body && s.bodyIndex < 0) {
      s.bodyIndex = static_cast<int>(bodies.size());
      s.nearValid = false;
      // Past the 20 or so neighbours a run's bodies have: gathering them never grows it.
      s.near.reserve(kNearRoom);
      bodies.push_back(&s);
    } else if (!s.body) {
      Unlist(bodies, s, &ColliderState::bodyIndex);
    }
  }

  void BodyChanged(KinematicBody& kb, bool live) {
    if (kb.m_live == live) return;
    kb.m_live = live;
    liveBodies += live ? 1 : -1;
    ++bodyChanges;
    // Every collider below may have joined or left a body: look again before the next query.
    std::vector<Ref<Collider>> below = kb.GetGameObject().GetComponentsInChildren<Collider>(true);
    for (const Ref<Collider>& c : below)
      if (c->m_state && c->m_state->core) MarkDirty(*c->m_state);
  }

  // New colliders go in: a bulk of them builds the whole tree anew in one pass, fewer go
  // in one by one.
  void InsertPending() {
    if (pending.empty()) return;
    const size_t total = LinkedCount() + pending.size();
    const size_t fresh = insertedSinceRebuild + pending.size();
    if (autoRebuild && fresh >= kBulkMin && fresh * 4 >= total) {
      Build();
      return;
    }
    for (btDbvtNode* leaf : pending) Insert(leaf);
    pending.clear();
  }

  // Brings every moved collider up to date.
  void SyncMoved() {
    InsertPending();
    // Reading a pose tells no watcher, so the list does not grow while it is worked off.
    for (ColliderState* s : dirty) {
      s->dirtyIndex = -1;
      Refresh(*s);
    }
    dirty.clear();
  }

  // What a ray needs: the new colliders and the moved solid ones. A moved trigger volume
  // (the character's, every frame) cannot be hit and waits for the step.
  void SyncForRays() {
    InsertPending();
    for (size_t i = 0; i < dirty.size();) {
      ColliderState& s = *dirty[i];
      if (s.owner.IsTrigger()) {
        ++i;
        continue;
      }
      Unlist(dirty, s, &ColliderState::dirtyIndex);  // the last one comes to i
      Refresh(s);
    }
  }

  // The tree built in one pass.

  // Every leaf of the tree, added to scratchLeaves, with its collider added to `states`; the
  // inner nodes are freed when `freeInner` is set (the caller then owns the leaves).
  void Leaves(btDbvt& tree, std::vector<ColliderState*>& states, bool freeInner = false) {
    walk.clear();
    if (tree.m_root) walk.push_back(tree.m_root);
    while (!walk.empty()) {
      btDbvtNode* node = walk.back();
      walk.pop_back();
      if (node->isleaf()) {
        scratchLeaves.push_back(node);
        states.push_back(static_cast<ColliderState*>(node->data));
        continue;
      }
      walk.push_back(node->childs[0]);
      walk.push_back(node->childs[1]);
      if (freeInner) FreeNode(node);
    }
    if (freeInner) {
      tree.m_root = nullptr;
      tree.m_leaves = 0;
    }
  }

  // The tree is made anew from all its leaves and the pending colliders together: each
  // level splits its boxes at the median along the longest spread of their centres.
  void Build() {
    // Moved ones take their new place now; the build finds them where they are.
    for (ColliderState* s : dirty) {
      s->dirtyIndex = -1;
      Place(*s);
      UpdateBody(*s);
      s->leaf->volume = LeafVolume(*s);
    }
    dirty.clear();
    scratchStates.clear();
    scratchLeaves.clear();
    for (btDbvt& t : trees) Leaves(t, scratchStates, true);
    // The pending leaves are ready: made and placed at entry.
    scratchLeaves.insert(scratchLeaves.end(), pending.begin(), pending.end());
    pending.clear();
    for (int which : {kSolids, kTriggers}) {
      items.clear();
      for (btDbvtNode* leaf : scratchLeaves)
        if ((which == kTriggers) == StateOf(leaf).trigger) items.push_back({leaf->volume.Center(), leaf});
      btDbvt& t = trees[which];
      t.m_root = items.empty() ? nullptr : Split(items.data(), items.size(), nullptr);
      t.m_leaves = static_cast<int>(items.size());
    }
    for (ColliderState* a : bodies) a->nearValid = false;
    for (RaySpot& spot : spots) spot.valid = false;
    insertedSinceRebuild = 0;
    ++rebuilds;
  }

  struct Item {
    btVector3 center;
    btDbvtNode* leaf;
  };

  static btDbvtNode* Split(Item* first, size_t n, btDbvtNode* parent) {
    if (n == 1) {
      first->leaf->parent = parent;
      return first->leaf;
    }
    btVector3 lo = first->center, hi = lo;
    for (size_t i = 1; i < n; ++i) {
      lo.setMin(first[i].center);
      hi.setMax(first[i].center);
    }
    const int axis = (hi - lo).maxAxis();
    const size_t half = n / 2;
    std::nth_element(first, first + half, first + n,
                     [axis](const Item& a, const Item& b) { return a.center[axis] < b.center[axis]; });
    auto* node = new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
    node->parent = parent;
    node->childs[0] = Split(first, half, node);
    node->childs[1] = Split(first + half, n - half, node);
    Merge(node->childs[0]->volume, node->childs[1]->volume, node->volume);
    return node;
  }

  // Ray casts.

  struct RayQuery final : btDbvt::ICollide {
    btVector3 origin, dir;
    float reach = 0;
    unsigned mask = 0;
    ColliderState* best = nullptr;
    float bestDistance = 0;
    btVector3 bestNormal{0, 0, 0};

    void Process(const btDbvtNode* leaf) override {
      auto& s = *static_cast<ColliderState*>(leaf->data);
      if (s.owner.IsTrigger()) return;
      if (!((mask >> s.owner.GetGameObject().Layer()) & 1u)) return;
      float d;
      btVector3 n;
      if (!RayBox(origin, dir, reach, s.Pose(), s.Half(), d, n)) return;
      if (best && (d > bestDistance || (d == bestDistance && s.serial > best->serial))) return;
      best = &s;
      bestDistance = d;
      bestNormal = n;
    }
  };

  bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask, RaycastHit& hit) {
    hit = RaycastHit{};
    SyncForRays();
    const float length = glm::length(direction);
    if (!(length > 0) || !std::isfinite(length) || !Finite(origin) || !(maxDistance > 0)) return false;
    const Vector3 unit = direction / length;
    RayQuery q;
    q.origin = ToBt(origin);
    q.dir = ToBt(unit);
    q.reach = std::min(maxDistance, kMaxReach);
    q.mask = static_cast<unsigned>(layerMask);
    btVector3 inverse;
    unsigned signs[3];
    for (int i = 0; i < 3; ++i) {
      inverse[i] = q.dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / q.dir[i];
      signs[i] = inverse[i] < 0;
    }
    const btVector3 end = q.origin + q.dir * q.reach;
    // Only solid colliders can be hit: the triggers' tree is not walked.
    if (const RaySpot* spot = useSpots ? SpotFor(q.origin, end, inverse) : nullptr) {
      // The leaves the tree walk would reach are those of the spot that pass the same box
      // test (a node's box holds its leaves', so the test passes on the way down to them).
      btVector3 bounds[2];
      for (ColliderState* s : spot->solids) {
        bounds[0] = s->leaf->volume.Mins();
        bounds[1] = s->leaf->volume.Maxs();
        btScalar tmin = 1;
        if (btRayAabb2(q.origin, inverse, signs, bounds, tmin, 0, q.reach)) q.Process(s->leaf);
      }
    } else {
      const btVector3 zero(0, 0, 0);
      const btDbvt& tree = trees[kSolids];
      tree.rayTestInternal(tree.m_root, q.origin, end, inverse, signs, q.reach, zero, zero, rayStack, q);
    }
    if (!q.best) return false;
    hit.distance = q.bestDistance;
    hit.point = origin + unit * q.bestDistance;
    hit.normal = FromBt(q.bestNormal);
    hit.collider = &q.best->owner;
    return true;
  }

  // Ray spots.

  struct RaySpot {
    btDbvtVolume region = btDbvtVolume::FromCE(btVector3(0, 0, 0), btVector3(0, 0, 0));
    bool valid = false;
    uint64_t lastUse = 0;      // 0: never used, no place yet
    btVector3 shape{0, 0, 0};  // the lengths of the box of the ray that placed it
    // Every solid in the tree whose place touches the region, while valid.
    std::vector<ColliderState*> solids;
  };
  static constexpr size_t kSpotRoom = 256;

  struct SpotGather final : btDbvt::ICollide {
    RaySpot* spot = nullptr;
    void Process(const btDbvtNode* leaf) override { spot->solids.push_back(static_cast<ColliderState*>(leaf->data)); }
  };

  // A solid's place came or went: the spots it touches gather again at their next ray.
  void SpotsTouched(const btDbvtVolume& volume) {
    for (RaySpot& spot : spots)
      if (spot.valid && Intersect(spot.region, volume)) spot.valid = false;
  }

  // A solid's place moved: a spot it stays in, or stays out of, holds as it is.
  void SpotsMoved(const btDbvtVolume& from, const btDbvtVolume& to) {
    for (RaySpot& spot : spots)
      if (spot.valid && Intersect(spot.region, from) != Intersect(spot.region, to)) spot.valid = false;
  }

  // The spot holding the ray's box; null for a ray that walks the tree: a long one, one
  // whose inverse direction is not finite (where the box tests need not grow with the box),
  // or one from beyond every spot.
  const RaySpot* SpotFor(const btVector3& from, const btVector3& to, const btVector3& inverse) {
    for (int i = 0; i < 3; ++i)
      if (!std::isfinite(inverse[i])) return nullptr;
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    const btVector3 span = hi - lo;
    if (!(span.x() <= kSpotMaxSpan && span.y() <= kSpotMaxSpan && span.z() <= kSpotMaxSpan)) return nullptr;
    // A little room past the ray's ends for the rounding of the box tests, more far out.
    const float far = std::max({std::fabs(lo.x()), std::fabs(lo.y()), std::fabs(lo.z()), std::fabs(hi.x()),
                                std::fabs(hi.y()), std::fabs(hi.z())});
    if (!(far < kMaxReach)) return nullptr;
    const float slack = 0.01f + far * 1e-5f;
    btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    box.Expand(btVector3(slack, slack, slack));
    ++spotUses;
    const btVector3 shape = box.Lengths();
    RaySpot* oldest = &spots[0];
    RaySpot* moved = nullptr;  // marked by a ray of this shape, or sent back, and holding this one
    for (RaySpot& spot : spots) {
      if (spot.valid && spot.region.Contain(box)) {
        spot.lastUse = spotUses;
        return &spot;
      }
      if (spot.lastUse < oldest->lastUse) oldest = &spot;
      if (!moved && spot.lastUse != 0 && (spot.shape - shape).length2() < 1.0f && spot.region.Contain(box))
        moved = &spot;
    }
    // The character's rays each keep a spot of their own shape (the ground probes one, the
    // side ray another). A ray from beyond them walks the tree and only marks its place in
    // the spot used longest ago; the next ray of its shape within that place gathers it.
    // Rays from all over (a survey of the road) would otherwise each gather a spot and use
    // it once.
    RaySpot* spot = moved ? moved : oldest;
    spot->region = box;
    spot->region.Expand(btVector3(kSpotPadding, kSpotPadding, kSpotPadding));
    spot->shape = shape;
    spot->lastUse = spotUses;
    if (!moved) {
      spot->valid = false;
      return nullptr;
    }
    spot->solids.clear();
    SpotGather gather;
    gather.spot = spot;
    trees[kSolids].collideTVNoStackAlloc(trees[kSolids].m_root, spot->region, stack, gather);
    spot->valid = true;
    ++spotGathers;
    return spot;
  }

  // Trigger pairs.

  struct PairQuery final : btDbvt::ICollide {
    PhysicsCore* core = nullptr;
    ColliderState* a = nullptr;

    void Process(const btDbvtNode* leaf) override {
      auto& b = *static_cast<ColliderState*>(leaf->data);
      if (&b == a || b.body == a->body) return;
      if (b.body && b.serial < a->serial) return;  // two bodies: the earlier one's query keeps it
      if (!a->owner.IsTrigger() && !b.owner.IsTrigger()) return;
      if (!BoxesOverlap(a->Pose(), a->Half(), b.Pose(), b.Half())) return;
      const bool aFirst = a->serial < b.serial;
      ColliderState& first = aFirst ? *a : b;
      ColliderState& second = aFirst ? b : *a;
      core->current.push_back({{first.serial, second.serial}, &first.owner, &second.owner});
    }
  };

  struct NearQuery final : btDbvt::ICollide {
    ColliderState* a = nullptr;
    void Process(const btDbvtNode* leaf) override {
      auto* b = static_cast<ColliderState*>(leaf->data);
      if (b != a) a->near.push_back({leaf->volume, b});
    }
  };

  // Partners are looked for among the triggers always, among the solids only when the
  // body's box is a trigger itself (two solids make no pair).
  void Walk(const btDbvtVolume& volume, bool trigger, btDbvt::ICollide& q) {
    trees[kTriggers].collideTVNoStackAlloc(trees[kTriggers].m_root, volume, stack, q);
    if (trigger) trees[kSolids].collideTVNoStackAlloc(trees[kSolids].m_root, volume, stack, q);
  }

  void FindPairs() {
    current.clear();
    PairQuery q;
    q.core = this;
    NearQuery gather;
    for (ColliderState* a : bodies) {
      q.a = a;
      // The body's exact box, not its padded place, looks for partners: the leaves a tree
      // walk with it would reach are those of its near list whose places it touches.
      if (!a->leaf->volume.Contain(a->bounds)) {
        Walk(a->bounds, a->trigger, q);
        continue;
      }
      if (!a->nearValid) {
        a->near.clear();
        gather.a = a;
        Walk(a->leaf->volume, a->trigger, gather);
        a->nearValid = true;
      }
      for (const ColliderState::Near& b : a->near)
        if (Intersect(b.volume, a->bounds)) q.Process(b.state->leaf);
    }
    std::sort(current.begin(), current.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
    // A pair seen at the last step stays quiet; one not seen then has begun.
    enters.clear();
    size_t p = 0;
    for (const Pair& pair : current) {
      while (p < previous.size() && previous[p] < pair.key) ++p;
      if (p < previous.size() && previous[p] == pair.key) continue;
      enters.push_back({pair.key, RefOf(*pair.first), RefOf(*pair.second)});
    }
    previous.clear();
    for (const Pair& pair : current) previous.push_back(pair.key);
  }

  static bool StillThere(const Ref<Collider>& ref, uint64_t serial) {
    const Collider* c = ref.Get();
    if (!c || !c->m_state || !c->m_state->core || c->m_state->serial != serial) return false;
    // Destroying an ancestor (a whole road piece) dooms the volume as much as destroying it.
    for (const Transform* t = &c->GetTransform(); t; t = t->Parent())
      if (t->GetGameObject().IsMarkedForDestroy()) return false;
    return true;
  }

  // Every component of `to`'s own object hears of `from`, while both are still there.
  static void Tell(const Ref<Collider>& to, uint64_t toSerial, const Ref<Collider>& from,
                   uint64_t fromSerial) {
    for (size_t i = 0;; ++i) {
      if (!StillThere(to, toSerial) || !StillThere(from, fromSerial)) return;
      const auto& comps = to->GetGameObject().Components();
      if (i >= comps.size()) return;
      Component* c = comps[i].get();
      Collider& other = *from.Get();
      Scene::Guard("OnTriggerEnter", c, [&] { c->OnTriggerEnter(other); });
    }
  }

  void Step() {
    SyncMoved();
    FindPairs();
    // Game code runs only now, after the gathering: it may move, add or remove colliders.
    for (size_t i = 0; i < enters.size(); ++i) {
      const Begun& e = enters[i];
      Tell(e.first, e.key.first, e.second, e.key.second);
      Tell(e.second, e.key.second, e.first, e.key.first);
    }
  }

  // Every collider in the world but the pending ones, solids and triggers apart: rays walk
  // only the solids, and a solid body's box looks for partners only among the triggers.
  // Leaves carry the ColliderState.
  static constexpr int kSolids = 0, kTriggers = 1;
  btDbvt trees[2];

  std::vector<btDbvtNode*> pending;    // leaves of colliders entered, not yet in the tree
  std::vector<ColliderState*> dirty;   // moved since the last sync
  std::vector<ColliderState*> bodies;  // colliders of a body, in no particular order
  btNodeStack stack;                   // kept, so the pair search allocates nothing
  btNodeStack rayStack;                // the same for ray walks
  std::vector<btDbvtNode*> walk;       // scratch of the tree walks and the one-pass build
  std::vector<btDbvtNode*> scratchLeaves;
  std::vector<ColliderState*> scratchStates;
  std::vector<Item> items;
  std::vector<Pair> current;
  std::vector<PairKey> previous;       // pairs overlapping at the last step, sorted
  std::vector<Begun> enters;
  uint64_t lastSerial = 0;
  size_t insertedSinceRebuild = 0;
  size_t rebuilds = 0;
  int liveBodies = 0;
  uint64_t bodyChanges = 0;  // bodies made live or not live
  bool autoRebuild = true;
  RaySpot spots[kSpotCount];
  uint64_t spotUses = 0;
  uint64_t spotGathers = 0;
  bool useSpots = true;
};

void ColliderState::OnWorldPoseChanged(Transform&) {
  if (core) core->MarkDirty(*this);
}

}  // namespace detail

// --- colliders ---

Collider::Collider() = default;

Collider::~Collider() {
  if (m_state && m_state->core) m_state->core->Leave(*m_state);
}

void Collider::SetTrigger(bool isTrigger) {
  m_isTrigger = isTrigger;
  if (m_state && m_state->core) m_state->core->TriggerChanged(*m_state);
}

bool Collider::InWorld() const { return m_state && m_state->core; }

void Collider::OnEnable() { GetGameObject().GetScene().GetRuntime().GetPhysics().Core().Enter(*this); }

void Collider::OnDisable() {
  if (m_state && m_state->core) m_state->core->Leave(*m_state);
}

void Collider::ShapeChanged() {
  if (m_state && m_state->core) m_state->core->MarkDirty(*m_state);
}

void BoxCollider::Describe(TypeBuilder<BoxCollider>& b) {
  b.Field("center", &BoxCollider::m_center)
      .Field("size", &BoxCollider::m_size)
      .Field("isTrigger", static_cast<bool BoxCollider::*>(&BoxCollider::m_isTrigger));
}

void BoxCollider::SetCenter(const Vector3& center) {
  m_center = center;
  ShapeChanged();
}

void BoxCollider::SetSize(const Vector3& size) {
  m_size = size;
  ShapeChanged();
}

void BoxCollider::LocalBox(Vector3& center, Vector3& size) const {
  center = m_center;
  size = m_size;
}

void KinematicBody::OnEnable() { GetGameObject().GetScene().GetRuntime().GetPhysics().Core().BodyChanged(*this, true); }

void KinematicBody::OnDisable() {
  GetGameObject().GetScene().GetRuntime().GetPhysics().Core().BodyChanged(*this, false);
}

// --- the world ---

PhysicsWorld::PhysicsWorld(Runtime& runtime) : m_runtime(runtime) {
  detail::RouteBulletAllocations();
  m_core = std::make_unique<detail::PhysicsCore>();
}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Step() { m_core->Step(); }

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                           RaycastHit& hit) {
  return m_core->Raycast(origin, direction, maxDistance, layerMask, hit);
}

size_t PhysicsWorld::ColliderCount() const {
  return m_core->LinkedCount() + m_core->pending.size();
}

void PhysicsWorld::RebuildTree() {
  m_core->Build();
}

void PhysicsWorld::SetAutoRebuild(bool on) { m_core->autoRebuild = on; }

size_t PhysicsWorld::RebuildCount() const { return m_core->rebuilds; }

void PhysicsWorld::SetRaySpots(bool on) { m_core->useSpots = on; }

size_t PhysicsWorld::RaySpotGathers() const { return static_cast<size_t>(m_core->spotGathers); }

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      RaycastHit& hit) {
  return Runtime::Current().GetPhysics().Raycast(origin, direction, maxDistance, layerMask, hit);
}

// --- registration ---

void RegisterPhysicsTypes(TypeRegistry& types) {
  types.Register<BoxCollider>();
  types.Register<KinematicBody>();
}

}  // namespace rt
