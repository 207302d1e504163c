// The collision world over Bullet: colliders, ray casts and trigger enters.
//
// Sections:
//   Bullet's memory and box geometry: RouteBulletAllocations, ToBt, BoxesOverlap
//   a collider's entry: ColliderState
//   the world's core: PhysicsCore (entering and leaving, keeping up with the scene, ray
//     casts, trigger pairs)
//   colliders: Collider, BoxCollider, KinematicBody
//   the world: PhysicsWorld, Physics::Raycast
//   registration: RegisterPhysicsTypes

#include "rt/physics/Physics.h"

#include <btBulletCollisionCommon.h>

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

// A bulk of new colliders: this many since the last rebuild, and at least a quarter of
// all. Laying out a stage passes it at once; a trickle of effects passes it rarely.
constexpr size_t kBulkMin = 256;
// Leaves per group that the rebuild pairs up exhaustively (its cost grows with the cube).
constexpr int kBottomUpLeaves = 8;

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

// A collider's entry in the world: its Bullet object and what the queries keep of it.
struct ColliderState final : TransformWatcher {
  explicit ColliderState(Collider& c) : owner(c), shape(btVector3(0.5f, 0.5f, 0.5f)) {
    shape.setMargin(0);  // the box is exactly its size; no rounding shell
    object.setCollisionShape(&shape);
    object.setUserPointer(this);
  }
  void OnWorldPoseChanged(Transform&) override;
  // One per collider: they come and go with the stage like the objects.
  static void* operator new(std::size_t size) { return detail::SmallPool::Allocate(size); }
  static void operator delete(void* p, std::size_t size) noexcept { detail::SmallPool::Free(p, size); }

  btVector3 Half() const { return shape.getImplicitShapeDimensions(); }
  const btTransform& Pose() const { return object.getWorldTransform(); }

  Collider& owner;
  PhysicsCore* core = nullptr;  // set while in the world
  btBoxShape shape;
  btCollisionObject object;
  uint64_t serial = 0;                // order of entry into the world; new at each entry
  const GameObject* body = nullptr;   // the object whose KinematicBody this belongs to
  bool inserted = false;              // in Bullet's world (else waiting in the pending list)
  int pendingIndex = -1;              // place in the list of colliders not yet inserted
  int dirtyIndex = -1;                // place in the to-sync list
  int bodyIndex = -1;                 // place in the list of body colliders
};

static_assert(alignof(ColliderState) <= alignof(std::max_align_t), "the pool aligns to max_align_t");

// --- the world's core ---

struct PhysicsCore {
  static constexpr size_t kStepListRoom = 64;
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

  static btDefaultCollisionConstructionInfo SmallPools() {
    // Only the broadphase is used: the narrow phase pools stay tiny.
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 16;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 16;
    return info;
  }

  PhysicsCore() : config(SmallPools()), dispatcher(&config), broadphase(&noPairs), world(&dispatcher, &broadphase, &config) {
    // Pairs are found by this code, only where a body takes part, so the broadphase
    // never pairs colliders up by itself.
    broadphase.m_deferedcollide = true;
    // The step's lists, sized past what a run has at once, so a step allocates nothing.
    current.reserve(kStepListRoom);
    previous.reserve(kStepListRoom);
    enters.reserve(kStepListRoom);
    dirty.reserve(kStepListRoom);
  }

  ~PhysicsCore() {
    while (!pending.empty()) Leave(*pending.back());
    btCollisionObjectArray& all = world.getCollisionObjectArray();
    while (all.size() > 0) Leave(*static_cast<ColliderState*>(all[all.size() - 1]->getUserPointer()));
  }

  // Entering and leaving.

  // New colliders wait for the next query or step, which puts them into the tree together:
  // a stage laid out in one go, inserted one by one in road order, would grow a tree as
  // deep as the road is long, and each insert would walk all of it.
  void Enter(Collider& c) {
    if (!c.m_state) c.m_state = std::make_unique<ColliderState>(c);
    ColliderState& s = *c.m_state;
    if (s.core) return;
    s.core = this;
    s.serial = ++lastSerial;
    c.GetTransform().AddWatcher(s);
    if (autoRebuild) {
      s.pendingIndex = static_cast<int>(pending.size());
      pending.push_back(&s);
    } else {
      Insert(s);
    }
  }

  void Insert(ColliderState& s) {
    Place(s);
    world.addCollisionObject(&s.object, 1, -1);
    s.inserted = true;
    ++insertedSinceRebuild;
    UpdateBody(s);
  }

  void Leave(ColliderState& s) {
    if (!s.core) return;
    s.owner.GetTransform().RemoveWatcher(s);
    Unlist(pending, s, &ColliderState::pendingIndex);
    Unlist(dirty, s, &ColliderState::dirtyIndex);
    Unlist(bodies, s, &ColliderState::bodyIndex);
    if (s.inserted) world.removeCollisionObject(&s.object);
    s.inserted = false;
    s.core = nullptr;
    s.body = nullptr;
  }

  void MarkDirty(ColliderState& s) {
    if (!s.inserted || s.dirtyIndex >= 0) return;  // a pending one is placed when inserted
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
    const Vector3 half = glm::abs(size) * t.LossyScale() * 0.5f;
    s.object.setWorldTransform(btTransform(btQuaternion(q.x, q.y, q.z, q.w), ToBt(worldCenter)));
    s.shape.setImplicitShapeDimensions(ToBt(half));
  }

  void Refresh(ColliderState& s) {
    Place(s);
    btVector3 mn, mx;
    s.shape.getAabb(s.object.getWorldTransform(), mn, mx);
    broadphase.setAabb(s.object.getBroadphaseHandle(), mn, mx, &dispatcher);
    UpdateBody(s);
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
    s.body = FindBody(s.owner);
    if (s.body && s.bodyIndex < 0) {
      s.bodyIndex = static_cast<int>(bodies.size());
      bodies.push_back(&s);
    } else if (!s.body) {
      Unlist(bodies, s, &ColliderState::bodyIndex);
    }
  }

  void BodyChanged(KinematicBody& kb, bool live) {
    if (kb.m_live == live) return;
    kb.m_live = live;
    liveBodies += live ? 1 : -1;
    // Every collider below may have joined or left a body: look again before the next query.
    std::vector<Ref<Collider>> below = kb.GetGameObject().GetComponentsInChildren<Collider>(true);
    for (const Ref<Collider>& c : below)
      if (c->m_state && c->m_state->core) MarkDirty(*c->m_state);
  }

  void InsertPending() {
    if (pending.empty()) return;
    if (pending.size() >= kBulkMin) {
      // Scattered order: a tree grown from neighbours in sequence degenerates into a list.
      uint64_t x = 0x9E3779B97F4A7C15ull;
      for (size_t i = pending.size() - 1; i > 0; --i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        std::swap(pending[i], pending[static_cast<size_t>((x >> 33) % (i + 1))]);
      }
    }
    for (ColliderState* s : pending) {
      s->pendingIndex = -1;
      Insert(*s);
    }
    pending.clear();
  }

  void SyncMoved() {
    InsertPending();
    // Reading a pose tells no watcher, so the list does not grow while it is worked off.
    for (ColliderState* s : dirty) {
      s->dirtyIndex = -1;
      Refresh(*s);
    }
    dirty.clear();
  }

  // Moved colliders follow, then a bulk of new ones rebuilds the tree.
  void Sync() {
    SyncMoved();
    const auto count = static_cast<size_t>(world.getNumCollisionObjects());
    if (autoRebuild && insertedSinceRebuild >= kBulkMin && insertedSinceRebuild * 4 >= count) Rebuild();
  }

  void Rebuild() {
    for (btDbvt& set : broadphase.m_sets) set.optimizeTopDown(kBottomUpLeaves);
    insertedSinceRebuild = 0;
    ++rebuilds;
  }

  // Ray casts.

  struct RayQuery final : btBroadphaseRayCallback {
    btVector3 origin, dir;
    float reach = 0;
    unsigned mask = 0;
    ColliderState* best = nullptr;
    float bestDistance = 0;
    btVector3 bestNormal{0, 0, 0};

    bool process(const btBroadphaseProxy* proxy) override {
      auto& s = *static_cast<ColliderState*>(static_cast<btCollisionObject*>(proxy->m_clientObject)->getUserPointer());
      if (s.owner.IsTrigger()) return true;
      if (!((mask >> s.owner.GetGameObject().Layer()) & 1u)) return true;
      float d;
      btVector3 n;
      if (!RayBox(origin, dir, reach, s.Pose(), s.Half(), d, n)) return true;
      if (best && (d > bestDistance || (d == bestDistance && s.serial > best->serial))) return true;
      best = &s;
      bestDistance = d;
      bestNormal = n;
      return true;
    }
  };

  bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask, RaycastHit& hit) {
    hit = RaycastHit{};
    Sync();
    const float length = glm::length(direction);
    if (!(length > 0) || !std::isfinite(length) || !Finite(origin) || !(maxDistance > 0)) return false;
    const Vector3 unit = direction / length;
    RayQuery q;
    q.origin = ToBt(origin);
    q.dir = ToBt(unit);
    q.reach = std::min(maxDistance, kMaxReach);
    q.mask = static_cast<unsigned>(layerMask);
    for (int i = 0; i < 3; ++i) {
      q.m_rayDirectionInverse[i] = q.dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / q.dir[i];
      q.m_signs[i] = q.m_rayDirectionInverse[i] < 0;
    }
    q.m_lambda_max = q.reach;
    broadphase.rayTest(q.origin, q.origin + q.dir * q.reach, q);
    if (!q.best) return false;
    hit.distance = q.bestDistance;
    hit.point = origin + unit * q.bestDistance;
    hit.normal = FromBt(q.bestNormal);
    hit.collider = &q.best->owner;
    return true;
  }

  // Trigger pairs.

  struct PairQuery final : btDbvt::ICollide {
    PhysicsCore* core = nullptr;
    ColliderState* a = nullptr;

    void Process(const btDbvtNode* leaf) override {
      auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
      auto& b = *static_cast<ColliderState*>(static_cast<btCollisionObject*>(proxy->m_clientObject)->getUserPointer());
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

  void FindPairs() {
    current.clear();
    PairQuery q;
    q.core = this;
    for (ColliderState* a : bodies) {
      q.a = a;
      const btBroadphaseProxy* proxy = a->object.getBroadphaseHandle();
      const btDbvtVolume volume = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
      for (btDbvt& set : broadphase.m_sets) set.collideTVNoStackAlloc(set.m_root, volume, stack, q);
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
    Sync();
    FindPairs();
    // Game code runs only now, after the gathering: it may move, add or remove colliders.
    for (size_t i = 0; i < enters.size(); ++i) {
      const Begun& e = enters[i];
      Tell(e.first, e.key.first, e.second, e.key.second);
      Tell(e.second, e.key.second, e.first, e.key.first);
    }
  }

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btNullPairCache noPairs;
  btDbvtBroadphase broadphase;
  btCollisionWorld world;

  std::vector<ColliderState*> pending; // entered, not yet in the tree
  std::vector<ColliderState*> dirty;   // moved since the last sync
  std::vector<ColliderState*> bodies;  // colliders of a body, in no particular order
  btNodeStack stack;           // kept, so the pair search allocates nothing
  std::vector<Pair> current;
  std::vector<PairKey> previous;       // pairs overlapping at the last step, sorted
  std::vector<Begun> enters;
  uint64_t lastSerial = 0;
  size_t insertedSinceRebuild = 0;
  size_t rebuilds = 0;
  int liveBodies = 0;
  bool autoRebuild = true;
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

void Collider::SetTrigger(bool isTrigger) { m_isTrigger = isTrigger; }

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
  return static_cast<size_t>(m_core->world.getNumCollisionObjects()) + m_core->pending.size();
}

void PhysicsWorld::RebuildTree() {
  m_core->SyncMoved();
  m_core->Rebuild();
}

void PhysicsWorld::SetAutoRebuild(bool on) { m_core->autoRebuild = on; }

size_t PhysicsWorld::RebuildCount() const { return m_core->rebuilds; }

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
