// The simulated ad network: one worker thread runs a queue of timed tasks (answers, the
// steps of a showing, the splash's time). Main-thread events are posted to the runtime;
// video interaction events are called on the worker. The network's state is behind one
// mutex that is never held while game code runs.
//
// Sections:
//   the ads: ListenerSlot, SimVideo, SimRewardAd, SimFullScreenAd, SimSplashAd
//   the network's core: SimulatedAds::Core (the worker and its queue, loads, showings, the
//     overlay, the splash)
//   --- Loader ---: SimLoader
//   --- SimulatedAds ---: the network's calls, its clock (UseManualClock, AdvanceClock, WaitIdle),
//     what it recorded (Inits, Loads, ...), AdNetworkClock

#include "rt/platform/SimulatedAds.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "rt/core/Log.h"
#include "rt/core/Runtime.h"

namespace rt {

namespace {

// The steps of one video showing. StartVideo, End and Close emit them on the worker, and Deliver
// turns each into the call its listener type has for it.
enum class VideoEvent { Show, BarClick, Complete, Skip, Error, Verify, Close };

// The app the simulated download fetches.
constexpr int64_t kDownloadBytes = 24 * 1024 * 1024;
// These two strings are passed to download listeners as they are; no file of that name is created
// here.
constexpr const char* kDownloadFile = "advertised-app.apk";
constexpr const char* kDownloadApp = "Advertised App";

}  // namespace

// One listener of a loaded ad: set on the main thread, read on the worker.
template <typename Listener>
class ListenerSlot {
 public:
  void Set(std::shared_ptr<Listener> l) {
    std::lock_guard lock(m_mutex);
    m_listener = std::move(l);
  }
  // Returns a copy of the pointer, so the listener stays alive through the call even if Set
  // replaces it meanwhile, and the call itself runs without this lock.
  std::shared_ptr<Listener> Get() const {
    std::lock_guard lock(m_mutex);
    return m_listener;
  }

 private:
  mutable std::mutex m_mutex;
  std::shared_ptr<Listener> m_listener;
};

// A video event to the listener of a rewarded or a full-screen video, which name the skip
// differently and of which only the rewarded one hears of its reward.
template <typename Listener>
void Deliver(Listener& l, VideoEvent e, const AdNetworkSettings::Video& v) {
  // Decides at compile time which calls are built. The two listener types lack each other's skip
  // method, so a plain if would not compile.
  constexpr bool kRewarded = std::is_same_v<Listener, RewardInteractionListener>;
  switch (e) {
    case VideoEvent::Show: return l.OnAdShow();
    case VideoEvent::BarClick: return l.OnAdVideoBarClick();
    case VideoEvent::Complete: return l.OnVideoComplete();
    case VideoEvent::Skip:
      if constexpr (kRewarded) return l.OnVideoSkip();
      else return l.OnSkippedVideo();
    case VideoEvent::Error: return l.OnVideoError();
    case VideoEvent::Verify:
      // The verdict is an argument, so the call comes even when rewardVerifies is false. A
      // listener has to check that value before it grants anything.
      if constexpr (kRewarded) return l.OnRewardVerify(v.rewardVerifies, v.rewardAmount, v.rewardName);
      else return;  // full-screen videos carry no reward
    case VideoEvent::Close: return l.OnAdClose();
  }
}

// What the rewarded and full-screen videos share: their slot, material and listeners.
class SimVideo {
 public:
  SimVideo(std::weak_ptr<SimulatedAds::Core> core, std::string codeId, std::map<std::string, std::string> extra)
      : m_core(std::move(core)), m_codeId(std::move(codeId)), m_extra(std::move(extra)) {}
  virtual ~SimVideo() = default;

  virtual AdOverlay::Kind Kind() const = 0;
  virtual bool HasAgain() const = 0;
  // Calls the listener of the first or the "again" video (on the worker).
  virtual void Emit(VideoEvent e, bool again, const AdNetworkSettings::Video& v) = 0;
  // SimVideo has no shared_from_this of its own, so each final class supplies it. The showing
  // stores the result and so keeps the ad alive while it is on screen, even if the game drops it.
  virtual std::shared_ptr<SimVideo> Self() = 0;

  const std::string& CodeId() const { return m_codeId; }
  std::shared_ptr<DownloadListener> Download() const { return m_download.Get(); }

 protected:
  void ShowVideo();
  // Weak, because the core owns the ad that is showing and a strong reference back would form a
  // cycle. Once the network is gone, Show finds nothing to lock and does nothing.
  std::weak_ptr<SimulatedAds::Core> m_core;
  std::string m_codeId;
  std::map<std::string, std::string> m_extra;
  ListenerSlot<DownloadListener> m_download;
};

class SimRewardAd final : public RewardVideoAd, public SimVideo, public std::enable_shared_from_this<SimRewardAd> {
 public:
  using SimVideo::SimVideo;
  void SetInteractionListener(std::shared_ptr<RewardInteractionListener> l) override { m_listener.Set(std::move(l)); }
  void SetAgainInteractionListener(std::shared_ptr<RewardInteractionListener> l) override {
    m_again.Set(std::move(l));
  }
  void SetDownloadListener(std::shared_ptr<DownloadListener> l) override { m_download.Set(std::move(l)); }
  void Show() override { ShowVideo(); }
  std::map<std::string, std::string> MediaExtraInfo() const override { return m_extra; }

  AdOverlay::Kind Kind() const override { return AdOverlay::Kind::RewardVideo; }
  // Close asks this after the first video's close event, so an "again" listener set at any time
  // before then is enough to get the second video.
  bool HasAgain() const override { return m_again.Get() != nullptr; }
  std::shared_ptr<SimVideo> Self() override { return shared_from_this(); }
  void Emit(VideoEvent e, bool again, const AdNetworkSettings::Video& v) override {
    // Picks the slot by reference and reads it once per event. Without a listener the event is
    // dropped, but the showing still goes through its steps.
    if (auto l = (again ? m_again : m_listener).Get()) Deliver(*l, e, v);
  }

 private:
  ListenerSlot<RewardInteractionListener> m_listener, m_again;
};

class SimFullScreenAd final : public FullScreenVideoAd,
                              public SimVideo,
                              public std::enable_shared_from_this<SimFullScreenAd> {
 public:
  using SimVideo::SimVideo;
  void SetInteractionListener(std::shared_ptr<FullScreenInteractionListener> l) override {
    m_listener.Set(std::move(l));
  }
  void SetDownloadListener(std::shared_ptr<DownloadListener> l) override { m_download.Set(std::move(l)); }
  void Show() override { ShowVideo(); }
  std::map<std::string, std::string> MediaExtraInfo() const override { return m_extra; }

  AdOverlay::Kind Kind() const override { return AdOverlay::Kind::FullScreenVideo; }
  bool HasAgain() const override { return false; }
  std::shared_ptr<SimVideo> Self() override { return shared_from_this(); }
  // The again flag is ignored because HasAgain is false here, which keeps Close from starting a
  // second video for this kind.
  void Emit(VideoEvent e, bool, const AdNetworkSettings::Video& v) override {
    if (auto l = m_listener.Get()) Deliver(*l, e, v);
  }

 private:
  ListenerSlot<FullScreenInteractionListener> m_listener;
};

// A splash has no Show call. Its showing starts when the window attaches the host object and ends
// for the core when that object is detached, so it goes through SplashAttached and SplashDetached
// instead of SimVideo.
class SimSplashAd final : public SplashAd, public std::enable_shared_from_this<SimSplashAd> {
 public:
  SimSplashAd(std::weak_ptr<SimulatedAds::Core> core, std::string codeId, int type)
      : m_core(std::move(core)), m_codeId(std::move(codeId)), m_type(type) {}

  void SetInteractionListener(std::shared_ptr<SplashInteractionListener> l) override { m_listener.Set(std::move(l)); }
  void SetDownloadListener(std::shared_ptr<DownloadListener> l) override { m_download.Set(std::move(l)); }
  int InteractionType() const override { return m_type; }
  rt::HostObject HostObject() const override { return m_host; }

  std::shared_ptr<SplashInteractionListener> Listener() const { return m_listener.Get(); }
  std::shared_ptr<DownloadListener> Download() const { return m_download.Get(); }
  const std::string& CodeId() const { return m_codeId; }
  std::weak_ptr<SimulatedAds::Core> CoreRef() const { return m_core; }
  // Called by LoadSplash on the worker before the ad is posted to the listener. No other thread
  // has the ad yet, which is why m_host has no lock.
  void SetHost(rt::HostObject host) { m_host = std::move(host); }

 private:
  std::weak_ptr<SimulatedAds::Core> m_core;
  std::string m_codeId;
  int m_type;
  rt::HostObject m_host;
  ListenerSlot<SplashInteractionListener> m_listener;
  ListenerSlot<DownloadListener> m_download;
};

// The host object behind a splash ad keeps only a weak reference back, so the two do not
// hold each other alive.
struct SplashPeer {
  std::weak_ptr<SimSplashAd> ad;
};

struct SimulatedAds::Core : std::enable_shared_from_this<SimulatedAds::Core> {
  using Clock = std::chrono::steady_clock;
  // Group 0 marks a task that belongs to no showing. Showings take their number from ++groups and
  // so start at 1, which means that cancelling a showing never removes an init answer, a load
  // answer or a time-out.
  struct Task {
    uint64_t group = 0;  // a showing's steps share a group, so a press can cancel them
    std::function<void()> fn;
  };
  // The state of the video on screen. Once ended is set, the video has finished but stays up until
  // Close; completed is set only when it played out, and an "again" video depends on it. The
  // action is copied in when the showing is made, so later settings do not change it.
  struct VideoShowing {
    std::shared_ptr<SimVideo> ad;
    bool again = false;
    bool ended = false;
    bool completed = false;
    AdViewerAction action = AdViewerAction::Watch;
    uint64_t group = 0;
  };
  struct SplashShowing {
    std::shared_ptr<SimSplashAd> ad;
    bool done = false;  // a skip, time-over, close or plain click ended it
    uint64_t group = 0;
  };

  // The generator is seeded from the member, not from s, which has been moved from by then. This
  // relies on settings being declared before rng. The host methods capture nothing and reach the
  // core through the ad, so a host object that outlives the network does nothing.
  Core(Runtime& rt, AdNetworkSettings s) : runtime(rt), settings(std::move(s)), rng(settings.seed) {
    HostClassDef def{.name = HostNames::kSplashAdClass};
    def.methods.push_back({"onAttachedToWindow", "()V", [](const rt::HostObject& self, const std::vector<HostValue>&) {
                             if (auto ad = PeerOf(self)) WithCore(*ad, [&](Core& c) { c.SplashAttached(ad); });
                           }});
    def.methods.push_back({"onDetachedFromWindow", "()V", [](const rt::HostObject& self, const std::vector<HostValue>&) {
                             if (auto ad = PeerOf(self)) WithCore(*ad, [&](Core& c) { c.SplashDetached(ad); });
                           }});
    splashClass = HostClass::Make(std::move(def));
  }

  // The cast is unchecked, so self must be an object whose native part is a SplashPeer, as
  // LoadSplash makes it. The result is null when there is no peer or the ad is already gone.
  static std::shared_ptr<SimSplashAd> PeerOf(const rt::HostObject& self) {
    auto peer = std::static_pointer_cast<SplashPeer>(self.Native());
    return peer ? peer->ad.lock() : nullptr;
  }
  template <typename Fn>
  static void WithCore(const SimSplashAd& ad, Fn fn) {
    // The locked pointer keeps the core alive until fn returns.
    if (auto c = ad.CoreRef().lock()) fn(*c);
  }

  Runtime& runtime;
  // Not recursive. Methods ending in Locked expect the caller to hold it, while the others that
  // need it take it themselves, so calling Schedule instead of ScheduleLocked with the lock held
  // would deadlock.
  mutable std::mutex mutex;
  // The worker sleeps on wake until there is a task, a clock change or a shutdown; WaitIdle sleeps
  // on idle until the worker has nothing due.
  std::condition_variable wake, idle;
  AdNetworkSettings settings;
  std::mt19937_64 rng;
  HostClass splashClass;

  bool manual = false;
  int64_t manualNow = 0;
  Clock::time_point origin = Clock::now();
  std::map<std::pair<int64_t, uint64_t>, Task> tasks;  // by due time, then scheduling order
  uint64_t seq = 0, groups = 0;
  bool closed = false, running = false;
  int64_t taskDue = 0;  // due time of the task the worker is running
  static inline thread_local const Core* taskCore = nullptr;  // the core whose task this thread runs
  std::thread worker;
  // Kept separately because joining the thread resets the id that worker itself reports.
  std::thread::id workerId;

  std::optional<VideoShowing> video;
  std::optional<SplashShowing> splash;

  std::vector<AdSdkConfig> inits;
  std::vector<AdLoadRecord> loads;
  int loaders = 0, permissions = 0;

  // --- Worker and clock ---

  int64_t NowLocked() const {
    if (manual) return manualNow;
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - origin).count();
  }
  // The map is ordered by due time, so looking at the first task is enough. A task due exactly now
  // counts as due, matching the test in Run.
  bool HasDueLocked() const { return !tasks.empty() && tasks.begin()->first.first <= NowLocked(); }

  // What the worker's running task schedules counts from the time that task was due, so a
  // clock moved on in one jump (a frame, a test) gives what a running clock would.
  void ScheduleLocked(int64_t delayMs, uint64_t group, std::function<void()> fn) {
    if (closed) return;
    // With a manual clock jumping from 0 to 10000, a video started at 0 that lasts 3000 ms gets
    // its end at 3000 and runs within the same jump. Counted from the current time it would wait
    // until 13000.
    int64_t from = taskCore == this ? taskDue : NowLocked();
    // The sequence number keeps keys unique and makes tasks with the same due time run in the
    // order they were scheduled. A negative delay counts as 0.
    tasks.emplace(std::make_pair(from + std::max<int64_t>(delayMs, 0), seq++), Task{group, std::move(fn)});
    // The new task may be due before the one the worker is sleeping towards, so the worker has to
    // look again.
    wake.notify_all();
  }
  void Schedule(int64_t delayMs, uint64_t group, std::function<void()> fn) {
    std::lock_guard lock(mutex);
    ScheduleLocked(delayMs, group, std::move(fn));
  }
  // Drops a showing's pending steps; they are destroyed outside the lock by the caller.
  std::vector<Task> CancelLocked(uint64_t group) {
    // The task the worker is running has already left the map and cannot be cancelled. That is why
    // the steps of a showing check their group again before they act.
    std::vector<Task> dropped;
    for (auto it = tasks.begin(); it != tasks.end();)
      if (it->second.group == group) {
        dropped.push_back(std::move(it->second));
        it = tasks.erase(it);
      } else {
        ++it;
      }
    return dropped;
  }

  // The worker's loop. It holds the lock except while a task runs, and rechecks everything after
  // each wait, so a spurious wake does no harm. Since closed is tested between tasks, a shutdown
  // lets the current task finish and leaves the rest unrun.
  void Run() {
    std::unique_lock lock(mutex);
    while (!closed) {
      if (tasks.empty()) {
        idle.notify_all();
        wake.wait(lock);
        continue;
      }
      auto it = tasks.begin();
      if (it->first.first > NowLocked()) {
        idle.notify_all();
        // Under the manual clock no amount of real time makes a task due, so the worker waits for
        // AdvanceClock or a new task to wake it.
        if (manual) wake.wait(lock);
        else wake.wait_until(lock, origin + std::chrono::milliseconds(it->first.first));
        continue;
      }
      // The task is taken out of the map before the lock is released, because the task itself or
      // another thread may add or cancel tasks while it runs and invalidate the iterator.
      Task task = std::move(it->second);
      taskDue = it->first.first;
      tasks.erase(it);
      // While it runs, the task is no longer in the map. Without this flag WaitIdle would see
      // nothing due and return too early.
      running = true;
      taskCore = this;
      lock.unlock();
      Guard([&] { task.fn(); });
      // Destroys the captures while the lock is still released, since they may hold the last
      // reference to a listener or an ad whose destructor runs game code. As running is still
      // true, WaitIdle also waits for this.
      task = {};
      lock.lock();
      taskCore = nullptr;
      running = false;
    }
    idle.notify_all();
  }

  // Closes the queue, joins the worker, then releases what is left. It must not run on the worker,
  // which cannot join itself.
  void Shutdown() {
    {
      std::lock_guard lock(mutex);
      // Set under the lock, so the worker cannot test the old value and then go to sleep after the
      // notification has passed.
      closed = true;
    }
    wake.notify_all();
    idle.notify_all();
    if (worker.joinable()) worker.join();
    // These locals take over the remaining state and are destroyed after the lock below is
    // released, so destructors of ads and listeners do not run under it.
    std::map<std::pair<int64_t, uint64_t>, Task> dropped;
    std::optional<VideoShowing> v;
    std::optional<SplashShowing> s;
    {
      std::lock_guard lock(mutex);
      dropped.swap(tasks);
      v.swap(video);
      s.swap(splash);
    }
  }

  // Hands an event to the main thread; it is dropped if the network is gone by then.
  void Post(std::function<void()> fn) {
    // A queued event must not keep the core alive after the network is destroyed, so it holds a
    // weak reference. When it runs, the locked pointer keeps the core alive for the length of the
    // call.
    std::weak_ptr<Core> weak = weak_from_this();
    runtime.Post([weak, fn = std::move(fn)] {
      auto core = weak.lock();
      if (core) fn();
    });
  }
  // The log belongs to the main thread.
  void PostError(std::string line) {
    Post([line = std::move(line)] { Log::Error(line); });
  }
  // A listener that throws loses that one call; the network goes on.
  template <typename Fn>
  void Guard(Fn fn) {
    // Each video event has its own guard through Emit, so a throw from OnVideoComplete does not
    // cost the listener its OnRewardVerify. It covers just what fn runs directly; posted events
    // run later and outside it.
    try {
      fn();
    } catch (const std::exception& e) {
      PostError(std::string("ad network: a listener threw: ") + e.what());
    } catch (...) {
      PostError("ad network: a listener threw");
    }
  }
  // Takes a copy of the showing made under the lock and must be called without the lock, so that a
  // listener may call back into the network, for example to show or load an ad.
  void Emit(const VideoShowing& v, VideoEvent e, const AdNetworkSettings::Video& script) {
    Guard([&] { v.ad->Emit(e, v.again, script); });
  }

  // Takes a getter rather than a listener. Each of the three posted steps asks again, so a
  // download listener set or replaced after the click still gets the steps that have not run yet.
  void PostDownload(std::function<std::shared_ptr<DownloadListener>()> listener) {
    Post([listener] {
      // Reports progress once, at half: 12582912 of 25165824 bytes.
      if (auto l = listener()) l->OnDownloadActive(kDownloadBytes, kDownloadBytes / 2, kDownloadFile, kDownloadApp);
    });
    Post([listener] {
      if (auto l = listener()) l->OnDownloadFinished(kDownloadBytes, kDownloadFile, kDownloadApp);
    });
    Post([listener] {
      if (auto l = listener()) l->OnInstalled(kDownloadFile, kDownloadApp);
    });
  }

  // --- Start-up and loads (any thread) ---

  void Init(const AdSdkConfig& config, std::function<void(bool, std::string)> callback) {
    std::lock_guard lock(mutex);
    inits.push_back(config);
    if (!callback) return;
    // The answer is copied now, so a later SetSettings does not change it. Unlike the answers to
    // loads, the callback is called directly on the worker and is not posted.
    ScheduleLocked(settings.init.latencyMs, 0,
                   [callback = std::move(callback), ok = settings.init.succeeds, message = settings.init.message] {
                     callback(ok, message);
                   });
  }

  // neverAnswers comes first and leaves the scripted outcomes in place. Otherwise each load uses
  // up one scripted outcome, and once they run out the outcome is drawn at random.
  AdOutcome NextVideoOutcomeLocked() {
    if (settings.load.neverAnswers) return AdOutcome::NeverAnswer;
    if (!settings.load.outcomes.empty()) {
      AdOutcome o = settings.load.outcomes.front();
      settings.load.outcomes.pop_front();
      return o;
    }
    // The draw lies in [0, 1), so a fill rate of 1 always fills and 0 never does. With 0.25, a
    // draw of 0.1 fills and one of 0.6 is an error. The same seed and order of loads give the same
    // outcomes.
    double draw = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
    return draw < settings.load.fillRate ? AdOutcome::Fill : AdOutcome::Error;
  }

  template <typename Ad, typename Listener, typename OnLoad, typename OnCached, typename OnCachedAd>
  void LoadVideo(AdLoadRecord::Kind kind, const AdSlot& slot, std::shared_ptr<Listener> listener, OnLoad onLoad,
                 OnCached onCached, OnCachedAd onCachedAd) {
    std::lock_guard lock(mutex);
    loads.push_back({kind, slot, 0});
    // Taken before the listener is checked, so a load without a listener is recorded and uses up
    // an outcome too. Later loads therefore keep their place in the script.
    AdOutcome outcome = NextVideoOutcomeLocked();
    if (!listener || outcome == AdOutcome::NeverAnswer) return;
    auto load = settings.load;
    // Everything the answer needs is copied here, so settings changed during the latency do not
    // affect it. The plain this is enough because tasks run on the worker, which Shutdown joins
    // before the network lets go of the core.
    ScheduleLocked(load.latencyMs, 0, [this, listener, outcome, load, code = slot.codeId, extra = settings.mediaExtra,
                                       onLoad, onCached, onCachedAd] {
      if (outcome == AdOutcome::Error) {
        Post([listener, load] { listener->OnError(load.errorCode, load.errorMessage); });
        return;
      }
      auto ad = std::make_shared<Ad>(weak_from_this(), code, extra);
      Post([listener, ad, onLoad] { onLoad(*listener, ad); });
      if (!load.cached) return;
      // Posted after the load event, so the listener has the ad before it hears that it is cached.
      // The call without the ad comes first, then the one with it.
      Post([listener, onCached] { onCached(*listener); });
      Post([listener, ad, onCachedAd] { onCachedAd(*listener, ad); });
    });
  }

  void LoadSplash(const AdSlot& slot, std::shared_ptr<SplashLoadListener> listener, int timeoutMs) {
    std::lock_guard lock(mutex);
    loads.push_back({AdLoadRecord::Kind::Splash, slot, timeoutMs});
    if (!listener) return;
    // A splash takes its outcome from its own settings and does not use up the scripted video
    // outcomes, though neverAnswers silences it as well.
    AdOutcome outcome = settings.load.neverAnswers ? AdOutcome::NeverAnswer : settings.splash.outcome;
    // Both the answer and the time-out run on the worker; whichever comes first wins.
    auto answered = std::make_shared<bool>(false);
    if (outcome != AdOutcome::NeverAnswer) {
      // With a latency of 300 and a time-out of 3000, the answer at 300 sets the flag and the
      // time-out finds it set. If both are due at the same time the answer wins, because it is
      // scheduled first.
      ScheduleLocked(settings.splash.latencyMs, 0,
                     [this, listener, answered, outcome, code = slot.codeId, type = settings.splash.interactionType,
                      load = settings.load] {
                       if (std::exchange(*answered, true)) return;
                       if (outcome == AdOutcome::Error) {
                         Post([listener, load] { listener->OnError(load.errorCode, load.errorMessage); });
                         return;
                       }
                       auto ad = std::make_shared<SimSplashAd>(weak_from_this(), code, type);
                       // The host has to be in place before the ad is posted, as the listener may
                       // ask for it at once.
                       ad->SetHost(rt::HostObject::Make(splashClass, std::make_shared<SplashPeer>(SplashPeer{ad})));
                       Post([listener, ad] { listener->OnSplashAdLoad(ad); });
                     });
    }
    // A time-out of 0 or less means none. If the network also never answers, the listener hears
    // nothing at all.
    if (timeoutMs > 0)
      ScheduleLocked(timeoutMs, 0, [this, listener, answered] {
        if (std::exchange(*answered, true)) return;
        Post([listener] { listener->OnTimeout(); });
      });
  }

  // --- Video showings ---

  void ShowVideo(std::shared_ptr<SimVideo> ad) {
    std::lock_guard lock(mutex);
    if (closed) return;
    if (video || splash) {
      PostError("ad network: Show while another ad is on screen; ignored");
      return;
    }
    uint64_t group = ++groups;
    // The showing counts as on screen from here, before OnAdShow is called. Overlay reports it at
    // once, and a second Show is refused even if the worker has not started this one.
    video = VideoShowing{std::move(ad), false, false, false, settings.video.action, group};
    // Not in the showing's group: a press cannot cancel the show, only follow it.
    ScheduleLocked(0, 0, [this, group] { StartVideo(group); });
  }

  // Returns the showing if `group` is still the one on screen.
  std::optional<VideoShowing> CurrentLocked(uint64_t group) const {
    // Returns a copy, whose pointer keeps the ad alive after the caller has released the lock.
    if (video && video->group == group) return video;
    return std::nullopt;
  }

  void StartVideo(uint64_t group) {
    std::optional<VideoShowing> v;
    AdNetworkSettings::Video script;
    {
      std::lock_guard lock(mutex);
      v = CurrentLocked(group);
      // The script is read when the video starts, while the viewer's action was fixed when the
      // showing was created.
      script = settings.video;
    }
    if (!v) return;
    Emit(*v, VideoEvent::Show, script);
    if (script.barClick) {
      Emit(*v, VideoEvent::BarClick, script);
      if (script.download) PostDownload([ad = v->ad] { return ad->Download(); });
    }
    // If a press arrived while the listeners above ran, its cancel came too early to catch this
    // step. ViewerActs then finds the showing ended or gone, or ends up in the close that was due
    // anyway.
    Schedule(script.durationMs, group, [this, group] { ViewerActs(group); });
  }

  void ViewerActs(uint64_t group) {
    AdViewerAction action;
    {
      // The lock ends with this block because End and Close take it themselves.
      std::lock_guard lock(mutex);
      auto v = CurrentLocked(group);
      if (!v) return;
      action = v->action;
    }
    switch (action) {
      case AdViewerAction::Watch:
      case AdViewerAction::Wait: return End(group, VideoEvent::Complete);
      case AdViewerAction::Skip: return End(group, VideoEvent::Skip);
      case AdViewerAction::Error: return End(group, VideoEvent::Error);
      // Closing without End leaves completed false, so the listener gets only OnAdClose: no
      // completion, no reward and no second video.
      case AdViewerAction::Close: return Close(group);
    }
  }

  // The video is over (played out, skipped or failed); only the close is left, which a
  // scripted viewer presses at once.
  void End(uint64_t group, VideoEvent how) {
    std::optional<VideoShowing> v;
    AdNetworkSettings::Video script;
    {
      std::lock_guard lock(mutex);
      // A video ends once. Whichever of the viewer's action and a skip press comes second finds
      // ended set and emits nothing.
      if (!video || video->group != group || video->ended) return;
      video->ended = true;
      video->completed = how == VideoEvent::Complete;
      // Copied after the flags are set, so the events below work from the final state.
      v = video;
      script = settings.video;
    }
    Emit(*v, how, script);
    if (how == VideoEvent::Complete) Emit(*v, VideoEvent::Verify, script);
    // With Wait the finished video stays up until PressClose. A failed video closes by itself even
    // then.
    if (v->action != AdViewerAction::Wait || how == VideoEvent::Error)
      Schedule(0, group, [this, group] { Close(group); });
  }

  void Close(uint64_t group) {
    std::optional<VideoShowing> v;
    AdNetworkSettings::Video script;
    {
      std::lock_guard lock(mutex);
      v = CurrentLocked(group);
      if (!v) return;
      script = settings.video;
      // Cleared before the close event, so a listener may show another ad from OnAdClose without
      // being refused. A second Close for this group finds nothing and returns.
      video.reset();
    }
    Emit(*v, VideoEvent::Close, script);
    // A rewarded video watched to the end may offer a second one in the same showing.
    if (v->again || !v->completed || !script.again || !v->ad->HasAgain()) return;
    std::lock_guard lock(mutex);
    // The close listener may have put another ad on screen in the meantime; that one wins and the
    // second video is dropped.
    if (video || closed) return;
    uint64_t next = ++groups;
    // The second video gets a new group, so steps left over from the first cannot touch it. Its
    // again flag makes its own Close stop early, so there is no third video.
    video = VideoShowing{v->ad, true, false, false, script.againAction, next};
    ScheduleLocked(0, 0, [this, next] { StartVideo(next); });
  }

  // --- Splash showings (events posted to the main thread) ---

  void PostSplash(const std::shared_ptr<SimSplashAd>& ad, std::function<void(SplashInteractionListener&)> fn) {
    Post([ad, fn = std::move(fn)] {
      // The listener is looked up when the event runs on the main thread, so one set after the
      // event was posted still receives it.
      if (auto l = ad->Listener()) fn(*l);
    });
  }

  void SplashAttached(const std::shared_ptr<SimSplashAd>& ad) {
    std::lock_guard lock(mutex);
    if (closed) return;
    uint64_t group = ++groups;
    splash = SplashShowing{ad, false, group};
    int type = ad->InteractionType();
    // Unlike a video's start, this step is in the showing's group, so a splash detached before the
    // worker gets here never reports OnAdShow.
    ScheduleLocked(0, group, [this, ad, type, group] {
      PostSplash(ad, [type](SplashInteractionListener& l) { l.OnAdShow(type); });
      std::lock_guard lock(mutex);
      // Counts from the time this step was due, so the splash's time starts at the attachment even
      // if the worker gets here late.
      ScheduleLocked(settings.splash.durationMs, group, [this, ad, group] { SplashViewerActs(ad, group); });
    });
  }

  void SplashDetached(const std::shared_ptr<SimSplashAd>& ad) {
    // Declared before the lock so that it is destroyed after the lock is released, and with it the
    // captures of the dropped steps.
    std::vector<Task> dropped;
    std::optional<SplashShowing> gone;  // may hold the ad's last reference: released unlocked
    std::lock_guard lock(mutex);
    // Detaching an ad that is not the current splash must not take down the one that is. The
    // listener gets no event for a detach.
    if (!splash || splash->ad != ad) return;
    dropped = CancelLocked(splash->group);
    gone.swap(splash);
  }

  // Marks the splash ended; false when it already was (or is no longer up).
  bool EndSplashLocked(uint64_t group) {
    // Every way of ending a splash that is up goes through this test, so of a press and the
    // scripted action only the first is reported. The showing itself stays until it is detached,
    // with done set.
    if (!splash || splash->group != group || splash->done) return false;
    splash->done = true;
    return true;
  }

  void SplashViewerActs(const std::shared_ptr<SimSplashAd>& ad, uint64_t group) {
    SplashViewerAction action;
    AdNetworkSettings::Splash script;
    {
      std::lock_guard lock(mutex);
      script = settings.splash;
      action = script.action;
      // Nothing more is scheduled, so the splash stays up until a press or a detach.
      if (action == SplashViewerAction::Wait) return;
      // With a download click done stays false, so a later PressSkip or PressClose still ends the
      // splash and is reported. A click of another type ends it here.
      bool downloadClick = action == SplashViewerAction::Click && ad->InteractionType() == SplashAd::kInteractionTypeDownload;
      // A download click leaves the splash up while the app downloads.
      if (downloadClick ? !CurrentSplashLocked(group) : !EndSplashLocked(group)) return;
    }
    int type = ad->InteractionType();
    switch (action) {
      case SplashViewerAction::TimeOver: return PostSplash(ad, [](SplashInteractionListener& l) { l.OnAdTimeOver(); });
      case SplashViewerAction::Skip: return PostSplash(ad, [](SplashInteractionListener& l) { l.OnAdSkip(); });
      case SplashViewerAction::Click:
        PostSplash(ad, [type](SplashInteractionListener& l) { l.OnAdClicked(type); });
        if (type == SplashAd::kInteractionTypeDownload && script.download) PostDownload([ad] { return ad->Download(); });
        return;
      case SplashViewerAction::Wait: return;
    }
  }
  bool CurrentSplashLocked(uint64_t group) const { return splash && splash->group == group && !splash->done; }

  // --- The viewer's controls (main thread) ---

  void PressSkip() {
    // Declared before the lock, so the cancelled steps are destroyed after it is released.
    // PressClose does the same.
    std::vector<Task> dropped;
    std::lock_guard lock(mutex);
    if (video && !video->ended) {
      uint64_t group = video->group;
      dropped = CancelLocked(group);
      // The press only queues the step, as the listener's events belong on the worker. It joins
      // the same group, so a PressClose before it runs replaces the skip with a close.
      ScheduleLocked(0, group, [this, group] { End(group, VideoEvent::Skip); });
    } else if (!video && splash && EndSplashLocked(splash->group)) {
      dropped = CancelLocked(splash->group);
      auto ad = splash->ad;
      // The splash is already marked as ended, and the event has group 0, so detaching the splash
      // right after the press does not cancel it.
      ScheduleLocked(0, 0, [this, ad] { PostSplash(ad, [](SplashInteractionListener& l) { l.OnAdSkip(); }); });
    }
  }

  void PressClose() {
    std::vector<Task> dropped;
    std::lock_guard lock(mutex);
    if (video) {
      uint64_t group = video->group;
      // This also drops a close that End has already queued, so the one below is the single close
      // left.
      dropped = CancelLocked(group);
      // Works before the video has ended as well; the listener then gets OnAdClose without a
      // completion.
      ScheduleLocked(0, group, [this, group] { Close(group); });
    } else if (splash && EndSplashLocked(splash->group)) {
      dropped = CancelLocked(splash->group);
      auto ad = splash->ad;
      ScheduleLocked(0, 0, [this, ad] { PostSplash(ad, [](SplashInteractionListener& l) { l.OnAdClose(); }); });
    }
  }

  AdOverlay Overlay() const {
    std::lock_guard lock(mutex);
    AdOverlay o;
    // A video is reported ahead of a splash, the same order in which the presses pick their
    // target. With neither up, the result is a default AdOverlay.
    if (video) {
      o.kind = video->ad->Kind();
      o.again = video->again;
      o.ended = video->ended;
      o.codeId = video->ad->CodeId();
    } else if (splash) {
      o.kind = AdOverlay::Kind::Splash;
      o.ended = splash->done;
      o.codeId = splash->ad->CodeId();
    }
    return o;
  }
};

// Defined here because it needs the complete Core, which in turn uses SimVideo.
void SimVideo::ShowVideo() {
  if (auto core = m_core.lock()) core->ShowVideo(Self());
}

// --- Loader -------------------------------------------------------------------------------

namespace {

// Each call passes its ad type and the matching listener calls to the core. A loader that outlives
// the network ignores loads, and their listeners hear nothing.
class SimLoader final : public AdLoader {
 public:
  explicit SimLoader(std::weak_ptr<SimulatedAds::Core> core) : m_core(std::move(core)) {}

  void LoadSplashAd(const AdSlot& slot, std::shared_ptr<SplashLoadListener> listener, int timeoutMs) override {
    if (auto c = m_core.lock()) c->LoadSplash(slot, std::move(listener), timeoutMs);
  }
  void LoadRewardVideoAd(const AdSlot& slot, std::shared_ptr<RewardLoadListener> listener) override {
    if (auto c = m_core.lock())
      c->LoadVideo<SimRewardAd>(
          AdLoadRecord::Kind::RewardVideo, slot, std::move(listener),
          [](RewardLoadListener& l, std::shared_ptr<SimRewardAd> ad) { l.OnRewardVideoAdLoad(std::move(ad)); },
          [](RewardLoadListener& l) { l.OnRewardVideoCached(); },
          [](RewardLoadListener& l, std::shared_ptr<SimRewardAd> ad) { l.OnRewardVideoCached(std::move(ad)); });
  }
  void LoadFullScreenVideoAd(const AdSlot& slot, std::shared_ptr<FullScreenLoadListener> listener) override {
    if (auto c = m_core.lock())
      c->LoadVideo<SimFullScreenAd>(
          AdLoadRecord::Kind::FullScreenVideo, slot, std::move(listener),
          [](FullScreenLoadListener& l, std::shared_ptr<SimFullScreenAd> ad) { l.OnFullScreenVideoAdLoad(std::move(ad)); },
          [](FullScreenLoadListener& l) { l.OnFullScreenVideoCached(); },
          [](FullScreenLoadListener& l, std::shared_ptr<SimFullScreenAd> ad) {
            l.OnFullScreenVideoCached(std::move(ad));
          });
  }

 private:
  std::weak_ptr<SimulatedAds::Core> m_core;
};

}  // namespace

// --- SimulatedAds -----------------------------------------------------------------------

SimulatedAds::SimulatedAds(Runtime& runtime) : SimulatedAds(runtime, AdNetworkSettings::Load(runtime.GetAssets())) {}

SimulatedAds::SimulatedAds(Runtime& runtime, AdNetworkSettings settings)
    : m_core(std::make_shared<Core>(runtime, std::move(settings))) {
  // Started once the core is held by a shared pointer, because weak_from_this would give an empty
  // reference inside Core's own constructor. The thread takes a plain pointer; the destructor
  // joins it before m_core is released.
  m_core->worker = std::thread([core = m_core.get()] { core->Run(); });
  m_core->workerId = m_core->worker.get_id();
  Register();
}

SimulatedAds::~SimulatedAds() {
  // No longer reachable through AdSdk before the worker stops.
  Unregister();
  // After this no listener is called on the worker any more. Events still queued in the runtime
  // find the core gone once m_core is released, and are dropped.
  m_core->Shutdown();
}

// Null when there is no current network or when it is of another kind.
SimulatedAds* SimulatedAds::Current() { return dynamic_cast<SimulatedAds*>(AdNetwork::Current()); }

void SimulatedAds::Init(const AdSdkConfig& config, std::function<void(bool, std::string)> callback) {
  m_core->Init(config, std::move(callback));
}

std::shared_ptr<AdLoader> SimulatedAds::CreateLoader() {
  {
    std::lock_guard lock(m_core->mutex);
    ++m_core->loaders;
  }
  // The loader turns this into a weak reference, so loaders kept by the game do not keep the core
  // alive.
  return std::make_shared<SimLoader>(m_core);
}

void SimulatedAds::RequestPermissionIfNecessary() {
  std::lock_guard lock(m_core->mutex);
  ++m_core->permissions;
}

void SimulatedAds::SetSettings(AdNetworkSettings settings) {
  std::lock_guard lock(m_core->mutex);
  // Read before settings is moved from below. Reseeding restarts the random draws even when the
  // seed is unchanged.
  m_core->rng.seed(settings.seed);
  m_core->settings = std::move(settings);
}

AdNetworkSettings SimulatedAds::Settings() const {
  std::lock_guard lock(m_core->mutex);
  return m_core->settings;
}

void SimulatedAds::UseManualClock() {
  std::lock_guard lock(m_core->mutex);
  if (m_core->manual) return;
  // Read before manual is set, because NowLocked would otherwise return manualNow itself. Time
  // carries on from the current value, so tasks already queued keep their remaining delay.
  m_core->manualNow = m_core->NowLocked();
  m_core->manual = true;
  m_core->wake.notify_all();
}

void SimulatedAds::AdvanceClock(int ms) {
  std::lock_guard lock(m_core->mutex);
  // Under the real clock ms has no effect, and a negative step counts as 0, so time never runs
  // backwards.
  if (m_core->manual) m_core->manualNow += std::max(ms, 0);
  // The runtime moves the clock every frame: wake the worker only when something came due.
  if (!m_core->manual || m_core->HasDueLocked()) m_core->wake.notify_all();
}

void SimulatedAds::WaitIdle() {
  std::unique_lock lock(m_core->mutex);
  // Tasks due later do not hold this up. It must not be called from a task on the worker, where
  // running stays true until that task returns and the wait would not end.
  m_core->idle.wait(lock, [this] { return m_core->closed || (!m_core->running && !m_core->HasDueLocked()); });
}

std::thread::id SimulatedAds::WorkerThreadId() const { return m_core->workerId; }
AdOverlay SimulatedAds::Overlay() const { return m_core->Overlay(); }
void SimulatedAds::PressSkip() { m_core->PressSkip(); }
void SimulatedAds::PressClose() { m_core->PressClose(); }

std::vector<AdSdkConfig> SimulatedAds::Inits() const {
  std::lock_guard lock(m_core->mutex);
  return m_core->inits;
}
std::vector<AdLoadRecord> SimulatedAds::Loads() const {
  std::lock_guard lock(m_core->mutex);
  return m_core->loads;
}
int SimulatedAds::LoadersCreated() const {
  std::lock_guard lock(m_core->mutex);
  return m_core->loaders;
}
int SimulatedAds::PermissionRequests() const {
  std::lock_guard lock(m_core->mutex);
  return m_core->permissions;
}

// Brings the network's clock up to the runtime's time, then lets the worker catch up. For 0.7f,
// about 0.69999999, rounding gives 700 where cutting off would give 699.
void AdNetworkClock::Step() {
  // Rounded, so that a wait the game sees as reached (0.7f s) is reached here too.
  int64_t ms = std::llround(m_runtime.Now() * 1000.0);
  if (ms > m_clockMs) {
    // Passes on the difference between rounded totals, so rounding errors do not add up. Frames at
    // 16.667, 33.333 and 50 ms give steps of 17, 16 and 17, which sum to 50.
    m_ads.AdvanceClock(static_cast<int>(ms - m_clockMs));
    m_clockMs = ms;
  }
  // Runs even when the time has not moved, since tasks without a delay may be waiting. It blocks
  // the calling thread until the worker is done, so a video listener must not itself wait for that
  // thread.
  m_ads.WaitIdle();
}

}  // namespace rt
