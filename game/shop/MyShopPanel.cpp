#include "shop/MyShopPanel.h"

#include "rt/GameObject.h"

namespace game {

void MyShopPanel::Describe(rt::TypeBuilder<MyShopPanel>& b) {
  b.Field("shopPanel", &MyShopPanel::shopPanel);
  b.Operation("OnClickCloseShop", &MyShopPanel::OnClickCloseShop);
}

void MyShopPanel::OnClickCloseShop() { shopPanel->SetActive(false); }

}  // namespace game
