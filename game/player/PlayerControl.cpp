#include "player/PlayerControl.h"

#include "audio/SoundMusicPlayer.h"
#include "player/MyFollowCamera.h"
#include "screens/GameUI.h"
#include "rt/GameObject.h"
#include "rt/Log.h"
#include "rt/Trail.h"

namespace game {

void PlayerControl::Describe(rt::TypeBuilder<PlayerControl>& b) {
  // Before the game flow controller, whose start step uses the start position.
  b.Order(-100)
      .Field("followObj", &PlayerControl::followObj)
      .Field("speedFire", &PlayerControl::speedFire)
      .Field("speedLine", &PlayerControl::speedLine)
      .Field("m_runSpeed", &PlayerControl::m_runSpeed)
      .Field("m_speedUp", &PlayerControl::m_speedUp)
      .Field("m_speedUpSecs", &PlayerControl::m_speedUpSecs)
      .Field("m_gravity", &PlayerControl::m_gravity)
      .Field("m_speedDownJumping", &PlayerControl::m_speedDownJumping);
}

void PlayerControl::Start() {
  startPos = GetTransform().Position();
  m_rebornRec = RebornRecord{};
  if (auto camera = MyFollowCamera::Instance()) camera->SetTarget(followObj, GetTransform());
  m_animation = GetGameObject().GetComponentInChildren<rt::Animation>();
  m_meshRenderer = GetGameObject().GetComponentInChildren<rt::SkinnedMeshRenderer>();
}

void PlayerControl::CrossFade(const std::string& clip) {
  if (m_animation) m_animation->CrossFade(clip, 0.3f);
}

void PlayerControl::SpeedEffectsOff() {
  if (speedLine) speedLine->SetActive(false);
  for (const auto& fire : speedFire)
    if (fire) fire->SetActive(false);
}

void PlayerControl::ResetTrails() {
  for (const char* name : {"TrailL", "TrailR"}) {
    auto obj = rt::GameObject::Find(name);
    if (!obj) continue;
    if (auto trail = obj->GetComponent<rt::TrailRenderer>()) {
      trail->Clear();
      trail->SetEnabled(true);
    }
  }
}

void PlayerControl::FollowWithCamera() {
  MyFollowCamera& camera = *MyFollowCamera::Instance();
  camera.Init();
  camera.SetTarget(followObj, GetTransform());
}

void PlayerControl::ResetPosition() {
  GetTransform().SetPosition(startPos);
  m_fBaseAngle = m_fFollowPitch = 0;
  GetTransform().SetLocalEulerAngles({0, 0, 0});
  if (followObj) followObj->GetTransform().SetLocalEulerAngles({0, 0, 0});
  CrossFade("idle");
  FollowWithCamera();
  ResetTrails();
}

void PlayerControl::ResetRunState() {
  m_bEndRoad = m_bSuccess = m_bFootOpen = false;
  m_bSpeedup = m_bJumping = false;
  m_fSpeedUp = m_fStopSpeedup = 0;
  SpeedEffectsOff();
  m_fJumpSpeed = m_fVerticalSpeed = 0;
  m_nCameraHitID = 0;
  m_rebornRec.Zero();
  m_runMode = "run";
  m_modeChange.clear();
}

void PlayerControl::StartRun() {
  ResetRunState();
  m_bCanReborn = true;
  m_fBaseAngle = m_fFollowPitch = 0;
  m_nEatGold = 0;
  m_nPassBlock = 0;
  CrossFade("idle");
  SoundMusicPlayer::Instance()->PlayerSound("start");
}

void PlayerControl::Go() {
  GameUI::Instance()->UpdateStageProgress(m_nPassBlock, 0);
  StartRoutine(CountdownStart(false));
}

rt::Routine PlayerControl::CountdownStart(bool bCountdown) {
  co_await rt::EndOfFrame{};
  if (bCountdown) {
    GameUI& hud = *GameUI::Instance();
    if (hud.CountdownStart()) {
      while (hud.CountdownNext()) {
        SoundMusicPlayer::Instance()->PlayerSound("countdown");
        co_await rt::Seconds{1.0f};
      }
    }
    hud.HideCountdown();
  }
  m_bStart = true;
  CrossFade(m_runMode);
  rt::Log::Write(">>>>>>>>>>>  switch to " + m_runMode);
}

void PlayerControl::RebornPosition() {
  GetTransform().SetPosition(m_rebornRec.vPos);
  m_fBaseAngle = m_rebornRec.fBaseAngle;
  m_fFollowPitch = m_rebornRec.fFollowPitch;
  GetTransform().SetLocalEulerAngles({0, m_fBaseAngle, 0});
  if (followObj) followObj->GetTransform().SetLocalEulerAngles({m_fFollowPitch, 0, 0});
  m_nPassBlock = m_rebornRec.nPassBlock;
  GameUI::Instance()->UpdateStageProgress(m_nPassBlock, 0);
  CrossFade("idle");
  FollowWithCamera();
  ResetTrails();
}

void PlayerControl::Reborn() {
  ResetRunState();
  // Heading, pitch, progress and gold stay as the checkpoint left them; no second revive.
  m_bCanReborn = m_bPassReborn = false;
  CrossFade("idle");
  SoundMusicPlayer::Instance()->PlayerSound("start");
  StartRoutine(CountdownStart(true));
}

}  // namespace game
