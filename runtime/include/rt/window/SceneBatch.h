#pragma once
// The GL-free half of the 3D view. Once a frame, Collect finds what the scene draws: the
// cameras, the mesh renderers, the trails and the playing bursts on active objects. Then,
// per camera, PrepareMeshes culls the mesh instances against that view and groups the rest
// into batches that share geometry, texture and blend mode (one instanced draw call each),
// and PrepareEffects builds the trails' ribbons and the bursts' quads facing the camera.
//
// Primitive meshes of any size share one geometry: a box of 0.2 × 0.2 × 4 is the unit box
// scaled, and is drawn as such (the scale goes into the instance's matrix), so the road's
// dozens of differently sized boxes, spheres and cylinders cost a draw call per kind.
// Nothing here allocates in the steady state.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "rt/math/Math.h"
#include "rt/window/FrameStats.h"
#include "rt/window/SceneView.h"

namespace rt {
class Camera;
class Environment;
class GameObject;
class Mesh;
class MeshFilter;
class ParticleBurst;
class Renderer;
class Scene;
class TrailRenderer;
}  // namespace rt

namespace rt::window {

/// One mesh instance as the GPU takes it: the top three rows of its world matrix (the
/// geometry's own scale included), its colour and its renderer's shine.
struct InstanceData {
  float rows[12];
  float color[4];
  float shine;
};

/// A vertex of the effects: world position, colour, and where in its quad or ribbon it
/// lies (0..1 each way; the fragment shader softens the edges with it).
struct EffectVertex {
  float x, y, z;
  float r, g, b, a;
  float u, v;
};

/// Instances that one instanced draw call takes: they share geometry, texture, blend mode,
/// winding and whether they shine.
struct MeshBatch {
  /// What the instances draw: the unit primitive they scale, or the mesh itself.
  std::shared_ptr<const Mesh> geometry;
  /// Index into SceneCollector::TexturePaths(); 0 is none.
  uint32_t texture = 0;
  /// Alpha below 1: drawn after the opaque batches, blended, without depth writes.
  bool blended = false;
  /// The world matrix mirrors (negative determinant): the triangles' winding flips.
  bool mirrored = false;
  /// Some shine: drawn by the program with the sun's highlight (the others skip its cost).
  bool shiny = false;
  /// The range in SceneCollector::Instances().
  uint32_t first = 0;
  uint32_t count = 0;
};

/// How a mesh is drawn: the geometry it stands for and its bounds.
struct MeshShape {
  std::weak_ptr<const Mesh> mesh;  // the analysed mesh (its control block tells a new mesh at the same address)
  uint64_t version = 0;            // Mesh::Version() when analysed
  /// The unit primitive this mesh is a scaled copy of; none when the mesh is drawn as
  /// itself (not held here, so that a dropped mesh can go).
  std::shared_ptr<const Mesh> geometry;
  /// Scale from the geometry to the mesh (1 when the geometry is the mesh).
  Vector3 scale{1, 1, 1};
  /// Bounding sphere of the mesh in its own units.
  Vector3 centre{0, 0, 0};
  float radius = 0;
  uint64_t lastUsed = 0;  // frame
};

/// The shape of `mesh`, a mesh put on a filter that describes it as `primitive` of
/// `size` and `segments`: the unit primitive scaled when the mesh is exactly that, the
/// mesh itself otherwise (a bent copy, a mesh set by code).
MeshShape AnalyseMesh(const std::shared_ptr<const Mesh>& mesh, const std::string& primitive, const Vector3& size,
                      int segments);

class SceneCollector {
 public:
  SceneCollector();
  ~SceneCollector();
  SceneCollector(const SceneCollector&) = delete;
  SceneCollector& operator=(const SceneCollector&) = delete;

  /// Finds what `scene` draws now. Call once a frame, before the per-camera calls; the
  /// results stay valid until the scene changes.
  void Collect(Scene& scene);

  /// The cameras enabled on active objects, in increasing depth (scene order among equals).
  const std::vector<Camera*>& Cameras() const { return m_cameras; }
  /// The world's look: of the Environments enabled on active objects, the one of highest
  /// priority (the later in scene order among equals); null when there is none.
  const rt::Environment* Environment() const { return m_environment; }
  /// Mesh instances found (drawable, whatever the camera).
  size_t ItemCount() const { return m_items.size(); }

  /// Culls and batches the mesh instances for one view: the layers it shows, inside its
  /// frustum, nearer than the end of its fog. Opaque batches come first. Adds instances,
  /// culled and triangles to `stats` (draw calls are the drawer's).
  void PrepareMeshes(const CameraView& view, FrameStats& stats);
  /// The same for the sun's shadow map of a camera's view: the opaque instances on the
  /// layers `camera` shows whose renderer casts shadows, not tiny, inside the shadow box,
  /// batched as above into Instances() and Batches(), which it replaces. Adds nothing to
  /// the stats.
  void PrepareShadows(const ShadowView& view, const CameraView& camera);
  const std::vector<InstanceData>& Instances() const { return m_instances; }
  const std::vector<MeshBatch>& Batches() const { return m_batches; }

  /// The trails' ribbons and the bursts' quads on the layers the view shows, facing its
  /// camera: TrailVertexCount() vertices of ribbon triangles first, then the particles'.
  /// Adds the particles to `stats`.
  void PrepareEffects(const CameraView& view, FrameStats& stats);
  const std::vector<EffectVertex>& EffectVertices() const { return m_effects; }
  size_t TrailVertexCount() const { return m_trailVertices; }
  size_t ParticleVertexCount() const { return m_effects.size() - m_trailVertices; }

  /// Texture resource paths by index; index 0 is "" (none). Indexes never change.
  const std::vector<std::string>& TexturePaths() const { return m_texturePaths; }

  /// Shapes analysed so far (each mesh once, again after a change).
  size_t ShapeCount() const { return m_shapes.size(); }

 private:
  struct Item {
    const Matrix4* world;
    const std::shared_ptr<rt::Mesh>* mesh;  // the filter's, alive for the frame
    MeshShape* shape;
    Color color;
    uint32_t texture;
    int layer;
    float shine;
    bool castShadows;
  };
  struct Slot {
    const Mesh* geometry = nullptr;
    uint32_t key = 0;  // texture << 3 | shiny << 2 | blended << 1 | mirrored
    uint32_t batch = 0;
    uint32_t stamp = 0;
  };

  void Visit(GameObject& obj);
  void AddMesh(const Renderer& renderer, const MeshFilter& filter);
  MeshShape* ShapeOf(const std::shared_ptr<rt::Mesh>& mesh, const MeshFilter& filter);
  uint32_t TextureIndex(const std::string& path);
  /// The batch of this pass that draws the item (same geometry, texture, blend and winding).
  uint32_t BatchOf(const Item& item);
  /// Starts a pass: the batches and the visible list emptied, the slot table cleared.
  void BeginPass();
  /// Keeps the item for this pass in its batch.
  void Keep(uint32_t index);
  /// Gives each batch its run of instances (opaque first) and fills them.
  void FillInstances();
  void AddTrail(const TrailRenderer& trail, const CameraView& view);
  void AddBurst(const ParticleBurst& burst, const CameraView& view);

  uint64_t m_frame = 0;
  std::vector<Camera*> m_cameras;
  const rt::Environment* m_environment = nullptr;
  std::vector<Item> m_items;
  std::vector<const TrailRenderer*> m_trails;
  std::vector<const ParticleBurst*> m_bursts;
  std::unordered_map<const Mesh*, MeshShape> m_shapes;
  std::vector<std::string> m_texturePaths;
  std::map<std::string, uint32_t, std::less<>> m_textureIndex;

  // Per camera.
  std::vector<uint32_t> m_visible;       // items that pass the view, in scene order
  std::vector<uint32_t> m_visibleBatch;  // and their batches
  std::vector<uint32_t> m_fill;  // next free instance of each batch
  std::vector<InstanceData> m_instances;
  std::vector<MeshBatch> m_batches;
  std::vector<Slot> m_slots;  // open-addressed (geometry, key) → batch, cleared by stamp
  uint32_t m_stamp = 0;
  std::vector<EffectVertex> m_effects;
  size_t m_trailVertices = 0;
  std::vector<Vector3> m_points;  // a burst's positions, reused
};

}  // namespace rt::window
