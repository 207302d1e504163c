// The shop's data side: the default record, the stored record's order and round trip, the
// handling of damaged or outgrown records, and the catalogue's lookups and faults.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "core/GameConfig.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/Json.h"
#include "rt/data/Prefs.h"
#include "rt/data/PrefsStore.h"
#include "shop/MyShopPanel.h"

namespace {
namespace fs = std::filesystem;
using game::MyShopPanel;

const fs::path kTwoTabs = SPLITSTRIDE_TEST_FIXTURES "/shop";
const fs::path kFourTabs = SPLITSTRIDE_TEST_FIXTURES "/shop-grown";
// The default record of the two-tab catalogue, as SaveData writes it.
const std::string kTwoTabDefault = R"({"tab_0":0,"am_0-0":1,"tab_1":0,"am_1-0":1})";

using Members = std::vector<std::pair<std::string, int>>;

Members MembersOf(const rt::JsonDoc& doc) {
  Members out;
  for (size_t i = 0; i < doc.Count(); ++i) out.emplace_back(doc.NameAt(i), doc.MemberAt(i).ToInt32());
  return out;
}

// A runtime with the shop panel on a data folder of its own; Launch starts the game again
// on the same folder, as after the player closed it, with the catalogue of `assets`.
class ShopDataTest : public ::testing::Test {
 protected:
  void TearDown() override {
    m_runtime.reset();
  }

  MyShopPanel& Launch(const fs::path& assets = kTwoTabs) {
    m_runtime.reset();
    m_runtime = std::make_unique<rt::Runtime>(rt::RuntimeOptions{.assetsDir = assets, .dataDir = m_dir / "data"});
    m_runtime->GetScene().CreateObject("Shop").AddComponent<MyShopPanel>();
    return *MyShopPanel::Instance();
  }
  // Launches on a store that holds `record` under "ShopSave" (saved, as a past run left it).
  MyShopPanel& LaunchWithStored(const std::string& record, const fs::path& assets = kTwoTabs) {
    Launch(assets);
    rt::Prefs::SetString("ShopSave", record);
    EXPECT_TRUE(rt::Prefs::Save());
    return Launch(assets);
  }
  // A catalogue of our own, for its faults.
  fs::path Catalogue(const std::string& text) {
    const fs::path name = "assets-" + std::to_string(m_catalogues++);
    m_tmp.Write(name / "config" / "shop.json", text);
    return m_dir / name;
  }
  // What a fresh launch would read from the file, without touching the running store.
  rt::PrefsStore OnDisk() const { return rt::PrefsStore(m_dir / "data" / rt::PrefsStore::kFileName); }

  // The record as the panel changes it in place (what equipping, buying and counting a
  // video do through the shop's own operations).
  static rt::JsonDoc& Record(MyShopPanel& shop) { return const_cast<rt::JsonDoc&>(shop.saveData()); }

  testsupport::TempDir m_tmp{"shopdata"};  // outlives the runtime
  fs::path m_dir = m_tmp.Path();
  int m_catalogues = 0;
  std::unique_ptr<rt::Runtime> m_runtime;
};

TEST_F(ShopDataTest, FirstLaunchBuildsTheDefaultRecordInOrderAndStoresNothing) {
  rt::LogCapture log;
  for (int launch = 1; launch <= 2; ++launch) {
    MyShopPanel& shop = Launch();
    EXPECT_EQ(MembersOf(shop.saveData()), (Members{{"tab_0", 0}, {"am_0-0", 1}, {"tab_1", 0}, {"am_1-0", 1}}))
        << "launch " << launch;
    EXPECT_FALSE(rt::Prefs::HasKey("ShopSave")) << "launch " << launch;
    EXPECT_FALSE(fs::exists(m_dir / "data")) << "nothing is written before the first SaveData";
  }
  // The missing cell template is no fault: the shop screen brings it.
  EXPECT_EQ(log.ErrorCount(), 0) << ::testing::PrintToString(log.Lines());
}

TEST_F(ShopDataTest, AmountsAndVideoCountsReadZeroUnlessRecorded) {
  MyShopPanel& shop = LaunchWithStored(R"({"tab_0":0,"am_0-0":1,"tab_1":0,"am_1-0":1,"am_0-2":2,"ad_0-3":2})");
  EXPECT_EQ(shop.GetSkinAmount(0, 0), 1);
  EXPECT_EQ(shop.GetSkinAmount(1, 0), 1);
  EXPECT_EQ(shop.GetSkinAmount(0, 2), 2);
  EXPECT_EQ(shop.GetSkinAmount(0, 1), 0);
  EXPECT_EQ(shop.GetSkinAmount(0, 3), 0) << "a video count is no amount";
  EXPECT_EQ(shop.GetAdValue(0, 3), 2);
  EXPECT_EQ(shop.GetAdValue(0, 2), 0);
  // An address the record never heard of reads as nothing owned, not as a fault.
  EXPECT_EQ(shop.GetSkinAmount(7, 12), 0);
  EXPECT_EQ(shop.GetAdValue(-1, 0), 0);
}

TEST_F(ShopDataTest, ChangesKeepTheirPlaceNewMembersGoLastAndBothSurviveARelaunch) {
  MyShopPanel& shop = Launch();
  Record(shop).Set("tab_0", rt::JsonDoc(4));
  Record(shop).Set("am_0-3", rt::JsonDoc(1));
  Record(shop).Set("ad_1-1", rt::JsonDoc(1));
  const Members expected{{"tab_0", 4}, {"am_0-0", 1}, {"tab_1", 0}, {"am_1-0", 1}, {"am_0-3", 1}, {"ad_1-1", 1}};
  EXPECT_EQ(MembersOf(shop.saveData()), expected);
  EXPECT_FALSE(OnDisk().HasKey("ShopSave")) << "changes reach the store only through SaveData";

  shop.SaveData();
  EXPECT_EQ(OnDisk().GetString("ShopSave", ""),
            R"({"tab_0":4,"am_0-0":1,"tab_1":0,"am_1-0":1,"am_0-3":1,"ad_1-1":1})");

  MyShopPanel& again = Launch();
  EXPECT_EQ(MembersOf(again.saveData()), expected);
  // The character reads tab 0's equipped skin by position.
  EXPECT_EQ(again.saveData().MemberAt(0).ToInt32(), 4);
  EXPECT_EQ(again.GetSkinAmount(0, 3), 1);
  EXPECT_EQ(again.GetAdValue(1, 1), 1);
}

TEST_F(ShopDataTest, StoredWhitespaceIsNotSignificant) {
  MyShopPanel& shop = LaunchWithStored("{ \"tab_0\" : 1,\n \"am_0-0\": 1, \"am_0-1\": 1,\n \"tab_1\": 0, \"am_1-0\": 1 }");
  EXPECT_EQ(MembersOf(shop.saveData()), (Members{{"tab_0", 1}, {"am_0-0", 1}, {"am_0-1", 1}, {"tab_1", 0}, {"am_1-0", 1}}));
  shop.SaveData();
  EXPECT_EQ(rt::Prefs::GetString("ShopSave"), R"({"tab_0":1,"am_0-0":1,"am_0-1":1,"tab_1":0,"am_1-0":1})");
}

TEST_F(ShopDataTest, ADamagedRecordIsKeptAsideAndTheDefaultUsed) {
  struct Case {
    const char* what;
    std::string text;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"not JSON", R"({"tab_0":0,"am_0-0":1)", "not valid JSON"},
      {"empty text", "", "not valid JSON"},
      {"an array", "[0,1]", "not a JSON object"},
      {"a number", "3", "not a JSON object"},
      {"a string member", R"({"tab_0":0,"am_0-0":"1","tab_1":0,"am_1-0":1})", R"(member "am_0-0")"},
      {"a fraction", R"({"tab_0":0.5,"am_0-0":1,"tab_1":0,"am_1-0":1})", R"(member "tab_0")"},
      {"beyond 32 bits", R"({"tab_0":0,"am_0-0":4294967297,"tab_1":0,"am_1-0":1})", R"(member "am_0-0")"},
      {"a null member", R"({"tab_0":0,"am_0-0":1,"tab_1":null,"am_1-0":1})", R"(member "tab_1")"},
      {"no tab_0", R"({"am_0-0":1,"am_0-2":1,"tab_1":1,"am_1-0":1})", R"(its first member is not "tab_0")"},
      {"tab_0 not first", R"({"am_0-0":1,"tab_0":2,"tab_1":0,"am_1-0":1})", R"(its first member is not "tab_0")"},
      {"empty object", "{}", R"(its first member is not "tab_0")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(m_dir / "data");
    rt::LogCapture log;
    MyShopPanel& shop = LaunchWithStored(c.text);

    EXPECT_EQ(shop.saveData().ToJson(), kTwoTabDefault);
    ASSERT_EQ(log.ErrorCount(), 1) << ::testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Contains(R"(error: shop record "ShopSave" is unusable ()" + c.reason))
        << ::testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Contains(R"(kept its text under "ShopSave.damaged")"));
    // Kept on disk at once, out of the record's way.
    rt::PrefsStore disk = OnDisk();
    EXPECT_EQ(disk.GetString("ShopSave.damaged", "<none>"), c.text);
    EXPECT_FALSE(disk.HasKey("ShopSave"));
  }
}

TEST_F(ShopDataTest, EachDamagedRecordGetsAKeyOfItsOwn) {
  const std::vector<std::string> damaged = {"first", "[2]", R"({"tab_0":"third"})"};
  for (const std::string& text : damaged) LaunchWithStored(text);
  rt::PrefsStore disk = OnDisk();
  EXPECT_EQ(disk.GetString("ShopSave.damaged", ""), damaged[0]);
  EXPECT_EQ(disk.GetString("ShopSave.damaged.2", ""), damaged[1]);
  EXPECT_EQ(disk.GetString("ShopSave.damaged.3", ""), damaged[2]);

  // With the damage out of the way the next launch is a plain one, and the next save the
  // first record again.
  rt::LogCapture log;
  MyShopPanel& shop = Launch();
  EXPECT_EQ(log.ErrorCount(), 0) << ::testing::PrintToString(log.Lines());
  shop.SaveData();
  EXPECT_EQ(OnDisk().GetString("ShopSave", ""), kTwoTabDefault);
  EXPECT_EQ(OnDisk().GetString("ShopSave.damaged.3", ""), damaged[2]);
}

TEST_F(ShopDataTest, ARecordFromBeforeTheCatalogueGainedTabsGetsTheirDefaultsLast) {
  const std::string stored = R"({"tab_0":2,"am_0-0":1,"am_0-2":1,"tab_1":1,"am_1-0":1,"ad_1-1":2,"am_1-1":1})";
  rt::LogCapture log;
  MyShopPanel& shop = LaunchWithStored(stored, kFourTabs);
  EXPECT_EQ(MembersOf(shop.saveData()),
            (Members{{"tab_0", 2}, {"am_0-0", 1}, {"am_0-2", 1}, {"tab_1", 1}, {"am_1-0", 1}, {"ad_1-1", 2},
                     {"am_1-1", 1}, {"tab_2", 0}, {"am_2-0", 1}, {"tab_3", 0}, {"am_3-0", 1}}));
  EXPECT_EQ(shop.GetSkinAmount(3, 0), 1);
  EXPECT_EQ(log.ErrorCount(), 0) << ::testing::PrintToString(log.Lines());
  EXPECT_TRUE(log.Contains("shop record: the catalogue gained tabs 2, 3; added their defaults at the end"))
      << ::testing::PrintToString(log.Lines());
  EXPECT_EQ(log.Lines().size(), 1u);
  // Like the default record, the added defaults are stored with the next SaveData.
  EXPECT_EQ(OnDisk().GetString("ShopSave", ""), stored);
  shop.SaveData();
  EXPECT_EQ(OnDisk().GetString("ShopSave", ""), shop.saveData().ToJson());
}

TEST_F(ShopDataTest, AnEquippedIndexOutsideItsTabFallsBackToTheFirstSkin) {
  // tab_0 of the fixture has 5 skins, tab_1 has 2.
  const std::string stored = R"({"tab_0":5,"am_0-0":1,"tab_1":-1,"am_1-0":1,"am_1-1":1})";
  rt::LogCapture log;
  MyShopPanel& shop = LaunchWithStored(stored);
  EXPECT_EQ(MembersOf(shop.saveData()), (Members{{"tab_0", 0}, {"am_0-0", 1}, {"tab_1", 0}, {"am_1-0", 1}, {"am_1-1", 1}}));
  EXPECT_EQ(log.ErrorCount(), 2) << ::testing::PrintToString(log.Lines());
  EXPECT_TRUE(log.Contains("error: shop record: tab_0 = 5 is no skin of the tab (it has 5); equipping skin 0"));
  EXPECT_TRUE(log.Contains("error: shop record: tab_1 = -1 is no skin of the tab (it has 2); equipping skin 0"));
  EXPECT_EQ(shop.GetSkinName(0, shop.saveData().MemberAt(0).ToInt32()), "Body_Orange");
  EXPECT_EQ(OnDisk().GetString("ShopSave", ""), stored) << "the store changes with the next SaveData only";

  // The last skin of a tab is a skin of the tab.
  fs::remove_all(m_dir / "data");
  log.Clear();
  LaunchWithStored(R"({"tab_0":4,"am_0-0":1,"tab_1":1,"am_1-0":1})");
  EXPECT_EQ(log.ErrorCount(), 0) << ::testing::PrintToString(log.Lines());
}

TEST_F(ShopDataTest, SkinNamesComeFromTheCatalogueAndABadAddressThrows) {
  MyShopPanel& shop = Launch();
  EXPECT_EQ(shop.GetSkinName(0, 0), "Body_Orange");
  EXPECT_EQ(shop.GetSkinName(0, 4), "Body_Night");
  EXPECT_EQ(shop.GetSkinName(1, 1), "Feet_Spring");

  struct Case {
    int tab, idx;
    std::string message;
  };
  const std::vector<Case> cases = {
      {0, 5, R"(the shop catalogue has no skin 5 in "tab_0" (it has 5))"},
      {1, -1, R"(the shop catalogue has no skin -1 in "tab_1" (it has 2))"},
      {2, 0, R"(the shop catalogue has no "tab_2")"},
      {-1, 0, R"(the shop catalogue has no "tab_-1")"},
  };
  for (const Case& c : cases) {
    try {
      shop.GetSkinName(c.tab, c.idx);
      ADD_FAILURE() << "no error for (" << c.tab << ", " << c.idx << ")";
    } catch (const game::ConfigError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST_F(ShopDataTest, CatalogueFaultsEndTheOperationWithAnError) {
  const std::string goodTab = R"([{"name": "A", "icon": "a", "atype": 1, "avalue": 5}])";
  struct Case {
    const char* what;
    std::string catalogue;  // "" for no file at all
    std::string error;
    bool recordLoaded;
  };
  const std::vector<Case> cases = {
      {"no file", "", R"(error: Awake in MyShopPanel on Shop: the shop catalogue "config/shop" is missing)", false},
      {"not JSON", R"({"tabcount": 1,)", R"(the shop catalogue "config/shop" is not valid JSON)", false},
      {"not an object", "[1]", R"(the shop catalogue "config/shop" is not a JSON object)", false},
      {"no tabcount", R"({"tab_0": )" + goodTab + "}", R"(the shop catalogue has no "tabcount")", false},
      {"tabcount as text", R"({"tabcount": "1", "tab_0": )" + goodTab + "}",
       R"("tabcount" of the shop catalogue is not a 32-bit integer)", false},
      // A count past the lists the catalogue has would build a record of that many tabs.
      {"tabcount past its tabs", R"({"tabcount": 2147483647, "tab_0": )" + goodTab + "}",
       R"(the shop catalogue has no "tab_1")", false},
      // A broken tab list is met when the equipped skins are checked; the record is loaded.
      {"a tab missing", R"({"tabcount": 2, "tab_0": )" + goodTab + "}", R"(the shop catalogue has no "tab_1")", true},
      {"a tab that is no list", R"({"tabcount": 2, "tab_0": )" + goodTab + R"(, "tab_1": {}})",
       R"("tab_1" of the shop catalogue is not a list)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path assets = c.catalogue.empty() ? m_dir / "no-assets" : Catalogue(c.catalogue);
    // A record saved by an earlier run must survive a broken catalogue.
    const std::string stored = R"({"tab_0":0,"am_0-0":1,"tab_1":0,"am_1-0":1,"am_0-7":1})";
    fs::remove_all(m_dir / "data");
    rt::LogCapture log;
    MyShopPanel& shop = LaunchWithStored(stored, assets);
    EXPECT_EQ(log.ErrorCount(), 2) << "one per launch: " << ::testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Contains(c.error)) << ::testing::PrintToString(log.Lines());
    EXPECT_EQ(shop.saveData().IsObject(), c.recordLoaded);
    if (!c.recordLoaded) {
      EXPECT_THROW(shop.SaveData(), game::ConfigError);
    }
    if (!shop.shopData().IsObject()) {
      EXPECT_THROW(shop.GetSkinName(0, 0), game::ConfigError);
    }
    EXPECT_EQ(OnDisk().GetString("ShopSave", ""), stored);
  }
}

TEST_F(ShopDataTest, EntryWithoutAStringNameIsAFaultOfThatSkinOnly) {
  MyShopPanel& shop = Launch(Catalogue(R"({"tabcount": 1, "tab_0": [
      {"name": "Good", "icon": "g", "atype": 1, "avalue": 5},
      {"icon": "n", "atype": 1, "avalue": 5},
      {"name": 12, "icon": "n", "atype": 1, "avalue": 5},
      "Loose"]})"));
  EXPECT_EQ(shop.GetSkinName(0, 0), "Good");
  struct Case {
    int idx;
    std::string message;
  };
  const std::vector<Case> cases = {
      {1, R"(skin 1 of "tab_0" in the shop catalogue has no "name")"},
      {2, R"("name" of skin 2 of "tab_0" in the shop catalogue is not a string)"},
      {3, R"(skin 3 of "tab_0" in the shop catalogue is not an object)"},
  };
  for (const Case& c : cases) {
    try {
      shop.GetSkinName(0, c.idx);
      ADD_FAILURE() << "no error for skin " << c.idx;
    } catch (const game::ConfigError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
