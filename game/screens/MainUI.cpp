/*
 * Turns whole screens on and off and tells the shown ones to refresh. The four Show operations
 * share Switch and differ in their two lists and in the messages that follow. The screens are
 * reached by message name, so each needs an "OnShowUI" registered in its Describe.
 */
#include "screens/MainUI.h"

#include "rt/core/Message.h"
#include "shop/MyShopPanel.h"

namespace game {

void MainUI::Describe(rt::TypeBuilder<MainUI>& b) {
  b.Field("setupUI", &MainUI::setupUI)
      .Field("gameUI", &MainUI::gameUI)
      .Field("startUI", &MainUI::startUI)
      .Field("nextUI", &MainUI::nextUI)
      .Field("retryUI", &MainUI::retryUI)
      .Field("goldUI", &MainUI::goldUI)
      .Field("waitAdPanel", &MainUI::waitAdPanel);
}

void MainUI::Start() { MyShopPanel::Instance()->OnClickCloseShop(); }

void MainUI::Switch(Screens hide, Screens show) {
  // Hiding comes first because a closing screen may still have work to finish: the victory screen
  // pays leftover shower gold when disabled, and the gold counter's refresh then shows it.
  for (const auto& screen : hide) screen->SetActive(false);
  for (const auto& screen : show) screen->SetActive(true);
}

void MainUI::ShowStart() {
  Switch({gameUI, nextUI, retryUI}, {startUI, setupUI, goldUI});
  rt::SendMessage(*startUI, "OnShowUI");
  rt::SendMessage(*setupUI, "OnShowUI");
  rt::SendMessage(*goldUI, "OnShowUI");
}

void MainUI::ShowGame() {
  Switch({nextUI, retryUI, startUI, setupUI}, {gameUI, goldUI});
  rt::SendMessage(*gameUI, "OnShowUI");
  rt::SendMessage(*goldUI, "OnShowUI");
}

void MainUI::ShowRetry(bool bReborn) {
  Switch({gameUI, nextUI, startUI, goldUI}, {retryUI, setupUI});
  rt::SendMessage(*retryUI, "OnShowUI", bReborn);
  rt::SendMessage(*setupUI, "OnShowUI");
}

void MainUI::ShowNext() {
  Switch({gameUI, startUI, retryUI}, {nextUI, setupUI, goldUI});
  rt::SendMessage(*nextUI, "OnShowUI");
  rt::SendMessage(*setupUI, "OnShowUI");
  rt::SendMessage(*goldUI, "OnShowUI");
}

}  // namespace game
