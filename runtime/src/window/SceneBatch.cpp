/*
 * Turns a scene into instanced mesh batches and effect vertices. Collect walks the active objects
 * and lists what can be drawn; the Prepare calls then filter those lists for one view.
 * PrepareMeshes and PrepareShadows fill the same batches and instances, so each result has to be
 * used before the next of these passes starts. Items point at world matrices and cached shapes, so
 * the scene must stay unchanged from Collect to the last Prepare call. A mesh that is a scaled
 * copy of a shared primitive is drawn from that primitive, which lets boxes of different sizes
 * share one batch.
 */
#include "rt/window/SceneBatch.h"

#include <algorithm>
#include <cmath>

#include "rt/core/GameObject.h"
#include "rt/core/Scene.h"
#include "rt/render/Mesh.h"
#include "rt/render/Particles.h"
#include "rt/render/Render.h"
#include "rt/render/Trail.h"

namespace rt::window {

namespace {

// Sizes below this on an axis are not drawn as a scaled primitive: the normal transform
// would divide by (nearly) nothing.
constexpr float kMinScale = 1e-5f;
// Shapes and GPU meshes not used for this many frames are forgotten.
constexpr uint64_t kForgetAfterFrames = 600;
// A particle's quad is this much larger than its edge: the soft round falloff eats the rim.
constexpr float kParticleGlow = 1.8f;
// A particle is drawn longer along its flight by this much per unit of the burst's speed,
// up to kParticleMaxStretch times its width more.
constexpr float kParticleStretch = 1.0f;
constexpr float kParticleMaxStretch = 5.0f;
// Pieces smaller than this (bounding radius) throw no shadow worth a place in the map.
constexpr float kMinCasterRadius = 0.08f;

// Compares ownership, not addresses: a new mesh allocated where a freed one was does not pass for
// it, and an expired weak pointer can still be compared.
bool SameOwner(const std::weak_ptr<const Mesh>& a, const std::shared_ptr<rt::Mesh>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

// True when `mesh` is `unit` scaled by `size` per axis: same triangles and texture
// coordinates, positions scaled, normals as the scale bends them.
bool IsScaledCopy(const Mesh& mesh, const Mesh& unit, const Vector3& size) {
  if (mesh.VertexCount() != unit.VertexCount() || mesh.Triangles() != unit.Triangles()) return false;
  if (mesh.Uv().size() != unit.Uv().size()) return false;
  // Rounding errors grow with the size, so the tolerance does too: a side of 20 allows 2e-4.
  const float tolerance = 1e-5f * std::max({1.0f, std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)});
  for (size_t i = 0; i < mesh.VertexCount(); ++i) {
    const Vector3 d = mesh.Positions()[i] - unit.Positions()[i] * size;
    if (std::fabs(d.x) > tolerance || std::fabs(d.y) > tolerance || std::fabs(d.z) > tolerance) return false;
    // Normals bend by the inverse of the scale, which is why the caller first rules out sizes near
    // zero. The dot product below lets them differ by about 0.8 degrees.
    const Vector3 bent = glm::normalize(unit.Normals()[i] / size);
    if (glm::dot(bent, mesh.Normals()[i]) < 1 - 1e-4f) return false;
  }
  for (size_t i = 0; i < mesh.Uv().size(); ++i)
    if (glm::length(mesh.Uv()[i] - unit.Uv()[i]) > 1e-6f) return false;
  return true;
}

// Heap addresses are aligned and their lowest bits say little, so they are divided away. A
// collision costs only a longer search, as BatchOf compares geometry and key in full.
size_t SlotHash(const Mesh* geometry, uint32_t key) {
  return (reinterpret_cast<uintptr_t>(geometry) / 16 * 31 + key) * size_t{0x9E3779B97F4A7C15ull};
}

// Negative when the axes form a mirrored set, as with a scale of (-1, 1, 1); mirroring reverses
// the winding of the triangles.
float Determinant3(const Matrix4& m) { return glm::dot(Vector3(m[0]), glm::cross(Vector3(m[1]), Vector3(m[2]))); }

}  // namespace

// The primitive name and size are only a hint: the vertices are compared, and a mesh that was bent
// since keeps its own geometry. Centre and radius are measured on the mesh itself, so they already
// contain the size and must not be multiplied by scale again.
MeshShape AnalyseMesh(const std::shared_ptr<const Mesh>& mesh, const std::string& primitive, const Vector3& size,
                      int segments) {
  MeshShape s;
  s.mesh = mesh;
  s.version = mesh->Version();
  if (!mesh->Positions().empty()) {
    Vector3 lo = mesh->Positions()[0], hi = lo;
    for (const Vector3& p : mesh->Positions()) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    // The sphere goes round the bounding box, so it holds every vertex but may be loose: a unit
    // cube gets a radius of 0.866.
    s.centre = (lo + hi) * 0.5f;
    s.radius = glm::length(hi - lo) * 0.5f;
  }
  if (!primitive.empty() && size.x > kMinScale && size.y > kMinScale && size.z > kMinScale) {
    std::shared_ptr<const Mesh> unit = SharedPrimitive(primitive, {1, 1, 1}, segments);
    if (unit && unit != mesh && IsScaledCopy(*mesh, *unit, size)) {
      s.geometry = std::move(unit);
      s.scale = size;
    }
  }
  return s;
}

SceneCollector::SceneCollector() = default;
SceneCollector::~SceneCollector() = default;

void SceneCollector::Collect(Scene& scene) {
  ++m_frame;
  m_cameras.clear();
  m_environment = nullptr;
  m_items.clear();
  m_trails.clear();
  m_bursts.clear();
  m_batches.clear();  // they hold meshes, which may be gone by now
  // Index 0 stands for no texture, which is what TextureIndex returns for an empty path. The list
  // is not cleared here, so indices stay the same from frame to frame.
  if (m_texturePaths.empty()) m_texturePaths.emplace_back();
  // Sweeping is done every 600th frame, and before Visit, while no item points into the map.
  if (m_frame % kForgetAfterFrames == 0) {
    for (auto it = m_shapes.begin(); it != m_shapes.end();)
      it = it->second.mesh.expired() || it->second.lastUsed + kForgetAfterFrames < m_frame ? m_shapes.erase(it)
                                                                                            : std::next(it);
  }
  for (GameObject* root : scene.Roots()) Visit(*root);
  // Insertion sort: a handful of cameras, stable, and no scratch buffer.
  for (size_t i = 1; i < m_cameras.size(); ++i)
    for (size_t j = i; j > 0 && m_cameras[j - 1]->depth > m_cameras[j]->depth; --j)
      std::swap(m_cameras[j - 1], m_cameras[j]);
}

// Goes depth first, parents before children; an inactive object takes its whole subtree with it.
void SceneCollector::Visit(GameObject& obj) {
  if (!obj.ActiveInHierarchy()) return;
  // Types are compared by address, so only the exact type matches. The statics save looking them
  // up again for each object.
  static const ComponentType* const kFilter = &TypeOf<MeshFilter>();
  static const ComponentType* const kMeshRenderer = &TypeOf<MeshRenderer>();
  static const ComponentType* const kSkinned = &TypeOf<SkinnedMeshRenderer>();
  static const ComponentType* const kCamera = &TypeOf<Camera>();
  static const ComponentType* const kTrail = &TypeOf<TrailRenderer>();
  static const ComponentType* const kBurst = &TypeOf<ParticleBurst>();
  static const ComponentType* const kEnvironment = &TypeOf<rt::Environment>();

  const MeshFilter* filter = nullptr;
  const Renderer* renderers[2] = {nullptr, nullptr};
  for (const auto& c : obj.Components()) {
    const ComponentType* type = &c->Type();
    // The filter is taken before the enabled check, so a disabled one still supplies its mesh. The
    // first filter counts.
    if (type == kFilter) {
      if (!filter) filter = static_cast<const MeshFilter*>(c.get());
      continue;
    }
    if (!c->ActiveAndEnabled()) continue;
    if (type == kMeshRenderer || type == kSkinned) {
      const Renderer* r = static_cast<const Renderer*>(c.get());
      if (!renderers[0]) renderers[0] = r;
      else if (!renderers[1]) renderers[1] = r;
    } else if (type == kCamera) {
      m_cameras.push_back(static_cast<Camera*>(c.get()));
    } else if (type == kTrail) {
      m_trails.push_back(static_cast<const TrailRenderer*>(c.get()));
    } else if (type == kBurst) {
      const auto* burst = static_cast<const ParticleBurst*>(c.get());
      if (burst->Playing()) m_bursts.push_back(burst);
    } else if (type == kEnvironment) {
      // Scene order: a later one of equal priority wins.
      const auto* env = static_cast<const rt::Environment*>(c.get());
      if (!m_environment || env->priority >= m_environment->priority) m_environment = env;
    }
  }
  // A renderer draws its object's filter mesh; without a filter it has nothing to draw
  // (the character's body carries its parts as their own renderers).
  if (filter)
    for (const Renderer* r : renderers)
      if (r) AddMesh(*r, *filter);

  const Transform& t = obj.GetTransform();
  for (int i = 0; i < t.ChildCount(); ++i) Visit(t.GetChild(i).GetGameObject());
}

// Items without a mesh, without triangles or with no opacity are dropped here, so later passes can
// rely on geometry being there.
void SceneCollector::AddMesh(const Renderer& renderer, const MeshFilter& filter) {
  const std::shared_ptr<rt::Mesh>& mesh = filter.Mesh();
  if (!mesh || mesh->Triangles().empty() || renderer.color.a <= 0) return;
  MeshShape* shape = ShapeOf(mesh, filter);
  m_items.push_back({&filter.GetTransform().LocalToWorld(), &mesh, shape, renderer.color,
                     TextureIndex(renderer.texture), filter.GetGameObject().Layer(),
                     std::clamp(renderer.shine, 0.0f, 1.0f), renderer.castShadows});
}

// A mesh is analysed once and again only when its version or owner changes. Items keep the
// returned pointer until the next Collect, so entries must stay in place while others are added.
MeshShape* SceneCollector::ShapeOf(const std::shared_ptr<rt::Mesh>& mesh, const MeshFilter& filter) {
  auto it = m_shapes.find(mesh.get());
  if (it == m_shapes.end()) {
    it = m_shapes.emplace(mesh.get(), AnalyseMesh(mesh, filter.primitive, filter.size, filter.segments)).first;
  } else if (!SameOwner(it->second.mesh, mesh) || it->second.version != mesh->Version()) {
    // Bent since (a slope piece), or a new mesh where a freed one was: look again.
    it->second = AnalyseMesh(mesh, filter.primitive, filter.size, filter.segments);
  }
  it->second.lastUsed = m_frame;
  return &it->second;
}

uint32_t SceneCollector::TextureIndex(const std::string& path) {
  if (path.empty()) return 0;
  auto it = m_textureIndex.find(path);
  if (it != m_textureIndex.end()) return it->second;
  const auto index = static_cast<uint32_t>(m_texturePaths.size());
  m_texturePaths.push_back(path);
  m_textureIndex.emplace(path, index);
  return index;
}

// Finds the batch for this geometry and state, or opens one, in a hash table that steps to the
// next slot on a collision.
uint32_t SceneCollector::BatchOf(const Item& item) {
  const MeshShape& shape = *item.shape;
  const Mesh* geometry = shape.geometry ? shape.geometry.get() : item.mesh->get();
  const bool blended = item.color.a < 1;
  const bool mirrored = Determinant3(*item.world) < 0;
  const bool shiny = item.shine > 0;
  // The low three bits are mirrored, blended and shiny, with the texture above them: texture 5,
  // shiny and opaque gives 5 * 8 + 4 = 44. Colour and the amount of shine stay out, as each
  // instance carries its own.
  const uint32_t key = item.texture << 3 | uint32_t{shiny} << 2 | uint32_t{blended} << 1 | uint32_t{mirrored};
  // Keeps the table at most half full, so every search meets a free slot and ends. Sizes double
  // from 256, since the mask works only with powers of two.
  if (m_slots.size() < 2 * (m_batches.size() + 1)) {
    // Grow and put this pass's entries back; happens only while the table finds its size.
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(std::max<size_t>(256, old.size() * 2), Slot{});
    for (const Slot& s : old)
      if (s.stamp == m_stamp) {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = SlotHash(s.geometry, s.key) & mask;; i = (i + 1) & mask)
          if (m_slots[i].stamp != m_stamp) {
            m_slots[i] = s;
            break;
          }
      }
  }
  const size_t mask = m_slots.size() - 1;
  for (size_t i = SlotHash(geometry, key) & mask;; i = (i + 1) & mask) {
    Slot& s = m_slots[i];
    // A slot with an older stamp counts as free, and reaching one proves that the batch does not
    // exist yet.
    if (s.stamp == m_stamp) {
      if (s.geometry == geometry && s.key == key) return s.batch;
      continue;
    }
    s = {geometry, key, static_cast<uint32_t>(m_batches.size()), m_stamp};
    MeshBatch b;
    b.geometry = shape.geometry ? shape.geometry : std::shared_ptr<const Mesh>(*item.mesh);
    b.texture = item.texture;
    b.blended = blended;
    b.mirrored = mirrored;
    b.shiny = shiny;
    m_batches.push_back(std::move(b));
    return s.batch;
  }
}

// A new stamp empties the slot table without touching it, because entries of earlier passes no
// longer match.
void SceneCollector::BeginPass() {
  if (++m_stamp == 0) {
    // The stamp came round: clear the table for real once in four billion passes.
    std::fill(m_slots.begin(), m_slots.end(), Slot{});
    // 0 is passed over, since it marks a cleared slot.
    m_stamp = 1;
  }
  m_batches.clear();
  m_visible.clear();
  m_visibleBatch.clear();
}

// The two visible lists run in parallel, and count has to be complete before FillInstances can lay
// out the runs.
void SceneCollector::Keep(uint32_t index) {
  const uint32_t batch = BatchOf(m_items[index]);
  ++m_batches[batch].count;
  m_visible.push_back(index);
  m_visibleBatch.push_back(batch);
}

// Works like a counting sort: batches get their start from the counts, then each item goes to the
// next free place of its batch. Opaque A with 2, blended B with 3 and opaque C with 1 start at 0,
// 3 and 2. Within a batch, items keep the order in which they were collected.
void SceneCollector::FillInstances() {
  // Opaque batches first, then the blended ones; each gets its run of instances.
  uint32_t offset = 0;
  for (bool blended : {false, true})
    for (MeshBatch& b : m_batches)
      if (b.blended == blended) {
        b.first = offset;
        offset += b.count;
      }
  m_fill.resize(m_batches.size());
  for (size_t b = 0; b < m_batches.size(); ++b) m_fill[b] = m_batches[b].first;
  m_instances.resize(offset);
  for (size_t k = 0; k < m_visible.size(); ++k) {
    const Item& item = m_items[m_visible[k]];
    const Matrix4& m = *item.world;
    const Vector3 s = item.shape->scale;
    // Scaling the three axis columns equals putting the scale before the world matrix: the unit
    // primitive gets its size first. The position column stays as it is.
    const Vector4 cols[4] = {m[0] * s.x, m[1] * s.y, m[2] * s.z, m[3]};
    InstanceData& out = m_instances[m_fill[m_visibleBatch[k]]++];
    // glm stores columns and the instance wants rows. The fourth row is left out, as it is 0, 0,
    // 0, 1 for a transform without projection.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) out.rows[r * 4 + c] = cols[c][r];
    out.color[0] = item.color.r;
    out.color[1] = item.color.g;
    out.color[2] = item.color.b;
    out.color[3] = std::min(item.color.a, 1.0f);
    out.shine = item.shine;
  }
  // Must come last: m_visibleBatch holds batch numbers in the order they were opened, and sorting
  // earlier would send instances to the wrong run.
  std::sort(m_batches.begin(), m_batches.end(), [](const MeshBatch& a, const MeshBatch& b) { return a.first < b.first; });
}

namespace {
// The item's bounding sphere in the world.
struct Sphere {
  Vector3 centre;
  float radius;
};
// The longest axis scales the radius, so axes of length 1, 3 and 2 triple it. With perpendicular
// axes the sphere still holds the mesh, at worst too loosely.
Sphere WorldSphere(const Matrix4& m, const MeshShape& shape) {
  const Vector3 centre(m * Vector4(shape.centre, 1.0f));
  const float stretch = std::max({glm::length(Vector3(m[0])), glm::length(Vector3(m[1])), glm::length(Vector3(m[2]))});
  return {centre, shape.radius * stretch};
}
}  // namespace

void SceneCollector::PrepareMeshes(const CameraView& view, FrameStats& stats) {
  BeginPass();
  for (uint32_t i = 0; i < m_items.size(); ++i) {
    const Item& item = m_items[i];
    if (!view.Shows(item.layer)) continue;
    const Sphere sphere = WorldSphere(*item.world, *item.shape);
    // Also drops what lies wholly beyond the end of the fog: a centre 120 away with radius 10 is
    // at least 110 away, past a fog end of 100. Items on hidden layers were skipped above and do
    // not count as culled.
    if (!view.frustum.Intersects(sphere.centre, sphere.radius) ||
        glm::distance(sphere.centre, view.position) - sphere.radius > view.fog.end) {
      ++stats.culled;
      continue;
    }
    Keep(i);
  }
  FillInstances();
  // Figures are added, not set, so several views can sum into one FrameStats.
  stats.instances += static_cast<int>(m_instances.size());
  for (const MeshBatch& b : m_batches)
    stats.triangles += static_cast<int>(b.count * (b.geometry->Triangles().size() / 3));
}

// Layers come from the camera but the frustum from the shadow view, so an object outside the
// picture can still throw its shadow into it. Blended items throw none.
void SceneCollector::PrepareShadows(const ShadowView& view, const CameraView& camera) {
  BeginPass();
  for (uint32_t i = 0; i < m_items.size(); ++i) {
    const Item& item = m_items[i];
    if (!item.castShadows || item.color.a < 1 || !camera.Shows(item.layer)) continue;
    const Sphere sphere = WorldSphere(*item.world, *item.shape);
    if (sphere.radius < kMinCasterRadius || !view.frustum.Intersects(sphere.centre, sphere.radius)) continue;
    Keep(i);
  }
  FillInstances();
}

// Trails go in first and bursts after them, in one vertex list; m_trailVertices marks the border
// between the two. The mesh batches are not touched.
void SceneCollector::PrepareEffects(const CameraView& view, FrameStats& stats) {
  m_effects.clear();
  for (const TrailRenderer* trail : m_trails)
    if (view.Shows(trail->GetGameObject().Layer())) AddTrail(*trail, view);
  m_trailVertices = m_effects.size();
  for (const ParticleBurst* burst : m_bursts)
    if (view.Shows(burst->GetGameObject().Layer())) AddBurst(*burst, view);
  stats.particles += static_cast<int>(ParticleVertexCount() / 6);
}

void SceneCollector::AddTrail(const TrailRenderer& trail, const CameraView& view) {
  const size_t n = trail.PointCount();
  if (n < 2 || trail.width <= 0) return;
  const float half = trail.width * 0.5f;
  // The floor keeps the age fraction below from dividing by zero.
  const float life = std::max(trail.time, 1e-4f);
  const Color& c = trail.color;
  // The ribbon's edges at point i: across the line's direction and the way to the camera,
  // so that it shows its face.
  const auto edges = [&](size_t i, Vector3& left, Vector3& right, float& alpha) {
    const TrailPoint p = trail.PointAt(i);
    // The direction runs from the previous point to the next, and the ends use themselves for the
    // missing neighbour: of 4 points, point 2 looks from 1 to 3 and point 0 from 0 to 1.
    const Vector3 dir = trail.PointAt(std::min(i + 1, n - 1)).position - trail.PointAt(i > 0 ? i - 1 : 0).position;
    Vector3 side = glm::cross(dir, view.position - p.position);
    const float len = glm::length(side);
    // The cross product vanishes when neighbouring points coincide or the line runs straight at
    // the camera; the camera's right then stands in, which avoids dividing by zero.
    side = len > 1e-6f ? side / len : view.right;
    left = p.position - side * half;
    right = p.position + side * half;
    alpha = c.a * Math::Clamp01(1 - p.age / life);
  };
  Vector3 l0, r0, l1, r1;
  float a0 = 0, a1 = 0;
  edges(0, l0, r0, a0);
  for (size_t i = 1; i < n; ++i) {
    edges(i, l1, r1, a1);
    // u runs from 0 to 1 by point number, not by distance: 5 points give steps of 0.25.
    const float u0 = static_cast<float>(i - 1) / static_cast<float>(n - 1);
    const float u1 = static_cast<float>(i) / static_cast<float>(n - 1);
    const EffectVertex vl0{l0.x, l0.y, l0.z, c.r, c.g, c.b, a0, u0, 0};
    const EffectVertex vr0{r0.x, r0.y, r0.z, c.r, c.g, c.b, a0, u0, 1};
    const EffectVertex vl1{l1.x, l1.y, l1.z, c.r, c.g, c.b, a1, u1, 0};
    const EffectVertex vr1{r1.x, r1.y, r1.z, c.r, c.g, c.b, a1, u1, 1};
    m_effects.insert(m_effects.end(), {vl0, vr0, vr1, vl0, vr1, vl1});
    // The far edge becomes the near edge of the next piece, so pieces join without a gap and each
    // edge is computed once.
    l0 = l1;
    r0 = r1;
    a0 = a1;
  }
}

// Adds one quad of six vertices per particle, facing the camera. A burst that is empty, has no
// size or has faded out adds nothing.
void SceneCollector::AddBurst(const ParticleBurst& burst, const CameraView& view) {
  burst.Positions(m_points);
  if (m_points.empty() || burst.size <= 0) return;
  const Color& c = burst.color;
  const float alpha = c.a * burst.Fade();
  if (alpha <= 0) return;
  const float half = burst.size * kParticleGlow * 0.5f;
  // Points fly straight out from the burst's origin; drawn longer along that way, they read
  // as rays, flames and speed lines rather than as dots.
  const float stretch = 1 + std::min(std::max(burst.speed, 0.0f) * kParticleStretch, kParticleMaxStretch);
  const Vector3 origin = burst.GetTransform().Position();
  for (const Vector3& p : m_points) {
    Vector3 out = p - origin;
    // Takes away the part that points along the view, so the quad is stretched only in the plane
    // that faces the camera.
    out -= view.forward * glm::dot(out, view.forward);
    const float len = glm::length(out);
    Vector3 along = view.up, across = view.right;
    float elongation = 1;
    // A particle still at the origin, or flying straight along the view, has no direction on
    // screen; it stays square and uses the camera's axes.
    if (len > 1e-5f) {
      along = out / len;
      across = glm::cross(view.forward, along);
      elongation = stretch;
    }
    const Vector3 da = along * (half * elongation), dc = across * half;
    const Vector3 q0 = p - da - dc, q1 = p - da + dc, q2 = p + da + dc, q3 = p + da - dc;
    const EffectVertex v0{q0.x, q0.y, q0.z, c.r, c.g, c.b, alpha, 0, 0};
    const EffectVertex v1{q1.x, q1.y, q1.z, c.r, c.g, c.b, alpha, 1, 0};
    const EffectVertex v2{q2.x, q2.y, q2.z, c.r, c.g, c.b, alpha, 1, 1};
    const EffectVertex v3{q3.x, q3.y, q3.z, c.r, c.g, c.b, alpha, 0, 1};
    m_effects.insert(m_effects.end(), {v0, v1, v2, v0, v2, v3});
  }
}

}  // namespace rt::window
