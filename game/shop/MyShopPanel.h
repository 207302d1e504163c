#pragma once
// The skin shop's panel. This form opens closed, opens from the start screen and can be
// closed; the catalogue, the cells and the preview come with the shop's own work.

#include "core/SingletonComponent.h"

namespace game {

class MyShopPanel : public SingletonComponent<MyShopPanel> {
  RT_COMPONENT(MyShopPanel)

 public:
  /// Field "shopPanel"; operations "OnClickShowShop", "OnClickCloseShop".
  static void Describe(rt::TypeBuilder<MyShopPanel>& b);

  /// Shows the shop's panel.
  void OnClickShowShop();
  /// Hides the shop's panel.
  void OnClickCloseShop();

  /// The shop's panel.
  rt::Ref<rt::GameObject> shopPanel;
};

}  // namespace game
