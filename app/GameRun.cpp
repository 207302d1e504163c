#include "GameRun.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "AutoPlayer.h"
#include "GameTypes.h"
#include "InputScript.h"
#include "LogFile.h"
#include "RunReport.h"
#include "core/GameData.h"
#include "core/GameLogic.h"
#include "player/PlayerControl.h"
#include "rt/Log.h"
#include "rt/PrefsStore.h"
#include "rt/Runtime.h"
#include "rt/Template.h"
#include "rt/Audio.h"
#include "rt/Haptics.h"
#include "rt/Text.h"
#include "rt/window/GameWindow.h"
#include "rt/window/SdlAudio.h"
#include "rt/window/SdlHaptics.h"
#include "screens/MainUI.h"
#include "screens/StartUI.h"

namespace app {
namespace {
// Taken while the binary starts (static initialisation), for the time to the first frame.
const std::chrono::steady_clock::time_point g_processStart = std::chrono::steady_clock::now();
// Headless runs use a fixed step so that every run repeats exactly.
constexpr float kFrameTime = 1.0f / 60.0f;
constexpr const char* kScene = "scenes/main";
// A stage that has not ended after this much game time from its start click is a timeout
// (the longest level takes about a minute).
constexpr double kStageSeconds = 600;
// A stage is built two frames after it is started; one that is not ready to start after
// this long will not be.
constexpr double kReadySeconds = 10;
// Children of the road root with this prefix are kept from stage to stage (the platform).
constexpr std::string_view kKeptPrefix = "sRoad_0";

// Every press of the run comes through here: the runner's clicks and the script's events,
// then the built-in player.
class RunInput : public rt::InputSource {
 public:
  rt::ScriptedInput scripted;
  AutoPlayer* player = nullptr;
  void Poll(rt::InputState& input, uint64_t frame) override {
    scripted.Poll(input, frame);
    if (player) player->Poll(input, frame);
  }
};

// "Canvas/StartUI/btnStart": the object path that a scripted click resolves.
std::string PathOf(const rt::GameObject& obj) {
  std::string path = obj.Name();
  for (const rt::Transform* t = obj.GetTransform().Parent(); t; t = t->Parent())
    path = t->GetGameObject().Name() + "/" + path;
  return path;
}

// Plays stages from the start screen the way a player does, one after the other.
class StageRun {
 public:
  /// `step` runs one frame and says false once no more can run (the window closed).
  StageRun(rt::Runtime& runtime, const Options& options, RunInput& input, AutoPlayer* player,
           const InputScript* script, std::function<bool()> step)
      : m_runtime(runtime),
        m_options(options),
        m_input(input),
        m_player(player),
        m_script(script),
        m_step(std::move(step)) {}

  /// The scene parts the runner drives; a message naming the first missing one, or empty.
  std::string Bind() {
    if (!game::GameData::Instance()) return "the scene has no GameData";
    if (!game::GameLogic::Instance()) return "the scene has no GameLogic";
    if (!game::PlayerControl::Instance()) return "the scene has no PlayerControl";
    rt::Ref<game::MainUI> ui = game::MainUI::Instance();
    if (!ui || !ui->startUI || !ui->nextUI || !ui->retryUI) return "the scene has no MainUI with its screens";
    rt::Ref<game::StartUI> start = ui->startUI->GetComponent<game::StartUI>();
    if (!start || !start->btnStart) return "the start screen has no start button";
    m_startButton = start->btnStart;
    m_startPath = PathOf(*m_startButton);
    return {};
  }

  /// One frame, unless --frames or --seconds are spent or the window has closed.
  bool Frame() {
    if (!BoundsLeft()) return false;
    if (m_step()) return true;
    m_stopped = true;
    return false;
  }

  bool BoundsLeft() const {
    // Once the window has closed no later stage is started (nor reported).
    if (m_stopped) return false;
    // A hair under the bound, so that S seconds is S*60 frames despite float steps.
    return m_runtime.FrameCount() < m_options.frames.value_or(UINT64_MAX) &&
           (!m_options.seconds || m_runtime.Now() < *m_options.seconds - 1e-9);
  }

  /// Plays one stage: started anew unless it is the one the start-up built, clicked into,
  /// run to its outcome.
  StageResult Play(int stage, bool restart) {
    StageResult r;
    r.stage = stage;
    m_clickFrame = 0;
    m_clickTime = 0;
    // What an earlier stage's script had left to replay does not spill into this one.
    m_input.scripted = rt::ScriptedInput{};
    if (restart) {
      // At the posted-actions step of the next frame, as a screen's button would do it in
      // its frame: the old road is gone before the next frame builds the new one.
      m_runtime.Post([stage] {
        game::GameData::Instance()->SetCurStage(stage);
        game::GameLogic::Instance()->StartGame(false);
        game::MainUI::Instance()->ShowStart();
      });
    }

    const double waitFrom = m_runtime.Now();
    do {
      if (!Frame()) return Finish(r);
      if (m_runtime.Now() - waitFrom > kReadySeconds) {
        r.error = "the stage was not ready to start after " + rt::Text::Float7(kReadySeconds) + " s";
        return Finish(r);
      }
    } while (!Ready());

    m_clickFrame = m_runtime.FrameCount() + 1;
    m_input.scripted.Click(m_clickFrame, m_startPath);
    if (m_script) m_script->Schedule(m_input.scripted, m_clickFrame, stage);
    if (m_player) m_player->ScanRoad();
    if (!Frame()) return Finish(r);
    m_clickTime = m_runtime.Now();
    if (game::MainUI::Instance()->startUI->ActiveSelf()) {
      r.error = "the start button " + m_startPath + " took no click";
      return Finish(r);
    }

    while (Frame()) {
      game::MainUI& ui = *game::MainUI::Instance();
      if (ui.nextUI->ActiveInHierarchy()) r.outcome = "victory";
      else if (ui.retryUI->ActiveInHierarchy()) r.outcome = "death";
      else if (m_runtime.Now() - m_clickTime >= kStageSeconds - 1e-9) break;
      else continue;
      break;
    }
    return Finish(r);
  }

 private:
  // Built, readied, and the start screen waiting for its tap.
  bool Ready() const {
    rt::Ref<rt::GameObject> root = rt::GameObject::FindWithTag("RoadRoot");
    if (!root || game::PlayerControl::Instance()->IsRunning() || !m_startButton ||
        !m_startButton->ActiveInHierarchy())
      return false;
    rt::Transform& parent = root->GetTransform();
    for (int i = 0; i < parent.ChildCount(); ++i) {
      const rt::GameObject& child = parent.GetChild(i).GetGameObject();
      if (!child.Name().starts_with(kKeptPrefix) && !child.IsMarkedForDestroy()) return true;
    }
    return false;
  }

  StageResult& Finish(StageResult& r) {
    const game::PlayerControl& pc = *game::PlayerControl::Instance();
    r.gold = pc.GetEatGold();
    r.blocks = pc.GetPassBlock();
    r.blockCount = game::GameLogic::Instance()->GetBlockCount();
    if (m_clickFrame != 0 && m_runtime.FrameCount() >= m_clickFrame) {
      r.frames = m_runtime.FrameCount() - m_clickFrame;
      r.gameSeconds = m_runtime.Now() - m_clickTime;
    }
    r.goldTotal = game::GameData::Instance()->Gold();
    // Counted from the scan at the click: a stage that never got there pressed nothing.
    if (m_player) r.presses = m_clickFrame != 0 ? m_player->Presses() : 0;
    rt::Log::Write(StageLine(r));
    return r;
  }

  rt::Runtime& m_runtime;
  const Options& m_options;
  RunInput& m_input;
  AutoPlayer* m_player;
  const InputScript* m_script;
  std::function<bool()> m_step;
  rt::Ref<rt::GameObject> m_startButton;
  std::string m_startPath;
  uint64_t m_clickFrame = 0;
  double m_clickTime = 0;
  bool m_stopped = false;
};

// --pace and --progress: a headless run that a person can watch in a terminal.
class HeadlessFrames {
 public:
  HeadlessFrames(rt::Runtime& runtime, const Options& options)
      : m_runtime(runtime),
        m_pace(options.pace),
        m_progress(options.progress),
        m_live(options.progress && isatty(STDOUT_FILENO) != 0) {
    // A log line on the same terminal (every line, or with --log only the errors) would
    // otherwise run on from the live line: it is wiped first and redrawn after it.
    if (m_live && isatty(STDERR_FILENO) != 0) {
      m_wrapped = true;
      m_previousSink = rt::Log::SetSink([this, toFile = !options.logFile.empty()](std::string_view line) {
        if (!toFile || line.starts_with("error: ")) {
          ClearLine();
          m_printed = {};
        }
        if (m_previousSink) m_previousSink(line);
      });
    }
  }
  ~HeadlessFrames() {
    ClearLine();
    if (m_wrapped) rt::Log::SetSink(std::move(m_previousSink));
  }

  bool Step() {
    m_runtime.Step(kFrameTime);
    auto now = Clock::now();
    if (m_pace > 0) {
      if (m_start == Clock::time_point{}) m_start = now;
      auto due = m_start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_runtime.Now() / m_pace));
      if (due > now) std::this_thread::sleep_until(due);
    }
    if (m_live && now - m_printed >= std::chrono::milliseconds(100)) {
      m_printed = now;
      Print();
    }
    return true;
  }

  /// A stage has ended: its line replaces the live one (on a terminal) or follows the last.
  void StageEnded(const std::string& line) {
    if (!m_progress) return;
    ClearLine();
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }

 private:
  using Clock = std::chrono::steady_clock;

  void Print() {
    const game::PlayerControl* pc = game::PlayerControl::Instance().Get();
    const game::GameLogic* logic = game::GameLogic::Instance().Get();
    const game::GameData* data = game::GameData::Instance().Get();
    if (!pc || !logic || !data) return;
    int count = logic->GetBlockCount();
    int passed = pc->GetPassBlock();
    double part = count > 0 ? std::clamp(static_cast<double>(passed) / count, 0.0, 1.0) : 0.0;
    constexpr int kBar = 24;
    int filled = static_cast<int>(part * kBar + 0.5);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kBar - filled), '-');
    char text[128];
    int n = std::snprintf(text, sizeof text, "stage %d  [%s] %3d%%  gold %d", data->CurStage(), bar.c_str(),
                          static_cast<int>(part * 100 + 0.5), pc->GetEatGold());
    // Padded over what a longer line before it left.
    m_width = std::max(m_width, std::clamp(n, 0, static_cast<int>(sizeof text) - 1));
    std::printf("\r%-*s", m_width, text);
    std::fflush(stdout);
    m_open = true;
  }
  void ClearLine() {
    if (!m_open) return;
    std::printf("\r%*s\r", m_width, "");
    std::fflush(stdout);
    m_open = false;
    m_width = 0;
  }

  rt::Runtime& m_runtime;
  double m_pace;
  bool m_progress;
  bool m_live;
  bool m_open = false;
  int m_width = 0;  // of the live line on screen
  bool m_wrapped = false;
  rt::Log::Sink m_previousSink;
  Clock::time_point m_start{};
  Clock::time_point m_printed{};
};

std::string FiguresLine(const rt::gfx::WindowFigures& f) {
  double fps = f.medianFrameMs > 0 ? 1000.0 / f.medianFrameMs : 0;
  return "window: " + std::to_string(f.frames) + " frames, median " + rt::Text::Float7(static_cast<float>(f.medianFrameMs)) +
         " ms per frame (" + std::to_string(static_cast<int>(fps + 0.5)) + " fps), CPU " +
         rt::Text::Float7(static_cast<float>(f.cpuMsPerFrame)) + " ms per frame, draw calls median " +
         std::to_string(f.medianDrawCalls) + " max " + std::to_string(f.maxDrawCalls) + ", first frame after " +
         std::to_string(static_cast<int>(f.firstFrameMs + 0.5)) + " ms";
}

}  // namespace

std::filesystem::path DefaultAssetsDir(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) exe = std::filesystem::absolute(argv0 ? argv0 : "", ec);
  return exe.parent_path() / "assets";
}

int RunGame(const Options& options, const char* argv0) {
  const auto wallStart = std::chrono::steady_clock::now();

  // A bad script is a fault of the command line: refused before anything runs.
  std::optional<InputScript> script;
  if (!options.inputFile.empty()) {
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
  }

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
  rt::RuntimeOptions ro;
  ro.assetsDir = options.assetsDir.empty() ? DefaultAssetsDir(argv0) : options.assetsDir;
  ro.dataDir = options.dataDir.empty() ? rt::PrefsStore::DefaultDataDir() : options.dataDir;
  ro.randomSeed = options.seed;
  rt::Runtime runtime(ro);
  game::RegisterGameTypes(runtime.Types());

  // The window, its sound and its vibration, before the scene: its start-up plays the music.
  std::unique_ptr<rt::gfx::GameWindow> window;
  if (!options.headless) {
    if (options.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    rt::gfx::WindowOptions wo;
    wo.width = options.width;
    wo.height = options.height;
    wo.fullscreen = options.fullscreen;
    wo.vsync = options.vsync;
    wo.fpsCap = options.fps.value_or(-1);
    if (options.gles) wo.api = rt::gfx::GlApi::Es30;
    // A script's frame numbers must name the same moments on every machine.
    wo.fixedStep = options.frames || options.seconds || options.stages || options.autoplay ||
                   !options.inputFile.empty() || !options.screenshots.empty();
    wo.screenshotDir = ro.dataDir;
    for (const Options::Screenshot& shot : options.screenshots) wo.screenshots.push_back({shot.frame, shot.file});
    wo.processStart = g_processStart;
    std::string why;
    window = rt::gfx::GameWindow::Open(runtime, wo, why);
    if (!window) {
      rt::Log::Error(why + " (--headless runs without a window)");
      return kExitNoWindow;
    }
    if (auto audio = rt::gfx::SdlMixerAudioBackend::Open()) runtime.GetAudio().SetBackend(std::move(audio));
    window->SetPauseListener([&runtime](bool paused) {
      if (paused) runtime.GetAudio().Backend().PauseAll();
      else runtime.GetAudio().Backend().ResumeAll();
    });
    runtime.GetHaptics().SetBackend(std::make_unique<rt::gfx::SdlHapticsBackend>());
  }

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
    player.emplace();
    input.player = &*player;
  }
  runtime.GetInput().SetSource(&input);
  HeadlessFrames headless(runtime, options);
  std::function<bool()> step = [&] { return window ? window->Frame() : headless.Step(); };
  StageRun run(runtime, options, input, player ? &*player : nullptr, script ? &*script : nullptr, step);

  RunReport report;
  bool failed = false;
  if (options.stages || options.autoplay) {
    if (std::string missing = run.Bind(); !missing.empty()) {
      rt::Log::Error(missing);
      return kExitSceneError;
    }
    auto record = [&](const StageResult& r) {
      headless.StageEnded(StageLine(r));
      report.stages.push_back(r);
      failed = failed || !r.error.empty();
    };
    if (options.stages) {
      // The start-up builds the saved stage: make that the first of the range.
      game::GameData::Instance()->SetCurStage(options.stages->first);
      for (int s = options.stages->first; s <= options.stages->last && run.BoundsLeft(); ++s) {
        record(run.Play(s, s != options.stages->first));
        if (s == INT32_MAX) break;
      }
    } else {
      // From the saved stage on until the bounds end: the next stage after a victory, the
      // same one again after a death.
      int s = game::GameData::Instance()->CurStage();
      for (bool restart = false; run.BoundsLeft(); restart = true) {
        StageResult r = run.Play(s, restart);
        record(r);
        if (!r.error.empty() || r.outcome == "timeout") break;
        if (r.outcome == "victory" && s < INT32_MAX) ++s;
      }
    }
    // In the window the game stays on after the range, on its outcome screen, until the
    // window is closed or the bounds end.
    if (window)
      while (run.Frame()) {
      }
  } else {
    if (script) script->Schedule(input.scripted, 0, 0);
    while (run.Frame()) {
    }
  }

  // A picture asked for and not taken is a failed run, not a quiet one.
  if (window)
    for (const rt::gfx::ScheduledShot& shot : window->UnsavedShots()) {
      rt::Log::Error("no screenshot " + shot.file.string() + " of frame " + std::to_string(shot.frame) +
                     (shot.frame > runtime.FrameCount() ? ": the run ended at frame " + std::to_string(runtime.FrameCount())
                                                        : std::string(": it could not be saved")));
      failed = true;
    }
  if (window) rt::Log::Write(FiguresLine(window->Figures()));
  else
    rt::Log::Write("headless run: " + std::to_string(runtime.FrameCount()) + " frames, " +
                   rt::Text::Float7(static_cast<float>(runtime.Now())) + " s of game time");
  bool saved = runtime.Prefs().Save();  // the store has logged why not

  if (!options.reportFile.empty()) {
    report.frames = runtime.FrameCount();
    report.gameSeconds = runtime.Now();
    if (game::GameData::Instance()) report.goldTotal = game::GameData::Instance()->Gold();
    report.peakRssKb = PeakRssKb();
    report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::string why;
    if (!WriteReport(report, options.reportFile, why)) {
      rt::Log::Error("cannot write the report file " + options.reportFile.string() + ": " + why);
      return kExitFailure;
    }
  }
  return saved && !failed ? kExitOk : kExitFailure;
}

}  // namespace app
