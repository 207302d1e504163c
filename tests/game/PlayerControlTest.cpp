// The character on the shipped scene and road templates, on small level lists: running,
// feet, vertical motion, speed-ups, curve runs and slopes, road volumes, victory, death and
// the revive, frame by frame.

// Sections:
//   level helpers and the fixture: Straights, Level, Game, PlayerControlTest
//   running and the feet
//   falls and deaths: FallCase, landing tolerances, gaps, one death a run
//   speed-ups
//   curves and slopes: CurveCase, turns, the model holder on slopes
//   gold and sparkles
//   the widened view
//   victory, checkpoint and revive, stage starts
//   the skin
//   a HUD lost in the countdown, passed volumes: PassCase

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "VectorMatchers.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameSteps.h"
#include "GameTypes.h"
#include "SceneTestContext.h"
#include "core/GameConfig.h"
#include "core/GameData.h"
#include "core/GameLogic.h"
#include "player/MyFollowCamera.h"
#include "player/PlayerControl.h"
#include "player/SpeedUpView.h"
#include "rt/audio/Audio.h"
#include "rt/audio/Haptics.h"
#include "rt/audio/HapticsBackend.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Transform.h"
#include "rt/data/Prefs.h"
#include "rt/physics/Collider.h"
#include "rt/render/Particles.h"
#include "rt/render/Render.h"
#include "rt/ui/Ui.h"
#include "screens/MainUI.h"

using game::GameData;
using game::GameLogic;
using game::PlayerControl;
using ::testing::HasSubstr;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// --- level helpers and the fixture ---

// Straight counted pieces, as level entries.
std::string Straights(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += R"({"type": 1},)";
  return s;
}

std::string Level(const std::string& entries, const std::string& deadline = "-10") {
  return R"({"levels": [{"deadline": )" + deadline + R"(, "blocks": [{"type": 0},)" + entries +
         R"({"type": 100}]}]})";
}

// The shipped game, with the steps a player's session is made of.
class Game : public gametest::SceneTestContext {
 public:
  // The shipped scene, optionally with its JSON changed first; steps through the start-up.
  void Load(const std::function<void(nlohmann::json&)>& edit = {}) {
    LoadScene("scenes/main", edit);
    m_runtime.Step(kDt);
    m_runtime.Step(kDt);
  }
  // A field of the character's controller in the scene file.
  static std::function<void(nlohmann::json&)> PlayerField(const std::string& name, nlohmann::json value) {
    return [name, value](nlohmann::json& scene) {
      for (auto& obj : scene["objects"])
        if (obj.value("name", "") == "Player")
          for (auto& c : obj["components"])
            if (c["type"] == "PlayerControl") c[name] = value;
    };
  }

  // Builds the level list's only level and readies the character on it, standing.
  void Ready(const std::string& levels) {
    game::GameConfig::Instance()->InitFromText(levels);
    StepCalling([] { GameLogic::Instance()->StartGame(false); });
    m_runtime.Step(kDt);
    ASSERT_FALSE(Player().IsRunning());
  }
  // Ready, then the start button: the run is live from the next frame on.
  void Start(const std::string& levels) {
    Ready(levels);
    StepCalling([] { PlayerControl::Instance()->Go(); });
    ASSERT_TRUE(Player().IsRunning());
  }
  // Steps until the run is no longer live (or the time is up); false on time-out.
  bool RunToEnd(float maxSeconds = 60) {
    for (float t = 0; t < maxSeconds; t += kDt) {
      if (!Player().IsRunning()) return true;
      m_runtime.Step(kDt);
    }
    return !Player().IsRunning();
  }

  PlayerControl& Player() { return *PlayerControl::Instance(); }
  rt::Transform& Root() { return Player().GetTransform(); }
  rt::Transform& Holder() { return Player().followObj->GetTransform(); }
  size_t Sounds(const std::string& name) { return Played("Audios/Sounds/" + name).size(); }
  static int CountLines(const rt::LogCapture& log, const std::string& text) {
    int n = 0;
    for (const auto& line : log.Lines()) n += line.find(text) != std::string::npos;
    return n;
  }
};

class PlayerControlTest : public ::testing::Test, public Game {};

// --- running and the feet ---

TEST_F(PlayerControlTest, RunsAtItsSpeedOnTheSurfaceAndCountsTheBlocksItPasses) {
  Load();
  Start(Level(Straights(6)));
  const rt::Vector3 start = Root().Position();
  m_runtime.Simulate(1.0f);
  // 60 moves of 7/60 along +Z, at the ride height, centred on the road.
  EXPECT_THAT(Root().Position(), NearTo(start + rt::Vector3(0, 0, 7), 1e-3f));
  EXPECT_TRUE(RunToEnd());
  EXPECT_TRUE(Player().HasWon());
  EXPECT_EQ(Player().GetPassBlock(), GameLogic::Instance()->GetBlockCount());
  EXPECT_EQ(GameLogic::Instance()->GetBlockCount(), 7);
}

TEST_F(PlayerControlTest, APressDuringTheStandIsNotSeenAndAPressWithAReleaseInOneFrameOpensTheFeet) {
  rt::LogCapture log;
  Load();
  Ready(Level(Straights(8)));
  m_runtime.GetInput().QueueDown();
  StepCalling([] { PlayerControl::Instance()->Go(); });
  m_runtime.Step(kDt);
  // Held since before the run went live: the feet stay closed, and the release does nothing.
  EXPECT_FALSE(Player().IsFootOpen());
  m_runtime.GetInput().QueueUp();
  m_runtime.Step(kDt);
  EXPECT_FALSE(Player().IsFootOpen());
  EXPECT_EQ(CountLines(log, "godown"), 0);

  m_runtime.GetInput().QueueDown();
  m_runtime.GetInput().QueueUp();
  m_runtime.Step(kDt);
  EXPECT_TRUE(Player().IsFootOpen());
  EXPECT_EQ(Player().GetRunMode(), "run2");
  EXPECT_TRUE(log.Contains(">>>>>>>>>>>  goup   start"));
  // The transition clip hands over to the open run once it is done.
  ASSERT_TRUE(RunUntil([&] { return Player().GetModeChange().empty(); }, 3));
  EXPECT_TRUE(log.Contains(">>>>>>>>>>>  goup   stop, switch to run2"));

  m_runtime.GetInput().QueueUp();
  m_runtime.Step(kDt);
  EXPECT_FALSE(Player().IsFootOpen());
  EXPECT_EQ(Player().GetModeChange(), "godown");
  EXPECT_EQ(Player().GetRunMode(), "run");
}

// --- falls and deaths ---

// Falls from rest at a height relative to the start platform's surface: one vertical step.
struct FallCase {
  float height;
  bool landed;
  bool dead;
};

TEST_F(PlayerControlTest, ADescendingCharacterLandsWithinItsTolerancesAndDiesTooDeep) {
  const FallCase cases[] = {
      {0.25f, false, false},  // more than 0.2 above after the step: still falling
      {0.2f, true, false},    // within 0.2 above: lands on the ground
      {-0.45f, true, false},  // less than 0.5 below: lands too
      {-0.55f, false, true},  // more than 0.5 below: dies where it is
  };
  for (const FallCase& c : cases) {
    SCOPED_TRACE(c.height);
    Game t;
    t.Load();
    t.Start(Level(Straights(4)));
    PlayerControl& player = t.Player();
    rt::Vector3 at = player.GetTransform().Position();
    player.GetTransform().SetPosition({at.x, c.height, at.z});
    player.Falldown();
    player.UpdateJump();
    EXPECT_EQ(player.IsJumping(), !c.landed && !c.dead);
    EXPECT_EQ(player.IsRunning(), !c.dead);
    const float y = player.GetTransform().Position().y;
    if (c.landed) {
      EXPECT_EQ(y, 0.0f);
    } else if (c.dead) {
      EXPECT_EQ(y, c.height);
    } else {
      EXPECT_LT(y, c.height);
    }
  }
}

TEST_F(PlayerControlTest, RisingNeverLandsNorDiesAndWithNothingBelowTheFallGoesOnToTheDeadLine) {
  rt::LogCapture log;
  Load();
  Start(Level(Straights(4)));
  rt::Vector3 at = Root().Position();
  // Launched from far below the ground: rising, so neither landing nor the depth test.
  Root().SetPosition({at.x, -3, at.z});
  Player().Jump(10);
  Player().UpdateJump();
  EXPECT_TRUE(Player().IsRunning());
  EXPECT_GT(Root().Position().y, -3.0f);

  // Off the road: nothing under it, so it falls until below the dead line (-10).
  Root().SetPosition({at.x + 50, 0, at.z});
  Player().Falldown();
  ASSERT_TRUE(RunToEnd(5));
  EXPECT_FALSE(Player().HasWon());
  EXPECT_LT(Root().Position().y, -9.0f);
  EXPECT_GE(Root().Position().y, -10.0f);  // the dying step does not move it
  const uint64_t deathFrame = m_runtime.FrameCount();
  EXPECT_EQ(Played("Audios/Sounds/fail"), std::vector<uint64_t>{deathFrame});
  // The die clip and the retry screen come at the end of that same frame.
  EXPECT_TRUE(log.Contains(">>>>>>>>>>>  switch to die"));
  EXPECT_TRUE(Shown("RetryUI"));
}

TEST_F(PlayerControlTest, AGapWithoutAJumpPadIsAFallToDeath) {
  Load();
  Start(Level(Straights(2) + R"({"type": 9}, {"type": 9}, {"type": 9},)" + Straights(2)));
  ASSERT_TRUE(RunToEnd(10));
  EXPECT_FALSE(Player().HasWon());
  EXPECT_LT(Root().Position().y, -9.0f);
}

TEST_F(PlayerControlTest, DeathHappensOncePerRunWithShakeAndImpactUnlessMuted) {
  for (int mute : {0, 1}) {
    SCOPED_TRACE(mute);
    Game t;
    t.Load();
    GameData::Instance()->SetMuteShake(mute);
    t.Start(Level(Straights(4)));
    PlayerControl& player = t.Player();
    rt::Runtime& runtime = t.m_runtime;
    const size_t impacts = runtime.GetHaptics().Recorder()->Played().size();
    rt::LogCapture log;
    player.Dead("die");
    player.Dead("die");
    runtime.Step(kDt);
    runtime.Simulate(0.4f);  // past the shake
    EXPECT_EQ(CountLines(log, ">>>>>>>>>>>  switch to die"), 1);
    EXPECT_EQ(t.Sounds("fail"), 1u);
    const auto played = runtime.GetHaptics().Recorder()->Played();
    EXPECT_EQ(played.size() - impacts, mute ? 0u : 1u);
    if (!mute) {
      EXPECT_EQ(played.back(), rt::HapticPattern::HeavyImpact);
    }
    // The shake ends where it began: the model holder is back at the root.
    EXPECT_THAT(player.followObj->GetTransform().LocalPosition(), Near3(rt::Vector3(0, 0, 0)));
  }
}

// --- speed-ups ---

TEST_F(PlayerControlTest, ASpeedUpDoublesTheSpeedForItsTimeAndASecondOneOnlyProlongsIt) {
  Load();
  Start(Level(Straights(20)));
  Player().DoSpeedUp();
  EXPECT_TRUE(Player().speedLine->ActiveSelf());
  const float z0 = Root().Position().z;
  m_runtime.Step(kDt);
  EXPECT_NEAR(Root().Position().z - z0, 14.0f / 60, 1e-4f);
  m_runtime.Simulate(2.0f);
  Player().DoSpeedUp();  // at 2 s: now ends 3 s from here
  m_runtime.Simulate(2.5f);
  EXPECT_TRUE(Player().IsSpeedUp());
  m_runtime.Simulate(0.6f);
  EXPECT_FALSE(Player().IsSpeedUp());
  EXPECT_FALSE(Player().speedLine->ActiveSelf());
  const float z1 = Root().Position().z;
  m_runtime.Step(kDt);
  EXPECT_NEAR(Root().Position().z - z1, 7.0f / 60, 1e-4f);
}

TEST_F(PlayerControlTest, ASpeedUpThatEndsInTheAirEndsThereOrAtTheLandingAsConfigured) {
  for (bool downJumping : {true, false}) {
    SCOPED_TRACE(downJumping);
    Game t;
    t.Load(PlayerField("m_speedDownJumping", downJumping));
    t.Start(Level(Straights(20)));
    PlayerControl& player = t.Player();
    player.DoSpeedUp();
    t.m_runtime.Simulate(2.5f);
    player.Jump(10);  // 1 s in the air; the speed-up's time is up half-way
    t.m_runtime.Simulate(0.6f);
    ASSERT_TRUE(player.IsJumping());
    EXPECT_EQ(player.IsSpeedUp(), !downJumping);
    ASSERT_TRUE(t.RunUntil([&] { return !player.IsJumping(); }, 2));
    t.m_runtime.Step(kDt);
    EXPECT_FALSE(player.IsSpeedUp());
  }
}

// --- curves and slopes ---

// A curve run of n pieces turns once, by n × the angle of its first piece's wall tag, over
// the time it takes to run through n turn blocks.
struct CurveCase {
  int type;
  int pieces;
  const char* delta;
  const char* line;
  float heading;
};

TEST_F(PlayerControlTest, EachCurveRunTurnsTheCharacterOnceByItsWholeAngle) {
  const CurveCase cases[] = {
      {420, 5, "RotateDir: 10", "]====> Rotate to 10 in 0.7142857secs", 10},
      {325, 36, "RotateDir: -90", "]====> Rotate to -90 in 5.142857secs", 270},
  };
  for (const CurveCase& c : cases) {
    SCOPED_TRACE(c.type);
    Game t;
    rt::LogCapture log;
    t.Load();
    std::string run;
    for (int i = 0; i < c.pieces; ++i) run += R"({"type": )" + std::to_string(c.type) + "},";
    t.Start(Level(Straights(2) + run + Straights(3)));
    ASSERT_TRUE(t.RunToEnd());
    EXPECT_TRUE(t.Player().HasWon());
    EXPECT_EQ(CountLines(log, "RotateDir: "), 1);
    EXPECT_TRUE(log.Contains(c.delta));
    EXPECT_TRUE(log.Contains(c.line));
    EXPECT_EQ(CountLines(log, "]====> Rotate OK "), 1);
    EXPECT_NEAR(t.Root().EulerAngles().y, c.heading, 1e-3f);
  }
}

TEST_F(PlayerControlTest, ATurnLastsItsBlocksAtThePresentSpeedAndASecondTurnAddsToTheFirst) {
  rt::LogCapture log;
  Load();
  Start(Level(Straights(6) + R"({"type": 420}, {"type": 420}, {"type": 420},)" + Straights(2)));
  ASSERT_NE(Piece("Road_7"), nullptr);  // pieces are named by their entry
  const int id = Piece("Road_7")->InstanceId();
  ASSERT_EQ(GameLogic::Instance()->GetTurnLength(id), 3);
  Player().RotateDir(id, 2, +1);
  EXPECT_TRUE(log.Contains("]====> Rotate to 6 in 0.4285714secs"));  // 3/7 s
  Player().DoSpeedUp();
  m_runtime.Step(kDt);
  Player().RotateDir(id, 2, +1);
  EXPECT_TRUE(log.Contains("]====> Rotate to 12 in 0.2142857secs"));  // 3/14 s, from where it is
  m_runtime.Simulate(0.25f);
  EXPECT_NEAR(Root().EulerAngles().y, 12, 1e-3f);
  EXPECT_EQ(CountLines(log, "]====> Rotate OK "), 1);  // the first was stopped, not completed
  // A piece that does not begin a run does not turn.
  Player().RotateDir(id + 1, 2, +1);
  EXPECT_EQ(Player().GetBaseAngle(), 12);
}

TEST_F(PlayerControlTest, TheModelHolderFollowsSlopesOverATenthOfADegree) {
  rt::LogCapture log;
  Load();
  Start(Level(Straights(4)));
  // A bare surface under the character, tilted about x.
  rt::GameObject& slope = m_runtime.GetScene().CreateObject("slope");
  slope.SetLayer(rt::Layers::NameToIndex("RoadRay"));
  slope.AddComponent<rt::BoxCollider>().SetSize({4, 0.5f, 40});
  for (float angle : {0.09f, 0.11f, 12.0f}) {
    SCOPED_TRACE(angle);
    const float before = Player().GetFollowPitch();
    slope.GetTransform().SetPosition(Root().Position() + rt::Vector3(0, 2, 0));
    slope.GetTransform().SetLocalEulerAngles({angle, 0, 0});
    Player().UpdatePitch();
    if (angle < 0.1f) {
      EXPECT_EQ(Player().GetFollowPitch(), before);
    } else {
      EXPECT_NEAR(Player().GetFollowPitch(), angle, 1e-3f);
    }
  }
  EXPECT_TRUE(log.Contains("]====> Pitch to 12 in 0.5 secs"));
  m_runtime.Simulate(0.5f);
  EXPECT_NEAR(Holder().LocalEulerAngles().x, 12, 1e-2f);
}

// --- gold and sparkles ---

TEST_F(PlayerControlTest, GoldIsInTheStoreAtOnceAndItsPieceRisesAndGoes) {
  Load();
  Start(Level(R"({"type": 1, "trigger": [0, 1, 0, 0]},)" + Straights(3)));
  const int before = GameData::Instance()->Gold();
  ASSERT_TRUE(RunUntil([&] { return Player().GetEatGold() == 1; }, 5));
  EXPECT_EQ(GameData::Instance()->Gold(), before + 1);
  EXPECT_EQ(Sounds("gold"), 1u);
  auto label = rt::GameObject::Find("txtGold");
  ASSERT_TRUE(label);
  EXPECT_EQ(label->GetComponent<rt::TextLabel>()->Text(), std::to_string(before + 1));
  auto gold = rt::GameObject::Find("Gold");
  ASSERT_TRUE(gold);
  // Rising, the coin can be met again (a jump carries the character up into it): once
  // taken it is out of the collision world.
  auto volume = rt::GameObject::FindWithTag("Trigger_Gold");
  ASSERT_TRUE(volume);
  EXPECT_FALSE(volume->GetComponent<rt::Collider>()->InWorld());
  const float y = gold->GetTransform().LocalPosition().y;
  m_runtime.Simulate(0.25f);
  EXPECT_GT(gold->GetTransform().LocalPosition().y, y + 1);
  m_runtime.Simulate(0.3f);
  EXPECT_FALSE(gold);
  // Counted even though the stage is then lost.
  Player().Dead("die");
  EXPECT_EQ(GameData::Instance()->Gold(), before + 1);
}

TEST_F(PlayerControlTest, EachPickupSparklesOnTheCharacterAfresh) {
  const std::string twoPieces = Level(R"({"type": 1, "trigger": [0, 1, 0, 0]}, {"type": 1}, {"type": 1, "trigger": [0, 1, 0, 0]},)" + Straights(3));
  Load();
  Start(twoPieces);
  rt::GameObject& sparkle = *Player().goldSparkle;
  ASSERT_FALSE(sparkle.ActiveSelf()) << "nothing shows before a pickup";
  ASSERT_TRUE(RunUntil([&] { return Player().GetEatGold() == 1; }, 5));
  auto burst = sparkle.GetComponent<rt::ParticleBurst>();
  ASSERT_TRUE(sparkle.ActiveInHierarchy() && burst && burst->Playing());
  EXPECT_LT(burst->Age(), 2 * kDt);
  // On the character, wherever it runs: it is part of the character.
  EXPECT_TRUE(sparkle.GetTransform().IsChildOf(Root()));
  m_runtime.Simulate(0.3f);
  ASSERT_TRUE(RunUntil([&] { return Player().GetEatGold() == 2; }, 5));
  EXPECT_LT(burst->Age(), 2 * kDt) << "the second pickup starts it afresh";
  for (const auto& b : sparkle.GetComponentsInChildren<rt::ParticleBurst>()) EXPECT_LT(b->Age(), 2 * kDt);
  EXPECT_EQ(Sounds("gold"), 2u);
}

TEST_F(PlayerControlTest, WithoutASparkleConfiguredAPickupCountsAndRisesAsEver) {
  Load(PlayerField("goldSparkle", nullptr));
  Start(Level(R"({"type": 1, "trigger": [0, 1, 0, 0]},)" + Straights(3)));
  ASSERT_FALSE(Player().goldSparkle);
  const int before = GameData::Instance()->Gold();
  ASSERT_TRUE(RunUntil([&] { return Player().GetEatGold() == 1; }, 5));
  EXPECT_EQ(GameData::Instance()->Gold(), before + 1);
  auto gold = rt::GameObject::Find("Gold");
  ASSERT_TRUE(gold);
  m_runtime.Simulate(0.55f);
  EXPECT_FALSE(gold);
}

// --- the widened view ---

TEST_F(PlayerControlTest, ASpeedUpWidensTheViewWhileItLastsAndItNarrowsBackAfterItOrAtADeath) {
  Load();
  Start(Level(Straights(40)));
  rt::Camera& camera = *game::MyFollowCamera::Instance()->GetComponent<rt::Camera>();
  auto view = rt::GameObject::Find("Player")->GetComponent<game::SpeedUpView>();
  ASSERT_TRUE(view);
  const float base = camera.fieldOfView;
  m_runtime.Simulate(0.5f);
  EXPECT_FLOAT_EQ(camera.fieldOfView, base) << "no speed-up, no change";
  Player().DoSpeedUp();
  m_runtime.Step(kDt);
  EXPECT_GT(camera.fieldOfView, base);
  EXPECT_LT(camera.fieldOfView, base + 2) << "smoothly, not at once";
  m_runtime.Simulate(1.0f);
  EXPECT_NEAR(camera.fieldOfView, base + view->widen, 0.1f);
  // The burst's own rules are untouched: 3 s, then the view comes back.
  m_runtime.Simulate(2.1f);
  ASSERT_FALSE(Player().IsSpeedUp());
  m_runtime.Simulate(2.0f);
  EXPECT_NEAR(camera.fieldOfView, base, 0.05f);

  // A death during the burst brings it back too, though the burst's time runs on.
  Player().DoSpeedUp();
  m_runtime.Simulate(1.0f);
  Player().Dead("die");
  m_runtime.Simulate(1.5f);
  EXPECT_TRUE(Player().IsSpeedUp());
  EXPECT_NEAR(camera.fieldOfView, base, 0.1f);
}

// --- victory, checkpoint and revive, stage starts ---

TEST_F(PlayerControlTest, TheVictoryStopsTheRunShowsTheWinClipAtTheFrameEndAndTheScreenThreeSecondsOn) {
  rt::LogCapture log;
  Load();
  Start(Level(Straights(2)));
  ASSERT_TRUE(RunToEnd());
  ASSERT_TRUE(Player().HasWon());
  const uint64_t won = m_runtime.FrameCount();
  EXPECT_EQ(Played("Audios/Sounds/success"), std::vector<uint64_t>{won});
  EXPECT_TRUE(log.Contains(">>>>>>>>>>>  switch to win"));
  EXPECT_TRUE(rt::GameObject::Find("victory"));
  EXPECT_EQ(rt::GameObject::FindWithTag("EndPlant"), nullptr);
  EXPECT_EQ(Player().GetPassBlock(), GameLogic::Instance()->GetBlockCount());
  const rt::Vector3 at = Root().Position();
  m_runtime.Simulate(2.95f);
  EXPECT_FALSE(Shown("NextUI"));
  EXPECT_EQ(Root().Position(), at);
  m_runtime.Simulate(0.1f);
  EXPECT_TRUE(Shown("NextUI"));
}

TEST_F(PlayerControlTest, TheCheckpointIsRecordedAndTheReviveCountsDownThereAndRecordsNoOther) {
  Load();
  const std::string gap = R"({"type": 9}, {"type": 9}, {"type": 9},)";
  Start(Level(Straights(1) + R"({"type": 1, "trigger": [0, 4, 0, 0]},)" + Straights(1) + gap +
              R"({"type": 1, "trigger": [0, 4, 0, 0]},)" + Straights(1)));
  ASSERT_TRUE(RunToEnd(10));
  ASSERT_FALSE(Player().HasWon());
  const game::RebornRecord rec = Player().GetRebornRecord();
  auto checkpoint = rt::GameObject::FindWithTag("Trigger_Reborn");
  ASSERT_TRUE(checkpoint);
  const rt::Vector3 at = checkpoint->GetTransform().Position();
  EXPECT_THAT(rec.vPos, NearTo(rt::Vector3(at.x, 0, at.z), 1e-3f));
  EXPECT_EQ(rec.nPassBlock, 1);  // before the block volume of its own piece

  StepCalling([] { GameLogic::Instance()->RebornGame(); });
  m_runtime.Step(kDt);
  EXPECT_THAT(Root().Position(), NearTo(rec.vPos, 1e-3f));
  EXPECT_EQ(Player().GetPassBlock(), 1);
  EXPECT_FALSE(Player().IsRunning());
  m_runtime.Simulate(2.9f);
  EXPECT_FALSE(Player().IsRunning());
  m_runtime.Simulate(0.2f);
  EXPECT_TRUE(Player().IsRunning());
  EXPECT_EQ(Sounds("countdown"), 3u);
  // Into the gap again: the checkpoint beyond it is never reached, and none is recorded.
  ASSERT_TRUE(RunToEnd(10));
  EXPECT_THAT(Player().GetRebornRecord().vPos, Near3(rt::Vector3(0, 0, 0)));
}

// What the run before a stage start still had pending must not reach into the new stage: the
// start screen stays up and the character stands at its start until the start tap.
TEST_F(PlayerControlTest, AStageStartDropsTheOutcomeTheCountdownAndTheRunOfTheRunBeforeIt) {
  enum class Before { VictoryScreenDue, RetryScreenDue, ReviveCountingDown, Running };
  for (Before before : {Before::VictoryScreenDue, Before::RetryScreenDue, Before::ReviveCountingDown, Before::Running}) {
    SCOPED_TRACE(static_cast<int>(before));
    Game t;
    t.Load();
    t.Start(Level(Straights(2)));
    PlayerControl& player = t.Player();
    if (before == Before::VictoryScreenDue) {
      ASSERT_TRUE(t.RunToEnd());
      ASSERT_TRUE(player.HasWon());
      t.m_runtime.Simulate(1);
    } else if (before == Before::ReviveCountingDown) {
      player.Dead("die");
      t.m_runtime.Step(kDt);
      t.StepCalling([] { GameLogic::Instance()->RebornGame(); });
      t.m_runtime.Simulate(1);
      ASSERT_FALSE(player.IsRunning());
    }
    t.StepCalling([&] {
      if (before == Before::RetryScreenDue) player.Dead("die");
      GameLogic::Instance()->StartGame(false);
      game::MainUI::Instance()->ShowStart();
    });
    t.m_runtime.Simulate(4);
    EXPECT_TRUE(t.Shown("StartUI"));
    EXPECT_FALSE(t.Shown("NextUI"));
    EXPECT_FALSE(t.Shown("RetryUI"));
    EXPECT_FALSE(player.IsRunning());
    EXPECT_EQ(t.Root().Position(), player.GetStartPos());
    // The new stage runs from its start tap as usual.
    t.StepCalling([] { PlayerControl::Instance()->Go(); });
    EXPECT_TRUE(player.IsRunning());
  }
}

// --- the skin ---

TEST_F(PlayerControlTest, TheSavedSkinReplacesTheSceneModelAndEveryChangeLeavesOneModelOnTheCharacter) {
  rt::Prefs::SetString("ShopSave", R"({"tab_0":2,"am_0-0":1,"am_0-2":1})");
  Load();
  auto model = [&]() -> rt::GameObject& {
    EXPECT_EQ(Holder().ChildCount(), 1);
    return Holder().GetChild(0).GetGameObject();
  };
  // In the scene model's place: on the model holder, turned to face the run.
  auto onTheCharacter = [&](rt::GameObject& m) {
    EXPECT_THAT(m.GetTransform().LocalPosition(), Near3(rt::Vector3(0, 0, 0)));
    EXPECT_THAT(m.GetTransform().LocalEulerAngles(), Near3(rt::Vector3(0, 180, 0)));
  };
  EXPECT_EQ(model().Name(), "Ninja");
  onTheCharacter(model());

  // Index 0 replaces the model too; two changes in one frame leave the last one only, and
  // the clips play on it.
  Start(Level(Straights(20)));
  m_runtime.Simulate(0.5f);
  StepCalling([] {
    PlayerControl::Instance()->ChangeSkin(0, 0);
    PlayerControl::Instance()->ChangeSkin(0, 1);
  });
  rt::GameObject& robo = model();
  EXPECT_EQ(robo.Name(), "Robo");
  onTheCharacter(robo);
  m_runtime.GetInput().QueueDown();
  m_runtime.Step(kDt);
  EXPECT_TRUE(robo.GetComponent<rt::Animation>()->IsPlaying("goup"));
}

// --- a HUD lost in the countdown, passed volumes ---

TEST_F(PlayerControlTest, AHudRemovedDuringTheReviveCountdownEndsItWithAnError) {
  Load();
  Start(Level(Straights(4)));
  Player().Dead("die");
  m_runtime.Step(kDt);
  StepCalling([] { GameLogic::Instance()->RebornGame(); });
  m_runtime.Simulate(1.5f);
  rt::LogCapture log;
  rt::Destroy(game::MainUI::Instance()->gameUI);
  m_runtime.Simulate(2);
  EXPECT_EQ(log.ErrorCount(), 1) << ::testing::PrintToString(log.Lines());
  EXPECT_FALSE(Player().IsRunning());
}

// A passed volume lights the one sibling it names, with its sound; nothing without it.
struct PassCase {
  const char* tag;
  const char* name;
  bool parented;
  const char* lit;  // the sibling lit, or null
  const char* sound;
};

TEST_F(PlayerControlTest, APassedVolumeLightsTheSiblingItNamesWithItsSound) {
  const PassCase cases[] = {
      {"Road_Pass", "Marker_3", true, "shines3", "pass2"},
      {"Pillar_Pass", "Pillar_2", true, "pillars2", "pass3"},
      {"Barrier_Pass", "pass", true, "shines", "pass1"},
      {"Road_Pass", "Marker_4", true, nullptr, "pass2"},
      {"Road_Pass", "Marker_3", false, nullptr, "pass2"},
  };
  Load();
  Start(Level(Straights(4)));
  rt::Scene& scene = m_runtime.GetScene();
  for (const PassCase& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + c.name);
    rt::GameObject& piece = scene.CreateObject("piece");
    std::vector<rt::GameObject*> effects;
    for (const char* name : {"shines", "shines1", "shines3", "shines30", "pillars2", "pillars3"}) {
      effects.push_back(&scene.CreateObject(name, &piece.GetTransform()));
      effects.back()->SetActive(false);
    }
    rt::GameObject& volume = scene.CreateObject(c.name, c.parented ? &piece.GetTransform() : nullptr);
    volume.SetTag(c.tag);
    const size_t sounds = Sounds(c.sound);
    Player().OnTriggerEnter(volume.AddComponent<rt::BoxCollider>());
    for (rt::GameObject* e : effects) EXPECT_EQ(e->ActiveSelf(), c.lit && e->Name() == c.lit) << e->Name();
    EXPECT_EQ(Sounds(c.sound) - sounds, c.lit ? 1u : 0u);
    rt::Destroy(piece);
    rt::Destroy(volume);
  }
}

}  // namespace
