// The ad SDK interface over the simulated network: start-up, the three loads, showings with
// their events in order and on the right thread, the viewer's controls, the splash through
// the host bridge, and shutdown with work in flight. The network runs on a manual clock.

// Sections:
//   listeners and the fixture: Journal, RewardLoad ... Download, AdsTest
//   start-up: the SDK's init, AdSdkWithoutNetwork
//   loads: video, queued outcomes, splash
//   showings: the scripted viewer, its controls, full-screen video, downloads, media extra
//   slots: AdSlotBuilder
//   the splash through the bridge: AdsSplashTest
//   shutdown, game time and the current network: AdsShutdown, AdsOnGameTime, AdsCurrent
//   the settings file and modes: AdNetworkSettings

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/platform/SimulatedAds.h"

namespace {

using rt::AdOutcome;
using rt::AdOverlay;
using rt::AdViewerAction;
using rt::SplashViewerAction;
using Lines = std::vector<std::string>;

// --- listeners and the fixture ---

// Every listener event, as "<thread>:<event>" where thread is main or worker.
class Journal {
 public:
  // Called from both the main thread and the network's worker, hence the lock. The thread is read
  // at the moment of the call, so the prefix shows where an event was delivered, not where it was
  // asked for.
  void Note(const std::string& what) {
    std::lock_guard lock(m_mutex);
    // Until SetWorker is called m_worker is an empty id that matches no running thread, so worker
    // events would be marked "other".
    std::string where = std::this_thread::get_id() == m_main ? "main" : std::this_thread::get_id() == m_worker ? "worker" : "other";
    m_lines.push_back(where + ":" + what);
  }
  // Empties the journal as it reads it, so an assertion on the result covers just the events since
  // the previous Take. Tests also call it to throw away lines they don't care about.
  Lines Take() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_lines, {});
  }
  // Writes m_worker without the lock, so call it before the worker has anything to report.
  void SetWorker(std::thread::id id) { m_worker = id; }

 private:
  std::mutex m_mutex;
  Lines m_lines;
  // The main thread is whichever one constructs the Journal, so build it on the test's own thread.
  std::thread::id m_main = std::this_thread::get_id(), m_worker;
};

// Journals what a rewarded load answers and keeps the ad for the test to show. The journal is held
// by reference and must outlive the listener, which the network may go on holding after the test
// has let go of it.
struct RewardLoad : rt::RewardLoadListener {
  explicit RewardLoad(Journal& j) : journal(j) {}
  void OnRewardVideoAdLoad(std::shared_ptr<rt::RewardVideoAd> a) override {
    ad = a;
    journal.Note("load");
  }
  // No expected list contains this line, so an express answer where a plain one is due fails the
  // comparison.
  void OnExpressRewardVideoAdLoad(std::shared_ptr<rt::RewardVideoAd>) override { journal.Note("expressLoad"); }
  void OnError(int code, std::string message) override { journal.Note("error " + std::to_string(code) + " " + message); }
  void OnRewardVideoCached() override { journal.Note("cached"); }
  // Compares with the ad stored by the load event, so "cachedAd" also proves that the load came
  // first and that both events carried the same object.
  void OnRewardVideoCached(std::shared_ptr<rt::RewardVideoAd> a) override { journal.Note(a == ad ? "cachedAd" : "cachedOther"); }
  Journal& journal;
  std::shared_ptr<rt::RewardVideoAd> ad;
};

// A rewarded load that shows its video at once, the showing reported to `play`.
template <class Play>
struct ShowOnLoad : RewardLoad {
  using RewardLoad::RewardLoad;
  // The base runs first so that "load" is in the journal before anything the showing reports. The
  // listener goes in before Show, because the worker may report the show at once.
  void OnRewardVideoAdLoad(std::shared_ptr<rt::RewardVideoAd> a) override {
    RewardLoad::OnRewardVideoAdLoad(a);
    a->SetInteractionListener(play);
    a->Show();
  }
  // Must be set before the load answers, since OnRewardVideoAdLoad hands it straight to the ad.
  std::shared_ptr<Play> play;
};

// The full-screen counterpart of RewardLoad. It doesn't compare the cached ad with the loaded one,
// so "cachedAd" here says no more than that the callback came.
struct FullScreenLoad : rt::FullScreenLoadListener {
  explicit FullScreenLoad(Journal& j) : journal(j) {}
  void OnFullScreenVideoAdLoad(std::shared_ptr<rt::FullScreenVideoAd> a) override {
    ad = a;
    journal.Note("load");
  }
  void OnExpressFullScreenVideoAdLoad(std::shared_ptr<rt::FullScreenVideoAd>) override { journal.Note("expressLoad"); }
  void OnError(int code, std::string message) override { journal.Note("error " + std::to_string(code) + " " + message); }
  void OnFullScreenVideoCached() override { journal.Note("cached"); }
  void OnFullScreenVideoCached(std::shared_ptr<rt::FullScreenVideoAd>) override { journal.Note("cachedAd"); }
  Journal& journal;
  std::shared_ptr<rt::FullScreenVideoAd> ad;
};

// The prefix tells two showings apart in one journal: the first video uses an empty one and the
// second "again ", which gives lines such as "worker:again show".
struct RewardPlay : rt::RewardInteractionListener {
  RewardPlay(Journal& j, std::string p) : journal(j), prefix(std::move(p)) {}
  void OnAdShow() override { journal.Note(prefix + "show"); }
  void OnAdVideoBarClick() override { journal.Note(prefix + "bar"); }
  void OnAdClose() override { journal.Note(prefix + "close"); }
  void OnVideoComplete() override { journal.Note(prefix + "complete"); }
  void OnVideoSkip() override { journal.Note(prefix + "skip"); }
  void OnVideoError() override { journal.Note(prefix + "error"); }
  void OnRewardVerify(bool ok, int amount, std::string name) override {
    // Gives lines such as "verify true 1 reward", so the outcome, the amount and the name are all
    // checked by one string comparison.
    journal.Note(prefix + "verify " + (ok ? "true " : "false ") + std::to_string(amount) + " " + name);
  }
  Journal& journal;
  std::string prefix;
};

// Has no verify callback, so a full-screen showing can't journal a reward.
struct FullScreenPlay : rt::FullScreenInteractionListener {
  explicit FullScreenPlay(Journal& j) : journal(j) {}
  void OnAdShow() override { journal.Note("show"); }
  void OnAdVideoBarClick() override { journal.Note("bar"); }
  void OnAdClose() override { journal.Note("close"); }
  void OnVideoComplete() override { journal.Note("complete"); }
  void OnSkippedVideo() override { journal.Note("skip"); }
  void OnVideoError() override { journal.Note("error"); }
  Journal& journal;
};

// A time-out has its own callback and its own line, which lets tests tell it from an error.
struct SplashLoad : rt::SplashLoadListener {
  explicit SplashLoad(Journal& j) : journal(j) {}
  void OnSplashAdLoad(std::shared_ptr<rt::SplashAd> a) override {
    ad = a;
    journal.Note("load");
  }
  void OnError(int code, std::string message) override { journal.Note("error " + std::to_string(code) + " " + message); }
  void OnTimeout() override { journal.Note("timeout"); }
  Journal& journal;
  std::shared_ptr<rt::SplashAd> ad;
};

// The interaction type is part of the show and click lines, so the tests check that the scripted
// type reaches the listener.
struct SplashPlay : rt::SplashInteractionListener {
  explicit SplashPlay(Journal& j) : journal(j) {}
  void OnAdClicked(int type) override { journal.Note("clicked " + std::to_string(type)); }
  void OnAdShow(int type) override { journal.Note("show " + std::to_string(type)); }
  void OnAdSkip() override { journal.Note("skip"); }
  void OnAdTimeOver() override { journal.Note("timeOver"); }
  void OnAdClose() override { journal.Note("close"); }
  Journal& journal;
};

// Drops the byte counts and names it is given; tests look at the order of the download events and
// the thread they come on.
struct Download : rt::DownloadListener {
  explicit Download(Journal& j) : journal(j) {}
  void OnIdle() override { journal.Note("idle"); }
  void OnDownloadActive(int64_t, int64_t, std::string, std::string) override { journal.Note("downloading"); }
  void OnDownloadPaused(int64_t, int64_t, std::string, std::string) override { journal.Note("paused"); }
  void OnDownloadFailed(int64_t, int64_t, std::string, std::string) override { journal.Note("failed"); }
  void OnDownloadFinished(int64_t, std::string, std::string) override { journal.Note("downloaded"); }
  void OnInstalled(std::string, std::string) override { journal.Note("installed"); }
  Journal& journal;
};

// Zero latencies and a manual clock; scripts change what each test needs.
class AdsTest : public ::testing::Test {
 protected:
  // The clock is switched before a test can start any work, so time moves just when a test
  // advances it. The worker's id is handed over here for the same reason: no event can come
  // earlier.
  AdsTest() {
    ads.UseManualClock();
    journal.SetWorker(ads.WorkerThreadId());
  }

  // Starts from the settings now in force, so changes add up over a test: a second Script that
  // sets only the action keeps an earlier `again`. Use ads.SetSettings({}) to get back to the
  // defaults.
  void Script(const std::function<void(rt::AdNetworkSettings&)>& change) {
    rt::AdNetworkSettings s = ads.Settings();
    change(s);
    ads.SetSettings(std::move(s));
  }
  // Lets the worker finish what is due, then runs a frame so posted events arrive.
  void Pump(int frames = 1) {
    // Waiting comes before the step because the worker posts its main-thread events to the
    // runtime; a frame run too early would find the queue empty.
    for (int i = 0; i < frames; ++i) {
      ads.WaitIdle();
      runtime.Step(1.0f / 60.0f);
    }
    // Handlers run by the last frame may have given the worker more to do, such as a Show from a
    // load callback. Waiting again gets those events into the journal before the test reads it.
    ads.WaitIdle();
  }
  // Moves the clock, then pumps a single frame, so work due on the worker and the main-thread
  // events it posts are both seen on return.
  void Advance(int ms) {
    ads.AdvanceClock(ms);
    Pump();
  }
  // Returns before the answer has come: the listener's `ad` stays empty until a later Pump
  // delivers the load.
  std::shared_ptr<RewardLoad> LoadReward() {
    auto l = std::make_shared<RewardLoad>(journal);
    rt::AdSdk::CreateLoader()->LoadRewardVideoAd(rt::AdSlotBuilder().SetCodeId("reward").Build(), l);
    return l;
  }
  // A loaded rewarded video with its listeners installed, journal cleared.
  std::shared_ptr<rt::RewardVideoAd> LoadedReward(bool withAgain = false) {
    auto ad = LoadReward();
    Pump();
    // An ASSERT can't be used here, because it returns nothing and this function has a result.
    EXPECT_TRUE(ad->ad);
    ad->ad->SetInteractionListener(std::make_shared<RewardPlay>(journal, ""));
    if (withAgain) ad->ad->SetAgainInteractionListener(std::make_shared<RewardPlay>(journal, "again "));
    // Drops the load and cached lines, so the expected lists in the tests begin with the showing.
    journal.Take();
    return ad->ad;
  }

  // Members are destroyed in reverse order, and this order matters: the network goes first, then
  // the runtime it was built on, and last the journal that listeners refer to.
  Journal journal;
  rt::Runtime runtime;
  rt::SimulatedAds ads{runtime, rt::AdNetworkSettings{}};
};

// --- start-up ---

TEST_F(AdsTest, InitCallsBackOnceFromTheWorkerThenThePostedPartRunsOnMain) {
  for (bool succeeds : {true, false}) {
    SCOPED_TRACE(succeeds);
    Script([&](rt::AdNetworkSettings& s) {
      // The third value is the latency in milliseconds, which the checks below rely on: silence at
      // 0 and the answer at 200.
      s.init = {succeeds, succeeds ? "ok" : "bad app id", 200};
    });
    rt::AdSdk::Init(rt::AdSdkConfig().SetCanUseWifiState(false).SetAppId("5001"), [&](bool ok, std::string message) {
      journal.Note("init " + std::string(ok ? "True " : "False ") + message);
      runtime.Post([&] { journal.Note("posted"); });
    });
    Pump();
    EXPECT_TRUE(journal.Take().empty()) << "answered before its latency";
    // One call covers both threads: the worker runs the callback, which journals and posts, and
    // the frame that follows runs the posted part.
    Advance(200);
    Lines expected{std::string("worker:init ") + (succeeds ? "True ok" : "False bad app id")};
    EXPECT_EQ(journal.Take(), (Lines{expected[0], "main:posted"}));
    // Also shows that the posted part doesn't run a second time in later frames.
    Advance(10000);
    EXPECT_TRUE(journal.Take().empty()) << "called back twice";
  }
  // Both passes of the loop reached the same network, so it has recorded two inits.
  ASSERT_EQ(ads.Inits().size(), 2u);
  EXPECT_FALSE(ads.Inits()[0].CanUseWifiState());
  EXPECT_EQ(ads.Inits()[0].AppId(), "5001");
}

// A runtime has no network unless it asks for one; the SDK then answers as no network would.
TEST(AdSdkWithoutNetwork, IsTheDefaultInitFailsAtOnceAndLoadsNeverAnswer) {
  rt::Runtime runtime;
  ASSERT_EQ(runtime.GetAds(), nullptr);
  ASSERT_EQ(rt::AdNetwork::Current(), nullptr);
  Lines answers;
  // Answers on the calling thread before Init returns, which is why `answers` can be checked
  // without a frame and needs no lock.
  rt::AdSdk::Init({}, [&](bool ok, std::string message) { answers.push_back((ok ? "True " : "False ") + message); });
  EXPECT_EQ(answers, Lines{"False no ad network"});
  Journal journal;
  auto listener = std::make_shared<RewardLoad>(journal);
  auto splash = std::make_shared<SplashLoad>(journal);
  rt::AdSdk::CreateLoader()->LoadRewardVideoAd({}, listener);
  rt::AdSdk::CreateLoader()->LoadSplashAd({}, splash, 3000);
  rt::AdSdk::RequestPermissionIfNecessary();
  // Five simulated seconds go past the splash's 3000 ms limit, so not even a time-out is reported
  // without a network.
  runtime.Simulate(5.0f);
  EXPECT_TRUE(journal.Take().empty());
}

// --- loads ---

TEST_F(AdsTest, VideoLoadsAnswerOnTheMainThreadAsScripted) {
  struct Case {
    const char* what;
    std::function<void(rt::AdNetworkSettings&)> script;
    Lines expected;
  };
  // Each script works on default settings, so a case names only what it changes. An empty expected
  // list means that silence is the right result.
  const Case cases[] = {
      {"fill", [](auto& s) { s.load.latencyMs = 500; }, {"main:load", "main:cached", "main:cachedAd"}},
      {"fill, no cached report", [](auto& s) { s.load.cached = false; }, {"main:load"}},
      {"error", [](auto& s) { s.load.outcomes = {AdOutcome::Error}; }, {"main:error 20001 no ad to fill"}},
      {"fill rate 0", [](auto& s) {
         s.load.fillRate = 0;
         s.load.errorCode = 40004;
         s.load.errorMessage = "empty";
       }, {"main:error 40004 empty"}},
      {"never answers", [](auto& s) { s.load.outcomes = {AdOutcome::NeverAnswer}; }, {}},
      {"network never answers", [](auto& s) { s.load.neverAnswers = true; }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Script builds on the current settings, so without this reset one case's error code or
    // neverAnswers would carry over into the next.
    ads.SetSettings({});
    Script(c.script);
    int latency = ads.Settings().load.latencyMs;
    auto listener = LoadReward();
    // With a latency of 500 the load must be silent at 499 and answer after one millisecond more.
    // Cases with no latency have no earlier moment to check.
    if (latency > 0) {
      Advance(latency - 1);
      EXPECT_TRUE(journal.Take().empty()) << "answered early";
      ads.AdvanceClock(1);
    }
    Pump(2);
    EXPECT_EQ(journal.Take(), c.expected);
    // Catches a late or repeated answer, and gives the two "never" cases a long stretch of time to
    // prove silent.
    Advance(1'000'000);
    EXPECT_TRUE(journal.Take().empty());
  }
}

TEST_F(AdsTest, QueuedOutcomesAreUsedInOrderThenTheFillRate) {
  // Three outcomes are queued for four loads. The fourth finds the queue empty and falls back on
  // the fill rate, whose default of 1 makes it fill.
  Script([](auto& s) { s.load.outcomes = {AdOutcome::Error, AdOutcome::NeverAnswer, AdOutcome::Fill}; });
  Lines seen;
  for (int i = 0; i < 4; ++i) {
    auto l = std::make_shared<FullScreenLoad>(journal);
    rt::AdSdk::CreateLoader()->LoadFullScreenVideoAd({}, l);
    Pump();
    Lines got = journal.Take();
    // Keeps the first line of each load, which drops the cached reports after a fill; "-" stands
    // for a load that never answered.
    seen.push_back(got.empty() ? "-" : got.front());
  }
  EXPECT_EQ(seen, (Lines{"main:error 20001 no ad to fill", "-", "main:load", "main:load"}));
  EXPECT_EQ(ads.Loads().size(), 4u);
  EXPECT_EQ(ads.Loads()[0].kind, rt::AdLoadRecord::Kind::FullScreenVideo);
  // The loop asks for a new loader on each pass, so four loads make four loaders.
  EXPECT_EQ(ads.LoadersCreated(), 4);
}

TEST_F(AdsTest, SplashLoadAnswersOrTimesOut) {
  struct Case {
    const char* what;
    AdOutcome outcome;
    int latencyMs;
    int answerAtMs;  // when the one event comes
    std::string expected;
  };
  // The answer comes at the smaller of the latency and the 3000 ms limit passed to the load. With
  // a latency of 4000 the limit wins, and a load that never answers ends there too.
  const Case cases[] = {
      {"fill", AdOutcome::Fill, 300, 300, "main:load"},
      {"error", AdOutcome::Error, 100, 100, "main:error 20001 no ad to fill"},
      {"never answers", AdOutcome::NeverAnswer, 0, 3000, "main:timeout"},
      {"answers after the time-out", AdOutcome::Fill, 4000, 3000, "main:timeout"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Script([&](auto& s) {
      s.splash.outcome = c.outcome;
      s.splash.latencyMs = c.latencyMs;
    });
    auto l = std::make_shared<SplashLoad>(journal);
    rt::AdSdk::CreateLoader()->LoadSplashAd(rt::AdSlotBuilder().SetCodeId("splash").Build(), l, 3000);
    // Stops one millisecond short of the answer, for example at 2999 for a time-out, so both the
    // event and its exact moment are checked.
    Advance(c.answerAtMs - 1);
    EXPECT_TRUE(journal.Take().empty()) << "answered early";
    Advance(1);
    EXPECT_EQ(journal.Take(), Lines{c.expected});
    // Goes past 4000 ms in the last case, where the fill would come due. After a time-out it must
    // be dropped, since a splash load answers once.
    Advance(10000);
    EXPECT_TRUE(journal.Take().empty()) << "a second answer";
  }
  EXPECT_EQ(ads.Loads().back().timeoutMs, 3000);
}

// --- showings ---

TEST_F(AdsTest, ScriptedViewerPlaysRewardedVideoOnTheWorkerInOrder) {
  struct Case {
    const char* what;
    AdViewerAction action;
    bool verifies;
    bool barClick;
    Lines expected;
  };
  // The show comes at the start and the scripted act at the end of the duration, for a skip, an
  // early close or an error as much as for a full watch. A refused reward is still reported, with
  // false, while skipping, closing or failing brings no verify line.
  const Case cases[] = {
      {"watched", AdViewerAction::Watch, true, false,
       {"worker:show", "worker:complete", "worker:verify true 1 reward", "worker:close"}},
      {"watched, reward refused", AdViewerAction::Watch, false, false,
       {"worker:show", "worker:complete", "worker:verify false 1 reward", "worker:close"}},
      {"bar clicked", AdViewerAction::Watch, true, true,
       {"worker:show", "worker:bar", "worker:complete", "worker:verify true 1 reward", "worker:close"}},
      {"skipped", AdViewerAction::Skip, true, false, {"worker:show", "worker:skip", "worker:close"}},
      {"closed early", AdViewerAction::Close, true, false, {"worker:show", "worker:close"}},
      {"playback error", AdViewerAction::Error, true, false, {"worker:show", "worker:error", "worker:close"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Script([&](auto& s) {
      s.video.action = c.action;
      s.video.rewardVerifies = c.verifies;
      s.video.barClick = c.barClick;
      s.video.durationMs = 1000;
    });
    auto ad = LoadedReward();
    ad->Show();
    // No frame is run here: the showing lives on the worker, so the overlay is up as soon as the
    // worker is idle.
    ads.WaitIdle();
    AdOverlay o = ads.Overlay();
    EXPECT_EQ(o.kind, AdOverlay::Kind::RewardVideo);
    EXPECT_EQ(o.codeId, "reward");
    EXPECT_FALSE(o.ended);
    // At 999 of 1000 ms the ad must still be on screen in all the cases; the next millisecond
    // brings the viewer's act and takes the overlay down.
    ads.AdvanceClock(999);
    ads.WaitIdle();
    EXPECT_EQ(ads.Overlay().kind, AdOverlay::Kind::RewardVideo) << "the viewer acted early";
    Advance(1);
    EXPECT_EQ(journal.Take(), c.expected);
    EXPECT_EQ(ads.Overlay().kind, AdOverlay::Kind::None);
  }
}

TEST_F(AdsTest, AgainVideoReportsToItsOwnListener) {
  // The duration is left at its default, so both videos play to their end within one Pump and
  // without the clock being moved.
  Script([](auto& s) {
    s.video.again = true;
    s.video.againAction = AdViewerAction::Error;
  });
  auto ad = LoadedReward(true);
  ad->Show();
  Pump();
  EXPECT_EQ(journal.Take(), (Lines{"worker:show", "worker:complete", "worker:verify true 1 reward", "worker:close",
                                   "worker:again show", "worker:again error", "worker:again close"}));

  // Skipped first videos offer no second one; neither do ads without an again listener.
  Script([](auto& s) { s.video.action = AdViewerAction::Skip; });
  // The same ad object is shown again, now with the viewer set to skip. `again` is still true from
  // the first script, so it is the skip that keeps the second video away.
  ad->Show();
  Pump();
  EXPECT_EQ(journal.Take(), (Lines{"worker:show", "worker:skip", "worker:close"}));
  Script([](auto& s) { s.video.action = AdViewerAction::Watch; });
  auto plain = LoadedReward(false);
  plain->Show();
  Pump();
  // The four lines are show, complete, verify and close. `again` is still on, so a fifth line
  // would mean that a second video was offered without a listener.
  EXPECT_EQ(journal.Take().size(), 4u);
}

TEST_F(AdsTest, ViewerControlsDriveAWaitingVideo) {
  Script([](auto& s) {
    // Under Wait the scripted viewer does nothing, so the showing ends only when the test presses
    // a control.
    s.video.action = AdViewerAction::Wait;
    s.video.durationMs = 1000;
  });
  auto ad = LoadedReward();

  // Played to its end, the video waits for close.
  ad->Show();
  Pump();
  Advance(1000);
  // Reaching the end reports completion and the reward by itself; the close is missing because
  // nobody has pressed it yet.
  EXPECT_EQ(journal.Take(), (Lines{"worker:show", "worker:complete", "worker:verify true 1 reward"}));
  EXPECT_TRUE(ads.Overlay().ended);
  ads.PressSkip();  // nothing left to skip
  // However long the wait, a video that has ended must not close itself, and the skip pressed
  // above must leave no line.
  Advance(100000);
  EXPECT_TRUE(journal.Take().empty());
  ads.PressClose();
  Pump();
  EXPECT_EQ(journal.Take(), Lines{"worker:close"});
  EXPECT_EQ(ads.Overlay().kind, AdOverlay::Kind::None);

  // Skip while it plays, then close.
  ad->Show();
  Pump();
  ads.PressSkip();
  Pump();
  EXPECT_TRUE(ads.Overlay().ended);
  Advance(5000);  // the skipped video's end never comes
  ads.PressClose();
  Pump();
  EXPECT_EQ(journal.Take(), (Lines{"worker:show", "worker:skip", "worker:close"}));

  // Close early: no completion.
  ad->Show();
  Pump();
  ads.PressClose();
  // Goes well past the 1000 ms at which the video would have ended, so a completion left over from
  // the closed showing would turn up in the journal.
  Advance(5000);
  EXPECT_EQ(journal.Take(), (Lines{"worker:show", "worker:close"}));
}

// A jump of the clock gives what the same time passed bit by bit would: the steps that
// follow one another count from when each was due, not from when the worker got to it.
TEST_F(AdsTest, OneJumpOfTheClockPlaysTheSameAsSmallSteps) {
  Script([](auto& s) {
    s.video.durationMs = 1000;
    s.video.again = true;
  });
  const Lines whole{"worker:show", "worker:complete", "worker:verify true 1 reward", "worker:close",
                    "worker:again show", "worker:again complete", "worker:again verify true 1 reward",
                    "worker:again close"};
  // Two videos of 1000 ms take 2000 in all. In a single jump of 2000 the worker wakes at 2000, but
  // the second video counts from 1000 and ends at 2000. Counted from the wake-up it would end at
  // 3000 and its last lines would be missing.
  for (int step : {1, 16, 2000}) {
    SCOPED_TRACE(step);
    auto ad = LoadedReward(true);
    ad->Show();
    // Puts the video up at the starting time before the clock moves, so the show is due at the
    // same moment for every step size.
    ads.WaitIdle();
    for (int t = 0; t < 2000; t += step) {
      // Trims the last step so that the total is exactly 2000 even for a step size that doesn't
      // divide it.
      ads.AdvanceClock(std::min(step, 2000 - t));
      ads.WaitIdle();
    }
    EXPECT_EQ(journal.Take(), whole);
    EXPECT_EQ(ads.Overlay().kind, AdOverlay::Kind::None);
  }
}

// A listener that throws loses that one event; the showing goes on and the network stays usable.
TEST_F(AdsTest, ThrowingVideoListenerDoesNotWedgeTheShowing) {
  // Both overrides journal first and throw afterwards, so the lines still show which events were
  // delivered.
  struct Throwing : RewardPlay {
    using RewardPlay::RewardPlay;
    void OnAdShow() override {
      RewardPlay::OnAdShow();
      throw std::runtime_error("listener bug");
    }
    void OnVideoComplete() override {
      RewardPlay::OnVideoComplete();
      throw std::runtime_error("listener bug");
    }
  };
  rt::LogCapture log;
  auto ad = LoadedReward();
  // Replaces the plain listener that LoadedReward installed; the one in place at Show gets the
  // events.
  ad->SetInteractionListener(std::make_shared<Throwing>(journal, ""));
  ad->Show();
  Pump();
  EXPECT_EQ(journal.Take(), (Lines{"worker:show", "worker:complete", "worker:verify true 1 reward", "worker:close"}));
  EXPECT_EQ(ads.Overlay().kind, AdOverlay::Kind::None);
  // One error for the throw in OnAdShow and one for the throw in OnVideoComplete; the verify and
  // close that follow are delivered as usual.
  EXPECT_EQ(log.ErrorCount(), 2);
  EXPECT_TRUE(log.Contains("error: ad network: a listener threw: listener bug"));
  ad->SetInteractionListener(std::make_shared<RewardPlay>(journal, ""));
  ad->Show();
  Pump();
  EXPECT_EQ(journal.Take().size(), 4u) << "the network refuses to show again";
}

// A press that comes before the worker has put the video up still sees it shown first.
TEST_F(AdsTest, PressBeforeTheShowIsReportedComesAfterIt) {
  struct Case {
    bool skip;
    Lines expected;
  };
  const Case cases[] = {{true, {"worker:show", "worker:skip", "worker:close"}}, {false, {"worker:show", "worker:close"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skip);
    auto ad = LoadedReward();
    // Hold the worker inside a callback so the show cannot be reported before the press.
    std::promise<void> entered, release;
    // The callback is stored in a std::function, which must be copyable. A plain future isn't, a
    // shared one is.
    std::shared_future<void> released = release.get_future().share();
    rt::AdSdk::Init({}, [&entered, released](bool, std::string) {
      entered.set_value();
      released.wait();
    });
    // Makes sure the worker is already inside the callback. Without this wait it could still be
    // free to report the show before the press is made.
    entered.get_future().wait();
    ad->Show();
    // The show and the press are now both waiting behind the blocked callback, and the expected
    // lines require them to be handled in that order.
    c.skip ? ads.PressSkip() : ads.PressClose();
    // Must come before Pump, which waits for the worker to go idle; the worker would still be
    // waiting for this release and neither would move.
    release.set_value();
    Pump();
    EXPECT_EQ(journal.Take(), c.expected);
    EXPECT_EQ(ads.Overlay().kind, AdOverlay::Kind::None);
  }
}

TEST_F(AdsTest, ShowWhileAnotherVideoIsOnScreenIsIgnored) {
  rt::LogCapture log;
  // With the default duration the video ends at once but stays up until closed, so the second Show
  // meets an ad that has ended and is still on screen.
  Script([](auto& s) { s.video.action = AdViewerAction::Wait; });
  auto ad = LoadedReward();
  ad->Show();
  Pump();
  ad->Show();
  Pump();
  // The refused Show logs one error and sends its listener nothing: the final list holds the lines
  // of a single showing.
  EXPECT_EQ(log.ErrorCount(), 1);
  ads.PressClose();
  Pump();
  EXPECT_EQ(journal.Take(), (Lines{"worker:show", "worker:complete", "worker:verify true 1 reward", "worker:close"}));
}

TEST_F(AdsTest, FullScreenVideoPlaysWithoutReward) {
  for (auto [action, expected] : {std::pair{AdViewerAction::Watch, Lines{"worker:show", "worker:complete", "worker:close"}},
                                  std::pair{AdViewerAction::Skip, Lines{"worker:show", "worker:skip", "worker:close"}}}) {
    // An ordinary variable for the lambda to capture, as not every compiler lets a lambda capture
    // a structured binding.
    AdViewerAction viewer = action;
    Script([&](auto& s) { s.video.action = viewer; });
    auto l = std::make_shared<FullScreenLoad>(journal);
    rt::AdSdk::CreateLoader()->LoadFullScreenVideoAd(rt::AdSlotBuilder().SetCodeId("full").Build(), l);
    Pump();
    // Drops the load and cached lines so that the comparison starts at the show.
    journal.Take();
    ASSERT_TRUE(l->ad);
    l->ad->SetInteractionListener(std::make_shared<FullScreenPlay>(journal));
    l->ad->Show();
    ads.WaitIdle();
    Pump();
    EXPECT_EQ(journal.Take(), expected);
  }
}

TEST_F(AdsTest, BarClickDownloadReportsOnMain) {
  // The download hangs on the click, so both switches are needed.
  Script([](auto& s) {
    s.video.barClick = true;
    s.video.download = true;
  });
  auto ad = LoadedReward();
  ad->SetDownloadListener(std::make_shared<Download>(journal));
  ad->Show();
  Pump();
  Lines downloads = journal.Take();
  // The showing reports on the worker and the download on the main thread. Keeping the lines that
  // start with "main:" leaves the download's own order to compare, whatever the worker's lines
  // around it.
  std::erase_if(downloads, [](const std::string& l) { return l.rfind("main:", 0) != 0; });
  EXPECT_EQ(downloads, (Lines{"main:downloading", "main:downloaded", "main:installed"}));
}

TEST_F(AdsTest, MediaExtraInfoCarriesTheScriptedKeys) {
  auto ad = LoadedReward();
  // These two keys are in the default settings, and no script has run yet.
  auto info = ad->MediaExtraInfo();
  EXPECT_EQ(info.count("expireTimestamp"), 1u);
  EXPECT_EQ(info.count("materialMetaIsFromPreload"), 1u);
  Script([](auto& s) { s.mediaExtra = {{"expireTimestamp", "99"}}; });
  auto other = LoadedReward();
  // The script replaces the whole map, so the other default key is gone from ads loaded
  // afterwards.
  EXPECT_EQ(other->MediaExtraInfo(), (std::map<std::string, std::string>{{"expireTimestamp", "99"}}));
  EXPECT_EQ(ad->MediaExtraInfo().size(), 2u) << "a loaded ad keeps its own material";
}

// --- slots ---

TEST(AdSlotBuilder, DefaultsAndSettersInOrder) {
  rt::AdSlot d = rt::AdSlotBuilder().Build();
  EXPECT_EQ(d.codeId, "");
  EXPECT_EQ(d.imageWidth, 640);
  EXPECT_EQ(d.imageHeight, 320);
  EXPECT_EQ(d.splashButtonType, 1);
  EXPECT_EQ(d.downloadType, 1);
  EXPECT_FALSE(d.supportDeepLink);
  EXPECT_EQ(d.orientation, 0);
  // `setters` records calls, not values, so it stays empty when a slot is built from defaults
  // alone.
  EXPECT_TRUE(d.setters.empty());

  rt::AdSlot s = rt::AdSlotBuilder()
                     .SetCodeId("945")
                     .SetSupportDeepLink(true)
                     .SetImageAcceptedSize(1080, 1920)
                     .SetUserId("user123")
                     .SetMediaExtra("media_extra")
                     .SetOrientation(1)
                     .SetDownloadType(0)
                     .SetSplashButtonType(2)
                     .Build();
  EXPECT_EQ(s.codeId, "945");
  EXPECT_TRUE(s.supportDeepLink);
  EXPECT_EQ(s.imageWidth, 1080);
  EXPECT_EQ(s.imageHeight, 1920);
  EXPECT_EQ(s.userId, "user123");
  EXPECT_EQ(s.mediaExtra, "media_extra");
  EXPECT_EQ(s.orientation, 1);
  EXPECT_EQ(s.downloadType, 0);
  EXPECT_EQ(s.splashButtonType, 2);
  // Names are kept in the order of the calls, which lets a test check how a slot was put together
  // as well as what it holds.
  EXPECT_EQ(s.setters, (Lines{"SetCodeId", "SetSupportDeepLink", "SetImageAcceptedSize", "SetUserId", "SetMediaExtra",
                              "SetOrientation", "SetDownloadType", "SetSplashButtonType"}));
  // The default is true, which is why the init test sets it to false: an ignored setter would show
  // there.
  EXPECT_TRUE(rt::AdSdkConfig().CanUseWifiState());
}

// --- the splash through the bridge ---

class AdsSplashTest : public AdsTest {
 protected:
  // Loads a splash ad and puts it up through the bridge as the game does.
  std::shared_ptr<rt::SplashAd> ShowSplash() {
    auto l = std::make_shared<SplashLoad>(journal);
    rt::AdSdk::CreateLoader()->LoadSplashAd(rt::AdSlotBuilder().SetCodeId("splash").Build(), l, 3000);
    Pump();
    EXPECT_TRUE(l->ad);
    // Both listeners go in before the bridge is called, so they are there for the first event once
    // the view is up.
    l->ad->SetInteractionListener(std::make_shared<SplashPlay>(journal));
    l->ad->SetDownloadListener(std::make_shared<Download>(journal));
    // The method is found by its name together with its signature, and the argument list below
    // must follow that signature: first the activity, then the ad's host object.
    rt::JniMethodId id = rt::Jni::GetMethodId(Bridge().GetClass(), "showSplashAd", rt::HostNames::kShowSplashAdSignature);
    std::vector<rt::HostValue> values{host.Activity().Value(), l->ad->HostObject().Value()};
    rt::JniArgs args = rt::Jni::MakeArgs(values);
    rt::Jni::CallVoidMethod(Bridge(), id, args);
    // The argument array made from `values` is given back once the call is over, together with the
    // values it was made from.
    rt::Jni::ReleaseArgs(values, args);
    EXPECT_EQ(host.SplashView(), l->ad->HostObject());
    // Removes the load line but not the show: that one arrives on the main thread in a frame, and
    // none has run since the view went up.
    journal.Take();
    return l->ad;
  }
  rt::HostObject Bridge() { return host.SplashBridge(); }
  // Belongs to the derived fixture, so it is destroyed before the network and the runtime in
  // AdsTest.
  rt::SimulatedHost host;
};

TEST_F(AdsSplashTest, SplashViewerActsThenTheBridgeRemovesTheView) {
  struct Case {
    const char* what;
    SplashViewerAction action;
    int type;
    Lines expected;
    bool staysUp;  // a download click leaves the splash for the download
  };
  // `download` is on in all the cases, yet only a click on type 4 starts one. The same click on
  // type 1 just ends the splash.
  const Case cases[] = {
      {"time over", SplashViewerAction::TimeOver, 1, {"main:show 1", "main:timeOver"}, false},
      {"skip", SplashViewerAction::Skip, 1, {"main:show 1", "main:skip"}, false},
      {"click", SplashViewerAction::Click, 1, {"main:show 1", "main:clicked 1"}, false},
      {"download click", SplashViewerAction::Click, 4,
       {"main:show 4", "main:clicked 4", "main:downloading", "main:downloaded", "main:installed"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Script([&](auto& s) {
      s.splash.action = c.action;
      s.splash.interactionType = c.type;
      s.splash.durationMs = 3000;
      s.splash.download = true;
    });
    auto ad = ShowSplash();
    EXPECT_EQ(ad->InteractionType(), c.type);
    EXPECT_EQ(ads.Overlay().kind, AdOverlay::Kind::Splash);
    // Delivers the show before the clock moves, so the viewer's act 3000 ms later is a separate
    // step.
    Pump();
    ads.AdvanceClock(3000);
    Pump(2);
    EXPECT_EQ(journal.Take(), c.expected);
    // After a download click the splash must not count as ended, while the other acts end it and
    // leave the view for the bridge to remove.
    EXPECT_EQ(ads.Overlay().ended, !c.staysUp);
    // The method is looked up by this string, so the spelling has to match the host's name for it
    // as it stands.
    Bridge().CallVoid("destorySplashView", host.Activity());
    EXPECT_FALSE(host.SplashView());
    EXPECT_EQ(ads.Overlay().kind, AdOverlay::Kind::None);
    // With the view gone nothing may follow, neither a second ending nor a report from the removed
    // splash.
    Advance(10000);
    EXPECT_TRUE(journal.Take().empty());
  }
}

TEST_F(AdsSplashTest, WaitingSplashAnswersSkipAndClose) {
  Script([](auto& s) { s.splash.action = SplashViewerAction::Wait; });
  for (bool skip : {true, false}) {
    auto ad = ShowSplash();
    Advance(100000);
    // The 2 is the default interaction type, as the script sets only the action. No ending comes
    // in 100 seconds because the viewer waits.
    EXPECT_EQ(journal.Take(), Lines{"main:show 2"});
    skip ? ads.PressSkip() : ads.PressClose();
    // Both presses come before the Pump, so the first must settle the ending at once. In the close
    // pass a second ending would show up as an extra skip line.
    ads.PressSkip();  // a second press after the end does nothing
    Pump();
    EXPECT_EQ(journal.Take(), Lines{skip ? "main:skip" : "main:close"});
    Bridge().CallVoid("destorySplashView", host.Activity());
  }
}

// --- shutdown, game time and the current network ---

TEST(AdsShutdown, NothingIsDeliveredAfterTheNetworkGoes) {
  // Declared outside the block, like the runtime and `outlives`, so that they can still be used
  // once the network has been destroyed at the end of it.
  Journal journal;
  rt::Runtime runtime;
  std::weak_ptr<RewardLoad> inFlight;
  std::shared_ptr<rt::RewardVideoAd> outlives;
  {
    rt::SimulatedAds ads(runtime, rt::AdNetworkSettings{});
    journal.SetWorker(ads.WorkerThreadId());
    // One load already answered and waiting in the runtime's queue...
    auto answered = std::make_shared<RewardLoad>(journal);
    rt::AdSdk::CreateLoader()->LoadRewardVideoAd({}, answered);
    ads.WaitIdle();
    // Runs the first answer on the main thread, which is what fills `answered->ad`.
    runtime.Step(0.1f);
    outlives = answered->ad;
    ASSERT_TRUE(outlives);
    // No frame follows inside the block, so this answer is still queued in the runtime when the
    // network goes. The test keeps no pointer to the listener.
    rt::AdSdk::CreateLoader()->LoadRewardVideoAd({}, std::make_shared<RewardLoad>(journal));
    ads.WaitIdle();
    // ...one still on the worker, on the wall clock...
    auto slow = std::make_shared<RewardLoad>(journal);
    rt::AdNetworkSettings s;
    // A minute of wall-clock time, far longer than the test runs, so this load can't answer before
    // the network is destroyed.
    s.load.latencyMs = 60'000;
    s.video.action = AdViewerAction::Wait;
    // The new settings come after the first two loads, which therefore answered without latency.
    // Wait keeps the showing below from closing by itself.
    ads.SetSettings(s);
    rt::AdSdk::CreateLoader()->LoadRewardVideoAd({}, slow);
    // A weak pointer, because `slow` dies with the block: if the listener is still alive after it,
    // something else is holding on to it.
    inFlight = slow;
    // ...and a showing in progress.
    outlives->SetInteractionListener(std::make_shared<RewardPlay>(journal, ""));
    outlives->Show();
    journal.Take();
  }
  EXPECT_TRUE(inFlight.expired()) << "the network still holds the listener";
  // Gives the queued answer its chance to run; it must be dropped, as its network no longer
  // exists.
  runtime.Step(0.1f);
  outlives->Show();  // an ad that outlives its network goes quiet
  runtime.Step(0.1f);
  // Looks for load lines alone. The worker reports the show in real time, so that line may land
  // before or after the Take in the block and proves nothing here.
  for (const auto& line : journal.Take()) EXPECT_EQ(line.rfind("main:load", 0), std::string::npos) << line;
  EXPECT_EQ(rt::SimulatedAds::Current(), nullptr);
}

// The runtime's own network runs on game time: what it reports, handed to the main thread as
// the game does, lands at the first frame whose time has come, in every run.
TEST(AdsOnGameTime, ReportsLandAtTheFrameTheirTimeComes) {
  rt::Runtime runtime(rt::RuntimeOptions{.adNetwork = true});
  rt::SimulatedAds& ads = *runtime.GetAds();
  rt::AdNetworkSettings s;
  s.init.latencyMs = 100;
  s.load.latencyMs = 300;
  s.video.durationMs = 1000;
  // The settings must be in place before Init, whose latency is the first thing measured.
  ads.SetSettings(s);
  Lines seen;
  // `seen` has no lock, so this may run on the main thread only. The frame number is read when the
  // posted call runs, not when the worker made the report.
  auto note = [&](const std::string& what) { seen.push_back(std::to_string(runtime.FrameCount()) + " " + what); };
  // Hands each worker event to the main thread, as the game's listeners do.
  struct Play : rt::RewardInteractionListener {
    Play(rt::Runtime& r, std::function<void(const std::string&)> n) : runtime(r), note(std::move(n)) {}
    // The closure owns copies of the function and the text, since it runs in a later frame, after
    // the listener's callback has returned.
    void Later(std::string what) { runtime.Post([n = note, what] { n(what); }); }
    void OnAdShow() override { Later("show"); }
    void OnAdVideoBarClick() override { Later("bar"); }
    void OnAdClose() override { Later("close"); }
    void OnVideoComplete() override { Later("complete"); }
    void OnVideoSkip() override { Later("skip"); }
    void OnVideoError() override { Later("error"); }
    void OnRewardVerify(bool, int, std::string) override { Later("verify"); }
    rt::Runtime& runtime;
    std::function<void(const std::string&)> note;
  };
  Journal journal;
  auto load = std::make_shared<ShowOnLoad<Play>>(journal);
  // Set before Init is called, because the load's answer shows the ad straight away and needs the
  // listener by then.
  load->play = std::make_shared<Play>(runtime, note);
  rt::AdSdk::Init({}, [&](bool, std::string) {
    // Init answers on the worker, so noting it and starting the load are both moved to the main
    // thread. The load's 300 ms therefore start in frame 6.
    runtime.Post([&] {
      note("init");
      rt::AdSdk::CreateLoader()->LoadRewardVideoAd({}, load);
    });
  });
  // Ninety frames are 1500 ms of game time, enough for the last events at 1400.
  for (int i = 0; i < 90; ++i) runtime.Step(1.0f / 60.0f);
  // 100 ms: frame 6; the load 300 ms later: frame 24; the video's end 1000 ms after its show.
  EXPECT_EQ(seen, (Lines{"6 init", "25 show", "84 complete", "84 verify", "84 close"}));
}

// Whichever goes first, the current network is the last one made that is still alive.
TEST(AdsCurrent, IsTheLastMadeStillAliveInAnyOrderOfRelease) {
  rt::Runtime runtime;
  // The optionals let the test destroy the networks in an order of its choice; plain locals would
  // go in reverse order of creation. Building in place avoids moving or copying a network.
  std::optional<rt::SimulatedAds> first(std::in_place, runtime, rt::AdNetworkSettings{});
  std::optional<rt::SimulatedAds> second(std::in_place, runtime, rt::AdNetworkSettings{});
  EXPECT_EQ(rt::SimulatedAds::Current(), &*second);
  // Releasing the older network must not disturb the newer one, nor leave the released one to come
  // back when the newer goes.
  first.reset();
  EXPECT_EQ(rt::SimulatedAds::Current(), &*second);
  second.reset();
  EXPECT_EQ(rt::SimulatedAds::Current(), nullptr);
  int calls = 0;
  // The weights make the sum tell the whole story: 1 means exactly one failing answer, 10 a
  // success, 2 a double failure and 0 no answer before Init returned.
  rt::AdSdk::Init({}, [&](bool ok, std::string) { calls += ok ? 10 : 1; });
  EXPECT_EQ(calls, 1) << "reached a network that is gone";
}

// The SDK's entry points reach whatever network is registered, not only the simulated one
// (a phone puts the vendor's SDK there).
TEST(AdsCurrent, AdSdkReachesAnyRegisteredNetwork) {
  // Does nothing on purpose: the test compares the pointer and never loads through it.
  struct Loader : rt::AdLoader {
    void LoadSplashAd(const rt::AdSlot&, std::shared_ptr<rt::SplashLoadListener>, int) override {}
    void LoadRewardVideoAd(const rt::AdSlot&, std::shared_ptr<rt::RewardLoadListener>) override {}
    void LoadFullScreenVideoAd(const rt::AdSlot&, std::shared_ptr<rt::FullScreenLoadListener>) override {}
  };
  // A minimal network that writes down each call. It registers itself when built and unregisters
  // when destroyed, so its scope decides how long it is the current one.
  struct Vendor : rt::AdNetwork {
    Vendor() { Register(); }
    ~Vendor() override { Unregister(); }
    void Init(const rt::AdSdkConfig& config, std::function<void(bool, std::string)> callback) override {
      calls.push_back("init " + config.AppId());
      // Answers inside the call, so the test can read `answer` without waiting for a thread or a
      // frame.
      callback(true, "vendor");
    }
    std::shared_ptr<rt::AdLoader> CreateLoader() override {
      calls.push_back("loader");
      return loader;
    }
    void RequestPermissionIfNecessary() override { calls.push_back("permission"); }
    Lines calls;
    std::shared_ptr<Loader> loader = std::make_shared<Loader>();
  };
  rt::Runtime runtime(rt::RuntimeOptions{.adNetwork = true});
  rt::SimulatedAds& simulated = *runtime.GetAds();
  {
    Vendor vendor;
    EXPECT_EQ(rt::AdNetwork::Current(), &vendor);
    // The simulated network is still alive and registered underneath, but this accessor gives null
    // while a network of another kind is on top.
    EXPECT_EQ(rt::SimulatedAds::Current(), nullptr) << "the window would draw an overlay nobody serves";
    std::string answer;
    rt::AdSdk::Init(rt::AdSdkConfig().SetAppId("5001"), [&](bool, std::string message) { answer = message; });
    EXPECT_EQ(rt::AdSdk::CreateLoader(), vendor.loader);
    rt::AdSdk::RequestPermissionIfNecessary();
    EXPECT_EQ(answer, "vendor");
    EXPECT_EQ(vendor.calls, (Lines{"init 5001", "loader", "permission"}));
  }
  EXPECT_EQ(rt::SimulatedAds::Current(), &simulated) << "the network under it is current again";
  rt::AdSdk::RequestPermissionIfNecessary();
  // The first permission request went to the vendor, so the simulated network has counted just the
  // one made after the vendor was gone.
  EXPECT_EQ(simulated.PermissionRequests(), 1);
  EXPECT_TRUE(simulated.Inits().empty());
}

// --- the settings file and modes ---

TEST(AdNetworkSettings, ReadsTheFileAndKeepsDefaultsForFaults) {
  rt::LogCapture log;
  // Mixes valid members with three faults. A fault costs only the value it concerns: its
  // neighbours are still read, and each fault is logged with its path.
  auto s = rt::AdNetworkSettings::FromJson(R"({
    "init": {"succeeds": false, "latencyMs": 50},
    "load": {"fillRate": 0.5, "outcomes": ["error", "never", "maybe"], "latencyMs": -1},
    "video": {"action": "skip", "again": true, "durationMs": 1500},
    "splash": {"outcome": "never", "action": "click", "interactionType": 4},
    "mediaExtra": {"expireTimestamp": "7"},
    "colour": "blue"
  })");
  EXPECT_FALSE(s.init.succeeds);
  EXPECT_EQ(s.init.latencyMs, 50);
  EXPECT_EQ(s.load.fillRate, 0.5);
  // The unknown "maybe" is left out and the two known outcomes keep their order.
  EXPECT_EQ(s.load.outcomes, (std::deque<AdOutcome>{AdOutcome::Error, AdOutcome::NeverAnswer}));
  // The negative latency is refused and the default of 0 stays.
  EXPECT_EQ(s.load.latencyMs, 0);
  EXPECT_EQ(s.video.action, AdViewerAction::Skip);
  EXPECT_TRUE(s.video.again);
  EXPECT_EQ(s.video.durationMs, 1500);
  EXPECT_EQ(s.splash.outcome, AdOutcome::NeverAnswer);
  EXPECT_EQ(s.splash.action, SplashViewerAction::Click);
  EXPECT_EQ(s.splash.interactionType, 4);
  EXPECT_EQ(s.mediaExtra.size(), 1u);
  EXPECT_EQ(log.ErrorCount(), 3);  // "maybe", the negative latency, the unknown member
  EXPECT_TRUE(log.Contains("/load/outcomes/2"));
  EXPECT_TRUE(log.Contains("/colour: unknown member"));

  // Text that doesn't parse as JSON still gives usable settings, with the defaults throughout.
  EXPECT_EQ(rt::AdNetworkSettings::FromJson("{not json").load.fillRate, 1.0);

  // Integers beyond the 64-bit signed range are faults, not wrapped values.
  log.Clear();
  // The number is 2 to the power 64 minus 1. Wrapped into a signed 64-bit integer it would be read
  // as -1; instead the default 20001 must remain.
  auto big = rt::AdNetworkSettings::FromJson(R"({"load": {"errorCode": 18446744073709551615}})");
  EXPECT_EQ(big.load.errorCode, 20001);
  EXPECT_EQ(log.ErrorCount(), 1);
}

TEST(AdNetworkSettings, ShippedFileIsClean) {
  rt::LogCapture log;
  // The runtime is made without an ad network, as it is needed here just for reading the assets.
  rt::Runtime runtime({.assetsDir = SPLITSTRIDE_ASSETS});
  auto s = rt::AdNetworkSettings::Load(runtime.GetAssets());
  EXPECT_EQ(log.ErrorCount(), 0);
  EXPECT_EQ(s.load.fillRate, 1.0);
  EXPECT_GT(s.load.latencyMs, 0);
  EXPECT_NE(s.video.action, AdViewerAction::Wait) << "a headless run would wait for ever";
}

// The named modes of `--ads`, each laid over a file that says otherwise: a reward load shown
// as soon as it loads, and a splash load, on the network's clock ("<ms> <event>").
TEST_F(AdsTest, ModesOverTheFilePlayAsNamed) {
  // These values work against the modes: the queue never answers or fails, half the loads would
  // not fill, neverAnswers blocks the rest and the viewer waits. A mode that forgot to override
  // one of them would miss its expected lines.
  rt::AdNetworkSettings file;
  file.load.outcomes = {AdOutcome::NeverAnswer, AdOutcome::Error};
  file.load.fillRate = 0.5;
  file.load.neverAnswers = true;
  file.load.latencyMs = 300;
  file.load.errorCode = 777;
  file.load.errorMessage = "file says no";
  file.load.cached = false;
  file.video.action = AdViewerAction::Wait;
  file.video.durationMs = 1000;
  file.video.rewardName = "gold";
  file.splash.latencyMs = 200;
  file.splash.action = SplashViewerAction::Wait;
  file.seed = 5;

  // The load arrives on the main thread and the show on the worker, both at the file's latency of
  // 300 ms. With `cached` false in the file, no cached lines come between them.
  const Lines filled{"300 main:load", "300 worker:show"};
  struct Case {
    const char* mode;
    Lines expected;  // after the load's first lines, when it fills
    bool fills;
  };
  // Modes that keep the file's times end at 300 + 1000 = 1300. "slow" has its own: it loads at
  // 2500 and ends 4000 ms later, at 6500, so it lists its load lines itself and has `fills` false.
  // In "never" the splash's 3000 ms limit is all that is heard.
  const Case cases[] = {
      {"fill", {"1300 worker:complete", "1300 worker:verify true 1 gold", "1300 worker:close"}, true},
      {"load-error", {"300 main:error 777 file says no"}, false},
      {"skip", {"1300 worker:skip", "1300 worker:close"}, true},
      {"playback-error", {"1300 worker:error", "1300 worker:close"}, true},
      {"slow",
       {"2500 main:load", "2500 worker:show", "6500 worker:complete", "6500 worker:verify true 1 gold",
        "6500 worker:close"},
       false},
      {"never", {"3000 main:splash timeout"}, false},
  };
  ASSERT_EQ(rt::AdNetworkSettings::Modes(), (Lines{"fill", "load-error", "skip", "playback-error", "slow", "never"}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // A new copy for each case, so that one mode is never laid over another.
    rt::AdNetworkSettings s = file;
    ASSERT_TRUE(rt::AdNetworkSettings::ApplyMode(c.mode, s));
    // What no mode speaks of is the file's.
    EXPECT_EQ(s.init, file.init);
    EXPECT_EQ(s.splash, file.splash);
    EXPECT_EQ(s.mediaExtra, file.mediaExtra);
    EXPECT_EQ(s.seed, file.seed);
    // The code must come through even "load-error", whose expected line reports the file's 777 and
    // message.
    EXPECT_EQ(s.load.errorCode, file.load.errorCode);
    EXPECT_EQ(s.video.rewardName, file.video.rewardName);
    ads.SetSettings(s);

    // Both loads write to one journal, and the plain SplashLoad would also write "load". These
    // names keep the splash lines apart from the video's.
    struct SplashNote : SplashLoad {
      using SplashLoad::SplashLoad;
      void OnSplashAdLoad(std::shared_ptr<rt::SplashAd>) override { journal.Note("splash load"); }
      void OnTimeout() override { journal.Note("splash timeout"); }
    };
    auto load = std::make_shared<ShowOnLoad<RewardPlay>>(journal);
    load->play = std::make_shared<RewardPlay>(journal, "");
    auto loader = rt::AdSdk::CreateLoader();
    loader->LoadRewardVideoAd({}, load);
    // Both loads start at the same clock time, so the milliseconds in the expected lines count
    // from here for either.
    loader->LoadSplashAd({}, std::make_shared<SplashNote>(journal), 3000);
    Lines seen;
    // The times used are multiples of 100, so each event falls exactly on the end of a step.
    // Running to 10,000 leaves room after the last event, at 6500, for strays to show.
    for (int ms = 100; ms <= 10'000; ms += 100) {
      // The frame inside Advance delivers the load, whose listener calls Show, and the wait after
      // the frame lets the worker report it. That is how load and show get the same time.
      Advance(100);
      for (const auto& line : journal.Take()) seen.push_back(std::to_string(ms) + " " + line);
    }
    // The file's splash answers unless no load may.
    Lines expected;
    // The splash comes first in the list because it answers at 200 ms, before the earliest video
    // load at 300.
    if (std::string(c.mode) != "never") expected.push_back("200 main:splash load");
    if (c.fills) expected.insert(expected.end(), filled.begin(), filled.end());
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(ads.Overlay().kind, AdOverlay::Kind::None) << "a showing did not end by itself";
  }
}

TEST(AdNetworkSettings, UnknownModeLeavesTheSettingsAlone) {
  // An empty name, a capital and a trailing space are all refused: names are matched exactly,
  // without trimming or folding case.
  for (const char* name : {"", "Fill", "fill ", "sometimes"}) {
    SCOPED_TRACE(name);
    rt::AdNetworkSettings s;
    // Values unlike the defaults, so that a reset to the defaults would be noticed as well as a
    // mode half applied.
    s.load.latencyMs = 300;
    s.video.action = AdViewerAction::Wait;
    rt::AdNetworkSettings before = s;
    EXPECT_FALSE(rt::AdNetworkSettings::ApplyMode(name, s));
    EXPECT_EQ(s, before);
  }
}

// The runtime lays its mode over the shipped file when it makes its network; a name it does
// not know is logged and the file applies as it is.
TEST(AdNetworkSettings, RuntimeAppliesItsModeOverTheFile) {
  struct Case {
    std::string mode;
    bool known;
  };
  // The empty name counts as known here because it means that no mode was asked for, which must
  // not be logged.
  for (const Case& c : {Case{"", true}, Case{"slow", true}, Case{"never", true}, Case{"sometimes", false}}) {
    SCOPED_TRACE(c.mode);
    rt::LogCapture log;
    rt::Runtime runtime({.assetsDir = SPLITSTRIDE_ASSETS, .adNetwork = true, .adMode = c.mode});
    rt::AdNetworkSettings expected = rt::AdNetworkSettings::Load(runtime.GetAssets());
    // ApplyMode refuses an empty name, so it is called just for a real mode. In the other two
    // cases the file's settings are expected unchanged.
    if (c.known && !c.mode.empty()) rt::AdNetworkSettings::ApplyMode(c.mode, expected);
    ASSERT_NE(runtime.GetAds(), nullptr);
    // Compares the whole settings, so a member lost between the file, the mode and the network
    // would fail here.
    EXPECT_EQ(runtime.GetAds()->Settings(), expected);
    EXPECT_EQ(log.ErrorCount(), c.known ? 0 : 1);
    if (!c.known) {
      EXPECT_TRUE(log.Contains("error: ad network: unknown mode \"sometimes\""));
    }
  }
}

}  // namespace
