// The canvas and widgets: layout, hit tests, click dispatch, toggles and groups, sliders,
// sprites, events bound in scene data and clicks by object path.

// Sections: Layout; Hit tests; Clicks; Toggles and groups (ToggleGroupTest); Grid layout
// (GridTest); Paths; Slider; Sprites (UiPng); Scene data and clicks by path (UiSceneTest);
// Fades and pulses. The probes and the UiTest fixture come first.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"
#include "rt/ui/ScriptedInput.h"
#include "rt/ui/Sprite.h"
#include "rt/ui/Ui.h"

namespace {

using rt::Vector2;
using rt::Vector3;

constexpr float kDt = 1.0f / 60.0f;

// Operations that the fixture scene binds its widgets to.
class UiProbe : public rt::Component {
  RT_COMPONENT(UiProbe)

 public:
  static void Describe(rt::TypeBuilder<UiProbe>& b) {
    b.Operation("OnClickStart", &UiProbe::OnClickStart).Operation("OnToggleMusic", &UiProbe::OnToggleMusic);
  }
  void OnClickStart() { calls.push_back("start@" + std::to_string(rt::Time::FrameCount())); }
  void OnToggleMusic() { calls.push_back("music"); }
  std::vector<std::string> calls;
};

// Runs a callback in Update, to see what the widget step did before it.
class UpdateSpy : public rt::Component {
  RT_COMPONENT(UpdateSpy)

 public:
  void Update() override {
    if (onUpdate) onUpdate();
  }
  std::function<void()> onUpdate;
};

class UiTest : public ::testing::Test {
 protected:
  UiTest() { runtime.GetTypes().Register<UiProbe>(); }

  rt::UiSystem& Ui() { return runtime.GetUi(); }
  rt::GameObject& Canvas(std::string name = "Canvas", int sortOrder = 0) {
    rt::GameObject& c = runtime.GetScene().CreateObject(std::move(name));
    c.AddComponent<rt::Canvas>().SetSortOrder(sortOrder);
    return c;
  }
  /// A laid-out object under `parent`, anchored at the parent's centre unless told otherwise.
  rt::GameObject& Box(std::string name, rt::GameObject& parent, Vector2 size, Vector2 pos = {0, 0},
                      Vector2 anchorMin = {0.5f, 0.5f}, Vector2 anchorMax = {0.5f, 0.5f}, Vector2 pivot = {0.5f, 0.5f}) {
    rt::GameObject& o = runtime.GetScene().CreateObject(std::move(name), &parent.GetTransform());
    auto& ui = o.AddComponent<rt::UiTransform>();
    ui.SetAnchors(anchorMin, anchorMax);
    ui.SetPivot(pivot);
    ui.SetSize(size);
    ui.SetAnchoredPosition(pos);
    return o;
  }
  rt::Button& ButtonOn(rt::GameObject& o, int& clicks) {
    auto& b = o.AddComponent<rt::Button>();
    b.AddClickListener([&clicks] { ++clicks; });
    return b;
  }
  void Frame(std::initializer_list<rt::PointerEvent> events = {}) {
    for (const auto& e : events) runtime.GetInput().Queue(e);
    runtime.Step(kDt);
  }
  static rt::PointerEvent Down(Vector2 p) { return {rt::PointerEvent::Kind::Down, p}; }
  static rt::PointerEvent Up(Vector2 p) { return {rt::PointerEvent::Kind::Up, p}; }

  rt::Runtime runtime{rt::RuntimeOptions{.assetsDir = SPLITSTRIDE_TEST_FIXTURES "/ui"}};
};

// --- Layout -------------------------------------------------------------------------

TEST_F(UiTest, LayoutFromAnchorsPivotAndSize) {
  struct Case {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot, size, pos;
    Vector2 rectMin, rectMax;
  };
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0}, {440, 910}, {640, 1010}},
      {"offset", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {10, -20}, {450, 890}, {650, 990}},
      {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {100, 50}, {0, 0}, {0, 0}, {100, 50}},
      {"top-right, pivot there", {1, 1}, {1, 1}, {1, 1}, {100, 50}, {-20, -20}, {960, 1850}, {1060, 1900}},
      {"full stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {1080, 1920}},
      {"stretch with margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -40}, {0, 0}, {20, 20}, {1060, 1900}},
      {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 200}, {0, 30}, {0, 30}, {1080, 230}},
  };
  rt::GameObject& canvas = Canvas();
  for (const Case& c : cases) {
    rt::GameObject& o = Box(c.what, canvas, c.size, c.pos, c.anchorMin, c.anchorMax, c.pivot);
    rt::UiRect r = o.GetComponent<rt::UiTransform>()->Rect();
    EXPECT_EQ(r.min, c.rectMin) << c.what;
    EXPECT_EQ(r.max, c.rectMax) << c.what;
  }
}

TEST_F(UiTest, LayoutNestsInTheParentsRectAndFollowsItsSize) {
  rt::GameObject& canvas = Canvas();
  // A panel whose pivot is its bottom-left corner, and a child stretched over its top half.
  rt::GameObject& panel = Box("panel", canvas, {400, 200}, {0, 0}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0});
  rt::GameObject& top = Box("top", panel, {0, 0}, {0, 0}, {0, 0.5f}, {1, 1});
  rt::GameObject& dot = Box("dot", top, {10, 10}, {5, 0}, {1, 0}, {1, 0});
  EXPECT_EQ(panel.GetTransform().Position(), Vector3(540, 960, 0));
  EXPECT_EQ(top.GetComponent<rt::UiTransform>()->Rect().min, Vector2(540, 1060));
  EXPECT_EQ(top.GetComponent<rt::UiTransform>()->Rect().max, Vector2(940, 1160));
  EXPECT_EQ(dot.GetTransform().Position(), Vector3(945, 1060, 0));

  // Growing the panel lays its stretched children out again.
  panel.GetComponent<rt::UiTransform>()->SetSize({600, 400});
  EXPECT_EQ(top.GetComponent<rt::UiTransform>()->Rect().min, Vector2(540, 1160));
  EXPECT_EQ(top.GetComponent<rt::UiTransform>()->Rect().max, Vector2(1140, 1360));
  EXPECT_EQ(dot.GetTransform().Position(), Vector3(1145, 1160, 0));

  // A scaled object's rect scales with it.
  panel.GetTransform().SetLocalScale({0.5f, 0.5f, 1});
  EXPECT_EQ(panel.GetComponent<rt::UiTransform>()->Rect().max, Vector2(840, 1160));
}

TEST_F(UiTest, AMovedTransformHoldsUntilTheNextLayout) {
  rt::GameObject& canvas = Canvas();
  rt::GameObject& gold = Box("gold", canvas, {50, 50}, {0, 100});
  gold.GetTransform().SetPosition({300, 200, 0});  // as a move tween does, in canvas units
  Frame();
  EXPECT_EQ(gold.GetTransform().Position(), Vector3(300, 200, 0));
  EXPECT_EQ(gold.GetComponent<rt::UiTransform>()->Rect().Center(), Vector2(300, 200));
  gold.SetActive(false);
  gold.SetActive(true);
  EXPECT_EQ(gold.GetTransform().Position(), Vector3(540, 1060, 0)) << "enabling lays it out again";
}

// --- Hit tests ------------------------------------------------------------------------

TEST_F(UiTest, RaycastFindsTheTopmostWidget) {
  rt::GameObject& canvas = Canvas();
  rt::GameObject& panel = Box("panel", canvas, {600, 600});
  auto& panelImage = panel.AddComponent<rt::Image>();
  rt::GameObject& inner = Box("inner", panel, {200, 200});
  auto& innerImage = inner.AddComponent<rt::Image>();
  rt::GameObject& later = Box("later", canvas, {100, 100}, {250, 250});  // over the panel's corner
  auto& laterImage = later.AddComponent<rt::Image>();

  EXPECT_EQ(Ui().Raycast({540, 960}), &innerImage) << "a child is drawn over its parent";
  EXPECT_EQ(Ui().Raycast({300, 700}), &panelImage);
  EXPECT_EQ(Ui().Raycast({790, 1210}), &laterImage) << "a later sibling's subtree is drawn over";
  EXPECT_EQ(Ui().Raycast({100, 100}), nullptr);

  // What takes no pointer is passed through.
  innerImage.SetRaycastTarget(false);
  EXPECT_EQ(Ui().Raycast({540, 960}), &panelImage);
  innerImage.SetRaycastTarget(true);
  innerImage.SetEnabled(false);
  EXPECT_EQ(Ui().Raycast({540, 960}), &panelImage);
  panel.SetActive(false);
  EXPECT_EQ(Ui().Raycast({540, 960}), nullptr);
}

TEST_F(UiTest, HigherCanvasSortOrderWinsAndADisabledCanvasTakesNothing) {
  rt::GameObject& top = Canvas("Top", 5);
  rt::GameObject& bottom = Canvas("Bottom", 0);  // later in the scene, but sorted below
  auto& onTop = Box("a", top, {100, 100}).AddComponent<rt::Image>();
  auto& below = Box("b", bottom, {100, 100}).AddComponent<rt::Image>();
  EXPECT_EQ(Ui().Raycast({540, 960}), &onTop);
  top.GetComponent<rt::Canvas>()->SetEnabled(false);
  EXPECT_EQ(Ui().Raycast({540, 960}), &below);
  // A widget outside any canvas is not drawn, so it is not hit.
  rt::GameObject& loose = runtime.GetScene().CreateObject("loose");
  loose.AddComponent<rt::UiTransform>().SetSize({2000, 4000});
  loose.AddComponent<rt::Image>();
  bottom.SetActive(false);
  EXPECT_EQ(Ui().Raycast({540, 960}), nullptr);
}

// --- Clicks ---------------------------------------------------------------------------

TEST_F(UiTest, PressAndReleaseOverTheSameWidgetClicksBeforeUpdate) {
  rt::GameObject& canvas = Canvas();
  int clicks = 0;
  ButtonOn(Box("btn", canvas, {200, 100}), clicks);
  std::vector<std::string> seen;
  auto& spy = runtime.GetScene().CreateObject("spy").AddComponent<UpdateSpy>();
  spy.onUpdate = [&] {
    seen.push_back(std::to_string(clicks) + (rt::Input::PointerDown() ? "d" : "") + (rt::Input::PointerUp() ? "u" : ""));
  };

  Frame({Down({540, 960}), Up({550, 970})});  // both in one frame
  Frame({Down({540, 960})});
  Frame();
  Frame({Up({600, 1000})});
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"1du", "1d", "1", "2u"}))
      << "the click comes before Update, and the game still sees the press and release";
}

TEST_F(UiTest, NoClickWhenPressAndReleaseAreOnDifferentWidgetsOrNothingWasPressed) {
  rt::GameObject& canvas = Canvas();
  int a = 0, b = 0;
  ButtonOn(Box("a", canvas, {200, 100}, {0, 0}), a);
  ButtonOn(Box("b", canvas, {200, 100}, {0, 300}), b);
  Frame({Down({540, 960}), Up({540, 1260})});  // press on a, release on b
  Frame({Down({540, 1260})});
  Frame({Up({540, 960})});                     // and the other way round
  Frame({Down({10, 10}), Up({540, 960})});     // pressed on nothing
  Frame({Up({540, 960})});                     // released without a press
  EXPECT_EQ(a + b, 0);
}

TEST_F(UiTest, AShieldImageTakesThePressAndBlocksTheButtonBelow) {
  rt::GameObject& canvas = Canvas();
  int clicks = 0;
  ButtonOn(Box("btn", canvas, {200, 100}), clicks);
  rt::GameObject& shield = Box("waitAdPanel", canvas, {0, 0}, {0, 0}, {0, 0}, {1, 1});
  shield.AddComponent<rt::Image>();
  Frame({Down({540, 960}), Up({540, 960})});
  EXPECT_EQ(clicks, 0);
  shield.SetActive(false);
  Frame({Down({540, 960}), Up({540, 960})});
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, AnImageOnAButtonPressesTheButton) {
  rt::GameObject& canvas = Canvas();
  int clicks = 0;
  rt::GameObject& cell = Box("cell", canvas, {200, 200});
  ButtonOn(cell, clicks);
  Box("icon", cell, {100, 100}).AddComponent<rt::Image>();
  Frame({Down({540, 960}), Up({540, 960})});
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, InactiveDisabledOrNonInteractableWidgetsTakeNoClick) {
  rt::GameObject& canvas = Canvas();
  int clicks = 0;
  rt::GameObject& obj = Box("btn", canvas, {200, 100});
  rt::Button& button = ButtonOn(obj, clicks);
  auto click = [&] { Frame({Down({540, 960}), Up({540, 960})}); };

  button.SetEnabled(false);
  click();
  button.SetEnabled(true);
  button.SetInteractable(false);
  click();
  button.SetInteractable(true);
  obj.SetActive(false);
  click();
  EXPECT_EQ(clicks, 0);

  // Deactivated between press and release: no click, even when it is back for the release.
  obj.SetActive(true);
  Frame({Down({540, 960})});
  obj.SetActive(false);
  obj.SetActive(true);
  Frame({Up({540, 960})});
  EXPECT_EQ(clicks, 0);
  click();
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, AThrowingClickListenerIsLoggedAndTheOthersRun) {
  rt::GameObject& canvas = Canvas();
  int clicks = 0;
  rt::Button& button = Box("btn", canvas, {200, 100}).AddComponent<rt::Button>();
  button.AddClickListener([] { throw std::runtime_error("boom"); });
  button.AddClickListener([&] { ++clicks; });
  rt::LogCapture log;
  Frame({Down({540, 960}), Up({540, 960})});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_TRUE(log.Contains("boom"));
}

TEST_F(UiTest, AClickThatSwitchesScreensLeavesTheNewScreensButtonUnderThePointerAlone) {
  // Two full-screen screens with a button at the same spot; each click shows the other.
  rt::GameObject& canvas = Canvas();
  rt::GameObject& start = Box("start", canvas, {0, 0}, {0, 0}, {0, 0}, {1, 1});
  rt::GameObject& game = Box("game", canvas, {0, 0}, {0, 0}, {0, 0}, {1, 1});
  int onStart = 0, onGame = 0;
  ButtonOn(Box("btn", start, {200, 100}), onStart).AddClickListener([&] {
    start.SetActive(false);
    game.SetActive(true);
  });
  ButtonOn(Box("btn", game, {200, 100}), onGame).AddClickListener([&] {
    game.SetActive(false);
    start.SetActive(true);
  });
  game.SetActive(false);
  Frame({Down({540, 960}), Up({540, 960})});
  EXPECT_EQ(onStart, 1);
  EXPECT_EQ(onGame, 0) << "the release was the start button's";
  Frame({Down({540, 960}), Up({540, 960}), Down({540, 960}), Up({540, 960})});
  EXPECT_EQ(onGame, 1) << "each tap takes what is shown when it comes";
  EXPECT_EQ(onStart, 2);
}

// --- Toggles and groups ---------------------------------------------------------------

TEST_F(UiTest, ToggleRaisesValueChangedInsideTheSetterOnlyForANewValue) {
  rt::GameObject& canvas = Canvas();
  auto& toggle = Box("t", canvas, {100, 100}).AddComponent<rt::Toggle>();
  std::vector<bool> seen;
  toggle.AddValueChangedListener([&](bool on) { seen.push_back(on); });
  toggle.SetIsOn(false);
  EXPECT_TRUE(seen.empty()) << "the same value raises nothing";
  toggle.SetIsOn(true);
  EXPECT_EQ(seen, (std::vector<bool>{true})) << "raised inside the setter";
  toggle.SetIsOn(true);
  Frame({Down({540, 960}), Up({540, 960})});
  EXPECT_FALSE(toggle.IsOn()) << "a click flips it";
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

class ToggleGroupTest : public UiTest {
 protected:
  ToggleGroupTest() {
    rt::GameObject& canvas = Canvas();
    rt::GameObject& tabs = Box("tabs", canvas, {600, 100});
    group = &tabs.AddComponent<rt::ToggleGroup>();
    for (int i = 0; i < 3; ++i) {
      auto& t = Box("tab" + std::to_string(i), tabs, {200, 100}, {-200.0f + 200.0f * static_cast<float>(i), 0})
                    .AddComponent<rt::Toggle>();
      t.SetGroup(RefOf(*group));
      t.AddValueChangedListener([this, i](bool on) {
        std::string states;
        for (rt::Toggle* m : toggles) states += m->IsOn() ? '1' : '0';
        events.push_back("tab" + std::to_string(i) + (on ? " on " : " off ") + states);
      });
      toggles.push_back(&t);
    }
    toggles[0]->SetIsOn(true);
    events.clear();
  }
  Vector2 CentreOf(int i) { return toggles[static_cast<size_t>(i)]->GetComponent<rt::UiTransform>()->Rect().Center(); }

  rt::ToggleGroup* group = nullptr;
  std::vector<rt::Toggle*> toggles;
  std::vector<std::string> events;  // each with the on flags of all three at that moment
};

TEST_F(ToggleGroupTest, TurningOneOnTurnsTheOtherOffInTheDecidedOrder) {
  toggles[2]->SetIsOn(true);
  // The new one's flag first, then the old one's event, then the new one's.
  EXPECT_EQ(events, (std::vector<std::string>{"tab0 off 001", "tab2 on 001"}));
  events.clear();
  Frame({Down(CentreOf(1)), Up(CentreOf(1))});
  EXPECT_EQ(events, (std::vector<std::string>{"tab2 off 010", "tab1 on 010"}));
}

TEST_F(ToggleGroupTest, TheLastToggleThatIsOnStaysOnUnlessSwitchOffIsAllowed) {
  toggles[0]->SetIsOn(false);
  Frame({Down(CentreOf(0)), Up(CentreOf(0))});
  EXPECT_TRUE(toggles[0]->IsOn());
  EXPECT_TRUE(events.empty());

  group->SetAllowSwitchOff(true);
  Frame({Down(CentreOf(0)), Up(CentreOf(0))});
  EXPECT_FALSE(toggles[0]->IsOn());
  EXPECT_FALSE(group->AnyTogglesOn());
  EXPECT_EQ(events, (std::vector<std::string>{"tab0 off 000"}));
}

TEST_F(ToggleGroupTest, OnlyActiveMembersCount) {
  toggles[1]->GetGameObject().SetActive(false);
  toggles[1]->SetIsOn(true);  // a hidden toggle is set freely and leaves the others alone
  EXPECT_TRUE(toggles[0]->IsOn());
  EXPECT_EQ(group->Toggles().size(), 2u);
  toggles[1]->SetIsOn(false);
  EXPECT_EQ(events, (std::vector<std::string>{"tab1 on 110", "tab1 off 100"}));
}

TEST_F(ToggleGroupTest, ATabEventMayRebuildCellsAndMembersMayGo) {
  // As the shop does: a tab's value change throws the cells away and makes new ones with
  // buttons, inside the click; a tap later in the same frame reaches a new cell.
  rt::GameObject& list = Box("list", *Ui().FindPath("Canvas"), {0, 0}, {0, -400});
  int oldClicks = 0, newClicks = 0;
  auto makeCell = [&](int& clicks) {
    rt::GameObject& cell = Box("cell", list, {200, 200});
    ButtonOn(cell, clicks);
    Box("icon", cell, {100, 100}).AddComponent<rt::Image>();
  };
  makeCell(oldClicks);
  toggles[1]->AddValueChangedListener([&](bool on) {
    if (!on) return;
    for (int i = 0; i < list.GetTransform().ChildCount(); ++i)
      runtime.GetScene().Destroy(list.GetTransform().GetChild(i).GetGameObject());
    makeCell(newClicks);
  });
  const Vector2 cell{540, 560};
  Frame({Down(CentreOf(1)), Up(CentreOf(1)), Down(cell), Up(cell)});
  EXPECT_TRUE(toggles[1]->IsOn());
  EXPECT_EQ(oldClicks, 0);
  EXPECT_EQ(newClicks, 1) << "the new cell is drawn over the one that goes at the end of the frame";
  EXPECT_EQ(list.GetTransform().ChildCount(), 1);
  Frame({Down(cell), Up(cell)});
  EXPECT_EQ(newClicks, 2);

  // A destroyed member leaves the group; a toggle whose group is gone is set freely.
  runtime.GetScene().Destroy(toggles[2]->GetGameObject());
  Frame();
  EXPECT_EQ(group->Toggles().size(), 2u);
  rt::Toggle& survivor = *toggles[1];
  survivor.RemoveAllListeners();  // the fixture's listeners read every tab
  survivor.GetTransform().SetParent(&Ui().FindPath("Canvas")->GetTransform());
  runtime.GetScene().Destroy(group->GetGameObject());
  Frame();
  survivor.SetIsOn(false);
  EXPECT_FALSE(survivor.IsOn());
  survivor.GetGameObject().SetActive(false);
  survivor.GetGameObject().SetActive(true);
  const Vector2 at = survivor.GetComponent<rt::UiTransform>()->Rect().Center();
  Frame({Down(at), Up(at)});
  EXPECT_TRUE(survivor.IsOn());
}

// --- Grid layout ----------------------------------------------------------------------

class GridTest : public UiTest {
 protected:
  GridTest() : canvas(Canvas()) {}
  // A grid of 1000 × 800 in the middle of the canvas (40..1040 × 560..1360) with `cells`
  // cells of a size and place of their own, which the grid replaces.
  rt::GameObject& MakeGrid(Vector2 cell, Vector2 spacing, int columns, rt::Vector4 padding, int cells) {
    rt::GameObject& grid = Box("grid", canvas, {1000, 800});
    for (int i = 0; i < cells; ++i) Box("cell", grid, {10, 10}, {5, 5}, {0, 0}, {0, 0}, {0, 0});
    auto& g = grid.AddComponent<rt::GridLayout>();  // enabled at once, with the defaults
    g.SetCellSize(cell);
    g.SetSpacing(spacing);
    g.SetColumns(columns);
    g.SetPadding(padding);
    g.Layout();
    return grid;
  }
  static rt::GameObject& Cell(rt::GameObject& grid, int i) { return grid.GetTransform().GetChild(i).GetGameObject(); }
  static Vector2 Centre(rt::GameObject& grid, int i) {
    return Cell(grid, i).GetComponent<rt::UiTransform>()->Rect().Center();
  }

  rt::GameObject& canvas;
};

TEST_F(GridTest, CellsFillRowsFromTheTopEachRowCentred) {
  struct Case {
    const char* what;
    Vector2 cell, spacing;
    int columns;
    rt::Vector4 padding;  // left, right, top, bottom
    std::vector<Vector2> centres;
  };
  const Case cases[] = {
      {"as many as fit, (1000 + 20) / 245 = 4 a row; the last row's cell in the middle", {225, 280}, {20, 20}, 0,
       {0, 0, 0, 0}, {{172.5f, 1220}, {417.5f, 1220}, {662.5f, 1220}, {907.5f, 1220}, {540, 920}}},
      {"two columns, centred inside the padding", {225, 280}, {20, 20}, 2, {100, 0, 50, 0},
       {{467.5f, 1170}, {712.5f, 1170}, {590, 870}}},
      {"fitting counts the padding: 3 of 300 in 1000 − 2 × 50", {300, 100}, {0, 0}, 0, {50, 50, 0, 0},
       {{240, 1310}, {540, 1310}, {840, 1310}, {540, 1210}}},
      {"a cell wider than the rect: one a row", {1200, 100}, {0, 10}, 0, {0, 0, 0, 0}, {{540, 1310}, {540, 1200}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt::GameObject& grid = MakeGrid(c.cell, c.spacing, c.columns, c.padding, static_cast<int>(c.centres.size()));
    for (size_t i = 0; i < c.centres.size(); ++i) {
      const Vector2 at = Centre(grid, static_cast<int>(i));
      EXPECT_NEAR(at.x, c.centres[i].x, 1e-3f) << "cell " << i;
      EXPECT_NEAR(at.y, c.centres[i].y, 1e-3f) << "cell " << i;
    }
    const auto& ui = *Cell(grid, 0).GetComponent<rt::UiTransform>();
    EXPECT_EQ(ui.RectSize(), c.cell);
    EXPECT_EQ(ui.Pivot(), Vector2(0.5f, 0.5f));
    EXPECT_EQ(ui.AnchorMin(), Vector2(0.5f, 0.5f));
    EXPECT_EQ(ui.AnchorMax(), Vector2(0.5f, 0.5f));
    grid.SetActive(false);
  }
}

TEST_F(GridTest, ShownHiddenAddedAndDestroyedCellsArePackedBeforeTheNextHitTest) {
  // One row of four 200-wide cells, no spacing: slots at x 140, 340, 540, 740, 940 for five.
  rt::GameObject& grid = MakeGrid({200, 100}, {0, 0}, 5, {0, 0, 0, 0}, 4);
  std::vector<int> clicks(6, 0);
  for (int i = 0; i < 4; ++i) ButtonOn(Cell(grid, i), clicks[static_cast<size_t>(i)]);
  auto x = [&](int i) { return Centre(grid, i).x; };
  EXPECT_FLOAT_EQ(x(0), 240);
  EXPECT_FLOAT_EQ(x(3), 840);

  // Hidden and clicked at once, outside a frame: the click lands on the packed row.
  Cell(grid, 0).SetActive(false);
  EXPECT_TRUE(Ui().ClickAt({340, 1310}));
  EXPECT_EQ(clicks[1], 1) << "cell 1 moved into the middle of three";
  EXPECT_FLOAT_EQ(x(2), 540);

  // A path click finds the cell where the grid now puts it (inactive siblings counted).
  Cell(grid, 2).SetActive(false);
  EXPECT_TRUE(Ui().ClickPath("Canvas/grid/cell[3]"));
  EXPECT_EQ(clicks[3], 1);
  EXPECT_FLOAT_EQ(x(3), 640);

  // Shown again: back in child order. A cell added by code and one destroyed are packed
  // by the next frame's widget step.
  Cell(grid, 0).SetActive(true);
  rt::GameObject& added = Box("cell", grid, {10, 10});
  ButtonOn(added, clicks[4]);
  rt::Destroy(Cell(grid, 1));
  Frame();
  Frame({Down({540, 1310}), Up({540, 1310})});
  EXPECT_EQ(clicks[3], 2) << "0, 3 and the new cell: 3 in the middle";
  EXPECT_FLOAT_EQ(x(0), 340);
  EXPECT_FLOAT_EQ(Centre(grid, grid.GetTransform().ChildCount() - 1).x, 740);
  EXPECT_EQ(added.GetComponent<rt::UiTransform>()->RectSize(), Vector2(200, 100));

  // The grid's own width decides the columns when they are not fixed: two in 400.
  rt::GameObject& first = Cell(grid, 0);
  rt::GameObject& third = Cell(grid, 2);  // cell 3 before the destruction
  auto centre = [](rt::GameObject& o) { return o.GetComponent<rt::UiTransform>()->Rect().Center(); };
  grid.GetComponent<rt::GridLayout>()->SetColumns(0);
  grid.GetComponent<rt::UiTransform>()->SetSize({400, 800});
  EXPECT_EQ(centre(first), Vector2(440, 1310));
  EXPECT_EQ(centre(third), Vector2(640, 1310));
  EXPECT_EQ(centre(added), Vector2(540, 1210));
}

TEST_F(GridTest, AGridThatIsHiddenOrDisabledKeepsNoPendingLayout) {
  rt::GameObject& grid = MakeGrid({200, 100}, {0, 0}, 5, {0, 0, 0, 0}, 3);
  Cell(grid, 0).SetActive(false);  // asks for a layout
  grid.SetActive(false);           // and the grid goes before it runs
  rt::Destroy(grid);
  Frame();
  Frame();  // nothing left to lay out: the grid is gone and not touched
  rt::GameObject& other = MakeGrid({200, 100}, {0, 0}, 5, {0, 0, 0, 0}, 2);
  auto& layout = *other.GetComponent<rt::GridLayout>();
  layout.SetEnabled(false);
  Cell(other, 0).SetActive(false);
  Ui().UpdateLayouts();
  EXPECT_FLOAT_EQ(Centre(other, 1).x, 640) << "a disabled grid leaves its cells where they were";
  layout.SetEnabled(true);
  EXPECT_FLOAT_EQ(Centre(other, 1).x, 540) << "and packs them when enabled again";
}

// --- Paths ------------------------------------------------------------------------------

TEST_F(UiTest, APathStepCanNameTheKthSiblingOfAName) {
  rt::GameObject& canvas = Canvas();
  rt::GameObject& second = Canvas();
  rt::GameObject& list = Box("list", canvas, {10, 10});
  std::vector<rt::GameObject*> items;
  for (int i = 0; i < 3; ++i) items.push_back(&Box("item", list, {10, 10}));
  Box("other", list, {10, 10});
  items[1]->SetActive(false);
  rt::GameObject& deep = Box("leaf", *items[2], {10, 10});
  struct Case {
    const char* path;
    rt::GameObject* found;
  };
  const Case cases[] = {
      {"Canvas/list/item", items[0]},        {"Canvas/list/item[0]", items[0]},
      {"Canvas/list/item[1]", items[1]},     {"Canvas/list/item[2]/leaf", &deep},
      {"Canvas[1]", &second},                {"Canvas[0]/list", &list},
      {"Canvas/list/item[3]", nullptr},      {"Canvas[2]", nullptr},
      {"Canvas/list/item[", nullptr},        {"Canvas/list/item[]", nullptr},
      {"Canvas/list/item[x]", nullptr},      {"Canvas/list/item[-1]", nullptr},
      {"Canvas/list/item[1]x", nullptr},     {"Canvas/list/item]", nullptr},
      {"Canvas/list/[1]", nullptr},          {"Canvas//list", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(Ui().FindPath(c.path), c.found) << c.path;
  EXPECT_EQ(list.GetTransform().Find("item[2]/leaf"), &deep.GetTransform());

  rt::LogCapture log;
  EXPECT_FALSE(Ui().ClickPath("Canvas/list/item[7]"));
  EXPECT_FALSE(Ui().ClickPath("Canvas/list/item[x]"));
  EXPECT_FALSE(Ui().ClickPath("Canvas/list/item[1]"));
  EXPECT_TRUE(log.Contains("click on Canvas/list/item[7]: no such object"));
  EXPECT_TRUE(log.Contains("click on Canvas/list/item[x]: malformed path"));
  EXPECT_TRUE(log.Contains("click on Canvas/list/item[1]: the object is inactive"));
}

// --- Slider ---------------------------------------------------------------------------

TEST_F(UiTest, SliderClampsAndRaisesOnChange) {
  rt::GameObject& canvas = Canvas();
  auto& slider = Box("progress", canvas, {800, 40}).AddComponent<rt::Slider>();
  int changes = 0;
  slider.OnValueChanged().AddListener([&] { ++changes; });
  const std::pair<float, float> cases[] = {
      {0.25f, 0.25f}, {1.5f, 1.0f}, {-3.0f, 0.0f}, {1.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f},
      {std::numeric_limits<float>::infinity(), 1.0f}};
  for (auto [in, want] : cases) {
    slider.SetValue(in);
    EXPECT_EQ(slider.Value(), want) << in;
  }
  EXPECT_EQ(changes, 4) << "0.25, 1, 0, 1; NaN and the same value again change nothing";
}

// --- Sprites --------------------------------------------------------------------------

TEST(UiPng, HeaderGivesTheSize) {
  auto header = [](uint32_t w, uint32_t h, std::string type = "IHDR", uint32_t len = 13) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    auto be32 = [&s](uint32_t v) {
      for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    be32(len);
    s += type;
    be32(w);
    be32(h);
    return s;
  };
  std::string badSignature = header(4, 2);
  badSignature[0] = '\x88';
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<rt::PngSize> want;
  };
  const Case cases[] = {
      {"4 x 2", header(4, 2), rt::PngSize{4, 2}},
      {"large", header(4096, 70000), rt::PngSize{4096, 70000}},
      {"cut short", header(4, 2).substr(0, 23), std::nullopt},
      {"bad signature", badSignature, std::nullopt},
      {"first chunk not IHDR", header(4, 2, "IDAT"), std::nullopt},
      {"bad IHDR length", header(4, 2, "IHDR", 12), std::nullopt},
      {"zero width", header(0, 2), std::nullopt},
      {"width beyond the format", header(0x80000000u, 2), std::nullopt},
      {"text", "not an image, but long enough to read", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::ReadPngSize(c.bytes), c.want) << c.what;
}

TEST_F(UiTest, SpritesLoadByPathAndAMissingOneIsNone) {
  rt::LogCapture log;
  rt::Sprite button = rt::Sprites::Load("UI/button");
  ASSERT_TRUE(button);
  EXPECT_EQ(button.Width(), 4);
  EXPECT_EQ(button.Height(), 2);
  EXPECT_EQ(button.Path(), "UI/button");
  EXPECT_EQ(rt::Sprites::Load("UI/button"), button) << "cached";
  EXPECT_EQ(log.ErrorCount(), 0);

  // UI/short is a real header cut one byte before its end.
  for (const char* bad : {"UI/missing", "UI/fake", "UI/short", "../ui/UI/button"}) {
    EXPECT_FALSE(rt::Sprites::Load(bad)) << bad;
    EXPECT_FALSE(rt::Sprites::Load(bad)) << bad;
  }
  EXPECT_EQ(log.ErrorCount(), 4) << "once per path";
  EXPECT_TRUE(log.Contains("sprite UI/missing: not found"));
  EXPECT_TRUE(log.Contains("sprite UI/fake: not a PNG image"));
  EXPECT_TRUE(log.Contains("sprite UI/short: not a PNG image"));
}

TEST_F(UiTest, OverrideSpriteIsShownAndNoneShowsTheOwn) {
  rt::GameObject& canvas = Canvas();
  auto& image = Box("icon", canvas, {100, 100}).AddComponent<rt::Image>();
  rt::Sprite own = rt::Sprites::Load("UI/button"), other = rt::Sprites::Load("UI/icon");
  image.SetSprite(own);
  EXPECT_EQ(image.ShownSprite(), own);
  image.SetOverrideSprite(other);
  EXPECT_EQ(image.ShownSprite(), other);
  EXPECT_EQ(image.GetSprite(), own);
  rt::LogCapture log;
  image.SetOverrideSprite(rt::Sprites::Load("UI/none-such"));
  EXPECT_EQ(image.ShownSprite(), own);
}

// --- Scene data and clicks by path ----------------------------------------------------

class UiSceneTest : public UiTest {
 protected:
  UiSceneTest() {
    runtime.LoadScene("scenes/screens");
    probe = runtime.GetScene().Roots()[0]->GetComponent<UiProbe>().Get();
  }
  rt::GameObject& At(std::string_view path) { return *Ui().FindPath(path); }
  UiProbe* probe = nullptr;
};

TEST_F(UiSceneTest, SceneDataBuildsTheWidgets) {
  rt::GameObject& btn = At("Canvas/StartUI/btnStart");
  EXPECT_EQ(btn.GetComponent<rt::UiTransform>()->Rect().min, Vector2(340, 580));
  EXPECT_EQ(btn.GetComponent<rt::Image>()->GetSprite().Width(), 4);
  auto label = At("Canvas/StartUI/btnStart/label").GetComponent<rt::TextLabel>();
  EXPECT_EQ(label->Text(), "Start");
  EXPECT_EQ(label->FontSize(), 64);
  EXPECT_EQ(label->GetColor(), (rt::Color{1, 215.0f / 255.0f, 0, 1}));
  EXPECT_TRUE(label->Visible());
  label->SetEnabled(false);
  EXPECT_FALSE(label->Visible());
  EXPECT_EQ(At("Canvas/Tabs/tab1").GetComponent<rt::Toggle>()->Group(), At("Canvas/Tabs").GetComponent<rt::ToggleGroup>());
}

TEST_F(UiSceneTest, BoundEventsCallTheOperations) {
  EXPECT_TRUE(Ui().ClickPath("Canvas/StartUI/btnStart"));
  EXPECT_TRUE(Ui().Click(At("Canvas/StartUI/toggleMusic")));
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"start@0", "music"}));
  EXPECT_TRUE(At("Canvas/StartUI/toggleMusic").GetComponent<rt::Toggle>()->IsOn());

  // The tab toggles found their group through the scene reference.
  Ui().ClickPath("Canvas/Tabs/tab1");
  EXPECT_FALSE(At("Canvas/Tabs/tab0").GetComponent<rt::Toggle>()->IsOn());
  EXPECT_TRUE(At("Canvas/Tabs/tab1").GetComponent<rt::Toggle>()->IsOn());
}

TEST_F(UiSceneTest, ATabsGraphicShowsWhileItIsOnFromTheStartAndThroughItsGroup) {
  // Loaded with tab0 on: its graphic shown, tab1's hidden, before any change.
  rt::Toggle& tab0 = *At("Canvas/Tabs/tab0").GetComponent<rt::Toggle>();
  rt::Toggle& tab1 = *At("Canvas/Tabs/tab1").GetComponent<rt::Toggle>();
  rt::GameObject& on0 = At("Canvas/Tabs/tab0/on");
  rt::GameObject& on1 = At("Canvas/Tabs/tab1/on");
  ASSERT_EQ(tab0.Graphic().Get(), &on0);
  EXPECT_TRUE(on0.ActiveSelf());
  EXPECT_FALSE(on1.ActiveSelf());

  EXPECT_TRUE(Ui().ClickPath("Canvas/Tabs/tab1"));  // the group turns tab0 off
  EXPECT_FALSE(on0.ActiveSelf());
  EXPECT_TRUE(on1.ActiveSelf());
  tab1.SetIsOn(false);  // the last one on stays on, and so does its graphic
  EXPECT_TRUE(on1.ActiveSelf());
  tab0.SetIsOn(true);
  EXPECT_TRUE(on0.ActiveSelf());
  EXPECT_FALSE(on1.ActiveSelf());

  // A graphic set by code follows the present value at once.
  tab1.SetGraphic(RefOf(on0));
  EXPECT_FALSE(on0.ActiveSelf());
  tab1.SetGraphic({});
  tab1.SetIsOn(true);
  EXPECT_FALSE(on0.ActiveSelf()) << "no graphic: nothing is shown";
}

TEST_F(UiSceneTest, ScriptedInputClicksByPathAtItsFrame) {
  rt::ScriptedInput script;
  script.Click(3, "Canvas/StartUI/btnStart");
  runtime.GetInput().SetSource(&script);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"start@3"}));
  EXPECT_TRUE(script.Finished());
}

// The list starts over once every entry has been replayed, reusing the path buffers: a
// later click must still hit its own widget at its own frame, and a cleared one none.
TEST_F(UiSceneTest, ScriptedClicksAfterEarlierOnesReplayedAndAfterAClear) {
  rt::ScriptedInput script;
  runtime.GetInput().SetSource(&script);
  script.Click(1, "Canvas/StartUI/toggleMusic");
  script.Click(2, "Canvas/StartUI/btnStart");
  for (int i = 0; i < 2; ++i) Frame();
  ASSERT_TRUE(script.Finished());
  // Scheduled out of order after the list was spent; the longer path takes the shorter's buffer.
  script.Click(5, "Canvas/StartUI/btnStart");
  script.Click(4, "Canvas/StartUI/toggleMusic");
  script.Click(9, "Canvas/StartUI/btnStart");
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_FALSE(script.Finished());
  script.Clear();  // the frame-9 click goes unplayed
  EXPECT_TRUE(script.Finished());
  script.Click(7, "Canvas/StartUI/btnStart");
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"music", "start@2", "music", "start@5", "start@7"}));
  EXPECT_TRUE(script.Finished());
}

TEST_F(UiSceneTest, ClicksByPathThatReachNoActiveWidgetAreLogged) {
  rt::ScriptedInput script;
  script.Click(1, "Canvas/StartUI/btnMissing");
  script.Click(1, "Canvas/waitAdPanel");             // inactive
  script.Click(1, "Canvas/StartUI/btnStart/label");  // a label takes no pointer
  runtime.GetInput().SetSource(&script);
  rt::LogCapture log;
  Frame();
  EXPECT_EQ(log.ErrorCount(), 3);
  EXPECT_TRUE(log.Contains("click on Canvas/StartUI/btnMissing: no such object"));
  EXPECT_TRUE(runtime.GetInput().Events().empty());
  EXPECT_FALSE(Ui().ClickPath(""));
  EXPECT_TRUE(probe->calls.empty());
}

TEST_F(UiSceneTest, AClickByPathIsShieldedLikeATap) {
  At("Canvas/waitAdPanel").SetActive(true);
  EXPECT_FALSE(Ui().ClickPath("Canvas/StartUI/btnStart"));
  EXPECT_TRUE(probe->calls.empty());
}

}  // namespace

// --- Fades and pulses (the state the drawer reads) ------------------------------------

TEST_F(UiTest, AFadeCountsFromActivationAndHidingWithoutChangingWhatThePointerReaches) {
  rt::GameObject& canvas = Canvas();
  rt::GameObject& screen = Box("screen", canvas, {400, 400});
  screen.SetActive(false);
  auto& fade = screen.AddComponent<rt::UiFade>();
  fade.fadeIn = 0.5f;
  fade.fadeOut = 0.2f;
  fade.delay = 0.1f;
  fade.slideIn = {0, -200};
  int clicks = 0;
  ButtonOn(screen, clicks);
  EXPECT_EQ(fade.OutAlpha(runtime.Now()), 0) << "never shown: no picture to fade";

  Frame();
  screen.SetActive(true);
  const double shown = runtime.Now();
  struct Case {
    double at;
    float alpha;
    float slideY;
  };
  for (const Case& c : {Case{0, 0, -200}, Case{0.1, 0, -200}, Case{0.35, 0.5f, -25}, Case{0.6, 1, 0}, Case{5, 1, 0}}) {
    EXPECT_NEAR(fade.InAlpha(shown + c.at), c.alpha, 1e-4) << "at " << c.at;
    EXPECT_NEAR(fade.SlideOffset(shown + c.at).y, c.slideY, 1e-3) << "at " << c.at;
  }
  EXPECT_TRUE(fade.Settling(shown + 0.3));
  // Clear as it is, the screen takes the press in the frame it was shown.
  Frame({Down({540, 960}), Up({540, 960})});
  EXPECT_EQ(clicks, 1);

  while (runtime.Now() < shown + 1) Frame();
  screen.SetActive(false);
  const double hidden = runtime.Now();
  EXPECT_FALSE(fade.Shown());
  EXPECT_EQ(fade.InAlpha(hidden), 1);
  EXPECT_NEAR(fade.OutAlpha(hidden), 1, 1e-4);
  EXPECT_NEAR(fade.OutAlpha(hidden + 0.1), 0.5f, 1e-4);
  EXPECT_EQ(fade.OutAlpha(hidden + 0.21), 0);
  // Its fading picture takes nothing.
  Frame({Down({540, 960}), Up({540, 960})});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Ui().Raycast({540, 960}), nullptr);
}

TEST_F(UiTest, AScreenShownAgainWhileItFadesOutGoesOnFromWhatItsPictureShows) {
  rt::GameObject& canvas = Canvas();
  rt::GameObject& screen = Box("screen", canvas, {400, 400});
  auto& fade = screen.AddComponent<rt::UiFade>();
  fade.fadeIn = 0.4f;
  fade.fadeOut = 0.2f;
  fade.delay = 0.3f;  // not waited again
  for (int i = 0; i < 60; ++i) Frame();
  screen.SetActive(false);
  const uint32_t hidings = fade.Hidings();
  for (int i = 0; i < 6; ++i) Frame();  // 0.1 s: half of the picture left
  const double back = runtime.Now();
  EXPECT_NEAR(fade.OutAlpha(back), 0.5f, 0.02f);
  screen.SetActive(true);
  EXPECT_EQ(fade.OutAlpha(back), 0) << "the live screen takes over from the copy";
  EXPECT_NEAR(fade.InAlpha(back), 0.5f, 0.02f);
  EXPECT_NEAR(fade.InAlpha(back + 0.2), 1, 0.02f);
  EXPECT_EQ(fade.Hidings(), hidings);

  // Shown again after its picture is gone: from clear, after the delay.
  screen.SetActive(false);
  for (int i = 0; i < 30; ++i) Frame();
  screen.SetActive(true);
  EXPECT_EQ(fade.InAlpha(runtime.Now() + 0.29), 0);
}

TEST_F(UiTest, APulseFollowsChangesOfTheNumberAndPopsOnlyWhatItGrewBy) {
  rt::GameObject& canvas = Canvas();
  rt::GameObject& gold = Box("gold", canvas, {300, 100});
  auto& label = gold.AddComponent<rt::TextLabel>();
  label.SetText("5");
  auto& pulse = gold.AddComponent<rt::UiPulse>();
  pulse.scale = 1.5f;
  pulse.duration = 0.2f;
  auto pops = [&](double at) {
    std::vector<int64_t> amounts;
    for (const auto& p : pulse.Pops()) {
      const float t = rt::UiPulse::PopProgress(p, at);
      if (t >= 0 && t < 1) amounts.push_back(p.amount);
    }
    std::sort(amounts.begin(), amounts.end());
    return amounts;
  };
  Frame();
  double now = runtime.Now();
  EXPECT_EQ(pulse.ScaleAt(now), 1);

  label.SetText("7");
  EXPECT_EQ(pulse.ScaleAt(now), 1);
  EXPECT_NEAR(pulse.ScaleAt(now + 0.1), 1.5f, 1e-4);
  EXPECT_NEAR(pulse.ScaleAt(now + 0.05), 1 + 0.5f * std::sin(3.14159265f / 4), 1e-3);
  EXPECT_EQ(pulse.ScaleAt(now + 0.2), 1);
  EXPECT_EQ(pops(now + 0.3), std::vector<int64_t>{2});
  EXPECT_TRUE(pops(now + rt::UiPulse::kPopSeconds).empty());

  // A fall pulses without a pop; what is not a whole number, or the same number, does nothing.
  for (int i = 0; i < 60; ++i) Frame();
  now = runtime.Now();
  label.SetText("3");
  EXPECT_GT(pulse.ScaleAt(now + 0.1), 1.4f);
  EXPECT_TRUE(pops(now).empty());
  for (int i = 0; i < 60; ++i) Frame();
  now = runtime.Now();
  for (const char* text : {"x 9", "03", "+3", "3.5", "", "12abc"}) {
    const std::string before = label.Text();
    label.SetText(text);
    label.SetText(before);
  }
  EXPECT_EQ(pulse.ScaleAt(now + 0.1), 1);
  EXPECT_TRUE(pops(now).empty());

  // Gains in quick succession count up in one pop, started again at the last of them.
  for (int i = 1; i <= 4; ++i) {
    label.SetText(std::to_string(3 + i));
    for (int f = 0; f < 6; ++f) Frame();  // 0.1 s apart
  }
  EXPECT_EQ(pops(runtime.Now()), std::vector<int64_t>{4});
  EXPECT_EQ(pops(runtime.Now() - 0.1 + rt::UiPulse::kPopSeconds - 0.01), std::vector<int64_t>{4});
  // A count past what 64 bits hold shows the largest.
  label.SetText("-9223372036854775807");
  label.SetText("9223372036854775807");
  EXPECT_EQ(pops(runtime.Now()), std::vector<int64_t>{INT64_MAX});
  label.SetText("7");

  // Gains further apart pop each their own.
  for (int i = 0; i < 60; ++i) Frame();
  label.SetText("9");
  for (int f = 0; f < 21; ++f) Frame();  // 0.35 s
  label.SetText("12");
  EXPECT_EQ(pops(runtime.Now()), (std::vector<int64_t>{2, 3}));

  // Switched off or hidden: no pop, no pulse.
  for (int i = 0; i < 60; ++i) Frame();
  now = runtime.Now();
  pulse.pop = false;
  label.SetText("1000");
  EXPECT_TRUE(pops(now).empty());
  EXPECT_GT(pulse.ScaleAt(now + 0.1), 1.4f);
  for (int i = 0; i < 60; ++i) Frame();
  now = runtime.Now();
  pulse.pop = true;
  gold.SetActive(false);
  label.SetText("2000");
  gold.SetActive(true);
  EXPECT_EQ(pulse.ScaleAt(now + 0.1), 1);
  EXPECT_TRUE(pops(now).empty());
}
