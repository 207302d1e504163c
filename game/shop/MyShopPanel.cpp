#include "shop/MyShopPanel.h"

#include <optional>
#include <vector>

#include "core/GameData.h"
#include "player/PlayerControl.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Transform.h"
#include "rt/data/Assets.h"
#include "rt/data/Prefs.h"
#include "shop/MyShopItem.h"

namespace game {
namespace {
constexpr const char* kCatalogue = "config/shop";
constexpr const char* kItemTemplate = "UIPrefabs/ShopItem";
constexpr const char* kSaveKey = "ShopSave";
constexpr const char* kDamagedKey = "ShopSave.damaged";
constexpr const char* kModelPrefix = "Cars/";
// The layer that only the preview camera draws.
constexpr const char* kPreviewLayer = "UI";
// Where the scene keeps the preview's holder, for a panel whose canvas cannot name it.
constexpr const char* kPreviewStage = "ShopStage";
constexpr const char* kPreviewHolder = "charactor";

std::string TabKey(int tab) { return "tab_" + std::to_string(tab); }
std::string SkinKey(const char* prefix, int tab, int idx) {
  return prefix + std::to_string(tab) + "-" + std::to_string(idx);
}
std::string AmountKey(int tab, int idx) { return SkinKey("am_", tab, idx); }
std::string AdKey(int tab, int idx) { return SkinKey("ad_", tab, idx); }

// The object and every active object below it go on `layer`.
void SetLayerOfActive(rt::GameObject& obj, int layer) {
  obj.SetLayer(layer);
  rt::Transform& t = obj.GetTransform();
  for (int i = 0; i < t.ChildCount(); ++i) {
    rt::GameObject& child = t.GetChild(i).GetGameObject();
    if (child.ActiveSelf()) SetLayerOfActive(child, layer);
  }
}

// Skin (tab, idx) as the faults of its catalogue entry name it.
std::string EntryWhere(int tab, int idx) {
  return "skin " + std::to_string(idx) + " of \"" + TabKey(tab) + "\" in the shop catalogue";
}

// The catalogue's faults name their place in the game's words: "skin 2 of "tab_0" ...".
const rt::JsonSource kCatalogueSource = ConfigSource(kCatalogue);
// The record's faults are reasons for keeping it aside; they are returned, not thrown.
const rt::JsonSource kRecordSource{kSaveKey, rt::JsonFault::Form::Own};

// A required member of skin (tab, idx)'s entry: missing, or not what it should be, is a
// ConfigError.
rt::JsonDocReader EntryMember(const rt::JsonDocReader& entry, int tab, int idx, const char* name) {
  return entry.Member(name, EntryWhere(tab, idx) + " has no \"" + name + "\"");
}
std::string NotA(const char* name, int tab, int idx, const char* kind) {
  return "\"" + std::string(name) + "\" of " + EntryWhere(tab, idx) + " is not " + kind;
}
std::string EntryString(const rt::JsonDocReader& entry, int tab, int idx, const char* name) {
  return EntryMember(entry, tab, idx, name).String(NotA(name, tab, idx, "a string"));
}
int EntryInt(const rt::JsonDocReader& entry, int tab, int idx, const char* name) {
  return static_cast<int>(EntryMember(entry, tab, idx, name)
                              .Whole(INT32_MIN, INT32_MAX, NotA(name, tab, idx, "a 32-bit integer")));
}

int MemberOr0(const rt::JsonDoc& record, const std::string& key) {
  return record.Has(key) ? record[key].ToInt32() : 0;
}

// Parses a stored record; on a fault, says why it cannot serve and leaves `out` alone.
std::optional<std::string> ReadRecord(const std::string& text, int tabCount, rt::JsonDoc& out) {
  rt::JsonDoc record;
  try {
    record = rt::JsonDoc::Parse(text);
  } catch (const rt::JsonError&) {
    return "not valid JSON";
  }
  try {
    const rt::JsonDocReader top(record.Raw(), kRecordSource);
    top.Object("not a JSON object");
    for (const auto& [name, member] : top.Members())
      member.Whole(INT32_MIN, INT32_MAX, "member \"" + name + "\" is not a 32-bit integer");
  } catch (const rt::JsonReadError& e) {
    return std::string(e.what());
  }
  // The character reads the equipped skin of tab 0 as the first member; a record that
  // does not start with it would dress it from some other member.
  if (tabCount > 0 && (record.Count() == 0 || record.NameAt(0) != TabKey(0)))
    return "its first member is not \"" + TabKey(0) + "\"";
  out = std::move(record);
  return std::nullopt;
}

// Moves damaged text out of the record's way under a key of its own, so the player's data
// is not lost and the next launch does not meet it again. Earlier kept texts stay.
void KeepDamaged(const std::string& text, const std::string& reason) {
  std::string key = kDamagedKey;
  for (int n = 2; rt::Prefs::HasKey(key); ++n) key = std::string(kDamagedKey) + "." + std::to_string(n);
  rt::Prefs::SetString(key, text);
  rt::Prefs::DeleteKey(kSaveKey);
  rt::Prefs::Save();
  rt::Log::Error(std::string("shop record \"") + kSaveKey + "\" is unusable (" + reason + "); kept its text under \"" +
                 key + "\" and started from the default record");
}
}  // namespace

void MyShopPanel::Describe(rt::TypeBuilder<MyShopPanel>& b) {
  b.Field("shopPanel", &MyShopPanel::shopPanel)
      .Field("shopToggleGroup", &MyShopPanel::shopToggleGroup)
      .Field("shopItemList", &MyShopPanel::shopItemList)
      .Field("charactor", &MyShopPanel::charactor);
  b.Operation("OnClickShowShop", &MyShopPanel::OnClickShowShop)
      .Operation("OnClickCloseShop", &MyShopPanel::OnClickCloseShop)
      .Operation("UpdateSkins", &MyShopPanel::UpdateSkins);
}

void MyShopPanel::Awake() {
  SingletonComponent<MyShopPanel>::Awake();
  rt::Assets& assets = rt::Assets::Current();
  const std::string where = std::string("the shop catalogue \"") + kCatalogue + "\"";
  std::optional<std::string> text = assets.LoadText(kCatalogue);
  if (!text) throw ConfigError(where + " is missing");
  rt::JsonDoc catalogue;
  try {
    catalogue = rt::JsonDoc::Parse(*text);
  } catch (const rt::JsonError&) {
    kCatalogueSource.Fail("", where + " is not valid JSON");
  }
  rt::JsonDocReader(catalogue.Raw(), kCatalogueSource).Object(where + " is not a JSON object");
  m_shopData = std::move(catalogue);
  m_itemTemplate = assets.LoadTemplate(kItemTemplate);
  LoadData();
}

void MyShopPanel::LoadData() {
  const int tabCount = CatalogueTabCount();
  rt::JsonDoc defaults = rt::JsonDoc::MakeObject();
  for (int t = 0; t < tabCount; ++t) {
    defaults.Set(TabKey(t), rt::JsonDoc(0));
    defaults.Set(AmountKey(t, 0), rt::JsonDoc(1));
  }

  // The default is not stored: until the first SaveData every launch builds it afresh.
  const std::string text = rt::Prefs::GetString(kSaveKey, defaults.ToJson());
  rt::JsonDoc record;
  if (std::optional<std::string> fault = ReadRecord(text, tabCount, record)) {
    KeepDamaged(text, *fault);
    m_saveData = std::move(defaults);
    return;
  }

  // A record saved before the catalogue gained a tab: the new tab's defaults go last, so
  // the members already there keep their places.
  std::vector<int> added;
  for (int t = 1; t < tabCount; ++t) {
    if (record.Has(TabKey(t))) continue;
    record.Set(TabKey(t), rt::JsonDoc(0));
    if (MemberOr0(record, AmountKey(t, 0)) < 1) record.Set(AmountKey(t, 0), rt::JsonDoc(1));
    added.push_back(t);
  }
  if (!added.empty()) {
    std::string tabs;
    for (int t : added) tabs += (tabs.empty() ? "" : ", ") + std::to_string(t);
    rt::Log::Write("shop record: the catalogue gained " + std::string(added.size() > 1 ? "tabs " : "tab ") + tabs +
                   "; added " + (added.size() > 1 ? "their" : "its") + " defaults at the end");
  }
  m_saveData = std::move(record);

  // An equipped index the tab does not have would leave the character without a model;
  // wear the tab's first skin instead. Only memory changes until the next SaveData.
  for (int t = 0; t < tabCount; ++t) {
    const int idx = m_saveData[TabKey(t)].ToInt32();
    const int count = static_cast<int>(CatalogueTab(t).Size());
    if (idx >= 0 && idx < count) continue;
    rt::Log::Error("shop record: " + TabKey(t) + " = " + std::to_string(idx) + " is no skin of the tab (it has " +
                   std::to_string(count) + "); equipping skin 0");
    m_saveData.Set(TabKey(t), rt::JsonDoc(0));
  }
}

void MyShopPanel::SaveData() {
  if (!m_saveData.IsObject()) throw ConfigError("the shop record is not loaded; nothing was saved");
  rt::Prefs::SetString(kSaveKey, m_saveData.ToJson());
  rt::Prefs::Save();
}

int MyShopPanel::GetSkinAmount(int tab, int idx) const { return MemberOr0(m_saveData, AmountKey(tab, idx)); }

int MyShopPanel::GetAdValue(int tab, int idx) const { return MemberOr0(m_saveData, AdKey(tab, idx)); }

std::string MyShopPanel::GetSkinName(int tab, int idx) const { return EntryString(CatalogueEntry(tab, idx), tab, idx, "name"); }

rt::JsonDocReader MyShopPanel::Catalogue() const {
  if (!m_shopData.IsObject()) throw ConfigError("the shop catalogue is not loaded");
  return rt::JsonDocReader(m_shopData.Raw(), kCatalogueSource);
}

int MyShopPanel::CatalogueTabCount() const {
  const rt::JsonDocReader catalogue = Catalogue();
  const int count = static_cast<int>(catalogue.Member("tabcount", "the shop catalogue has no \"tabcount\"")
                                         .Whole(INT32_MIN, INT32_MAX,
                                                "\"tabcount\" of the shop catalogue is not a 32-bit integer"));
  // Every tab has a list of its own: a count past the catalogue's members is a slip that
  // would build a default record of that many tabs. Name the first list it lacks.
  if (count > 0 && static_cast<size_t>(count) > m_shopData.Count())
    for (int t = 0; t < count; ++t) CatalogueTab(t);
  return count;
}

rt::JsonDocReader MyShopPanel::CatalogueTab(int tab) const {
  const std::string key = TabKey(tab);
  return Catalogue()
      .Member(key, "the shop catalogue has no \"" + key + "\"")
      .Array("\"" + key + "\" of the shop catalogue is not a list");
}

rt::JsonDocReader MyShopPanel::CatalogueEntry(int tab, int idx) const {
  const rt::JsonDocReader list = CatalogueTab(tab);
  const size_t count = list.Size();
  list.Expect(idx >= 0 && static_cast<size_t>(idx) < count,
              "the shop catalogue has no skin " + std::to_string(idx) + " in \"" + TabKey(tab) + "\" (it has " +
                  std::to_string(count) + ")");
  return list.Element(static_cast<size_t>(idx)).Object(EntryWhere(tab, idx) + " is not an object");
}

int MyShopPanel::GetSkinType(int tab, int idx) const { return EntryInt(CatalogueEntry(tab, idx), tab, idx, "atype"); }

int MyShopPanel::GetSkinValue(int tab, int idx) const { return EntryInt(CatalogueEntry(tab, idx), tab, idx, "avalue"); }

int MyShopPanel::EquippedOf(int tab) const {
  // Present for every tab of the catalogue once the record is loaded.
  return MemberOr0(m_saveData, TabKey(tab));
}

// ---- The screen ------------------------------------------------------------------------

void MyShopPanel::Start() {
  // Without a catalogue (already logged at creation) there is nothing to sell.
  if (!m_shopData.IsObject() || !m_saveData.IsObject()) return;
  // The canvas is a template of its own and cannot refer to the scene's preview stage.
  if (!charactor)
    if (auto stage = rt::GameObject::Find(kPreviewStage))
      if (rt::Transform* holder = stage->GetTransform().Find(kPreviewHolder)) charactor = rt::RefOf(*holder);
  if (!charactor)
    rt::Log::Error(std::string("MyShopPanel: no preview holder (charactor, or the scene's \"") + kPreviewStage + "/" +
                   kPreviewHolder + "\"); skins are not previewed");
  InitToggles();
  InitShopItems();
}

void MyShopPanel::InitToggles() {
  m_toggles.clear();
  if (!shopToggleGroup) return;
  // The screen switcher may have closed the panel already: "active" is judged below the
  // group, so a closed shop still finds the tabs it shows when open.
  rt::Transform& group = shopToggleGroup->GetTransform();
  for (const rt::Ref<rt::Toggle>& toggle : shopToggleGroup->GetGameObject().GetComponentsInChildren<rt::Toggle>(true)) {
    bool shown = true;
    for (rt::Transform* t = &toggle->GetTransform(); shown && t && t != &group; t = t->Parent())
      shown = t->GetGameObject().ActiveSelf();
    if (shown) m_toggles.push_back(toggle);
  }
  for (const rt::Ref<rt::Toggle>& toggle : m_toggles)
    toggle->AddValueChangedListener([panel = rt::RefOf(*this)](bool isOn) {
      if (panel) panel->OnTabChange(isOn);
    });
}

void MyShopPanel::InitShopItems() {
  const int tabCount = CatalogueTabCount();
  for (int t = 0; t < tabCount; ++t) {
    const int count = static_cast<int>(CatalogueTab(t).Size());
    for (int i = 0; i < count; ++i) {
      rt::Ref<MyShopItem> cell = AddShopItem();
      if (!cell) return;
      cell->InitItem(EntryString(CatalogueEntry(t, i), t, i, "icon"), i, t);
      m_shopItemList.push_back(cell);
    }
  }
  SwtichItems();
}

rt::Ref<MyShopItem> MyShopPanel::AddShopItem() {
  if (!m_itemTemplate) {
    rt::Log::Error(std::string("shop cell template ") + kItemTemplate + " is missing; the shop shows no skins");
    return {};
  }
  if (!shopItemList) {
    rt::Log::Error("MyShopPanel has no shopItemList to put its cells in; the shop shows no skins");
    return {};
  }
  rt::GameObject& obj = rt::Instantiate(*m_itemTemplate, &shopItemList->GetTransform());
  rt::Ref<MyShopItem> cell = obj.GetComponent<MyShopItem>();
  if (!cell) {
    rt::Destroy(obj);
    rt::Log::Error(std::string("shop cell template ") + kItemTemplate + " has no MyShopItem on its root; the shop shows no skins");
  }
  return cell;
}

void MyShopPanel::OnTabChange(bool isOn) {
  (void)isOn;
  for (size_t i = 0; i < m_toggles.size(); ++i) {
    if (!m_toggles[i] || !m_toggles[i]->IsOn()) continue;
    const int tab = static_cast<int>(i);
    if (tab == m_curTab) return;
    m_curTab = tab;
    SwtichItems();
    return;
  }
}

void MyShopPanel::SwtichItems() {
  for (const rt::Ref<MyShopItem>& cell : m_shopItemList)
    if (cell) cell->GetGameObject().SetActive(cell->Tab() == m_curTab);
}

void MyShopPanel::UpdateSkinItems() {
  for (const rt::Ref<MyShopItem>& cell : m_shopItemList) {
    if (!cell) continue;
    const int tab = cell->Tab();
    const int idx = cell->Idx();
    const rt::JsonDocReader entry = CatalogueEntry(tab, idx);
    const int type = EntryInt(entry, tab, idx, "atype");
    int progress = 0;
    if (type == 2)
      progress = GetAdValue(tab, idx);
    else if (type == 1)
      progress = GameData::Instance()->Gold();
    cell->UpdateItemInfo(EquippedOf(tab) == idx, type, EntryInt(entry, tab, idx, "avalue"), progress);
  }
}

void MyShopPanel::UpdateSkin(int tab, int idx) {
  const std::string name = GetSkinName(tab, idx);
  if (tab != 0) return;
  const std::string path = kModelPrefix + name;
  rt::TemplatePtr model = rt::Assets::Current().LoadTemplate(path);
  if (!model) {
    rt::Log::Error("skin model " + path + " is missing; the preview keeps its model");
    return;
  }
  if (!charactor) return;
  rt::Transform& holder = *charactor;
  if (rt::GameObject* shown = PlayerControl::ShownModel(holder)) rt::Destroy(*shown);
  rt::GameObject& shown = rt::Instantiate(*model, &holder);
  SetLayerOfActive(shown, rt::Layers::NameToIndex(kPreviewLayer));
  shown.GetTransform().SetLocalPosition({0, 0, 0});
  shown.GetTransform().SetLocalEulerAngles({0, 180, 0});
}

void MyShopPanel::UpdateSkins() {
  const int tabCount = CatalogueTabCount();
  for (int t = 0; t < tabCount; ++t) UpdateSkin(t, EquippedOf(t));
}

void MyShopPanel::AddSkinAmount(int tab, int idx) {
  m_saveData.Set(AmountKey(tab, idx), rt::JsonDoc(GetSkinAmount(tab, idx) + 1));
  SaveData();
  UpdateSkinItems();
}

void MyShopPanel::AddAdValue(int tab, int idx) {
  const int n = GetAdValue(tab, idx) + 1;
  m_saveData.Set(AdKey(tab, idx), rt::JsonDoc(n));
  SaveData();
  if (n < GetSkinValue(tab, idx))
    UpdateSkinItems();
  else
    AddSkinAmount(tab, idx);
}

void MyShopPanel::UseSkin(int tab, int idx) {
  if (EquippedOf(tab) == idx) return;
  m_saveData.Set(TabKey(tab), rt::JsonDoc(idx));
  SaveData();
  UpdateSkinItems();
  PlayerControl::Instance()->ChangeSkin(tab, idx);
}

void MyShopPanel::OnClickShowShop() {
  shopPanel->SetActive(true);
  UpdateSkinItems();
}

void MyShopPanel::OnClickCloseShop() { shopPanel->SetActive(false); }

}  // namespace game
