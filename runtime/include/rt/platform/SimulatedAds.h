#pragma once
// The desktop's ad network: it serves the SDK of rt/platform/AdSdk.h, loads and plays on its own
// worker thread, and shows its "video" as an overlay with skip and close controls. Game
// code never includes this; the app, the window and tests do.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "rt/core/FrameSystem.h"
#include "rt/platform/AdSdk.h"

namespace rt {

class Assets;
class Runtime;

// --- The simulated network ----------------------------------------------------------------

/// What a scripted load answers.
enum class AdOutcome { Fill, Error, NeverAnswer };

/// What the viewer does with a video once it shows.
enum class AdViewerAction {
  Watch,     ///< watches to the end, then closes
  Skip,      ///< skips, then closes
  Close,     ///< closes before the end
  Error,     ///< playback fails, then the video closes
  Wait,      ///< the video plays to its end; skip and close wait for PressSkip/PressClose
};

/// What the viewer does with a splash ad once it shows.
enum class SplashViewerAction {
  TimeOver,  ///< lets its time run out
  Skip,      ///< skips it
  Click,     ///< taps it
  Wait,      ///< nothing; PressSkip/PressClose act
};

/// The simulated network's script. Read from the text resource "settings/ads" when the
/// runtime has it; tests set it directly. Times are milliseconds of the network's clock.
struct AdNetworkSettings {
  /// The start-up answer.
  struct Init {
    bool succeeds = true;          ///< the start-up result
    std::string message = "ok";    ///< the start-up message
    int latencyMs = 0;             ///< start-up takes this long
    bool operator==(const Init&) const = default;
  } init;
  /// How video loads answer.
  struct Load {
    double fillRate = 1.0;         ///< chance that a video load fills, when no outcome is queued
    std::deque<AdOutcome> outcomes;  ///< answers for the next video loads, used up in order
    bool neverAnswers = false;     ///< no load (splash included) ever answers
    int latencyMs = 0;             ///< a load answers after this long
    int errorCode = 20001;         ///< code of a failed load
    std::string errorMessage = "no ad to fill";  ///< message of a failed load
    bool cached = true;            ///< a filled video also reports its material cached
    bool operator==(const Load&) const = default;
  } load;
  /// The viewer of a video showing, and its reward.
  struct Video {
    AdViewerAction action = AdViewerAction::Watch;       ///< the viewer, first video
    AdViewerAction againAction = AdViewerAction::Watch;  ///< the viewer, "again" video
    int durationMs = 0;            ///< the video's length (when the scripted viewer acts)
    bool barClick = false;         ///< the viewer taps the download bar when it shows
    bool again = false;            ///< a watched rewarded video offers a second one
    bool rewardVerifies = true;    ///< the verdict of reward verification
    int rewardAmount = 1;          ///< the verified amount
    std::string rewardName = "reward";  ///< the verified reward's name
    bool download = false;         ///< a bar click downloads and installs the advertised app
    bool operator==(const Video&) const = default;
  } video;
  /// The splash load and its viewer.
  struct Splash {
    AdOutcome outcome = AdOutcome::Fill;  ///< what a splash load answers
    int latencyMs = 0;             ///< it answers after this long (dropped after the time-out)
    SplashViewerAction action = SplashViewerAction::TimeOver;  ///< the viewer
    int durationMs = 0;            ///< time on screen before the viewer's action
    int interactionType = 2;       ///< the loaded ad's interaction type (4: app download)
    bool download = false;         ///< a click on a download ad downloads and installs the app
    bool operator==(const Splash&) const = default;
  } splash;
  /// What a loaded video's MediaExtraInfo answers.
  std::map<std::string, std::string> mediaExtra{{"expireTimestamp", "4102444800000"},
                                                {"materialMetaIsFromPreload", "false"}};
  uint64_t seed = 1;               ///< seeds the fill-rate draws
  bool operator==(const AdNetworkSettings&) const = default;

  /// The settings in a JSON text; members left out keep their defaults. A faulty member is
  /// logged and keeps its default.
  static AdNetworkSettings FromJson(std::string_view text);
  /// "settings/ads" from the assets, or the defaults when it is missing.
  static AdNetworkSettings Load(Assets& assets);

  /// The named modes that ApplyMode knows, in this order: "fill", "load-error", "skip",
  /// "playback-error", "slow", "never" (what `--ads MODE` offers).
  static const std::vector<std::string>& Modes();
  /// Lays the mode `mode` over `settings`, which keep whatever the mode does not speak of.
  /// False, with `settings` untouched, for a name that is not one of Modes().
  static bool ApplyMode(std::string_view mode, AdNetworkSettings& settings);
};

/// What the simulated network has on screen, for the window to draw and tests to check.
struct AdOverlay {
  /// What kind of ad the overlay holds.
  enum class Kind { None, RewardVideo, FullScreenVideo, Splash };
  Kind kind = Kind::None;  ///< what is showing
  bool again = false;      ///< the second ("again") video of a rewarded showing
  bool ended = false;      ///< the video is over (skipped or played out); only close is left
  std::string codeId;      ///< the slot the ad was loaded for
};

/// One load the network was asked for (tests check slots and order).
struct AdLoadRecord {
  /// Which of the three loads.
  enum class Kind { Splash, RewardVideo, FullScreenVideo };
  Kind kind = Kind::Splash;  ///< which load
  AdSlot slot;               ///< its slot
  int timeoutMs = 0;         ///< the splash time-out; 0 for videos
};

/// The desktop ad network. It loads and plays on its own worker thread, reports events as
/// a real network does, and shows its "video" as an overlay with skip and close controls.
/// It registers itself when made, so it is current until a network made later is (and again
/// once that one goes). It posts to the runtime it was made with, so it must go before that
/// runtime; its destructor stops and joins the worker, and nothing is delivered after it.
/// Ads that outlive it go quiet.
class SimulatedAds final : public AdNetwork {
 public:
  /// A network scripted by the runtime's "settings/ads" (defaults when missing).
  explicit SimulatedAds(Runtime& runtime);
  /// A network with the given script.
  SimulatedAds(Runtime& runtime, AdNetworkSettings settings);
  ~SimulatedAds() override;

  /// The current network when it is a simulated one, else null.
  static SimulatedAds* Current();

  /// Answers as `init` says, after its latency, on the worker; the config is kept (Inits()).
  void Init(const AdSdkConfig& config, std::function<void(bool success, std::string message)> callback) override;
  /// A loader whose loads follow the script; counted (LoadersCreated()).
  std::shared_ptr<AdLoader> CreateLoader() override;
  /// Nothing to ask for on the desktop; counted (PermissionRequests()).
  void RequestPermissionIfNecessary() override;

  /// Replaces the script; later loads and showings follow it.
  void SetSettings(AdNetworkSettings settings);
  /// The script as it stands (queued outcomes used so far are gone).
  AdNetworkSettings Settings() const;

  /// Stops the wall clock: time moves only with AdvanceClock (tests).
  void UseManualClock();
  /// Moves the manual clock on.
  void AdvanceClock(int ms);
  /// Blocks until the worker has done everything due by now.
  void WaitIdle();
  /// The worker thread's id.
  std::thread::id WorkerThreadId() const;

  /// What is on screen.
  AdOverlay Overlay() const;
  /// The viewer presses skip (a video still playing, or a splash).
  void PressSkip();
  /// The viewer presses close (a video, early or at its end, or a splash).
  void PressClose();

  /// The config of every Init so far.
  std::vector<AdSdkConfig> Inits() const;
  /// Every load asked for so far, in order.
  std::vector<AdLoadRecord> Loads() const;
  /// Loaders created so far.
  int LoadersCreated() const;
  /// Permission requests so far.
  int PermissionRequests() const;

  /// The network's state and worker (defined with the implementation).
  struct Core;

 private:
  std::shared_ptr<Core> m_core;
};

/// The network on game time: at the posted-actions step of each frame it moves the network's
/// manual clock to the frame's time and waits for it, so what it reports arrives at a
/// repeatable frame.
class AdNetworkClock final : public FrameSystem {
 public:
  AdNetworkClock(Runtime& runtime, SimulatedAds& ads) : m_runtime(runtime), m_ads(ads) {}
  void Step() override;

 private:
  Runtime& m_runtime;
  SimulatedAds& m_ads;
  int64_t m_clockMs = 0;
};

}  // namespace rt
