#pragma once
// The skin shop's panel and its data: the catalogue of skins ("config/shop", read only)
// and the player's record of owned, equipped and video-counted skins, kept as JSON text
// under "ShopSave" in the preferences store. The record is an object of integers whose
// member order matters: its first member is always "tab_0", which the character reads by
// position. The catalogue is trusted content: a fault in it ends the operation that meets
// it with a ConfigError (logged by the caller's error boundary). The formats and the
// handling of a damaged record are in docs/saved-data.md.

#include <string>

#include "core/GameConfig.h"
#include "core/SingletonComponent.h"
#include "rt/Json.h"
#include "rt/Template.h"

namespace game {

class MyShopPanel : public SingletonComponent<MyShopPanel> {
  RT_COMPONENT(MyShopPanel)

 public:
  /// Field "shopPanel"; operations "OnClickShowShop", "OnClickCloseShop".
  static void Describe(rt::TypeBuilder<MyShopPanel>& b);

  /// At creation: registers the singleton, loads the catalogue and the cell template, then
  /// the record, so the record is in memory before any start step reads it.
  void Awake() override;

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

  /// Shows the shop's panel.
  void OnClickShowShop();
  /// Hides the shop's panel.
  void OnClickCloseShop();

  /// The shop's panel.
  rt::Ref<rt::GameObject> shopPanel;

 private:
  /// Builds the default record from the catalogue and reads the stored one over it; a
  /// damaged stored record is kept aside and the default used.
  void LoadData();

  /// "tabcount" of the catalogue.
  int CatalogueTabCount() const;
  /// The list "tab_<tab>" of the catalogue.
  rt::JsonDoc CatalogueTab(int tab) const;
  /// Entry idx of tab `tab`, an object.
  rt::JsonDoc CatalogueEntry(int tab, int idx) const;
  /// A required string member of entry (tab, idx).
  std::string CatalogueString(int tab, int idx, const char* name) const;

  /// The cell template "UIPrefabs/ShopItem"; none until the content has one.
  rt::TemplatePtr m_itemTemplate;
  /// The catalogue, read only after loading.
  rt::JsonDoc m_shopData;
  /// The record, changed in place and written back whole by SaveData.
  rt::JsonDoc m_saveData;
};

}  // namespace game
