// Collision queries on a laid-out road.
//
// RayAfterBulkInsert: 10,000 static boxes put into the world one by one, then one ground
// probe, with the search tree as the inserts left it and after the rebuild that a bulk of
// new colliders brings about by itself.
//
// Frame: a road of N pieces with six colliders each and the character running along it:
// its root volume and two feet (a moving body of three trigger boxes) move every frame,
// then the physics step (sync + trigger pairs) and the game's three probes (pitch, side,
// ground). The cost should not grow with the road, and nothing should be allocated.
//
// ShippedLevelRay: shipped level 1 laid out by the stage builder, then ground probes down
// onto its pieces one after another (counter ns_per_ray). With moving:1 the character's
// body of three trigger boxes moves before every probe, as the game's probes follow its
// moves within a frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>

#include <vector>

#include "AllocCounter.h"
#include "FrameLoop.h"
#include "GameTypes.h"
#include "core/StandaloneStage.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/physics/Physics.h"

namespace {

using rt::Vector3;

constexpr float kPieceLength = 10;
constexpr float kStep = 0.2f;  // the character's advance per frame

rt::BoxCollider& AddBox(rt::Scene& scene, rt::Transform* parent, const char* name, const char* layer, Vector3 pos,
                        Vector3 size, bool trigger) {
  rt::GameObject& o = scene.CreateObject(name, parent);
  o.SetLayer(rt::Layers::NameToIndex(layer));
  o.GetTransform().SetLocalPose(pos, rt::Quaternion(1, 0, 0, 0), size);
  auto& box = o.AddComponent<rt::BoxCollider>();  // a unit box, sized by the scale
  box.SetTrigger(trigger);
  return box;
}

// One straight piece: drivable surface, two walls, the pass marker, a gold pickup and a
// barrier's volume.
void AddPiece(rt::Scene& scene, rt::Transform& root, int index) {
  rt::GameObject& piece = scene.CreateObject("Road", &root);
  piece.GetTransform().SetLocalPosition({0, 0, index * kPieceLength});
  rt::Transform* p = &piece.GetTransform();
  AddBox(scene, p, "surface", "RoadRay", {0, -0.5f, 5}, {4, 1, kPieceLength}, false);
  AddBox(scene, p, "wallR", "CameraRay", {2.25f, 0.5f, 5}, {0.5f, 1, kPieceLength}, false);
  AddBox(scene, p, "wallL", "Default", {-2.25f, 0.5f, 5}, {0.5f, 1, kPieceLength}, false);
  AddBox(scene, p, "pass", "Default", {0, 1, 0.5f}, {4, 2, 0.2f}, true);
  AddBox(scene, p, "gold", "Default", {1, 0.5f, 3}, {0.5f, 0.5f, 0.5f}, true);
  AddBox(scene, p, "barrier", "Default", {-1, 0.2f, 7}, {1.5f, 0.4f, 0.4f}, true);
}

struct Road {
  explicit Road(int pieces) {
    rt::Scene& scene = runtime.GetScene();
    rt::GameObject& root = scene.CreateObject("RoadRoot");
    for (int i = 0; i < pieces; ++i) AddPiece(scene, root.GetTransform(), i);
    length = static_cast<float>(pieces) * kPieceLength;
    player = &scene.CreateObject("Player");
    player->AddComponent<rt::KinematicBody>();
    player->AddComponent<rt::BoxCollider>().SetTrigger(true);
    player->GetTransform().SetPosition({0, 0.5f, 1});
    for (float side : {-0.3f, 0.3f}) {
      auto& foot = scene.CreateObject("foot", &player->GetTransform()).AddComponent<rt::BoxCollider>();
      foot.SetSize({0.2f, 0.2f, 0.3f});
      foot.SetTrigger(true);
      feet[side < 0 ? 0 : 1] = &foot.GetTransform();
    }
    auto start = std::chrono::steady_clock::now();
    runtime.GetPhysics().Step();  // the first step after the layout rebuilds the tree
    firstStepMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }

  // One frame of the character: move, physics step, the three probes.
  int Frame() {
    rt::PhysicsWorld& physics = runtime.GetPhysics();
    rt::Transform& t = player->GetTransform();
    Vector3 pos = t.Position();
    pos.z = pos.z + kStep < length ? pos.z + kStep : 1;
    t.SetPosition(pos);
    phase += 0.3f;
    feet[0]->SetLocalPosition({-0.3f, -0.4f + 0.1f * std::sin(phase), 0});
    feet[1]->SetLocalPosition({0.3f, -0.4f - 0.1f * std::sin(phase), 0});
    physics.Step();
    int hits = 0;
    rt::RaycastHit hit;
    const Vector3 raised = pos + Vector3(0, 10, 0);
    hits += physics.Raycast(raised, -t.Up(), 100, roadMask, hit);
    hits += physics.Raycast(pos, t.Right(), 10, wallMask, hit);
    hits += physics.Raycast(raised, -t.Up(), 100, roadMask, hit);
    return hits;
  }

  rt::Runtime runtime;
  rt::GameObject* player = nullptr;
  rt::Transform* feet[2] = {};
  float length = 0;
  float phase = 0;
  double firstStepMs = 0;
  const int roadMask = rt::Layers::Mask("RoadRay");
  const int wallMask = rt::Layers::Mask("CameraRay");
};

// Built once per size: the framework calls a benchmark several times while it settles.
Road& RoadOf(int pieces) {
  static std::unique_ptr<Road> road;
  static int built = -1;
  if (built != pieces) {
    road.reset();
    road = std::make_unique<Road>(pieces);
    built = pieces;
  }
  return *road;
}

void Frame(benchmark::State& state) {
  Road& road = RoadOf(static_cast<int>(state.range(0)));
  for (int i = 0; i < 200; ++i) road.Frame();  // pair lists at their size
  int hits = 0;
  bench::MeasureFrames(state, [&] { hits += road.Frame(); });
  if (hits < 2 * state.iterations()) state.SkipWithError("the probes missed the road");
  state.counters["colliders"] = static_cast<double>(road.runtime.GetPhysics().ColliderCount());
  state.counters["first_step_ms"] = road.firstStepMs;
}

// 10,000 static boxes along a line, inserted one by one; range(0) = 1 rebuilds the tree.
struct Boxes {
  explicit Boxes(bool rebuild) {
    rt::PhysicsWorld& physics = runtime.GetPhysics();
    physics.SetAutoRebuild(false);
    rt::Scene& scene = runtime.GetScene();
    for (int i = 0; i < 10000; ++i)
      AddBox(scene, nullptr, "box", "RoadRay", {0, -0.5f, static_cast<float>(i) * 2}, {4, 1, 2}, false);
    if (rebuild) physics.RebuildTree();
  }
  rt::Runtime runtime;
};

void RayAfterBulkInsert(benchmark::State& state) {
  const bool rebuild = state.range(0) != 0;
  static std::unique_ptr<Boxes> boxes[2];
  if (!boxes[rebuild]) {
    for (auto& b : boxes) b.reset();
    boxes[rebuild] = std::make_unique<Boxes>(rebuild);
  }
  rt::PhysicsWorld& physics = boxes[rebuild]->runtime.GetPhysics();
  rt::RaycastHit hit;
  float z = 1;
  int hits = 0;
  for (auto _ : state) {
    hits += physics.Raycast({0, 10, z}, {0, -1, 0}, 100, -1, hit);
    z = z + 7.3f < 20000 ? z + 7.3f : 1;
  }
  if (hits != state.iterations()) state.SkipWithError("a ray missed");
  state.counters["rebuilds"] = static_cast<double>(physics.RebuildCount());
}

// Shipped level 1 and a character body beside it.
struct ShippedLevel {
  static rt::RuntimeOptions Options() {
    rt::RuntimeOptions options;
    options.assetsDir = SPLITSTRIDE_ASSETS;
    options.adNetwork = false;
    return options;
  }
  ShippedLevel() : runtime(Options()) {
    rt::Log::SetSink(nullptr);
    game::RegisterGameTypes(runtime.GetTypes());
    stage = std::make_unique<game::StandaloneStage>(runtime);
    stage->Config().Init();
    stage->Logic().BuildStage(1);
    rt::Log::SetSink(rt::Log::StderrSink);
    rt::Scene& scene = runtime.GetScene();
    player = &scene.CreateObject("Player");
    player->AddComponent<rt::KinematicBody>();
    player->AddComponent<rt::BoxCollider>().SetTrigger(true);
    for (float side : {-0.3f, 0.3f}) {
      rt::GameObject& foot = scene.CreateObject("foot", &player->GetTransform());
      foot.GetTransform().SetLocalPosition({side, -0.4f, 0});
      foot.AddComponent<rt::BoxCollider>().SetTrigger(true);
    }
    runtime.GetPhysics().Step();
    const rt::Transform& root = stage->Root().GetTransform();
    for (int i = 0; i < root.ChildCount(); ++i) {
      const rt::Transform& piece = root.GetChild(i);
      if (piece.GetGameObject().Name().rfind("Road_", 0) == 0) {
        probes.push_back(piece.Position() + piece.Forward() * 1.5f + Vector3(0, 3, 0));
        rights.push_back(piece.Right());
      }
    }
  }
  rt::Runtime runtime;
  std::unique_ptr<game::StandaloneStage> stage;
  rt::GameObject* player = nullptr;
  std::vector<Vector3> probes;
  std::vector<Vector3> rights;  // of each probe's piece
};

void ShippedLevelRay(benchmark::State& state) {
  const bool moving = state.range(0) != 0;
  static std::unique_ptr<ShippedLevel> level;
  if (!level) level = std::make_unique<ShippedLevel>();
  rt::PhysicsWorld& physics = level->runtime.GetPhysics();
  rt::Transform& body = level->player->GetTransform();
  const int mask = rt::Layers::Mask("RoadRay");
  rt::RaycastHit hit;
  size_t i = 0;
  int hits = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const Vector3& at = level->probes[i];
    if (moving) body.SetPosition(at - Vector3(0, 2.5f, 0));
    hits += physics.Raycast(at, {0, -1, 0}, 10, mask, hit);
    i = i + 1 < level->probes.size() ? i + 1 : 0;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (hits < state.iterations() / 2) state.SkipWithError("the probes missed the road");
  state.counters["ns_per_ray"] = seconds / static_cast<double>(state.iterations()) * 1e9;
  state.counters["colliders"] = static_cast<double>(physics.ColliderCount());
  state.counters["rebuilds"] = static_cast<double>(physics.RebuildCount());
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

// The character's side ray: from its root across the road, looking for walls only.
void ShippedLevelSideRay(benchmark::State& state) {
  static std::unique_ptr<ShippedLevel> level;
  if (!level) level = std::make_unique<ShippedLevel>();
  rt::PhysicsWorld& physics = level->runtime.GetPhysics();
  const int mask = rt::Layers::Mask("CameraRay");
  rt::RaycastHit hit;
  size_t i = 0;
  int hits = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    hits += physics.Raycast(level->probes[i] - Vector3(0, 2.5f, 0), level->rights[i], 10, mask, hit);
    i = i + 1 < level->probes.size() ? i + 1 : 0;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["ns_per_ray"] = seconds / static_cast<double>(state.iterations()) * 1e9;
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

BENCHMARK(ShippedLevelRay)->ArgName("moving")->Arg(0)->Arg(1);
BENCHMARK(ShippedLevelSideRay);
BENCHMARK(RayAfterBulkInsert)->ArgName("rebuilt")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame)->ArgName("pieces")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
