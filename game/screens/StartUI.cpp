/*
 * Shows the current stage number and, on the start button, brings up the HUD through MainUI before
 * it sets the character going, so the run begins with its screen already refreshed.
 */
#include "screens/StartUI.h"

#include "core/GameData.h"
#include "player/PlayerControl.h"
#include "rt/data/Text.h"
#include "screens/MainUI.h"

namespace game {

void StartUI::Describe(rt::TypeBuilder<StartUI>& b) {
  b.Field("btnStart", &StartUI::btnStart).Field("txtLevel", &StartUI::txtLevel);
  b.Message("OnShowUI", &StartUI::OnShowUI);
  b.Operation("OnClickStart", &StartUI::OnClickStart);
}

void StartUI::OnShowUI() { txtLevel->SetText(rt::Text::Of(GameData::Instance()->CurStage())); }

void StartUI::OnClickStart() {
  MainUI::Instance()->ShowGame();
  PlayerControl::Instance()->Go();
}

}  // namespace game
