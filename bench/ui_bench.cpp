// The widget step on a screen of 20 panels × 10 buttons (each with an icon image):
// an idle frame must cost next to nothing and allocate nothing, also when every panel lays
// its buttons out as a grid (as the shop does its cells); a frame with a tap pays for one
// hit test over every widget and one click.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "AllocCounter.h"
#include "FrameLoop.h"
#include "rt/Runtime.h"
#include "rt/Ui.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

void BuildScreen(rt::Runtime& runtime, int panels, int buttonsPerPanel, bool grids, int& clicks) {
  rt::Scene& scene = runtime.GetScene();
  rt::GameObject& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<rt::Canvas>();
  for (int p = 0; p < panels; ++p) {
    rt::GameObject& panel = scene.CreateObject("panel" + std::to_string(p), &canvas.GetTransform());
    auto& pt = panel.AddComponent<rt::UiTransform>();
    pt.SetAnchors({0, 0}, {1, 1});
    pt.SetSize({0, 0});
    for (int b = 0; b < buttonsPerPanel; ++b) {
      rt::GameObject& btn = scene.CreateObject("btn" + std::to_string(b), &panel.GetTransform());
      auto& bt = btn.AddComponent<rt::UiTransform>();
      bt.SetSize({100, 100});
      bt.SetAnchoredPosition({-450.0f + 100.0f * static_cast<float>(b), -900.0f + 90.0f * static_cast<float>(p)});
      btn.AddComponent<rt::Image>();
      btn.AddComponent<rt::Button>().AddClickListener([&clicks] { ++clicks; });
      rt::GameObject& icon = scene.CreateObject("icon", &btn.GetTransform());
      icon.AddComponent<rt::UiTransform>().SetSize({60, 60});
      icon.AddComponent<rt::Image>();
    }
    if (grids) {
      auto& grid = panel.AddComponent<rt::GridLayout>();
      grid.SetCellSize({100, 100});
      grid.SetColumns(buttonsPerPanel);
      grid.Layout();
    }
  }
}

void WidgetStep(benchmark::State& state) {
  const bool tap = state.range(0) == 1;
  rt::Runtime runtime;
  int clicks = 0;
  BuildScreen(runtime, 20, 10, state.range(0) == 2, clicks);
  for (int i = 0; i < 3; ++i) runtime.Step(kDt);

  const bench::FrameCost cost = bench::MeasureFrames(state, [&] {
    if (tap) {
      runtime.GetInput().QueueDown({540, 960});
      runtime.GetInput().QueueUp({540, 960});
    }
    runtime.Step(kDt);
  });
  state.counters["us_per_frame"] = cost.nsPerFrame / 1000.0;
  if (tap && clicks != static_cast<int>(state.iterations())) state.SkipWithError("a tap did not click");
}

BENCHMARK(WidgetStep)->Name("Ui/IdleFrame")->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(WidgetStep)->Name("Ui/TapFrame")->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(WidgetStep)->Name("Ui/IdleGridFrame")->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
