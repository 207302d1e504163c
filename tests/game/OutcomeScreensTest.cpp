// The victory and retry screens in the shipped game, played as a player plays them: the start
// button, a run to the end plant or into a gap, then the outcome screen's own buttons. The
// rewarded video comes from the simulated ad network, scripted per test and run on game time.

// Sections: level helpers (Straights, Level, Levels); the session (Footprint, Session);
// victory screen: NEXT; victory screen: the bonus video (Shower); retry screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "GameSteps.h"
#include "GameTypes.h"
#include "ads/CSJSDKManager.h"
#include "core/GameConfig.h"
#include "core/GameData.h"
#include "core/GameLogic.h"
#include "player/PlayerControl.h"
#include "rt/core/GameObject.h"
#include "rt/core/Input.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Transform.h"
#include "rt/motion/Animation.h"
#include "rt/motion/Tween.h"
#include "rt/physics/Physics.h"
#include "rt/platform/SimulatedAds.h"
#include "rt/ui/ScriptedInput.h"
#include "rt/ui/Ui.h"
#include "screens/MainUI.h"
#include "screens/NextUI.h"

using game::CSJSDKManager;
using game::GameData;
using game::NextUI;
using game::PlayerControl;
using gametest::kFrame;

namespace {

// Pieces of a level entry list.
std::string Straights(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += R"({"type": 1},)";
  return s;
}
const std::string kGold = R"({"type": 1, "trigger": [1, 1, 1, 1]},)";        // four pieces of gold
const std::string kCheckpoint = R"({"type": 1, "trigger": [0, 4, 0, 0]},)";  // a revive gate
const std::string kGap = R"({"type": 9}, {"type": 9}, {"type": 9},)";         // a fall to death

std::string Level(const std::string& entries) { return R"({"deadline": -10, "blocks": [{"type": 0},)" + entries + R"({"type": 100}]})"; }
std::string Levels(const std::vector<std::string>& levels) {
  std::string s = R"({"levels": [)";
  for (size_t i = 0; i < levels.size(); ++i) s += (i ? "," : "") + levels[i];
  return s + "]}";
}

// What the runtime holds that a stage could leave behind.
struct Footprint {
  size_t objects, tweens, tweenRecords, routines, animations, colliders, widgets;
  bool operator==(const Footprint&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Footprint& f) {
  return out << f.objects << " objects, " << f.tweens << " tweens (" << f.tweenRecords << " records), " << f.routines
             << " routines, " << f.animations << " animations, " << f.colliders << " colliders, " << f.widgets
             << " widgets";
}

// The shipped scene with its ad manager on the simulated network, and a player's taps. A
// session ends with no error in its log unless its test cleared the ones it caused.
class Session {
 public:
  Session() : m_runtime(Options()) {
    game::RegisterGameTypes(m_runtime.GetTypes());
    m_runtime.LoadScene("scenes/main");
    m_runtime.GetInput().SetSource(&m_taps);
    m_runtime.Step(kFrame);
    m_runtime.Step(kFrame);
  }
  ~Session() {
    m_runtime.GetInput().SetSource(nullptr);
    EXPECT_EQ(gametest::ErrorLines(m_log), std::vector<std::string>{});
  }
  static rt::RuntimeOptions Options() {
    rt::RuntimeOptions o;
    o.assetsDir = SPLITSTRIDE_ASSETS;
    // The runtime makes its network only when asked; the bonus video needs one.
    o.adNetwork = true;
    return o;
  }

  // The level list the game plays from now on, and the stage of it on the start screen.
  void Play(const std::string& levels, int stage = 1) {
    game::GameConfig::Instance()->InitFromText(levels);
    GameData::Instance()->SetCurStage(stage);
    gametest::StepCalling(m_runtime, [] {
      game::GameLogic::Instance()->StartGame(false);
      game::MainUI::Instance()->ShowStart();
    });
    m_runtime.Step(kFrame);
  }

  // A tap at the middle of the widget at the canvas path, in the next frame: whatever is
  // drawn on top there takes it.
  void Tap(const std::string& path) {
    m_taps.Click(m_runtime.FrameCount() + 1, "Canvas/" + path);
    m_runtime.Step(kFrame);
  }
  bool StepUntil(const std::function<bool()>& done, float seconds) {
    for (float t = 0; t < seconds && !done(); t += kFrame) m_runtime.Step(kFrame);
    return done();
  }
  // START, then the run to its outcome screen.
  bool RunToVictory() {
    Tap("StartUI/btnStart");
    return StepUntil([&] { return Shown("NextUI"); }, 60);
  }
  bool RunToDeath() {
    Tap("StartUI/btnStart");
    return StepUntil([&] { return Shown("RetryUI"); }, 60);
  }

  rt::GameObject& At(const std::string& path) {
    rt::GameObject* obj = m_runtime.GetUi().FindPath("Canvas/" + path);
    if (!obj) throw std::runtime_error("no object at " + path);
    return *obj;
  }
  rt::Transform& Canvas() { return m_runtime.GetUi().FindPath("Canvas")->GetTransform(); }
  bool Shown(const std::string& path) { return At(path).ActiveInHierarchy(); }
  std::string Text(const std::string& path) { return At(path).GetComponent<rt::TextLabel>()->Text(); }
  NextUI& Victory() { return *At("NextUI").GetComponent<NextUI>(); }
  float ArrowZ() { return At("NextUI/rateArrow").GetTransform().LocalEulerAngles().z; }
  CSJSDKManager& Ads() { return *CSJSDKManager::Instance(); }
  rt::SimulatedAds& Network() { return *m_runtime.GetAds(); }
  // The network's script with these changes.
  void Script(const std::function<void(rt::AdNetworkSettings&)>& edit) {
    rt::AdNetworkSettings s = Network().Settings();
    edit(s);
    Network().SetSettings(s);
  }
  int Gold() { return GameData::Instance()->Gold(); }
  int Stage() { return GameData::Instance()->CurStage(); }

  Footprint Measure() {
    return {m_runtime.GetScene().ObjectCount(), m_runtime.GetTweens().ActiveCount(), m_runtime.GetTweens().PoolSize(),
            m_runtime.GetRoutines().Count(),       m_runtime.GetAnimation().ActiveCount(),
            m_runtime.GetPhysics().ColliderCount(), m_runtime.GetUi().Widgets().size()};
  }

  rt::LogCapture m_log;  // first, so that it hears the runtime to its end
  rt::Runtime m_runtime;
  rt::ScriptedInput m_taps;
};

// ---- victory screen: NEXT

TEST(OutcomeScreensTest, NextGoesOnStageByStageAndAfterTheLastBackToTheFirst) {
  Session s;
  s.Play(Levels({Level(Straights(1)), Level(Straights(2)), Level(Straights(1))}));
  std::vector<int> stages;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(s.RunToVictory()) << i;
    EXPECT_EQ(s.Text("NextUI/txtLevel"), std::to_string(s.Stage()));
    s.Tap("NextUI/btnNext");
    EXPECT_TRUE(s.Shown("StartUI"));
    EXPECT_FALSE(s.Shown("NextUI"));
    stages.push_back(s.Stage());
    EXPECT_EQ(s.Text("StartUI/txtLevel"), std::to_string(s.Stage()));
  }
  EXPECT_EQ(stages, (std::vector<int>{2, 3, 1, 2}));
  // The new stage was built: the next run wins again.
  EXPECT_TRUE(s.RunToVictory());
}

TEST(OutcomeScreensTest, ASavedStageBeyondTheListWrapsByTheRemainderAndAnEmptyListKeepsIt) {
  Session s;
  s.Play(Levels(std::vector<std::string>(20, Level(Straights(1)))), 25);  // plays level 5
  ASSERT_TRUE(s.RunToVictory());
  s.Tap("NextUI/btnNext");
  EXPECT_EQ(s.Stage(), 6);

  // The list goes empty behind the screen's back (a broken list): NEXT neither divides by
  // zero nor loses the saved stage.
  ASSERT_TRUE(s.RunToVictory());
  game::GameConfig::Instance()->InitFromText(R"({"levels": []})");
  s.Tap("NextUI/btnNext");
  EXPECT_EQ(s.Stage(), 6);
  EXPECT_TRUE(s.Shown("StartUI"));
  EXPECT_FALSE(s.Shown("NextUI"));
  s.m_runtime.Step(kFrame);  // the build that follows has no level to build
  s.m_log.Clear();
}

// Every victory used to leave the meter's endless swing running on the hidden arrow, and
// every later frame paid for all of them. What a victory starts ends by the next stage.
TEST(OutcomeScreensTest, ManyVictoriesInOneRunLeaveNothingBehind) {
  Session s;
  s.Play(Levels({Level(kGold + Straights(1)), Level(Straights(2)), Level(kGold)}));
  auto victory = [&] {
    ASSERT_TRUE(s.RunToVictory());
    s.Tap("NextUI/btnNext");
    ASSERT_TRUE(s.Shown("StartUI"));
    s.m_runtime.Simulate(1);  // the next stage built and readied
  };
  // One victory per level, so that both footprints are taken on level 1.
  for (int i = 0; i < 3; ++i) victory();
  const Footprint first = s.Measure();
  for (int i = 0; i < 3 * 66; ++i) victory();
  ASSERT_EQ(s.Stage(), 1);
  EXPECT_EQ(s.Measure(), first);
  EXPECT_EQ(rt::Tweens::PauseTarget(&s.At("NextUI/rateArrow").GetTransform()), 0) << "the arrow still swings";
}

// ---- victory screen: the bonus video

// Steps until the arrow points into the sector of `rate`; a tap in the next frame reads it
// there (the buttons come before the tweens in a frame).
bool AimArrow(Session& s, int rate) { return s.StepUntil([&] { return NextUI::RateOfAngle(s.ArrowZ()) == rate; }, 3); }

// The gold shower as the player sees it, frame by frame: images launched so far, and every
// value the saved gold took, with the images launched when it took it.
struct Shower {
  std::vector<rt::Ref<rt::GameObject>> images;
  std::vector<std::pair<int, size_t>> golds;  // (gold, images launched by then)
  void Watch(Session& s, float seconds) {
    rt::Transform& canvas = s.Canvas();
    for (float t = 0; t < seconds; t += kFrame) {
      s.m_runtime.Step(kFrame);
      for (int i = 0; i < canvas.ChildCount(); ++i) {
        rt::GameObject& child = canvas.GetChild(i).GetGameObject();
        if (child.Name() == "GoldImage" &&
            std::none_of(images.begin(), images.end(), [&](const auto& seen) { return seen.Get() == &child; }))
          images.push_back(rt::RefOf(child));
      }
      if (golds.empty() || golds.back().first != s.Gold()) golds.emplace_back(s.Gold(), images.size());
    }
  }
  size_t Alive() const {
    return static_cast<size_t>(std::count_if(images.begin(), images.end(), [](const auto& r) { return bool(r); }));
  }
};

TEST(OutcomeScreensTest, ACompletedVideoPaysTheStageGoldTimesTheMultiplierOnceAfterTheTwelfthImage) {
  Session s;
  s.Play(Levels({Level(kGold + kGold + Straights(1))}));
  ASSERT_TRUE(s.RunToVictory());
  const int picked = PlayerControl::Instance()->GetEatGold();
  ASSERT_EQ(picked, 8);
  EXPECT_EQ(s.Text("NextUI/txtBonus"), "\u00D7 8");
  const int before = s.Gold();

  ASSERT_TRUE(AimArrow(s, 5));
  s.Tap("NextUI/btnDouble");
  EXPECT_EQ(s.Victory().AwardAdGold(), 8 * 4);
  EXPECT_TRUE(s.Shown("waitAdPanel"));
  EXPECT_TRUE(s.Ads().AdsCallBackHandle);
  const float stopped = s.ArrowZ();

  // Loaded: the screen shows the video and keeps waiting behind its panel, which takes
  // the taps meant for what lies under it.
  ASSERT_TRUE(s.StepUntil([&] { return s.Network().Overlay().kind == rt::AdOverlay::Kind::RewardVideo; }, 2));
  EXPECT_TRUE(s.Shown("waitAdPanel"));
  EXPECT_TRUE(s.Ads().AdsCallBackHandle);
  s.Tap("NextUI/btnNext");
  EXPECT_TRUE(s.Shown("NextUI"));
  EXPECT_EQ(s.Stage(), 1);
  EXPECT_EQ(s.Gold(), before);

  // Watched to the end: completion, verification and close each say "Complete"; the first
  // one pays, once.
  Shower shower;
  shower.Watch(s, 6);
  EXPECT_FALSE(s.Shown("waitAdPanel"));
  EXPECT_FALSE(s.Ads().AdsCallBackHandle);
  EXPECT_FALSE(s.Shown("NextUI/btnDouble"));
  EXPECT_EQ(s.Victory().AwardAdGold(), 0);
  EXPECT_EQ(shower.images.size(), 12u);
  EXPECT_EQ(shower.Alive(), 0u) << "every image goes once it has landed";
  ASSERT_EQ(shower.golds.size(), 2u);
  EXPECT_EQ(shower.golds[0].first, before);
  EXPECT_EQ(shower.golds[1], std::make_pair(before + 32, size_t{12}));
  EXPECT_EQ(s.Text("GoldUI/txtGold"), std::to_string(before + 32));
  EXPECT_EQ(s.ArrowZ(), stopped);
}

// The shower takes up to 1.8 s and NEXT is free again as soon as the video is over: leaving
// then ends the shower, but the video was watched and its gold is not lost.
TEST(OutcomeScreensTest, NextDuringTheGoldShowerStillPaysTheBonusOnce) {
  Session s;
  s.Play(Levels({Level(kGold), Level(Straights(1))}));
  ASSERT_TRUE(s.RunToVictory());
  const int before = s.Gold();
  ASSERT_TRUE(AimArrow(s, 4));
  s.Tap("NextUI/btnDouble");
  ASSERT_TRUE(s.StepUntil([&] { return s.Canvas().Find("GoldImage") != nullptr; }, 5));
  s.m_runtime.Step(kFrame);
  ASSERT_EQ(s.Gold(), before);
  s.Tap("NextUI/btnNext");
  EXPECT_TRUE(s.Shown("StartUI"));
  EXPECT_EQ(s.Stage(), 2);
  EXPECT_EQ(s.Gold(), before + 4 * 3);
  EXPECT_EQ(s.Text("GoldUI/txtGold"), std::to_string(before + 12));
  s.m_runtime.Simulate(2);
  EXPECT_EQ(s.Gold(), before + 12);
  EXPECT_EQ(s.Canvas().Find("GoldImage"), nullptr) << "the images in flight land and go";
}

TEST(OutcomeScreensTest, TheGoldImagesFlyFromTheStartMarkToTheGoldCounterAboveTheScreens) {
  Session s;
  s.Play(Levels({Level(kGold)}));
  ASSERT_TRUE(s.RunToVictory());
  s.Tap("NextUI/btnDouble");
  rt::Transform& canvas = s.Canvas();
  ASSERT_TRUE(s.StepUntil([&] { return canvas.Find("GoldImage") != nullptr; }, 5));
  rt::Transform& image = *canvas.Find("GoldImage");
  const rt::Vector3 from = s.At("NextUI/goldImage1").GetTransform().Position();
  const rt::Vector3 to = s.At("GoldUI/icon").GetTransform().Position();
  // Launched in this frame, from ±240 across the start mark, and one frame into its flight.
  const rt::Vector3 at = image.Position();
  const float frameShare = 0.2f;  // of the way, at most, after one frame of 0.4 s out-quad
  EXPECT_LE(std::abs(at.x - from.x), 240 + std::abs(to.x - from.x) * frameShare);
  EXPECT_GE(at.y, from.y);
  EXPECT_LE(at.y, from.y + (to.y - from.y) * frameShare);
  // Drawn over every screen (the waiting panel included), and no tap stops on it.
  int imageAt = -1, panelAt = -1;
  for (int i = 0; i < canvas.ChildCount(); ++i) {
    if (&canvas.GetChild(i) == &image) imageAt = i;
    if (canvas.GetChild(i).GetGameObject().Name() == "waitAdPanel") panelAt = i;
  }
  EXPECT_GT(imageAt, panelAt);
  EXPECT_FALSE(image.GetGameObject().GetComponent<rt::Image>()->RaycastTarget());
  // At the counter when it goes (within the last frame's step of an easing that ends slowly).
  rt::Ref<rt::GameObject> gold = rt::RefOf(image.GetGameObject());
  rt::Vector3 last = at;
  while (gold) {
    last = gold->GetTransform().Position();
    s.m_runtime.Step(kFrame);
  }
  const float reach = glm::length(to - from) * 0.01f;
  EXPECT_NEAR(last.x, to.x, reach);
  EXPECT_NEAR(last.y, to.y, reach);
}

TEST(OutcomeScreensTest, AStageWithoutGoldShowsTimesZeroAndItsVideoPaysNothing) {
  Session s;
  s.Play(Levels({Level(Straights(1))}));
  ASSERT_TRUE(s.RunToVictory());
  EXPECT_EQ(s.Text("NextUI/txtBonus"), "\u00D7 0");
  const int before = s.Gold();
  s.Tap("NextUI/btnDouble");
  EXPECT_TRUE(s.Shown("waitAdPanel"));
  Shower shower;
  shower.Watch(s, 6);
  EXPECT_EQ(s.Network().Loads().size(), 1u);  // the video is still asked for
  EXPECT_FALSE(s.Shown("waitAdPanel"));
  EXPECT_FALSE(s.Shown("NextUI/btnDouble"));
  EXPECT_EQ(s.Gold(), before);
}

// Whatever else becomes of the video pays nothing, keeps the bonus button and the stopped
// arrow, and a second tap asks again for the same multiplier.
TEST(OutcomeScreensTest, AVideoNotWatchedPaysNothingAndTheNextTapAsksAgainForTheSameMultiplier) {
  struct Case {
    const char* what;
    std::function<void(rt::AdNetworkSettings&)> script;
    std::function<void(Session&)> after;  // besides the network's own answer
  };
  const Case cases[] = {
      {"the load fails", [](rt::AdNetworkSettings& n) { n.load.outcomes = {rt::AdOutcome::Error}; }, nullptr},
      {"the viewer skips", [](rt::AdNetworkSettings& n) { n.video.action = rt::AdViewerAction::Skip; }, nullptr},
      // The ad manager gives up after its time-out.
      {"the load never answers", [](rt::AdNetworkSettings& n) { n.load.outcomes = {rt::AdOutcome::NeverAnswer}; }, nullptr},
      {"the second video fails", [](rt::AdNetworkSettings& n) { n.load.outcomes = {rt::AdOutcome::NeverAnswer}; },
       [](Session& s) { s.Ads().AdsCallBackHandle("RewardAds", "Error"); }},
      {"an unknown pair", [](rt::AdNetworkSettings& n) { n.load.outcomes = {rt::AdOutcome::NeverAnswer}; },
       [](Session& s) { s.Ads().AdsCallBackHandle("RewardAds", "complete"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    s.Play(Levels({Level(kGold)}));
    ASSERT_TRUE(s.RunToVictory());
    const int before = s.Gold();
    s.Script(c.script);
    ASSERT_TRUE(AimArrow(s, 3));
    s.Tap("NextUI/btnDouble");
    ASSERT_EQ(s.Victory().AwardAdGold(), 4 * 2);
    const float stopped = s.ArrowZ();
    if (c.after) {
      s.m_runtime.Step(kFrame);
      c.after(s);
    }
    ASSERT_TRUE(s.StepUntil([&] { return !s.Shown("waitAdPanel"); }, 12));
    s.m_runtime.Simulate(4);  // a close after a skip still says "Complete", to nobody
    EXPECT_FALSE(s.Ads().AdsCallBackHandle);
    EXPECT_EQ(s.Gold(), before);
    EXPECT_EQ(s.Victory().AwardAdGold(), 0);
    EXPECT_TRUE(s.Shown("NextUI/btnDouble"));
    EXPECT_EQ(s.ArrowZ(), stopped);

    s.Script([](rt::AdNetworkSettings& n) {
      n.load.outcomes.clear();
      n.video.action = rt::AdViewerAction::Watch;
    });
    s.Tap("NextUI/btnDouble");
    EXPECT_EQ(s.Victory().AwardAdGold(), 4 * 2);
    EXPECT_TRUE(s.Shown("waitAdPanel"));
    ASSERT_TRUE(s.StepUntil([&] { return s.Gold() != before; }, 8));
    EXPECT_EQ(s.Gold(), before + 8);
  }
}

// ---- retry screen

TEST(OutcomeScreensTest, ADeathWithoutACheckpointOffersTheRetryWhichPlaysTheSameStageAgain) {
  Session s;
  s.Play(Levels({Level(Straights(1)), Level(Straights(1) + kGap + Straights(1))}), 2);
  ASSERT_TRUE(s.RunToDeath());
  EXPECT_TRUE(s.Shown("RetryUI/btnRetry"));
  EXPECT_FALSE(s.Shown("RetryUI/btnReborn"));
  EXPECT_FALSE(s.At("RetryUI/txtCountdown").GetComponent<rt::TextLabel>()->Visible());
  EXPECT_EQ(s.Text("RetryUI/txtLevel"), "2");

  s.Tap("RetryUI/btnRetry");
  EXPECT_TRUE(s.Shown("StartUI"));
  EXPECT_FALSE(s.Shown("RetryUI"));
  EXPECT_EQ(s.Stage(), 2);
  EXPECT_EQ(s.Text("StartUI/txtLevel"), "2");
  EXPECT_TRUE(s.RunToDeath());  // the same stage, built again
}

TEST(OutcomeScreensTest, ADeathAfterACheckpointOffersTheReviveAtOnceAndTheRetryAfterItsCountdown) {
  Session s;
  s.Play(Levels({Level(Straights(1) + kCheckpoint + Straights(1) + kGap + Straights(1))}));
  ASSERT_TRUE(s.RunToDeath());
  rt::TextLabel& countdown = *s.At("RetryUI/txtCountdown").GetComponent<rt::TextLabel>();
  EXPECT_TRUE(s.Shown("RetryUI/btnReborn"));
  EXPECT_FALSE(s.Shown("RetryUI/btnRetry"));
  EXPECT_TRUE(countdown.Visible());
  EXPECT_EQ(countdown.Text(), "");

  // What the label says and when, until both buttons are up.
  const double opened = s.m_runtime.Now();
  std::vector<std::pair<std::string, double>> shown;
  ASSERT_TRUE(s.StepUntil(
      [&] {
        const std::string now = countdown.Visible() ? countdown.Text() : "(hidden)";
        if (shown.empty() || shown.back().first != now) shown.emplace_back(now, s.m_runtime.Now() - opened);
        return !countdown.Visible();
      },
      4));
  // Empty in the frame of the opening, then a second for each number from the next frame on.
  const std::vector<std::pair<std::string, double>> expected = {
      {"", 0}, {"3", kFrame}, {"2", 1 + kFrame}, {"1", 2 + kFrame}, {"(hidden)", 3 + kFrame}};
  ASSERT_EQ(shown.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(shown[i].first, expected[i].first);
    EXPECT_NEAR(shown[i].second, expected[i].second, 1e-4) << expected[i].first;
  }
  EXPECT_TRUE(s.Shown("RetryUI/btnRetry"));
  EXPECT_TRUE(s.Shown("RetryUI/btnReborn"));
}

TEST(OutcomeScreensTest, AReviveTapDuringTheCountdownGoesOnFromTheCheckpointAndTheNextDeathOnlyRetries) {
  Session s;
  s.Play(Levels({Level(Straights(1) + kCheckpoint + Straights(1) + kGap + Straights(1))}));
  ASSERT_TRUE(s.RunToDeath());
  const rt::Vector3 checkpoint = PlayerControl::Instance()->GetRebornRecord().vPos;
  s.m_runtime.Simulate(1.5f);
  ASSERT_EQ(s.Text("RetryUI/txtCountdown"), "2");

  s.Tap("RetryUI/btnReborn");
  EXPECT_TRUE(s.Shown("GameUI"));
  EXPECT_FALSE(s.Shown("RetryUI"));
  s.m_runtime.Simulate(2);
  EXPECT_EQ(s.Text("RetryUI/txtCountdown"), "2") << "the countdown went on behind the game";
  rt::Vector3 at = PlayerControl::Instance()->GetTransform().Position();
  EXPECT_NEAR(at.x, checkpoint.x, 1e-3f);
  EXPECT_NEAR(at.z, checkpoint.z, 1e-3f);

  // After the HUD's countdown the run goes on into the same gap; the revive is spent.
  ASSERT_TRUE(s.StepUntil([&] { return s.Shown("RetryUI"); }, 15));
  EXPECT_FALSE(s.Shown("RetryUI/btnReborn"));
  EXPECT_TRUE(s.Shown("RetryUI/btnRetry"));
}

// A checkpoint belongs to the run that passed it: after a retry, a death before it is a plain
// retry again.
TEST(OutcomeScreensTest, ACheckpointOfAnEarlierRunOffersNoRevive) {
  Session s;
  const std::string bar = R"({"type": 1, "barrier": [0, 2]},)";  // passed with the feet closed
  s.Play(Levels({Level(Straights(1) + bar + kCheckpoint + kGap + Straights(1))}));
  ASSERT_TRUE(s.RunToDeath());
  ASSERT_TRUE(s.Shown("RetryUI/btnReborn"));
  ASSERT_TRUE(s.StepUntil([&] { return s.Shown("RetryUI/btnRetry"); }, 4));
  s.Tap("RetryUI/btnRetry");

  // Feet open from the start: the barrier, before the checkpoint, kills.
  s.Tap("StartUI/btnStart");
  s.m_taps.Hold(s.m_runtime.FrameCount() + 2, s.m_runtime.FrameCount() + 1200);
  ASSERT_TRUE(s.StepUntil([&] { return s.Shown("RetryUI"); }, 20));
  EXPECT_EQ(PlayerControl::Instance()->GetPassBlock(), 1);
  EXPECT_FALSE(s.Shown("RetryUI/btnReborn"));
  EXPECT_TRUE(s.Shown("RetryUI/btnRetry"));
}

}  // namespace
