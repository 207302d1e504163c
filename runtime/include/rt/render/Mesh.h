#pragma once
// Triangle meshes, the primitive shapes templates declare, and the mesh filter that puts
// a mesh on an object. Filters built from one description share one mesh until one of
// them takes its own copy. Details in docs/meshes.md.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rt/core/Component.h"
#include "rt/core/ComponentType.h"
#include "rt/math/Math.h"

namespace rt {

/// Vertex positions, normals and texture coordinates with a triangle list. Triangles are
/// clockwise seen from their front (the side the normal points to).
class Mesh {
 public:
  Mesh() = default;
  /// A mesh of these vertices and triangles (three indices each). Empty normals are
  /// computed; empty uv stay empty. Throws std::invalid_argument when the counts or an
  /// index do not fit.
  Mesh(std::vector<Vector3> positions, std::vector<uint32_t> triangles, std::vector<Vector3> normals = {},
       std::vector<Vector2> uv = {});

  /// Number of vertices.
  size_t VertexCount() const { return m_positions.size(); }
  /// The local vertex positions, without a copy.
  const std::vector<Vector3>& Positions() const { return m_positions; }
  /// A copy of the local vertex positions.
  std::vector<Vector3> Vertices() const { return m_positions; }
  /// Replaces the positions; drawn from the next draw. A different count is refused
  /// (logged, false) and the mesh stays as it was. Normals are left as they are.
  bool SetVertices(std::vector<Vector3> positions);
  /// One unit normal per vertex.
  const std::vector<Vector3>& Normals() const { return m_normals; }
  /// Texture coordinates per vertex, or none.
  const std::vector<Vector2>& Uv() const { return m_uv; }
  /// Three vertex indices per triangle.
  const std::vector<uint32_t>& Triangles() const { return m_triangles; }
  /// Normals from the present positions: each vertex gets the area-weighted mean of its
  /// triangles' normals; a vertex on no triangle (or only degenerate ones) gets +Y.
  void RecalculateNormals();
  /// Bumped by every change of positions or normals, so a drawer knows to upload again.
  uint64_t Version() const { return m_version; }

  /// Box of that size, centred on the origin; flat faces.
  static Mesh Box(const Vector3& size);
  /// Cylinder along Y filling a box of that size, centred; smooth side, flat caps;
  /// `segments` (at least 3) around.
  static Mesh Cylinder(const Vector3& size, int segments);
  /// Sphere (an ellipsoid for an uneven size) filling a box of that size, centred;
  /// `segments` (at least 3) around and half as many (at least 2) from pole to pole.
  static Mesh Sphere(const Vector3& size, int segments);
  /// Ramp filling a box of that size, centred: low edge at −Z on the bottom, high edge at
  /// +Z on the top; flat faces.
  static Mesh Wedge(const Vector3& size);
  /// Road slab: width x, thickness y, length z; top face at y = 0, centred in x and z;
  /// `segments` (at least 1) rows along the length so that it can be bent.
  static Mesh RoadSlab(const Vector3& size, int segments);

 private:
  std::vector<Vector3> m_positions;
  std::vector<Vector3> m_normals;
  std::vector<Vector2> m_uv;
  std::vector<uint32_t> m_triangles;
  uint64_t m_version = 1;
};

/// The shared mesh of a primitive description ("box", "cylinder", "sphere", "wedge",
/// "road"); the same description gives the same mesh for the rest of the process. None for
/// an unknown kind. `segments` <= 0 takes the kind's default.
std::shared_ptr<Mesh> SharedPrimitive(std::string_view kind, const Vector3& size, int segments);

/// Puts a mesh on its object: the shared mesh of its primitive description, or its own.
class MeshFilter : public Component {
  RT_COMPONENT(MeshFilter)

 public:
  static void Describe(TypeBuilder<MeshFilter>& b);

  /// Takes the shared mesh of the configured primitive (an unknown one is logged).
  void Awake() override;

  /// The mesh in use, shared with every filter of the same description unless this one
  /// has its own; no copy is made. None when there is no mesh.
  const std::shared_ptr<rt::Mesh>& Mesh() const { return m_mesh; }
  /// Gives this filter its own copy of its mesh (once; later calls return the same copy),
  /// so changes to it touch no other object. None when there is no mesh.
  const std::shared_ptr<rt::Mesh>& MakeMeshUnique();
  /// True once the filter works on a copy of its own.
  bool HasOwnMesh() const { return m_own; }
  /// Uses that mesh from now on (counted as shared; may be none).
  void SetMesh(std::shared_ptr<rt::Mesh> mesh);

  /// Primitive kind: "box", "cylinder", "sphere", "wedge", "road"; empty for none.
  std::string primitive;
  /// Size of the primitive's bounding box (road: width, thickness, length).
  Vector3 size{1, 1, 1};
  /// Subdivisions of round shapes and road rows; 0 takes the kind's default.
  int segments = 0;

 private:
  std::shared_ptr<rt::Mesh> m_mesh;
  bool m_own = false;
};

/// Adds this facility's component types to the registry (meshes and renderers).
void RegisterMeshTypes(TypeRegistry& types);

}  // namespace rt
