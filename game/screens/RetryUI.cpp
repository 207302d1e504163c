/*
 * Sets up the retry screen in one of two modes and handles its two buttons. In revive mode
 * OnShowUI starts the DelayShowRetry routine, which holds the retry button back until its count
 * ends; otherwise that button shows at once. Both buttons go through GameLogic for the stage and
 * MainUI for the screens.
 */
#include "screens/RetryUI.h"

#include "core/GameData.h"
#include "core/GameLogic.h"
#include "rt/core/GameObject.h"
#include "rt/data/Text.h"
#include "screens/MainUI.h"

namespace game {
namespace {
constexpr int kRetryDelaySecs = 3;
}  // namespace

void RetryUI::Describe(rt::TypeBuilder<RetryUI>& b) {
  b.Field("btnReborn", &RetryUI::btnReborn)
      .Field("btnRetry", &RetryUI::btnRetry)
      .Field("txtCountdown", &RetryUI::txtCountdown)
      .Field("txtLevel", &RetryUI::txtLevel);
  b.Message("OnShowUI", &RetryUI::OnShowUI);
  b.Operation("OnClickReborn", &RetryUI::OnClickReborn).Operation("OnClickRetry", &RetryUI::OnClickRetry);
}

void RetryUI::OnShowUI(bool bReborn) {
  txtLevel->SetText(rt::Text::Of(GameData::Instance()->CurStage()));
  if (bReborn) {
    btnReborn->SetActive(true);
    btnRetry->SetActive(false);
    // The last countdown left its final number in the label, and the routine writes a new one only
    // after the end of the frame.
    txtCountdown->SetText("");
    txtCountdown->SetEnabled(true);
    StartRoutine(DelayShowRetry(kRetryDelaySecs));
  } else {
    txtCountdown->SetEnabled(false);
    btnReborn->SetActive(false);
    btnRetry->SetActive(true);
  }
}

rt::Routine RetryUI::DelayShowRetry(int secs) {
  co_await rt::EndOfFrame{};
  // With secs at 3 the label reads 3, 2, 1, a second each; 0 is never shown.
  for (int i = secs; i > 0; --i) {
    txtCountdown->SetText(rt::Text::Of(i));
    co_await rt::Seconds{1.0f};
  }
  txtCountdown->SetEnabled(false);
  btnRetry->SetActive(true);
}

void RetryUI::OnClickReborn() {
  // Hiding this screen first also ends a countdown still running.
  MainUI::Instance()->ShowGame();
  GameLogic::Instance()->RebornGame();
}

void RetryUI::OnClickRetry() {
  GameLogic::Instance()->StartGame(false);
  MainUI::Instance()->ShowStart();
}

}  // namespace game
