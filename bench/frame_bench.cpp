// The cost of one frame of a busy scene: 10,000 objects, each with one component whose
// Update moves it a little, optionally also with a routine that waits frame after frame.
// Reports the time per component per frame and the allocations per frame, which should
// be 0 once every component has started.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "AllocCounter.h"
#include "FrameLoop.h"
#include "rt/core/Runtime.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 3;  // Start, first routine resumes, lists at their size

class Drifter : public rt::Component {
  RT_COMPONENT(Drifter)

 public:
  void Update() override {
    rt::Transform& t = GetTransform();
    t.SetLocalPosition(t.LocalPosition() + rt::Vector3(0.001f, 0.0f, 0.0f));
  }
};

// A Drifter that also keeps an idle routine going, as blinking or waiting objects do.
class IdleDrifter : public Drifter {
  RT_COMPONENT(IdleDrifter)

 public:
  void Start() override { StartRoutine(Idle()); }

 private:
  rt::Routine Idle() {
    for (;;) co_await rt::NextFrame{};
  }
};

template <class C>
void Frame(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  rt::Runtime runtime;
  for (int i = 0; i < count; ++i) runtime.GetScene().CreateObject("drifter").AddComponent<C>();
  // As many switched-off objects (effects waiting for their moment): they must cost nothing.
  const auto inactive = static_cast<int>(state.range(1));
  for (int i = 0; i < inactive; ++i) {
    rt::GameObject& o = runtime.GetScene().CreateObject("effect");
    o.SetActive(false);
    o.AddComponent<C>();
  }
  for (int i = 0; i < kWarmUpFrames; ++i) runtime.Step(kDt);
  if (bench::AllocationCount() == 0) {
    state.SkipWithError("the allocation counter saw the scene being built allocate nothing");
    return;
  }

  const bench::FrameCost cost = bench::MeasureFrames(state, [&] { runtime.Step(kDt); });
  state.counters["ns_per_component_frame"] = cost.nsPerFrame / count;
}

BENCHMARK_TEMPLATE(Frame, Drifter)->Name("Frame/Update")->Args({10000, 0})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(Frame, Drifter)
    ->Name("Frame/UpdateBesideInactive")
    ->Args({10000, 10000})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(Frame, IdleDrifter)
    ->Name("Frame/UpdateAndIdleRoutine")
    ->Args({10000, 0})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The fixed cost of a frame: an empty scene with every facility attached (physics, widgets,
// tweens, animation, the ad network catching up with game time).
void EmptyFrame(benchmark::State& state) {
  rt::Runtime runtime;
  for (int i = 0; i < kWarmUpFrames; ++i) runtime.Step(kDt);
  bench::MeasureFrames(state, [&] { runtime.Step(kDt); });
}
BENCHMARK(EmptyFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
