/*
 * Checks mesh geometry by measuring it rather than by comparing stored vertex lists: extents,
 * normals, winding, closedness and enclosed volume, all derived from the positions and the
 * triangle indices, read three at a time. The plain tests build or copy meshes directly. The
 * fixture tests instantiate templates in a runtime of their own, follow which instances share a
 * mesh, and check renderer and camera fields set by template data.
 */
#include "rt/render/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>

#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/Assets.h"
#include "rt/render/Render.h"

namespace rt {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The cross product of two edges from the first corner: its length is twice the triangle's area
// and its direction follows the winding. `t` is the first corner's place in the index list, a
// multiple of 3, not a triangle number.
Vector3 FaceNormal(const Mesh& m, size_t t) {
  const auto& p = m.Positions();
  const auto& i = m.Triangles();
  return glm::cross(p[i[t + 1]] - p[i[t]], p[i[t + 2]] - p[i[t]]);
}

// Volume enclosed by the triangles (divergence theorem); positive when every front faces out.
float Volume(const Mesh& m) {
  const auto& p = m.Positions();
  const auto& i = m.Triangles();
  float v = 0;
  // Each triangle spans a tetrahedron with the origin, of signed volume a·(b×c)/6. Those facing
  // away from the origin add and the others subtract, so the sum is the enclosed volume, but only
  // for a closed mesh.
  for (size_t t = 0; t < i.size(); t += 3) v += glm::dot(p[i[t]], glm::cross(p[i[t + 1]], p[i[t + 2]])) / 6.0f;
  return v;
}

TEST(MeshTest, PrimitivesAreClosedOutwardFacingAndFillTheirBox) {
  struct Case {
    const char* kind;
    Vector3 size;
    int segments;
    Vector3 min, max;
    float volume;
    float volumeTolerance;  // round shapes are polygons
  };
  // Three different edge lengths, so swapped axes show in the bounds. The box holds 2·1·4 = 8, the
  // wedge half of that, the elliptic cylinder π·1·2·1 ≈ 6.28 and the ellipsoid 4/3·π·1·0.5·2 ≈
  // 4.19. The road has its top at y = 0 instead of being centred.
  const Vector3 s{2, 1, 4};
  const Case cases[] = {
      {"box", s, 0, -s / 2.0f, s / 2.0f, 8, 1e-4f},
      {"wedge", s, 0, -s / 2.0f, s / 2.0f, 4, 1e-4f},
      {"road", s, 6, {-1, -1, -2}, {1, 0, 2}, 8, 1e-4f},
      {"cylinder", s, 32, -s / 2.0f, s / 2.0f, kPi * 1 * 2 * 1, 0.05f},
      {"sphere", s, 32, -s / 2.0f, s / 2.0f, 4.0f / 3.0f * kPi * 1 * 0.5f * 2, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto mesh = SharedPrimitive(c.kind, c.size, c.segments);
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->Normals().size(), mesh->VertexCount());
    ASSERT_EQ(mesh->Uv().size(), mesh->VertexCount());
    Vector3 lo(1e9f), hi(-1e9f), outward(0);
    for (const Vector3& p : mesh->Positions()) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(lo[a], c.min[a], 1e-5f);
      EXPECT_NEAR(hi[a], c.max[a], 1e-5f);
    }
    for (const Vector3& n : mesh->Normals()) EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
    const auto& tri = mesh->Triangles();
    for (size_t t = 0; t < tri.size(); t += 3) {
      const Vector3 f = FaceNormal(*mesh, t);
      outward += f;
      ASSERT_GT(glm::length(f), 0.0f) << "degenerate triangle " << t / 3;
      // Front side and vertex normals agree.
      for (int k = 0; k < 3; ++k) EXPECT_GT(glm::dot(f, mesh->Normals()[tri[t + k]]), 0.0f) << "triangle " << t / 3;
    }
    // Closed: the area-weighted normals cancel out. Facing out: the volume is positive.
    EXPECT_NEAR(glm::length(outward), 0.0f, 1e-3f);
    // The tolerance is relative: 5% of 6.28 allows the cylinder about 0.31, while a 32-sided prism
    // falls only about 0.6% short.
    EXPECT_NEAR(Volume(*mesh), c.volume, c.volume * c.volumeTolerance);
  }
}

TEST(MeshTest, FlatPrimitivesKeepTheirNormalsWhenRecalculated) {
  for (const char* kind : {"box", "wedge", "road"}) {
    SCOPED_TRACE(kind);
    Mesh m = *SharedPrimitive(kind, {1, 2, 3}, 4);
    const auto before = m.Normals();
    m.RecalculateNormals();
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_NEAR(m.Normals()[i].x, before[i].x, 1e-5f);
      EXPECT_NEAR(m.Normals()[i].y, before[i].y, 1e-5f);
      EXPECT_NEAR(m.Normals()[i].z, before[i].z, 1e-5f);
    }
  }
}

TEST(MeshTest, RoadSlabHasTheAskedRowsAlongItsLength) {
  Mesh m = Mesh::RoadSlab({2, 0.5f, 8}, 10);
  // The floats are compared exactly: vertices of one row need the very same z on every strip, or
  // the set would hold more than the 11 rows bounding 10 segments.
  std::set<float> rows;
  for (const Vector3& p : m.Positions()) rows.insert(p.z);
  EXPECT_EQ(rows.size(), 11u);
  EXPECT_EQ(*rows.begin(), -4.0f);
  EXPECT_EQ(*rows.rbegin(), 4.0f);
}

TEST(MeshTest, BentSlabGetsNormalsOfItsNewShape) {
  // 16 segments over a length of 8 put the rows 0.5 apart, so one lies at z = 0, where the bend
  // starts.
  Mesh m = Mesh::RoadSlab({2, 0.5f, 8}, 16);
  const uint64_t version = m.Version();
  // Lift the front half into a slope of 1 in 2: y += z/2 for z > 0.
  std::vector<Vector3> v = m.Vertices();
  for (Vector3& p : v)
    if (p.z > 0) p.y += p.z / 2;
  ASSERT_TRUE(m.SetVertices(v));
  EXPECT_EQ(m.Positions()[0], v[0]);
  EXPECT_GT(m.Version(), version);
  m.RecalculateNormals();
  const Vector3 slope = glm::normalize(Vector3(0, 1, -0.5f));
  int checked = 0;
  for (size_t i = 0; i < m.VertexCount(); ++i) {
    const Vector3 p = m.Positions()[i], n = m.Normals()[i];
    // The slope's normal has y = 1/√1.25 ≈ 0.89, so both halves of the top pass, while the upright
    // sides and the underside don't.
    if (n.y < 0.5f) continue;  // top face only
    ++checked;
    // The row at z = 0 borders both planes, so its normal's direction is left unchecked, though it
    // counts towards the 34.
    if (p.z < -0.01f) {
      EXPECT_NEAR(glm::dot(n, Vector3(0, 1, 0)), 1.0f, 1e-5f);
    } else if (p.z > 0.01f) {
      EXPECT_NEAR(glm::dot(n, slope), 1.0f, 1e-5f);
    }
  }
  EXPECT_EQ(checked, 34);  // 17 rows of 2
}

TEST(MeshTest, SetVerticesOfAnotherCountIsRefused) {
  LogCapture log;
  Mesh m = Mesh::Box({1, 1, 1});
  const auto before = m.Vertices();
  const uint64_t version = m.Version();
  EXPECT_FALSE(m.SetVertices({{0, 0, 0}}));
  EXPECT_EQ(m.Vertices(), before);
  EXPECT_EQ(m.Version(), version);
  EXPECT_TRUE(log.Contains("1 positions for a mesh of 24 vertices"));
  // Index 1 is past the only vertex, and in the next case two indices make no whole triangle. The
  // constructor throws for both, whereas SetVertices returns false.
  EXPECT_THROW(Mesh({{0, 0, 0}}, {0, 0, 1}), std::invalid_argument);
  EXPECT_THROW(Mesh({{0, 0, 0}}, {0, 0}), std::invalid_argument);
}

class MeshFilterTest : public ::testing::Test {
 public:
  GameObject& Piece() {
    TemplatePtr tpl = runtime.GetAssets().LoadTemplate("anim/RoadPiece");
    EXPECT_TRUE(tpl);
    return tpl->Instantiate(runtime.GetScene(), nullptr);
  }
  // The mesh sits on the child named road, which the template must have, with a MeshFilter on it,
  // since the result is dereferenced unchecked.
  static MeshFilter& Filter(GameObject& piece) { return *piece.GetTransform().Find("road")->GetGameObject().GetComponent<MeshFilter>(); }

  Runtime runtime{RuntimeOptions{.assetsDir = SPLITSTRIDE_TEST_FIXTURES}};
};

TEST_F(MeshFilterTest, InstancesShareOneMeshUntilOneTakesItsOwn) {
  GameObject& a = Piece();
  GameObject& b = Piece();
  MeshFilter& fa = Filter(a);
  MeshFilter& fb = Filter(b);
  ASSERT_TRUE(fa.Mesh());
  EXPECT_EQ(fa.Mesh(), fb.Mesh());
  EXPECT_EQ(fa.Mesh()->VertexCount(), 4u * 9u * 2u + 8u);  // four strips of 8 rows, two ends
  const std::vector<Vector3> shape = fa.Mesh()->Vertices();

  std::shared_ptr<Mesh> own = fa.MakeMeshUnique();
  EXPECT_TRUE(fa.HasOwnMesh());
  EXPECT_NE(own, fb.Mesh());
  EXPECT_EQ(fa.MakeMeshUnique(), own);  // once
  std::vector<Vector3> bent = own->Vertices();
  for (Vector3& p : bent) p.y -= 1;
  own->SetVertices(bent);

  EXPECT_EQ(fb.Mesh()->Vertices(), shape);
  EXPECT_EQ(Filter(Piece()).Mesh(), fb.Mesh());  // later instances start from the template's shape
}

TEST_F(MeshFilterTest, ASharedMeshOutlivesItsHoldersSoTheNextStageTakesItAgain) {
  // Kept as a raw pointer so that the test itself isn't an owner: once the roots are destroyed,
  // none of their filters holds the mesh.
  const Mesh* first = Filter(Piece()).Mesh().get();
  for (GameObject* root : runtime.GetScene().Roots()) Destroy(*root);
  runtime.Step(0.1f);
  EXPECT_EQ(Filter(Piece()).Mesh().get(), first);
}

TEST_F(MeshFilterTest, SetMeshAndUnknownPrimitive) {
  LogCapture log;
  GameObject& o = runtime.GetScene().CreateObject("o");
  MeshFilter& f = o.AddComponent<MeshFilter>();
  EXPECT_FALSE(f.Mesh());
  // Without a mesh there is nothing to copy: the result is null, and no error is logged.
  EXPECT_FALSE(f.MakeMeshUnique());
  auto mesh = std::make_shared<Mesh>(Mesh::Box({1, 1, 1}));
  f.SetMesh(mesh);
  EXPECT_EQ(f.Mesh(), mesh);
  EXPECT_FALSE(f.HasOwnMesh());
  EXPECT_EQ(log.ErrorCount(), 0);
  EXPECT_FALSE(SharedPrimitive("torus", {1, 1, 1}, 0));

  auto tpl = Template::Parse(R"({"name": "T", "components": [{"type": "MeshFilter", "primitive": "torus"}]})",
                             "T.prefab.json", runtime.GetTypes());
  GameObject& t = tpl->Instantiate(runtime.GetScene(), nullptr);
  EXPECT_FALSE(t.GetComponent<MeshFilter>()->Mesh());
  EXPECT_TRUE(log.Contains("MeshFilter on T: unknown primitive \"torus\""));
}

TEST_F(MeshFilterTest, RenderersAndCameraCarryTheirConfiguredData) {
  Ref<MeshRenderer> road = Filter(Piece()).GetComponent<MeshRenderer>();
  ASSERT_TRUE(road);
  EXPECT_EQ(road->color.r, 1);
  EXPECT_NEAR(road->color.g, 128.0f / 255.0f, 1e-6f);
  EXPECT_EQ(road->color.b, 0);
  EXPECT_EQ(road->texture, "Textures/road");

  GameObject& view = runtime.GetAssets().LoadTemplate("anim/View")->Instantiate(runtime.GetScene(), nullptr);
  Ref<Camera> cam = view.GetComponent<Camera>();
  EXPECT_EQ(cam->fieldOfView, 45);
  EXPECT_EQ(cam->nearClip, 0.5f);
  EXPECT_EQ(cam->farClip, 200);
  EXPECT_EQ(cam->depth, 2);
  EXPECT_EQ(cam->viewport, Vector4(0, 0.5f, 1, 0.5f));
  EXPECT_EQ(cam->clearColor, (Color{0, 0, 0, 1}));
  EXPECT_TRUE(cam->Shows(0));
  EXPECT_TRUE(cam->Shows(1));
  EXPECT_FALSE(cam->Shows(2));
  Ref<SkinnedMeshRenderer> skin = view.GetComponent<SkinnedMeshRenderer>();
  EXPECT_FALSE(skin->Enabled());
  EXPECT_EQ(skin->color, (Color{1, 0, 0, 0.5f}));
  EXPECT_TRUE(view.GetComponent<Renderer>());

  Camera& fresh = runtime.GetScene().CreateObject("c").AddComponent<Camera>();
  const int ui = Layers::NameToIndex("UI");
  EXPECT_TRUE(fresh.Shows(ui) && fresh.Shows(31));
  fresh.cullingMask = ~Layers::Mask("UI");
  EXPECT_FALSE(fresh.Shows(ui));
  EXPECT_TRUE(fresh.Shows(0));
  // A new camera shows layer 31, but 32 lies past it and isn't shown, though only the UI bit was
  // cleared.
  EXPECT_FALSE(fresh.Shows(32));
}

}  // namespace
}  // namespace rt
