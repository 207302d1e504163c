// The victory and retry screens in the shipped game, played as a player plays them: the start
// button, a run to the end plant or into a gap, then the outcome screen's own buttons. The
// rewarded video comes from the simulated ad network, scripted per test and run on game time.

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
#include "rt/Animation.h"
#include "rt/GameObject.h"
#include "rt/Input.h"
#include "rt/Log.h"
#include "rt/Physics.h"
#include "rt/Runtime.h"
#include "rt/SimulatedAds.h"
#include "rt/Transform.h"
#include "rt/Tween.h"
#include "rt/Ui.h"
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

// The shipped scene with its ad manager on the simulated network, and a player's taps.
class Session {
 public:
  Session() : m_runtime(Options()) {
    game::RegisterGameTypes(m_runtime.Types());
    m_runtime.LoadScene("scenes/main");
    m_runtime.GetInput().SetSource(&m_taps);
    m_runtime.Step(kFrame);
    m_runtime.Step(kFrame);
  }
  ~Session() { m_runtime.GetInput().SetSource(nullptr); }
  static rt::RuntimeOptions Options() {
    rt::RuntimeOptions o;
    o.assetsDir = SPLITSTRIDE_ASSETS;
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

  // A tap on the widget at the canvas path, in the next frame; true when it clicked a button
  // whose screen then changed nothing else of the test's concern is asked here.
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
            m_runtime.Routines().Count(),       m_runtime.GetAnimation().ActiveCount(),
            m_runtime.GetPhysics().ColliderCount(), m_runtime.GetUi().Widgets().size()};
  }

  rt::Runtime m_runtime;
  rt::ScriptedInput m_taps;
};

class OutcomeScreensTest : public ::testing::Test, public Session {};

// ---- victory screen

TEST_F(OutcomeScreensTest, NextGoesOnStageByStageAndAfterTheLastBackToTheFirst) {
  Play(Levels({Level(Straights(1)), Level(Straights(2)), Level(Straights(1))}));
  std::vector<int> stages;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(RunToVictory()) << i;
    EXPECT_EQ(Text("NextUI/txtLevel"), std::to_string(Stage()));
    Tap("NextUI/btnNext");
    EXPECT_TRUE(Shown("StartUI"));
    EXPECT_FALSE(Shown("NextUI"));
    stages.push_back(Stage());
    EXPECT_EQ(Text("StartUI/txtLevel"), std::to_string(Stage()));
  }
  EXPECT_EQ(stages, (std::vector<int>{2, 3, 1, 2}));
  // The new stage was built: the next run wins again.
  EXPECT_TRUE(RunToVictory());
}

TEST_F(OutcomeScreensTest, ASavedStageBeyondTheListWrapsByTheRemainderAndAnEmptyListKeepsIt) {
  std::vector<std::string> twenty(20, Level(Straights(1)));
  Play(Levels(twenty), 25);  // builds level 5 (25 wraps onto the list)
  ASSERT_TRUE(RunToVictory());
  Tap("NextUI/btnNext");
  EXPECT_EQ(Stage(), 6);

  // The list goes empty behind the screen's back (a broken list): NEXT neither divides by
  // zero nor loses the saved stage.
  ASSERT_TRUE(RunToVictory());
  game::GameConfig::Instance()->InitFromText(R"({"levels": []})");
  rt::LogCapture log;
  Tap("NextUI/btnNext");
  EXPECT_EQ(Stage(), 6);
  EXPECT_TRUE(Shown("StartUI"));
  EXPECT_FALSE(Shown("NextUI"));
}

// Every victory used to leave the meter's endless swing running on the hidden arrow: later
// frames paid for every one of them. Whatever a victory starts ends by the next stage.
TEST_F(OutcomeScreensTest, ManyVictoriesInOneRunLeaveNothingBehind) {
  Play(Levels({Level(kGold + Straights(1)), Level(Straights(2)), Level(kGold)}));
  auto victory = [&] {
    ASSERT_TRUE(RunToVictory());
    Tap("NextUI/btnNext");
    ASSERT_TRUE(Shown("StartUI"));
    m_runtime.Simulate(1);  // the stage built and readied
  };
  // Three victories, one per level, so the footprint is taken where it was: on level 1.
  for (int i = 0; i < 3; ++i) victory();
  const Footprint first = Measure();
  for (int i = 0; i < 3 * 66; ++i) victory();
  ASSERT_EQ(Stage(), 1);
  EXPECT_EQ(Measure(), first);
  // And the arrow has no swing left while the screen is hidden.
  EXPECT_EQ(rt::Tweens::PauseTarget(&At("NextUI/rateArrow").GetTransform()), 0);
}

}  // namespace
