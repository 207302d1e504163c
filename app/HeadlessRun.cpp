#include "HeadlessRun.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "GameTypes.h"
#include "LogFile.h"
#include "rt/Log.h"
#include "rt/PrefsStore.h"
#include "rt/Runtime.h"
#include "rt/Template.h"
#include "rt/Text.h"

namespace app {
namespace {
// Headless runs use a fixed step so that every run repeats exactly.
constexpr float kFrameTime = 1.0f / 60.0f;
constexpr const char* kScene = "scenes/main";
}  // namespace

std::filesystem::path DefaultAssetsDir(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) exe = std::filesystem::absolute(argv0 ? argv0 : "", ec);
  return exe.parent_path() / "assets";
}

int RunHeadless(const Options& options, const char* argv0) {
  // Declared before the runtime so that OnDestroy lines at shutdown still reach the file.
  std::optional<LogFile> logFile;
  if (!options.logFile.empty()) {
    logFile.emplace(options.logFile);
    if (!logFile->Ok()) {
      std::fprintf(stderr, "splitstride: cannot write the log file %s: %s\n", options.logFile.c_str(),
                   logFile->Error().c_str());
      return kExitFailure;
    }
  }
  if (!options.headless) rt::Log::Write("no window yet: running headless");

  rt::RuntimeOptions ro;
  ro.assetsDir = options.assetsDir.empty() ? DefaultAssetsDir(argv0) : options.assetsDir;
  ro.dataDir = options.dataDir.empty() ? rt::PrefsStore::DefaultDataDir() : options.dataDir;
  ro.randomSeed = options.seed;
  rt::Runtime runtime(ro);
  game::RegisterGameTypes(runtime.Types());

  try {
    runtime.LoadScene(kScene);
  } catch (const rt::TemplateError& e) {
    rt::Log::Error(e.what());
    return kExitSceneError;
  }

  const uint64_t maxFrames = options.frames.value_or(UINT64_MAX);
  // A hair under the bound, so that S seconds is S*60 frames despite float steps.
  const double endTime = options.seconds ? *options.seconds - 1e-9 : 0;
  while (runtime.FrameCount() < maxFrames && (!options.seconds || runtime.Now() < endTime))
    runtime.Step(kFrameTime);

  rt::Log::Write("headless run: " + std::to_string(runtime.FrameCount()) + " frames, " +
                 rt::Text::Float7(static_cast<float>(runtime.Now())) + " s of game time");
  if (!runtime.Prefs().Save()) return kExitFailure;  // the store has logged why
  return kExitOk;
}

}  // namespace app
