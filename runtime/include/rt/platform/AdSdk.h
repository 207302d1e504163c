#pragma once
// The advertising SDK as the game sees it: start-up, the ad loader, slots, the three kinds
// of ad with their listeners. Loads answer only through their listeners. Load, splash and
// download events reach the listeners on the main thread (posted, so at the posted-actions
// step of a frame); the interaction events of a rewarded or full-screen video come from the
// SDK's own thread. What serves it is an AdNetwork (the simulated network on the desktop).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rt/platform/Host.h"

namespace rt {

// --- Start-up and slots -----------------------------------------------------------------

/// The record the SDK is started with.
class AdSdkConfig {
 public:
  /// Whether the SDK may read the Wi-Fi state (default true).
  AdSdkConfig& SetCanUseWifiState(bool can) { m_canUseWifiState = can; return *this; }
  /// The MAC address text the SDK reports.
  AdSdkConfig& SetMacAddress(std::string mac) { m_macAddress = std::move(mac); return *this; }
  /// The application's name.
  AdSdkConfig& SetAppName(std::string name) { m_appName = std::move(name); return *this; }
  /// The application id given by the ad network.
  AdSdkConfig& SetAppId(std::string id) { m_appId = std::move(id); return *this; }

  /// May the SDK read the Wi-Fi state.
  bool CanUseWifiState() const { return m_canUseWifiState; }
  /// The MAC address text.
  const std::string& MacAddress() const { return m_macAddress; }
  /// The application's name.
  const std::string& AppName() const { return m_appName; }
  /// The application id.
  const std::string& AppId() const { return m_appId; }

 private:
  bool m_canUseWifiState = true;
  std::string m_macAddress, m_appName, m_appId;
};

/// What one load asks for. A parameter the builder did not set keeps the SDK's default.
struct AdSlot {
  std::string codeId;           ///< slot id; "" when not set
  int imageWidth = 640;         ///< accepted image width in pixels
  int imageHeight = 320;        ///< accepted image height in pixels
  int splashButtonType = 1;     ///< 1 whole screen, 2 download bar
  int downloadType = 1;         ///< 0 no confirmation pop-up, 1 confirmation pop-up
  bool supportDeepLink = false; ///< deep links accepted
  std::string userId;           ///< the user's id for reward verification
  std::string mediaExtra;       ///< text handed back on reward verification
  int orientation = 0;          ///< 0 vertical, 1 horizontal
  std::vector<std::string> setters;  ///< the setters called, in order ("SetCodeId", ...)
};

/// Builds an AdSlot; each setter returns the builder.
class AdSlotBuilder {
 public:
  /// The slot id.
  AdSlotBuilder& SetCodeId(std::string id);
  /// The accepted image size in pixels.
  AdSlotBuilder& SetImageAcceptedSize(int width, int height);
  /// 1 whole screen, 2 download bar (splash).
  AdSlotBuilder& SetSplashButtonType(int type);
  /// 0 no confirmation pop-up, 1 confirmation pop-up.
  AdSlotBuilder& SetDownloadType(int type);
  /// Deep links accepted.
  AdSlotBuilder& SetSupportDeepLink(bool support);
  /// The user's id.
  AdSlotBuilder& SetUserId(std::string id);
  /// Text handed back on reward verification.
  AdSlotBuilder& SetMediaExtra(std::string extra);
  /// 0 vertical, 1 horizontal.
  AdSlotBuilder& SetOrientation(int orientation);
  /// The slot as set so far.
  AdSlot Build() const { return m_slot; }

 private:
  AdSlot m_slot;
};

// --- Listeners (the game implements them) -------------------------------------------------

class SplashAd;
class RewardVideoAd;
class FullScreenVideoAd;

/// Progress of the download of an advertised app. Main thread.
class DownloadListener {
 public:
  virtual ~DownloadListener() = default;
  /// Nothing is being downloaded.
  virtual void OnIdle() = 0;
  /// Downloading: bytes so far of the total.
  virtual void OnDownloadActive(int64_t totalBytes, int64_t currBytes, std::string fileName, std::string appName) = 0;
  /// The download is paused.
  virtual void OnDownloadPaused(int64_t totalBytes, int64_t currBytes, std::string fileName, std::string appName) = 0;
  /// The download failed.
  virtual void OnDownloadFailed(int64_t totalBytes, int64_t currBytes, std::string fileName, std::string appName) = 0;
  /// The download is complete.
  virtual void OnDownloadFinished(int64_t totalBytes, std::string fileName, std::string appName) = 0;
  /// The app is installed.
  virtual void OnInstalled(std::string fileName, std::string appName) = 0;
};

/// The answer to a splash load. Main thread.
class SplashLoadListener {
 public:
  virtual ~SplashLoadListener() = default;
  /// The splash ad has loaded.
  virtual void OnSplashAdLoad(std::shared_ptr<SplashAd> ad) = 0;
  /// The load failed.
  virtual void OnError(int code, std::string message) = 0;
  /// No answer came within the load's time-out.
  virtual void OnTimeout() = 0;
};

/// What happens to a splash ad on screen. Main thread.
class SplashInteractionListener {
 public:
  virtual ~SplashInteractionListener() = default;
  /// The viewer tapped the ad; `type` is its interaction type (4: app download).
  virtual void OnAdClicked(int type) = 0;
  /// The splash view is on screen.
  virtual void OnAdShow(int type) = 0;
  /// The viewer skipped it.
  virtual void OnAdSkip() = 0;
  /// Its time on screen is over.
  virtual void OnAdTimeOver() = 0;
  /// The viewer closed it.
  virtual void OnAdClose() = 0;
};

/// The answer to a rewarded-video load. Main thread.
class RewardLoadListener {
 public:
  virtual ~RewardLoadListener() = default;
  /// The video has loaded and can be shown.
  virtual void OnRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> ad) = 0;
  /// An express variant has loaded (the simulated network never sends it).
  virtual void OnExpressRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> ad) = 0;
  /// The load failed.
  virtual void OnError(int code, std::string message) = 0;
  /// The video's material is on the device.
  virtual void OnRewardVideoCached() = 0;
  /// The same, naming the ad.
  virtual void OnRewardVideoCached(std::shared_ptr<RewardVideoAd> ad) = 0;
};

/// One showing of a rewarded video. The SDK's own thread, in the order it reports them.
class RewardInteractionListener {
 public:
  virtual ~RewardInteractionListener() = default;
  /// The video is on screen.
  virtual void OnAdShow() = 0;
  /// The viewer tapped the download bar.
  virtual void OnAdVideoBarClick() = 0;
  /// The viewer closed the video.
  virtual void OnAdClose() = 0;
  /// The video played to the end.
  virtual void OnVideoComplete() = 0;
  /// The viewer skipped the video.
  virtual void OnVideoSkip() = 0;
  /// Playback failed.
  virtual void OnVideoError() = 0;
  /// The network's verdict on the reward.
  virtual void OnRewardVerify(bool rewardVerify, int rewardAmount, std::string rewardName) = 0;
};

/// The answer to a full-screen-video load. Main thread.
class FullScreenLoadListener {
 public:
  virtual ~FullScreenLoadListener() = default;
  /// The video has loaded and can be shown.
  virtual void OnFullScreenVideoAdLoad(std::shared_ptr<FullScreenVideoAd> ad) = 0;
  /// An express variant has loaded (the simulated network never sends it).
  virtual void OnExpressFullScreenVideoAdLoad(std::shared_ptr<FullScreenVideoAd> ad) = 0;
  /// The load failed.
  virtual void OnError(int code, std::string message) = 0;
  /// The video's material is on the device.
  virtual void OnFullScreenVideoCached() = 0;
  /// The same, naming the ad.
  virtual void OnFullScreenVideoCached(std::shared_ptr<FullScreenVideoAd> ad) = 0;
};

/// One showing of a full-screen video. The SDK's own thread.
class FullScreenInteractionListener {
 public:
  virtual ~FullScreenInteractionListener() = default;
  /// The video is on screen.
  virtual void OnAdShow() = 0;
  /// The viewer tapped the download bar.
  virtual void OnAdVideoBarClick() = 0;
  /// The viewer closed the video.
  virtual void OnAdClose() = 0;
  /// The video played to the end.
  virtual void OnVideoComplete() = 0;
  /// The viewer skipped the video.
  virtual void OnSkippedVideo() = 0;
  /// Playback failed.
  virtual void OnVideoError() = 0;
};

// --- Ad objects (held by shared reference; dropping the last one releases it) -------------

/// A loaded rewarded video. Listeners set on it are kept by the SDK.
class RewardVideoAd {
 public:
  virtual ~RewardVideoAd() = default;
  /// Receives the events of its showings.
  virtual void SetInteractionListener(std::shared_ptr<RewardInteractionListener> l) = 0;
  /// Receives the events of a second ("again") video offered within a showing.
  virtual void SetAgainInteractionListener(std::shared_ptr<RewardInteractionListener> l) = 0;
  /// Receives the progress of an advertised app's download.
  virtual void SetDownloadListener(std::shared_ptr<DownloadListener> l) = 0;
  /// Plays the video; events follow. The ad stays usable.
  virtual void Show() = 0;
  /// Facts about the loaded material ("expireTimestamp", "materialMetaIsFromPreload").
  virtual std::map<std::string, std::string> MediaExtraInfo() const = 0;
};

/// A loaded full-screen video.
class FullScreenVideoAd {
 public:
  virtual ~FullScreenVideoAd() = default;
  /// Receives the events of its showings.
  virtual void SetInteractionListener(std::shared_ptr<FullScreenInteractionListener> l) = 0;
  /// Receives the progress of an advertised app's download.
  virtual void SetDownloadListener(std::shared_ptr<DownloadListener> l) = 0;
  /// Plays the video; events follow. The ad stays usable.
  virtual void Show() = 0;
  /// Facts about the loaded material, as for the rewarded video.
  virtual std::map<std::string, std::string> MediaExtraInfo() const = 0;
};

/// A loaded splash ad. It shows once the host puts its view up (the splash bridge).
class SplashAd {
 public:
  /// The interaction type of an app-download ad.
  static constexpr int kInteractionTypeDownload = 4;
  virtual ~SplashAd() = default;
  /// Receives what happens to it on screen.
  virtual void SetInteractionListener(std::shared_ptr<SplashInteractionListener> l) = 0;
  /// Receives the progress of an advertised app's download.
  virtual void SetDownloadListener(std::shared_ptr<DownloadListener> l) = 0;
  /// Its interaction type (4: app download).
  virtual int InteractionType() const = 0;
  /// The host-side object behind the ad (what the splash bridge shows).
  virtual rt::HostObject HostObject() const = 0;
};

/// Loads ads; results come only through the listeners.
class AdLoader {
 public:
  virtual ~AdLoader() = default;
  /// Loads a splash ad; loaded, error, or time-out after `timeoutMs`.
  virtual void LoadSplashAd(const AdSlot& slot, std::shared_ptr<SplashLoadListener> listener, int timeoutMs) = 0;
  /// Loads a rewarded video; no time-out, and it may never answer.
  virtual void LoadRewardVideoAd(const AdSlot& slot, std::shared_ptr<RewardLoadListener> listener) = 0;
  /// Loads a full-screen video; as above.
  virtual void LoadFullScreenVideoAd(const AdSlot& slot, std::shared_ptr<FullScreenLoadListener> listener) = 0;
};

// --- The network behind the SDK ----------------------------------------------------------

/// What serves the SDK's entry points: the simulated network on the desktop, the vendor's
/// SDK on a phone. While registered it is the current network (the last one registered that
/// is still registered); AdSdk reaches it. Networks are made, registered and let go on the
/// main thread.
class AdNetwork {
 public:
  /// Stops being current, in case the network did not say so itself.
  virtual ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  /// Starts the network; returns at once. The callback comes exactly once, from the
  /// network's own thread.
  virtual void Init(const AdSdkConfig& config, std::function<void(bool success, std::string message)> callback) = 0;
  /// A new loader served by this network.
  virtual std::shared_ptr<AdLoader> CreateLoader() = 0;
  /// Asks for the permissions the network lacks; harmless to repeat.
  virtual void RequestPermissionIfNecessary() = 0;

  /// The current network, or null.
  static AdNetwork* Current();

 protected:
  AdNetwork() = default;
  /// Makes this the current network; call it once the network is whole.
  void Register();
  /// This network is no longer current (the one registered before it, if alive, is again).
  /// Call it first thing in the destructor, before the network comes apart. Repeating it
  /// does nothing.
  void Unregister();
};

/// The SDK's entry points; they reach the current ad network.
class AdSdk {
 public:
  /// Starts the SDK; returns at once. The callback comes exactly once, from the SDK's thread.
  /// With no network it comes at once, on the calling thread, as a failure.
  static void Init(const AdSdkConfig& config, std::function<void(bool success, std::string message)> callback);
  /// A new loader. With no network its loads never answer.
  static std::shared_ptr<AdLoader> CreateLoader();
  /// Asks for the permissions the SDK lacks; harmless to repeat.
  static void RequestPermissionIfNecessary();
};

}  // namespace rt
