#include "GameRun.h"

#include <SDL.h>
#include <unistd.h>

#include <time.h>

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
#include "LevelWatch.h"
#include "LogFile.h"
#include "Recorder.h"
#include "RunReport.h"
#include "core/GameData.h"
#include "core/GameLogic.h"
#include "player/PlayerControl.h"
#include "rt/core/Log.h"
#include "rt/data/PrefsStore.h"
#include "rt/core/Runtime.h"
#include "rt/platform/SimulatedAds.h"
#include "rt/data/Template.h"
#include "rt/audio/Audio.h"
#include "rt/audio/AudioBackend.h"
#include "rt/audio/Haptics.h"
#include "rt/core/Histogram.h"
#include "rt/data/Text.h"
#include "rt/window/GameWindow.h"
#include "rt/window/SdlAudio.h"
#include "rt/window/SdlHaptics.h"
#include "rt/ui/ScriptedInput.h"
#include "screens/MainUI.h"
#include "screens/NextUI.h"
#include "screens/RetryUI.h"
#include "screens/StartUI.h"
#include "shop/MyShopPanel.h"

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
// A stage is built two frames after it is started, NEXT shows with the victory screen and
// RETRY at most 3 s after the retry screen, a revived run goes on after a 3 s countdown:
// what has not come after this long will not.
constexpr double kReadySeconds = 10;
// Game time after launch before the first tap of the start button.
constexpr double kFirstGlanceSeconds = 1;
// The meter's arrow swings through x5 once a second.
constexpr double kMeterSeconds = 5;
// From the bonus tap to the waiting panel going: the ad manager gives a load up after 10 s,
// and a video plays a few seconds.
constexpr double kVideoSeconds = 30;
// The bonus gold lands at most 1.8 s after the video, once the last coin has set off.
constexpr double kGoldLandSeconds = 3;
// Children of the road root with this prefix are kept from stage to stage (the platform).
constexpr std::string_view kKeptPrefix = "sRoad_0";

// Every press of the run comes through here: after the window's, the runner's own taps,
// the script's events, then the built-in player; --record sees them all.
class RunInput : public rt::InputSource {
 public:
  rt::ScriptedInput runner;
  rt::ScriptedInput scripted;
  AutoPlayer* player = nullptr;
  Recorder* recorder = nullptr;
  void Poll(rt::InputState& input, uint64_t frame) override {
    const size_t runnerFrom = input.Queued().size();
    runner.Poll(input, frame);
    const size_t runnerTo = input.Queued().size();
    scripted.Poll(input, frame);
    if (player) player->Poll(input, frame);
    if (recorder) recorder->Frame(rt::Runtime::Current().GetUi(), frame, input.Queued(), runnerFrom, runnerTo);
  }
};

// A button the runner taps, found through its screen's component, with the object path a
// scripted click resolves.
struct Button {
  rt::Ref<rt::GameObject> object;
  std::string path;
  /// "the next button": what the report calls it.
  std::string name;
  bool Shown() const { return object && object->ActiveInHierarchy(); }
};

// Plays stages from the start screen the way a player does, one after the other, going from
// one to the next only through the buttons of the outcome screens.
class StageRun {
 public:
  /// How the stage before left its outcome screen for the start screen.
  enum class Leave { None, Next, Retry };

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
    m_start = ButtonOf(start->btnStart, "the start button");
    rt::Ref<game::NextUI> next = ui->nextUI->GetComponent<game::NextUI>();
    if (!next || !next->btnNext) return "the victory screen has no next button";
    m_next = ButtonOf(next->btnNext, "the next button");
    rt::Ref<game::RetryUI> retry = ui->retryUI->GetComponent<game::RetryUI>();
    if (!retry || !retry->btnRetry) return "the retry screen has no retry button";
    m_retry = ButtonOf(retry->btnRetry, "the retry button");
    if (m_options.bonus) {
      if (!next->btnDouble || !next->rateArrow) return "the victory screen has no bonus button with its meter";
      if (!ui->waitAdPanel) return "the scene has no waiting panel";
      m_double = ButtonOf(next->btnDouble, "the bonus button");
      m_arrow = rt::RefOf(next->rateArrow->GetGameObject());
      m_waitPanel = ui->waitAdPanel;
    }
    if (m_options.revive) {
      if (!retry->btnReborn) return "the retry screen has no revive button";
      m_reborn = ButtonOf(retry->btnReborn, "the revive button");
    }
    if (m_options.shopGiven) {
      rt::Ref<game::MyShopPanel> shop = game::MyShopPanel::Instance();
      if (!shop || !shop->shopPanel || !shop->shopItemList || !shop->shopToggleGroup)
        return "the scene has no shop panel with its tabs and cells";
      if (!ui->waitAdPanel) return "the scene has no waiting panel";
      rt::Transform* open = ui->startUI->GetTransform().Find("btnShop");
      rt::Transform* close = shop->shopPanel->GetTransform().Find("btnClose");
      if (!open || !close) return "the shop has no open button on the start screen or no close button";
      m_shopOpen = ButtonOf(rt::RefOf(open->GetGameObject()), "the shop button");
      m_shopClose = ButtonOf(rt::RefOf(close->GetGameObject()), "the shop's close button");
      m_shopPanel = shop->shopPanel;
      m_cells = shop->shopItemList;
      m_tabs = rt::RefOf(shop->shopToggleGroup->GetGameObject());
      m_waitPanel = ui->waitAdPanel;
    }
    return {};
  }

  /// One frame, unless --frames or --seconds are spent or the window has closed.
  bool Frame() {
    if (!BoundsLeft()) return false;
    if (m_step()) return true;
    m_stopped = true;
    return false;
  }

  /// What --shop did, once the shop has been visited.
  const std::optional<ShopVisit>& Shop() const { return m_shop; }

  bool BoundsLeft() const {
    // Once the window has closed no later stage is started (nor reported).
    if (m_stopped) return false;
    // A hair under the bound, so that S seconds is S*60 frames despite float steps.
    return m_runtime.FrameCount() < m_options.frames.value_or(UINT64_MAX) &&
           (!m_options.seconds || m_runtime.Now() < *m_options.seconds - 1e-9);
  }

  /// Plays one stage: leaves the outcome screen of the one before through its button (none
  /// for the stage the start-up built), taps START, runs to the outcome (reviving when
  /// asked to), and on a victory plays the bonus video when asked to.
  StageResult Play(Leave leave) {
    StageResult r;
    m_clickFrame = 0;
    m_clickTime = 0;
    // What an earlier stage's script had left to replay does not spill into this one.
    m_input.scripted = rt::ScriptedInput{};
    m_input.runner = rt::ScriptedInput{};
    Run(r, leave);
    Measure(r);
    if (r.outcome == "victory" && m_options.bonus) Bonus(r);
    r.goldTotal = game::GameData::Instance()->Gold();
    rt::Log::Write(StageLine(r));
    if (m_input.recorder && m_clickFrame != 0) m_input.recorder->EndStage(StageLine(r), r.frames);
    return r;
  }

 private:
  enum class Wait { Done, Stopped, TimedOut };

  static Button ButtonOf(const rt::Ref<rt::GameObject>& object, std::string name) {
    return {object, ClickPathOf(*object), std::move(name)};
  }

  // Frames until `done` holds, the bounds end (Stopped) or `seconds` of game time pass.
  template <typename Done>
  Wait WaitFor(double seconds, Done done) {
    const double from = m_runtime.Now();
    while (!done()) {
      if (m_runtime.Now() - from > seconds) return Wait::TimedOut;
      if (!Frame()) return Wait::Stopped;
    }
    return Wait::Done;
  }

  // A tap on the button in the next frame, as a player's press and release on it; false
  // once no more frames can run.
  bool Tap(const Button& button) {
    m_input.runner.Click(m_runtime.FrameCount() + 1, button.path);
    return Frame();
  }

  // Taps the button, after which `took` must hold within the frame; false when the run
  // stops there or the tap did nothing (then r.error says so).
  template <typename Took>
  bool TapFor(StageResult& r, const Button& button, Took took) {
    if (!Tap(button)) return false;
    if (took()) return true;
    r.error = button.name + " " + button.path + " took no click";
    return false;
  }

  // Taps the button, which must take `screen` away within the frame.
  bool TapAway(StageResult& r, const Button& button, const rt::Ref<rt::GameObject>& screen) {
    return TapFor(r, button, [&] { return !screen->ActiveInHierarchy(); });
  }

  // Frames until the waiting panel goes, whatever the video's outcome; a panel still up
  // after kVideoSeconds is r.error, "after <what>".
  Wait WaitOutVideo(StageResult& r, const std::string& what) {
    Wait answered = WaitFor(kVideoSeconds, [&] { return !m_waitPanel->ActiveInHierarchy(); });
    if (answered == Wait::TimedOut)
      r.error = "the waiting panel was still up " + SecondsText(kVideoSeconds) + " after " + what;
    return answered;
  }

  static std::string SecondsText(double s) { return rt::Text::Float7(static_cast<float>(s)) + " s"; }

  // From the outcome screen to the outcome of this stage; r.outcome stays "timeout" when it
  // did not get there (cut short, stopped, or r.error says why).
  void Run(StageResult& r, Leave leave) {
    game::MainUI& ui = *game::MainUI::Instance();
    r.stage = game::GameData::Instance()->CurStage();
    if (leave != Leave::None) {
      // NEXT shows with the victory screen; RETRY after the countdown in revive mode.
      const Button& button = leave == Leave::Next ? m_next : m_retry;
      const rt::Ref<rt::GameObject>& screen = leave == Leave::Next ? ui.nextUI : ui.retryUI;
      Wait shown = WaitFor(kReadySeconds, [&] { return button.Shown(); });
      if (shown == Wait::TimedOut)
        r.error = button.name + " " + button.path + " was not shown after " + SecondsText(kReadySeconds);
      if (shown != Wait::Done || !TapAway(r, button, screen)) return;
    }

    // At launch a player takes the start screen in before the first tap, and from the second
    // launch on the splash that the ad SDK's start-up brings comes up meanwhile.
    if (WaitFor(kFirstGlanceSeconds, [&] { return m_runtime.Now() >= kFirstGlanceSeconds; }) == Wait::Stopped) return;
    Wait ready = WaitFor(kReadySeconds, [&] { return Ready(); });
    if (ready == Wait::TimedOut) r.error = "the stage was not ready to start after " + SecondsText(kReadySeconds);
    if (ready != Wait::Done) return;

    // The shop, once, before the first START of the run.
    if (m_options.shopGiven && !m_shop) {
      if (!VisitShop(r)) return;
      if (!Ready() && WaitFor(kReadySeconds, [&] { return Ready(); }) != Wait::Done) {
        if (r.error.empty()) r.error = "the start screen did not come back after the shop";
        return;
      }
    }

    // The stage the game is on: the next or retry button has set it.
    r.stage = game::GameData::Instance()->CurStage();
    r.skin = SkinName();
    m_clickFrame = m_runtime.FrameCount() + 1;
    if (m_script) m_script->Schedule(m_input.scripted, m_clickFrame, r.stage);
    if (m_input.recorder) m_input.recorder->BeginStage(r.stage, m_clickFrame);
    if (m_player) m_player->ScanRoad();
    if (!TapAway(r, m_start, ui.startUI)) return;
    m_clickTime = m_runtime.Now();

    while (Frame()) {
      if (ui.nextUI->ActiveInHierarchy()) {
        r.outcome = "victory";
        return;
      }
      if (ui.retryUI->ActiveInHierarchy()) {
        if (m_options.revive && m_reborn.Shown()) {
          if (!Revive(r)) return;
          continue;
        }
        r.outcome = "death";
        return;
      }
      if (m_runtime.Now() - m_clickTime >= kStageSeconds - 1e-9) return;
    }
  }

  // REVIVE on the retry screen: the run goes on from the checkpoint after its countdown.
  bool Revive(StageResult& r) {
    if (!TapAway(r, m_reborn, game::MainUI::Instance()->retryUI)) return false;
    ++r.revives;
    Wait live = WaitFor(kReadySeconds, [] { return game::PlayerControl::Instance()->IsRunning(); });
    if (live == Wait::TimedOut) r.error = "the run did not go on " + SecondsText(kReadySeconds) + " after the revive";
    if (live != Wait::Done) return false;
    // The revive built the road anew.
    if (m_player) m_player->RescanRoad();
    return true;
  }

  // BONUS VIDEO with the meter's arrow on x5, then the wait for the video and its gold.
  void Bonus(StageResult& r) {
    // The arrow crosses the middle once a second.
    Wait onTop = WaitFor(kMeterSeconds, [&] { return AutoPlayer::MeterReading(ArrowZ()) == 5; });
    if (onTop == Wait::TimedOut) r.error = "the meter's arrow did not reach x5 within " + SecondsText(kMeterSeconds);
    if (onTop != Wait::Done) return;

    game::GameData& data = *game::GameData::Instance();
    const int goldBefore = data.Gold();
    const int collected = game::PlayerControl::Instance()->GetEatGold();
    // The angle read now is the one the screen measures at the tap: clicks come before
    // the tweens move in a frame.
    const int multiplier = AutoPlayer::MeterReading(ArrowZ());
    const double tapTime = m_runtime.Now();
    if (!Tap(m_double)) return;
    r.bonusTapped = true;
    r.multiplier = multiplier;
    if (!m_waitPanel->ActiveInHierarchy()) {
      r.error = m_double.name + " " + m_double.path + " took no click";
      return;
    }

    Wait answered = WaitOutVideo(r, "the bonus tap");
    r.bonusWaitSeconds = m_runtime.Now() - tapTime;
    if (answered != Wait::Done) return;

    // A granted video takes the button away; its gold lands once the flying coins are out.
    r.bonusButtonShown = m_double.Shown();
    if (!r.bonusButtonShown && collected * (r.multiplier - 1) > 0)
      WaitFor(kGoldLandSeconds, [&] { return data.Gold() > goldBefore; });
    r.bonusGold = data.Gold() - goldBefore;
  }

  float ArrowZ() const { return m_arrow->GetTransform().LocalEulerAngles().z; }

  // The model the character wears.
  static std::string SkinName() {
    const game::PlayerControl& pc = *game::PlayerControl::Instance();
    const rt::GameObject* model = pc.followObj ? game::PlayerControl::ShownModel(pc.followObj->GetTransform()) : nullptr;
    return model ? model->Name() : std::string();
  }

  // The cells of the tab on show, in grid order, as the paths a click resolves: clones share
  // their template's name, so each is named by its place among its namesakes.
  std::vector<std::string> ShownCells() const {
    std::vector<std::string> paths;
    const rt::Transform& list = m_cells->GetTransform();
    const std::string base = ClickPathOf(*m_cells) + "/";
    for (int i = 0; i < list.ChildCount(); ++i) {
      const rt::GameObject& cell = list.GetChild(i).GetGameObject();
      if (!cell.ActiveSelf() || cell.IsMarkedForDestroy()) continue;
      int same = 0;
      for (int j = 0; j < i; ++j)
        if (list.GetChild(j).GetGameObject().Name() == cell.Name()) ++same;
      paths.push_back(base + cell.Name() + "[" + std::to_string(same) + "]");
    }
    return paths;
  }

  // The tab toggles in child order.
  std::vector<rt::Ref<rt::Toggle>> Tabs() const {
    std::vector<rt::Ref<rt::Toggle>> tabs;
    const rt::Transform& group = m_tabs->GetTransform();
    for (int i = 0; i < group.ChildCount(); ++i)
      if (rt::Ref<rt::Toggle> t = group.GetChild(i).GetGameObject().GetComponent<rt::Toggle>()) tabs.push_back(t);
    return tabs;
  }

  // --shop: SKINS on the start screen, the script's taps, each video a cell asks for waited
  // out, then CLOSE. False when the run stops there or a tap did not do its part.
  bool VisitShop(StageResult& r) {
    ShopVisit& visit = m_shop.emplace();
    game::GameData& data = *game::GameData::Instance();
    visit.goldBefore = data.Gold();
    if (!TapFor(r, m_shopOpen, [&] { return m_shopPanel->ActiveInHierarchy(); })) return false;
    for (const Options::ShopTap& tap : m_options.shop) {
      if (tap.kind == Options::ShopTap::Kind::Tab) {
        std::vector<rt::Ref<rt::Toggle>> tabs = Tabs();
        if (tap.n >= static_cast<int>(tabs.size())) {
          r.error = "the shop has " + std::to_string(tabs.size()) + " tabs, no tab " + std::to_string(tap.n);
          return false;
        }
        const rt::Ref<rt::Toggle>& toggle = tabs[static_cast<size_t>(tap.n)];
        const Button tab = ButtonOf(rt::RefOf(toggle->GetGameObject()), "tab " + std::to_string(tap.n));
        if (!TapFor(r, tab, [&] { return toggle->IsOn(); })) return false;
      } else {
        std::vector<std::string> cells = ShownCells();
        if (tap.n >= static_cast<int>(cells.size())) {
          r.error = "the shop shows " + std::to_string(cells.size()) + " cells, no cell " + std::to_string(tap.n);
          return false;
        }
        m_input.runner.Click(m_runtime.FrameCount() + 1, cells[static_cast<size_t>(tap.n)]);
        if (!Frame()) return false;
        // A video unlock puts the waiting panel up until the video's outcome.
        if (m_waitPanel->ActiveInHierarchy()) {
          ++visit.videos;
          if (WaitOutVideo(r, "a tap on a shop cell") != Wait::Done) return false;
        }
      }
      ++visit.taps;
    }
    if (!TapAway(r, m_shopClose, m_shopPanel)) return false;
    visit.goldAfter = data.Gold();
    visit.skin = SkinName();
    rt::Log::Write(ShopLine(visit));
    return true;
  }

  // Built, readied, and the start screen waiting for its tap.
  // An ad on screen (a later launch's splash) covers the buttons: a player waits for it.
  static bool AdOnScreen() {
    const rt::SimulatedAds* ads = rt::SimulatedAds::Current();
    return ads && ads->Overlay().kind != rt::AdOverlay::Kind::None;
  }

  bool Ready() const {
    rt::Ref<rt::GameObject> root = rt::GameObject::FindWithTag("RoadRoot");
    if (!root || game::PlayerControl::Instance()->IsRunning() || !m_start.Shown() || AdOnScreen()) return false;
    rt::Transform& parent = root->GetTransform();
    for (int i = 0; i < parent.ChildCount(); ++i) {
      const rt::GameObject& child = parent.GetChild(i).GetGameObject();
      if (!child.Name().starts_with(kKeptPrefix) && !child.IsMarkedForDestroy()) return true;
    }
    return false;
  }

  // The run at its outcome (or where it stopped). A stage that never got to its start
  // click has nothing of its own: what the character holds is the stage before's.
  void Measure(StageResult& r) {
    if (m_player) r.presses = 0;
    if (m_clickFrame == 0) return;
    const game::PlayerControl& pc = *game::PlayerControl::Instance();
    r.gold = pc.GetEatGold();
    r.blocks = pc.GetPassBlock();
    r.blockCount = game::GameLogic::Instance()->GetBlockCount();
    if (m_runtime.FrameCount() >= m_clickFrame) {
      r.frames = m_runtime.FrameCount() - m_clickFrame;
      r.gameSeconds = m_runtime.Now() - m_clickTime;
    }
    // Counted from the scan at the click.
    if (m_player) r.presses = m_player->Presses();
  }

  rt::Runtime& m_runtime;
  const Options& m_options;
  RunInput& m_input;
  AutoPlayer* m_player;
  const InputScript* m_script;
  std::function<bool()> m_step;
  Button m_start, m_next, m_retry, m_double, m_reborn, m_shopOpen, m_shopClose;
  rt::Ref<rt::GameObject> m_shopPanel, m_cells, m_tabs;
  // Set once the shop has been visited (it is, once, before the run's first START).
  std::optional<ShopVisit> m_shop;
  rt::Ref<rt::GameObject> m_arrow;
  rt::Ref<rt::GameObject> m_waitPanel;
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
    const double cpuBefore = ThreadCpuSeconds();
    m_runtime.Step(kFrameTime);
    m_cpuMicros.Add(static_cast<int>((ThreadCpuSeconds() - cpuBefore) * 1e6 + 0.5));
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

  /// The CPU time of a step (this thread's), its median and 99th percentile in µs.
  std::pair<int, int> CpuPerStep() const { return {m_cpuMicros.Median(), m_cpuMicros.Percentile(0.99)}; }

  /// A stage has ended: its line replaces the live one (on a terminal) or follows the last.
  void StageEnded(const std::string& line) {
    if (!m_progress) return;
    ClearLine();
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }

 private:
  using Clock = std::chrono::steady_clock;

  static double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }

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
  // Whole µs up to 20 ms (a longer step counts as 20 ms): a step never allocates for it,
  // however long the run.
  rt::Histogram m_cpuMicros{20000};
};

// To `places` decimals: "2.604".
std::string Fixed(double v, int places) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", places, v);
  return text;
}

std::string FiguresLine(const rt::window::WindowFigures& f) {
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

int RunGame(const Options& options, const char* argv0, const RunHooks& hooks) {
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
  // The game's scene asks the ad network for its splash and its videos.
  ro.adNetwork = true;
  ro.adMode = options.adMode;
  rt::Runtime runtime(ro);
  game::RegisterGameTypes(runtime.GetTypes());

  // The window, its sound and its vibration, before the scene: its start-up plays the music.
  std::unique_ptr<rt::window::GameWindow> window;
  if (!options.headless) {
    if (options.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    rt::window::WindowOptions wo;
    wo.width = options.width;
    wo.height = options.height;
    wo.fullscreen = options.fullscreen;
    wo.vsync = options.vsync;
    wo.fpsCap = options.fps.value_or(-1);
    if (options.gles) wo.api = rt::window::GlApi::Es30;
    // A script's frame numbers must name the same moments on every machine, and a recording's
    // the same moments headless.
    wo.fixedStep = options.frames || options.seconds || options.stages || options.autoplay ||
                   !options.inputFile.empty() || !options.screenshots.empty() || !options.recordFile.empty();
    wo.screenshotDir = ro.dataDir;
    for (const Options::Screenshot& shot : options.screenshots) wo.screenshots.push_back({shot.frame, shot.file});
    wo.processStart = g_processStart;
    std::string why;
    window = rt::window::GameWindow::Open(runtime, wo, why);
    if (!window) {
      rt::Log::Error(why + " (--headless runs without a window)");
      return kExitNoWindow;
    }
    if (auto audio = rt::window::SdlMixerAudioBackend::Open()) runtime.GetAudio().SetBackend(std::move(audio));
    window->SetPauseListener([&runtime](bool paused) {
      if (paused) runtime.GetAudio().Backend().PauseAll();
      else runtime.GetAudio().Backend().ResumeAll();
    });
    runtime.GetHaptics().SetBackend(std::make_unique<rt::window::SdlHapticsBackend>());
  }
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
  HeadlessFrames headless(runtime, options);
  std::optional<Recorder> recorder;
  if (!options.recordFile.empty()) {
    recorder.emplace(options.recordFile, options.stages.has_value());
    if (!recorder->Open()) {
      rt::Log::Error("cannot write the record file " + options.recordFile.string() + ": " + recorder->Error());
      return kExitFailure;
    }
    input.recorder = &*recorder;
  }
  // --watch: the level list's file, looked at between the window's steps.
  std::optional<LevelWatch> watch;
  if (options.watch && window) watch.emplace(runtime);
  std::function<bool()> step = [&] {
    bool more = window ? window->Step() : headless.Step();
    if (watch) watch->Poll();
    if (hooks.afterFrame) hooks.afterFrame(runtime);
    return more;
  };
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
      report.revives += r.revives;
      failed = failed || !r.error.empty();
    };
    // A range starts from its first stage: the start-up builds the saved stage.
    if (options.stages) game::GameData::Instance()->SetCurStage(options.stages->first);
    // Without a range: from the saved stage on until the bounds end, NEXT after a victory
    // and RETRY after a death. In a range a death ends it, unless retries are left.
    const uint64_t slots = options.stages ? static_cast<uint64_t>(options.stages->last - options.stages->first) + 1 : 0;
    uint64_t won = 0;
    int retriesLeft = options.retries;
    for (StageRun::Leave leave = StageRun::Leave::None; run.BoundsLeft();) {
      StageResult r = run.Play(leave);
      record(r);
      if (!r.error.empty() || r.outcome == "timeout") break;
      if (r.outcome == "victory") {
        if (options.stages && ++won == slots) break;
        retriesLeft = options.retries;
        leave = StageRun::Leave::Next;
      } else {
        if (options.stages && retriesLeft-- == 0) break;
        leave = StageRun::Leave::Retry;
      }
    }
    // In the window the game stays on after the range, on its outcome screen, until the
    // window is closed or the bounds end; it is the person's from here on: the built-in
    // player, whose view of the road is the range's last stage, lets go of the pointer.
    if (window) {
      input.player = nullptr;
      while (run.Frame()) {
      }
    }
  } else {
    if (script) script->Schedule(input.scripted, 0, 0);
    while (run.Frame()) {
    }
  }

  // A picture asked for and not taken is a failed run, not a quiet one.
  if (window)
    for (const rt::window::ScheduledShot& shot : window->UnsavedShots()) {
      rt::Log::Error("no screenshot " + shot.file.string() + " of frame " + std::to_string(shot.frame) +
                     (shot.frame > runtime.FrameCount() ? ": the run ended at frame " + std::to_string(runtime.FrameCount())
                                                        : std::string(": it could not be saved")));
      failed = true;
    }
  if (recorder) recorder->EndRun(runtime.FrameCount());
  if (recorder && !recorder->Write()) {
    rt::Log::Error("cannot write the record file " + options.recordFile.string() + ": " + recorder->Error());
    failed = true;
  }
  input.recorder = nullptr;
  if (window) rt::Log::Write(FiguresLine(window->Figures()));
  else {
    // What is not the game's own (the machine's time and memory) is kept out of the report,
    // which a replay repeats byte for byte.
    const auto [median, p99] = headless.CpuPerStep();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    rt::Log::Write("headless run: " + std::to_string(runtime.FrameCount()) + " frames, " +
                   rt::Text::Float7(static_cast<float>(runtime.Now())) + " s of game time, " + Fixed(wall, 3) +
                   " s wall, " + std::to_string(PeakRssKb()) + " KB peak, CPU per frame median " + std::to_string(median) +
                   " µs, 99th percentile " + std::to_string(p99) + " µs");
  }
  bool saved = runtime.GetPrefs().Save();  // the store has logged why not

  report.shop = run.Shop();
  if (!options.reportFile.empty()) {
    report.frames = runtime.FrameCount();
    report.gameSeconds = runtime.Now();
    if (game::GameData::Instance()) report.goldTotal = game::GameData::Instance()->Gold();
    std::string why;
    if (!WriteReport(report, options.reportFile, why)) {
      rt::Log::Error("cannot write the report file " + options.reportFile.string() + ": " + why);
      return kExitFailure;
    }
  }
  return saved && !failed ? kExitOk : kExitFailure;
}

}  // namespace app
