// The ad manager and its listeners on a scripted simulated network: the (kind, message)
// pairs a requesting screen hears, the debug lines, the slots of the three loads, the splash
// from the second launch on through the host bridge, and the rewarded load's time-out. The
// network keeps a manual clock that follows the game time, frame by frame, as the runtime
// moves its own.

// Sections: the fixture (AdManagerTest); the rewarded protocol; the rewarded load's
// time-out; slots, the loader and the SDK's start-up; the splash; full-screen video; host
// objects, debug output; the shipped scene (AdManagerScene).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GameSteps.h"
#include "GameTypes.h"
#include "TempDir.h"
#include "ads/CSJSDKManager.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/Prefs.h"
#include "rt/data/PrefsStore.h"
#include "rt/platform/Host.h"
#include "rt/platform/SimulatedAds.h"
#include "rt/ui/Ui.h"

namespace {

namespace fs = std::filesystem;
using game::CSJSDKManager;
using gametest::kFrame;
using Lines = std::vector<std::string>;
using rt::AdLoadRecord;
using rt::AdOutcome;
using rt::AdOverlay;
using rt::AdViewerAction;
using rt::SplashViewerAction;

constexpr const char* kLoadFirst = "请先加载广告";
const Lines kRewardLoadLines = {
    "OnRewardVideoAdLoad info:  expireTimestamp=4102444800000,materialMetaIsFromPreload=false",
    "OnRewardVideoAdLoad", "OnRewardVideoCached", "OnRewardVideoCached RewardVideoAd ad"};

// A launched game's ad manager with a debug label, on its own data folder and its own
// network (the runtime is made without one). Launch again for the next start of the game.
class AdManagerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Quit();
  }

  // Starts the game: the manager's start step runs in the first frame and the SDK's answer
  // arrives in the next. `loginTime` >= 0 is written to the store before it (by default a
  // first launch); -1 keeps what the last launch left. The lines of
  // those frames are kept in m_launchLines; the log starts empty after them.
  void Launch(rt::AdNetworkSettings settings = {}, int loginTime = 0, bool debug = true) {
    Quit();
    m_runtime = std::make_unique<rt::Runtime>(rt::RuntimeOptions{.dataDir = m_dir, .adNetwork = false});
    m_ads = std::make_unique<rt::SimulatedAds>(*m_runtime, std::move(settings));
    m_ads->UseManualClock();
    m_clockMs = 0;
    if (loginTime >= 0) rt::Prefs::SetInt("logintime", loginTime);
    m_label = rt::RefOf(m_runtime->GetScene().CreateObject("DebugLabel").AddComponent<rt::TextLabel>());
    m_label->SetText("-");
    m_manager = rt::RefOf(m_runtime->GetScene().CreateObject("AdManager").AddComponent<CSJSDKManager>());
    Manager().debug = debug;
    Manager().debugText = m_label;
    Manager().appId = "5001";
    Manager().appName = "Splitstride";
    Manager().splashId_Android = "splash-id";
    Manager().rewardId_Android = "reward-id";
    Manager().fullScreenId_Android = "full-id";
    m_log.Clear();
    Frames(2);
    m_launchLines = m_log.Lines();
    m_log.Clear();
  }
  void Quit() {
    m_ads.reset();  // before the runtime it posts to
    m_runtime.reset();
  }

  void Script(const std::function<void(rt::AdNetworkSettings&)>& change) {
    rt::AdNetworkSettings s = m_ads->Settings();
    change(s);
    m_ads->SetSettings(std::move(s));
  }

  // The network reports what is due by the next frame's time, as the runtime does with its
  // own network before each frame.
  void CatchUpNetwork() {
    int64_t ms = std::llround((m_runtime->Now() + kFrame) * 1000.0);
    m_ads->AdvanceClock(static_cast<int>(ms - m_clockMs));
    m_clockMs = ms;
    m_ads->WaitIdle();
  }
  void Frame() {
    CatchUpNetwork();
    m_runtime->Step(kFrame);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void Run(float seconds) {
    double end = m_runtime->Now() + seconds - 1e-6;
    while (m_runtime->Now() < end) Frame();
  }
  // Calls fn in the next frame, where a screen's button would.
  template <class F>
  void Press(F fn) {
    CatchUpNetwork();
    gametest::StepCalling(*m_runtime, fn);
  }

  CSJSDKManager& Manager() { return *m_manager; }
  std::string Label() { return m_label->Text(); }
  // The manager's lines only (the runtime's own errors start with "error: ").
  Lines Log() const {
    Lines lines;
    for (const auto& l : m_log.Lines())
      if (l.rfind("error: ", 0) != 0) lines.push_back(l);
    return lines;
  }
  fs::path StoreFile() const { return m_dir / rt::PrefsStore::kFileName; }
  int Splashes() const {
    int n = 0;
    for (const auto& l : m_ads->Loads()) n += l.kind == AdLoadRecord::Kind::Splash;
    return n;
  }

  // A screen asking for a rewarded video the way the victory screen and the shop do: it
  // shows the video once loaded and, if `clears`, removes itself on the first outcome
  // and is rewarded on "Complete" only. Every pair heard is noted with its thread.
  struct Requester {
    AdManagerTest* test;
    bool clears = true;
    Lines heard;
    Lines labels;  // the debug label as each pair came
    std::vector<std::thread::id> threads;
    int rewards = 0;

    void Install() {
      test->Manager().AdsCallBackHandle = [this](std::string ctype, std::string message) {
        heard.push_back(ctype + "/" + message);
        labels.push_back(test->Label());
        threads.push_back(std::this_thread::get_id());
        if (ctype == "RewardLoad" && message == "Loaded") {
          test->Manager().ShowExpressRewardAd();
          return;
        }
        if (!clears) return;
        test->Manager().AdsCallBackHandle = nullptr;
        if (ctype == "RewardAds" && message == "Complete") ++rewards;
      };
    }
    void Request() {
      Install();
      test->Press([this] { test->Manager().LoadExpressRewardAd(); });
    }
  };
  Requester MakeRequester(bool clears) { return Requester{this, clears, {}, {}, {}, 0}; }

  rt::LogCapture m_log;
  Lines m_launchLines;
  testsupport::TempDir m_tmp{"admanager"};  // outlives the runtime
  fs::path m_dir = m_tmp.Path();
  std::unique_ptr<rt::Runtime> m_runtime;
  std::unique_ptr<rt::SimulatedAds> m_ads;
  int64_t m_clockMs = 0;
  rt::Ref<rt::TextLabel> m_label;
  rt::Ref<CSJSDKManager> m_manager;
};

// --- The rewarded protocol -------------------------------------------------------------------

TEST_F(AdManagerTest, WatchedVideoRewardsOnceOnTheMainThreadWithItsLinesInOrder) {
  Launch();
  Requester screen = MakeRequester(true);
  screen.Request();
  Run(1);

  EXPECT_EQ(screen.heard, (Lines{"RewardLoad/Loaded", "RewardAds/Complete"}));
  EXPECT_EQ(screen.rewards, 1);
  EXPECT_FALSE(Manager().AdsCallBackHandle);
  Lines expected = kRewardLoadLines;
  expected.insert(expected.end(), {"rewardVideoAd show", "rewardVideoAd complete",
                                   "rewardVideoAd verify:True amount:1 name:reward", "rewardVideoAd close"});
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(Label(), "rewardVideoAd close");
  // A load sends its pair after its lines, a video's event before its line.
  EXPECT_EQ(screen.labels, (Lines{"OnRewardVideoAdLoad", "rewardVideoAd show"}));

  // The showing's events came from the network's thread; the screen heard them on this one.
  ASSERT_NE(m_ads->WorkerThreadId(), std::this_thread::get_id());
  for (const auto& id : screen.threads) EXPECT_EQ(id, std::this_thread::get_id());

  // The close let the video go: there is nothing left to show.
  Manager().ShowExpressRewardAd();
  EXPECT_EQ(Label(), kLoadFirst);
  EXPECT_EQ(m_ads->Overlay().kind, AdOverlay::Kind::None);
}

TEST_F(AdManagerTest, PairsOfEachOutcomeAndWhatAScreenThatClearsItselfGets) {
  struct Case {
    const char* what;
    std::function<void(rt::AdNetworkSettings&)> script;
    Lines pairs;  // heard by a handler that never clears itself
    int rewards;  // for one that clears itself on the first outcome
  };
  const std::string L = "RewardLoad/Loaded", C = "RewardAds/Complete";
  const Case cases[] = {
      {"watched", [](auto&) {}, {L, C, C, C}, 1},
      {"reward not verified", [](auto& s) { s.video.rewardVerifies = false; }, {L, C, C, C}, 1},
      {"skipped, then closed", [](auto& s) { s.video.action = AdViewerAction::Skip; }, {L, "RewardAds/Skip", C}, 0},
      {"closed early", [](auto& s) { s.video.action = AdViewerAction::Close; }, {L, C}, 1},
      // No pair for the failure itself: the close that follows is the outcome.
      {"first video fails", [](auto& s) { s.video.action = AdViewerAction::Error; }, {L, C}, 1},
      {"again video watched", [](auto& s) { s.video.again = true; }, {L, C, C, C, C, C, C}, 1},
      {"again video skipped", [](auto& s) {
         s.video.again = true;
         s.video.againAction = AdViewerAction::Skip;
       }, {L, C, C, C, "RewardAds/Skip", C}, 1},
      {"again video fails", [](auto& s) {
         s.video.again = true;
         s.video.againAction = AdViewerAction::Error;
       }, {L, C, C, C, "RewardAds/Error", C}, 1},
      {"load fails", [](auto& s) { s.load.outcomes = {AdOutcome::Error}; }, {"RewardLoad/Error"}, 0},
  };
  Launch();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool clears : {false, true}) {
      m_ads->SetSettings({});
      Script(c.script);
      Requester screen = MakeRequester(clears);
      screen.Request();
      Run(1);
      if (clears) {
        EXPECT_EQ(screen.rewards, c.rewards);
        EXPECT_EQ(screen.heard.size(), c.pairs.size() == 1 ? 1u : 2u) << "heard more after clearing itself";
      } else {
        EXPECT_EQ(screen.heard, c.pairs);
      }
      Manager().AdsCallBackHandle = nullptr;
    }
  }
}

TEST_F(AdManagerTest, FailuresGoToTheLabelOnlyAndTheAgainVideoHasItsOwnLines) {
  Launch();
  Script([](auto& s) { s.load.outcomes = {AdOutcome::Error}; });
  Requester screen = MakeRequester(true);
  screen.Request();
  Run(0.5f);
  EXPECT_EQ(Label(), "OnRewardError: no ad to fill");
  EXPECT_TRUE(Log().empty()) << Log().front();

  Script([](auto& s) { s.video.action = AdViewerAction::Error; });
  screen = MakeRequester(false);
  screen.Request();
  Run(0.5f);
  // The close's pair comes before its line: the label still shows the failure then.
  EXPECT_EQ(screen.heard, (Lines{"RewardLoad/Loaded", "RewardAds/Complete"}));
  EXPECT_EQ(screen.labels.back(), "rewardVideoAd error");
  EXPECT_FALSE(m_log.Contains("rewardVideoAd error"));

  m_log.Clear();
  Script([](auto& s) {
    s.video.action = AdViewerAction::Watch;
    s.video.again = true;
    s.video.againAction = AdViewerAction::Watch;
    s.video.barClick = true;
    s.video.download = true;
  });
  screen.Request();
  Run(1);
  Lines again, downloads;
  for (const auto& l : Log()) {
    if (l.rfind("again", 0) == 0) again.push_back(l);
    if (l.rfind("下载", 0) == 0 || l.rfind("安装", 0) == 0) downloads.push_back(l);
  }
  // The again video's close writes no line.
  EXPECT_EQ(again, (Lines{"again rewardVideoAd show", "again rewardVideoAd bar click", "again rewardVideoAd complete",
                          "again rewardVideoAd verify:True amount:1 name:reward"}));
  EXPECT_TRUE(m_log.Contains("rewardVideoAd bar click"));
  EXPECT_EQ(downloads, (Lines{"下载中，点击下载区域暂停", "下载完成", "安装完成，点击下载区域打开",
                              "下载中，点击下载区域暂停", "下载完成", "安装完成，点击下载区域打开"}));
}

TEST_F(AdManagerTest, ShowingWithNothingLoadedSendsNothing) {
  Launch();
  Requester screen = MakeRequester(false);
  screen.Install();
  Manager().ShowExpressRewardAd();
  EXPECT_EQ(Label(), kLoadFirst);
  Manager().debugText->SetText("");
  Manager().ShowExpressFullScreenVideoAd();
  EXPECT_EQ(Label(), kLoadFirst);
  Run(0.5f);
  EXPECT_TRUE(screen.heard.empty());
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(m_ads->Overlay().kind, AdOverlay::Kind::None);

  // A new request lets the video held so far go at once.
  Manager().AdsCallBackHandle = nullptr;
  Manager().LoadExpressRewardAd();
  Run(0.5f);
  Script([](auto& s) {
    s.load.latencyMs = 1000;
    s.video.durationMs = 5000;
  });
  Manager().debugText->SetText("");
  Manager().LoadExpressRewardAd();
  Manager().ShowExpressRewardAd();
  EXPECT_EQ(Label(), kLoadFirst);
  // With no handler the new video is still kept, and shows when asked.
  Run(1.1f);
  Manager().ShowExpressRewardAd();
  m_ads->WaitIdle();
  EXPECT_EQ(m_ads->Overlay().kind, AdOverlay::Kind::RewardVideo);
}

// --- The rewarded load's time-out ----------------------------------------------------------

TEST_F(AdManagerTest, UnansweredLoadIsReportedFailedAtItsTimeOutAndItsLateAnswerIsDropped) {
  struct Case {
    const char* what;
    float timeout;
    std::function<void(rt::AdNetworkSettings&)> script;
    float failsAt;  // game seconds after the request; 0: never
  };
  const Case cases[] = {
      {"never answers", 10, [](auto& s) { s.load.outcomes = {AdOutcome::NeverAnswer}; }, 10},
      {"answers after the time-out", 10, [](auto& s) { s.load.latencyMs = 12000; }, 10},
      {"configured time-out", 2, [](auto& s) { s.load.latencyMs = 3000; }, 2},
      // Loaded in time; the video outlasts the time-out, which no longer applies.
      {"answers in time", 10, [](auto& s) {
         s.load.latencyMs = 9900;
         s.video.durationMs = 15000;
       }, 0},
      {"no time-out", 0, [](auto& s) { s.load.outcomes = {AdOutcome::NeverAnswer}; }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rt::AdNetworkSettings settings;
    c.script(settings);
    Launch(settings);
    Manager().rewardLoadTimeout = c.timeout;
    Requester screen = MakeRequester(false);
    screen.Request();
    if (c.failsAt > 0) {
      Run(c.failsAt - 0.05f);
      EXPECT_TRUE(screen.heard.empty());
      Run(0.1f);
      EXPECT_EQ(screen.heard, Lines{"RewardLoad/Error"});
      EXPECT_EQ(Label(), "OnRewardError: no answer within " + std::string(c.timeout == 2 ? "2" : "10") + " s");
      // The late load (if any) reaches no one and is not kept to be shown.
      Run(30);
      EXPECT_EQ(screen.heard, Lines{"RewardLoad/Error"});
      Manager().ShowExpressRewardAd();
      m_ads->WaitIdle();
      EXPECT_EQ(m_ads->Overlay().kind, AdOverlay::Kind::None);
      EXPECT_EQ(Label(), kLoadFirst);
    } else {
      Run(30);
      for (const auto& p : screen.heard) EXPECT_NE(p, "RewardLoad/Error");
    }
  }
}

TEST_F(AdManagerTest, NewRequestRestartsTheTimeOut) {
  rt::AdNetworkSettings settings;
  settings.load.neverAnswers = true;
  Launch(settings);
  Requester screen = MakeRequester(true);
  screen.Request();
  Run(6);
  screen.Request();
  Run(9.9f);
  EXPECT_TRUE(screen.heard.empty()) << "the first request's time-out still ran";
  Run(0.2f);
  EXPECT_EQ(screen.heard, Lines{"RewardLoad/Error"});
  EXPECT_EQ(screen.rewards, 0);
  EXPECT_FALSE(Manager().AdsCallBackHandle);
  Run(20);
  EXPECT_EQ(screen.heard.size(), 1u);

  // A screen that asks again from inside the failure gets a time-out of its own.
  int failures = 0;
  Manager().AdsCallBackHandle = [&](std::string, std::string message) {
    if (message == "Error" && ++failures < 3) Manager().LoadExpressRewardAd();
  };
  Manager().LoadExpressRewardAd();
  Run(35);
  EXPECT_EQ(failures, 3);
  Manager().AdsCallBackHandle = nullptr;
}

// --- Slots, the loader and the SDK's start-up -----------------------------------------------

TEST_F(AdManagerTest, EachLoadSetsItsSlotInItsOrder) {
  struct Case {
    const char* what;
    void (CSJSDKManager::*load)();
    bool downloadBar, confirm;
    AdLoadRecord::Kind kind;
    Lines setters;
    std::string codeId;
    int buttonType, downloadType;
    bool deepLink;
    std::string userId, mediaExtra;
    int orientation, timeoutMs;
  };
  const Lines splash{"SetCodeId", "SetImageAcceptedSize", "SetSplashButtonType", "SetDownloadType"};
  const Lines reward{"SetCodeId",     "SetSupportDeepLink", "SetImageAcceptedSize", "SetUserId",
                     "SetMediaExtra", "SetOrientation",     "SetDownloadType"};
  const Lines full{"SetCodeId", "SetSupportDeepLink", "SetImageAcceptedSize", "SetOrientation", "SetDownloadType"};
  using K = AdLoadRecord::Kind;
  const Case cases[] = {
      {"splash", &CSJSDKManager::LoadSplashAd, false, false, K::Splash, splash, "splash-id", 1, 0, false, "", "", 0, 3000},
      {"splash, bar, confirm", &CSJSDKManager::LoadSplashAd, true, true, K::Splash, splash, "splash-id", 2, 1, false, "", "", 0, 3000},
      // The button type of the video slots is the SDK's default.
      {"rewarded", &CSJSDKManager::LoadExpressRewardAd, true, false, K::RewardVideo, reward, "reward-id", 1, 0, true, "user123", "media_extra", 1, 0},
      {"rewarded, confirm", &CSJSDKManager::LoadExpressRewardAd, false, true, K::RewardVideo, reward, "reward-id", 1, 1, true, "user123", "media_extra", 1, 0},
      {"full-screen", &CSJSDKManager::LoadExpressFullScreenVideoAd, true, false, K::FullScreenVideo, full, "full-id", 1, 0, true, "", "", 1, 0},
      {"full-screen, confirm", &CSJSDKManager::LoadExpressFullScreenVideoAd, false, true, K::FullScreenVideo, full, "full-id", 1, 1, true, "", "", 1, 0},
  };
  Launch();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_log.Clear();
    Manager().splashClickByDownloadBar = c.downloadBar;
    Manager().showDownloadConfirmDialog = c.confirm;
    (Manager().*c.load)();
    const AdLoadRecord load = m_ads->Loads().back();
    EXPECT_EQ(load.kind, c.kind);
    EXPECT_EQ(load.slot.setters, c.setters);
    EXPECT_EQ(load.slot.codeId, c.codeId);
    EXPECT_EQ(load.slot.imageWidth, 1080);
    EXPECT_EQ(load.slot.imageHeight, 1920);
    EXPECT_EQ(load.slot.splashButtonType, c.buttonType);
    EXPECT_EQ(load.slot.downloadType, c.downloadType);
    EXPECT_EQ(load.slot.supportDeepLink, c.deepLink);
    EXPECT_EQ(load.slot.userId, c.userId);
    EXPECT_EQ(load.slot.mediaExtra, c.mediaExtra);
    EXPECT_EQ(load.slot.orientation, c.orientation);
    EXPECT_EQ(load.timeoutMs, c.timeoutMs);
    if (c.kind == K::Splash) {
      EXPECT_EQ(Log().front(), std::string("splashClickByDownloadBar=") + (c.downloadBar ? "True" : "False"));
    }
  }
  // One loader; every use of it asks for the permissions again.
  EXPECT_EQ(m_ads->LoadersCreated(), 1);
  EXPECT_EQ(m_ads->PermissionRequests(), 6);
}

TEST_F(AdManagerTest, StartsTheSdkWithItsConfiguration) {
  Launch();
  ASSERT_EQ(m_ads->Inits().size(), 1u);
  const rt::AdSdkConfig config = m_ads->Inits()[0];
  EXPECT_FALSE(config.CanUseWifiState());
  EXPECT_EQ(config.MacAddress(), "fake mac address");
  EXPECT_EQ(config.AppName(), "Splitstride");
  EXPECT_EQ(config.AppId(), "5001");
}

// --- The splash ------------------------------------------------------------------------------

TEST_F(AdManagerTest, SplashFromTheSecondLaunchOnWhateverTheStartUpAnswers) {
  struct Launches {
    bool initSucceeds;
    int splashes;
    int loginTime;  // after the launch, on disk
    std::string firstLine;
  };
  const std::string ticks17(17, '`'), ticks6(6, '`');
  const Launches launches[] = {
      {true, 0, 1, ticks17 + "初始化" + ticks6 + "True-----ok"},
      {false, 1, 2, ticks17 + "初始化" + ticks6 + "False-----bad app id"},
      {true, 1, 3, ticks17 + "初始化" + ticks6 + "True-----ok"},
  };
  for (const auto& l : launches) {
    SCOPED_TRACE(l.loginTime);
    rt::AdNetworkSettings s;
    s.init.succeeds = l.initSucceeds;
    s.init.message = l.initSucceeds ? "ok" : "bad app id";
    Launch(s, -1);
    EXPECT_EQ(Splashes(), l.splashes);
    EXPECT_EQ(rt::PrefsStore(StoreFile()).GetInt("logintime", -1), l.loginTime) << "not saved";
    // The init line is written before the splash is asked for.
    const Lines& lines = m_launchLines;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), l.firstLine);
    EXPECT_EQ(lines.size() > 1 && lines[1] == "splashClickByDownloadBar=False", l.splashes == 1);
  }
}

TEST_F(AdManagerTest, SplashEndingsTakeTheViewDownButADownloadClick) {
  struct Case {
    const char* what;
    SplashViewerAction action;
    int type;
    Lines lines;  // after the load's own
    bool staysUp;
  };
  const Case cases[] = {
      {"time over", SplashViewerAction::TimeOver, 2, {"splash Ad OnAdShow", "splash Ad OnAdTimeOver", "Destory Splash "}, false},
      {"skip", SplashViewerAction::Skip, 2, {"splash Ad OnAdShow", "splash Ad OnAdSkip", "Destory Splash "}, false},
      {"click", SplashViewerAction::Click, 2, {"splash Ad OnAdShow", "splash Ad OnAdClicked type 2", "Destory Splash "}, false},
      {"download click", SplashViewerAction::Click, 4,
       {"splash Ad OnAdShow", "splash Ad OnAdClicked type 4", "下载中，点击下载区域暂停", "下载完成", "安装完成，点击下载区域打开"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rt::AdNetworkSettings s;
    s.splash.action = c.action;
    s.splash.interactionType = c.type;
    s.splash.durationMs = 1000;
    s.splash.download = true;
    Launch(s, 1);
    rt::SimulatedHost& host = m_runtime->GetHost();
    Run(1.5f);
    Lines expected{"splashClickByDownloadBar=False", "splash load OnSuccess:"};
    if (c.type == 4) expected.push_back("splash is download type ");
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    Lines lines(m_launchLines.begin() + 1, m_launchLines.end());  // after the init line
    lines.insert(lines.end(), m_log.Lines().begin(), m_log.Lines().end());
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(static_cast<bool>(host.SplashView()), c.staysUp);
    EXPECT_EQ(host.Calls(), c.staysUp ? Lines{"showSplashAd"} : (Lines{"showSplashAd", "destorySplashView"}));
  }
}

TEST_F(AdManagerTest, SplashWithoutTheActivityOrTheBridgeIsKeptButNotShown) {
  for (bool activity : {false, true}) {
    SCOPED_TRACE(activity);
    rt::AdNetworkSettings s;
    s.splash.latencyMs = 100;
    Launch(s);
    rt::SimulatedHost& host = m_runtime->GetHost();
    host.SetActivityPresent(activity);
    host.SetSplashBridgePresent(!activity);
    m_log.Clear();
    Manager().LoadSplashAd();
    Run(5);
    EXPECT_TRUE(m_log.Contains("splash load OnSuccess:"));
    EXPECT_FALSE(m_log.Contains("splash Ad OnAdShow"));
    EXPECT_FALSE(host.SplashView());
    EXPECT_TRUE(host.Calls().empty());
  }
}

TEST_F(AdManagerTest, FailedBridgeCallReleasesItsArgumentsAndReachesTheCaller) {
  const int references = rt::Jni::LiveReferences();
  rt::AdNetworkSettings s;
  s.splash.latencyMs = 100;
  Launch(s);
  m_runtime->GetHost().FailNext("showSplashAd", "java/lang/IllegalStateException", "no window");
  Manager().LoadSplashAd();
  Run(0.5f);
  EXPECT_EQ(rt::Jni::LiveReferences(), references);
  EXPECT_EQ(m_log.ErrorCount(), 1);
  EXPECT_TRUE(m_log.Contains("no window"));
  EXPECT_FALSE(m_runtime->GetHost().SplashView());
}

TEST_F(AdManagerTest, SplashLoadErrorAndTimeOutWriteTheirLines) {
  for (auto [outcome, line] : {std::pair{AdOutcome::Error, "splash load OnError:20001:no ad to fill"},
                               std::pair{AdOutcome::NeverAnswer, "splash OnTimeout "}}) {
    SCOPED_TRACE(line);
    rt::AdNetworkSettings s;
    s.splash.outcome = outcome;
    Launch(s, 1);
    Run(3.5f);
    EXPECT_EQ(m_log.Lines().back(), line);
    EXPECT_FALSE(m_runtime->GetHost().SplashView());
  }
}

// --- Full-screen video ----------------------------------------------------------------------

TEST_F(AdManagerTest, FullScreenVideoSendsTheRewardPairsToWhoeverListens) {
  struct Case {
    AdViewerAction action;
    Lines pairs;
  };
  const Case cases[] = {
      {AdViewerAction::Watch, {"RewardAds/Complete", "RewardAds/Complete"}},
      {AdViewerAction::Skip, {"RewardAds/Skip", "RewardAds/Complete"}},
      {AdViewerAction::Error, {"RewardAds/Error", "RewardAds/Complete"}},
  };
  Launch();
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.action));
    Script([&](auto& s) { s.video.action = c.action; });
    Requester screen = MakeRequester(false);
    screen.Install();
    m_log.Clear();
    Manager().LoadExpressFullScreenVideoAd();
    Run(0.5f);
    EXPECT_TRUE(screen.heard.empty()) << "the load sent a pair";
    Manager().ShowExpressFullScreenVideoAd();
    Run(0.5f);
    EXPECT_EQ(screen.heard, c.pairs);
    if (c.action == AdViewerAction::Watch) {
      EXPECT_EQ(Log(), (Lines{"OnFullScreenAdLoad info:  expireTimestamp=4102444800000,materialMetaIsFromPreload=false",
                              "OnFullScreenAdLoad", "OnFullScreenVideoCached", "OnFullScreenVideoCached FullScreenVideoAd ad",
                              "fullScreenVideoAd show", "fullScreenVideoAd complete", "fullScreenVideoAd close"}));
    }
    // The close let it go.
    Manager().ShowExpressFullScreenVideoAd();
    EXPECT_EQ(Label(), kLoadFirst);
  }
}

TEST_F(AdManagerTest, FullScreenVideoHeldIsKeptUntilTheNextOneLoads) {
  Launch();
  Script([](auto& s) {
    s.video.action = AdViewerAction::Wait;
    s.mediaExtra = {{"expireTimestamp", "77"}};
  });
  Manager().LoadExpressFullScreenVideoAd();
  Run(0.5f);
  // A missing key shows as nothing.
  EXPECT_TRUE(m_log.Contains("OnFullScreenAdLoad info:  expireTimestamp=77,materialMetaIsFromPreload="));
  Script([](auto& s) { s.load.latencyMs = 1000; });
  Manager().LoadExpressFullScreenVideoAd();
  Manager().ShowExpressFullScreenVideoAd();
  m_ads->WaitIdle();
  EXPECT_EQ(m_ads->Overlay().kind, AdOverlay::Kind::FullScreenVideo);
  m_ads->PressClose();
  Run(0.5f);  // the close drops the old video before the new one comes
  Manager().ShowExpressFullScreenVideoAd();
  EXPECT_EQ(Label(), kLoadFirst);
  Run(1);
  Manager().ShowExpressFullScreenVideoAd();
  m_ads->WaitIdle();
  EXPECT_EQ(m_ads->Overlay().kind, AdOverlay::Kind::FullScreenVideo);
  m_ads->PressClose();
  Run(0.5f);

  // A failed load keeps nothing, sends nothing, and writes to the label only.
  Script([](auto& s) { s.load.outcomes = {AdOutcome::Error}; });
  Requester screen = MakeRequester(false);
  screen.Install();
  m_log.Clear();
  Manager().LoadExpressFullScreenVideoAd();
  Run(1.5f);
  EXPECT_EQ(Label(), "OnFullScreenError: no ad to fill");
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(screen.heard.empty());
}

// --- Host objects, debug output -------------------------------------------------------------

TEST_F(AdManagerTest, HostObjectsAreFetchedOnceAndKept) {
  Launch();
  rt::SimulatedHost& host = m_runtime->GetHost();
  EXPECT_EQ(Manager().GetNativeAdManager(), host.NativeBridge());
  // The activity came with it, and the bridge stays however the host changes.
  host.SetActivityPresent(false);
  host.SetNativeBridgePresent(false);
  EXPECT_EQ(Manager().GetActivity(), host.Activity());
  EXPECT_EQ(Manager().GetNativeAdManager(), host.NativeBridge());
  EXPECT_EQ(Manager().GetSplashAdManager(), host.SplashBridge());
  host.SetSplashBridgePresent(false);
  EXPECT_EQ(Manager().GetSplashAdManager(), host.SplashBridge());
}

TEST_F(AdManagerTest, DebugOffSilencesEveryLineAndChangesNothingElse) {
  Launch({}, 1, false);
  Run(5);
  EXPECT_EQ(Splashes(), 1);
  EXPECT_EQ(rt::Prefs::GetInt("logintime"), 2);
  Requester screen = MakeRequester(false);
  screen.Request();
  Run(1);
  Manager().ShowExpressFullScreenVideoAd();
  EXPECT_EQ(screen.heard, (Lines{"RewardLoad/Loaded", "RewardAds/Complete", "RewardAds/Complete", "RewardAds/Complete"}));
  EXPECT_TRUE(m_launchLines.empty());
  EXPECT_TRUE(m_log.Lines().empty()) << m_log.Lines().front();
  EXPECT_EQ(Label(), "-");
}

TEST_F(AdManagerTest, DebugErrorNeedsALabelAndNeverLogs) {
  Launch();
  CSJSDKManager::ShowDebugError("only here");
  EXPECT_EQ(Label(), "only here");
  Manager().debugText = nullptr;
  CSJSDKManager::ShowDebugError("nowhere");
  CSJSDKManager::ShowDebug("logged");
  EXPECT_EQ(Label(), "only here");
  EXPECT_EQ(m_log.Lines(), Lines{"logged"});

  // The download events the network never plays: pause and failure.
  Manager().debugText = m_label;
  CSJSDKManager::AppDownloadListener download;
  download.OnDownloadPaused(100, 50, "app.apk", "App");
  download.OnDownloadFailed(100, 50, "app.apk", "App");
  download.OnIdle();
  EXPECT_EQ(m_log.Lines(), (Lines{"logged", "下载暂停，点击下载区域继续"}));
  EXPECT_EQ(Label(), "下载失败，点击下载区域重新下载");
}

// --- The shipped scene ----------------------------------------------------------------------

TEST(AdManagerScene, ShippedSceneConfiguresTheManager) {
  rt::Runtime runtime(rt::RuntimeOptions{.assetsDir = SPLITSTRIDE_ASSETS, .adNetwork = false});
  game::RegisterGameTypes(runtime.GetTypes());
  runtime.LoadScene("scenes/main");
  auto manager = CSJSDKManager::Instance();
  ASSERT_TRUE(manager);
  EXPECT_EQ(manager->GetGameObject().Name(), "AdManager");
  EXPECT_TRUE(manager->debug);
  EXPECT_FALSE(manager->debugText);
  for (const std::string* id : {&manager->appId, &manager->appName, &manager->splashId_Android,
                                &manager->rewardId_Android, &manager->fullScreenId_Android})
    EXPECT_FALSE(id->empty());
  EXPECT_FALSE(manager->splashClickByDownloadBar);
  EXPECT_FALSE(manager->showDownloadConfirmDialog);
  EXPECT_FLOAT_EQ(manager->rewardLoadTimeout, 10);
}

}  // namespace
