#include "screens/NextUI.h"

#include "core/GameData.h"
#include "player/PlayerControl.h"
#include "rt/GameObject.h"
#include "rt/Text.h"
#include "rt/Tween.h"

namespace game {
namespace {
// The multiplication sign and one space before the gold picked up.
constexpr const char* kBonusPrefix = "\u00D7 ";
constexpr float kSwingAngle = 90;
constexpr float kSwingSeconds = 1;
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
}

void NextUI::OnShowUI() {
  btnDouble->SetActive(true);
  txtLevel->SetText(rt::Text::Of(GameData::Instance()->CurStage()));
  txtBonus->SetText(kBonusPrefix + rt::Text::Of(PlayerControl::Instance()->GetEatGold()));
  TweenRateArrow();
}

void NextUI::TweenRateArrow() {
  rt::Transform& arrow = rateArrow->GetTransform();
  const rt::Vector3 angles = arrow.LocalEulerAngles();
  arrow.SetLocalEulerAngles({angles.x, angles.y, kSwingAngle});
  rt::Tweens::LocalRotate(arrow, {angles.x, angles.y, -kSwingAngle}, kSwingSeconds, rt::RotateMode::Fast)
      .SetLoops(-1, rt::LoopType::Yoyo)
      .SetEase(rt::Ease::InOutCubic);
}

}  // namespace game
