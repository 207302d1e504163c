// The shop in the shipped game, reached as a player reaches it: SKINS on the start screen,
// the tabs, the cells by their paths, CLOSE. What the cells do is in ShopScreenTest; here
// the shipped canvas, cell template, catalogue and preview stage are checked to fit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameSteps.h"
#include "GameTypes.h"
#include "core/GameData.h"
#include "player/PlayerControl.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Transform.h"
#include "rt/render/Render.h"
#include "rt/ui/Sprite.h"
#include "rt/ui/Ui.h"
#include "shop/MyShopItem.h"
#include "shop/MyShopPanel.h"

namespace {
using game::MyShopItem;
using game::MyShopPanel;
using gametest::kFrame;

constexpr const char* kPanel = "Canvas/Shop/shopPanel";

// The shipped scene, started; it must log no error.
class ShippedShopTest : public ::testing::Test {
 protected:
  ShippedShopTest() : m_runtime(Options()) {
    game::RegisterGameTypes(m_runtime.GetTypes());
    m_runtime.LoadScene("scenes/main");
    m_runtime.Step(kFrame);
    m_runtime.Step(kFrame);
  }
  ~ShippedShopTest() override {
    EXPECT_EQ(gametest::ErrorLines(m_log), std::vector<std::string>{});
  }
  static rt::RuntimeOptions Options() {
    rt::RuntimeOptions o;
    o.assetsDir = SPLITSTRIDE_ASSETS;
    return o;
  }

  void Tap(const std::string& path) {
    EXPECT_TRUE(m_runtime.GetUi().ClickPath(path)) << path;
    m_runtime.Step(kFrame);
  }
  rt::GameObject& At(const std::string& path) {
    rt::GameObject* obj = m_runtime.GetUi().FindPath(path);
    if (!obj) throw std::runtime_error("no object at " + path);
    return *obj;
  }
  static std::string Cell(size_t k) { return std::string(kPanel) + "/shopItemList/ShopItem[" + std::to_string(k) + "]"; }
  // Cells of tab `tab`, by their place among all cells.
  static std::vector<size_t> CellsOf(int tab) {
    std::vector<size_t> out;
    const auto& cells = MyShopPanel::Instance()->ShopItems();
    for (size_t k = 0; k < cells.size(); ++k)
      if (cells[k]->Tab() == tab) out.push_back(k);
    return out;
  }
  static rt::GameObject& Previewed() {
    return rt::GameObject::Find("ShopStage")->GetTransform().Find("charactor")->GetChild(0).GetGameObject();
  }

  rt::LogCapture m_log;  // first, so that it hears the runtime to its end
  rt::Runtime m_runtime;
};

TEST_F(ShippedShopTest, SkinsOpensTheShopWhoseTabsLayOutTheirOwnCellsInRowsOfFour) {
  const rt::JsonDoc& catalogue = MyShopPanel::Instance()->shopData();
  const int tabs = catalogue["tabcount"].ToInt32();
  ASSERT_EQ(tabs, 2);
  size_t skins = 0;
  for (int t = 0; t < tabs; ++t) skins += catalogue["tab_" + std::to_string(t)].Count();
  ASSERT_EQ(MyShopPanel::Instance()->ShopItems().size(), skins);

  EXPECT_FALSE(At(kPanel).ActiveInHierarchy());
  Tap("Canvas/StartUI/btnShop");
  ASSERT_TRUE(At(kPanel).ActiveInHierarchy());
  for (int t : {1, 0}) {
    SCOPED_TRACE("tab " + std::to_string(t));
    Tap(std::string(kPanel) + "/shopToggleGroup/tab" + std::to_string(t));
    EXPECT_EQ(MyShopPanel::Instance()->CurTab(), t);
    // The tab's cells only, row by row from the top, four a row, the tab highlighted.
    const std::vector<size_t> shown = CellsOf(t);
    ASSERT_FALSE(shown.empty());
    for (size_t i = 0; i < shown.size(); ++i) {
      rt::GameObject& cell = At(Cell(shown[i]));
      EXPECT_TRUE(cell.ActiveInHierarchy());
      const rt::UiRect r = cell.GetComponent<rt::UiTransform>()->Rect();
      const rt::UiRect first = At(Cell(shown[0])).GetComponent<rt::UiTransform>()->Rect();
      EXPECT_NEAR(r.Size().x, 225, 0.5f);
      EXPECT_NEAR(r.Size().y, 280, 0.5f);
      EXPECT_NEAR(r.max.y, first.max.y - static_cast<float>(i / 4) * (280 + 20), 0.5f) << i;
      if (i % 4) {
        EXPECT_NEAR(r.min.x, At(Cell(shown[i - 1])).GetComponent<rt::UiTransform>()->Rect().max.x + 20, 0.5f);
      }
      EXPECT_TRUE(cell.GetComponent<MyShopItem>()->iconImage->ShownSprite()) << "the skin's icon";
    }
    for (size_t k : CellsOf(1 - t)) EXPECT_FALSE(At(Cell(k)).ActiveInHierarchy()) << k;
    const std::string tab = std::string(kPanel) + "/shopToggleGroup/tab";
    EXPECT_TRUE(At(tab + std::to_string(t) + "/on").ActiveInHierarchy());
    EXPECT_FALSE(At(tab + std::to_string(1 - t) + "/on").ActiveInHierarchy());
  }

  // The gold total stays in sight over the shop.
  EXPECT_GT(At("Canvas/GoldUI").GetTransform().SiblingIndex(), At("Canvas/Shop").GetTransform().SiblingIndex());
  EXPECT_LT(At("Canvas/GoldUI").GetTransform().SiblingIndex(), At("Canvas/waitAdPanel").GetTransform().SiblingIndex());
  EXPECT_TRUE(At("Canvas/GoldUI/txtGold").ActiveInHierarchy());

  Tap(std::string(kPanel) + "/btnClose");
  EXPECT_FALSE(At(kPanel).ActiveInHierarchy());
  EXPECT_TRUE(At("Canvas/StartUI").ActiveInHierarchy());
}

TEST_F(ShippedShopTest, ACellTappedByItsPathBuysAndPreviewsItsSkinOnTheShopStage) {
  // The preview stage: its camera draws only the "UI" layer into the panel's camera image,
  // on a clear background; the main camera leaves that layer out.
  rt::GameObject& stage = *rt::GameObject::Find("ShopStage");
  EXPECT_EQ(stage.GetTransform().Parent(), nullptr) << "a world object, not under the canvas";
  const rt::Camera& preview = *stage.GetTransform().Find("PreviewCamera")->GetGameObject().GetComponent<rt::Camera>();
  const int ui = rt::Layers::NameToIndex("UI");
  EXPECT_EQ(preview.cullingMask, 1 << ui);
  EXPECT_EQ(preview.targetTexture, "ShopPreview");
  EXPECT_EQ(preview.clearColor.a, 0);
  EXPECT_FALSE(rt::GameObject::Find("Main Camera")->GetComponent<rt::Camera>()->Shows(ui));
  EXPECT_EQ(Previewed().Layer(), ui);

  // The cheapest gold skin of tab 0 that is not owned yet, with just enough gold.
  MyShopPanel& shop = *MyShopPanel::Instance();
  size_t pick = SIZE_MAX;
  int price = 0;
  for (size_t k : CellsOf(0)) {
    const MyShopItem& cell = *shop.ShopItems()[k];
    const int value = shop.GetSkinValue(0, cell.Idx());
    if (shop.GetSkinType(0, cell.Idx()) == 1 && shop.GetSkinAmount(0, cell.Idx()) == 0 &&
        (pick == SIZE_MAX || value < price)) {
      pick = k;
      price = value;
    }
  }
  ASSERT_NE(pick, SIZE_MAX) << "tab 0 sells a skin for gold";
  game::GameData::Instance()->SetGold(price);
  Tap("Canvas/StartUI/btnShop");
  EXPECT_TRUE(At("Canvas/Shop/shopPanel/preview").GetComponent<rt::CameraImage>()->Texture() == "ShopPreview");
  Tap(Cell(pick));
  const MyShopItem& cell = *shop.ShopItems()[pick];
  EXPECT_EQ(game::GameData::Instance()->Gold(), 0);
  EXPECT_EQ(At("Canvas/GoldUI/txtGold").GetComponent<rt::TextLabel>()->Text(), "0");
  EXPECT_EQ(shop.GetSkinAmount(0, cell.Idx()), 1);
  EXPECT_EQ(cell.stateImage->ShownSprite(), rt::Sprites::Load("UI/Font/Unlock"));
  rt::GameObject& model = Previewed();
  EXPECT_EQ(model.Name(), shop.GetSkinName(0, cell.Idx()));
  EXPECT_EQ(model.Layer(), ui);
  EXPECT_EQ(stage.GetTransform().Find("charactor")->ChildCount(), 1);

  // The second tap equips it (and shows it afresh in the preview): the character wears
  // it, and the preview's copies left the character's fire slots alone.
  const std::string skin = model.Name();
  Tap(Cell(pick));
  EXPECT_EQ(cell.stateImage->ShownSprite(), rt::Sprites::Load("UI/Font/Use"));
  m_runtime.Step(kFrame);
  rt::GameObject& worn = rt::GameObject::Find("followObj")->GetTransform().GetChild(0).GetGameObject();
  EXPECT_EQ(worn.Name(), skin);
  EXPECT_EQ(Previewed().Name(), skin);
  EXPECT_NE(&worn, &Previewed());
  rt::Transform& player = rt::GameObject::Find("Player")->GetTransform();
  for (const auto& fire : game::PlayerControl::Instance()->speedFire)
    EXPECT_TRUE(fire && fire->GetTransform().IsChildOf(player));

  // SKINS opens the shop on the worn body skin, whatever was previewed last: here a gold
  // skin out of reach (the gold is spent), which a tap only previews.
  size_t dear = SIZE_MAX;
  for (size_t k : CellsOf(0))
    if (shop.GetSkinType(0, shop.ShopItems()[k]->Idx()) == 1 && shop.GetSkinAmount(0, shop.ShopItems()[k]->Idx()) == 0)
      dear = k;
  ASSERT_NE(dear, SIZE_MAX);
  Tap(Cell(dear));
  m_runtime.Step(kFrame);
  EXPECT_NE(Previewed().Name(), skin);
  Tap(std::string(kPanel) + "/btnClose");
  Tap("Canvas/StartUI/btnShop");
  m_runtime.Step(kFrame);
  EXPECT_EQ(Previewed().Name(), skin);
}

}  // namespace
