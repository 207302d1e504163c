#pragma once
// The game's one advertising component: starts the ad SDK, shows the splash from the second
// launch on, loads and shows rewarded and full-screen videos, and owns the result handler
// through which a screen learns what became of its video. It never decides about rewards:
// the listeners it installs on each load store the ad back here and send (kind, message)
// pairs to the installed handler.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/SingletonComponent.h"
#include "rt/AdSdk.h"
#include "rt/Host.h"
#include "rt/Ui.h"

namespace game {

class CSJSDKManager : public SingletonComponent<CSJSDKManager> {
  RT_COMPONENT(CSJSDKManager)

 public:
  /// A screen's result handler: the kind of event ("RewardLoad", "RewardAds") and its outcome.
  using callback = std::function<void(std::string ctype, std::string message)>;

  /// The splash load's time-out in milliseconds.
  static constexpr int SPLASH_TIME_OUT = 3000;

  CSJSDKManager();
  /// The configured fields below.
  static void Describe(rt::TypeBuilder<CSJSDKManager>& b);

  /// Starts the SDK; its answer leads to the splash.
  void Start() override;

  /// Requests a splash from the second launch on, and counts the launch ("logintime").
  void ShowSplashAd();
  /// Requests a splash ad.
  void LoadSplashAd();
  /// Requests a rewarded video; the installed handler hears ("RewardLoad", ...).
  void LoadExpressRewardAd();
  /// Shows the loaded rewarded video.
  void ShowExpressRewardAd();
  /// Requests a full-screen video.
  void LoadExpressFullScreenVideoAd();
  /// Shows the loaded full-screen video.
  void ShowExpressFullScreenVideoAd();

  /// The host activity, fetched once.
  rt::HostObject GetActivity();
  /// The splash-ad bridge object, fetched once.
  rt::HostObject GetSplashAdManager();
  /// The native-ad bridge object, fetched once.
  rt::HostObject GetNativeAdManager();
  /// Drops the current rewarded, full-screen and splash ads.
  void DisposeAds();

  /// A debug line: on the label, if any, and in the log.
  static void ShowDebug(const std::string& message);
  /// A failure: on the label only.
  static void ShowDebugError(const std::string& message);

  // Configured on the component.
  bool debug = true;
  rt::Ref<rt::TextLabel> debugText;
  std::string appId;
  std::string appName;
  std::string splashId_Android;
  std::string splashId_IOS;
  std::string rewardId_Android;
  std::string rewardId_IOS;
  std::string fullScreenId_Android;
  std::string fullScreenId_IOS;
  int screenOrient = 0;
  bool splashClickByDownloadBar = false;
  bool showDownloadConfirmDialog = false;

  /// The installed result handler, at most one; set and cleared by the requesting screen.
  callback AdsCallBackHandle;
};

}  // namespace game
