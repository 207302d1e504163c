// The widget step on a screen of 20 panels × 10 buttons (each with an icon image):
// an idle frame must cost next to nothing and allocate nothing, also when every panel lays
// its buttons out as a grid (as the shop does its cells); a frame with a tap pays for one
// hit test over every widget and one click. Then the UI's quads for a frame of screens that
// fade in and out, slide and pulse a counter with pops: allocation-free once warm too.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "FrameLoop.h"
#include "rt/core/Runtime.h"
#include "rt/ui/Ui.h"
#include "rt/window/GlyphCache.h"
#include "rt/window/UiBatch.h"
#include "rt/window/UiBuilder.h"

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

// Every sprite in one atlas page, as the drawer would place them.
class AtlasSprites : public rt::window::UiSpriteTextures {
 public:
  rt::window::UiSpritePlace PlaceOf(const rt::Sprite&) override { return {7, {0.1f, 0.1f}, {0.2f, 0.2f}}; }
};

// Four screens of panels, labels and buttons under fades (one slides in), a gold counter
// with a pulse; one screen in turn is hidden or shown every 20 frames, so a fade in and a
// fade out are always running, and the counter grows each frame.
void FadingScreensFrame(benchmark::State& state) {
  rt::Runtime runtime;
  rt::Scene& scene = runtime.GetScene();
  rt::GameObject& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<rt::Canvas>();
  std::vector<rt::GameObject*> screens;
  for (int k = 0; k < 4; ++k) {
    rt::GameObject& screen = scene.CreateObject("screen" + std::to_string(k), &canvas.GetTransform());
    auto& st = screen.AddComponent<rt::UiTransform>();
    st.SetAnchors({0, 0}, {1, 1});
    st.SetSize({0, 0});
    auto& fade = screen.AddComponent<rt::UiFade>();
    fade.fadeIn = 0.3f;
    fade.fadeOut = 0.2f;
    fade.slideIn = {0, k == 0 ? -120.0f : 0.0f};
    for (int b = 0; b < 6; ++b) {
      rt::GameObject& btn = scene.CreateObject("btn", &screen.GetTransform());
      auto& bt = btn.AddComponent<rt::UiTransform>();
      bt.SetSize({300, 120});
      bt.SetAnchoredPosition({0, -600.0f + 200.0f * static_cast<float>(b)});
      btn.AddComponent<rt::Image>();
      btn.AddComponent<rt::Button>();
      rt::GameObject& text = scene.CreateObject("label", &btn.GetTransform());
      text.AddComponent<rt::UiTransform>().SetSize({300, 120});
      text.AddComponent<rt::TextLabel>().SetText("BUTTON " + std::to_string(b));
    }
    screens.push_back(&screen);
  }
  rt::GameObject& gold = scene.CreateObject("gold", &canvas.GetTransform());
  gold.AddComponent<rt::UiTransform>().SetSize({300, 100});
  auto& label = gold.AddComponent<rt::TextLabel>();
  label.SetText("0");
  gold.AddComponent<rt::UiPulse>();

  rt::window::GlyphCache glyphs({"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"});
  AtlasSprites sprites;
  rt::window::UiBuilder builder(&glyphs, &sprites);
  rt::window::UiBatch batch;
  int frame = 0, goldCount = 0;
  auto step = [&] {
    if (++frame % 20 == 0) {
      rt::GameObject& s = *screens[static_cast<size_t>(frame / 20) % screens.size()];
      s.SetActive(!s.ActiveSelf());
    }
    label.SetText(std::to_string(++goldCount % 100000));
    runtime.Step(kDt);
    builder.Build(runtime, 540, 960, batch);
  };
  for (int i = 0; i < 400; ++i) step();  // every glyph rendered, every buffer grown

  const bench::FrameCost cost = bench::MeasureFrames(state, step);
  state.counters["us_per_frame"] = cost.nsPerFrame / 1000.0;
  state.counters["quads"] = static_cast<double>(batch.Quads());
  state.counters["draws"] = static_cast<double>(batch.Draws().size());
}

BENCHMARK(FadingScreensFrame)->Name("Ui/FadingScreensFrame")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
