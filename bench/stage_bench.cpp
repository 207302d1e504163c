// The stage builder on generated levels of the shipped road, barrier and trigger templates:
// the time to lay out a whole stage, per piece and in total, and what the next frame pays
// for it: the start step of everything just made, then the first physics step, which puts
// the new colliders into the collision world.
//
// Counters: us_per_piece and build_ns_per_piece (the build alone), start_pass_ms and
// first_step_ms, and clear_ms: the frame that takes the whole stage down again (means over
// the iterations; the repetitions give their medians). With cold:1
// the caches are emptied before each build, as after a run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>
#include <string>

#include "GameTypes.h"
#include "core/GameConfig.h"
#include "core/GameLogic.h"
#include "core/StandaloneStage.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/physics/Physics.h"

namespace {

// A level of n entries cycling through the kinds of piece a real level uses: plain,
// marked, pillared, slopes (bent), curve runs, with a barrier or trigger on most pieces.
std::string GeneratedLevel(int n) {
  const char* pattern[] = {
      R"({"type": 1, "trigger": [1, 1, 1]})",
      R"({"type": 2, "barrier": [0, 1]})",
      R"({"type": 3, "trigger": [0, 5]})",
      R"({"type": 5, "pitch": 6})",
      R"({"type": 6, "pitch": -6, "trigger": [7]})",
      R"({"type": 1, "barrier": [2]})",
      R"({"type": 325})", R"({"type": 325})", R"({"type": 325})", R"({"type": 325})",
      R"({"type": 1, "trigger": [4]})",
      R"({"type": 1, "altitude": 0.5, "trigger": [0, 0, 2]})",
  };
  std::string blocks;
  for (int i = 0; i < n - 1; ++i) {
    blocks += pattern[i % (sizeof pattern / sizeof *pattern)];
    blocks += ",";
  }
  blocks += R"({"type": 100})";
  return R"({"levels": [{"deadline": -1000, "blocks": [)" + blocks + "]}]}";
}

// Streams through more memory than the caches hold, so the next build starts as one after a
// run does: with none of the last stage's objects at hand.
void EvictCaches() {
  static std::vector<std::uint64_t> junk(64u << 20 >> 3);
  std::uint64_t sum = 0;
  for (std::uint64_t& word : junk) sum += ++word;
  benchmark::DoNotOptimize(sum);
}

// range(1) = 1: every build starts with cold caches (the eviction is not timed). A warm
// stage of 100 pieces stays in the caches from one build to the next; a stage of 1,000 or
// more never does.
void BM_BuildStage(benchmark::State& state) {
  const int pieces = static_cast<int>(state.range(0));
  const bool cold = state.range(1) != 0;
  rt::Log::SetSink(nullptr);
  rt::RuntimeOptions options;
  options.assetsDir = SPLITSTRIDE_ASSETS;
  options.adNetwork = false;
  rt::Runtime runtime(options);
  game::RegisterGameTypes(runtime.GetTypes());
  game::StandaloneStage stage(runtime);
  game::GameLogic& logic = stage.Logic();
  stage.Config().InitFromText(GeneratedLevel(pieces));

  size_t objects = 0;
  double total = 0, starts = 0, steps = 0, clears = 0;
  using Clock = std::chrono::steady_clock;
  auto since = [](Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); };
  for (auto _ : state) {
    // Only the build is timed; the next frame's start and physics steps and the frame that
    // clears the stage are counted apart.
    if (cold) EvictCaches();
    auto start = Clock::now();
    logic.BuildStage(1);
    const double seconds = since(start);
    state.SetIterationTime(seconds);
    total += seconds;
    start = Clock::now();
    runtime.GetScene().RunStarts();
    starts += since(start);
    start = Clock::now();
    runtime.GetPhysics().Step();
    steps += since(start);
    objects = runtime.GetScene().ObjectCount();
    start = Clock::now();
    stage.Clear();
    clears += since(start);
  }
  const double builds = static_cast<double>(state.iterations());
  state.counters["us_per_piece"] = total / builds / pieces * 1e6;
  state.counters["build_ns_per_piece"] = total / builds / pieces * 1e9;
  state.counters["start_pass_ms"] = starts / builds * 1e3;
  state.counters["first_step_ms"] = steps / builds * 1e3;
  state.counters["clear_ms"] = clears / builds * 1e3;
  state.counters["objects"] = static_cast<double>(objects);
  rt::Log::SetSink(rt::Log::StderrSink);
}
BENCHMARK(BM_BuildStage)
    ->ArgNames({"pieces", "cold"})
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
