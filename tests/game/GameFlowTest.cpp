// The game flow on the shipped scene and content: the start-up sequence, stage starts and
// revives, frame by frame.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneTestContext.h"
#include "core/GameConfig.h"
#include "core/GameLogic.h"
#include "player/PlayerControl.h"
#include "rt/audio/Audio.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Transform.h"
#include "rt/data/Prefs.h"

using game::GameLogic;
using game::PlayerControl;

namespace {

constexpr float kDt = 1.0f / 60.0f;

class GameFlowTest : public ::testing::Test, public gametest::SceneTestContext {
 protected:
  void Load() {
    LoadScene("scenes/main");
    m_root = rt::GameObject::FindWithTag("RoadRoot").Get();
    ASSERT_NE(m_root, nullptr);
  }
  std::vector<std::string> RoadNames() const { return ChildNames(m_root->GetTransform()); }

  rt::GameObject* m_root = nullptr;
};

TEST_F(GameFlowTest, StartUpShowsTheStartScreenPlaysMusicAndBuildsTheStageNextFrame) {
  rt::LogCapture log;
  Load();
  m_runtime.Step(kDt);
  // Frame 1: the start screen and the music; the road is built one frame later.
  EXPECT_TRUE(Shown("StartUI"));
  EXPECT_FALSE(Shown("GameUI"));
  EXPECT_EQ(Played("Audios/Musics/bgm"), std::vector<uint64_t>{1});
  EXPECT_EQ(RoadNames(), std::vector<std::string>{"sRoad_0"});
  m_runtime.Step(kDt);
  const int count = GameLogic::Instance()->GetBlockCount();
  EXPECT_GT(count, 20);
  EXPECT_GT(m_root->GetTransform().ChildCount(), count);
  // The level's theme first, then the pieces.
  EXPECT_EQ(RoadNames()[1], "Theme_Meadow");
  EXPECT_EQ(RoadNames()[2], "Road_0");
  // The character is readied at the end of that frame, standing.
  EXPECT_EQ(Played("Audios/Sounds/start"), std::vector<uint64_t>{2});
  EXPECT_FALSE(PlayerControl::Instance()->IsRunning());
  EXPECT_EQ(log.ErrorCount(), 0) << ::testing::PrintToString(log.Lines());
}

TEST_F(GameFlowTest, MusicSwitchedOffInTheStoreStaysSilentAtLaunch) {
  rt::Prefs::SetInt("muteMusic", 1);
  Load();
  m_runtime.Step(kDt);
  EXPECT_TRUE(Played("Audios/Musics/bgm").empty());
  EXPECT_TRUE(Shown("StartUI"));
}

TEST_F(GameFlowTest, AStageStartKeepsOnlyTheStartPlatformAndRebuildsAFrameLater) {
  Load();
  m_runtime.Step(kDt);
  m_runtime.Step(kDt);
  for (const char* name : {"sRoad_0_lights", "sRoad", "Road_5", "sRoad_1"})
    m_runtime.GetScene().CreateObject(name, &m_root->GetTransform());
  const size_t built = RoadNames().size();

  StepCalling([] { GameLogic::Instance()->StartGame(true); });
  // Drawn without the road: only names beginning with "sRoad_0" are kept.
  EXPECT_EQ(RoadNames(), (std::vector<std::string>{"sRoad_0", "sRoad_0_lights"}));
  m_runtime.Step(kDt);
  EXPECT_EQ(RoadNames().size(), built - 3);
  EXPECT_EQ(Played("Audios/Sounds/start").back(), m_runtime.FrameCount());
}

TEST_F(GameFlowTest, ARevivePutsTheCharacterAtItsCheckpointAndRunsAfterTheCountdown) {
  Load();
  m_runtime.Step(kDt);
  m_runtime.Step(kDt);
  rt::Transform& player = PlayerControl::Instance()->GetTransform();
  const rt::Vector3 start = player.Position();
  EXPECT_NE(start, rt::Vector3(0, 0, 0));

  // No checkpoint was recorded: the record is all zero.
  StepCalling([&] {
    GameLogic::Instance()->RebornGame();
    EXPECT_EQ(player.Position(), rt::Vector3(0, 0, 0));
  });
  m_runtime.Step(kDt);
  EXPECT_FALSE(PlayerControl::Instance()->IsRunning());
  EXPECT_EQ(Played("Audios/Sounds/start").back(), m_runtime.FrameCount());
  // One second per countdown picture, each with its sound, then the run is live.
  m_runtime.Simulate(3.2f);
  EXPECT_EQ(Played("Audios/Sounds/countdown").size(), 3u);
  EXPECT_TRUE(PlayerControl::Instance()->IsRunning());
}

TEST_F(GameFlowTest, WithoutARoadRootTheStartUpStopsWithAnError) {
  rt::LogCapture log;
  Load();
  m_root->SetTag("Untagged");
  m_runtime.Step(kDt);
  m_runtime.Step(kDt);
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_TRUE(log.Contains("RoadRoot"));
  EXPECT_TRUE(Played("Audios/Musics/bgm").empty());
  EXPECT_EQ(RoadNames(), std::vector<std::string>{"sRoad_0"});
}

TEST_F(GameFlowTest, ABrokenLevelEndsTheBuildAndTheCharacterIsNotReadied) {
  rt::LogCapture log;
  Load();
  m_runtime.Step(kDt);
  m_runtime.Step(kDt);
  game::GameConfig::Instance()->InitFromText(
      R"({"levels": [{"deadline": -10, "blocks": [{"type": 1}, {"type": 1}, {"type": 1.5}, {"type": 1}]}]})");
  const size_t starts = Played("Audios/Sounds/start").size();
  StepCalling([] { GameLogic::Instance()->StartGame(false); });
  m_runtime.Step(kDt);
  m_runtime.Step(kDt);
  EXPECT_EQ(RoadNames(), (std::vector<std::string>{"sRoad_0", "Road_0", "Road_1"}));
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_TRUE(log.Contains("level 1, entry 2: \"type\" 1.5 is not a 32-bit integer"));
  EXPECT_EQ(Played("Audios/Sounds/start").size(), starts);
}

}  // namespace
