#include "player/PitchDeformer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "VectorMatchers.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Message.h"
#include "rt/core/Runtime.h"
#include "rt/core/Transform.h"
#include "rt/data/Assets.h"
#include "rt/render/Mesh.h"

using rt::Quaternion;
using rt::Vector3;

namespace {

constexpr float kEps = 1e-4f;

// The fixture piece's mesh: 4 wide, 0.5 thick, 4 long, one row; top at y = 0, centred.
const Vector3 kSlabSize{4, 0.5f, 4};

std::vector<Vector3> TemplateShape() { return rt::Mesh::RoadSlab(kSlabSize, 1).Positions(); }

bool LowerRear(const Vector3& v) { return v.y < -0.001f && v.z < 0; }

// A one-row slab of that size moved by `offset`.
std::shared_ptr<rt::Mesh> MovedSlab(const Vector3& size, const Vector3& offset) {
  const rt::Mesh slab = rt::Mesh::RoadSlab(size, 1);
  std::vector<Vector3> positions = slab.Positions();
  for (Vector3& v : positions) v += offset;
  return std::make_shared<rt::Mesh>(std::move(positions), slab.Triangles());
}

// Road pieces of tests/fixtures/pitch under a road root, placed and bent the way the
// stage builder does it: a world pose, then the two messages to the whole piece.
class PitchDeformerTest : public ::testing::Test {
 protected:
  PitchDeformerTest() : m_runtime(Options()) {
    game::RegisterGameTypes(m_runtime.GetTypes());
    m_root = &m_runtime.GetScene().CreateObject("RoadRoot");
  }
  static rt::RuntimeOptions Options() {
    rt::RuntimeOptions o;
    o.assetsDir = SPLITSTRIDE_TEST_FIXTURES "/pitch";
    o.adNetwork = false;
    return o;
  }

  rt::GameObject& Place(const char* path, const Vector3& position = {0, 0, 0},
                        const Quaternion& rotation = {1, 0, 0, 0}) {
    rt::TemplatePtr tpl = m_runtime.GetAssets().LoadTemplate(path);
    if (!tpl) throw std::runtime_error(std::string("no fixture ") + path);
    return tpl->Instantiate(m_runtime.GetScene(), position, rotation, &m_root->GetTransform());
  }
  rt::GameObject& Empty(const std::string& name, rt::GameObject* parent = nullptr) {
    return m_runtime.GetScene().CreateObject(name, &(parent ? parent : m_root)->GetTransform());
  }

  static rt::Transform& Road(rt::GameObject& piece) { return *piece.GetTransform().Find("road"); }
  static rt::MeshFilter& Filter(rt::GameObject& piece) {
    return *Road(piece).GetGameObject().GetComponent<rt::MeshFilter>();
  }
  static const rt::Mesh& MeshOf(rt::GameObject& piece) { return *Filter(piece).Mesh(); }

  static void Bend(rt::GameObject& piece, const rt::Ref<rt::GameObject>& previous) {
    EXPECT_EQ(rt::BroadcastMessage(piece, "PreparePitch"), 1);
    EXPECT_EQ(rt::BroadcastMessage(piece, "DoPitch", previous), 1);
  }

  // Every lower rear vertex of `piece` sits at `world` in y and z and keeps its own x;
  // every other vertex keeps the shape it had before.
  static void ExpectRearPulledTo(rt::GameObject& piece, const std::vector<Vector3>& before, const Vector3& world) {
    const std::vector<Vector3>& now = MeshOf(piece).Positions();
    ASSERT_EQ(now.size(), before.size());
    int moved = 0;
    for (size_t i = 0; i < before.size(); ++i) {
      if (LowerRear(before[i])) {
        ++moved;
        const Vector3 w = Road(piece).TransformPoint(now[i]);
        EXPECT_NEAR(w.y, world.y, kEps) << "vertex " << i;
        EXPECT_NEAR(w.z, world.z, kEps) << "vertex " << i;
        EXPECT_FLOAT_EQ(now[i].x, before[i].x) << "vertex " << i;
      } else {
        EXPECT_EQ(now[i], before[i]) << "vertex " << i;
      }
    }
    EXPECT_GT(moved, 0);
  }

  rt::Runtime m_runtime;
  rt::GameObject* m_root = nullptr;
};

TEST_F(PitchDeformerTest, APitchedPieceMeetsTheLowerFarEdgeOfThePieceBefore) {
  struct Case {
    float heading, previousPitch, pitch;
  };
  const Case cases[] = {{0, 0, 10}, {0, 0, -10}, {0, 10, 0}, {0, -15, 5}, {30, 0, 12}, {-60, 8, -4}};
  const std::vector<Vector3> shape = TemplateShape();
  const std::vector<Vector3> templateNormals = rt::Mesh::RoadSlab(kSlabSize, 1).Normals();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "heading " << c.heading << ", pitch " << c.previousPitch << " then "
                                    << c.pitch);
    const Quaternion yaw = rt::Math::Yaw(c.heading);
    rt::GameObject& last = Place("Road", {1, 2, 3}, yaw * rt::Math::Pitch(c.previousPitch));
    // Where the previous piece ends, as the stage builder places the next one.
    const Vector3 end = last.GetTransform().TransformPoint({0, 0, 4});
    rt::GameObject& piece = Place("Road", end, yaw * rt::Math::Pitch(c.pitch));
    Bend(piece, rt::RefOf(last));

    const std::vector<Vector3>& now = MeshOf(piece).Positions();
    ASSERT_EQ(now.size(), shape.size());
    for (size_t i = 0; i < shape.size(); ++i) {
      if (!LowerRear(shape[i])) {
        EXPECT_EQ(now[i], shape[i]) << "vertex " << i;
        continue;
      }
      // Corner by corner: the same x of the previous piece's lower far edge.
      const Vector3 edge = Road(last).TransformPoint({shape[i].x, -0.5f, 2});
      EXPECT_THAT(Road(piece).TransformPoint(now[i]), Near3(edge)) << "vertex " << i;
    }
    // The normals follow the new shape.
    const rt::Mesh fresh(now, MeshOf(piece).Triangles());
    for (size_t i = 0; i < now.size(); ++i)
      EXPECT_THAT(MeshOf(piece).Normals()[i], Near3(fresh.Normals()[i])) << "vertex " << i;
    EXPECT_NE(MeshOf(piece).Normals(), templateNormals);
  }
}

// Bending one piece must leave its template and every other piece of it alone, or
// every piece of that kind (and of the next stage) would show the same bend.
TEST_F(PitchDeformerTest, EachPieceBendsItsOwnCopyOfTheTemplateMesh) {
  const std::vector<Vector3> shape = TemplateShape();
  rt::GameObject& first = Place("Road");
  rt::GameObject& second = Place("Road", {0, 0, 4}, rt::Math::Pitch(10));
  ASSERT_EQ(Filter(first).Mesh(), Filter(second).Mesh()) << "the fixture pieces should start sharing one mesh";

  Bend(second, rt::RefOf(first));
  EXPECT_TRUE(Filter(second).HasOwnMesh());
  EXPECT_NE(MeshOf(second).Positions(), shape);
  EXPECT_FALSE(Filter(first).HasOwnMesh());
  EXPECT_EQ(MeshOf(first).Positions(), shape);

  // A piece made later starts from the template's shape and bends from it.
  const std::vector<Vector3> secondBent = MeshOf(second).Positions();
  rt::GameObject& third = Place("Road", second.GetTransform().TransformPoint({0, 0, 4}), rt::Math::Pitch(-5));
  EXPECT_EQ(MeshOf(third).Positions(), shape);
  Bend(third, rt::RefOf(second));
  ExpectRearPulledTo(third, shape, Road(second).TransformPoint({0, -0.5f, 2}));
  EXPECT_EQ(MeshOf(second).Positions(), secondBent);
  EXPECT_EQ(MeshOf(first).Positions(), shape);
}

TEST_F(PitchDeformerTest, OnlyVerticesStrictlyBelowTheTopAndBehindTheStartMove) {
  struct Vertex {
    Vector3 v;
    bool moves;
  };
  const Vertex vertices[] = {
      {{1, -0.5f, -2}, true},        {{1, -0.001f, -2}, false}, {{1, -0.0011f, -2}, true},
      {{1, -0.5f, 0}, false},        {{1, -0.5f, -1e-4f}, true}, {{1, 0, -2}, false},
      {{1, -0.5f, 2}, false},        {{-2, -3, -5}, true},
  };
  std::vector<Vector3> positions;
  for (const Vertex& v : vertices) positions.push_back(v.v);
  rt::GameObject& last = Place("Road", {0, 0.2f, 0});
  rt::GameObject& piece = Place("Road", {0, 0, 4.5f});
  Filter(piece).SetMesh(std::make_shared<rt::Mesh>(positions, std::vector<uint32_t>{0, 5, 6, 1, 2, 3, 4, 7, 6}));

  Bend(piece, rt::RefOf(last));
  // The previous lower far edge, (0, -0.3, 4) in the world, in the road's own space.
  const Vector3 p{0, -0.3f, -2.5f};
  const std::vector<Vector3>& now = MeshOf(piece).Positions();
  ASSERT_EQ(now.size(), positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    const Vector3 expected = vertices[i].moves ? Vector3{positions[i].x, p.y, p.z} : positions[i];
    EXPECT_THAT(now[i], Near3(expected)) << "vertex " << i;
  }
}

// A vertex is pulled only while the previous edge leaves it below the top of the piece
// (the top is at least 0).
TEST_F(PitchDeformerTest, APreviousEdgeTooHighLeavesTheUndersideAlone) {
  struct Case {
    const char* name;
    float top, bottom;  // of this piece's mesh
    float raise;        // of the previous piece: its lower far edge is at raise - 0.5
    bool bottomMoves, topMoves;
  };
  const Case cases[] = {
      {"edge a little higher", 0, -0.5f, 0.9f, true, false},
      {"edge so high the underside would pass the top", 0, -0.5f, 1.1f, false, false},
      {"a higher top lets it through", 1, -0.5f, 1.1f, true, false},
      {"a mesh wholly below 0 still has its top at 0", -0.2f, -0.7f, 1.0f, true, false},
      {"a mesh wholly below 0, edge low enough for both", -0.2f, -0.7f, 0.0f, true, true},
      {"nothing below 0 moves nothing", 1, 0, -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rt::GameObject& last = Place("Road", {0, c.raise, 0});
    rt::GameObject& piece = Place("Road", {0, 0, 4.5f});
    Filter(piece).SetMesh(MovedSlab({4, c.top - c.bottom, 4}, {0, c.top, 0}));
    const std::vector<Vector3> before = MeshOf(piece).Positions();

    Bend(piece, rt::RefOf(last));
    const Vector3 p{0, c.raise - 0.5f, -2.5f};
    const std::vector<Vector3>& now = MeshOf(piece).Positions();
    for (size_t i = 0; i < before.size(); ++i) {
      const Vector3& v = before[i];
      const bool bottom = v.y < (c.top + c.bottom) / 2;
      const bool moves = v.z < 0 && (bottom ? c.bottomMoves : c.topMoves);
      EXPECT_THAT(now[i], Near3(moves ? Vector3{v.x, p.y, p.z} : v)) << "vertex " << i;
    }
  }
}

TEST_F(PitchDeformerTest, ThePreviousEndIsTheLowestAndFarthestPointOfItsFirstRoadChild) {
  struct Case {
    const char* name;
    const char* previous;
    std::shared_ptr<rt::Mesh> mesh;  // replaces the previous road mesh when set
    Vector3 edge;                    // where the lower rear edge goes, in the world
  };
  const Case cases[] = {
      // "wall" and "Road" come first but are not road meshes; "roadLow" is taken, not "road".
      {"first of several road children", "Twin", nullptr, {0, -1, 8}},
      {"a mesh wholly above its origin reaches down to 0", "Road", MovedSlab(kSlabSize, {0, 1, 0}), {0, 0, 4}},
      {"a mesh wholly behind its origin reaches forward to 0", "Road", MovedSlab(kSlabSize, {0, 0, -3}), {0, -0.5f, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rt::GameObject& last = Place(c.previous);
    if (c.mesh) Filter(last).SetMesh(c.mesh);
    rt::GameObject& piece = Place("Road", {0, 0, 9});
    Bend(piece, rt::RefOf(last));
    ExpectRearPulledTo(piece, TemplateShape(), c.edge);
  }
}

TEST_F(PitchDeformerTest, WithoutAPreviousRoadMeshNothingChanges) {
  struct Case {
    const char* name;
    std::function<rt::Ref<rt::GameObject>()> previous;
  };
  const Case cases[] = {
      {"no previous piece", [] { return rt::Ref<rt::GameObject>(); }},
      {"a removed previous piece",
       [this] {
         rt::Ref<rt::GameObject> gone = rt::RefOf(Place("Road"));
         rt::Destroy(gone);
         m_runtime.Step(1.0f / 60);
         return gone;
       }},
      {"no child named road",
       [this] {
         rt::GameObject& last = Empty("Last");
         Empty("wall", &last).AddComponent<rt::MeshFilter>().SetMesh(MovedSlab(kSlabSize, {}));
         Empty("Road", &last).AddComponent<rt::MeshFilter>().SetMesh(MovedSlab(kSlabSize, {}));
         Empty("child", &last);
         Empty("road", &Empty("grandchild", &last)).AddComponent<rt::MeshFilter>().SetMesh(MovedSlab(kSlabSize, {}));
         return rt::RefOf(last);
       }},
      {"a road child without a mesh filter",
       [this] {
         rt::GameObject& last = Empty("Last");
         Empty("road", &last);
         Empty("roadToo", &last).AddComponent<rt::MeshFilter>().SetMesh(MovedSlab(kSlabSize, {}));
         return rt::RefOf(last);
       }},
      {"a road child whose filter has no mesh",
       [this] {
         rt::GameObject& last = Empty("Last");
         Empty("road", &last).AddComponent<rt::MeshFilter>();
         return rt::RefOf(last);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rt::GameObject& piece = Place("Road", {0, 0, 4}, rt::Math::Pitch(10));
    const rt::Ref<rt::GameObject> previous = c.previous();
    rt::LogCapture log;
    EXPECT_EQ(rt::BroadcastMessage(piece, "PreparePitch"), 1);
    const uint64_t version = MeshOf(piece).Version();
    EXPECT_EQ(rt::BroadcastMessage(piece, "DoPitch", previous), 1);
    EXPECT_EQ(MeshOf(piece).Version(), version);
    EXPECT_EQ(MeshOf(piece).Positions(), TemplateShape());
    EXPECT_EQ(log.ErrorCount(), 0);
  }
}

TEST_F(PitchDeformerTest, APieceWithoutItsOwnMeshReadyIsLeftAlone) {
  rt::GameObject& last = Place("Road");

  // DoPitch without PreparePitch first: the shared mesh is not touched.
  rt::GameObject& unprepared = Place("Road", {0, 0, 4}, rt::Math::Pitch(10));
  const uint64_t version = MeshOf(unprepared).Version();
  rt::LogCapture log;
  EXPECT_EQ(rt::BroadcastMessage(unprepared, "DoPitch", rt::RefOf(last)), 1);
  EXPECT_FALSE(Filter(unprepared).HasOwnMesh());
  EXPECT_EQ(MeshOf(unprepared).Version(), version);
  EXPECT_EQ(MeshOf(unprepared).Positions(), TemplateShape());

  // A deformer on an object without a filter, and one whose filter has no mesh.
  rt::GameObject& bare = Empty("Bare");
  Empty("road", &bare).AddComponent<game::PitchDeformer>();
  rt::GameObject& blank = Empty("Blank");
  rt::GameObject& blankRoad = Empty("road", &blank);
  blankRoad.AddComponent<rt::MeshFilter>();
  blankRoad.AddComponent<game::PitchDeformer>();
  for (rt::GameObject* piece : {&bare, &blank}) {
    SCOPED_TRACE(piece->Name());
    Bend(*piece, rt::RefOf(last));
  }
  EXPECT_FALSE(blankRoad.GetComponent<rt::MeshFilter>()->Mesh());
  EXPECT_EQ(MeshOf(last).Positions(), TemplateShape());
  EXPECT_EQ(log.ErrorCount(), 0);
}

}  // namespace
