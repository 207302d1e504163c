/*
 * Keeps no copy of the gold: opening the counter and UpdateGold both read GameData again and
 * rewrite the label.
 */
#include "screens/GoldUI.h"

#include "core/GameData.h"
#include "rt/data/Text.h"

namespace game {

void GoldUI::Describe(rt::TypeBuilder<GoldUI>& b) {
  b.Field("txtGold", &GoldUI::txtGold);
  b.Message("OnShowUI", &GoldUI::OnShowUI);
}

void GoldUI::OnShowUI() { UpdateGold(); }

void GoldUI::UpdateGold() { txtGold->SetText(rt::Text::Of(GameData::Instance()->Gold())); }

}  // namespace game
