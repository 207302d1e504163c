// Reading the shipped scene and the templates it names, as the first frame's start-up does:
// the scene file and each template read from the page cache, parsed and checked into
// templates. The time per iteration is the figure.

#include <benchmark/benchmark.h>

#include "GameTypes.h"
#include "rt/core/Component.h"
#include "rt/core/ComponentType.h"
#include "rt/core/Runtime.h"
#include "rt/data/Assets.h"
#include "rt/data/Template.h"

namespace {

constexpr const char* kScene = "scenes/main";

void BM_ReadScene(benchmark::State& state) {
  rt::RuntimeOptions options;
  options.assetsDir = SPLITSTRIDE_ASSETS;
  options.adNetwork = false;
  rt::Runtime runtime(options);  // the runtime's own component types
  game::RegisterGameTypes(runtime.GetTypes());
  rt::Assets assets(SPLITSTRIDE_ASSETS, runtime.GetTypes());
  assets.LoadScene(kScene);  // the files in the page cache
  for (auto _ : state) {
    assets.ClearCache();
    benchmark::DoNotOptimize(assets.LoadScene(kScene));
  }
}
BENCHMARK(BM_ReadScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
