#pragma once
// The game's one advertising component: starts the ad SDK, shows the splash from the second
// launch on, loads and shows rewarded and full-screen videos, and owns the result handler
// through which a screen learns what became of its video. It never decides about rewards:
// the listeners it installs on each load store the ad back here and send (kind, message)
// pairs to the installed handler.
//
// Threads: every listener acts on the main thread. The SDK's start-up answer and the
// interaction events of a playing video come from the SDK's own thread; they are posted to
// the runtime the listener was made on and act there, in the order they were reported.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/SingletonComponent.h"
#include "rt/core/Routine.h"
#include "rt/platform/AdSdk.h"
#include "rt/platform/Host.h"
#include "rt/ui/Ui.h"

namespace rt {
class Runtime;
}

namespace game {

class CSJSDKManager : public SingletonComponent<CSJSDKManager> {
  RT_COMPONENT(CSJSDKManager)

 public:
  /// A screen's result handler: the kind of event ("RewardLoad", "RewardAds") and its outcome.
  using callback = std::function<void(std::string ctype, std::string message)>;

  /// The splash load's time-out in milliseconds.
  static constexpr int SPLASH_TIME_OUT = 3000;

  CSJSDKManager();
  /// The configured fields below, and the operations scene controls may call.
  static void Describe(rt::TypeBuilder<CSJSDKManager>& b);

  /// Starts the SDK; its answer leads to the splash.
  void Start() override;

  /// Requests a splash from the second launch on, and counts the launch ("logintime").
  void ShowSplashAd();
  /// Requests a splash ad.
  void LoadSplashAd();
  /// Requests a rewarded video; the installed handler hears ("RewardLoad", ...). A request
  /// with no answer within `rewardLoadTimeout` is given up as a failed load.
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
  /// The native-ad bridge object, fetched once (with the activity, if not yet held).
  rt::HostObject GetNativeAdManager();
  /// Drops the current rewarded, full-screen and splash ads.
  void DisposeAds();

  /// A debug line: on the label, if any, and in the log. Nothing with `debug` off.
  static void ShowDebug(const std::string& message);
  /// A failure: on the label only. Nothing with `debug` off.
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
  /// Seconds of game time a rewarded load may take before the handler hears
  /// ("RewardLoad", "Error"); 0 or less waits for ever.
  float rewardLoadTimeout = 10;

  /// The installed result handler, at most one; set and cleared by the requesting screen.
  callback AdsCallBackHandle;

  // --- Listeners: one fresh instance per load or loaded ad; the SDK keeps them -----------

  /// Progress of an advertised app's download: debug lines only.
  class AppDownloadListener : public rt::DownloadListener {
   public:
    void OnIdle() override;
    void OnDownloadActive(int64_t totalBytes, int64_t currBytes, std::string fileName, std::string appName) override;
    void OnDownloadPaused(int64_t totalBytes, int64_t currBytes, std::string fileName, std::string appName) override;
    void OnDownloadFailed(int64_t totalBytes, int64_t currBytes, std::string fileName, std::string appName) override;
    void OnDownloadFinished(int64_t totalBytes, std::string fileName, std::string appName) override;
    void OnInstalled(std::string fileName, std::string appName) override;
  };

  /// The splash load: stores the ad and puts its view up through the splash bridge.
  class SplashAdListener : public rt::SplashLoadListener {
   public:
    /// Takes the splash view down on every ending but a click on a download ad.
    class SplashAdInteractionListener : public rt::SplashInteractionListener {
     public:
      SplashAdInteractionListener() = default;
      SplashAdInteractionListener(rt::HostObject activity, rt::HostObject splashAdManager);
      void OnAdClicked(int type) override;
      void OnAdShow(int type) override;
      void OnAdSkip() override;
      void OnAdTimeOver() override;
      void OnAdClose() override;

      rt::HostObject activity;
      rt::HostObject splashAdManager;

     private:
      void DestorySplash();
    };

    SplashAdListener() = default;
    SplashAdListener(rt::HostObject activity, rt::HostObject splashAdManager);
    void OnSplashAdLoad(std::shared_ptr<rt::SplashAd> ad) override;
    void OnError(int code, std::string message) override;
    void OnTimeout() override;

    rt::HostObject activity;
    rt::HostObject splashAdManager;

   private:
    static constexpr int INTERACTION_TYPE_DOWNLOAD = 4;
  };

  /// The rewarded load: stores the video, then sends ("RewardLoad", "Loaded"); or sends
  /// ("RewardLoad", "Error"). Silent once its request was given up (time-out).
  class RewardVideoAdListener : public rt::RewardLoadListener {
   public:
    /// `nRequest` numbers the LoadExpressRewardAd call it answers.
    explicit RewardVideoAdListener(int nRequest = 0) : m_nRequest(nRequest) {}
    void OnRewardVideoAdLoad(std::shared_ptr<rt::RewardVideoAd> ad) override;
    void OnExpressRewardVideoAdLoad(std::shared_ptr<rt::RewardVideoAd> ad) override;
    void OnError(int code, std::string message) override;
    void OnRewardVideoCached() override;
    void OnRewardVideoCached(std::shared_ptr<rt::RewardVideoAd> ad) override;

   private:
    // False (with a debug line) for the answer of a request already given up.
    bool Answers() const;
    int m_nRequest;
  };

  /// One showing of the first rewarded video. Events come from the SDK's thread.
  class RewardAdInteractionListener : public rt::RewardInteractionListener {
   public:
    /// Made on the main thread: its events are posted to the current runtime.
    RewardAdInteractionListener();
    void OnAdShow() override;
    void OnAdVideoBarClick() override;
    void OnAdClose() override;
    void OnVideoComplete() override;
    void OnVideoSkip() override;
    void OnVideoError() override;
    void OnRewardVerify(bool rewardVerify, int rewardAmount, std::string rewardName) override;

   private:
    rt::Runtime* m_runtime;
  };

  /// The second ("again") video of a showing. Events come from the SDK's thread.
  class RewardAgainAdInteractionListener : public rt::RewardInteractionListener {
   public:
    /// Made on the main thread: its events are posted to the current runtime.
    RewardAgainAdInteractionListener();
    void OnAdShow() override;
    void OnAdVideoBarClick() override;
    void OnAdClose() override;
    void OnVideoComplete() override;
    void OnVideoSkip() override;
    void OnVideoError() override;
    void OnRewardVerify(bool rewardVerify, int rewardAmount, std::string rewardName) override;

   private:
    rt::Runtime* m_runtime;
  };

  /// The full-screen load: stores the video; sends nothing.
  class FullScreenVideoAdListener : public rt::FullScreenLoadListener {
   public:
    void OnFullScreenVideoAdLoad(std::shared_ptr<rt::FullScreenVideoAd> ad) override;
    void OnExpressFullScreenVideoAdLoad(std::shared_ptr<rt::FullScreenVideoAd> ad) override;
    void OnError(int code, std::string message) override;
    void OnFullScreenVideoCached() override;
    void OnFullScreenVideoCached(std::shared_ptr<rt::FullScreenVideoAd> ad) override;
  };

  /// One showing of a full-screen video; the same "RewardAds" pairs as a rewarded one.
  /// Events come from the SDK's thread.
  class FullScreenAdInteractionListener : public rt::FullScreenInteractionListener {
   public:
    /// Made on the main thread: its events are posted to the current runtime.
    FullScreenAdInteractionListener();
    void OnAdShow() override;
    void OnAdVideoBarClick() override;
    void OnAdClose() override;
    void OnVideoComplete() override;
    void OnSkippedVideo() override;
    void OnVideoError() override;

   private:
    rt::Runtime* m_runtime;
  };

 private:
  std::string m_debugLine;  // the start-up's debug line, joined without allocating
  /// The SDK's start-up answer, on the main thread; goes on to the splash either way.
  static void callbackmethod(bool success, std::string message);
  /// The SDK's loader, made on first use; every access repeats the permission request.
  std::shared_ptr<rt::AdLoader> AdNative();
  /// A void method of a host object through JNI. The converted arguments are released
  /// whether or not the call throws; a failure goes on to the caller.
  static void CallJavaMethod(const rt::HostObject& javaObject, const std::string& methodName,
                             const std::string& signature, const std::vector<rt::HostValue>& obs);
  /// Sends a pair to the installed handler, if any.
  static void Send(const char* ctype, const char* message);
  /// Gives up the rewarded requests made so far once `rewardLoadTimeout` has passed.
  rt::Routine RewardLoadTimeout(int nRequest);

  std::shared_ptr<rt::AdLoader> adNative;
  std::shared_ptr<rt::SplashAd> splashAd;
  // Nothing assigns it: the express splash variant is never loaded.
  std::shared_ptr<rt::SplashAd> expressSplashAd;
  std::shared_ptr<rt::RewardVideoAd> rewardAd;
  std::shared_ptr<rt::FullScreenVideoAd> fullScreenVideoAd;
  rt::HostObject activity;
  rt::HostObject mNativeAdManager;
  rt::HostObject mSplashAdManager;

  // Rewarded requests made so far, and the last one given up by its time-out: an answer
  // to a request up to that number comes too late and is dropped.
  int m_nRewardRequest = 0;
  int m_nRewardGivenUp = 0;
  rt::RoutineHandle m_rewardTimeout;
};

}  // namespace game
