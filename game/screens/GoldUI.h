#pragma once
// The gold counter: the saved gold total, read afresh at every refresh.

#include "core/SingletonComponent.h"
#include "rt/ui/Ui.h"

namespace game {

class GoldUI : public SingletonComponent<GoldUI> {
  RT_COMPONENT(GoldUI)

 public:
  /// Field "txtGold"; message "OnShowUI".
  static void Describe(rt::TypeBuilder<GoldUI>& b);

  /// Refreshes the total.
  void OnShowUI();
  /// Shows the saved gold total in plain digits; called by whatever changed it.
  void UpdateGold();

  /// The gold total.
  rt::Ref<rt::TextLabel> txtGold;
};

}  // namespace game
