#pragma once
// One skin's cell in the shop: its icon, the lock badge with the price or the video
// progress while the skin is not owned, the "IN USE" / "OWNED" badge once it is, and the
// tap on it: preview, then equip, buy with gold, or watch a rewarded video towards the
// unlock. The cell keeps only what its last refresh told it; the record is the panel's.

#include <string>

#include "rt/core/Component.h"
#include "rt/ui/Ui.h"

namespace game {

class MyShopItem : public rt::Component {
  RT_COMPONENT(MyShopItem)

 public:
  /// The six configured references below.
  static void Describe(rt::TypeBuilder<MyShopItem>& b);

  /// Before its first frame: the button on the cell's own object calls OnClickItem.
  void Start() override;

  /// The skin's address and its icon, "Icons/" + iconName.
  void InitItem(const std::string& iconName, int idx, int tab);
  /// Takes the refreshed values (type, value, equipped, progress) and redraws the cell.
  void UpdateItemInfo(bool used, int atype, int avalue, int curvalue);
  /// Redraws the badges and the background from the values of the last refresh and the
  /// owned amount in the record, read afresh.
  void UpdateItem();
  /// The tap: previews the skin, then equips it when owned, or starts its video unlock, or
  /// buys it when the gold of the last refresh covers the price. Nothing else otherwise.
  void OnClickItem();
  /// Asks for a rewarded video towards this skin behind the waiting panel, unless the
  /// count already reaches the number needed.
  void AdActiveSkin();
  /// The ad manager's result handler while this cell's video is out: shows the loaded
  /// video; a completion counts it once; anything else counts nothing.
  void OnRewardAdCallBack(const std::string& callName, const std::string& message);

  /// Index of the skin in its tab.
  int Idx() const { return m_idx; }
  /// Tab of the skin.
  int Tab() const { return m_tab; }
  /// The skin is its tab's equipped one; setting it redraws the cell.
  bool Used() const { return m_used; }
  void SetUsed(bool used);
  /// Gold (type 1) or completed videos (type 2) as last refreshed; setting it redraws.
  int curValue() const { return m_curvalue; }
  void SetCurValue(int value);

  /// The cell's background.
  rt::Ref<rt::Image> baseImage;
  /// The skin's icon.
  rt::Ref<rt::Image> iconImage;
  /// The lock badge, shown while the skin is not owned.
  rt::Ref<rt::Image> activeImage;
  /// Price or video progress on the lock badge.
  rt::Ref<rt::TextLabel> activeText;
  /// Owned amount of a type-3 skin.
  rt::Ref<rt::TextLabel> amountText;
  /// The owned badge ("IN USE" or "OWNED").
  rt::Ref<rt::Image> stateImage;

 private:
  int m_idx = 0;
  int m_tab = 0;
  bool m_used = false;
  int m_atype = 0;
  int m_avalue = 0;
  int m_curvalue = 0;
  rt::Ref<rt::Button> m_button;
};

}  // namespace game
