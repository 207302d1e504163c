#pragma once
// The skin shop's panel and its data: the catalogue of skins ("config/shop", read only)
// and the player's record of owned, equipped and video-counted skins, kept as JSON text
// under "ShopSave" in the preferences store. The screen side builds one cell (MyShopItem)
// per catalogue entry, shows the cells of the selected tab, refreshes them from the record
// on opening and after every change, and keeps a 3D preview of the body skins (tab 0).
// The record is an object of integers whose member order matters: its first member is
// always "tab_0", which the character reads by position. The catalogue is trusted content:
// a fault in it ends the operation that meets it with a ConfigError (logged by the caller's
// error boundary). The formats and the handling of a damaged record are in
// docs/saved-data.md; the screen is in docs/ui.md.

#include <string>
#include <vector>

#include "core/GameConfig.h"
#include "core/SingletonComponent.h"
#include "rt/data/Json.h"
#include "rt/data/Template.h"
#include "rt/ui/Ui.h"

namespace rt {
class Transform;
}

namespace game {

class MyShopItem;

class MyShopPanel : public SingletonComponent<MyShopPanel> {
  RT_COMPONENT(MyShopPanel)

 public:
  /// The configured fields below; operations "OnClickShowShop", "OnClickCloseShop",
  /// "UpdateSkins".
  static void Describe(rt::TypeBuilder<MyShopPanel>& b);

  /// At creation: registers the singleton, loads the catalogue and the cell template, then
  /// the record, so the record is in memory before any start step reads it.
  void Awake() override;
  /// Before the first frame: the preview's holder when unset, the tabs, then every cell of
  /// every tab.
  void Start() override;

  /// Writes the record under "ShopSave" and saves the store. Throws (and writes nothing)
  /// when no record was loaded, so a stored record is never replaced by an empty one.
  void SaveData();
  /// Owned amount of skin (tab, idx): the record's "am_<tab>-<idx>", 0 when absent.
  int GetSkinAmount(int tab, int idx) const;
  /// Completed videos towards skin (tab, idx): "ad_<tab>-<idx>", 0 when absent.
  int GetAdValue(int tab, int idx) const;
  /// The model name of skin (tab, idx) in the catalogue; throws ConfigError for an address
  /// outside the catalogue or an entry without a string "name".
  std::string GetSkinName(int tab, int idx) const;

  /// The catalogue as loaded (null when it could not be loaded).
  const rt::JsonDoc& shopData() const { return m_shopData; }
  /// The record in memory (null when it could not be loaded).
  const rt::JsonDoc& saveData() const { return m_saveData; }

  /// Collects the tab toggles under `shopToggleGroup` (depth-first, active ones); a
  /// toggle's place in that order is its tab. Each change of one calls OnTabChange.
  void InitToggles();
  /// Makes the cells of all tabs, once, in catalogue order, then shows tab `m_curTab`.
  void InitShopItems();
  /// One new cell under `shopItemList`; none (logged) without a usable cell template.
  rt::Ref<MyShopItem> AddShopItem();
  /// Switches to the tab of the first toggle that is on; the shown tab, or none on, changes
  /// nothing. The argument is not used.
  void OnTabChange(bool isOn);
  /// Shows the cells of `m_curTab` and hides the others.
  void SwtichItems();
  /// Refreshes every cell from the catalogue, the record and the gold total.
  void UpdateSkinItems();
  /// Shows skin (tab, idx) in the preview; only tab 0's skins are previewed.
  void UpdateSkin(int tab, int idx);
  /// Previews the equipped skin of every tab (so tab 0's).
  void UpdateSkins();
  /// One more owned of skin (tab, idx); saves and refreshes the cells.
  void AddSkinAmount(int tab, int idx);
  /// One more completed video towards skin (tab, idx); saves, and unlocks the skin when the
  /// count reaches its "avalue". The count is kept after the unlock.
  void AddAdValue(int tab, int idx);
  /// Equips skin (tab, idx) of its tab: saves, refreshes the cells and dresses the
  /// character. Equipping the skin already worn does nothing. Ownership is not checked.
  void UseSkin(int tab, int idx);

  /// Shows the shop's panel, then refreshes the cells.
  void OnClickShowShop();
  /// Hides the shop's panel.
  void OnClickCloseShop();

  /// The tab whose cells are shown.
  int CurTab() const { return m_curTab; }
  /// All cells of all tabs, in catalogue order.
  const std::vector<rt::Ref<MyShopItem>>& ShopItems() const { return m_shopItemList; }
  /// Entry (tab, idx)'s "atype" and "avalue" (ConfigError when missing or not integers).
  int GetSkinType(int tab, int idx) const;
  int GetSkinValue(int tab, int idx) const;

  /// The shop's panel.
  rt::Ref<rt::GameObject> shopPanel;
  /// Parent of the tab toggles.
  rt::Ref<rt::ToggleGroup> shopToggleGroup;
  /// Where the cells are made.
  rt::Ref<rt::GameObject> shopItemList;
  /// Holder of the preview model, its first child; the holder turns it in the preview.
  /// Left unset (the canvas is a template and cannot name scene objects), the start step
  /// takes the scene's "ShopStage/charactor".
  rt::Ref<rt::Transform> charactor;

 private:
  /// Builds the default record from the catalogue and reads the stored one over it; a
  /// damaged stored record is kept aside and the default used.
  void LoadData();

  /// The loaded catalogue, walked by its faults' words.
  rt::JsonDocReader Catalogue() const;
  /// "tabcount" of the catalogue.
  int CatalogueTabCount() const;
  /// The list "tab_<tab>" of the catalogue.
  rt::JsonDocReader CatalogueTab(int tab) const;
  /// Entry idx of tab `tab`, an object; a caller that needs several of its members reads
  /// it once.
  rt::JsonDocReader CatalogueEntry(int tab, int idx) const;
  /// The equipped index of a tab, "tab_<tab>" of the record.
  int EquippedOf(int tab) const;

  /// The tab whose cells are shown.
  int m_curTab = 0;
  /// All cells of all tabs, in creation order; made once, never rebuilt.
  std::vector<rt::Ref<MyShopItem>> m_shopItemList;
  /// The tab toggles; a toggle's place is its tab.
  std::vector<rt::Ref<rt::Toggle>> m_toggles;
  /// The cell template "UIPrefabs/ShopItem"; none until the content has one.
  rt::TemplatePtr m_itemTemplate;
  /// The catalogue, read only after loading.
  rt::JsonDoc m_shopData;
  /// The record, changed in place and written back whole by SaveData.
  rt::JsonDoc m_saveData;
};

}  // namespace game
