// The tween step with 10,000 running tweens, one per object, of every kind: the time per
// tween per frame ("ns_per_tween") and the allocations per frame ("allocs_per_frame"); the
// budget is 15 ns a tween and no allocation for each. Rotations turn one angle as the game's
// do; a sequence holds five float tweens as the victory camera's. Also the cost of starting
// a tween once the pool is warm, which should not allocate either.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "AllocCounter.h"
#include "FrameLoop.h"
#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/core/Transform.h"
#include "rt/motion/Tween.h"
#include "rt/ui/Ui.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

enum class Kind { LocalMoveY, Move, LocalRotate, To, Slider, Shake, Sequence };

rt::Tween Start(Kind kind, rt::Transform& t, rt::Slider* slider, float* value) {
  switch (kind) {
    case Kind::LocalMoveY: return rt::Tweens::LocalMoveY(t, 3, 1);
    case Kind::Move: return rt::Tweens::Move(t, {5, 1, 0}, 1);
    case Kind::LocalRotate: return rt::Tweens::LocalRotate(t, {0, 0, -90}, 1);
    case Kind::To:
      return rt::Tweens::To([value] { return *value; }, [value](float v) { *value = v; }, 1, 1);
    case Kind::Slider: return rt::Tweens::SliderValue(*slider, 1, 1);
    case Kind::Shake: return rt::Tweens::ShakePosition(t, 1, 0.2f, 25, 90);
    case Kind::Sequence: break;  // made by StartAll
  }
  return {};
}

struct Scene {
  explicit Scene(int count, Kind kind) : values(static_cast<size_t>(count)) {
    for (int i = 0; i < count; ++i) {
      rt::GameObject& o = runtime.GetScene().CreateObject("tweened");
      transforms.push_back(&o.GetTransform());
      sliders.push_back(kind == Kind::Slider ? &o.AddComponent<rt::Slider>() : nullptr);
    }
  }
  rt::Runtime runtime;
  std::vector<rt::Transform*> transforms;
  std::vector<rt::Slider*> sliders;
  std::vector<float> values;
};

constexpr int kPerSequence = 5;

// Starts `count` endless back-and-forth tweens; returns how many top-level ones there are.
size_t StartAll(Scene& scene, Kind kind, int count) {
  if (kind != Kind::Sequence) {
    for (int i = 0; i < count; ++i)
      Start(kind, *scene.transforms[i], scene.sliders[i], &scene.values[i]).SetLoops(-1, rt::LoopType::Yoyo);
    return static_cast<size_t>(count);
  }
  size_t sequences = 0;
  for (int i = 0; i < count; i += kPerSequence, ++sequences) {
    rt::Sequence seq = rt::Tweens::Sequence();
    for (int k = i; k < i + kPerSequence && k < count; ++k) {
      float* v = &scene.values[static_cast<size_t>(k)];
      seq.Insert(0, rt::Tweens::To([v] { return *v; }, [v](float x) { *v = x; }, 1, 1 - 0.1f * static_cast<float>(k - i))
                        .SetLoops(-1, rt::LoopType::Yoyo));
    }
    seq.Play();
  }
  return sequences;
}

void Advance(benchmark::State& state, Kind kind) {
  const auto count = static_cast<int>(state.range(0));
  Scene scene(count, kind);
  const size_t topLevel = StartAll(scene, kind, count);
  scene.runtime.Step(kDt);  // the frame's dt, and every tween reads its start value
  rt::TweenSystem& tweens = scene.runtime.GetTweens();

  const bench::FrameCost cost = bench::MeasureFrames(state, [&] { tweens.Step(); });
  if (tweens.ActiveCount() != topLevel) state.SkipWithError("tweens ended during the run");
  state.counters["ns_per_tween"] = cost.nsPerFrame / count;
}

// Start and kill one tween over and over, once the pool has records to spare.
void StartWarm(benchmark::State& state, Kind kind) {
  Scene scene(1, kind);
  rt::Transform& t = *scene.transforms[0];
  for (int i = 0; i < 64; ++i) Start(kind, t, scene.sliders[0], &scene.values[0]);
  scene.runtime.Step(kDt);
  rt::Tweens::KillTarget(&t);
  rt::Tweens::KillTarget(scene.sliders[0]);
  scene.runtime.Step(kDt);

  const std::uint64_t allocsBefore = bench::AllocationCount();
  for (auto _ : state) Start(kind, t, scene.sliders[0], &scene.values[0]).Kill();
  const std::uint64_t allocs = bench::AllocationCount() - allocsBefore;
  state.counters["allocs_per_start"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}

void Register() {
  struct Named {
    const char* name;
    Kind kind;
  } kinds[] = {{"LocalMoveY", Kind::LocalMoveY}, {"Move", Kind::Move},   {"LocalRotate", Kind::LocalRotate},
               {"To", Kind::To},                 {"Slider", Kind::Slider}, {"Shake", Kind::Shake},
               {"Sequence", Kind::Sequence}};
  for (const Named& k : kinds) {
    benchmark::RegisterBenchmark((std::string("TweenStep/") + k.name).c_str(), Advance, k.kind)
        ->Arg(10000)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
  }
  for (const Named& k : kinds)
    if (k.kind != Kind::Sequence)
      benchmark::RegisterBenchmark((std::string("TweenStart/") + k.name).c_str(), StartWarm, k.kind);
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
