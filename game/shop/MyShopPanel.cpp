#include "shop/MyShopPanel.h"

#include "rt/GameObject.h"

namespace game {

void MyShopPanel::Describe(rt::TypeBuilder<MyShopPanel>& b) {
  b.Field("shopPanel", &MyShopPanel::shopPanel);
  b.Operation("OnClickShowShop", &MyShopPanel::OnClickShowShop)
      .Operation("OnClickCloseShop", &MyShopPanel::OnClickCloseShop);
}

void MyShopPanel::OnClickShowShop() { shopPanel->SetActive(true); }

void MyShopPanel::OnClickCloseShop() { shopPanel->SetActive(false); }

}  // namespace game
