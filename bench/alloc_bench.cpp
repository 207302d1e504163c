// Heap allocations per frame of a real headless campaign: the shipped scene and levels, the
// stages played by the built-in player through the screens' buttons, exactly as
// `splitstride --headless --autoplay --stages 1-N` plays them.
//
// A frame is one step of the runtime, on the game's thread: what the runner does between
// two steps (scheduling its taps, scanning the road for the built-in player, writing the
// stage lines) is the stand-in for the person holding the phone and is not counted, nor is
// what the preferences' background writer does on its own thread.
//
// Every frame is steady (allocs_per_frame, worst_frame_allocs) except the load frames
// (load_frame_allocs, per load frame): the ones whose start pass runs what a scene load or a
// stage's build made, the road and the scenery. Their Start hooks build the scenery from its
// templates and fill the pools, which is the loading a player sees as the stage coming up;
// in the runner that is the START tap's frame because it taps at once, a player taps seconds
// later. They are told apart by the runtime's own counts: a build makes a stage's objects
// (a hundred and more; a short road's build starts few components now that those without a
// start hook are only marked) and the scene at launch starts over a hundred, while other
// frames make none and start at most a few dozen (an effect spawned by a pickup or the
// finish); steady_made_max and steady_starts_max show that margin. Everything else is steady: the start screen, the
// running frames with their triggers, gold, sounds and vibration, the death and the finish,
// the outcome screens and the NEXT / RETRY / START taps.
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
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"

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
thread_local bool g_traceThread = false;  // the game's thread: other threads' allocations are not traced

void TraceHook(std::size_t) {
  if (!g_traceThread || g_inHook || g_frameStackCount == static_cast<int>(g_frameStacks.size())) return;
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

// A frame that starts at least this many components, or makes this many objects, is a load frame.
constexpr std::uint64_t kLoadStarts = 100;
constexpr std::uint64_t kLoadMade = 20;

struct FrameWatch {
  std::uint64_t before = 0;      // this thread's count as the frame began
  std::uint64_t startsBefore = 0;
  std::uint64_t madeBefore = 0;
  std::uint64_t steadyFrames = 0;
  std::uint64_t steadyAllocs = 0;
  std::uint64_t worst = 0;
  std::uint64_t eventFrames = 0;  // steady frames that allocated
  std::uint64_t steadyStartsMax = 0;
  std::uint64_t steadyMadeMax = 0;
  std::uint64_t loadFrames = 0;
  std::uint64_t loadAllocs = 0;

  void BeforeFrame(rt::Runtime& runtime) {
    g_frameStackCount = 0;  // the runner's work between frames is not the frame's
    startsBefore = runtime.GetScene().StartsRun();
    madeBefore = runtime.GetScene().ObjectsMade();
    before = bench::ThreadAllocationCount();
  }

  void AfterFrame(rt::Runtime& runtime) {
    const std::uint64_t allocs = bench::ThreadAllocationCount() - before;
    const std::uint64_t starts = runtime.GetScene().StartsRun() - startsBefore;
    const std::uint64_t made = runtime.GetScene().ObjectsMade() - madeBefore;
    const bool load = starts >= kLoadStarts || made >= kLoadMade;
    if (load) {
      ++loadFrames;
      loadAllocs += allocs;
    } else {
      ++steadyFrames;
      steadyAllocs += allocs;
      worst = std::max(worst, allocs);
      steadyStartsMax = std::max(steadyStartsMax, starts);
      steadyMadeMax = std::max(steadyMadeMax, made);
      if (allocs) ++eventFrames;
    }
    KeepFrameStacks(!load);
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
    hooks.beforeFrame = [&](rt::Runtime& runtime) { watch.BeforeFrame(runtime); };
    hooks.afterFrame = [&](rt::Runtime& runtime) { watch.AfterFrame(runtime); };
    g_traceThread = true;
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
  state.counters["frames"] = static_cast<double>(watch.steadyFrames) / state.iterations();
  state.counters["steady_starts_max"] = static_cast<double>(watch.steadyStartsMax);
  state.counters["steady_made_max"] = static_cast<double>(watch.steadyMadeMax);
  state.counters["load_frames"] = static_cast<double>(watch.loadFrames) / state.iterations();
  state.counters["load_frame_allocs"] =
      static_cast<double>(watch.loadAllocs) / static_cast<double>(std::max<std::uint64_t>(watch.loadFrames, 1));
}
// Stages 1-20: every shipped level, as the headless campaign plays them.
BENCHMARK(Campaign)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
