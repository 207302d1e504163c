// The GL-free half of the 3D view on the shipped game: finding what the scene draws,
// culling and batching the mesh instances for the game camera, and building the effects'
// vertices, on the longest level (stage 3) at its start screen and a few seconds into the
// run. Reports the time per frame, the instances drawn and culled, the batches (draw calls
// of meshes) and the allocations per frame, which should be 0. A second case adds what a
// world with an Environment costs on top: the sun's box, its casters and their batches
// (the depth pass's draw calls), and the sky's rows.

#include <benchmark/benchmark.h>

#include "AllocCounter.h"
#include "FrameLoop.h"
#include "GameTypes.h"
#include "core/GameData.h"
#include "core/GameLogic.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/render/Render.h"
#include "rt/ui/ScriptedInput.h"
#include "rt/window/SceneBatch.h"
#include "rt/window/SceneView.h"
#include "screens/MainUI.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kAspect = 540.0f / 960.0f;

// Steps the shipped scene to stage 3's start screen, then `runSeconds` into the run.
void ReachStage3(rt::Runtime& runtime, rt::ScriptedInput& input, double runSeconds) {
  game::RegisterGameTypes(runtime.GetTypes());
  runtime.GetInput().SetSource(&input);
  runtime.LoadScene("scenes/main");
  runtime.Step(kDt);
  runtime.Post([] {
    game::GameData::Instance()->SetCurStage(3);
    game::GameLogic::Instance()->StartGame(false);
    game::MainUI::Instance()->ShowStart();
  });
  for (int i = 0; i < 5; ++i) runtime.Step(kDt);
  if (runSeconds <= 0) return;
  input.Click(runtime.FrameCount() + 1, "Canvas/StartUI/btnStart");
  const double from = runtime.Now();
  while (runtime.Now() - from < runSeconds) runtime.Step(kDt);
}

rt::RuntimeOptions ShippedOptions() {
  rt::RuntimeOptions options;
  options.assetsDir = SPLITSTRIDE_ASSETS;
  options.adNetwork = false;
  return options;
}

// The shipped game at stage 3, `runSeconds` into the run.
struct Stage3 {
  explicit Stage3(double runSeconds) { ReachStage3(runtime, input, runSeconds); }
  rt::Runtime runtime{ShippedOptions()};
  rt::ScriptedInput input;
};

void BM_CollectAndBatch(benchmark::State& state) {
  rt::Log::SetSink(nullptr);
  Stage3 stage(static_cast<double>(state.range(0)));
  rt::Runtime& runtime = stage.runtime;

  rt::window::SceneCollector collector;
  rt::window::FrameStats stats;
  const auto frame = [&] {
    stats.Reset();
    collector.Collect(runtime.GetScene());
    for (const rt::Camera* camera : collector.Cameras()) {
      const rt::window::CameraView view = rt::window::CameraView::Of(*camera, kAspect);
      collector.PrepareMeshes(view, stats);
      collector.PrepareEffects(view, stats);
      benchmark::DoNotOptimize(collector.Instances().data());
    }
  };
  for (int i = 0; i < 3; ++i) frame();  // shapes analysed, vectors at their size
  const bench::FrameCost cost = bench::MeasureFrames(state, frame);
  state.counters["us_per_frame"] = cost.nsPerFrame / 1000;
  state.counters["objects"] = static_cast<double>(runtime.GetScene().ObjectCount());
  state.counters["found"] = static_cast<double>(collector.ItemCount());
  state.counters["instances"] = stats.instances;
  state.counters["culled"] = stats.culled;
  state.counters["batches"] = static_cast<double>(collector.Batches().size());
  state.counters["particles"] = stats.particles;
  rt::Log::SetSink(rt::Log::StderrSink);
}
// 0: the start screen; 4: four seconds into the run.
BENCHMARK(BM_CollectAndBatch)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

// The same frame with the sun's shadow map: the box around the camera's focus, the casters
// in it batched (before the view's own batches, as the drawer does), and the sky's rows.
void BM_CollectWithShadows(benchmark::State& state) {
  rt::Log::SetSink(nullptr);
  Stage3 stage(static_cast<double>(state.range(0)));
  rt::Runtime& runtime = stage.runtime;

  rt::window::SceneCollector collector;
  rt::window::FrameStats stats;
  size_t casters = 0, casterBatches = 0;
  const rt::Vector3 sun{-0.35f, 0.8f, -0.6f};
  const auto frame = [&] {
    stats.Reset();
    collector.Collect(runtime.GetScene());
    for (const rt::Camera* camera : collector.Cameras()) {
      if (!camera->targetTexture.empty()) continue;
      const rt::window::CameraView view = rt::window::CameraView::Of(*camera, kAspect);
      const rt::window::ShadowView box = rt::window::ShadowView::For(view, sun, 512);
      collector.PrepareShadows(box, view);
      casters = collector.Instances().size();
      casterBatches = collector.Batches().size();
      benchmark::DoNotOptimize(rt::window::SkyRows(view));
      collector.PrepareMeshes(view, stats);
      collector.PrepareEffects(view, stats);
      benchmark::DoNotOptimize(collector.Instances().data());
    }
  };
  for (int i = 0; i < 3; ++i) frame();
  const bench::FrameCost cost = bench::MeasureFrames(state, frame);
  state.counters["us_per_frame"] = cost.nsPerFrame / 1000;
  state.counters["casters"] = static_cast<double>(casters);
  state.counters["caster_batches"] = static_cast<double>(casterBatches);
  state.counters["instances"] = stats.instances;
  state.counters["batches"] = static_cast<double>(collector.Batches().size());
  rt::Log::SetSink(rt::Log::StderrSink);
}
BENCHMARK(BM_CollectWithShadows)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
