#pragma once
// A rewarded video loaded through the ad SDK, as the game loads one, for tests that need the
// simulated network's overlay on screen.

#include <memory>
#include <string>

#include "rt/platform/SimulatedAds.h"

namespace wintest {

struct VideoLoad : rt::RewardLoadListener {
  std::shared_ptr<rt::RewardVideoAd> ad;
  void OnRewardVideoAdLoad(std::shared_ptr<rt::RewardVideoAd> a) override { ad = std::move(a); }
  void OnExpressRewardVideoAdLoad(std::shared_ptr<rt::RewardVideoAd>) override {}
  void OnError(int, std::string) override {}
  void OnRewardVideoCached() override {}
  void OnRewardVideoCached(std::shared_ptr<rt::RewardVideoAd>) override {}
};

}  // namespace wintest
