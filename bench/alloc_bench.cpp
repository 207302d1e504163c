// Heap allocations per frame of a real headless campaign: the shipped scene and levels, the
// stages played by the built-in player through the screens' buttons, exactly as
// `splitstride --headless --autoplay --stages 1-N` plays them. The steady part is every frame
// of a run, from the frame of the START tap to the frame of the death or the end line, so
// the event frames (triggers, gold, sounds, vibration, animation changes, the tap) are in
// it; building a stage and the outcome screens are not.
//
// SPLITSTRIDE_ALLOC_TRACE=1 prints, after the run, the call stack of every allocation made
// in a steady frame, grouped, most frequent first (resolve the offsets with addr2line -f -C
// -e alloc_bench).

#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AllocCounter.h"
#include "GameRun.h"
#include "Options.h"
#include "player/PlayerControl.h"

namespace {

// Allocation stacks, kept in fixed storage: the hook may not allocate.
constexpr int kDepth = 24;
struct Stack {
  std::array<void*, kDepth> frames{};
  int depth = 0;
  std::uint64_t count = 0;
  bool operator==(const Stack& o) const {
    return depth == o.depth && std::equal(frames.begin(), frames.begin() + depth, o.frames.begin());
  }
};
std::array<Stack, 256> g_frameStacks;  // this frame's, until it is known to be steady
int g_frameStackCount = 0;
std::array<Stack, 512> g_stacks;  // the steady frames'
int g_stackCount = 0;
bool g_inHook = false;

void TraceHook(std::size_t) {
  if (g_inHook || g_frameStackCount == static_cast<int>(g_frameStacks.size())) return;
  g_inHook = true;
  Stack& s = g_frameStacks[static_cast<size_t>(g_frameStackCount++)];
  s.depth = backtrace(s.frames.data(), kDepth);
  s.count = 1;
  g_inHook = false;
}

void KeepFrameStacks(bool steady) {
  for (int i = 0; steady && i < g_frameStackCount; ++i) {
    const Stack& s = g_frameStacks[static_cast<size_t>(i)];
    Stack* same = std::find(g_stacks.begin(), g_stacks.begin() + g_stackCount, s);
    if (same != g_stacks.begin() + g_stackCount) ++same->count;
    else if (g_stackCount < static_cast<int>(g_stacks.size())) g_stacks[static_cast<size_t>(g_stackCount++)] = s;
  }
  g_frameStackCount = 0;
}

void PrintStacks() {
  std::sort(g_stacks.begin(), g_stacks.begin() + g_stackCount, [](const Stack& a, const Stack& b) { return a.count > b.count; });
  for (int i = 0; i < g_stackCount; ++i) {
    const Stack& s = g_stacks[static_cast<size_t>(i)];
    std::fprintf(stderr, "== %llu allocations from:\n", static_cast<unsigned long long>(s.count));
    backtrace_symbols_fd(const_cast<void* const*>(s.frames.data()), s.depth, STDERR_FILENO);
  }
  g_stackCount = 0;
}

struct FrameWatch {
  std::uint64_t last = 0;
  bool wasRunning = false;
  std::uint64_t steadyFrames = 0;
  std::uint64_t steadyAllocs = 0;
  std::uint64_t worst = 0;
  std::uint64_t eventFrames = 0;  // steady frames that allocated
  std::uint64_t startFrames = 0;  // the START taps' frames
  std::uint64_t startAllocs = 0;

  void AfterFrame() {
    const std::uint64_t now = bench::AllocationCount();
    const std::uint64_t allocs = now - last;
    const game::PlayerControl* player = game::PlayerControl::Instance().Get();
    const bool running = player && player->IsRunning();
    const bool steady = running || wasRunning;
    if (steady) {
      ++steadyFrames;
      steadyAllocs += allocs;
      worst = std::max(worst, allocs);
      if (allocs) ++eventFrames;
      if (!wasRunning) {
        ++startFrames;
        startAllocs += allocs;
      }
    }
    KeepFrameStacks(steady);
    wasRunning = running;
    // What this bookkeeping allocated is not the frame's.
    last = bench::AllocationCount();
  }
};

void Campaign(benchmark::State& state) {
  const bool trace = std::getenv("SPLITSTRIDE_ALLOC_TRACE") != nullptr;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("splitstride-alloc-bench-" + std::to_string(getpid()));
  FrameWatch watch;
  for (auto _ : state) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "data");
    app::Options options;
    options.headless = true;
    options.autoplay = true;
    options.stages = app::Options::StageRange{1, static_cast<int>(state.range(0))};
    options.assetsDir = SPLITSTRIDE_ASSETS;
    options.dataDir = dir / "data";
    options.logFile = dir / "run.log";
    app::RunHooks hooks;
    hooks.afterFrame = [&](rt::Runtime&) { watch.AfterFrame(); };
    watch.last = bench::AllocationCount();
    if (trace) bench::SetAllocationHook(&TraceHook);
    const int code = app::RunGame(options, "alloc_bench", hooks);
    bench::SetAllocationHook(nullptr);
    if (code != app::kExitOk) state.SkipWithError("the campaign failed");
  }
  std::filesystem::remove_all(dir);
  if (trace) PrintStacks();
  const double frames = static_cast<double>(std::max<std::uint64_t>(watch.steadyFrames, 1));
  state.counters["allocs_per_frame"] = static_cast<double>(watch.steadyAllocs) / frames;
  state.counters["worst_frame_allocs"] = static_cast<double>(watch.worst);
  state.counters["allocating_frames"] = static_cast<double>(watch.eventFrames) / state.iterations();
  state.counters["start_frame_allocs"] =
      static_cast<double>(watch.startAllocs) / static_cast<double>(std::max<std::uint64_t>(watch.startFrames, 1));
  state.counters["frames"] = static_cast<double>(watch.steadyFrames) / state.iterations();
}
// Stages 1-20: every shipped level, as the headless campaign plays them.
BENCHMARK(Campaign)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
