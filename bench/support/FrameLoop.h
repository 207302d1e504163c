#pragma once
// The measured loop every frame benchmark shares: runs `frame` once per iteration and
// reports the allocations per frame; the caller turns the time into its own per-item figure.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "AllocCounter.h"

namespace bench {

struct FrameCost {
  double nsPerFrame = 0;
};

/// Times `frame` over the benchmark's iterations and sets the "allocs_per_frame" counter.
template <class F>
FrameCost MeasureFrames(benchmark::State& state, F&& frame) {
  const std::uint64_t allocsBefore = AllocationCount();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) frame();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const std::uint64_t allocs = AllocationCount() - allocsBefore;
  const auto frames = static_cast<double>(state.iterations());
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / frames;
  return {static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / frames};
}

}  // namespace bench
