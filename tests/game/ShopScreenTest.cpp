// The shop screen played as a player plays it: SKINS, the tabs, taps on the cells, CLOSE,
// on a small catalogue of its own (tests/fixtures/shop-screen) whose models only carry the
// fire effects. Rewarded videos come from the simulated ad network, run on game time.
//
// The fixture's catalogue, with the gold total the tests give the player:
//   tab 0: Plain (gold 0, owned and worn at first), Blue (gold 100), Green (gold 200),
//          Gold (3 videos), Night (not sold, counted), Ghost (not sold)
//   tab 1: Hat (not sold, owned and worn at first), Cape (2 videos), Crown (gold 50)

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GameSteps.h"
#include "GameTypes.h"
#include "TempDir.h"
#include "ads/CSJSDKManager.h"
#include "core/GameData.h"
#include "player/PlayerControl.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Transform.h"
#include "rt/data/Prefs.h"
#include "rt/data/PrefsStore.h"
#include "rt/platform/SimulatedAds.h"
#include "rt/ui/Sprite.h"
#include "rt/ui/Ui.h"
#include "shop/MyShopItem.h"
#include "shop/MyShopPanel.h"

namespace {
namespace fs = std::filesystem;
using game::MyShopItem;
using game::MyShopPanel;
using gametest::kFrame;

// Cells in catalogue order, all tabs.
enum Cell { Plain, Blue, Green, Gold, Night, Ghost, Hat, Cape, Crown, kCells };
const char* const kNames[kCells] = {"Plain", "Blue", "Green", "Gold", "Night", "Ghost", "Hat", "Cape", "Crown"};

// What a cell shows, in one line: the lock badge's sprite, text and colour, or the owned
// badge's sprite and amount; then the background. "-" is no sprite.
std::string Shows(const MyShopItem& cell) {
  auto name = [](const rt::Sprite& s) -> std::string {
    for (const char* path : {"UI/Shop_Gold", "UI/Movie_ICON", "UI/Font/Use", "UI/Font/Unlock", "UI/Show_choice",
                             "UI/Show_Nochoice"})
      if (s && s == rt::Sprites::Load(path)) return std::string(path).substr(std::string(path).rfind('/') + 1);
    return s ? "?" : "-";
  };
  std::string out;
  if (cell.activeImage->GetGameObject().ActiveSelf()) {
    // The price's colour is told only when it is not the plain white.
    const rt::Color c = cell.activeText->GetColor();
    out = "lock " + name(cell.activeImage->ShownSprite());
    if (!cell.activeText->Text().empty()) out += " " + cell.activeText->Text();
    if (c == rt::Color{1, 0, 0, 1})
      out += " red";
    else if (c != rt::Color{1, 1, 1, 1})
      out += " coloured";
  } else {
    out = "owned " + name(cell.stateImage->ShownSprite());
    if (!cell.amountText->Text().empty()) out += " " + cell.amountText->Text();
  }
  if (cell.stateImage->GetGameObject().ActiveSelf() == cell.activeImage->GetGameObject().ActiveSelf())
    out += " (both badges alike!)";
  return out + " on " + name(cell.baseImage->ShownSprite());
}

// A launch of the game on the fixture with a data folder of its own; Relaunch starts it
// again on the same folder, as after the player closed it. A launch ends with no error in
// its log unless its test cleared the ones it caused.
class ShopScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_data = m_dir / "data";
    Relaunch();
  }
  void TearDown() override {
    Quit();
  }
  void Quit() {
    if (!m_runtime) return;
    m_runtime.reset();
    EXPECT_EQ(gametest::ErrorLines(*m_log), std::vector<std::string>{});
    m_log.reset();
  }
  void Relaunch() {
    Quit();
    m_log = std::make_unique<rt::LogCapture>();
    rt::RuntimeOptions o;
    o.assetsDir = SPLITSTRIDE_TEST_FIXTURES "/shop-screen";
    o.dataDir = m_data;
    o.adNetwork = true;
    m_runtime = std::make_unique<rt::Runtime>(o);
    game::RegisterGameTypes(m_runtime->GetTypes());
    m_runtime->LoadScene("scenes/shop");
    m_runtime->Step(kFrame);
    m_runtime->Step(kFrame);
  }

  rt::Transform& List() { return Ui().FindPath("Canvas/Shop/shopPanel/shopItemList")->GetTransform(); }
  rt::UiSystem& Ui() { return m_runtime->GetUi(); }
  MyShopPanel& Shop() { return *MyShopPanel::Instance(); }
  MyShopItem& At(Cell c) { return *List().GetChild(c).GetGameObject().GetComponent<MyShopItem>(); }
  std::string Shows(Cell c) { return ::Shows(At(c)); }
  bool Shown(Cell c) { return At(c).GetGameObject().ActiveInHierarchy(); }

  // A tap, then the frame that follows it.
  void Tap(const std::string& path) {
    EXPECT_TRUE(Ui().ClickPath("Canvas/" + path)) << path;
    m_runtime->Step(kFrame);
  }
  // A cell by its path, as the runner taps it: the c-th "ShopItem" of the list.
  void Tap(Cell c) { Tap("Shop/shopPanel/shopItemList/ShopItem[" + std::to_string(c) + "]"); }
  void Open(int gold) {
    game::GameData::Instance()->SetGold(gold);
    Tap("StartUI/btnShop");
  }
  bool StepUntil(const std::function<bool()>& done, float seconds) {
    for (float t = 0; t < seconds && !done(); t += kFrame) m_runtime->Step(kFrame);
    return done();
  }
  // Taps a video cell and lets the video play out as the network's script says.
  void WatchFor(Cell c) {
    Tap(c);
    EXPECT_TRUE(StepUntil([&] { return !Waiting(); }, 5)) << kNames[c];
  }
  bool Waiting() { return Ui().FindPath("Canvas/waitAdPanel")->ActiveSelf(); }
  game::CSJSDKManager& Ads() { return *game::CSJSDKManager::Instance(); }
  void Script(const std::function<void(rt::AdNetworkSettings&)>& edit) {
    rt::AdNetworkSettings s = m_runtime->GetAds()->Settings();
    edit(s);
    m_runtime->GetAds()->SetSettings(s);
  }

  // What the next launch would read.
  std::string Saved() {
    return rt::PrefsStore(m_data / rt::PrefsStore::kFileName).GetString("ShopSave", "(none)");
  }
  int GoldTotal() { return game::GameData::Instance()->Gold(); }
  std::string GoldShown() { return Ui().FindPath("Canvas/GoldUI/txtGold")->GetComponent<rt::TextLabel>()->Text(); }
  // The character's model and the preview's, by name.
  static rt::GameObject& Worn() { return rt::GameObject::Find("followObj")->GetTransform().GetChild(0).GetGameObject(); }
  static rt::GameObject& Previewed() { return rt::GameObject::Find("charactor")->GetTransform().GetChild(0).GetGameObject(); }

  testsupport::TempDir m_tmp{"shopscreen"};  // outlives the runtime
  fs::path m_dir = m_tmp.Path();
  fs::path m_data;  // the launch's data folder, below m_dir
  std::unique_ptr<rt::LogCapture> m_log;  // before the runtime, so that it hears it to its end
  std::unique_ptr<rt::Runtime> m_runtime;
};

TEST_F(ShopScreenTest, TheCellsAreMadeOnceForEveryTabAndOpeningShowsTheirState) {
  ASSERT_EQ(List().ChildCount(), kCells);
  EXPECT_FALSE(Ui().FindPath("Canvas/Shop/shopPanel")->ActiveSelf()) << "the game opens with the shop closed";
  for (int c = 0; c < kCells; ++c) {
    EXPECT_EQ(At(Cell(c)).Tab(), c < Hat ? 0 : 1) << kNames[c];
    EXPECT_EQ(At(Cell(c)).Idx(), c < Hat ? c : c - Hat) << kNames[c];
    std::string icon = kNames[c];
    icon[0] = static_cast<char>(std::tolower(icon[0]));
    const rt::Sprite expected = rt::Sprites::Load("Icons/" + icon);
    ASSERT_TRUE(expected);
    EXPECT_EQ(At(Cell(c)).iconImage->ShownSprite(), expected) << kNames[c];
  }
  Open(150);
  const std::vector<std::string> tab0 = {
      "owned Use on Show_choice",
      "lock Shop_Gold 100 on Show_Nochoice",
      "lock Shop_Gold 200 red on Show_Nochoice",
      "lock Movie_ICON 0 / 3 on Show_Nochoice",
      "lock - on Show_Nochoice",  // not sold: the badge without a mark
      "lock - on Show_Nochoice",
  };
  for (int c = Plain; c <= Ghost; ++c) {
    EXPECT_EQ(Shows(Cell(c)), tab0[c]) << kNames[c];
    EXPECT_TRUE(Shown(Cell(c))) << kNames[c];
  }
  for (int c = Hat; c <= Crown; ++c) EXPECT_FALSE(Shown(Cell(c))) << kNames[c] << " is on the other tab";
  Tap("Shop/shopPanel/btnClose");
  EXPECT_FALSE(Ui().FindPath("Canvas/Shop/shopPanel")->ActiveSelf());
  EXPECT_EQ(List().ChildCount(), kCells) << "closing and opening again makes no new cells";
  Tap("StartUI/btnShop");
  EXPECT_EQ(List().ChildCount(), kCells);
}

TEST_F(ShopScreenTest, GoldBuysASkinOnlyWhenThereIsEnoughAndASecondTapEquipsIt) {
  Open(150);
  rt::GameObject* const worn = &Worn();
  struct Step {
    Cell tap;
    int gold;
    std::string blue, green, plain, saved;
  };
  const Step steps[] = {
      // Too little gold: the tap previews and does nothing else.
      {Green, 150, "lock Shop_Gold 100 on Show_Nochoice", "lock Shop_Gold 200 red on Show_Nochoice",
       "owned Use on Show_choice", "(none)"},
      // Enough: paid, owned, not yet worn; the dearer price stays red.
      {Blue, 50, "owned Unlock on Show_Nochoice", "lock Shop_Gold 200 red on Show_Nochoice", "owned Use on Show_choice",
       R"({"tab_0":0,"am_0-0":1,"tab_1":0,"am_1-0":1,"am_0-1":1})"},
      // The second tap equips it, and the skin worn before is only owned.
      {Blue, 50, "owned Use on Show_choice", "lock Shop_Gold 200 red on Show_Nochoice", "owned Unlock on Show_Nochoice",
       R"({"tab_0":1,"am_0-0":1,"tab_1":0,"am_1-0":1,"am_0-1":1})"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string("tap on ") + kNames[step.tap]);
    Tap(step.tap);
    EXPECT_EQ(GoldTotal(), step.gold);
    EXPECT_EQ(GoldShown(), step.gold == 150 ? "" : std::to_string(step.gold)) << "the counter follows a purchase";
    EXPECT_EQ(Shows(Blue), step.blue);
    EXPECT_EQ(Shows(Green), step.green);
    EXPECT_EQ(Shows(Plain), step.plain);
    EXPECT_EQ(Saved(), step.saved);
    EXPECT_EQ(Previewed().Name(), kNames[step.tap]);
  }
  EXPECT_EQ(Worn().Name(), "Blue") << "equipping dresses the character";
  EXPECT_NE(&Worn(), worn);
}

TEST_F(ShopScreenTest, ThreeWatchedVideosUnlockTheSkinAndTheCountIsKept) {
  Open(0);
  const std::string before = R"({"tab_0":0,"am_0-0":1,"tab_1":0,"am_1-0":1)";
  const struct {
    std::string shows, saved;
  } after[] = {
      {"lock Movie_ICON 1 / 3 on Show_Nochoice", before + R"(,"ad_0-3":1})"},
      {"lock Movie_ICON 2 / 3 on Show_Nochoice", before + R"(,"ad_0-3":2})"},
      {"owned Unlock on Show_Nochoice", before + R"(,"ad_0-3":3,"am_0-3":1})"},
  };
  for (size_t i = 0; i < std::size(after); ++i) {
    SCOPED_TRACE("video " + std::to_string(i + 1));
    Tap(Gold);
    EXPECT_TRUE(Waiting()) << "the waiting panel covers the shop while the video is out";
    EXPECT_TRUE(Ads().AdsCallBackHandle);
    ASSERT_TRUE(StepUntil([&] { return !Waiting(); }, 5));
    EXPECT_FALSE(Ads().AdsCallBackHandle) << "the cell's handler goes with the first outcome";
    EXPECT_EQ(Shows(Gold), after[i].shows);
    EXPECT_EQ(Saved(), after[i].saved);
    EXPECT_EQ(Shop().GetAdValue(0, 3), static_cast<int>(i + 1));
  }
  // Watching fires "Complete" three times (completion, verification, close): one counts.
  EXPECT_EQ(m_runtime->GetAds()->Loads().size(), 3u);
  // Owned now: the next tap equips it and asks for no video.
  Tap(Gold);
  EXPECT_FALSE(Waiting());
  EXPECT_EQ(Shows(Gold), "owned Use on Show_choice");
  EXPECT_EQ(Worn().Name(), "Gold");
  EXPECT_EQ(m_runtime->GetAds()->Loads().size(), 3u);
  EXPECT_EQ(Shop().GetAdValue(0, 3), 3);
}

TEST_F(ShopScreenTest, AVideoNotWatchedCountsNothingAndTheCellCanBeTappedAgain) {
  struct Case {
    const char* what;
    std::function<void(rt::AdNetworkSettings&)> script;
    std::function<void()> after;  // besides the network's own answer
  };
  const Case cases[] = {
      {"the load fails", [](rt::AdNetworkSettings& n) { n.load.outcomes = {rt::AdOutcome::Error}; }, nullptr},
      {"the viewer skips", [](rt::AdNetworkSettings& n) { n.video.action = rt::AdViewerAction::Skip; }, nullptr},
      // The ad manager gives up after its time-out.
      {"the load never answers", [](rt::AdNetworkSettings& n) { n.load.outcomes = {rt::AdOutcome::NeverAnswer}; },
       nullptr},
      {"an unknown pair", [](rt::AdNetworkSettings& n) { n.load.outcomes = {rt::AdOutcome::NeverAnswer}; },
       [] { game::CSJSDKManager::Instance()->AdsCallBackHandle("RewardAds", "complete"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_data = m_dir / c.what;  // a player of its own
    Relaunch();
    Open(0);
    Script(c.script);
    Tap("Shop/shopPanel/shopToggleGroup/tab1");
    Tap(Cape);
    EXPECT_EQ(m_runtime->GetAds()->Loads().size(), 1u);
    if (c.after) c.after();
    ASSERT_TRUE(StepUntil([&] { return !Waiting(); }, 15));
    EXPECT_FALSE(Ads().AdsCallBackHandle);
    EXPECT_EQ(Shows(Cape), "lock Movie_ICON 0 / 2 on Show_Nochoice");
    EXPECT_EQ(Shop().GetAdValue(1, 1), 0);
    EXPECT_EQ(Saved(), "(none)");

    // A second tap asks again, and a watched video counts.
    Script([](rt::AdNetworkSettings& n) {
      n.load.outcomes.clear();
      n.video.action = rt::AdViewerAction::Watch;
    });
    const size_t loads = m_runtime->GetAds()->Loads().size();
    WatchFor(Cape);
    EXPECT_EQ(m_runtime->GetAds()->Loads().size(), loads + 1);
    EXPECT_EQ(Shows(Cape), "lock Movie_ICON 1 / 2 on Show_Nochoice");
    m_log->Clear();  // the ad manager's own lines about the failure
  }
}

TEST_F(ShopScreenTest, EachTabWearsOneSkinAndTheFirstTabsChoiceIsWornAgainAtTheNextLaunch) {
  Open(500);
  Tap(Blue);  // bought
  Tap(Blue);  // worn
  Tap("Shop/shopPanel/shopToggleGroup/tab1");
  Tap(Crown);
  Tap(Crown);
  EXPECT_EQ(Shows(Hat), "owned Unlock x1 on Show_Nochoice");
  EXPECT_EQ(Shows(Crown), "owned Use on Show_choice");
  // Only one worn a tab: tab 0's choice is untouched by tab 1's.
  EXPECT_EQ(Shows(Blue), "owned Use on Show_choice");
  EXPECT_EQ(Shows(Plain), "owned Unlock on Show_Nochoice");
  // A skin of the second tab dresses the character too; the preview stays on tab 0's.
  EXPECT_EQ(Worn().Name(), "Crown");
  EXPECT_EQ(Previewed().Name(), "Blue");

  // Wearing the first skin again saves it in place, so tab_0 stays the first member.
  Tap("Shop/shopPanel/shopToggleGroup/tab0");
  Tap(Plain);
  Tap(Blue);
  EXPECT_EQ(Saved(), R"({"tab_0":1,"am_0-0":1,"tab_1":2,"am_1-0":1,"am_0-1":1,"am_1-2":1})");

  Relaunch();
  EXPECT_EQ(Worn().Name(), "Blue") << "the character reads tab 0's choice at the start";
  Open(0);
  EXPECT_EQ(Shows(Blue), "owned Use on Show_choice");
  EXPECT_EQ(Shows(Plain), "owned Unlock on Show_Nochoice");
}

TEST_F(ShopScreenTest, ATabShowsOnlyItsCellsAndSelectingTheShownTabChangesNothing) {
  Open(0);
  auto shown = [&] {
    std::string out;
    for (int c = 0; c < kCells; ++c)
      if (Shown(Cell(c))) out += std::string(out.empty() ? "" : " ") + kNames[c];
    return out;
  };
  struct Step {
    const char* tab;
    int curTab;
    std::string shown;
  };
  const Step steps[] = {
      {"tab1", 1, "Hat Cape Crown"},
      {"tab1", 1, "Hat Cape Crown"},  // the toggle on stays on: nothing is raised
      {"tab0", 0, "Plain Blue Green Gold Night Ghost"},
      {"tab0", 0, "Plain Blue Green Gold Night Ghost"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.tab);
    Tap(std::string("Shop/shopPanel/shopToggleGroup/") + step.tab);
    EXPECT_EQ(Shop().CurTab(), step.curTab);
    EXPECT_EQ(shown(), step.shown);
  }
  // The panel's own change handler, with the shown tab on: it switches nothing (a cell
  // hidden by hand stays hidden).
  At(Blue).GetGameObject().SetActive(false);
  Shop().OnTabChange(true);
  EXPECT_FALSE(Shown(Blue));
  EXPECT_EQ(List().ChildCount(), kCells);
}

TEST_F(ShopScreenTest, ThePreviewShowsTheTappedBodySkinOnItsLayerAndLeavesTheCharactersFiresAlone) {
  const std::vector<rt::Ref<rt::GameObject>> fires = game::PlayerControl::Instance()->speedFire;
  ASSERT_EQ(fires.size(), 2u);
  ASSERT_TRUE(fires[0] && fires[1]) << "the character's model took its slots";
  EXPECT_EQ(Previewed().Name(), "SceneModel") << "the scene's model until the first tap";
  rt::GameObject* const worn = &Worn();

  Open(0);
  Tap(Green);  // not owned: previewed all the same
  rt::GameObject& model = Previewed();
  EXPECT_EQ(model.Name(), "Green");
  EXPECT_EQ(rt::GameObject::Find("charactor")->GetTransform().ChildCount(), 1) << "the model shown before is gone";
  const int ui = rt::Layers::NameToIndex("UI");
  rt::Transform& t = model.GetTransform();
  EXPECT_EQ(model.Layer(), ui);
  EXPECT_EQ(t.Find("Body")->GetGameObject().Layer(), ui);
  EXPECT_EQ(t.Find("FootL/fire_L")->GetGameObject().Layer(), ui);
  EXPECT_EQ(t.Find("Spare")->GetGameObject().Layer(), 0) << "an inactive object keeps its layer";
  EXPECT_EQ(t.LocalPosition(), rt::Vector3(0, 0, 0));
  EXPECT_NEAR(t.LocalEulerAngles().y, 180, 1e-3);
  // The copy's fires take no slot and stay out.
  EXPECT_EQ(game::PlayerControl::Instance()->speedFire, fires);
  EXPECT_FALSE(t.Find("FootL/fire_L")->GetGameObject().ActiveSelf());
  EXPECT_FALSE(t.Find("FootR/fire_R")->GetGameObject().ActiveSelf());
  EXPECT_EQ(&Worn(), worn);

  // Tab 1 is not previewed; the last tab-0 skin stays, across closing and opening.
  Tap("Shop/shopPanel/shopToggleGroup/tab1");
  Tap(Cape);
  m_runtime->Step(kFrame);  // the load answers, the video plays out
  StepUntil([&] { return !Waiting(); }, 5);
  EXPECT_EQ(Previewed().Name(), "Green");
  Tap("Shop/shopPanel/btnClose");
  Tap("StartUI/btnShop");
  EXPECT_EQ(Previewed().Name(), "Green");
  EXPECT_EQ(&Worn(), worn);
}

TEST_F(ShopScreenTest, TappingTheWornSkinOnlyPreviewsIt) {
  Open(0);
  Tap(Green);
  ASSERT_EQ(Previewed().Name(), "Green");
  rt::GameObject* const worn = &Worn();
  Tap(Plain);
  EXPECT_EQ(Previewed().Name(), "Plain");
  EXPECT_EQ(&Worn(), worn);
  EXPECT_EQ(Saved(), "(none)");
  EXPECT_EQ(Shows(Plain), "owned Use on Show_choice");
}

TEST_F(ShopScreenTest, WearingTheSkinAlreadyWornNeitherSavesNorDressesTheCharacter) {
  rt::GameObject* const worn = &Worn();
  gametest::StepCalling(*m_runtime, [&] { Shop().UseSkin(0, 0); });
  gametest::StepCalling(*m_runtime, [&] { Shop().UseSkin(1, 0); });
  EXPECT_EQ(Saved(), "(none)");
  EXPECT_EQ(&Worn(), worn);
  EXPECT_FALSE(worn->IsMarkedForDestroy());
}

TEST_F(ShopScreenTest, ACountedSkinShowsItsAmountOnTheOwnedBadge) {
  rt::Prefs::SetString("ShopSave", R"({"tab_0":0,"am_0-0":1,"tab_1":0,"am_1-0":3,"am_0-4":2,"am_0-5":1})");
  ASSERT_TRUE(rt::Prefs::Save());
  Relaunch();
  Open(0);
  EXPECT_EQ(Shows(Night), "owned Unlock x2 on Show_Nochoice");
  EXPECT_EQ(Shows(Ghost), "owned Unlock on Show_Nochoice") << "the amount is told for counted skins only";
  Tap("Shop/shopPanel/shopToggleGroup/tab1");
  EXPECT_EQ(Shows(Hat), "owned Use x3 on Show_choice");
}

// The record's members in the order the shop first wrote them, whatever came after.
TEST_F(ShopScreenTest, TheRecordKeepsItsMembersInTheOrderTheyWereFirstWritten) {
  Open(120);
  WatchFor(Gold);                                  // ad_0-3
  Tap(Blue);                                       // am_0-1
  Tap(Blue);                                       // tab_0 in place
  Tap("Shop/shopPanel/shopToggleGroup/tab1");
  WatchFor(Cape);                                  // ad_1-1
  WatchFor(Cape);                                  // ad_1-1 again, then am_1-1
  Tap(Cape);                                       // tab_1 in place
  Tap("Shop/shopPanel/shopToggleGroup/tab0");
  WatchFor(Gold);                                  // ad_0-3 again
  EXPECT_EQ(Saved(), R"({"tab_0":1,"am_0-0":1,"tab_1":1,"am_1-0":1,"ad_0-3":2,"am_0-1":1,"ad_1-1":2,"am_1-1":1})");
  EXPECT_EQ(GoldTotal(), 20);
}

}  // namespace
