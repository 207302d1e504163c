// The built-in player's own cost per frame: finding the character along the road and
// deciding from the volumes around it, on roads of growing length; and the scan at a
// stage's start.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "AutoPlayer.h"
#include "rt/core/Runtime.h"
#include "rt/physics/Collider.h"

namespace {

// n pieces as the builder lays them (a surface on "RoadRay", 4 long), a right bend of 36
// short pieces every 100; a middle death volume on every second straight piece, a sides
// speed-up on every fifth, a pad on every seventh.
struct Road {
  rt::Runtime runtime;
  rt::GameObject* character = nullptr;
  std::vector<rt::Vector3> points;  // where the character stands, one per frame at 7 u/s

  explicit Road(int n) {
    rt::Scene& scene = runtime.GetScene();
    rt::GameObject& root = scene.CreateObject("RoadRoot");
    root.SetTag("RoadRoot");
    auto box = [&](rt::GameObject& parent, const char* tag, rt::Vector3 centre, rt::Vector3 size) {
      rt::GameObject& v = scene.CreateObject(tag, &parent.GetTransform());
      v.SetTag(tag);
      rt::BoxCollider& b = v.AddComponent<rt::BoxCollider>();
      b.SetTrigger(true);
      b.SetCenter(centre);
      b.SetSize(size);
    };
    rt::Vector3 at{0, 0, 0};
    float heading = 0;
    for (int i = 0; i < n; ++i) {
      const bool curve = i % 136 >= 100;
      const float length = curve ? 1.0f : 4.0f;
      rt::GameObject& piece = scene.CreateObject("Road_" + std::to_string(i), &root.GetTransform());
      piece.GetTransform().SetPosition(at);
      piece.GetTransform().SetLocalEulerAngles({0, heading, 0});
      piece.SetLayer(rt::Layers::NameToIndex("RoadRay"));
      rt::BoxCollider& surface = piece.AddComponent<rt::BoxCollider>();
      surface.SetCenter({0, -0.25f, length / 2});
      surface.SetSize({4, 0.5f, length + 0.02f});
      box(piece, "Block_Pass", {0, 6, length / 2}, {4, 12, 0.2f});
      if (curve) {
        box(piece, "TurnR_2.5", {2.1f, 0.5f, 0.5f}, {0.2f, 3, 1.2f});
        heading += 2.5f;
      } else {
        if (i % 2 == 0) box(piece, "Trigger_Dead", {0, 0.5f, 1.5f}, {1.6f, 1, 0.6f});
        if (i % 5 == 0) {
          box(piece, "Trigger_Speedup", {-1.55f, 0.5f, 0.5f}, {0.9f, 1, 0.6f});
          box(piece, "Trigger_Speedup", {1.55f, 0.5f, 0.5f}, {0.9f, 1, 0.6f});
        }
        if (i % 7 == 0) box(piece, "Trigger_Jump", {0, 0.5f, 3.5f}, {4, 1, 0.4f});
      }
      for (float s = 0; s < length; s += 7.0f / 60)
        points.push_back(at + rt::Math::Euler({0, heading, 0}) * rt::Vector3(0, 0, s));
      at += rt::Math::Euler({0, heading, 0}) * rt::Vector3(0, 0, length);
    }
    character = &scene.CreateObject("Player");
  }
};

void BM_AutoPlayerFrame(benchmark::State& state) {
  Road road(static_cast<int>(state.range(0)));
  app::AutoPlayer player;
  player.ScanRoad();
  rt::Transform& t = road.character->GetTransform();
  const float reach = app::AutoPlayer::ReachAt(7);
  size_t i = 0;
  for (auto _ : state) {
    t.SetPosition(road.points[i]);
    benchmark::DoNotOptimize(app::AutoPlayer::Decide(player.View(t, reach), reach));
    if (++i == road.points.size()) {
      i = 0;
      state.PauseTiming();
      player.RescanRoad();
      state.ResumeTiming();
    }
  }
  state.counters["volumes"] = static_cast<double>(player.Volumes().size());
}
BENCHMARK(BM_AutoPlayerFrame)->Arg(100)->Arg(1000)->Arg(10000);

void BM_AutoPlayerScan(benchmark::State& state) {
  Road road(static_cast<int>(state.range(0)));
  app::AutoPlayer player;
  for (auto _ : state) {
    player.ScanRoad();
    benchmark::DoNotOptimize(player.Volumes().size());
  }
}
BENCHMARK(BM_AutoPlayerScan)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
