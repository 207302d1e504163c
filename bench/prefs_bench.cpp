// What one save of the preferences store costs the thread that makes it: the game saves on
// every write (a gold pickup is one save), so this is the price of a coin on the frame.
// Direct: the file is written, synced and renamed into place, then the folder is synced.
// Background: the snapshot is handed to the store's writer, which replaces the file later.
// The folder is under the build tree, on the real disk (a tmpfs would hide the syncs).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AllocCounter.h"
#include "rt/data/PrefsStore.h"

namespace {

std::filesystem::path DiskFolder() {
  // The working folder (the build tree when run from it), not /tmp: that may be in memory.
  std::string pattern = (std::filesystem::current_path() / "prefs-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

// range(0): size of the one long string (the shop record), 0 for none; range(1): 1 for the
// background writer.
void Save(benchmark::State& state) {
  const std::filesystem::path dir = DiskFolder();
  if (dir.empty()) {
    state.SkipWithError("no folder for the store");
    return;
  }
  std::uint64_t files = 0;
  std::uint64_t allocations = 0;
  std::uint64_t newKeyAllocations = 0;
  std::chrono::duration<double, std::micro> elapsed{0};
  {
    rt::PrefsStore store(dir / rt::PrefsStore::kFileName);
    if (state.range(1)) store.UseBackgroundWriter();
    for (const char* key : {"cur_stage", "muteMusic", "muteSound", "muteShake"}) store.SetInt(key, 1);
    if (state.range(0) > 0) store.SetString("ShopSave", std::string(static_cast<size_t>(state.range(0)), 'x'));
    int gold = 0;
    store.SetInt("gold", gold);
    store.Save();  // the keys are known from here on, as in a game past its first coin
    const std::uint64_t before = bench::AllocationCount();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
      store.SetInt("gold", ++gold);
      if (!store.Save()) {
        state.SkipWithError("save failed");
        break;
      }
    }
    elapsed = std::chrono::steady_clock::now() - start;
    allocations = bench::AllocationCount() - before;
    // Keys first written mid-run (a fresh data folder's gold, stage and mute keys), each
    // saved at once: counted on this thread, the writer's own work left out.
    // The strings are made first: the caller's own would count otherwise.
    const std::string keys[] = {"a_new_key", "login_time_of_the_player", "zz_last", "m_middle", "b_text"};
    const std::string text = "a string value well past the short-string room";
    const std::uint64_t beforeNew = bench::ThreadAllocationCount();
    for (const std::string& key : keys) {
      store.SetInt(key, gold);
      store.Save();
    }
    store.SetString(keys[4], text);
    store.Save();
    newKeyAllocations = bench::ThreadAllocationCount() - beforeNew;
    store.Flush();
    files = store.FilesWritten();
  }
  const double saves = static_cast<double>(state.iterations());
  // Wall time of the calling thread per save, the disk's waits included.
  state.counters["us_per_write"] = elapsed.count() / saves;
  state.counters["files_per_write"] = static_cast<double>(files) / saves;
  state.counters["allocs_per_write"] = static_cast<double>(allocations) / saves;
  state.counters["new_key_allocs"] = static_cast<double>(newKeyAllocations);
  std::filesystem::remove_all(dir);
}

BENCHMARK(Save)
    ->ArgNames({"shop", "background"})
    ->Args({0, 0})
    ->Args({2048, 0})
    ->Args({0, 1})
    ->Args({2048, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
