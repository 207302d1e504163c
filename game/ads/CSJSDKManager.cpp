// The game's ad manager and its listeners.
//
// Sections: the manager (CSJSDKManager: start-up, loads and showings, host objects, debug
// lines); splash (SplashAdListener); rewarded video (RewardVideoAdListener,
// RewardAdInteractionListener, RewardAgainAdInteractionListener); full-screen video
// (FullScreenVideoAdListener, FullScreenAdInteractionListener); download of an advertised app
// (AppDownloadListener).

#include "ads/CSJSDKManager.h"

#include <utility>

#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/Prefs.h"
#include "rt/data/Text.h"

namespace game {
namespace {
// The value under this key is a count, not a time: ShowSplashAd reads it and adds one.
constexpr const char* kLoginTime = "logintime";
constexpr const char* kLoadFirst = "请先加载广告";

// A missing key shows as an empty value; the load goes on.
std::string Extra(const std::map<std::string, std::string>& info, const char* key) {
  // find rather than operator[], which would insert a missing key and cannot be used on a const
  // map.
  auto it = info.find(key);
  return it == info.end() ? std::string() : it->second;
}
}  // namespace

// ============================================================================================
// The manager
// ============================================================================================

CSJSDKManager::CSJSDKManager() { debug = true; }

// The quoted names are separate from the C++ identifiers, so renaming a member leaves its string
// as it was. Running state, such as the held ads, the handler and the request numbers, is not
// described.
void CSJSDKManager::Describe(rt::TypeBuilder<CSJSDKManager>& b) {
  b.Field("debug", &CSJSDKManager::debug)
      .Field("debugText", &CSJSDKManager::debugText)
      .Field("appId", &CSJSDKManager::appId)
      .Field("appName", &CSJSDKManager::appName)
      .Field("splashId_Android", &CSJSDKManager::splashId_Android)
      .Field("splashId_IOS", &CSJSDKManager::splashId_IOS)
      .Field("rewardId_Android", &CSJSDKManager::rewardId_Android)
      .Field("rewardId_IOS", &CSJSDKManager::rewardId_IOS)
      .Field("fullScreenId_Android", &CSJSDKManager::fullScreenId_Android)
      .Field("fullScreenId_IOS", &CSJSDKManager::fullScreenId_IOS)
      .Field("screenOrient", &CSJSDKManager::screenOrient)
      .Field("splashClickByDownloadBar", &CSJSDKManager::splashClickByDownloadBar)
      .Field("showDownloadConfirmDialog", &CSJSDKManager::showDownloadConfirmDialog)
      .Field("rewardLoadTimeout", &CSJSDKManager::rewardLoadTimeout);
  b.Operation("ShowSplashAd", &CSJSDKManager::ShowSplashAd)
      .Operation("LoadSplashAd", &CSJSDKManager::LoadSplashAd)
      .Operation("LoadExpressRewardAd", &CSJSDKManager::LoadExpressRewardAd)
      .Operation("ShowExpressRewardAd", &CSJSDKManager::ShowExpressRewardAd)
      .Operation("LoadExpressFullScreenVideoAd", &CSJSDKManager::LoadExpressFullScreenVideoAd)
      .Operation("ShowExpressFullScreenVideoAd", &CSJSDKManager::ShowExpressFullScreenVideoAd)
      .Operation("DisposeAds", &CSJSDKManager::DisposeAds);
}

// Nothing is loaded here. The splash follows only when the SDK has answered: onInit posts
// callbackmethod, and that calls ShowSplashAd.
void CSJSDKManager::Start() {
  m_debugLine.reserve(256);
  // The answer comes from the SDK's thread; only the main thread may touch the store, the
  // label and the loader, so it is posted to the runtime captured here.
  rt::Runtime* runtime = &rt::Runtime::Current();
  // Captures the runtime but not this, so the manager may be gone when the answer comes;
  // callbackmethod is static and looks the manager up again. The runtime itself has to outlive the
  // answer. The message is moved into the posted closure because this call returns before the
  // closure runs.
  std::function<void(bool, std::string)> onInit = [runtime](bool success, std::string message) {
    runtime->Post([success, message = std::move(message)] { callbackmethod(success, message); });
  };
  // appName and appId are read at this point, so they must hold their values before Start runs; a
  // later change is not passed on.
  rt::AdSdkConfig config;
  config.SetCanUseWifiState(false).SetMacAddress("fake mac address").SetAppName(appName).SetAppId(appId);
  rt::AdSdk::Init(config, std::move(onInit));
}

void CSJSDKManager::callbackmethod(bool success, std::string message) {
  // Joined in room kept since Start: this lands in a frame of the start screen.
  if (auto self = Instance(); self && self->debug) {
    std::string& line = self->m_debugLine;
    // assign replaces the old text but keeps the capacity. The fixed parts take 17 + 9 + 6 + 5 =
    // 37 bytes in UTF-8, which leaves 219 of the 256 reserved for the verdict and the message; a
    // longer message still works but allocates.
    line.assign(17, '`');
    line += "初始化";
    line.append(6, '`');
    line += rt::Text::Of(success);
    line += "-----";
    line += message;
    ShowDebug(line);
  }
  // A failed start-up still counts the launch and may still show a splash.
  if (auto self = Instance()) self->ShowSplashAd();
}

// The count decides before it is raised. The first call finds 0, loads nothing and stores 1; the
// second finds 1, loads a splash and stores 2, and so does each later one. Saving at once keeps
// the count even if the app ends soon after.
void CSJSDKManager::ShowSplashAd() {
  int loginTime = rt::Prefs::GetInt(kLoginTime, 0);
  if (loginTime >= 1) LoadSplashAd();
  rt::Prefs::SetInt(kLoginTime, loginTime + 1);
  rt::Prefs::Save();
}

// There is no separate step to show a splash: SplashAdListener shows the ad as soon as it arrives.
void CSJSDKManager::LoadSplashAd() {
  ShowDebug(std::string("splashClickByDownloadBar=") + rt::Text::Of(splashClickByDownloadBar));
  rt::AdSlot slot = rt::AdSlotBuilder()
                        .SetCodeId(splashId_Android)
                        .SetImageAcceptedSize(1080, 1920)
                        .SetSplashButtonType(splashClickByDownloadBar ? 2 : 1)
                        .SetDownloadType(showDownloadConfirmDialog ? 1 : 0)
                        .Build();
  std::shared_ptr<rt::AdLoader> loader = AdNative();
  // Both handles are fetched before the request and handed to the listener, so it can show and
  // remove the ad without asking the manager for them.
  rt::HostObject act = GetActivity();
  rt::HostObject bridge = GetSplashAdManager();
  // The time limit is given to the SDK, which reports it through OnTimeout, so no routine of our
  // own is started as for a rewarded video.
  loader->LoadSplashAd(slot, std::make_shared<SplashAdListener>(act, bridge), SPLASH_TIME_OUT);
}

// Starts one numbered request. Its outcome reaches the handler as a "RewardLoad" pair, "Loaded" or
// "Error", sent by RewardVideoAdListener or by RewardLoadTimeout, whichever comes first.
void CSJSDKManager::LoadExpressRewardAd() {
  // From here until the new video loads there is nothing to show.
  rewardAd = nullptr;
  rt::AdSlot slot = rt::AdSlotBuilder()
                        .SetCodeId(rewardId_Android)
                        .SetSupportDeepLink(true)
                        .SetImageAcceptedSize(1080, 1920)
                        .SetUserId("user123")
                        .SetMediaExtra("media_extra")
                        .SetOrientation(1)
                        .SetDownloadType(showDownloadConfirmDialog ? 1 : 0)
                        .Build();
  // The number ties the listener and the time-out to this request. The listener takes 0 to mean a
  // request without a number, which is never dropped.
  int nRequest = ++m_nRewardRequest;
  // The SDK gives video loads no time-out and may never answer; without one of our own the
  // requesting screen would wait behind its panel for ever. A new request restarts it.
  m_rewardTimeout.Stop();
  // Started before the load call, so an answer given from inside that call finds this routine and
  // stops it; started afterwards, it would report a failure for a video already loaded. A limit of
  // 0 or less means no time-out, though the stop above still ends the previous one.
  if (rewardLoadTimeout > 0) m_rewardTimeout = StartRoutine(RewardLoadTimeout(nRequest));
  AdNative()->LoadRewardVideoAd(slot, std::make_shared<RewardVideoAdListener>(nRequest));
}

// Runs to its end only if nothing stops it first; a new request and an accepted answer both do.
// For example, when requests 1 and 2 are open and 2 runs out, the mark becomes 2: answers to 1 and
// 2 are both dropped, while request 3 is above the mark and is heard.
rt::Routine CSJSDKManager::RewardLoadTimeout(int nRequest) {
  co_await rt::Seconds{rewardLoadTimeout};
  // Every request made so far is given up: the handler hears this one failure, and their
  // late answers are dropped.
  m_nRewardGivenUp = nRequest;
  // The same pair as RewardVideoAdListener::OnError sends, so the handler needs no case of its own
  // for a time-out.
  Send("RewardLoad", "Error");
  ShowDebugError("OnRewardError: no answer within " + rt::Text::Float7(rewardLoadTimeout) + " s");
}

// Shows only what an earlier load has stored and never starts a load. Without a video no pair is
// sent, so a caller that waits for one should first have heard "RewardLoad", "Loaded".
void CSJSDKManager::ShowExpressRewardAd() {
  if (rewardAd)
    rewardAd->Show();
  else
    ShowDebugError(kLoadFirst);
}

// Unlike the rewarded load, this one has no number and no time-out, and its outcome is not sent to
// the handler; only the debug output tells of it.
void CSJSDKManager::LoadExpressFullScreenVideoAd() {
  // The video held so far stays until the new one replaces it.
  rt::AdSlot slot = rt::AdSlotBuilder()
                        .SetCodeId(fullScreenId_Android)
                        .SetSupportDeepLink(true)
                        .SetImageAcceptedSize(1080, 1920)
                        .SetOrientation(1)
                        .SetDownloadType(showDownloadConfirmDialog ? 1 : 0)
                        .Build();
  AdNative()->LoadFullScreenVideoAd(slot, std::make_shared<FullScreenVideoAdListener>());
}

// The events of this showing are sent as "RewardAds" pairs, just like those of a rewarded video,
// so the handler cannot tell the two kinds apart.
void CSJSDKManager::ShowExpressFullScreenVideoAd() {
  if (fullScreenVideoAd)
    fullScreenVideoAd->Show();
  else
    ShowDebugError(kLoadFirst);
}

// One loader is made at the first request and kept for all later ones. The permission request is
// repeated before each load.
std::shared_ptr<rt::AdLoader> CSJSDKManager::AdNative() {
  if (!adNative) adNative = rt::AdSdk::CreateLoader();
  rt::AdSdk::RequestPermissionIfNecessary();
  return adNative;
}

// Only a found activity is kept. An empty result leaves the field empty, so the next call looks
// again; the two bridge getters below work the same way.
rt::HostObject CSJSDKManager::GetActivity() {
  if (activity) return activity;
  activity = rt::HostClass::Find(rt::HostNames::kPlayerClass).GetStaticObject("currentActivity");
  return activity;
}

rt::HostObject CSJSDKManager::GetSplashAdManager() {
  if (mSplashAdManager) return mSplashAdManager;
  mSplashAdManager = rt::HostClass::Find(rt::HostNames::kSplashBridgeClass).CallStaticObject("getSplashAdManager");
  return mSplashAdManager;
}

rt::HostObject CSJSDKManager::GetNativeAdManager() {
  if (mNativeAdManager) return mNativeAdManager;
  // Called for its effect on the activity field; the bridge call below is not given the activity.
  if (!activity) GetActivity();
  mNativeAdManager = rt::HostClass::Find(rt::HostNames::kNativeBridgeClass).CallStaticObject("getNativeAdManager");
  return mNativeAdManager;
}

// Calls a void Java method by name. The signature must fit both the method and the order and types
// of obs; for showSplashAd that is the activity, then the ad. The method is looked up before the
// arguments are made, so a lookup that throws leaves no arguments to release.
void CSJSDKManager::CallJavaMethod(const rt::HostObject& javaObject, const std::string& methodName,
                                   const std::string& signature, const std::vector<rt::HostValue>& obs) {
  rt::JniMethodId method = rt::Jni::GetMethodId(javaObject.GetClass(), methodName, signature);
  rt::JniArgs args = rt::Jni::MakeArgs(obs);
  // The arguments must be released on both ways out, once each. The bare throw passes the same
  // exception on to the caller.
  try {
    rt::Jni::CallVoidMethod(javaObject, method, args);
  } catch (...) {
    rt::Jni::ReleaseArgs(obs, args);
    throw;
  }
  rt::Jni::ReleaseArgs(obs, args);
}

// Drops the manager's references only. A load still under way is not cancelled and may store its
// ad afterwards, and the reward time-out keeps running.
void CSJSDKManager::DisposeAds() {
  rewardAd = nullptr;
  fullScreenVideoAd = nullptr;
  splashAd = nullptr;
}

// Static, so listeners can report without holding the manager; with no manager or with debug off
// it does nothing. The label shows just the latest message, while the log keeps each one. Callers
// build the text before this check, a cost callbackmethod avoids by testing debug itself.
void CSJSDKManager::ShowDebug(const std::string& message) {
  auto self = Instance();
  if (!self || !self->debug) return;
  if (self->debugText) self->debugText->SetText(message);
  rt::Log::Write(message);
}

// Sets the label only: unlike ShowDebug, it writes nothing to the log.
void CSJSDKManager::ShowDebugError(const std::string& message) {
  auto self = Instance();
  if (!self || !self->debug) return;
  if (self->debugText) self->debugText->SetText(message);
}

// The one way results reach the game. "RewardLoad" comes with "Loaded" or "Error", and "RewardAds"
// with "Complete", "Skip" or "Error". Handlers compare these strings, so a change here must be
// made there too. A pair sent while no handler is set is lost, not kept for later.
void CSJSDKManager::Send(const char* ctype, const char* message) {
  auto self = Instance();
  if (!self || !self->AdsCallBackHandle) return;
  // A copy: the handler usually clears itself, which would destroy it while it runs.
  callback handler = self->AdsCallBackHandle;
  // Runs inside this call, so whatever the handler does is done before the sender's next line.
  handler(ctype, message);
}

// ============================================================================================
// Splash
// ============================================================================================

CSJSDKManager::SplashAdListener::SplashAdListener(rt::HostObject activity, rt::HostObject splashAdManager)
    : activity(std::move(activity)), splashAdManager(std::move(splashAdManager)) {}

void CSJSDKManager::SplashAdListener::OnSplashAdLoad(std::shared_ptr<rt::SplashAd> ad) {
  if (auto self = Instance()) self->splashAd = ad;
  ShowDebug("splash load OnSuccess:");
  // The listeners are set before the ad is shown, so that its first events are not missed.
  ad->SetInteractionListener(std::make_shared<SplashAdInteractionListener>(activity, splashAdManager));
  if (ad->InteractionType() == INTERACTION_TYPE_DOWNLOAD) {
    ShowDebug("splash is download type ");
    ad->SetDownloadListener(std::make_shared<AppDownloadListener>());
  }
  // Without the activity or the bridge the ad stays stored but is never shown.
  if (splashAdManager && activity)
    CallJavaMethod(splashAdManager, "showSplashAd", rt::HostNames::kShowSplashAdSignature,
                   {activity.Value(), ad->HostObject().Value()});
}

// Also lets go of a splash kept from an earlier load. No pair is sent, as no splash event uses the
// handler.
void CSJSDKManager::SplashAdListener::OnError(int code, std::string message) {
  ShowDebug("splash load OnError:" + rt::Text::Of(code) + ":" + message);
  if (auto self = Instance()) self->splashAd = nullptr;
}

// The splash held so far is kept, and no new load is tried.
void CSJSDKManager::SplashAdListener::OnTimeout() { ShowDebug("splash OnTimeout "); }

// Holds its own handles rather than a pointer to the outer listener, which need not live as long
// as the ad is on screen.
CSJSDKManager::SplashAdListener::SplashAdInteractionListener::SplashAdInteractionListener(
    rt::HostObject activity, rt::HostObject splashAdManager)
    : activity(std::move(activity)), splashAdManager(std::move(splashAdManager)) {}

// The view of a download ad is removed later, by a skip, the end of its time or a close.
void CSJSDKManager::SplashAdListener::SplashAdInteractionListener::OnAdClicked(int type) {
  ShowDebug("splash Ad OnAdClicked type " + rt::Text::Of(type));
  // A download ad keeps its view so that the download can go on.
  if (type != INTERACTION_TYPE_DOWNLOAD) DestorySplash();
}

void CSJSDKManager::SplashAdListener::SplashAdInteractionListener::OnAdShow(int) { ShowDebug("splash Ad OnAdShow"); }

// Skip, time over and close all end the same way. Nothing records that the view is gone, so each
// of these events asks the bridge again.
void CSJSDKManager::SplashAdListener::SplashAdInteractionListener::OnAdSkip() {
  ShowDebug("splash Ad OnAdSkip");
  DestorySplash();
}

void CSJSDKManager::SplashAdListener::SplashAdInteractionListener::OnAdTimeOver() {
  ShowDebug("splash Ad OnAdTimeOver");
  DestorySplash();
}

void CSJSDKManager::SplashAdListener::SplashAdInteractionListener::OnAdClose() {
  ShowDebug("splash Ad OnAdClose");
  DestorySplash();
}

// The Java method is found by this string, so its spelling must stay as it is unless the Java side
// changes with it. The condition is the one used for showing: without both handles the ad was
// never shown, and there is no view to remove.
void CSJSDKManager::SplashAdListener::SplashAdInteractionListener::DestorySplash() {
  ShowDebug("Destory Splash ");
  if (splashAdManager && activity) splashAdManager.CallVoid("destorySplashView", activity);
}

// ============================================================================================
// Rewarded video
// ============================================================================================

bool CSJSDKManager::RewardVideoAdListener::Answers() const {
  // Decides whether a load answer still counts, and must be asked before anything else is done
  // with it, since a yes also stops the time-out. Without a manager the answer is yes, and the
  // callers' own lookups then do nothing. Only the given-up mark decides: with the mark at 2,
  // request 2 is dropped and request 3 passes.
  auto self = Instance();
  if (!self) return true;
  if (m_nRequest != 0 && m_nRequest <= self->m_nRewardGivenUp) {
    ShowDebug("RewardLoad answer after its time-out: dropped");
    return false;
  }
  // The handler hears this answer, so no time-out may follow it.
  self->m_rewardTimeout.Stop();
  return true;
}

void CSJSDKManager::RewardVideoAdListener::OnRewardVideoAdLoad(std::shared_ptr<rt::RewardVideoAd> ad) {
  if (!Answers()) return;
  auto info = ad->MediaExtraInfo();
  ShowDebug("OnRewardVideoAdLoad info:  expireTimestamp=" + Extra(info, "expireTimestamp") +
            ",materialMetaIsFromPreload=" + Extra(info, "materialMetaIsFromPreload"));
  ShowDebug("OnRewardVideoAdLoad");
  // All three listeners are set before the ad is stored and announced, because the handler may
  // show it at once from inside the send.
  ad->SetInteractionListener(std::make_shared<RewardAdInteractionListener>());
  ad->SetAgainInteractionListener(std::make_shared<RewardAgainAdInteractionListener>());
  ad->SetDownloadListener(std::make_shared<AppDownloadListener>());
  // Stored before the pair, so a handler that shows it from inside the send finds it.
  if (auto self = Instance()) self->rewardAd = ad;
  Send("RewardLoad", "Loaded");
}

// Left empty because OnRewardVideoAdLoad already stores the ad and sends the pair; sending here as
// well could give the handler "Loaded" twice.
void CSJSDKManager::RewardVideoAdListener::OnExpressRewardVideoAdLoad(std::shared_ptr<rt::RewardVideoAd>) {}

// rewardAd needs no clearing here, as the request emptied it. The text is set after the send, so
// it is what stays on the label even if the handler causes other messages.
void CSJSDKManager::RewardVideoAdListener::OnError(int, std::string message) {
  if (!Answers()) return;
  Send("RewardLoad", "Error");
  ShowDebugError("OnRewardError: " + message);
}

// Only reported: showing depends on rewardAd being set, not on the video being cached.
void CSJSDKManager::RewardVideoAdListener::OnRewardVideoCached() { ShowDebug("OnRewardVideoCached"); }

void CSJSDKManager::RewardVideoAdListener::OnRewardVideoCached(std::shared_ptr<rt::RewardVideoAd>) {
  ShowDebug("OnRewardVideoCached RewardVideoAd ad");
}

// Interaction events arrive on the SDK's thread: each is posted as a whole, so it acts on
// the main thread, and in the order reported.

CSJSDKManager::RewardAdInteractionListener::RewardAdInteractionListener() : m_runtime(&rt::Runtime::Current()) {}

// The posted closures here capture neither this nor the manager. ShowDebug and Send look the
// manager up when they run, so the listener or the manager may be gone by then.
void CSJSDKManager::RewardAdInteractionListener::OnAdShow() {
  m_runtime->Post([] { ShowDebug("rewardVideoAd show"); });
}

void CSJSDKManager::RewardAdInteractionListener::OnAdVideoBarClick() {
  m_runtime->Post([] { ShowDebug("rewardVideoAd bar click"); });
}

// A close counts as "Complete", whatever came before it. One showing can therefore send the pair
// up to three times, on completion, verification and close, and a close after a skip sends
// "Complete" after "Skip". A handler that must act once has to clear itself or ignore what follows
// the first pair.
void CSJSDKManager::RewardAdInteractionListener::OnAdClose() {
  m_runtime->Post([] {
    Send("RewardAds", "Complete");
    ShowDebug("rewardVideoAd close");
    // A video serves one showing; the next needs a new LoadExpressRewardAd.
    if (auto self = Instance()) self->rewardAd = nullptr;
  });
}

void CSJSDKManager::RewardAdInteractionListener::OnVideoComplete() {
  m_runtime->Post([] {
    Send("RewardAds", "Complete");
    ShowDebug("rewardVideoAd complete");
  });
}

void CSJSDKManager::RewardAdInteractionListener::OnVideoSkip() {
  m_runtime->Post([] {
    Send("RewardAds", "Skip");
    ShowDebug("rewardVideoAd skip");
  });
}

void CSJSDKManager::RewardAdInteractionListener::OnVideoError() {
  // The showing goes on; the requesting screen waits for its next event.
  m_runtime->Post([] { ShowDebugError("rewardVideoAd error"); });
}

void CSJSDKManager::RewardAdInteractionListener::OnRewardVerify(bool rewardVerify, int rewardAmount,
                                                                  std::string rewardName) {
  // The values are captured by copy or move because this method returns before the closure runs.
  // Verdict, amount and name go to the debug text only; the handler is not told them.
  m_runtime->Post([rewardVerify, rewardAmount, rewardName = std::move(rewardName)] {
    // Sent whatever the verdict says.
    Send("RewardAds", "Complete");
    ShowDebug(std::string("rewardVideoAd verify:") + rt::Text::Of(rewardVerify) + " amount:" +
              rt::Text::Of(rewardAmount) + " name:" + rewardName);
  });
}

// Set on the same ad beside RewardAdInteractionListener, and sends the same kinds of pair through
// the same handler.
CSJSDKManager::RewardAgainAdInteractionListener::RewardAgainAdInteractionListener()
    : m_runtime(&rt::Runtime::Current()) {}

void CSJSDKManager::RewardAgainAdInteractionListener::OnAdShow() {
  m_runtime->Post([] { ShowDebug("again rewardVideoAd show"); });
}

void CSJSDKManager::RewardAgainAdInteractionListener::OnAdVideoBarClick() {
  m_runtime->Post([] { ShowDebug("again rewardVideoAd bar click"); });
}

// Unlike the first listener's close, this leaves rewardAd as it is.
void CSJSDKManager::RewardAgainAdInteractionListener::OnAdClose() {
  m_runtime->Post([] { Send("RewardAds", "Complete"); });
}

void CSJSDKManager::RewardAgainAdInteractionListener::OnVideoComplete() {
  m_runtime->Post([] {
    Send("RewardAds", "Complete");
    ShowDebug("again rewardVideoAd complete");
  });
}

void CSJSDKManager::RewardAgainAdInteractionListener::OnVideoSkip() {
  m_runtime->Post([] {
    Send("RewardAds", "Skip");
    ShowDebug("again rewardVideoAd skip");
  });
}

// Here the error is sent to the handler, whereas the first listener only shows it.
void CSJSDKManager::RewardAgainAdInteractionListener::OnVideoError() {
  m_runtime->Post([] {
    Send("RewardAds", "Error");
    ShowDebugError("again rewardVideoAd error");
  });
}

void CSJSDKManager::RewardAgainAdInteractionListener::OnRewardVerify(bool rewardVerify, int rewardAmount,
                                                                       std::string rewardName) {
  m_runtime->Post([rewardVerify, rewardAmount, rewardName = std::move(rewardName)] {
    Send("RewardAds", "Complete");
    ShowDebug(std::string("again rewardVideoAd verify:") + rt::Text::Of(rewardVerify) + " amount:" +
              rt::Text::Of(rewardAmount) + " name:" + rewardName);
  });
}

// ============================================================================================
// Full-screen video
// ============================================================================================

void CSJSDKManager::FullScreenVideoAdListener::OnFullScreenVideoAdLoad(std::shared_ptr<rt::FullScreenVideoAd> ad) {
  // No request number is checked, so with several loads open the video held is the one from the
  // last answer to arrive.
  auto info = ad->MediaExtraInfo();
  ShowDebug("OnFullScreenAdLoad info:  expireTimestamp=" + Extra(info, "expireTimestamp") +
            ",materialMetaIsFromPreload=" + Extra(info, "materialMetaIsFromPreload"));
  ShowDebug("OnFullScreenAdLoad");
  ad->SetInteractionListener(std::make_shared<FullScreenAdInteractionListener>());
  ad->SetDownloadListener(std::make_shared<AppDownloadListener>());
  // Nothing is sent or shown: the video waits for ShowExpressFullScreenVideoAd.
  if (auto self = Instance()) self->fullScreenVideoAd = ad;
}

void CSJSDKManager::FullScreenVideoAdListener::OnExpressFullScreenVideoAdLoad(std::shared_ptr<rt::FullScreenVideoAd>) {}

// A video from an earlier load stays and can still be shown. The handler is not told of the
// failure.
void CSJSDKManager::FullScreenVideoAdListener::OnError(int, std::string message) {
  ShowDebugError("OnFullScreenError: " + message);
}

void CSJSDKManager::FullScreenVideoAdListener::OnFullScreenVideoCached() { ShowDebug("OnFullScreenVideoCached"); }

void CSJSDKManager::FullScreenVideoAdListener::OnFullScreenVideoCached(std::shared_ptr<rt::FullScreenVideoAd>) {
  ShowDebug("OnFullScreenVideoCached FullScreenVideoAd ad");
}

// Takes the runtime current when the load is answered; the events are later posted to that one.
CSJSDKManager::FullScreenAdInteractionListener::FullScreenAdInteractionListener()
    : m_runtime(&rt::Runtime::Current()) {}

void CSJSDKManager::FullScreenAdInteractionListener::OnAdShow() {
  m_runtime->Post([] { ShowDebug("fullScreenVideoAd show"); });
}

void CSJSDKManager::FullScreenAdInteractionListener::OnAdVideoBarClick() {
  m_runtime->Post([] { ShowDebug("fullScreenVideoAd bar click"); });
}

void CSJSDKManager::FullScreenAdInteractionListener::OnAdClose() {
  m_runtime->Post([] {
    Send("RewardAds", "Complete");
    ShowDebug("fullScreenVideoAd close");
    // Cleared after the send, so the handler still finds the old video held while it runs.
    if (auto self = Instance()) self->fullScreenVideoAd = nullptr;
  });
}

void CSJSDKManager::FullScreenAdInteractionListener::OnVideoComplete() {
  m_runtime->Post([] {
    Send("RewardAds", "Complete");
    ShowDebug("fullScreenVideoAd complete");
  });
}

void CSJSDKManager::FullScreenAdInteractionListener::OnSkippedVideo() {
  m_runtime->Post([] {
    Send("RewardAds", "Skip");
    ShowDebug("fullScreenVideoAd OnSkippedVideo");
  });
}

// Ends the wait of the requesting screen with "Error", which a rewarded video's first listener
// does not do.
void CSJSDKManager::FullScreenAdInteractionListener::OnVideoError() {
  m_runtime->Post([] {
    Send("RewardAds", "Error");
    ShowDebug("fullScreenVideoAd OnVideoError");
  });
}

// ============================================================================================
// Download of an advertised app
// ============================================================================================

void CSJSDKManager::AppDownloadListener::OnIdle() {}

// The sizes and names are ignored: each report puts out the same fixed text, here that the
// download is running and a tap on its area pauses it. The other states likewise say what a tap
// will do: continue, retry or open.
void CSJSDKManager::AppDownloadListener::OnDownloadActive(int64_t, int64_t, std::string, std::string) {
  ShowDebug("下载中，点击下载区域暂停");
}

void CSJSDKManager::AppDownloadListener::OnDownloadPaused(int64_t, int64_t, std::string, std::string) {
  ShowDebug("下载暂停，点击下载区域继续");
}

// The one download state that goes to the label without a line in the log.
void CSJSDKManager::AppDownloadListener::OnDownloadFailed(int64_t, int64_t, std::string, std::string) {
  ShowDebugError("下载失败，点击下载区域重新下载");
}

void CSJSDKManager::AppDownloadListener::OnDownloadFinished(int64_t, std::string, std::string) {
  ShowDebug("下载完成");
}

void CSJSDKManager::AppDownloadListener::OnInstalled(std::string, std::string) { ShowDebug("安装完成，点击下载区域打开"); }

}  // namespace game
