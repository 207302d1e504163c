// The cost of the animation step: many characters, each with two looping run clips over
// three animated parts, cross-fading between them every half second as the pointer would
// switch them; and of trails following moving objects. Reports the time per animation
// (or trail) per frame and the allocations per frame, which should be 0 in steady state.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "AllocCounter.h"
#include "FrameLoop.h"
#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/motion/Animation.h"
#include "rt/render/Trail.h"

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

BENCHMARK(AnimationStep)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(TrailSample)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
