// The cost of one frame of a live run on the shipped scene: the character running on a long
// road with gold, markers and curve runs, the camera following, the HUD and the effects
// switched on as it passes. Reports the time and allocations per frame, and for the longer
// roads the ratio of their frame to the 100-piece one measured in the same run: a frame
// must not cost more because the road is longer.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "FrameLoop.h"
#include "GameTypes.h"
#include "core/GameConfig.h"
#include "core/GameLogic.h"
#include "player/PlayerControl.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kShortest = 100;

// A road the character runs for longer than any measurement without a press: straights,
// gold and markers, and a gentle curve run every 20 pieces (left and right in turn).
std::string LongLevel(int pieces) {
  std::string blocks = R"({"type": 0})";
  for (int i = 1; i < pieces; ++i) {
    if (i % 20 >= 15)
      blocks += (i / 20) % 2 ? R"(, {"type": 420})" : R"(, {"type": 320})";
    else if (i % 4 == 1)
      blocks += R"(, {"type": 1, "trigger": [0, 1, 0, 1]})";
    else if (i % 4 == 3)
      blocks += R"(, {"type": 2})";
    else
      blocks += R"(, {"type": 1})";
  }
  return R"({"levels": [{"deadline": -10, "blocks": [)" + blocks + R"(, {"type": 100}]}]})";
}

void RunFrame(benchmark::State& state) {
  rt::Log::SetSink([](std::string_view) {});
  rt::RuntimeOptions options;
  options.assetsDir = SPLITSTRIDE_ASSETS;
  options.adNetwork = false;
  rt::Runtime runtime(options);
  game::RegisterGameTypes(runtime.GetTypes());
  runtime.LoadScene("scenes/main");
  runtime.Step(kDt);
  runtime.Step(kDt);
  // 100 pieces are 400 units, a minute of running: the measurement (50 s) stays on the
  // road. Decorations only move near the camera, so a longer road should cost no more.
  game::GameConfig::Instance()->InitFromText(LongLevel(static_cast<int>(state.range(0))));
  runtime.Post([] { game::GameLogic::Instance()->StartGame(false); });
  for (int i = 0; i < 3; ++i) runtime.Step(kDt);
  game::PlayerControl::Instance()->Go();
  for (int i = 0; i < 60; ++i) runtime.Step(kDt);
  if (!game::PlayerControl::Instance()->IsRunning()) {
    state.SkipWithError("the character is not running");
    return;
  }
  const bench::FrameCost cost = bench::MeasureFrames(state, [&] { runtime.Step(kDt); });
  state.counters["us_per_frame"] = cost.nsPerFrame / 1000;
  // Repetitions of the shortest road run first: the longer ones compare with their median.
  static std::vector<double> shortest;
  if (state.range(0) == kShortest) {
    shortest.push_back(cost.nsPerFrame);
  } else if (!shortest.empty()) {
    std::vector<double> sorted = shortest;
    std::sort(sorted.begin(), sorted.end());
    state.counters["ratio_to_100"] = cost.nsPerFrame / sorted[sorted.size() / 2];
  }
  if (!game::PlayerControl::Instance()->IsRunning()) state.SkipWithError("the run ended while measured");
  rt::Log::SetSink(rt::Log::StderrSink);
}

// 3,000 frames are 50 s of running: gold, markers and curve runs all along. 100 pieces is
// about the longest shipped level; 1,000 and 10,000 show whether the road's length weighs.
BENCHMARK(RunFrame)->Arg(kShortest)->Arg(1000)->Arg(10000)->Iterations(3000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
