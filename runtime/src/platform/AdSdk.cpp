// The SDK's own part: the slot builder, and the entry points that reach the current
// network (or answer as no network would).

#include <algorithm>
#include <mutex>
#include <vector>

#include "rt/platform/AdSdk.h"

namespace rt {

// --- Slot builder -------------------------------------------------------------------------

AdSlotBuilder& AdSlotBuilder::SetCodeId(std::string id) {
  m_slot.codeId = std::move(id);
  m_slot.setters.emplace_back("SetCodeId");
  return *this;
}
AdSlotBuilder& AdSlotBuilder::SetImageAcceptedSize(int width, int height) {
  m_slot.imageWidth = width;
  m_slot.imageHeight = height;
  m_slot.setters.emplace_back("SetImageAcceptedSize");
  return *this;
}
AdSlotBuilder& AdSlotBuilder::SetSplashButtonType(int type) {
  m_slot.splashButtonType = type;
  m_slot.setters.emplace_back("SetSplashButtonType");
  return *this;
}
AdSlotBuilder& AdSlotBuilder::SetDownloadType(int type) {
  m_slot.downloadType = type;
  m_slot.setters.emplace_back("SetDownloadType");
  return *this;
}
AdSlotBuilder& AdSlotBuilder::SetSupportDeepLink(bool support) {
  m_slot.supportDeepLink = support;
  m_slot.setters.emplace_back("SetSupportDeepLink");
  return *this;
}
AdSlotBuilder& AdSlotBuilder::SetUserId(std::string id) {
  m_slot.userId = std::move(id);
  m_slot.setters.emplace_back("SetUserId");
  return *this;
}
AdSlotBuilder& AdSlotBuilder::SetMediaExtra(std::string extra) {
  m_slot.mediaExtra = std::move(extra);
  m_slot.setters.emplace_back("SetMediaExtra");
  return *this;
}
AdSlotBuilder& AdSlotBuilder::SetOrientation(int orientation) {
  m_slot.orientation = orientation;
  m_slot.setters.emplace_back("SetOrientation");
  return *this;
}

// --- The current network ------------------------------------------------------------------

namespace {

// Registered networks in the order they were registered; the last is current. A list, so
// that networks may go in any order without leaving a gone one current.
std::mutex g_networksMutex;
std::vector<AdNetwork*> g_networks;

// What a loader does with no network behind it: its loads never answer.
class QuietLoader final : public AdLoader {
 public:
  void LoadSplashAd(const AdSlot&, std::shared_ptr<SplashLoadListener>, int) override {}
  void LoadRewardVideoAd(const AdSlot&, std::shared_ptr<RewardLoadListener>) override {}
  void LoadFullScreenVideoAd(const AdSlot&, std::shared_ptr<FullScreenLoadListener>) override {}
};

}  // namespace

AdNetwork::~AdNetwork() { Unregister(); }

AdNetwork* AdNetwork::Current() {
  std::lock_guard lock(g_networksMutex);
  return g_networks.empty() ? nullptr : g_networks.back();
}

void AdNetwork::Register() {
  std::lock_guard lock(g_networksMutex);
  std::erase(g_networks, this);
  g_networks.push_back(this);
}

void AdNetwork::Unregister() {
  std::lock_guard lock(g_networksMutex);
  std::erase(g_networks, this);
}

// --- Entry points -------------------------------------------------------------------------

void AdSdk::Init(const AdSdkConfig& config, std::function<void(bool, std::string)> callback) {
  if (AdNetwork* network = AdNetwork::Current()) return network->Init(config, std::move(callback));
  if (callback) callback(false, "no ad network");
}

std::shared_ptr<AdLoader> AdSdk::CreateLoader() {
  if (AdNetwork* network = AdNetwork::Current()) return network->CreateLoader();
  return std::make_shared<QuietLoader>();
}

void AdSdk::RequestPermissionIfNecessary() {
  if (AdNetwork* network = AdNetwork::Current()) network->RequestPermissionIfNecessary();
}

}  // namespace rt
