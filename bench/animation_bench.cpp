// The cost of the animation step: many characters, each with two looping run clips over
// three animated parts, cross-fading between them every half second as the pointer would
// switch them; and of trails following moving objects. Reports the time per animation
// (or trail) per frame and the allocations per frame, which should be 0 in steady state.
// And of decorations: gold coins spinning and bobbing near the camera (time per coin per
// frame), and a frame with a road's worth of them far beyond its reach (they rest).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "AllocCounter.h"
#include "FrameLoop.h"
#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/motion/Animation.h"
#include "rt/motion/Decorations.h"
#include "rt/render/Render.h"
#include "rt/render/Trail.h"
#include "util/AnimationScript.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

std::shared_ptr<const rt::AnimationClip> RunClip(const char* name, float stride) {
  auto clip = std::make_shared<rt::AnimationClip>();
  clip->name = name;
  clip->length = 0.8f;
  for (const char* path : {"Body", "Body/FootL", "Body/FootR"}) {
    rt::AnimationClip::Track track;
    track.path = path;
    for (int k = 0; k <= 4; ++k) {
      const float t = 0.2f * static_cast<float>(k);
      const float phase = std::sin(t * 7.85f);
      track.position.push_back({t, {0, 0.1f * phase, stride * phase}});
      track.rotation.push_back({t, rt::Math::Euler(30 * phase, 0, 0)});
    }
    clip->tracks.push_back(std::move(track));
  }
  return clip;
}

// Switches between the two clips every 30 frames, as the press and release would.
class Switcher : public rt::Component {
  RT_COMPONENT(Switcher)

 public:
  void Update() override {
    if (++m_frames % 30 != 0) return;
    m_open = !m_open;
    m_anim->CrossFade(m_open ? "run2" : "run", 0.3f);
  }
  rt::Animation* m_anim = nullptr;

 private:
  int m_frames = 0;
  bool m_open = false;
};

void AnimationStep(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  rt::Runtime runtime;
  auto run = RunClip("run", 0.3f);
  auto run2 = RunClip("run2", 0.5f);
  for (int i = 0; i < count; ++i) {
    rt::GameObject& rig = runtime.GetScene().CreateObject("Rig");
    rt::GameObject& body = runtime.GetScene().CreateObject("Body", &rig.GetTransform());
    runtime.GetScene().CreateObject("FootL", &body.GetTransform());
    runtime.GetScene().CreateObject("FootR", &body.GetTransform());
    auto& anim = rig.AddComponent<rt::Animation>();
    anim.AddClip(run);
    anim.AddClip(run2);
    anim.Play("run");
    rig.AddComponent<Switcher>().m_anim = &anim;
  }
  for (int i = 0; i < 60; ++i) runtime.Step(kDt);  // bound, faded at least once

  const bench::FrameCost cost = bench::MeasureFrames(state, [&] { runtime.Step(kDt); });
  state.counters["ns_per_animation_frame"] = cost.nsPerFrame / count;
}

// Moves its object along a circle so that its trail keeps adding and dropping points.
class Circler : public rt::Component {
  RT_COMPONENT(Circler)

 public:
  void Update() override {
    m_angle += 0.05f;
    GetTransform().SetLocalPosition({std::cos(m_angle) * 3, 0, std::sin(m_angle) * 3});
  }

 private:
  float m_angle = 0;
};

void TrailSample(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  rt::Runtime runtime;
  for (int i = 0; i < count; ++i) {
    rt::GameObject& o = runtime.GetScene().CreateObject("Trail");
    o.AddComponent<Circler>();
    o.AddComponent<rt::TrailRenderer>();
  }
  for (int i = 0; i < 120; ++i) runtime.Step(kDt);  // rings at their size

  const bench::FrameCost cost = bench::MeasureFrames(state, [&] { runtime.Step(kDt); });
  state.counters["ns_per_trail_frame"] = cost.nsPerFrame / count;
}

// A gold piece as the road has it: the coin, upright, on a child; a face below the coin.
void AddGold(rt::Runtime& runtime, const rt::Vector3& at) {
  rt::GameObject& gold = runtime.GetScene().CreateObject("Gold");
  gold.GetTransform().SetLocalPosition(at);
  rt::GameObject& coin = runtime.GetScene().CreateObject("coin", &gold.GetTransform());
  coin.GetTransform().SetLocalPose({0, 0.9f, 0}, rt::Math::Euler(-90, 0, 0), {1, 1, 1});
  runtime.GetScene().CreateObject("face", &coin.GetTransform());
  auto& anim = coin.AddComponent<game::AnimationScript>();
  anim.isAnimated = anim.isRotating = anim.isFloating = true;
  anim.rotationAngle = {0, 0, 90};
  anim.rotationSpeed = 2;
  anim.floatSpeed = 0.004f;
  anim.floatRate = 0.5f;
}

// `near` coins in a stretch of road ahead of the camera and `far` ones well beyond its reach.
void Decorations(benchmark::State& state, int near, int far) {
  rt::Runtime runtime;
  rt::GameObject& eye = runtime.GetScene().CreateObject("Camera");
  eye.AddComponent<rt::Camera>();
  for (int i = 0; i < near; ++i) AddGold(runtime, {static_cast<float>(i % 4) - 1.5f, 0, 2.0f + 0.05f * i});
  for (int i = 0; i < far; ++i) AddGold(runtime, {0, 0, 5000.0f + 2.0f * i});
  for (int i = 0; i < 60; ++i) runtime.Step(kDt);
  if (runtime.GetDecorations().AwakeCount() < static_cast<size_t>(near)) {
    state.SkipWithError("near coins are not moving");
    return;
  }
  const bench::FrameCost cost = bench::MeasureFrames(state, [&] { runtime.Step(kDt); });
  if (near > 0) state.counters["ns_per_near_coin_frame"] = cost.nsPerFrame / near;
  state.counters["ns_per_frame"] = cost.nsPerFrame;
  state.counters["resting"] = static_cast<double>(runtime.GetDecorations().RestingCount());
}

void DecorationNear(benchmark::State& state) { Decorations(state, static_cast<int>(state.range(0)), 0); }
void DecorationFar(benchmark::State& state) { Decorations(state, 0, static_cast<int>(state.range(0))); }

// The frame with nothing in it, for the far figure to be read against.
void EmptyFrame(benchmark::State& state) {
  rt::Runtime runtime;
  runtime.GetScene().CreateObject("Camera").AddComponent<rt::Camera>();
  for (int i = 0; i < 60; ++i) runtime.Step(kDt);
  const bench::FrameCost cost = bench::MeasureFrames(state, [&] { runtime.Step(kDt); });
  state.counters["ns_per_frame"] = cost.nsPerFrame;
}

BENCHMARK(DecorationNear)->Arg(1000)->UseRealTime();
BENCHMARK(DecorationFar)->Arg(10000)->UseRealTime();
BENCHMARK(EmptyFrame)->UseRealTime();
BENCHMARK(AnimationStep)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(TrailSample)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
