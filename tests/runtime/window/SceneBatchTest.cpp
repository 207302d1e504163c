// What the 3D view collects and batches, without GL: which renderers are drawn by which
// camera, which instances are culled, how pieces share one instanced draw, and the
// vertices of trails and bursts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "SceneTestScene.h"
#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/render/Mesh.h"
#include "rt/render/Particles.h"
#include "rt/render/Render.h"
#include "rt/render/Trail.h"
#include "rt/window/SceneBatch.h"

using rt::Vector3;
using rt::window::MeshBatch;
using rt::window::SceneCollector;
using scenetest::AddBox;
using scenetest::AddCamera;
using scenetest::AddPiece;

namespace {

constexpr float kDt = 1.0f / 60.0f;
const rt::Color kGrey{0.8f, 0.8f, 0.8f, 1};

class SceneBatchTest : public ::testing::Test {
 protected:
  // Collects and prepares for the scene's first camera.
  void Prepare() {
    m_stats.Reset();
    m_collector.Collect(m_runtime.GetScene());
    ASSERT_FALSE(m_collector.Cameras().empty());
    const rt::Camera& camera = *m_collector.Cameras().front();
    m_collector.PrepareMeshes(rt::window::CameraView::Of(camera, 0.5625f), m_stats);
  }
  // The batch that draws this geometry, or null.
  const MeshBatch* BatchOf(const std::shared_ptr<rt::Mesh>& geometry) const {
    for (const MeshBatch& b : m_collector.Batches())
      if (b.geometry == geometry) return &b;
    return nullptr;
  }

  rt::Runtime m_runtime;
  SceneCollector m_collector;
  rt::window::FrameStats m_stats;
};

TEST_F(SceneBatchTest, PrimitivesOfAnySizeShareTheirKindsGeometryAndCarryTheScale) {
  AddCamera(m_runtime, {0, 0, -10});
  for (int i = 0; i < 5; ++i) AddBox(m_runtime, {i - 2.0f, 0, 0}, {1, 1, 1}, kGrey);
  AddBox(m_runtime, {1, 2, 0}, {2, 3, 4}, kGrey);
  AddBox(m_runtime, {0, -2, 0}, {0.2f, 0.2f, 4}, kGrey);
  AddPiece(m_runtime, "sphere", {-1, 2, 0}, {0.3f, 0.3f, 0.3f}, kGrey);
  AddPiece(m_runtime, "sphere", {-2, 2, 0}, {1, 2, 1}, kGrey);
  Prepare();

  ASSERT_EQ(m_collector.Batches().size(), 2u);
  const MeshBatch* boxes = BatchOf(rt::SharedPrimitive("box", {1, 1, 1}, 0));
  const MeshBatch* spheres = BatchOf(rt::SharedPrimitive("sphere", {1, 1, 1}, 0));
  ASSERT_NE(boxes, nullptr);
  ASSERT_NE(spheres, nullptr);
  EXPECT_EQ(boxes->count, 7u);
  EXPECT_EQ(spheres->count, 2u);
  EXPECT_EQ(m_stats.instances, 9);
  EXPECT_EQ(m_stats.culled, 0);
  EXPECT_EQ(m_stats.triangles, 7 * 12 + 2 * static_cast<int>(spheres->geometry->Triangles().size() / 3));

  // The 2 × 3 × 4 box at (1, 2, 0): its instance is the unit box scaled, then placed.
  const auto& inst = m_collector.Instances();
  const auto it = std::find_if(inst.begin() + boxes->first, inst.begin() + boxes->first + boxes->count,
                               [](const rt::window::InstanceData& d) { return d.rows[0] == 2; });
  ASSERT_NE(it, inst.begin() + boxes->first + boxes->count);
  const float expected[12] = {2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 0};
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(it->rows[i], expected[i]) << i;
}

TEST_F(SceneBatchTest, OnlyWhatTheCameraCanSeeIsDrawnAndTranslucentComesLast) {
  rt::Camera& camera = AddCamera(m_runtime, {0, 0, -10});
  camera.cullingMask = ~rt::Layers::Mask("UI");
  AddBox(m_runtime, {0, 0, 0}, {1, 1, 1}, kGrey);
  AddBox(m_runtime, {1, 0, 0}, {1, 1, 1}, {1, 0, 0, 0.5f});                // translucent
  AddBox(m_runtime, {0, 0, -20}, {1, 1, 1}, kGrey);                         // behind: culled
  AddBox(m_runtime, {40, 0, 0}, {1, 1, 1}, kGrey);                          // beside: culled
  AddBox(m_runtime, {0, 0, 500}, {1, 1, 1}, kGrey);                         // lost in the fog: culled
  AddBox(m_runtime, {0, 1, 0}, {1, 1, 1}, kGrey).SetLayer(rt::Layers::NameToIndex("UI"));  // not shown
  AddBox(m_runtime, {0, 2, 0}, {1, 1, 1}, kGrey).SetActive(false);
  AddBox(m_runtime, {0, 3, 0}, {1, 1, 1}, kGrey).GetComponent<rt::MeshRenderer>()->SetEnabled(false);
  AddBox(m_runtime, {0, 4, 0}, {1, 1, 1}, {1, 1, 1, 0});                   // invisible
  // A skinned renderer draws its object's filter mesh; without a filter, nothing.
  m_runtime.GetScene().CreateObject("body").AddComponent<rt::SkinnedMeshRenderer>();
  rt::GameObject& skinned = m_runtime.GetScene().CreateObject("skinned");
  rt::MeshFilter& filter = skinned.AddComponent<rt::MeshFilter>();
  filter.SetMesh(rt::SharedPrimitive("wedge", {1, 1, 1}, 0));
  skinned.AddComponent<rt::SkinnedMeshRenderer>();
  Prepare();

  EXPECT_EQ(m_stats.instances, 3);
  EXPECT_EQ(m_stats.culled, 3);
  const auto& batches = m_collector.Batches();
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_FALSE(batches[0].blended);
  EXPECT_FALSE(batches[1].blended);
  EXPECT_TRUE(batches[2].blended);
  EXPECT_EQ(batches[2].count, 1u);
  EXPECT_FLOAT_EQ(m_collector.Instances()[batches[2].first].color[3], 0.5f);
  EXPECT_NE(BatchOf(rt::SharedPrimitive("wedge", {1, 1, 1}, 0)), nullptr);

  // A mirrored piece winds the other way: a batch of its own.
  AddBox(m_runtime, {-1, 0, 0}, {1, 1, 1}, kGrey).GetTransform().SetLocalScale({-1, 1, 1});
  Prepare();
  ASSERT_EQ(m_collector.Batches().size(), 4u);
  EXPECT_EQ(std::count_if(batches.begin(), batches.end(), [](const MeshBatch& b) { return b.mirrored; }), 1);

  // The same scene through a camera that shows only the "UI" layer: just that box.
  camera.cullingMask = rt::Layers::Mask("UI");
  Prepare();
  EXPECT_EQ(m_stats.instances, 1);
}

TEST_F(SceneBatchTest, ABentCopyDrawsItsOwnShapeFromTheFrameItChanges) {
  AddCamera(m_runtime, {0, 0, -10});
  rt::GameObject& piece = AddPiece(m_runtime, "road", {0, 0, 0}, {4, 0.5f, 4}, kGrey);
  rt::MeshFilter& filter = *piece.GetComponent<rt::MeshFilter>();
  const std::shared_ptr<rt::Mesh>& own = filter.MakeMeshUnique();
  Prepare();
  // An unbent copy is still the unit slab scaled.
  ASSERT_EQ(m_collector.Batches().size(), 1u);
  EXPECT_NE(m_collector.Batches()[0].geometry, own);

  std::vector<Vector3> bent = own->Vertices();
  for (Vector3& v : bent)
    if (v.z < 0) v.y -= 1;
  own->SetVertices(bent);
  Prepare();
  ASSERT_EQ(m_collector.Batches().size(), 1u);
  EXPECT_EQ(m_collector.Batches()[0].geometry, own);
  const float* rows = m_collector.Instances()[0].rows;
  EXPECT_FLOAT_EQ(rows[0], 1);  // no scale on its own geometry
}

TEST(SceneShape, APrimitiveIsItsUnitShapeScaledAndAnythingElseIsItself) {
  struct Case {
    const char* kind;
    Vector3 size;
    int segments;
  } cases[] = {{"box", {0.2f, 0.2f, 4}, 0},      {"cylinder", {0.4f, 2.4f, 0.4f}, 16},
               {"sphere", {0.34f, 0.18f, 0.24f}, 0}, {"wedge", {3.6f, 0.12f, 0.8f}, 0},
               {"road", {4, 0.5f, 4.15f}, 1}};
  for (const Case& c : cases) {
    const auto mesh = rt::SharedPrimitive(c.kind, c.size, c.segments);
    const rt::window::MeshShape shape = rt::window::AnalyseMesh(mesh, c.kind, c.size, c.segments);
    EXPECT_EQ(shape.geometry, rt::SharedPrimitive(c.kind, {1, 1, 1}, c.segments)) << c.kind;
    EXPECT_EQ(shape.scale, c.size) << c.kind;
    EXPECT_GE(shape.radius, glm::length(c.size) * 0.5f - 1e-4f) << c.kind;
    // Described as another kind or size, it is drawn as itself.
    EXPECT_EQ(rt::window::AnalyseMesh(mesh, c.kind, c.size * 2.0f, c.segments).geometry, nullptr) << c.kind;
  }
  const auto box = rt::SharedPrimitive("box", {1, 2, 3}, 0);
  EXPECT_EQ(rt::window::AnalyseMesh(box, "", {1, 2, 3}, 0).geometry, nullptr);
  EXPECT_EQ(rt::window::AnalyseMesh(box, "sphere", {1, 2, 3}, 0).geometry, nullptr);
}

TEST_F(SceneBatchTest, CamerasComeInIncreasingDepthAndOnlyEnabledOnes) {
  AddCamera(m_runtime, {0, 0, 0}, {1, 0, 0, 0}, "a").depth = 2;
  AddCamera(m_runtime, {0, 0, 0}, {1, 0, 0, 0}, "b").depth = -1;
  AddCamera(m_runtime, {0, 0, 0}, {1, 0, 0, 0}, "c").depth = 2;
  AddCamera(m_runtime, {0, 0, 0}, {1, 0, 0, 0}, "d").SetEnabled(false);
  AddCamera(m_runtime, {0, 0, 0}, {1, 0, 0, 0}, "e").depth = 0;
  m_collector.Collect(m_runtime.GetScene());
  std::vector<std::string> names;
  for (const rt::Camera* c : m_collector.Cameras()) names.push_back(c->GetGameObject().Name());
  EXPECT_EQ(names, (std::vector<std::string>{"b", "e", "a", "c"}));
}

TEST_F(SceneBatchTest, TrailsBecomeFadingRibbonsAndBurstsCameraFacingQuads) {
  AddCamera(m_runtime, {0, 5, -10});
  rt::GameObject& runner = m_runtime.GetScene().CreateObject("runner");
  rt::TrailRenderer& trail = runner.AddComponent<rt::TrailRenderer>();
  trail.time = 0.5f;
  trail.width = 0.2f;
  for (int i = 0; i < 10; ++i) {
    runner.GetTransform().SetPosition({0, 0, 0.5f * i});
    m_runtime.Step(kDt);
  }
  ASSERT_EQ(trail.PointCount(), 10u);
  rt::GameObject& sparkle = m_runtime.GetScene().CreateObject("sparkle");
  rt::ParticleBurst& burst = sparkle.AddComponent<rt::ParticleBurst>();
  burst.count = 12;
  m_runtime.GetScene().CreateObject("off").AddComponent<rt::ParticleBurst>().SetEnabled(false);
  rt::GameObject& hidden = m_runtime.GetScene().CreateObject("hidden");
  hidden.SetLayer(rt::Layers::NameToIndex("UI"));
  hidden.AddComponent<rt::ParticleBurst>().loop = true;
  m_collector.Collect(m_runtime.GetScene());
  rt::Camera& camera = *m_collector.Cameras().front();
  camera.cullingMask = ~rt::Layers::Mask("UI");
  const rt::window::CameraView view = rt::window::CameraView::Of(camera, 0.5625f);
  m_collector.PrepareEffects(view, m_stats);

  ASSERT_EQ(m_collector.TrailVertexCount(), 6u * 9);
  ASSERT_EQ(m_collector.ParticleVertexCount(), 6u * 12);
  EXPECT_EQ(m_stats.particles, 12);
  const auto& v = m_collector.EffectVertices();
  // Oldest first: the tail is fainter than the head, and the ribbon is as wide as the trail.
  EXPECT_LT(v.front().a, v[m_collector.TrailVertexCount() - 1].a);
  const Vector3 l(v[0].x, v[0].y, v[0].z), r(v[1].x, v[1].y, v[1].z);
  EXPECT_NEAR(glm::length(r - l), 0.2f, 1e-4f);
  // A quad faces the camera: its corners lie in a plane across the view direction.
  const size_t q = m_collector.TrailVertexCount();
  const Vector3 a(v[q].x, v[q].y, v[q].z), b(v[q + 1].x, v[q + 1].y, v[q + 1].z), c(v[q + 2].x, v[q + 2].y, v[q + 2].z);
  EXPECT_NEAR(std::fabs(glm::dot(glm::normalize(glm::cross(b - a, c - a)), view.forward)), 1, 1e-3);

  // Once over, a burst draws nothing.
  m_runtime.Step(1.0f);
  m_stats.Reset();
  m_collector.Collect(m_runtime.GetScene());
  m_collector.PrepareEffects(view, m_stats);
  EXPECT_EQ(m_collector.ParticleVertexCount(), 0u);
  EXPECT_EQ(m_stats.particles, 0);
}

}  // namespace

namespace {

// The world's look: of the enabled Environments on active objects the highest priority
// wins, the later in scene order among equals; none found is null.
TEST_F(SceneBatchTest, TheEnvironmentOfHighestPriorityWinsAndTheLaterAmongEquals) {
  struct Case {
    const char* what;
    std::vector<int> priorities;  // in scene order
    int disabled;                 // index left disabled, or -1
    int inactive;                 // index on an inactive object, or -1
    int winner;                   // index, or -1 for none
  };
  const Case cases[] = {
      {"none", {}, -1, -1, -1},
      {"one", {0}, -1, -1, 0},
      {"a theme over the default", {0, 1}, -1, -1, 1},
      {"the higher first in scene order", {1, 0}, -1, -1, 0},
      {"equals: the later", {1, 1}, -1, -1, 1},
      {"a disabled one is no one", {0, 1}, 1, -1, 0},
      {"an inactive object's is no one", {0, 1}, -1, 1, 0},
  };
  for (const Case& c : cases) {
    rt::Runtime runtime;
    AddCamera(runtime, {0, 0, -10});
    std::vector<const rt::Environment*> envs;
    for (size_t i = 0; i < c.priorities.size(); ++i) {
      rt::GameObject& obj = runtime.GetScene().CreateObject("env" + std::to_string(i));
      rt::Environment& env = obj.AddComponent<rt::Environment>();
      env.priority = c.priorities[i];
      if (static_cast<int>(i) == c.disabled) env.SetEnabled(false);
      if (static_cast<int>(i) == c.inactive) obj.SetActive(false);
      envs.push_back(&env);
    }
    SceneCollector collector;
    collector.Collect(runtime.GetScene());
    EXPECT_EQ(collector.Environment(), c.winner < 0 ? nullptr : envs[static_cast<size_t>(c.winner)]) << c.what;
  }
}

// The sun's depth map takes opaque casters on the camera's layers inside the shadow box;
// tiny pieces, see-through ones and those with castShadows off are left out.
TEST_F(SceneBatchTest, ShadowCastersAreTheOpaqueShownPiecesInTheBoxThatCastShadows) {
  AddCamera(m_runtime, {0, 5, -10}).cullingMask = ~rt::Layers::Mask("UI");
  AddBox(m_runtime, {0, 0, 0}, {1, 1, 1}, kGrey);                                       // casts
  AddBox(m_runtime, {1, 0, 0}, {1, 1, 1}, kGrey).GetComponent<rt::MeshRenderer>()->castShadows = false;
  AddBox(m_runtime, {2, 0, 0}, {1, 1, 1}, {0.8f, 0.8f, 0.8f, 0.5f});                    // see-through
  AddBox(m_runtime, {3, 0, 0}, {0.05f, 0.05f, 0.05f}, kGrey);                           // tiny
  AddBox(m_runtime, {0, 0, 300}, {1, 1, 1}, kGrey);                                     // far outside the box
  AddBox(m_runtime, {-1, 0, 0}, {1, 1, 1}, kGrey).SetLayer(rt::Layers::NameToIndex("UI"));  // not shown
  AddPiece(m_runtime, "sphere", {0, 2, 0}, {0.5f, 0.5f, 0.5f}, kGrey);                 // casts
  m_collector.Collect(m_runtime.GetScene());
  const rt::window::CameraView view = rt::window::CameraView::Of(*m_collector.Cameras().front(), 0.5625f);
  m_collector.PrepareShadows(rt::window::ShadowView::For(view, {-0.35f, 0.8f, -0.6f}, 1024), view);
  EXPECT_EQ(m_collector.Instances().size(), 2u);
  EXPECT_EQ(m_collector.Batches().size(), 2u);
  // The same pieces still all draw for the camera afterwards.
  m_stats.Reset();
  m_collector.PrepareMeshes(view, m_stats);
  EXPECT_EQ(m_stats.instances, 5);
}

TEST_F(SceneBatchTest, InstancesCarryTheirRenderersShineClampedToOne) {
  AddCamera(m_runtime, {0, 0, -10});
  AddBox(m_runtime, {0, 0, 0}, {1, 1, 1}, kGrey).GetComponent<rt::MeshRenderer>()->shine = 0.9f;
  AddBox(m_runtime, {1, 0, 0}, {1, 1, 1}, kGrey).GetComponent<rt::MeshRenderer>()->shine = 7;
  Prepare();
  ASSERT_EQ(m_collector.Instances().size(), 2u);
  EXPECT_FLOAT_EQ(m_collector.Instances()[0].shine, 0.9f);
  EXPECT_FLOAT_EQ(m_collector.Instances()[1].shine, 1.0f);
}

}  // namespace
