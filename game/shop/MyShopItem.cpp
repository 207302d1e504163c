/*
 * Draws one skin's cell and turns a tap on it into a preview, an equip, a purchase or a video
 * request. MyShopPanel pushes type, value, equipped flag and progress in; the cell keeps them for
 * drawing and for deciding the tap, but asks the panel for the owned amount each time. Purchases
 * and counted videos go back to the panel, which saves them and refreshes the cells, so nothing
 * here redraws afterwards. InitItem has to come before the first refresh, because the amount is
 * looked up by tab and index.
 */
#include "shop/MyShopItem.h"

#include <string>
#include <utility>

#include "ads/CSJSDKManager.h"
#include "core/GameData.h"
#include "rt/core/GameObject.h"
#include "rt/data/Text.h"
#include "rt/ui/Sprite.h"
#include "screens/GoldUI.h"
#include "screens/MainUI.h"
#include "shop/MyShopPanel.h"

namespace game {
namespace {
// MyShopPanel::UpdateSkinItems tests 1 and 2 as plain numbers when it picks the progress to pass,
// so both places must change together.
constexpr int kGoldType = 1;
constexpr int kVideoType = 2;
constexpr int kCountedType = 3;
const rt::Color kShortColor{1, 0, 0, 1};
const rt::Color kEnoughColor{1, 1, 1, 1};
}  // namespace

void MyShopItem::Describe(rt::TypeBuilder<MyShopItem>& b) {
  b.Field("baseImage", &MyShopItem::baseImage)
      .Field("iconImage", &MyShopItem::iconImage)
      .Field("activeImage", &MyShopItem::activeImage)
      .Field("activeText", &MyShopItem::activeText)
      .Field("amountText", &MyShopItem::amountText)
      .Field("stateImage", &MyShopItem::stateImage);
}

void MyShopItem::Start() {
  m_button = GetComponent<rt::Button>();
  if (m_button)
    m_button->AddClickListener([cell = rt::RefOf(*this)] {
      if (cell) cell->OnClickItem();
    });
}

void MyShopItem::InitItem(const std::string& iconName, int idx, int tab) {
  m_idx = idx;
  m_tab = tab;
  iconImage->SetOverrideSprite(rt::Sprites::Load("Icons/" + iconName));
}

void MyShopItem::UpdateItemInfo(bool used, int atype, int avalue, int curvalue) {
  m_atype = atype;
  m_avalue = avalue;
  m_used = used;
  m_curvalue = curvalue;
  UpdateItem();
}

void MyShopItem::UpdateItem() {
  const int amount = MyShopPanel::Instance()->GetSkinAmount(m_tab, m_idx);
  if (amount <= 0) {
    activeImage->GetGameObject().SetActive(true);
    stateImage->GetGameObject().SetActive(false);
    // Another type leaves the lock badge's picture and text as they were.
    if (m_atype == kVideoType) {
      activeImage->SetOverrideSprite(rt::Sprites::Load("UI/Movie_ICON"));
      activeText->SetText(rt::Text::Of(m_curvalue) + " / " + rt::Text::Of(m_avalue));
    } else if (m_atype == kGoldType) {
      activeImage->SetOverrideSprite(rt::Sprites::Load("UI/Shop_Gold"));
      activeText->SetText(rt::Text::Of(m_avalue));
      // Gold equal to the price is enough: at a price of 100, 99 shows red and 100 white.
      activeText->SetColor(m_curvalue < m_avalue ? kShortColor : kEnoughColor);
    }
  } else {
    activeImage->GetGameObject().SetActive(false);
    stateImage->GetGameObject().SetActive(true);
    stateImage->SetOverrideSprite(rt::Sprites::Load(m_used ? "UI/Font/Use" : "UI/Font/Unlock"));
    if (m_atype == kCountedType) {
      // In steps: GCC 12 warns (-Wrestrict, wrongly) on "x" + a temporary string here.
      std::string text = "x";
      text += rt::Text::Of(amount);
      amountText->SetText(std::move(text));
    }
  }
  baseImage->SetOverrideSprite(rt::Sprites::Load(m_used ? "UI/Show_choice" : "UI/Show_Nochoice"));
}

void MyShopItem::OnClickItem() {
  MyShopPanel& shop = *MyShopPanel::Instance();
  const int amount = shop.GetSkinAmount(m_tab, m_idx);
  // Whatever its state, the tapped skin is previewed.
  shop.UpdateSkin(m_tab, m_idx);
  // UpdateSkin throws for a faulty catalogue entry, which ends the tap before anything is equipped
  // or paid for.
  if (amount >= 1) {
    if (!m_used) shop.UseSkin(m_tab, m_idx);
    return;
  }
  if (m_atype == kVideoType) {
    AdActiveSkin();
    return;
  }
  if (m_atype == kGoldType && m_curvalue >= m_avalue) {
    GameData& data = *GameData::Instance();
    // Paid before AddSkinAmount, whose refresh hands the gold total to the gold-priced cells: 500
    // less 300 redraws them against 200.
    data.SetGold(data.Gold() - m_avalue);
    GoldUI::Instance()->UpdateGold();
    // Owned now, not yet equipped: a second tap equips it.
    shop.AddSkinAmount(m_tab, m_idx);
  }
}

void MyShopItem::AdActiveSkin() {
  if (m_curvalue >= m_avalue) return;
  MainUI::Instance()->waitAdPanel->SetActive(true);
  CSJSDKManager& ads = *CSJSDKManager::Instance();
  // By handle: a pair that comes after the cell is gone reaches nothing.
  ads.AdsCallBackHandle = [cell = rt::RefOf(*this)](std::string callName, std::string message) {
    if (cell) cell->OnRewardAdCallBack(callName, message);
  };
  // Requested last, so the handler is already in place for whatever result arrives.
  ads.LoadExpressRewardAd();
}

void MyShopItem::OnRewardAdCallBack(const std::string& callName, const std::string& message) {
  CSJSDKManager& ads = *CSJSDKManager::Instance();
  // A loaded video is no outcome yet: the waiting panel and the handler both stay.
  if (callName == "RewardLoad" && message == "Loaded") {
    ads.ShowExpressRewardAd();
    return;
  }
  MainUI::Instance()->waitAdPanel->SetActive(false);
  // Cleared on the first outcome: the verify and close that follow a completion reach
  // nobody, so one video counts once.
  ads.AdsCallBackHandle = nullptr;
  // With 2 of 3 videos counted, this one makes 3 and the panel unlocks the skin.
  if (callName == "RewardAds" && message == "Complete") MyShopPanel::Instance()->AddAdValue(m_tab, m_idx);
}

// Changes the cell's copy only; the next UpdateItemInfo overwrites it.
void MyShopItem::SetUsed(bool used) {
  m_used = used;
  UpdateItem();
}

void MyShopItem::SetCurValue(int value) {
  m_curvalue = value;
  UpdateItem();
}

}  // namespace game
