#include "screens/NextUI.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "ads/CSJSDKManager.h"
#include "core/GameConfig.h"
#include "core/GameData.h"
#include "core/GameLogic.h"
#include "player/PlayerControl.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Transform.h"
#include "rt/data/Assets.h"
#include "rt/data/Template.h"
#include "rt/data/Text.h"
#include "rt/motion/Tween.h"
#include "screens/GoldUI.h"
#include "screens/MainUI.h"

namespace game {
namespace {
// The multiplication sign and one space before the gold picked up.
constexpr const char* kBonusPrefix = "\u00D7 ";
constexpr float kSwingAngle = 90;
constexpr float kSwingSeconds = 1;
// The meter: a centre sector of ±90/7° and sectors of 180/7° on each side, in floats, so
// that the fourth bound comes out at exactly 90.
constexpr float kCentreHalfWidth = 12.857142f;
constexpr float kSectorWidth = 25.714285f;
constexpr const char* kGoldImagePath = "Effects/GoldImage";
constexpr int kGoldImages = 12;
constexpr float kGoldSpread = 3.0f;
constexpr float kGoldSpreadUnit = 80.0f;
constexpr float kGoldFlightSeconds = 0.4f;
constexpr float kGoldMaxPause = 0.15f;
}  // namespace

void NextUI::Describe(rt::TypeBuilder<NextUI>& b) {
  b.Field("btnNext", &NextUI::btnNext)
      .Field("btnDouble", &NextUI::btnDouble)
      .Field("txtBonus", &NextUI::txtBonus)
      .Field("txtLevel", &NextUI::txtLevel)
      .Field("rateArrow", &NextUI::rateArrow)
      .Field("goldImage1", &NextUI::goldImage1)
      .Field("goldEnd", &NextUI::goldEnd);
  b.Message("OnShowUI", &NextUI::OnShowUI);
  b.Operation("OnClickNext", &NextUI::OnClickNext).Operation("OnClickDouble", &NextUI::OnClickDouble);
}

rt::Transform& NextUI::Arrow() const { return rateArrow->GetTransform(); }

void NextUI::OnDisable() {
  // The swing is endless and outlives the hidden screen otherwise: every victory would add
  // one more tween turning the same arrow, frame after frame, for the rest of the run.
  if (rateArrow) rt::Tweens::KillTarget(&Arrow());
  // NEXT during the shower stops it; the video was watched, so its gold is not lost.
  PayShowerGold();
}

void NextUI::OnShowUI() {
  btnDouble->SetActive(true);
  txtLevel->SetText(rt::Text::Of(GameData::Instance()->CurStage()));
  txtBonus->SetText(kBonusPrefix + rt::Text::Of(PlayerControl::Instance()->GetEatGold()));
  TweenRateArrow();
}

void NextUI::TweenRateArrow() {
  rt::Transform& arrow = Arrow();
  // Opened twice without being hidden: one swing, not two fighting over the angle.
  rt::Tweens::KillTarget(&arrow);
  const rt::Vector3 angles = arrow.LocalEulerAngles();
  arrow.SetLocalEulerAngles({angles.x, angles.y, kSwingAngle});
  rt::Tweens::LocalRotate(arrow, {angles.x, angles.y, -kSwingAngle}, kSwingSeconds, rt::RotateMode::Fast)
      .SetLoops(-1, rt::LoopType::Yoyo)
      .SetEase(rt::Ease::InOutCubic);
}

int NextUI::RateOfAngle(float z) {
  if (z > 180) z -= 360;
  const float a = std::fabs(z);
  float bound = kCentreHalfWidth;
  for (int rate = 5; rate > 1; --rate, bound += kSectorWidth)
    if (a < bound) return rate;
  return 1;
}

int NextUI::CheckRate() { return RateOfAngle(Arrow().LocalEulerAngles().z); }

void NextUI::OnClickNext() {
  awardAdGold = 0;
  rt::Tweens::KillTarget(&Arrow());
  GameData& data = *GameData::Instance();
  const int64_t s = data.CurStage();
  const int64_t count = GameConfig::Instance()->GetLevelCount();
  int64_t n = s + 1;
  // No levels at all (a broken list): nothing to wrap onto, so the stage stays where it
  // is rather than being lost to a division by zero.
  if (count <= 0)
    n = s;
  else if (n > count)
    n = s % count + 1;
  data.SetCurStage(static_cast<int>(n));
  GameLogic::Instance()->StartGame(false);
  MainUI::Instance()->ShowStart();
}

void NextUI::OnClickDouble() {
  rt::Transform& arrow = Arrow();
  rt::Tweens::PauseTarget(&arrow);
  const int rate = CheckRate();
  rt::Tweens::KillTarget(&arrow);
  awardAdGold = PlayerControl::Instance()->GetEatGold() * (rate - 1);
  MainUI::Instance()->waitAdPanel->SetActive(true);
  CSJSDKManager& ads = *CSJSDKManager::Instance();
  // By handle: a pair that comes after the screen is gone reaches nothing.
  ads.AdsCallBackHandle = [screen = rt::RefOf(*this)](std::string callName, std::string message) {
    if (screen) screen->OnRewardAdCallBack(callName, message);
  };
  ads.LoadExpressRewardAd();
}

void NextUI::OnRewardAdCallBack(const std::string& callName, const std::string& message) {
  CSJSDKManager& ads = *CSJSDKManager::Instance();
  if (callName == "RewardLoad" && message == "Loaded") {
    ads.ShowExpressRewardAd();
    return;
  }
  if (callName == "RewardAds" && message == "Complete") {
    // Cleared on the first completion: the verify and close that follow reach nobody.
    MainUI::Instance()->waitAdPanel->SetActive(false);
    ads.AdsCallBackHandle = nullptr;
    StartRoutine(ShowAddGold(awardAdGold));
    awardAdGold = 0;
    btnDouble->SetActive(false);
    return;
  }
  awardAdGold = 0;
  MainUI::Instance()->waitAdPanel->SetActive(false);
  ads.AdsCallBackHandle = nullptr;
}

rt::Routine NextUI::ShowAddGold(int nGold) {
  m_nShowerGold += nGold;
  rt::TemplatePtr image = rt::Assets::Current().LoadTemplate(kGoldImagePath);
  // The video has been watched: a missing picture costs the shower, not the gold.
  if (!image) rt::Log::Error(std::string("gold image ") + kGoldImagePath + " is missing; the bonus is paid without it");
  rt::Transform& canvas = MainUI::Instance()->GetTransform();
  for (int i = 1; i <= kGoldImages; ++i) {
    if (image) {
      rt::GameObject& gold = rt::Instantiate(*image, &canvas);
      rt::Transform& t = gold.GetTransform();
      const rt::Vector3 from = goldImage1->GetTransform().Position();
      const float r = rt::Random::Range(-kGoldSpread, kGoldSpread);
      t.SetPosition({from.x + r * kGoldSpreadUnit, from.y, from.z});
      rt::Tweens::Move(t, goldEnd->GetTransform().Position(), kGoldFlightSeconds, false)
          .SetLink(*this)
          .OnComplete([this, g = rt::RefOf(gold)] { OnCompleteAddGold(g); });
    }
    co_await rt::Seconds{rt::Random::Range(0.0f, kGoldMaxPause)};
  }
  PayShowerGold();
}

void NextUI::PayShowerGold() {
  if (m_nShowerGold == 0) return;
  // At shutdown the saved data may be gone before this screen.
  auto data = GameData::Instance();
  if (!data) return;
  data->SetGold(data->Gold() + std::exchange(m_nShowerGold, 0));
  if (auto counter = GoldUI::Instance()) counter->UpdateGold();
}

void NextUI::OnCompleteAddGold(rt::Ref<rt::GameObject> gold) { rt::Destroy(gold); }

}  // namespace game
