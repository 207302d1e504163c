// What one save of the preferences store costs: the game saves on every write (a gold
// pickup is one save), so this is the price of a coin. The file is written, synced and
// renamed into place, then the folder is synced.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "rt/data/PrefsStore.h"

namespace {

std::filesystem::path TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "prefs-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

// range(0): size of the one long string (the shop record), 0 for none.
void Save(benchmark::State& state) {
  const std::filesystem::path dir = TempFolder();
  if (dir.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  {
    rt::PrefsStore store(dir / rt::PrefsStore::kFileName);
    for (const char* key : {"cur_stage", "muteMusic", "muteSound", "muteShake"}) store.SetInt(key, 1);
    if (state.range(0) > 0) store.SetString("ShopSave", std::string(static_cast<size_t>(state.range(0)), 'x'));
    int gold = 0;
    for (auto _ : state) {
      store.SetInt("gold", ++gold);
      if (!store.Save()) {
        state.SkipWithError("save failed");
        break;
      }
    }
  }
  std::filesystem::remove_all(dir);
}

BENCHMARK(Save)->Arg(0)->Arg(2048)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
