/*
 * Runs every stage start as one sequence: the old road is cleared and the character moved at once,
 * then a routine builds the new road on the next frame and sets the character going at that
 * frame's end. A fresh start and a revival share this path and differ only in the calls made on
 * the character. The stage number is read from the saved data when the build runs.
 */
#include "core/GameLogic.h"

#include <string_view>

#include "audio/SoundMusicPlayer.h"
#include "core/GameConfig.h"
#include "core/GameData.h"
#include "player/MyFollowCamera.h"
#include "player/PlayerControl.h"
#include "rt/audio/Haptics.h"
#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/motion/Tween.h"
#include "screens/MainUI.h"

namespace game {
namespace {
// Children of the road root whose names begin with this survive every stage start.
constexpr std::string_view kKeptPrefix = "sRoad_0";
}  // namespace

void GameLogic::Describe(rt::TypeBuilder<GameLogic>&) {}

void GameLogic::Start() {
  rt::Tweens::Init(/*recycle=*/true, /*safeMode=*/true);
  GameConfig::Instance()->Init();
  _dictTurn = {};
  StartGame(false);
  MainUI::Instance()->ShowStart();
  SoundMusicPlayer& player = *SoundMusicPlayer::Instance();
  GameData& data = *GameData::Instance();
  // The saved switches go in before the first track is asked for.
  player.SetMuteMusic(data.muteMusic());
  player.SetMuteSound(data.muteSound());
  player.PlayerMusic("bgm");
  rt::Haptics::Initialise();
}

void GameLogic::StartGame(bool bNext) {
  (void)bNext;
  MyFollowCamera::Instance()->ClearTween();
  CleanStage();
  PlayerControl::Instance()->ResetPosition();
  StartRoutine(StartGame2(false));
}

void GameLogic::RebornGame() {
  MyFollowCamera::Instance()->ClearTween();
  CleanStage();
  PlayerControl::Instance()->RebornPosition();
  StartRoutine(StartGame2(true));
}

rt::Routine GameLogic::StartGame2(bool bReborn) {
  // CleanStage's removals are carried out as the frame steps, so the new road waits for the next
  // one.
  co_await rt::NextFrame{};
  ResetStage();
  co_await rt::EndOfFrame{};
  if (bReborn)
    PlayerControl::Instance()->Reborn();
  else
    PlayerControl::Instance()->StartRun();
}

void GameLogic::CleanStage() {
  rt::Ref<rt::GameObject> root = rt::GameObject::FindWithTag("RoadRoot");
  if (!root) throw ConfigError("there is no object tagged \"RoadRoot\" to clean");
  rt::Transform& parent = root->GetTransform();
  // Counts down, so a child leaving the list cannot shift those still to visit.
  for (int i = parent.ChildCount() - 1; i >= 0; --i) {
    rt::GameObject& child = parent.GetChild(i).GetGameObject();
    if (!child.Name().starts_with(kKeptPrefix)) rt::Destroy(child);
  }
}

void GameLogic::ResetStage() { BuildStage(GameData::Instance()->CurStage()); }

}  // namespace game
