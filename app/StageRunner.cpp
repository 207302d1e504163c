#include "StageRunner.h"

#include <string_view>

#include "AutoPlayer.h"
#include "InputScript.h"
#include "Recorder.h"
#include "core/GameData.h"
#include "core/GameLogic.h"
#include "player/PlayerControl.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/Text.h"
#include "rt/platform/SimulatedAds.h"
#include "rt/ui/ScriptedInput.h"
#include "rt/ui/Ui.h"
#include "screens/MainUI.h"
#include "screens/NextUI.h"
#include "screens/RetryUI.h"
#include "screens/StartUI.h"
#include "shop/MyShopPanel.h"

namespace app {
namespace {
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

std::string SecondsText(double s) { return rt::Text::Float7(static_cast<float>(s)) + " s"; }

// The model the character wears.
std::string SkinName() {
  const game::PlayerControl& pc = *game::PlayerControl::Instance();
  const rt::GameObject* model = pc.followObj ? game::PlayerControl::ShownModel(pc.followObj->GetTransform()) : nullptr;
  return model ? model->Name() : std::string();
}

// An ad on screen (a later launch's splash) covers the buttons: a player waits for it.
bool AdOnScreen() {
  const rt::SimulatedAds* ads = rt::SimulatedAds::Current();
  return ads && ads->Overlay().kind != rt::AdOverlay::Kind::None;
}
}  // namespace

StageRunner::StageRunner(rt::Runtime& runtime, const Options& options, RunInput& input, AutoPlayer* player,
                         const InputScript* script, std::function<bool()> step)
    : m_runtime(runtime),
      m_options(options),
      m_input(input),
      m_player(player),
      m_script(script),
      m_step(std::move(step)) {}

void StageRunner::PlayStages(const std::function<void(const StageResult&)>& ended) {
  // A range starts from its first stage: the start-up builds the saved stage.
  if (m_options.stages) game::GameData::Instance()->SetCurStage(m_options.stages->first);
  const uint64_t slots =
      m_options.stages ? static_cast<uint64_t>(m_options.stages->last - m_options.stages->first) + 1 : 0;
  uint64_t won = 0;
  int retriesLeft = m_options.retries;
  for (Leave leave = Leave::None; BoundsLeft();) {
    StageResult r = Play(leave);
    ended(r);
    if (!r.error.empty() || r.outcome == "timeout") break;
    if (r.outcome == "victory") {
      if (m_options.stages && ++won == slots) break;
      retriesLeft = m_options.retries;
      leave = Leave::Next;
    } else {
      if (m_options.stages && retriesLeft-- == 0) break;
      leave = Leave::Retry;
    }
  }
}

void StageRunner::PlayOn() {
  while (Frame()) {
  }
}

std::string StageRunner::Bind() {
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

bool StageRunner::Frame() {
  if (!BoundsLeft()) return false;
  if (m_step()) return true;
  m_stopped = true;
  return false;
}

bool StageRunner::BoundsLeft() const {
  // Once the window has closed no later stage is started (nor reported).
  if (m_stopped) return false;
  // A hair under the bound, so that S seconds is S*60 frames despite float steps.
  return m_runtime.FrameCount() < m_options.frames.value_or(UINT64_MAX) &&
         (!m_options.seconds || m_runtime.Now() < *m_options.seconds - 1e-9);
}

StageResult StageRunner::Play(Leave leave) {
  StageResult r;
  m_clickFrame = 0;
  m_clickTime = 0;
  // What an earlier stage's script had left to replay does not spill into this one.
  m_input.scripted.Clear();
  m_input.runner.Clear();
  Run(r, leave);
  Measure(r);
  if (r.outcome == "victory" && m_options.bonus) Bonus(r);
  r.goldTotal = game::GameData::Instance()->Gold();
  const std::string line = StageLine(r);
  rt::Log::Write(line);
  if (m_input.recorder && m_clickFrame != 0) m_input.recorder->EndStage(line, r.frames);
  return r;
}

StageRunner::Button StageRunner::ButtonOf(const rt::Ref<rt::GameObject>& object, std::string name) {
  return {object, ClickPathOf(*object), std::move(name)};
}

// Frames until `done` holds, the bounds end (Stopped) or `seconds` of game time pass.
template <typename Done>
StageRunner::Wait StageRunner::WaitFor(double seconds, Done done) {
  const double from = m_runtime.Now();
  while (!done()) {
    if (m_runtime.Now() - from > seconds) return Wait::TimedOut;
    if (!Frame()) return Wait::Stopped;
  }
  return Wait::Done;
}

// A tap on the button in the next frame, as a player's press and release on it; false
// once no more frames can run.
bool StageRunner::Tap(const Button& button) {
  m_input.runner.Click(m_runtime.FrameCount() + 1, button.path);
  return Frame();
}

// Taps the button, after which `took` must hold within the frame; false when the run
// stops there or the tap did nothing (then r.error says so).
template <typename Took>
bool StageRunner::TapFor(StageResult& r, const Button& button, Took took) {
  if (!Tap(button)) return false;
  if (took()) return true;
  r.error = button.name + " " + button.path + " took no click";
  return false;
}

// Taps the button, which must take `screen` away within the frame.
bool StageRunner::TapAway(StageResult& r, const Button& button, const rt::Ref<rt::GameObject>& screen) {
  return TapFor(r, button, [&] { return !screen->ActiveInHierarchy(); });
}

// Frames until the waiting panel goes, whatever the video's outcome; a panel still up
// after kVideoSeconds is r.error, "after <what>".
StageRunner::Wait StageRunner::WaitOutVideo(StageResult& r, const std::string& what) {
  Wait answered = WaitFor(kVideoSeconds, [&] { return !m_waitPanel->ActiveInHierarchy(); });
  if (answered == Wait::TimedOut)
    r.error = "the waiting panel was still up " + SecondsText(kVideoSeconds) + " after " + what;
  return answered;
}

// From the outcome screen to the outcome of this stage; r.outcome stays "timeout" when it
// did not get there (cut short, stopped, or r.error says why).
void StageRunner::Run(StageResult& r, Leave leave) {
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
bool StageRunner::Revive(StageResult& r) {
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
void StageRunner::Bonus(StageResult& r) {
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

float StageRunner::ArrowZ() const { return m_arrow->GetTransform().LocalEulerAngles().z; }

// The cells of the tab on show, in grid order, as the paths a click resolves (clones share
// their template's name: the path tells them apart by their place among their namesakes).
std::vector<std::string> StageRunner::ShownCells() const {
  std::vector<std::string> paths;
  const rt::Transform& list = m_cells->GetTransform();
  for (int i = 0; i < list.ChildCount(); ++i) {
    const rt::GameObject& cell = list.GetChild(i).GetGameObject();
    if (!cell.ActiveSelf() || cell.IsMarkedForDestroy()) continue;
    paths.push_back(ClickPathOf(cell));
  }
  return paths;
}

// The tab toggles in child order.
std::vector<rt::Ref<rt::Toggle>> StageRunner::Tabs() const {
  std::vector<rt::Ref<rt::Toggle>> tabs;
  const rt::Transform& group = m_tabs->GetTransform();
  for (int i = 0; i < group.ChildCount(); ++i)
    if (rt::Ref<rt::Toggle> t = group.GetChild(i).GetGameObject().GetComponent<rt::Toggle>()) tabs.push_back(t);
  return tabs;
}

// --shop: SKINS on the start screen, the script's taps, each video a cell asks for waited
// out, then CLOSE. False when the run stops there or a tap did not do its part.
bool StageRunner::VisitShop(StageResult& r) {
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
bool StageRunner::Ready() const {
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
void StageRunner::Measure(StageResult& r) {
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

}  // namespace app
