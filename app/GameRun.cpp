#include "GameRun.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "AutoPlayer.h"
#include "GameTypes.h"
#include "HeadlessLoop.h"
#include "InputScript.h"
#include "LevelWatch.h"
#include "LogFile.h"
#include "Recorder.h"
#include "RunReport.h"
#include "StageRunner.h"
#include "WindowLayer.h"
#include "core/GameConfig.h"
#include "core/GameData.h"
#include "rt/audio/Audio.h"
#include "rt/audio/AudioBackend.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/PrefsStore.h"
#include "rt/data/Template.h"
#include "rt/data/Text.h"
#include "rt/motion/Animation.h"

namespace app {
namespace {
// Taken while the binary starts (static initialisation), for the time to the first frame.
const std::chrono::steady_clock::time_point g_processStart = std::chrono::steady_clock::now();
constexpr const char* kScene = "scenes/main";

// --input: a bad script is a fault of the command line, refused before anything runs (the
// exit code, else 0).
int LoadScript(const Options& options, std::optional<InputScript>& script) {
  if (options.inputFile.empty()) return 0;
  InputScriptResult loaded = LoadInputScript(options.inputFile);
  if (!loaded.script) {
    std::fprintf(stderr, "splitstride: %s\n", loaded.error.c_str());
    return kExitUsage;
  }
  if (!options.stages && loaded.script->firstStageLine != 0) {
    std::fprintf(stderr, "splitstride: %s:%d: \"stage\" sections need --stages\n", options.inputFile.c_str(),
                 loaded.script->firstStageLine);
    return kExitUsage;
  }
  script = std::move(loaded.script);
  return 0;
}

// --log: false when the file cannot be written.
bool OpenLogFile(const Options& options, std::optional<LogFile>& logFile) {
  if (options.logFile.empty()) return true;
  logFile.emplace(options.logFile);
  if (logFile->Ok()) return true;
  std::fprintf(stderr, "splitstride: cannot write the log file %s: %s\n", options.logFile.c_str(),
               logFile->Error().c_str());
  return false;
}

rt::RuntimeOptions RuntimeOptionsFor(const Options& options, const char* argv0) {
  rt::RuntimeOptions ro;
  ro.assetsDir = options.assetsDir.empty() ? DefaultAssetsDir(argv0) : options.assetsDir;
  ro.dataDir = options.dataDir.empty() ? rt::PrefsStore::DefaultDataDir() : options.dataDir;
  ro.randomSeed = options.seed;
  // The game's scene asks the ad network for its splash and its videos.
  ro.adNetwork = true;
  ro.adMode = options.adMode;
  return ro;
}

// --record: false when the file cannot be written.
bool OpenRecorder(const Options& options, std::optional<Recorder>& recorder) {
  if (options.recordFile.empty()) return true;
  recorder.emplace(options.recordFile, options.stages.has_value());
  if (recorder->Open()) return true;
  rt::Log::Error("cannot write the record file " + options.recordFile.string() + ": " + recorder->Error());
  return false;
}

// The recording's end, written out; false when it could not be.
bool FinishRecording(const Options& options, Recorder& recorder, uint64_t frames) {
  recorder.EndRun(frames);
  if (recorder.Write()) return true;
  rt::Log::Error("cannot write the record file " + options.recordFile.string() + ": " + recorder.Error());
  return false;
}

// --report: the run's stages with its totals; false when the file cannot be written.
bool WriteRunReport(const Options& options, const rt::Runtime& runtime, RunReport& report) {
  if (options.reportFile.empty()) return true;
  report.frames = runtime.FrameCount();
  report.gameSeconds = runtime.Now();
  if (game::GameData::Instance()) report.goldTotal = game::GameData::Instance()->Gold();
  std::string why;
  if (WriteReport(report, options.reportFile, why)) return true;
  rt::Log::Error("cannot write the report file " + options.reportFile.string() + ": " + why);
  return false;
}

// --headless: none of this. Else the window layer's module, then the window; null with the
// reason logged when either cannot open.
std::unique_ptr<WindowRun> OpenWindow(rt::Runtime& runtime, const Options& options, const std::filesystem::path& dataDir) {
  std::string why;
  const WindowLayer* layer = LoadWindowLayer(why);
  if (layer == nullptr) {
    rt::Log::Error(why + " (--headless runs without a window)");
    return nullptr;
  }
  return layer->open(runtime, options, dataDir, g_processStart);
}

// SPLITSTRIDE_FIRST_FRAME_MARK set: one line on stderr when the first frame is done, with the
// monotonic clock's reading, for timing the start-up from outside (bench/startup.sh).
void MarkFirstFrame() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  std::fprintf(stderr, "first frame done: %lld.%09ld\n", static_cast<long long>(ts.tv_sec), ts.tv_nsec);
}

}  // namespace

std::filesystem::path DefaultAssetsDir(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) exe = std::filesystem::absolute(argv0 ? argv0 : "", ec);
  return exe.parent_path() / "assets";
}

int RunGame(const Options& options, const char* argv0, const RunHooks& hooks) {
  const auto wallStart = std::chrono::steady_clock::now();
  std::optional<InputScript> script;
  if (int refused = LoadScript(options, script)) return refused;
  // Declared before the runtime so that OnDestroy lines at shutdown still reach the file.
  std::optional<LogFile> logFile;
  if (!OpenLogFile(options, logFile)) return kExitFailure;

  // The window's libraries loaded on a thread of their own from here on (joined at the end).
  std::optional<std::jthread> preload;
  const rt::RuntimeOptions ro = RuntimeOptionsFor(options, argv0);
  if (!options.headless && !options.gles) preload.emplace([dir = ro.assetsDir] { PreloadWindowLibraries(dir); });
  rt::Runtime runtime(ro);
  runtime.GetPrefs().UseBackgroundWriter();  // saves never hold up a frame
  game::RegisterGameTypes(runtime.GetTypes());
  // Read and parsed on workers while the window opens and the scene's templates are read:
  // the clips the scene's characters play and the level list its first frame starts with.
  runtime.GetAnimation().Prefetch();
  game::GameConfig::Prefetch(runtime.GetAssets());
  std::unique_ptr<WindowRun> window;
  if (!options.headless && !(window = OpenWindow(runtime, options, ro.dataDir))) return kExitNoWindow;
  // Nothing in the binary reads what the silent backends heard; kept, their logs would grow
  // with every stage of a long run.
  if (rt::RecordingAudioBackend* recorder = runtime.GetAudio().Recorder()) recorder->SetEventLimit(0);
  try {
    runtime.LoadScene(kScene);
  } catch (const rt::TemplateError& e) {
    rt::Log::Error(e.what());
    return kExitSceneError;
  }

  // After the runtime, so that they let go of their handles before the scene goes.
  RunInput input;
  std::optional<AutoPlayer> player;
  if (options.autoplay) {
    player.emplace(options.greedy);
    input.player = &*player;
  }
  runtime.GetInput().SetSource(&input);
  HeadlessLoop headless(runtime, options);
  std::optional<Recorder> recorder;
  if (!OpenRecorder(options, recorder)) return kExitFailure;
  if (recorder) input.recorder = &*recorder;
  // --watch: the level list's file, looked at between the window's steps.
  std::optional<LevelWatch> watch;
  if (options.watch && window) watch.emplace(runtime);
  bool markFirstFrame = std::getenv("SPLITSTRIDE_FIRST_FRAME_MARK") != nullptr;
  StageRunner run(runtime, options, input, player ? &*player : nullptr, script ? &*script : nullptr, [&] {
    if (hooks.beforeFrame) hooks.beforeFrame(runtime);
    bool more = window ? window->Step() : headless.Step();
    if (logFile) logFile->FrameEnded(window ? std::chrono::steady_clock::now() : headless.StepEnded());
    if (markFirstFrame && (!window || window->FirstFrameShown())) {
      markFirstFrame = false;
      MarkFirstFrame();
    }
    if (watch) watch->Poll();
    if (hooks.afterFrame) hooks.afterFrame(runtime);
    return more;
  });

  RunReport report;
  if (options.stages || options.autoplay) {
    if (std::string missing = run.Bind(); !missing.empty()) {
      rt::Log::Error(missing);
      return kExitSceneError;
    }
    run.PlayStages([&](const StageResult& r) {
      headless.StageEnded(StageLine(r));
      report.stages.push_back(r);
      report.revives += r.revives;
    });
    // In the window the game stays on after the stages, on its outcome screen, until the
    // window is closed or the bounds end; it is the person's from here on: the built-in
    // player, whose view of the road is the last stage's, lets go of the pointer.
    if (window) {
      input.player = nullptr;
      run.PlayOn();
    }
  } else {
    if (script) script->Schedule(input.scripted, 0, 0);
    run.PlayOn();
  }

  bool failed = std::any_of(report.stages.begin(), report.stages.end(),
                            [](const StageResult& r) { return !r.error.empty(); });
  if (window && !window->AllShotsTaken()) failed = true;
  if (recorder && !FinishRecording(options, *recorder, runtime.FrameCount())) failed = true;
  input.recorder = nullptr;
  // What is not the game's own (the machine's time and memory) is kept out of the report,
  // which a replay repeats byte for byte.
  rt::Log::Write(window ? window->FiguresLine() : headless.FiguresLine(wallStart));
  runtime.GetPrefs().Save();
  const bool saved = runtime.GetPrefs().Flush();  // the store has logged why not
  report.shop = run.Shop();
  if (!WriteRunReport(options, runtime, report)) return kExitFailure;
  return saved && !failed ? kExitOk : kExitFailure;
}

}  // namespace app
