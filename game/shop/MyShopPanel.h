#pragma once
// The skin shop's panel. This form opens closed and can be closed; the catalogue, the cells
// and the preview come with the shop's own work.

#include "core/SingletonComponent.h"

namespace game {

class MyShopPanel : public SingletonComponent<MyShopPanel> {
  RT_COMPONENT(MyShopPanel)

 public:
  /// Field "shopPanel"; operation "OnClickCloseShop".
  static void Describe(rt::TypeBuilder<MyShopPanel>& b);

  /// Hides the shop's panel.
  void OnClickCloseShop();

  /// The shop's panel.
  rt::Ref<rt::GameObject> shopPanel;
};

}  // namespace game
