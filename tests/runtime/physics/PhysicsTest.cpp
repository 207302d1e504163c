// Collision queries: ray casts against layer masks, trigger enters at the physics step,
// colliders following their transforms and leaving the world with their objects.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"
#include "rt/data/Template.h"
#include "rt/physics/Physics.h"

namespace {

using rt::Vector3;

std::vector<std::string>& Heard() {
  static std::vector<std::string> heard;
  return heard;
}

// Writes "<object><-<other>" for every enter it hears, and "<object>.Update" each frame.
class TriggerEar : public rt::Component {
  RT_COMPONENT(TriggerEar)

 public:
  void OnTriggerEnter(rt::Collider& other) override {
    Heard().push_back(GetGameObject().Name() + "<-" + other.Name());
    if (onEnter) onEnter(other);
  }
  void Update() override { Heard().push_back(GetGameObject().Name() + ".Update"); }
  std::function<void(rt::Collider&)> onEnter;
};

const int kRoad = rt::Layers::NameToIndex("RoadRay");
const int kWall = rt::Layers::NameToIndex("CameraRay");

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() { Heard().clear(); }

  rt::BoxCollider& Box(const std::string& name, Vector3 pos, Vector3 size = {1, 1, 1}, bool trigger = false,
                       rt::GameObject* parent = nullptr, int layer = kRoad) {
    rt::GameObject& o = runtime.GetScene().CreateObject(name, parent ? &parent->GetTransform() : nullptr);
    o.SetLayer(layer);
    o.GetTransform().SetLocalPosition(pos);
    auto& box = o.AddComponent<rt::BoxCollider>();
    box.SetSize(size);
    box.SetTrigger(trigger);
    return box;
  }
  // A trigger box that writes what it hears.
  TriggerEar& Ear(const std::string& name, Vector3 pos, Vector3 size = {1, 1, 1}, rt::GameObject* parent = nullptr,
                  bool trigger = true) {
    rt::GameObject& o = Box(name, pos, size, trigger, parent).GetGameObject();
    return o.AddComponent<TriggerEar>();
  }
  // A moving body: a root carrying KinematicBody (and an ear), at `pos`.
  rt::GameObject& Body(const std::string& name, Vector3 pos) {
    rt::GameObject& o = Ear(name, pos).GetGameObject();
    o.AddComponent<rt::KinematicBody>();
    return o;
  }
  bool Ray(Vector3 origin, Vector3 dir, float dist = 100, int mask = -1) {
    return rt::Physics::Raycast(origin, dir, dist, mask, hit);
  }
  std::vector<std::string> Step() {
    Heard().clear();
    runtime.Step(1.0f / 60);
    return Heard();
  }
  static std::vector<std::string> Enters(const std::vector<std::string>& heard) {
    std::vector<std::string> out;
    for (const auto& h : heard)
      if (h.find("<-") != std::string::npos) out.push_back(h);
    return out;
  }

  rt::GameObject& Find(const std::string& name) { return *runtime.GetScene().Find(name).Get(); }

  rt::Runtime runtime;
  rt::RaycastHit hit;
};

using V = std::vector<std::string>;

// Rays.

TEST_F(PhysicsTest, RayHitsTheClosestSolidColliderWithPointNormalAndDistance) {
  rt::GameObject& piece = runtime.GetScene().CreateObject("Road_3");
  auto& wall = Box("wall", {0, 0, 10}, {4, 4, 2}, false, &piece);
  wall.GetGameObject().SetTag("TurnL_90");
  Box("far", {0, 0, 20}, {4, 4, 2});

  ASSERT_TRUE(Ray({0, 0, 0}, {0, 0, 3}));  // not unit length
  EXPECT_EQ(hit.Collider(), &wall);
  EXPECT_FLOAT_EQ(hit.Distance(), 9.0f);
  EXPECT_NEAR(hit.Point().z, 9.0f, 1e-5f);
  EXPECT_NEAR(hit.Normal().z, -1.0f, 1e-6f);
  EXPECT_EQ(hit.Collider()->Tag(), "TurnL_90");
  EXPECT_EQ(hit.Collider()->Name(), "wall");
  EXPECT_EQ(hit.Collider()->GetTransform().Parent()->GetGameObject().InstanceId(), piece.InstanceId());
}

TEST_F(PhysicsTest, RayMissesWhatItMayNotHit) {
  Box("trigger", {0, 0, 5}, {4, 4, 1}, true);
  Box("wall", {0, 0, 8}, {4, 4, 1}, false, nullptr, kWall);
  Box("inside", {0, 0, 0}, {4, 4, 4});
  Box("road", {0, 0, 30}, {4, 4, 1});
  struct Case {
    const char* what;
    Vector3 origin, dir;
    float dist;
    int mask;
    const char* expected;  // nullptr: a miss
  };
  const int road = rt::Layers::Mask("RoadRay");
  const Case cases[] = {
      {"trigger skipped, inside skipped, road hit", {0, 0, 0}, {0, 0, 1}, 100, road, "road"},
      {"wall on its layer", {0, 0, 0}, {0, 0, 1}, 100, rt::Layers::Mask("CameraRay"), "wall"},
      {"both layers: the closer wall", {0, 0, 0}, {0, 0, 1}, 100, rt::Layers::Mask("RoadRay", "CameraRay"), "wall"},
      {"too short", {0, 0, 0}, {0, 0, 1}, 20, road, nullptr},
      {"pointing away", {0, 0, 40}, {0, 0, 1}, 100, road, nullptr},
      {"zero direction", {0, 0, 10}, {0, 0, 0}, 100, -1, nullptr},
      {"zero distance", {0, 0, 10}, {0, 0, 1}, 0, -1, nullptr},
      {"empty mask", {0, 0, 10}, {0, 0, 1}, 100, 0, nullptr},
      {"passing beside", {3, 0, 0}, {0, 0, 1}, 100, -1, nullptr},
  };
  for (const Case& c : cases) {
    bool got = Ray(c.origin, c.dir, c.dist, c.mask);
    EXPECT_EQ(got, c.expected != nullptr) << c.what;
    if (got && c.expected) {
      EXPECT_EQ(hit.Collider()->Name(), c.expected) << c.what;
    }
    if (!got) {
      EXPECT_EQ(hit.Collider(), nullptr) << c.what;
    }
  }
}

TEST_F(PhysicsTest, RayFollowsRotationScaleAndParentsOfTheCollider) {
  // A 45° slope: a unit box scaled to 10 × 1 × 10 under a parent that is turned and moved.
  rt::GameObject& piece = runtime.GetScene().CreateObject("piece");
  piece.GetTransform().SetPositionAndRotation({100, 0, 0}, rt::Math::Pitch(-45));
  piece.GetTransform().SetLocalScale({10, 1, 10});
  auto& surface = Box("surface", {0, 0, 0}, {1, 1, 1}, false, &piece);
  surface.SetCenter({0, -0.5f, 0});  // top face through the piece's origin

  ASSERT_TRUE(Ray({100, 10, 0}, {0, -1, 0}));
  EXPECT_EQ(hit.Collider(), &surface);
  EXPECT_NEAR(hit.Point().y, 0.0f, 1e-4f);
  // The slope rises towards +z: its normal leans back towards −z.
  EXPECT_NEAR(hit.Normal().y, std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(hit.Normal().z, -std::sqrt(0.5f), 1e-5f);
  ASSERT_TRUE(Ray({100, 10, 2}, {0, -1, 0}));
  EXPECT_NEAR(hit.Point().y, 2.0f, 1e-4f);
}

TEST_F(PhysicsTest, RaySeesTheSceneAsItIsNow) {
  // Built this frame, before any step.
  auto& box = Box("box", {0, 0, 10});
  ASSERT_TRUE(Ray({0, 0, 0}, {0, 0, 1}));

  // Moved directly and through a parent.
  box.GetTransform().SetPosition({0, 0, 20});
  ASSERT_TRUE(Ray({0, 0, 0}, {0, 0, 1}));
  EXPECT_FLOAT_EQ(hit.Distance(), 19.5f);
  rt::GameObject& parent = runtime.GetScene().CreateObject("parent");
  box.GetTransform().SetParent(&parent.GetTransform());
  parent.GetTransform().SetPosition({0, 0, 10});
  ASSERT_TRUE(Ray({0, 0, 0}, {0, 0, 1}));
  EXPECT_FLOAT_EQ(hit.Distance(), 29.5f);

  // Resized, made a trigger, moved to another layer.
  box.SetSize({1, 1, 5});
  ASSERT_TRUE(Ray({0, 0, 0}, {0, 0, 1}));
  EXPECT_FLOAT_EQ(hit.Distance(), 27.5f);
  box.GetGameObject().SetLayer(kWall);
  EXPECT_FALSE(Ray({0, 0, 0}, {0, 0, 1}, 100, rt::Layers::Mask("RoadRay")));
  EXPECT_TRUE(Ray({0, 0, 0}, {0, 0, 1}, 100, rt::Layers::Mask("CameraRay")));
  box.SetTrigger(true);
  EXPECT_FALSE(Ray({0, 0, 0}, {0, 0, 1}));
}

TEST_F(PhysicsTest, InactiveDisabledAndDestroyedCollidersLeaveTheWorldAtOnce) {
  rt::GameObject& parent = runtime.GetScene().CreateObject("parent");
  auto& box = Box("box", {0, 0, 10}, {1, 1, 1}, false, &parent);
  ASSERT_EQ(runtime.GetPhysics().ColliderCount(), 1u);

  parent.SetActive(false);
  EXPECT_FALSE(Ray({0, 0, 0}, {0, 0, 1}));
  EXPECT_FALSE(box.InWorld());
  parent.GetTransform().SetPosition({0, 0, 5});  // moved while away
  parent.SetActive(true);
  ASSERT_TRUE(Ray({0, 0, 0}, {0, 0, 1}));
  EXPECT_FLOAT_EQ(hit.Distance(), 14.5f);

  box.SetEnabled(false);
  EXPECT_FALSE(Ray({0, 0, 0}, {0, 0, 1}));
  box.SetEnabled(true);
  EXPECT_TRUE(Ray({0, 0, 0}, {0, 0, 1}));

  rt::Destroy(parent);
  EXPECT_TRUE(Ray({0, 0, 0}, {0, 0, 1}));  // marked only: lives until the destruction step
  Step();
  EXPECT_FALSE(Ray({0, 0, 0}, {0, 0, 1}));
  EXPECT_EQ(runtime.GetPhysics().ColliderCount(), 0u);
}

TEST_F(PhysicsTest, EqualDistancesGoToTheColliderAddedFirst) {
  auto& first = Box("first", {0, 0, 10});
  Box("second", {0, 0, 10});
  ASSERT_TRUE(Ray({0, 0, 0}, {0, 0, 1}));
  EXPECT_EQ(hit.Collider(), &first);
}

TEST_F(PhysicsTest, BoxCollidersComeFromTemplates) {
  auto tpl = rt::Template::Parse(R"({"name": "Road", "children": [
      {"name": "surface", "layer": "RoadRay", "position": [0, 0, 5],
       "components": [{"type": "BoxCollider", "center": [0, -1, 0], "size": [4, 2, 10]}]},
      {"name": "pass", "tag": "Road_Pass",
       "components": [{"type": "BoxCollider", "isTrigger": true}]}]})",
                                 "Road.prefab.json", runtime.GetTypes());
  rt::GameObject& road = tpl->Instantiate(runtime.GetScene(), {0, 0, 100}, rt::Quaternion(1, 0, 0, 0), nullptr);
  ASSERT_TRUE(Ray({0, 10, 104}, {0, -1, 0}, 100, rt::Layers::Mask("RoadRay")));
  EXPECT_NEAR(hit.Point().y, 0.0f, 1e-5f);
  EXPECT_EQ(hit.Collider()->Name(), "surface");
  auto pass = road.GetTransform().Find("pass")->GetGameObject().GetComponent<rt::Collider>();
  ASSERT_TRUE(pass);
  EXPECT_TRUE(pass->IsTrigger());
  EXPECT_EQ(pass->Tag(), "Road_Pass");
}

TEST_F(PhysicsTest, ABulkOfNewCollidersRebuildsTheTreeOnce) {
  rt::PhysicsWorld& physics = runtime.GetPhysics();
  for (int i = 0; i < 2000; ++i) Box("piece", {0, 0, i * 2.0f}, {2, 1, 2});
  EXPECT_EQ(physics.RebuildCount(), 0u);
  ASSERT_TRUE(Ray({0, 10, 1000.5f}, {0, -1, 0}));
  EXPECT_EQ(physics.RebuildCount(), 1u);
  EXPECT_FLOAT_EQ(hit.Collider()->GetTransform().Position().z, 1000.0f);
  // A trickle afterwards does not rebuild again; the new pieces are found all the same.
  for (int i = 0; i < 10; ++i) Box("extra", {50, 0, i * 2.0f}, {2, 1, 2});
  ASSERT_TRUE(Ray({50, 10, 4}, {0, -1, 0}));
  EXPECT_EQ(hit.Collider()->Name(), "extra");
  Step();
  EXPECT_EQ(physics.RebuildCount(), 1u);
}

TEST_F(PhysicsTest, ABatchLargeForTheTreeBuildsItAnewAtTheNextQuery) {
  struct Case {
    const char* what;
    int before, batch;
    size_t builds;  // tree builds brought about by the batch
  };
  const Case cases[] = {
      {"a stage as short as the shortest shipped level", 0, 178, 1},
      {"a trickle onto a long road", 2000, 10, 0},
      {"a third as much again", 2000, 700, 1},
      {"a handful in an empty world", 0, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt::Runtime world;
    rt::PhysicsWorld& physics = world.GetPhysics();
    auto add = [&](int from, int count) {
      for (int i = from; i < from + count; ++i) {
        rt::GameObject& o = world.GetScene().CreateObject("piece");
        o.GetTransform().SetLocalPosition({0, 0, i * 2.0f});
        o.AddComponent<rt::BoxCollider>().SetSize({2, 1, 2});
      }
    };
    add(0, c.before);
    physics.Step();
    const size_t before = physics.RebuildCount();
    add(c.before, c.batch);
    EXPECT_EQ(physics.RebuildCount(), before) << "nothing happens before the next query";
    const float last = static_cast<float>(c.before + c.batch - 1) * 2;
    ASSERT_TRUE(physics.Raycast({0, 10, last}, {0, -1, 0}, 100, -1, hit));
    EXPECT_EQ(physics.RebuildCount() - before, c.builds);
    EXPECT_FLOAT_EQ(hit.Collider()->GetTransform().Position().z, last);
    EXPECT_EQ(physics.ColliderCount(), static_cast<size_t>(c.before + c.batch));
  }
}

TEST_F(PhysicsTest, ATreeBuiltInOnePassAnswersAsOneGrownByInserts) {
  // Boxes turned, scaled, nested, touching and at equal distances, inserted one by one;
  // then the same rays after the tree is built anew.
  rt::PhysicsWorld& physics = runtime.GetPhysics();
  physics.SetAutoRebuild(false);
  rt::GameObject& turned = runtime.GetScene().CreateObject("turned");
  turned.GetTransform().SetPositionAndRotation({3, 0, 7}, rt::Math::Yaw(30) * rt::Math::Pitch(-20));
  for (int i = 0; i < 300; ++i) {
    const float f = static_cast<float>(i);
    const Vector3 at{std::fmod(f * 1.7f, 13.0f) - 6, std::fmod(f * 0.9f, 3.0f), std::fmod(f * 2.3f, 29.0f)};
    auto& box = Box("b" + std::to_string(i), at, {0.5f + std::fmod(f, 3.0f), 1, 1 + std::fmod(f, 2.0f)}, i % 7 == 0,
                    i % 3 == 0 ? &turned : nullptr, i % 5 == 0 ? kWall : kRoad);
    if (i % 4 == 0) box.GetTransform().SetLocalRotation(rt::Math::Yaw(f * 11));
  }
  Box("twinA", {20, 0, 40}, {2, 2, 2});
  Box("twinB", {20, 0, 40}, {2, 2, 2});  // same place: the earlier one is hit
  struct Answer {
    const rt::Collider* collider;
    float distance;
    Vector3 normal, point;
    bool operator==(const Answer&) const = default;
  };
  auto answers = [&] {
    std::vector<Answer> out;
    for (int x = -8; x <= 22; ++x)
      for (int z = -2; z <= 42; z += 3)
        for (const Vector3 dir : {Vector3(0, -1, 0), Vector3(0.3f, -1, 0.2f), Vector3(0, 0, 1)}) {
          const Vector3 origin = dir.z == 1 ? Vector3(x * 0.5f, 0.5f, -5.0f + z) : Vector3(x, 10, z);
          for (int mask : {-1, rt::Layers::Mask("RoadRay")}) {
            rt::RaycastHit h;
            physics.Raycast(origin, dir, 60, mask, h);
            out.push_back({h.Collider(), h.Distance(), h.Normal(), h.Point()});
          }
        }
    return out;
  };
  const std::vector<Answer> grown = answers();
  size_t hits = 0;
  for (const Answer& a : grown) hits += a.collider != nullptr;
  ASSERT_GT(hits, grown.size() / 4);
  physics.RebuildTree();
  EXPECT_EQ(physics.RebuildCount(), 1u);
  EXPECT_TRUE(answers() == grown);
  ASSERT_TRUE(Ray({20, 10, 40}, {0, -1, 0}));
  EXPECT_EQ(hit.Collider()->Name(), "twinA");
}

TEST_F(PhysicsTest, RaysFromAboutTheSamePlaceAnswerAsTheTreeWalkWhileTheRoadChanges) {
  // A runner's probes going down a road of tiles and walls (some turned, some twins at one
  // place), with a solid body beside it, while boxes around it move a little or far, leave
  // and come back, turn trigger, change layer, grow and come new. Every ray is asked twice:
  // from the solids gathered around earlier rays, and by the tree walk.
  rt::PhysicsWorld& physics = runtime.GetPhysics();
  std::vector<rt::BoxCollider*> boxes;
  for (int i = 0; i < 60; ++i) {
    const float z = 4.0f * static_cast<float>(i);
    boxes.push_back(&Box("tile" + std::to_string(i), {0, -0.5f, z}, {4, 1, 4}));
    if (i % 9 == 4) boxes.push_back(&Box("twin" + std::to_string(i), {0, -0.5f, z}, {4, 1, 4}));
    for (float side : {-2.5f, 2.5f})
      boxes.push_back(&Box("wall" + std::to_string(i), {side, 1, z}, {1, 2, 4}, false, nullptr, kWall));
    auto& bump = Box("bump" + std::to_string(i), {static_cast<float>(i % 3) - 1, 0.2f, z + 1}, {0.8f, 0.4f, 0.8f},
                     i % 5 == 0);
    if (i % 2 == 0) bump.GetTransform().SetLocalRotation(rt::Math::Yaw(static_cast<float>(i) * 7));
    boxes.push_back(&bump);
  }
  rt::GameObject& body = runtime.GetScene().CreateObject("body");
  body.SetLayer(kRoad);
  body.AddComponent<rt::KinematicBody>();
  body.AddComponent<rt::BoxCollider>().SetSize({0.6f, 0.6f, 0.6f});

  struct Answer {
    bool hit;
    const rt::Collider* collider;
    float distance;
    Vector3 normal, point;
    bool operator==(const Answer&) const = default;
  };
  auto ask = [&](bool spots, Vector3 origin, Vector3 dir, float reach, int mask) {
    physics.SetRaySpots(spots);
    rt::RaycastHit h;
    const bool hitSomething = physics.Raycast(origin, dir, reach, mask, h);
    return Answer{hitSomething, h.Collider(), h.Distance(), h.Normal(), h.Point()};
  };
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  const int road = rt::Layers::Mask("RoadRay"), wall = rt::Layers::Mask("CameraRay");
  size_t rays = 0, hits = 0;
  for (int frame = 0; frame < 700; ++frame) {
    const float z = 0.3f * static_cast<float>(frame);
    const float x = 1.5f * std::sin(z * 0.1f);
    body.GetTransform().SetPosition({x + 0.5f, 0.3f, z + 1.5f});
    // Something near the runner or far off changes.
    rt::BoxCollider& box = *boxes[next(static_cast<uint32_t>(boxes.size()))];
    rt::Transform& t = box.GetTransform();
    switch (next(8)) {
      case 0: t.SetPosition(t.Position() + Vector3(0, 0, 0.2f)); break;
      case 1: t.SetPosition({x, -0.5f, z + 2}); break;
      case 2: t.SetPosition(t.Position() + Vector3(0, 0, 40)); break;
      case 3: box.GetGameObject().SetActive(!box.GetGameObject().ActiveSelf()); break;
      case 4: box.SetTrigger(!box.IsTrigger()); break;
      case 5: box.GetGameObject().SetLayer(box.GetGameObject().Layer() == kRoad ? kWall : kRoad); break;
      case 6: box.SetSize(box.Size() * 1.1f); break;
      default:
        if (boxes.size() < 400) boxes.push_back(&Box("new" + std::to_string(frame), {x, 0, z + 3}, {1, 1, 1}));
    }
    if (frame % 50 == 0) Step();
    const float tilt = 0.05f * static_cast<float>(frame % 7) - 0.15f;
    const struct {
      Vector3 origin, dir;
      float reach;
      int mask;
    } probes[] = {
        {{x, 10, z}, {0, -1, tilt}, 100, road},
        {{x, 0.5f, z}, {1, 0, tilt}, 10, wall},
        {{x + 0.1f, 10, z}, {0, -1, 0}, 100, road},
        {{x, 0.5f, z}, {-1, 0, 0}, 10, -1},
    };
    for (const auto& p : probes) {
      if (&p == &probes[3] && frame % 10 != 0) continue;  // now and then a ray from elsewhere
      const Answer fromSpot = ask(true, p.origin, p.dir, p.reach, p.mask);
      const Answer walked = ask(false, p.origin, p.dir, p.reach, p.mask);
      ASSERT_TRUE(fromSpot == walked) << "frame " << frame << " ray from z " << p.origin.z;
      ++rays;
      hits += walked.hit;
    }
  }
  EXPECT_GT(hits, rays / 2);
  // The spots were asked, and gathered far less often than there were rays.
  EXPECT_GT(physics.RaySpotGathers(), 0u);
  EXPECT_LT(physics.RaySpotGathers(), rays / 2);
  // A long ray walks the tree.
  const size_t gathers = physics.RaySpotGathers();
  physics.SetRaySpots(true);
  Ray({0, -0.5f, -1000}, {0, 0, 1}, 2000, road);
  EXPECT_EQ(physics.RaySpotGathers(), gathers);
}

TEST_F(PhysicsTest, CollidersChangedBeforeTheirFirstQueryAreSeenAsTheyAreThen) {
  // Each case in a lane of its own; nothing is queried until all are made and changed.
  struct Case {
    const char* what;
    std::function<void(rt::BoxCollider&, rt::GameObject& parent)> change;
    float distance;  // from 10 above the lane's origin down; < 0: a miss
  };
  const Case cases[] = {
      {"unchanged", [](rt::BoxCollider&, rt::GameObject&) {}, 9.5f},
      {"moved", [](rt::BoxCollider& b, rt::GameObject&) { b.GetTransform().SetLocalPosition({0, 2, 0}); }, 7.5f},
      {"its parent moved", [](rt::BoxCollider&, rt::GameObject& p) { p.GetTransform().Translate({0, -3, 0}); },
       12.5f},
      {"resized", [](rt::BoxCollider& b, rt::GameObject&) { b.SetSize({1, 5, 1}); }, 7.5f},
      {"re-centred", [](rt::BoxCollider& b, rt::GameObject&) { b.SetCenter({0, 1, 0}); }, 8.5f},
      {"disabled", [](rt::BoxCollider& b, rt::GameObject&) { b.SetEnabled(false); }, -1},
      {"disabled, moved, enabled again",
       [](rt::BoxCollider& b, rt::GameObject&) {
         b.SetEnabled(false);
         b.GetTransform().SetLocalPosition({0, 1, 0});
         b.SetEnabled(true);
       },
       8.5f},
      {"moved out of its lane", [](rt::BoxCollider& b, rt::GameObject&) { b.GetTransform().Translate({3, 0, 0}); },
       -1},
  };
  std::vector<rt::BoxCollider*> boxes;
  for (size_t i = 0; i < std::size(cases); ++i) {
    rt::GameObject& parent = runtime.GetScene().CreateObject("lane");
    parent.GetTransform().SetPosition({static_cast<float>(i) * 10, 0, 0});
    boxes.push_back(&Box(cases[i].what, {0, 0, 0}, {1, 1, 1}, false, &parent));
    cases[i].change(*boxes.back(), parent);
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const bool got = Ray({static_cast<float>(i) * 10, 10, 0}, {0, -1, 0});
    EXPECT_EQ(got, cases[i].distance >= 0);
    if (got) {
      EXPECT_EQ(hit.Collider(), boxes[i]);
      EXPECT_NEAR(hit.Distance(), cases[i].distance, 1e-5f);
    }
  }
}

TEST_F(PhysicsTest, ABodyMovingWithinItsRoomIsSeenWhereItIs) {
  // The body's boxes keep a padded place in the tree; rays and pairs still see the boxes
  // themselves, at every small step.
  rt::GameObject& player = Body("player", {0, 0, 0});
  auto& bumper = Box("bumper", {0, 0, 0}, {1, 1, 1}, false, &player, kWall);  // solid, so rays hit it
  Ear("gate", {0, 0, 5});
  const int wall = rt::Layers::Mask("CameraRay");
  Step();
  for (int k = 1; k <= 20; ++k) {
    SCOPED_TRACE(k);
    const float z = static_cast<float>(k) * 0.25f;  // exact steps: first touch at z = 4
    player.GetTransform().SetPosition({0, 0, z});
    ASSERT_TRUE(Ray({0, 0, -10}, {0, 0, 1}, 100, wall));
    EXPECT_EQ(hit.Collider(), &bumper);
    EXPECT_FLOAT_EQ(hit.Distance(), 9.5f + z);
    EXPECT_FALSE(Ray({0.55f, 0, -10}, {0, 0, 1}, 100, wall)) << "beside the box, inside its room";
    EXPECT_FALSE(Ray({0, 0, z - 0.55f}, {0, -1, 0}, 100, wall));
    EXPECT_EQ(Enters(Step()), k == 16 ? (V{"player<-gate", "gate<-player", "gate<-bumper"}) : V{});
  }
}

TEST_F(PhysicsTest, RaysSeeAMovedTriggerOnceItIsMadeSolid) {
  auto& box = Box("box", {0, 0, 10}, {1, 1, 1}, true);
  Step();
  box.GetTransform().SetPosition({0, 0, 30});
  EXPECT_FALSE(Ray({0, 0, 0}, {0, 0, 1}));
  box.SetTrigger(false);
  ASSERT_TRUE(Ray({0, 0, 0}, {0, 0, 1}));
  EXPECT_FLOAT_EQ(hit.Distance(), 29.5f);
  box.SetTrigger(true);
  box.GetTransform().SetPosition({0, 0, 50});
  EXPECT_FALSE(Ray({0, 0, 0}, {0, 0, 1}));
  Step();
  box.SetTrigger(false);
  ASSERT_TRUE(Ray({0, 0, 0}, {0, 0, 1}));
  EXPECT_FLOAT_EQ(hit.Distance(), 49.5f);
}

// Trigger enters.

TEST_F(PhysicsTest, CollidersSwitchedBetweenTriggerAndSolidAnswerAsTheyAreNow) {
  // Switched while new (before any query) and again once in the world: rays hit only what
  // is solid at the time, and a body's solid box pairs only with what is a trigger then.
  rt::GameObject& player = Body("player", {0, 0, 0});
  player.GetComponent<rt::Collider>()->SetTrigger(false);
  auto& rock = Ear("rock", {0, 0, 0.5f}, {1, 1, 1}, nullptr, false);  // solid against solid
  auto& gate = Ear("gate", {0, 5, 10}, {1, 1, 1}, nullptr, true);
  auto& rockBox = *rock.GetGameObject().GetComponent<rt::Collider>();
  auto& gateBox = *gate.GetGameObject().GetComponent<rt::Collider>();
  gateBox.SetTrigger(false);  // still new: made solid before it is in the tree
  ASSERT_TRUE(Ray({0, 10, 10}, {0, -1, 0}));
  EXPECT_EQ(hit.Collider(), &gateBox);
  EXPECT_EQ(Enters(Step()), V{});

  rockBox.SetTrigger(true);  // in the tree: moves over to the triggers
  EXPECT_EQ(Enters(Step()), (V{"player<-rock", "rock<-player"}));
  EXPECT_FALSE(Ray({0, 10, 0.9f}, {0, -1, 0}));
  gateBox.SetTrigger(true);
  EXPECT_FALSE(Ray({0, 10, 10}, {0, -1, 0}));
  player.GetTransform().SetPosition({0, 5, 10});
  EXPECT_EQ(Enters(Step()), (V{"player<-gate", "gate<-player"}));
  rockBox.SetTrigger(false);
  ASSERT_TRUE(Ray({0, 10, 0.9f}, {0, -1, 0}));
  EXPECT_EQ(hit.Collider(), &rockBox);
  EXPECT_EQ(runtime.GetPhysics().ColliderCount(), 3u);
}

TEST_F(PhysicsTest, EnterFiresOnBothSidesOnceAndAgainAfterSeparating) {
  rt::GameObject& player = Body("player", {0, 0, 0});
  Ear("gate", {0, 0, 5});
  EXPECT_EQ(Enters(Step()), V{});

  player.GetTransform().SetPosition({0, 0, 4.5f});
  EXPECT_EQ(Enters(Step()), (V{"player<-gate", "gate<-player"}));
  player.GetTransform().SetPosition({0, 0, 5.2f});  // still overlapping
  EXPECT_EQ(Enters(Step()), V{});
  player.GetTransform().SetPosition({0, 0, 7});
  EXPECT_EQ(Enters(Step()), V{});
  player.GetTransform().SetPosition({0, 0, 5});
  EXPECT_EQ(Enters(Step()), (V{"player<-gate", "gate<-player"}));
}

TEST_F(PhysicsTest, PairsNeedABodyATriggerAndTwoBodies) {
  // Static triggers overlapping each other, a static solid overlapping a trigger: nothing.
  Ear("a", {0, 0, 0});
  Ear("b", {0, 0, 0.5f});
  Ear("solid", {0, 0, -0.5f}, {1, 1, 1}, nullptr, false);
  // A body's own volumes overlap one another and never pair.
  rt::GameObject& player = Body("player", {20, 0, 0});
  Ear("foot", {0, 0, 0}, {1, 1, 1}, &player);
  Ear("solidFoot", {0, 0.2f, 0}, {1, 1, 1}, &player, false);
  // A solid of the body against a solid of the scene: no trigger, no enter.
  Ear("rock", {20, 0.4f, 0}, {1, 1, 1}, nullptr, false);
  EXPECT_EQ(Enters(Step()), (V{"player<-rock", "rock<-player", "foot<-rock", "rock<-foot"}));
}

TEST_F(PhysicsTest, TwoCollidersOfOneBodyEnteringOneVolumeInOneFrameFireTwice) {
  rt::GameObject& player = Body("player", {0, 0, 0});
  Ear("footL", {-0.3f, -0.5f, 0}, {0.2f, 0.2f, 0.2f}, &player);
  Ear("death", {0, -0.5f, 3}, {4, 1, 1});
  Step();
  player.GetTransform().SetPosition({0, 0, 3});
  EXPECT_EQ(Enters(Step()), (V{"player<-death", "death<-player", "footL<-death", "death<-footL"}));
}

TEST_F(PhysicsTest, AnimatedAndMovedVolumesAreSynchronisedAtThePhysicsStep) {
  rt::GameObject& player = Body("player", {0, 0, 0});
  TriggerEar& foot = Ear("foot", {0, -2, 0}, {0.2f, 0.2f, 0.2f}, &player);
  Ear("speed", {0, -1, 0}, {4, 0.5f, 4});
  Step();
  // Moved late in the frame (as animation does): heard at the next step 5, before Update.
  foot.GetTransform().SetLocalPosition({0, -1, 0});
  EXPECT_EQ(Step(), (V{"foot<-speed", "speed<-foot", "player.Update", "foot.Update", "speed.Update"}));

  // The volume moves with its parent too.
  player.GetTransform().SetPosition({0, 0, 10});
  Step();
  Ear("speed2", {0, -1, 10}, {4, 0.5f, 4});
  EXPECT_EQ(Enters(Step()), (V{"foot<-speed2", "speed2<-foot"}));
}

TEST_F(PhysicsTest, ABodyStandingStillMeetsWhatChangesAroundIt) {
  // The body does not move, so nothing of its own tells the world to look again: every
  // change comes from the other side, near its place or from far away.
  struct Case {
    const char* what;
    std::function<void()> change;
    V enters;
  };
  const Case cases[] = {
      {"a volume moved onto it from afar",
       [this] { Find("far").GetTransform().SetPosition({0, 0, 0.5f}); }, {"player<-far", "far<-player"}},
      {"a volume made on it", [this] { Ear("new", {0, 0.5f, 0}); }, {"player<-new", "new<-player"}},
      {"a solid on it made a trigger",
       [this] { Find("rock").GetComponent<rt::Collider>()->SetTrigger(true); },
       {"player<-rock", "rock<-player"}},
      {"a volume beside it grown onto it",
       [this] { Find("pad").GetComponent<rt::BoxCollider>()->SetSize({1, 1, 3}); },
       {"player<-pad", "pad<-player"}},
      {"the volume on it taken away and another put there",
       [this] {
         Find("on").GetComponent<rt::Collider>()->SetEnabled(false);
         Ear("again", {0, -0.5f, 0});
       },
       {"player<-again", "again<-player"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    runtime.GetScene().Clear();
    // A solid body's box: a solid on it makes no pair until it is a trigger.
    Body("player", {0, 0, 0}).GetComponent<rt::Collider>()->SetTrigger(false);
    Ear("far", {0, 0, 50});
    Ear("rock", {0, 0, 0.9f}, {1, 1, 1}, nullptr, false);
    Ear("pad", {0, 0, -1.8f});
    Ear("on", {0, -0.5f, 0});
    for (int i = 0; i < 40; ++i) Ear("coin" + std::to_string(i), {3, 0, i * 1.5f - 30});
    EXPECT_EQ(Enters(Step()), (V{"player<-on", "on<-player"}));
    EXPECT_EQ(Enters(Step()), V{});
    c.change();
    EXPECT_EQ(Enters(Step()), c.enters);
    EXPECT_EQ(Enters(Step()), V{});
  }
}

TEST_F(PhysicsTest, AVolumeThatLeftAndCameBackFiresAgain) {
  Body("player", {0, 0, 0});
  TriggerEar& gate = Ear("gate", {0, 0, 0.5f});
  Step();
  struct Case {
    const char* what;
    std::function<void()> away, back;
  };
  const Case cases[] = {
      {"deactivated", [&] { gate.GetGameObject().SetActive(false); }, [&] { gate.GetGameObject().SetActive(true); }},
      {"collider disabled", [&] { gate.GetComponent<rt::Collider>()->SetEnabled(false); },
       [&] { gate.GetComponent<rt::Collider>()->SetEnabled(true); }},
      {"within one frame", [] {}, [&] {
         gate.GetGameObject().SetActive(false);
         gate.GetGameObject().SetActive(true);
       }},
  };
  for (const Case& c : cases) {
    c.away();
    EXPECT_EQ(Enters(Step()), V{}) << c.what;
    c.back();
    EXPECT_EQ(Enters(Step()), (V{"player<-gate", "gate<-player"})) << c.what;
    EXPECT_EQ(Enters(Step()), V{}) << c.what;
  }
}

TEST_F(PhysicsTest, AVolumeRemovedByAnEarlierEnterIsNotCalled) {
  rt::GameObject& player = Body("player", {0, 0, 20});
  TriggerEar& first = Ear("first", {0, 0, 0});
  TriggerEar& gone = Ear("gone", {0, 0, 0.2f});
  TriggerEar& hidden = Ear("hidden", {0, 0, -0.2f});
  rt::GameObject& piece = runtime.GetScene().CreateObject("piece");
  Ear("onPiece", {0, 0, 0.1f}, {1, 1, 1}, &piece);  // goes with its piece
  first.onEnter = [&](rt::Collider&) {
    rt::Destroy(gone.GetGameObject());
    hidden.GetGameObject().SetActive(false);
    rt::Destroy(piece);
  };
  Step();
  player.GetTransform().SetPosition({0, 0, 0});
  EXPECT_EQ(Enters(Step()), (V{"player<-first", "first<-player"}));
}

TEST_F(PhysicsTest, AThrowingReceiverEndsOnlyItsOwnCall) {
  rt::LogCapture log;
  rt::GameObject& player = Body("player", {0, 0, 5});
  player.GetComponent<TriggerEar>()->onEnter = [](rt::Collider&) { throw std::runtime_error("boom"); };
  Ear("gate", {0, 0, 0});
  Step();
  player.GetTransform().SetPosition({0, 0, 0});
  EXPECT_EQ(Enters(Step()), (V{"player<-gate", "gate<-player"}));
  EXPECT_TRUE(log.Contains("OnTriggerEnter in TriggerEar on player: boom"));
}

TEST_F(PhysicsTest, BodiesFollowTheKinematicBodyAndTheHierarchy) {
  rt::GameObject& player = Body("player", {0, 0, 0});
  TriggerEar& stray = Ear("stray", {0, 0, 0});  // a static volume inside the player
  Ear("rock", {0, 0, 0.3f});  // static too
  EXPECT_EQ(Enters(Step()), (V{"player<-stray", "stray<-player", "player<-rock", "rock<-player"}));

  // Joining the body: no pair with the body's own root, but one with the rock.
  stray.GetTransform().SetParent(&player.GetTransform());
  EXPECT_EQ(Enters(Step()), (V{"stray<-rock", "rock<-stray"}));

  // The body gone, everything is static: nothing is looked for any more.
  player.GetComponent<rt::KinematicBody>()->SetEnabled(false);
  EXPECT_EQ(Enters(Step()), V{});
  player.GetTransform().SetPosition({0, 0, 0.1f});
  EXPECT_EQ(Enters(Step()), V{});
  // Back as a body: the pairs begin again.
  player.GetComponent<rt::KinematicBody>()->SetEnabled(true);
  EXPECT_EQ(Enters(Step()), (V{"player<-rock", "rock<-player", "stray<-rock", "rock<-stray"}));
}

TEST_F(PhysicsTest, AColliderTakenOutOfABodyIsStaticWhileItMovesAndJoinsAgain) {
  rt::GameObject& player = Body("player", {0, 0, 0});
  TriggerEar& foot = Ear("foot", {0, 0, 0}, {1, 1, 1}, &player);
  Ear("gate", {0, 0, 5});
  EXPECT_EQ(Enters(Step()), V{});
  player.GetTransform().SetPosition({0, 0, 5});
  EXPECT_EQ(Enters(Step()), (V{"player<-gate", "gate<-player", "foot<-gate", "gate<-foot"}));

  // Out of the body: a static volume meets no other static one, wherever it goes.
  foot.GetTransform().SetParent(nullptr);
  player.GetTransform().SetPosition({0, 0, -5});
  EXPECT_EQ(Enters(Step()), V{});
  foot.GetTransform().SetPosition({0, 0, 20});
  EXPECT_EQ(Enters(Step()), V{});
  foot.GetTransform().SetPosition({0, 0, 5});
  EXPECT_EQ(Enters(Step()), V{});

  // Back under the player, where it stands: the body's again.
  foot.GetTransform().SetParent(&player.GetTransform());
  EXPECT_EQ(Enters(Step()), (V{"foot<-gate", "gate<-foot"}));
}

// The feet of one body move in each other's places at every frame (as running does): each
// still meets the gates it reaches, on the frame it reaches them.
TEST_F(PhysicsTest, FeetOfOneBodyMovingBesideEachOtherMeetWhatTheyReach) {
  rt::GameObject& player = Body("player", {0, 0, 0});
  TriggerEar& left = Ear("footL", {-0.3f, 0, 0}, {0.2f, 0.2f, 0.2f}, &player);
  TriggerEar& right = Ear("footR", {0.3f, 0, 0}, {0.2f, 0.2f, 0.2f}, &player);
  Ear("gateL", {-0.3f, 0, 3}, {0.2f, 0.2f, 0.2f});
  Ear("gateR", {0.3f, 0, 4}, {0.2f, 0.2f, 0.2f});
  EXPECT_EQ(Enters(Step()), V{});
  std::vector<std::string> heard;
  for (int frame = 1; frame <= 50; ++frame) {
    const float z = 0.1f * static_cast<float>(frame);
    left.GetTransform().SetLocalPosition({-0.3f, 0, z});
    right.GetTransform().SetLocalPosition({0.3f, 0, z - 0.05f});
    for (const std::string& e : Enters(Step())) heard.push_back(std::to_string(frame) + " " + e);
  }
  EXPECT_EQ(heard, (V{"29 footL<-gateL", "29 gateL<-footL", "39 footR<-gateR", "39 gateR<-footR"}));
}

TEST_F(PhysicsTest, TwoBodiesPairOnce) {
  Body("a", {0, 0, 0});
  Body("b", {0, 0, 0.5f});
  EXPECT_EQ(Enters(Step()), (V{"a<-b", "b<-a"}));
  EXPECT_EQ(Enters(Step()), V{});
}

TEST_F(PhysicsTest, ARoadRebuiltByAReceiverFiresAfreshOnceAndThenStaysQuiet) {
  // A foot entering the death volume tears the road down and lays it out again at once.
  rt::GameObject& player = Body("player", {0, 0, 20});
  Ear("foot", {0.3f, 0, 0}, {0.2f, 0.2f, 0.2f}, &player);
  rt::GameObject* road = nullptr;
  std::function<void(rt::Collider&)> restart;
  auto layOut = [&] {
    road = &runtime.GetScene().CreateObject("road");
    Ear("death", {0, 0, 0}, {4, 1, 1}, road).onEnter = restart;
    Ear("gold", {0, 0, 0}, {4, 1, 1}, road);
  };
  int restarts = 0;
  restart = [&](rt::Collider& other) {
    if (other.Name() != "foot" || restarts++ > 0) return;
    rt::Destroy(*road);
    layOut();
  };
  layOut();
  Step();
  player.GetTransform().SetPosition({0, 0, 0});
  // Pairs after death<-foot belong to the torn-down road: nobody hears them.
  EXPECT_EQ(Enters(Step()), (V{"player<-death", "death<-player", "player<-gold", "gold<-player", "foot<-death",
                               "death<-foot"}));
  EXPECT_EQ(Enters(Step()), (V{"player<-death", "death<-player", "player<-gold", "gold<-player", "foot<-death",
                               "death<-foot", "foot<-gold", "gold<-foot"}));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(Enters(Step()), V{}) << "frame " << i;
}

TEST_F(PhysicsTest, AKinematicBodyAddedAtRunTimeMakesItsSubtreeOneBody) {
  rt::GameObject& player = Ear("player", {0, 0, 0}).GetGameObject();
  Ear("foot", {0, 0, 0}, {1, 1, 1}, &player);
  Ear("gate", {0, 0, 0.5f});
  EXPECT_EQ(Enters(Step()), V{});  // all static so far
  player.AddComponent<rt::KinematicBody>();
  EXPECT_EQ(Enters(Step()), (V{"player<-gate", "gate<-player", "foot<-gate", "gate<-foot"}));
}

TEST_F(PhysicsTest, AColliderScaledToZeroLetsRaysThroughAndComesBack) {
  auto& shrunk = Box("shrunk", {0, 0, 5}, {4, 4, 1});
  Box("far", {0, 0, 10}, {4, 4, 1});
  shrunk.GetTransform().SetLocalScale({0, 0, 0});
  ASSERT_TRUE(Ray({0.5f, 0.5f, 0}, {0, 0, 1}));
  EXPECT_EQ(hit.Collider()->Name(), "far");
  shrunk.GetTransform().SetLocalScale({1, 1, 1});
  ASSERT_TRUE(Ray({0.5f, 0.5f, 0}, {0, 0, 1}));
  EXPECT_EQ(hit.Collider()->Name(), "shrunk");
}

}  // namespace
