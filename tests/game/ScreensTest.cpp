// The shipped UI canvas, screen by screen, on a small scene of the managers it talks to.
//
// Sections:
//   the probe and the fixture: Refresh, RefreshProbe, ScreensTest
//   switching screens: the shop closed, each situation's screens, the saved stage and gold
//   start and the HUD: the start tap, the progress bar, the countdown
//   settings: the toggles and the panel
//   the outcome screens: retry and revive, the victory's bonus button
//   the start button's area
//   the multiplier meter and the bonus

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "audio/SoundMusicPlayer.h"
#include "core/GameConfig.h"
#include "core/GameData.h"
#include "core/GameLogic.h"
#include "player/PlayerControl.h"
#include "rt/core/GameObject.h"
#include "rt/core/Input.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Transform.h"
#include "rt/data/Template.h"
#include "rt/motion/Tween.h"
#include "rt/ui/ScriptedInput.h"
#include "rt/ui/Ui.h"
#include "screens/GameUI.h"
#include "screens/GoldUI.h"
#include "screens/MainUI.h"
#include "screens/NextUI.h"
#include "screens/RetryUI.h"
#include "screens/SetupUI.h"
#include "screens/StartUI.h"
#include "shop/MyShopPanel.h"

using game::GameData;
using game::GameUI;
using game::MainUI;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// The six screens the switcher shows and hides, by their names under the canvas.
const std::vector<std::string> kScreens = {"StartUI", "GameUI", "NextUI", "RetryUI", "SetupUI", "GoldUI"};

// --- the probe and the fixture ---

// One refresh as a screen heard it, with every screen's state at that moment.
struct Refresh {
  std::string screen;
  std::map<std::string, bool> shown;
};
std::vector<Refresh> g_refreshes;

// Sits beside a screen's own component and notes each "OnShowUI" it receives.
class RefreshProbe : public rt::Component {
  RT_COMPONENT(RefreshProbe)

 public:
  static void Describe(rt::TypeBuilder<RefreshProbe>& b) { b.Message("OnShowUI", &RefreshProbe::OnShowUI); }
  void OnShowUI() {
    Refresh r{GetGameObject().Name(), {}};
    rt::Transform* canvas = GetTransform().Parent();
    for (const auto& name : kScreens)
      for (int i = 0; i < canvas->ChildCount(); ++i)
        if (canvas->GetChild(i).GetGameObject().Name() == name)
          r.shown[name] = canvas->GetChild(i).GetGameObject().ActiveSelf();
    g_refreshes.push_back(std::move(r));
  }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The shipped UI canvas on a small scene of the managers it talks to (tests/fixtures/screens),
// started by one frame. The game flow controller is switched off: the tests drive the screens.
class ScreensTest : public ::testing::Test {
 protected:
  ScreensTest() : m_runtime(Options()) {
    rt::TypeRegistry& types = m_runtime.GetTypes();
    game::RegisterGameTypes(types);
    types.Register<MainUI>();
    types.Register<game::StartUI>();
    types.Register<GameUI>();
    types.Register<game::GoldUI>();
    types.Register<game::SetupUI>();
    types.Register<game::NextUI>();
    types.Register<game::RetryUI>();
    types.Register<game::MyShopPanel>();
    types.Register<game::SoundMusicPlayer>();
    types.Register<RefreshProbe>();
    g_refreshes.clear();
    m_runtime.LoadScene("scenes/screens");
    const std::string file = SPLITSTRIDE_ASSETS "/UI/Canvas.prefab.json";
    rt::TemplatePtr canvas = rt::Template::Parse(ReadFile(file), file, types);
    canvas->Instantiate(m_runtime.GetScene(), nullptr);
    m_runtime.Step(kDt);
  }
  static rt::RuntimeOptions Options() {
    rt::RuntimeOptions o;
    o.assetsDir = SPLITSTRIDE_TEST_FIXTURES "/screens";
    o.adNetwork = false;
    return o;
  }

  rt::GameObject& At(const std::string& path) {
    rt::GameObject* obj = m_runtime.GetUi().FindPath("Canvas/" + path);
    if (!obj) throw std::runtime_error("no object at " + path);
    return *obj;
  }
  bool Shown(const std::string& path) { return At(path).ActiveInHierarchy(); }
  std::string Text(const std::string& path) { return At(path).GetComponent<rt::TextLabel>()->Text(); }
  bool Click(const std::string& path) { return m_runtime.GetUi().ClickPath("Canvas/" + path); }
  rt::Toggle& ToggleAt(const std::string& path) { return *At(path).GetComponent<rt::Toggle>(); }
  float Progress() { return At("GameUI/progressSlider").GetComponent<rt::Slider>()->Value(); }

  std::map<std::string, bool> ScreenStates() {
    std::map<std::string, bool> shown;
    for (const auto& name : kScreens) shown[name] = At(name).ActiveSelf();
    return shown;
  }
  // A level of `pieces` straight pieces, built as the stage routine builds it.
  void BuildStage(int pieces) {
    std::string blocks = "[";
    for (int i = 0; i < pieces; ++i) blocks += i ? R"(,{"type": 1})" : R"({"type": 1})";
    blocks += "]";
    game::GameConfig::Instance()->InitFromText(R"({"levels": [{"deadline": -10, "blocks": )" + blocks + "}]}");
    game::GameLogic::Instance()->BuildStage(1);
    ASSERT_EQ(game::GameLogic::Instance()->GetBlockCount(), pieces);
  }

  rt::Runtime m_runtime;
};

// --- switching screens ---

TEST_F(ScreensTest, TheGameOpensWithTheShopClosed) {
  EXPECT_FALSE(Shown("Shop/shopPanel"));
  EXPECT_FALSE(Shown("waitAdPanel"));
  // Closing it again is harmless; the holder of the shop stays.
  game::MyShopPanel::Instance()->OnClickCloseShop();
  EXPECT_FALSE(Shown("Shop/shopPanel"));
  EXPECT_TRUE(Shown("Shop"));
}

TEST_F(ScreensTest, EachSituationShowsItsScreensBeforeRefreshingThemInOrder) {
  for (const auto& name : kScreens) At(name).AddComponent<RefreshProbe>();
  // The waiting panel belongs to the victory screen and the shop: no switch touches it.
  At("waitAdPanel").SetActive(true);

  struct Case {
    const char* what;
    std::function<void(MainUI&)> show;
    std::vector<std::string> shown;      // all others hidden
    std::vector<std::string> refreshed;  // in this order
  };
  const std::vector<Case> cases = {
      {"start", [](MainUI& m) { m.ShowStart(); }, {"StartUI", "SetupUI", "GoldUI"}, {"StartUI", "SetupUI", "GoldUI"}},
      {"start again", [](MainUI& m) { m.ShowStart(); }, {"StartUI", "SetupUI", "GoldUI"},
       {"StartUI", "SetupUI", "GoldUI"}},
      {"game", [](MainUI& m) { m.ShowGame(); }, {"GameUI", "GoldUI"}, {"GameUI", "GoldUI"}},
      {"retry", [](MainUI& m) { m.ShowRetry(false); }, {"RetryUI", "SetupUI"}, {"RetryUI", "SetupUI"}},
      {"retry with revive", [](MainUI& m) { m.ShowRetry(true); }, {"RetryUI", "SetupUI"}, {"RetryUI", "SetupUI"}},
      {"victory", [](MainUI& m) { m.ShowNext(); }, {"NextUI", "SetupUI", "GoldUI"}, {"NextUI", "SetupUI", "GoldUI"}},
      {"game after victory", [](MainUI& m) { m.ShowGame(); }, {"GameUI", "GoldUI"}, {"GameUI", "GoldUI"}},
  };
  rt::LogCapture log;
  for (const Case& c : cases) {
    g_refreshes.clear();
    c.show(*MainUI::Instance());
    std::map<std::string, bool> expected;
    for (const auto& name : kScreens) expected[name] = false;
    for (const auto& name : c.shown) expected[name] = true;
    EXPECT_EQ(ScreenStates(), expected) << c.what;

    std::vector<std::string> heard;
    for (const Refresh& r : g_refreshes) {
      heard.push_back(r.screen);
      EXPECT_EQ(r.shown, expected) << c.what << ": " << r.screen << " refreshed before the switch was done";
    }
    EXPECT_EQ(heard, c.refreshed) << c.what;
    EXPECT_TRUE(Shown("waitAdPanel")) << c.what;
  }
  // Every screen had its receiver: nothing was sent into the void.
  EXPECT_EQ(log.ErrorCount(), 0);
}

TEST_F(ScreensTest, ScreensShowTheSavedStageAndGoldAfreshEachTime) {
  GameData& data = *GameData::Instance();
  data.SetCurStage(7);
  data.SetGold(12345);
  MainUI& ui = *MainUI::Instance();

  ui.ShowStart();
  EXPECT_EQ(Text("StartUI/txtLevel"), "7");
  EXPECT_EQ(Text("GoldUI/txtGold"), "12345");  // no thousands separator

  data.SetCurStage(8);
  data.SetGold(12346);
  ui.ShowStart();
  EXPECT_EQ(Text("StartUI/txtLevel"), "8");
  EXPECT_EQ(Text("GoldUI/txtGold"), "12346");

  ui.ShowGame();
  EXPECT_EQ(Text("GameUI/txtLevel"), "8");

  // A pickup changes the total behind the counter's back; the counter reads it back.
  data.SetGold(12350);
  game::GoldUI::Instance()->UpdateGold();
  EXPECT_EQ(Text("GoldUI/txtGold"), "12350");

  ui.ShowNext();
  EXPECT_EQ(Text("NextUI/txtLevel"), "8");
  EXPECT_EQ(Text("NextUI/txtBonus"), "\u00D7 0");
  ui.ShowRetry(false);
  EXPECT_EQ(Text("RetryUI/txtLevel"), "8");
}

// --- start and the HUD ---

TEST_F(ScreensTest, TappingStartSwitchesScreensBeforeTheCharacterSetsOff) {
  MainUI::Instance()->ShowStart();
  struct Seen {
    bool startShown, hudShown, goldShown, running;
  };
  std::vector<Seen> seen;
  // After the widgets, before any component's update of the frame of the tap.
  m_runtime.SetWidgetStep([&] {
    seen.push_back({Shown("StartUI"), Shown("GameUI"), Shown("GoldUI"),
                    game::PlayerControl::Instance()->IsRunning()});
  });
  rt::ScriptedInput script;
  script.Click(m_runtime.FrameCount() + 1, "Canvas/StartUI/btnStart");
  m_runtime.GetInput().SetSource(&script);
  m_runtime.Step(kDt);

  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].startShown);
  EXPECT_TRUE(seen[0].hudShown);
  EXPECT_TRUE(seen[0].goldShown);
  EXPECT_FALSE(seen[0].running);
  // The run is live from the end of that frame.
  EXPECT_TRUE(game::PlayerControl::Instance()->IsRunning());
  EXPECT_FALSE(Shown("SetupUI"));
  m_runtime.GetInput().SetSource(nullptr);
}

TEST_F(ScreensTest, TheProgressBarMovesToThePassedShareOfTheCountedPieces) {
  BuildStage(20);
  MainUI::Instance()->ShowGame();
  GameUI& hud = *GameUI::Instance();

  hud.UpdateStageProgress(5, 0.2f);
  m_runtime.Step(kDt);
  EXPECT_GT(Progress(), 0.0f);
  EXPECT_LT(Progress(), 0.25f);
  m_runtime.Simulate(0.2f);
  EXPECT_FLOAT_EQ(Progress(), 0.25f);

  hud.UpdateStageProgress(20, 0.2f);
  m_runtime.Simulate(0.25f);
  EXPECT_FLOAT_EQ(Progress(), 1.0f);

  // No duration: the bar jumps inside the call.
  hud.UpdateStageProgress(10, 0);
  EXPECT_FLOAT_EQ(Progress(), 0.5f);

  // The bar keeps its value while the HUD is hidden.
  MainUI::Instance()->ShowStart();
  MainUI::Instance()->ShowGame();
  EXPECT_FLOAT_EQ(Progress(), 0.5f);
}

TEST_F(ScreensTest, AStageWithoutCountedPiecesShowsAnEmptyBar) {
  BuildStage(0);
  MainUI::Instance()->ShowGame();
  rt::Slider& bar = *At("GameUI/progressSlider").GetComponent<rt::Slider>();
  struct Case {
    int passed;
    float duration;
  };
  for (Case c : {Case{0, 0}, Case{3, 0}, Case{0, 0.2f}, Case{3, 0.2f}}) {
    bar.SetValue(0.5f);
    GameUI::Instance()->UpdateStageProgress(c.passed, c.duration);
    m_runtime.Simulate(0.25f);
    EXPECT_EQ(Progress(), 0.0f) << c.passed << " passed over " << c.duration << " s";
  }
}

TEST_F(ScreensTest, TheCountdownShowsItsPicturesFromTheLastDownToTheFirst) {
  MainUI::Instance()->ShowGame();
  GameUI& hud = *GameUI::Instance();
  const std::vector<std::string> pictures = {"GameUI/pnlCD/cd1", "GameUI/pnlCD/cd2", "GameUI/pnlCD/cd3"};
  auto shownPictures = [&] {
    std::vector<int> shown;
    for (int i = 0; i < static_cast<int>(pictures.size()); ++i)
      if (Shown(pictures[i])) shown.push_back(i);
    return shown;
  };
  EXPECT_FALSE(Shown("GameUI/pnlCD"));

  ASSERT_TRUE(hud.CountdownStart());
  EXPECT_TRUE(Shown("GameUI/pnlCD"));
  EXPECT_TRUE(shownPictures().empty());
  for (int expected : {2, 1, 0}) {
    EXPECT_TRUE(hud.CountdownNext());
    EXPECT_EQ(shownPictures(), std::vector<int>{expected});
  }
  EXPECT_FALSE(hud.CountdownNext());
  EXPECT_TRUE(shownPictures().empty());
  EXPECT_FALSE(hud.CountdownNext());  // stays past the end

  hud.HideCountdown();
  EXPECT_FALSE(Shown("GameUI/pnlCD"));

  // Showing the HUD hides a countdown left half-way.
  hud.CountdownStart();
  hud.CountdownNext();
  MainUI::Instance()->ShowGame();
  EXPECT_FALSE(Shown("GameUI/pnlCD"));
  EXPECT_TRUE(shownPictures().empty());

  // Without pictures there is nothing to count down.
  hud.imgCountdown.clear();
  EXPECT_FALSE(hud.CountdownStart());
  EXPECT_TRUE(Shown("GameUI/pnlCD"));
  EXPECT_FALSE(hud.CountdownNext());
}

// --- settings ---

TEST_F(ScreensTest, SettingsTogglesSaveTheirSwitchAndApplyItAtOnce) {
  GameData& data = *GameData::Instance();
  game::SoundMusicPlayer& player = *game::SoundMusicPlayer::Instance();
  MainUI::Instance()->ShowStart();
  for (const char* t : {"toggleMusic", "toggleSound", "toggleShake"})
    EXPECT_FALSE(ToggleAt(std::string("SetupUI/setting/") + t).IsOn()) << t;
  EXPECT_FALSE(Shown("SetupUI/setting"));

  ASSERT_TRUE(Click("SetupUI/btnSetup"));
  EXPECT_TRUE(Shown("SetupUI/setting"));
  ASSERT_TRUE(Click("SetupUI/setting/toggleMusic"));
  EXPECT_EQ(data.muteMusic(), 1);
  EXPECT_EQ(player.muteMusic(), 1);
  EXPECT_EQ(data.muteSound(), 0);
  EXPECT_EQ(data.muteShake(), 0);

  ASSERT_TRUE(Click("SetupUI/setting/toggleShake"));
  EXPECT_EQ(data.muteShake(), 1);
  EXPECT_EQ(player.muteSound(), 0);  // vibration reaches no sound switch

  ASSERT_TRUE(Click("SetupUI/setting/toggleMusic"));
  EXPECT_EQ(data.muteMusic(), 0);
  EXPECT_EQ(player.muteMusic(), 0);
  // A muted switch shows its muted look; the panel's own face takes a tap and stays open.
  EXPECT_TRUE(Shown("SetupUI/setting/toggleShake/muted"));
  EXPECT_FALSE(Shown("SetupUI/setting/toggleMusic/muted"));
  m_runtime.GetUi().ClickAt(At("SetupUI/setting/card").GetComponent<rt::UiTransform>()->Rect().Center());
  EXPECT_TRUE(Shown("SetupUI/setting"));

  ASSERT_TRUE(Click("SetupUI/btnSetup"));
  EXPECT_FALSE(Shown("SetupUI/setting"));
}

TEST_F(ScreensTest, ShowingSettingsClosesThePanelAndReadsTheSavedSwitches) {
  GameData& data = *GameData::Instance();
  game::SoundMusicPlayer& player = *game::SoundMusicPlayer::Instance();
  MainUI::Instance()->ShowStart();
  ASSERT_TRUE(Click("SetupUI/btnSetup"));

  // Saved elsewhere (an earlier launch): the next opening shows it, and the toggle's own
  // change hands it on to the sound player.
  data.SetMuteSound(1);
  data.SetMuteShake(1);
  MainUI::Instance()->ShowNext();
  EXPECT_FALSE(Shown("SetupUI/setting"));
  EXPECT_FALSE(ToggleAt("SetupUI/setting/toggleMusic").IsOn());
  EXPECT_TRUE(ToggleAt("SetupUI/setting/toggleSound").IsOn());
  EXPECT_TRUE(ToggleAt("SetupUI/setting/toggleShake").IsOn());
  EXPECT_EQ(player.muteSound(), 1);
  EXPECT_EQ(data.muteMusic(), 0);
  EXPECT_EQ(data.muteSound(), 1);
  EXPECT_EQ(data.muteShake(), 1);
}

// --- the outcome screens ---

TEST_F(ScreensTest, TheRetryScreenOffersARetryOrARevive) {
  MainUI& ui = *MainUI::Instance();
  rt::TextLabel& countdown = *At("RetryUI/txtCountdown").GetComponent<rt::TextLabel>();

  ui.ShowRetry(false);
  EXPECT_TRUE(Shown("RetryUI/btnRetry"));
  EXPECT_FALSE(Shown("RetryUI/btnReborn"));
  EXPECT_FALSE(countdown.Visible());

  ui.ShowRetry(true);
  EXPECT_TRUE(Shown("RetryUI/btnReborn"));
  EXPECT_FALSE(Shown("RetryUI/btnRetry"));
  EXPECT_TRUE(countdown.Visible());
  EXPECT_EQ(countdown.Text(), "");
  m_runtime.Step(kDt);
  EXPECT_EQ(countdown.Text(), "3");
  m_runtime.Simulate(1.1f);
  EXPECT_EQ(countdown.Text(), "2");
  EXPECT_FALSE(Shown("RetryUI/btnRetry"));
  m_runtime.Simulate(1.0f);
  EXPECT_EQ(countdown.Text(), "1");
  m_runtime.Simulate(1.0f);
  EXPECT_FALSE(countdown.Visible());
  EXPECT_TRUE(Shown("RetryUI/btnRetry"));
  EXPECT_TRUE(Shown("RetryUI/btnReborn"));

  // Leaving during a countdown ends it: opened again in retry mode, nothing comes back.
  ui.ShowRetry(true);
  m_runtime.Step(kDt);
  ui.ShowGame();
  ui.ShowRetry(false);
  m_runtime.Simulate(3.5f);
  EXPECT_FALSE(countdown.Visible());
  EXPECT_FALSE(Shown("RetryUI/btnReborn"));
}

TEST_F(ScreensTest, TheVictoryScreenShowsItsBonusButtonAndSwingsTheArrow) {
  At("NextUI/btnDouble").SetActive(false);
  MainUI::Instance()->ShowNext();
  EXPECT_TRUE(Shown("NextUI/btnDouble"));
  rt::Transform& arrow = At("NextUI/rateArrow").GetTransform();
  EXPECT_NEAR(arrow.LocalEulerAngles().z, 90, 1e-3);
  m_runtime.Simulate(0.5f);
  const float middle = arrow.LocalEulerAngles().z;
  EXPECT_TRUE(middle < 20 || middle > 340) << middle;  // fastest here: a frame is a few degrees
  m_runtime.Simulate(0.5f);
  EXPECT_NEAR(arrow.LocalEulerAngles().z, 270, 1.0);
  m_runtime.Simulate(1.0f);  // and back
  EXPECT_NEAR(arrow.LocalEulerAngles().z, 90, 1.0);
}

// --- the start button's area ---

// The player taps where the start button is drawn: nothing of another screen may take the
// tap anywhere on it. With the settings panel open, a tap anywhere outside the panel (START
// included) closes the panel and does nothing else. The shop opens from the start screen
// and, while open, lies over it.
TEST_F(ScreensTest, TheStartButtonIsTopmostOverItsWholeArea) {
  MainUI::Instance()->ShowStart();
  rt::GameObject& start = At("StartUI/btnStart");
  const rt::UiRect rect = start.GetComponent<rt::UiTransform>()->Rect();
  ASSERT_TRUE(rect.HasArea());
  auto coveredAt = [&] {
    std::vector<std::string> covered;
    for (float x = rect.min.x; x <= rect.max.x; x += 10)
      for (float y = rect.min.y; y <= rect.max.y; y += 10) {
        const rt::Widget* w = m_runtime.GetUi().Raycast({x, y});
        if (!w || &w->GetGameObject() != &start)
          covered.push_back((w ? w->GetGameObject().Name() : std::string("nothing")) + " at " +
                            std::to_string(x) + "," + std::to_string(y));
      }
    return covered;
  };
  EXPECT_EQ(coveredAt(), std::vector<std::string>{});
  ASSERT_TRUE(Click("SetupUI/btnSetup"));
  ASSERT_TRUE(Shown("SetupUI/setting"));
  ASSERT_TRUE(m_runtime.GetUi().ClickAt(rect.Center()));
  EXPECT_FALSE(Shown("SetupUI/setting")) << "a tap outside the panel closes it";
  EXPECT_TRUE(Shown("StartUI")) << "and does not start the run";
  EXPECT_FALSE(Shown("GameUI"));
  EXPECT_EQ(coveredAt(), std::vector<std::string>{});

  ASSERT_TRUE(Click("StartUI/btnShop"));
  EXPECT_TRUE(Shown("Shop/shopPanel"));
  EXPECT_FALSE(Click("StartUI/btnStart"));  // the shop takes the tap
  EXPECT_FALSE(Shown("GameUI"));
  ASSERT_TRUE(Click("Shop/shopPanel/btnClose"));
  EXPECT_FALSE(Shown("Shop/shopPanel"));
  EXPECT_EQ(coveredAt(), std::vector<std::string>{});
  // The shop's button belongs to the start screen: no way into the shop during a run.
  MainUI::Instance()->ShowGame();
  EXPECT_FALSE(Shown("StartUI/btnShop"));
}

// --- the multiplier meter and the bonus ---

// Each picture of the meter stands where the arrow points when the multiplier it shows is
// the one measured: the seven equal sectors of the half turn, x5 in the middle.
TEST_F(ScreensTest, TheMeterShowsEachMultiplierInItsOwnSector) {
  MainUI::Instance()->ShowNext();
  const rt::Vector3 pivot = At("NextUI/rateArrow").GetTransform().Position();
  const float bounds[] = {12.857142f, 38.571426f, 64.28571f, 90.0f};
  std::vector<int> shown;
  for (int i = 0; i < 7; ++i) {
    const std::string cell = "NextUI/rateMeter/x" + std::to_string(i);
    const rt::Vector2 centre = At(cell).GetComponent<rt::UiTransform>()->Rect().Center();
    const float angle = std::abs(std::atan2(centre.x - pivot.x, centre.y - pivot.y)) * 180.0f / 3.14159265f;
    int rate = 1;
    for (int k = 0; k < 4; ++k)
      if (angle < bounds[k]) {
        rate = 5 - k;
        break;
      }
    EXPECT_EQ(Text(cell + "/Text"), "\u00D7" + std::to_string(rate)) << cell << " at " << angle << " degrees";
    // Well inside its sector, not on a bound.
    for (float b : bounds) EXPECT_GT(std::abs(angle - b), 5.0f) << cell;
    shown.push_back(rate);
  }
  EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 5, 4, 3, 2}));
}

// The meter's seven sectors, on the angle as the arrow reports it ([0, 360)): strict bounds,
// so an angle on a bound counts to the outer sector, and the far side mirrors the near one.
TEST_F(ScreensTest, TheMeterReadsTheMultiplierOffTheArrowsAngle) {
  struct Case {
    float z;
    int rate;
  };
  const Case bounds[] = {
      {0, 5},
      {std::nextafter(12.857142f, 0.0f), 5},
      {12.857142f, 4},  // 90/7 in single precision
      {std::nextafter(38.571426f, 0.0f), 4},
      {38.571426f, 3},
      {40, 3},
      {std::nextafter(64.28571f, 0.0f), 3},
      {64.28571f, 2},
      {89.9f, 2},
      {std::nextafter(90.0f, 0.0f), 2},
      {90, 1},
      {135, 1},
      {180, 1},
      {200, 1},  // -160
      {270, 1},  // -90
      {290, 2},  // -70
      {320, 3},  // -40
      {330, 4},  // -30
      {350, 5},  // -10
  };
  for (const Case& c : bounds) EXPECT_EQ(game::NextUI::RateOfAngle(c.z), c.rate) << c.z;

  // The same through the stopped arrow, whose angle comes back from its rotation.
  MainUI::Instance()->ShowNext();
  game::NextUI& screen = *At("NextUI").GetComponent<game::NextUI>();
  rt::Transform& arrow = At("NextUI/rateArrow").GetTransform();
  rt::Tweens::KillTarget(&arrow);
  const Case onTheArrow[] = {{0, 5}, {11, 5}, {14, 4}, {40, 3}, {-40, 3}, {89.9f, 2}, {90, 1}, {-90, 1}, {270, 1}};
  for (const Case& c : onTheArrow) {
    arrow.SetLocalEulerAngles({0, 0, c.z});
    EXPECT_EQ(screen.CheckRate(), c.rate) << c.z << " read back as " << arrow.LocalEulerAngles().z;
  }
}

// The video has been watched when the shower starts: without its picture (this fixture has
// none) the gold is still paid, once, with one error naming what is missing.
TEST_F(ScreensTest, TheBonusIsPaidEvenWithoutTheGoldImage) {
  GameData::Instance()->SetGold(100);
  MainUI::Instance()->ShowNext();
  rt::LogCapture log;
  game::NextUI& screen = *At("NextUI").GetComponent<game::NextUI>();
  screen.StartRoutine(screen.ShowAddGold(7));
  m_runtime.Simulate(2.5f);
  EXPECT_EQ(GameData::Instance()->Gold(), 107);
  EXPECT_EQ(Text("GoldUI/txtGold"), "107");
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_TRUE(log.Contains("Effects/GoldImage"));
}

}  // namespace
