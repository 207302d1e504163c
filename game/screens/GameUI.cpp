/*
 * Fills the in-game HUD when asked and keeps one value between calls, the index of the countdown
 * picture. A countdown runs as CountdownStart, then CountdownNext until it returns false. The
 * panel is still up at that point, and HideCountdown takes it down. The progress bar keeps no
 * state here: each update works out its share again from the block count in GameLogic.
 */
#include "screens/GameUI.h"

#include "core/GameData.h"
#include "core/GameLogic.h"
#include "rt/core/GameObject.h"
#include "rt/data/Text.h"
#include "rt/motion/Tween.h"

namespace game {
namespace {
// The bar's end value. A stage with no counted pieces has no share to show: the bar stays
// empty instead of taking the result of a division by zero.
float PassedShare(int nPassBlock, int nBlockCount) {
  if (nBlockCount <= 0) return 0;
  // Dividing as floats keeps the fraction: 3 of 12 gives 0.25, where whole numbers would give 0.
  return static_cast<float>(nPassBlock) / static_cast<float>(nBlockCount);
}
}  // namespace

void GameUI::Describe(rt::TypeBuilder<GameUI>& b) {
  b.Field("txtLevel", &GameUI::txtLevel)
      .Field("txtCountdown", &GameUI::txtCountdown)
      .Field("pnlCD", &GameUI::pnlCD)
      .Field("progressSlider", &GameUI::progressSlider)
      .Field("imgCountdown", &GameUI::imgCountdown);
  b.Message("OnShowUI", &GameUI::OnShowUI);
  b.Message("ShowCountdown", &GameUI::ShowCountdown);
}

void GameUI::OnShowUI() {
  HideCountdown();
  txtLevel->SetText(rt::Text::Of(GameData::Instance()->CurStage()));
}

void GameUI::ShowCountdown(int nCount) {
  (void)nCount;
  pnlCD->SetActive(true);
}

void GameUI::HideCountdown() {
  pnlCD->SetActive(false);
  for (const auto& image : imgCountdown) image->GetGameObject().SetActive(false);
}

bool GameUI::CountdownStart() {
  pnlCD->SetActive(true);
  _countDown = static_cast<int>(imgCountdown.size());
  return _countDown > 0;
}

bool GameUI::CountdownNext() {
  const int count = static_cast<int>(imgCountdown.size());
  // Right after CountdownStart the index equals the picture count, so there is nothing to hide
  // yet. With three pictures the calls show 2, 1 and 0, and the fourth hides 0 and returns false.
  if (_countDown >= 0 && _countDown < count) imgCountdown[_countDown]->GetGameObject().SetActive(false);
  --_countDown;
  if (_countDown < 0) return false;
  imgCountdown[_countDown]->GetGameObject().SetActive(true);
  return true;
}

void GameUI::UpdateStageProgress(int nPassBlock, float fDuration) {
  const float share = PassedShare(nPassBlock, GameLogic::Instance()->GetBlockCount());
  rt::Tweens::SliderValue(*progressSlider, share, fDuration, /*snap=*/false);
}

}  // namespace game
