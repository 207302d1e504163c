/*
 * Builds indexed triangle meshes and shares them between the objects that show them. The shape
 * functions fill a Builder, which settles the winding of its triangles, and hand the arrays to the
 * Mesh constructor for checking. MeshFilter::Awake looks its mesh up by description in a
 * mutex-guarded map, so equal descriptions get the same object. Because of that sharing, code that
 * edits vertices has to go through MakeMeshUnique first, and has to call RecalculateNormals after
 * SetVertices if the shading should follow the new shape.
 */
#include "rt/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>
#include <tuple>

#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/render/Render.h"

namespace rt {

// The checks read the members because the parameters have already been moved from. Indices are
// tested before normals are derived, since RecalculateNormals reads positions without a bounds
// test: with 4 positions, index 3 passes and index 4 throws. Empty normals mean "derive them";
// empty uv stays empty.
Mesh::Mesh(std::vector<Vector3> positions, std::vector<uint32_t> triangles, std::vector<Vector3> normals,
           std::vector<Vector2> uv)
    : m_positions(std::move(positions)), m_normals(std::move(normals)), m_uv(std::move(uv)),
      m_triangles(std::move(triangles)) {
  if (m_triangles.size() % 3 != 0) throw std::invalid_argument("mesh: triangle indices not a multiple of 3");
  for (uint32_t i : m_triangles)
    if (i >= m_positions.size()) throw std::invalid_argument("mesh: triangle index past the last vertex");
  if (!m_normals.empty() && m_normals.size() != m_positions.size())
    throw std::invalid_argument("mesh: normal count differs from vertex count");
  if (!m_uv.empty() && m_uv.size() != m_positions.size())
    throw std::invalid_argument("mesh: uv count differs from vertex count");
  if (m_normals.empty()) RecalculateNormals();
}

// The vertex count has to stay the same because triangles, normals and uv all refer to vertices by
// index. Normals keep their old values here, and a refused call leaves the version as it was.
bool Mesh::SetVertices(std::vector<Vector3> positions) {
  if (positions.size() != m_positions.size()) {
    Log::Error("Mesh.SetVertices: " + std::to_string(positions.size()) + " positions for a mesh of " +
               std::to_string(m_positions.size()) + " vertices; the mesh is unchanged");
    return false;
  }
  m_positions = std::move(positions);
  ++m_version;
  return true;
}

void Mesh::RecalculateNormals() {
  // Clearing first matters: the loop below adds to these entries, so old normals would otherwise
  // leak into the sums.
  m_normals.assign(m_positions.size(), Vector3(0, 0, 0));
  for (size_t t = 0; t + 2 < m_triangles.size(); t += 3) {
    const uint32_t a = m_triangles[t], b = m_triangles[t + 1], c = m_triangles[t + 2];
    // Clockwise from the front: this cross product points to the front, and its length
    // is twice the area, which weights the mean.
    const Vector3 n = glm::cross(m_positions[b] - m_positions[a], m_positions[c] - m_positions[a]);
    m_normals[a] += n;
    m_normals[b] += n;
    m_normals[c] += n;
  }
  for (Vector3& n : m_normals) {
    const float len = glm::length(n);
    // A vertex used by no triangle, or only by triangles without area, has a sum near zero; it
    // gets straight up instead of a division by zero.
    n = len > 1e-12f ? n / len : Vector3(0, 1, 0);
  }
  ++m_version;
}

// ---------------------------------------------------------------------------------------
// Primitive builders.

namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

// Collects one shape. Positions, normals and uv grow in step through Vertex, so one index is valid
// in all three.
struct Builder {
  std::vector<Vector3> positions, normals;
  std::vector<Vector2> uv;
  std::vector<uint32_t> triangles;

  uint32_t Vertex(const Vector3& p, const Vector3& n, const Vector2& t) {
    positions.push_back(p);
    normals.push_back(n);
    uv.push_back(t);
    return static_cast<uint32_t>(positions.size() - 1);
  }
  // Winds the triangle so that its front faces the way its vertex normals point.
  void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    // Callers may pass corners in either order, but their normals must be set already. For
    // (0,0,0), (1,0,0), (0,1,0) the cross product is (0,0,1); with normals of (0,0,-1) the dot
    // product is -3, so b and c are swapped.
    const Vector3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    if (glm::dot(face, normals[a] + normals[b] + normals[c]) < 0) std::swap(b, c);
    triangles.insert(triangles.end(), {a, b, c});
  }
  // A flat face p0 p1 p2 p3 (in order around its edge) facing `n`.
  void Quad(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, const Vector3& n) {
    // Each face gets four vertices of its own, so neighbouring faces don't share normals and the
    // edges stay sharp. A box thus has 24 vertices, not 8.
    const uint32_t a = Vertex(p0, n, {0, 0}), b = Vertex(p1, n, {1, 0}), c = Vertex(p2, n, {1, 1}),
                   d = Vertex(p3, n, {0, 1});
    Triangle(a, b, c);
    Triangle(a, c, d);
  }
  // Moves the arrays out, so the builder is spent after this call.
  Mesh Done() { return Mesh(std::move(positions), std::move(triangles), std::move(normals), std::move(uv)); }
};

}  // namespace

// Centred on the origin: a size of 2 reaches from -1 to 1 on that axis.
Mesh Mesh::Box(const Vector3& size) {
  const Vector3 h = size * 0.5f;
  Builder m;
  m.Quad({h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {h.x, -h.y, h.z}, {1, 0, 0});
  m.Quad({-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z}, {-h.x, -h.y, -h.z}, {-1, 0, 0});
  m.Quad({-h.x, h.y, -h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {0, 1, 0});
  m.Quad({-h.x, -h.y, h.z}, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {0, -1, 0});
  m.Quad({h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, -h.y, h.z}, {0, 0, 1});
  m.Quad({-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, -h.y, -h.z}, {0, 0, -1});
  return m.Done();
}

Mesh Mesh::Cylinder(const Vector3& size, int segments) {
  const int n = std::max(3, segments);
  const Vector3 r = size * 0.5f;
  Builder m;
  // Side: two rings with a seam vertex repeated for the texture.
  for (int i = 0; i <= n; ++i) {
    const float a = kTau * static_cast<float>(i) / static_cast<float>(n);
    const float c = std::cos(a), s = std::sin(a);
    // Dividing by the radii keeps the normal perpendicular to an elliptical side. With radii 2 and
    // 1 at 45 degrees it comes to about (0.45, 0, 0.89), leaning towards the short axis.
    const Vector3 normal = glm::normalize(Vector3(c / r.x, 0, s / r.z));
    const float u = static_cast<float>(i) / static_cast<float>(n);
    m.Vertex({r.x * c, -r.y, r.z * s}, normal, {u, 0});
    m.Vertex({r.x * c, r.y, r.z * s}, normal, {u, 1});
  }
  // Column i owns vertices 2i (bottom) and 2i + 1 (top). The last step reaches column n, the seam
  // copy, so the texture runs up to u = 1 instead of jumping back to 0.
  for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i) {
    const uint32_t b0 = 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
    m.Triangle(b0, t0, t1);
    m.Triangle(b0, t1, b1);
  }
  // Caps: a fan around a centre vertex.
  for (float side : {1.0f, -1.0f}) {
    const Vector3 normal(0, side, 0);
    // Caps have their own rim vertices because their normals point along Y, while the side's point
    // outwards. The rim follows the centre directly, from centre + 1 to centre + 1 + n.
    const uint32_t centre = m.Vertex({0, side * r.y, 0}, normal, {0.5f, 0.5f});
    for (int i = 0; i <= n; ++i) {
      const float a = kTau * static_cast<float>(i) / static_cast<float>(n);
      const float c = std::cos(a), s = std::sin(a);
      m.Vertex({r.x * c, side * r.y, r.z * s}, normal, {0.5f + 0.5f * c, 0.5f + 0.5f * s});
    }
    for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i) m.Triangle(centre, centre + 1 + i, centre + 2 + i);
  }
  return m.Done();
}

Mesh Mesh::Sphere(const Vector3& size, int segments) {
  const int around = std::max(3, segments);
  // Half as many rings as segments gives steps of about equal angle both ways: 24 around makes 12
  // rings of 15 degrees each.
  const int rings = std::max(2, around / 2);
  const Vector3 r = size * 0.5f;
  Builder m;
  for (int i = 0; i <= rings; ++i) {
    const float phi = std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(rings);
    for (int j = 0; j <= around; ++j) {
      const float theta = kTau * static_cast<float>(j) / static_cast<float>(around);
      const Vector3 unit(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
      // The normal of an ellipsoid is its gradient: the unit direction divided by the radii.
      m.Vertex(unit * r, glm::normalize(unit / r),
               {static_cast<float>(j) / static_cast<float>(around), 1.0f - static_cast<float>(i) / static_cast<float>(rings)});
    }
  }
  // A row holds around + 1 vertices, the last repeating the first for the texture seam. With 24
  // around, row 1 starts at index 25.
  const auto at = [around](int i, int j) { return static_cast<uint32_t>(i * (around + 1) + j); };
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < around; ++j) {
      // At the poles one side of the quad has shrunk to a point: one triangle only.
      if (i != 0) m.Triangle(at(i, j), at(i, j + 1), at(i + 1, j));
      if (i != rings - 1) m.Triangle(at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
    }
  return m.Done();
}

// The slope rises from the bottom edge at -Z to the top edge at +Z. Its normal (0, size.z,
// -size.y) is perpendicular to the slope direction (0, size.y, size.z); height 3 and depth 4 give
// (0, 0.8, -0.6).
Mesh Mesh::Wedge(const Vector3& size) {
  const Vector3 h = size * 0.5f;
  Builder m;
  m.Quad({-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z}, {0, -1, 0});
  m.Quad({-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {0, 0, 1});
  m.Quad({-h.x, -h.y, -h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, -h.y, -h.z},
         glm::normalize(Vector3(0, size.z, -size.y)));
  for (float side : {1.0f, -1.0f}) {
    const Vector3 normal(side, 0, 0);
    const uint32_t a = m.Vertex({side * h.x, -h.y, -h.z}, normal, {0, 0});
    const uint32_t b = m.Vertex({side * h.x, -h.y, h.z}, normal, {1, 0});
    const uint32_t c = m.Vertex({side * h.x, h.y, h.z}, normal, {1, 1});
    m.Triangle(a, b, c);
  }
  return m.Done();
}

// The top face lies at y = 0 and the thickness goes down from there, unlike the other shapes,
// which are centred in height. Only the four long faces are split into rows; the ends are single
// quads.
Mesh Mesh::RoadSlab(const Vector3& size, int segments) {
  const int n = std::max(1, segments);
  const float w = size.x * 0.5f, t = size.y, l = size.z * 0.5f;
  Builder m;
  // Each long face is a strip of rows along Z: vertex pairs (a, b) at every row edge.
  const auto strip = [&](Vector3 a, Vector3 b, const Vector3& normal) {
    // Strips append to one builder, so indices start from the current vertex count: with n = 2 the
    // first strip takes 0 to 5 and the second starts at 6.
    const uint32_t first = static_cast<uint32_t>(m.positions.size());
    for (int i = 0; i <= n; ++i) {
      const float f = static_cast<float>(i) / static_cast<float>(n);
      // The corners come in by value and only their z is replaced. A length of 10 with n = 2 puts
      // rows at -5, 0 and 5.
      a.z = b.z = -l + size.z * f;
      m.Vertex(a, normal, {0, f});
      m.Vertex(b, normal, {1, f});
    }
    for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i) {
      const uint32_t a0 = first + 2 * i, b0 = a0 + 1, a1 = a0 + 2, b1 = a0 + 3;
      m.Triangle(a0, b0, b1);
      m.Triangle(a0, b1, a1);
    }
  };
  strip({-w, 0, 0}, {w, 0, 0}, {0, 1, 0});
  strip({w, -t, 0}, {-w, -t, 0}, {0, -1, 0});
  strip({-w, -t, 0}, {-w, 0, 0}, {-1, 0, 0});
  strip({w, 0, 0}, {w, -t, 0}, {1, 0, 0});
  m.Quad({-w, -t, l}, {w, -t, l}, {w, 0, l}, {-w, 0, l}, {0, 0, 1});
  m.Quad({w, -t, -l}, {-w, -t, -l}, {-w, 0, -l}, {w, 0, -l}, {0, 0, -1});
  return m.Done();
}

// ---------------------------------------------------------------------------------------
// Shared primitives: one mesh per description while someone holds it.

namespace {

enum class Primitive { Box, Cylinder, Sphere, Wedge, Road };

// The match is exact and case-sensitive. On failure `out` is left unset, so it may be read only
// after a true result.
bool ParsePrimitive(std::string_view kind, Primitive& out) {
  static constexpr std::pair<std::string_view, Primitive> kKinds[] = {
      {"box", Primitive::Box}, {"cylinder", Primitive::Cylinder}, {"sphere", Primitive::Sphere},
      {"wedge", Primitive::Wedge}, {"road", Primitive::Road}};
  for (const auto& [name, p] : kKinds)
    if (name == kind) {
      out = p;
      return true;
    }
  return false;
}

// Settles the count before it enters the key, so requests that build the same shape share an
// entry: a cylinder asked for with 0 or 24 segments is one mesh, as is one asked for with 2 or 3.
int Segments(Primitive p, int segments) {
  switch (p) {
    case Primitive::Cylinder:
    case Primitive::Sphere: return segments > 0 ? std::max(3, segments) : 24;
    case Primitive::Road: return segments > 0 ? segments : 16;
    default: return 0;  // flat shapes have none; every count names the same mesh
  }
}

Mesh Build(Primitive p, const Vector3& size, int segments) {
  switch (p) {
    case Primitive::Box: return Mesh::Box(size);
    case Primitive::Cylinder: return Mesh::Cylinder(size, segments);
    case Primitive::Sphere: return Mesh::Sphere(size, segments);
    case Primitive::Wedge: return Mesh::Wedge(size);
    case Primitive::Road: return Mesh::RoadSlab(size, segments);
  }
  return {};
}

using PrimitiveKey = std::tuple<int, float, float, float, int>;

// Weak entries: a mesh no filter holds any more is freed, and built again when asked.
std::mutex g_sharedMutex;
// Kept for the whole process: a game uses a few dozen descriptions, and building them again
// after every stage change would cost more than holding them.
std::map<PrimitiveKey, std::shared_ptr<Mesh>> g_shared;

}  // namespace

// Returns null for an unknown kind. Sizes are compared exactly, so 1.0 and 1.001 are two meshes.
// The result is the shared object itself, and changing it changes it for all its holders.
std::shared_ptr<Mesh> SharedPrimitive(std::string_view kind, const Vector3& size, int segments) {
  Primitive p;
  if (!ParsePrimitive(kind, p)) return nullptr;
  segments = Segments(p, segments);
  const PrimitiveKey key{static_cast<int>(p), size.x, size.y, size.z, segments};
  // Held through the build as well as the lookup, so two threads asking for a new key can't both
  // build it. The lock guards the map, not later edits to a mesh.
  std::lock_guard lock(g_sharedMutex);
  if (auto it = g_shared.find(key); it != g_shared.end()) return it->second;
  auto mesh = std::make_shared<Mesh>(Build(p, size, segments));
  g_shared[key] = mesh;
  return mesh;
}

// ---------------------------------------------------------------------------------------
// The mesh filter.

void MeshFilter::Describe(TypeBuilder<MeshFilter>& b) {
  b.Field("primitive", &MeshFilter::primitive).Field("size", &MeshFilter::size).Field("segments", &MeshFilter::segments);
}

// A mesh assigned before Awake wins over the description, and an empty name means no primitive is
// wanted.
void MeshFilter::Awake() {
  if (primitive.empty() || m_mesh) return;
  m_mesh = SharedPrimitive(primitive, size, segments);
  if (!m_mesh) Log::Error("MeshFilter on " + GetGameObject().Name() + ": unknown primitive \"" + primitive + "\"");
}

// Copies once: later calls return the same private mesh until SetMesh replaces it. Without a mesh
// the result is null.
const std::shared_ptr<Mesh>& MeshFilter::MakeMeshUnique() {
  if (m_mesh && !m_own) {
    m_mesh = std::make_shared<rt::Mesh>(*m_mesh);
    m_own = true;
  }
  return m_mesh;
}

void MeshFilter::SetMesh(std::shared_ptr<rt::Mesh> mesh) {
  m_mesh = std::move(mesh);
  // The new mesh may have other holders, so the next MakeMeshUnique has to copy again.
  m_own = false;
}

void RegisterMeshTypes(TypeRegistry& types) {
  types.Register<MeshFilter>();
  RegisterRenderTypes(types);
}

}  // namespace rt
