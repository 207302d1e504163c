// The character's controller: its run, feet, jumps and speed-ups, the road probes, the road's
// volumes and the stage's outcomes, and the stage start and revive.
//
// Sections:
//   constants: the probes' reach, the landing tolerances, the timings, VolumeNumber
//   set-up and the frame: Describe, Start, ChangeSkin, Update, LateUpdate, the trails
//   movement, feet, vertical motion, speed-up
//   road probes and turning
//   road volumes and outcomes
//   stage start and revive

#include "player/PlayerControl.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "audio/SoundMusicPlayer.h"
#include "core/GameData.h"
#include "core/GameDefine.h"
#include "core/GameLogic.h"
#include "player/MyFollowCamera.h"
#include "screens/GameUI.h"
#include "screens/GoldUI.h"
#include "screens/MainUI.h"
#include "shop/MyShopPanel.h"
#include "rt/audio/Haptics.h"
#include "rt/core/GameObject.h"
#include "rt/core/Input.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/Assets.h"
#include "rt/data/Template.h"
#include "rt/data/Text.h"
#include "rt/motion/Tween.h"
#include "rt/physics/Collider.h"
#include "rt/physics/Physics.h"
#include "rt/render/Particles.h"
#include "rt/render/Trail.h"

namespace game {
// --- constants ---

namespace {

// Probes start this far above the root and reach this far down.
constexpr float kProbeRise = 10;
constexpr float kProbeLength = 100;
constexpr float kSideProbeLength = 10;
// A descending character lands within this much above the ground and dies this far below.
constexpr float kLandTolerance = 0.2f;
constexpr float kDeathDepth = 0.5f;
constexpr float kFollowPitchThreshold = 0.1f;
constexpr float kPitchSeconds = 0.5f;
constexpr float kFadeSeconds = 0.3f;
constexpr float kBlockBarSeconds = 0.2f;
constexpr float kGoldRise = 3;
constexpr float kGoldRiseSeconds = 0.5f;
constexpr float kVictoryScreenDelay = 3;
constexpr const char* kTrailNames[] = {"TrailL", "TrailR"};
// How the retry screen opens after a death: with the revive offer, or plain.
constexpr const char* kShowReborn = "reborn";
constexpr const char* kShowRetry = "retry";

// Short enough for the string's own room: no allocation.
std::string F(float v) { return rt::Text::Float7(v); }

// A whole number's decimal text, without a heap string.
struct IntText {
  char digits[16];
  size_t size;
  explicit IntText(int v) : size(static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, v).ptr - digits)) {}
  std::string_view View() const { return {digits, size}; }
};

int RoadMask() { return rt::Layers::Mask("RoadRay"); }
int WallMask() { return rt::Layers::Mask("CameraRay"); }

void Sound(std::string_view name) { SoundMusicPlayer::Instance()->PlayerSound(name); }

// The volume's number: its name from the eighth character on, or -1.
int VolumeNumber(const std::string& name) {
  int32_t n = 0;
  if (name.size() <= 7 || !rt::Parse::TryInt32(std::string_view(name).substr(7), n)) return -1;
  return n;
}

}  // namespace

// --- set-up and the frame ---

void PlayerControl::Describe(rt::TypeBuilder<PlayerControl>& b) {
  // Before the game flow controller, whose start step uses the start position.
  b.Order(-100)
      .Field("followObj", &PlayerControl::followObj)
      .Field("speedFire", &PlayerControl::speedFire)
      .Field("speedLine", &PlayerControl::speedLine)
      .Field("goldSparkle", &PlayerControl::goldSparkle)
      .Field("m_runSpeed", &PlayerControl::m_runSpeed)
      .Field("m_speedUp", &PlayerControl::m_speedUp)
      .Field("m_speedUpSecs", &PlayerControl::m_speedUpSecs)
      .Field("m_gravity", &PlayerControl::m_gravity)
      .Field("m_speedDownJumping", &PlayerControl::m_speedDownJumping);
}

void PlayerControl::Start() {
  startPos = GetTransform().Position();
  m_rebornRec = RebornRecord{};
  m_bursts.reserve(kBurstRoom);  // the sparkle's bursts, gathered at every coin
  if (auto camera = MyFollowCamera::Instance()) camera->SetTarget(followObj, GetTransform());
  m_animation = GetGameObject().GetComponentInChildren<rt::Animation>();
  m_meshRenderer = GetGameObject().GetComponentInChildren<rt::SkinnedMeshRenderer>();
  // The scene already holds the first skin of tab 0; another saved choice replaces it.
  auto shop = MyShopPanel::Instance();
  if (!shop || !shop->saveData().IsObject() || shop->saveData().Count() == 0) return;
  int used = shop->saveData().MemberAt(0).ToInt32();
  if (used != 0) ChangeSkin(0, used);
}

void PlayerControl::ChangeSkin(int tab, int idx) {
  std::string path = "Cars/" + MyShopPanel::Instance()->GetSkinName(tab, idx);
  rt::TemplatePtr tpl = rt::Assets::Current().LoadTemplate(path);
  if (!tpl) {
    // Catalogue and models are meant to match; keep the present model rather than none.
    rt::Log::Error("skin model " + path + " is missing; the character keeps its model");
    return;
  }
  if (!followObj) return;
  rt::Transform& holder = followObj->GetTransform();
  if (rt::GameObject* shown = ShownModel(holder)) rt::Destroy(*shown);
  // Turned to face the run, in the holder's place (the same pose wherever the character is).
  rt::GameObject& model = tpl->Instantiate(GetGameObject().GetScene(), holder.Position(),
                                           holder.Rotation() * rt::Math::Euler(0, 180, 0), &holder);
  m_animation = model.GetComponent<rt::Animation>();
  m_meshRenderer = model.GetComponent<rt::SkinnedMeshRenderer>();
}

rt::GameObject* PlayerControl::ShownModel(const rt::Transform& holder) {
  for (int i = 0; i < holder.ChildCount(); ++i) {
    rt::GameObject& child = holder.GetChild(i).GetGameObject();
    if (!child.IsMarkedForDestroy()) return &child;
  }
  return nullptr;
}

void PlayerControl::Update() {
  if (!m_modeChange.empty() && !(m_animation && m_animation->IsPlaying(m_modeChange))) {
    rt::Log::WritePieces({">>>>>>>>>>>  ", m_modeChange, "   stop, switch to ", m_runMode});
    m_modeChange.clear();
    CrossFade(m_runMode);
  }
  if (m_bSpeedup && (m_speedDownJumping || !m_bJumping) && rt::Time::Now() >= m_fStopSpeedup) {
    m_bSpeedup = false;
    m_fSpeedUp = m_fStopSpeedup = 0;
    SpeedEffectsOff();
  }
}

void PlayerControl::LateUpdate() {
  if (!m_bStart || m_bEndRoad) return;
  UpdateMove();
  UpdatePitch();
  UpdateJump();
  UpdateWallRay();
}

void PlayerControl::CrossFade(std::string_view clip) {
  if (m_animation) m_animation->CrossFade(clip, kFadeSeconds);
}

void PlayerControl::StartModeChange(std::string_view clip, bool fade) {
  m_modeChange = clip;
  if (m_animation) {
    if (fade)
      m_animation->CrossFade(clip, kFadeSeconds);
    else
      m_animation->Play(clip);
  }
  rt::Log::WritePieces({">>>>>>>>>>>  ", m_modeChange, "   start"});
}

void PlayerControl::SpeedEffectsOff() {
  if (speedLine) speedLine->SetActive(false);
  for (const auto& fire : speedFire)
    if (fire) fire->SetActive(false);
}

void PlayerControl::ResetTrails() {
  for (const char* name : kTrailNames) {
    auto obj = rt::GameObject::Find(name);
    if (!obj) continue;
    if (auto trail = obj->GetComponent<rt::TrailRenderer>()) {
      trail->Clear();
      trail->SetEnabled(true);
    }
  }
}

void PlayerControl::DisableTrails() {
  for (const char* name : kTrailNames) {
    auto obj = rt::GameObject::Find(name);
    if (!obj) continue;
    if (auto trail = obj->GetComponent<rt::TrailRenderer>()) trail->SetEnabled(false);
  }
}

void PlayerControl::FollowWithCamera() {
  MyFollowCamera& camera = *MyFollowCamera::Instance();
  camera.Init();
  camera.SetTarget(followObj, GetTransform());
}

// ---- movement, feet, vertical motion, speed-up

void PlayerControl::UpdateMove() {
  if (rt::Input::PointerDown()) {
    if (!m_bFootOpen) {
      m_bFootOpen = true;
      OpenFoot();
    }
  } else if (rt::Input::PointerUp() && m_bFootOpen) {
    m_bFootOpen = false;
    CloseFoot();
  }
  rt::Transform& root = GetTransform();
  rt::Vector3 velocity = root.Forward() * (m_runSpeed * (m_fSpeedUp + 1));
  m_currentDirection = velocity;
  root.SetPosition(root.Position() + velocity * rt::Time::DeltaTime());
}

void PlayerControl::OpenFoot() {
  StartModeChange("goup", true);
  m_runMode = "run2";
}

void PlayerControl::CloseFoot() {
  StartModeChange("godown", true);
  m_runMode = "run";
}

void PlayerControl::Damping() {
  if (m_runMode == "run")
    StartModeChange("damp", false);
  else if (m_runMode == "run2")
    StartModeChange("damp2", false);
}

void PlayerControl::UpdateJump() {
  if (!m_bJumping) return;
  rt::Transform& root = GetTransform();
  const float u = m_fVerticalSpeed;
  const float dt = rt::Time::DeltaTime();
  rt::Vector3 pos = root.Position();
  m_fVerticalSpeed = u - m_gravity * dt;
  float y = pos.y + dt * (u + m_fVerticalSpeed) / 2;
  if (m_fVerticalSpeed < 0) {
    if (y < GameLogic::Instance()->GetDeadLine()) {
      Dead("die");
      m_bJumping = false;
      return;
    }
    rt::RaycastHit hit;
    if (rt::Physics::Raycast({pos.x, pos.y + kProbeRise, pos.z}, -root.Up(), kProbeLength, RoadMask(), hit)) {
      float ground = hit.Point().y + startPos.y;
      if (y + kDeathDepth < ground) {
        Dead("die");
        m_bJumping = false;
        return;
      }
      if (y <= ground + kLandTolerance) {
        m_bJumping = false;
        Damping();
        y = ground;
      }
    }
  }
  root.SetPosition({pos.x, y, pos.z});
}

void PlayerControl::Jump(float fSpeed) {
  m_fJumpSpeed = m_fVerticalSpeed = fSpeed;
  m_bJumping = true;
  Sound("jump");
}

void PlayerControl::Falldown() {
  m_fJumpSpeed = m_fVerticalSpeed = 0;
  m_bJumping = true;
  Sound("jump");
}

void PlayerControl::DoSpeedUp() {
  if (!m_bSpeedup) {
    m_bSpeedup = true;
    m_fSpeedUp = m_speedUp;
    if (speedLine) speedLine->SetActive(true);
    for (const auto& fire : speedFire)
      if (fire) fire->SetActive(true);
  }
  m_fStopSpeedup = rt::Time::Now() + m_speedUpSecs;
}

// ---- road probes and turning

void PlayerControl::UpdatePitch() {
  if (m_bJumping) return;
  rt::Transform& root = GetTransform();
  rt::Vector3 origin = root.Position() + rt::Vector3(0, kProbeRise, 0);
  rt::RaycastHit hit;
  if (!rt::Physics::Raycast(origin, -root.Up(), kProbeLength, RoadMask(), hit)) return;
  const rt::Vector3& n = hit.Normal();
  // The slope along world z; sideways tilt is not followed.
  float a = std::atan2(n.z, n.y) * 180.0f / 3.14159265358979f;
  if (std::fabs(m_fFollowPitch - a) > kFollowPitchThreshold) RotatePitch(a);
}

void PlayerControl::RotatePitch(float fAngle) {
  m_fFollowPitch = fAngle;
  rt::Log::WritePieces({"PitchDir: ", F(fAngle)});
  if (followObj) {
    rt::Transform& holder = followObj->GetTransform();
    rt::Tweens::KillTarget(&holder);
    rt::Tweens::LocalRotate(holder, {m_fFollowPitch, 0, 0}, kPitchSeconds, rt::RotateMode::Fast);
  }
  rt::Log::WritePieces({F(rt::Time::Now()), "]====> Pitch to ", F(m_fFollowPitch), " in 0.5 secs"});
}

void PlayerControl::UpdateWallRay() {
  if (!m_bStart) return;
  rt::Transform& root = GetTransform();
  rt::RaycastHit hit;
  if (rt::Physics::Raycast(root.Position(), root.Right(), kSideProbeLength, WallMask(), hit)) {
    root.SetPosition(hit.Point() - root.Right() * (GameDefine::ROAD_WIDTH / 2));
    const rt::GameObject& wall = hit.Collider()->GetGameObject();
    const std::string& tag = wall.Tag();
    rt::Transform* piece = wall.GetTransform().Parent();
    if (tag.compare(0, 4, "Turn") == 0 && piece) {
      int id = piece->GetGameObject().InstanceId();
      if (id != m_nCameraHitID) {
        m_nCameraHitID = id;
        float angle = 0;
        bool isLeft = tag.compare(0, 5, "TurnL") == 0;
        bool isRight = tag.compare(0, 5, "TurnR") == 0;
        if ((isLeft || isRight) && (tag.size() <= 6 || !rt::Parse::TryFloat(std::string_view(tag).substr(6), angle))) {
          rt::Log::Error("turn tag \"" + tag + "\" has no angle from its seventh character on");
        } else if (isLeft) {
          RotateDir(id, angle, -1);
        } else if (isRight) {
          RotateDir(id, angle, +1);
        }
      }
    }
  }
  if (m_bJumping) return;
  rt::Vector3 pos = root.Position();
  if (rt::Physics::Raycast(pos + rt::Vector3(0, kProbeRise, 0), -root.Up(), kProbeLength, RoadMask(), hit))
    root.SetPosition({pos.x, hit.Point().y + startPos.y, pos.z});
  else
    Falldown();
}

void PlayerControl::RotateDir(int nInstanceID, float fAngle, int nDir) {
  int n = GameLogic::Instance()->GetTurnLength(nInstanceID);
  if (n < 1) return;
  float delta = static_cast<float>(n * nDir) * fAngle;
  m_fBaseAngle += delta;
  rt::Log::WritePieces({"RotateDir: ", F(delta)});
  float duration = GameDefine::TURN_BLOCK_LENGTH * static_cast<float>(n) / (m_runSpeed * (m_fSpeedUp + 1));
  rt::Transform& root = GetTransform();
  rt::Tweens::KillTarget(&root);
  rt::Tweens::LocalRotate(root, {0, m_fBaseAngle, 0}, duration, rt::RotateMode::Fast)
      .SetLink(*this)
      .OnComplete([this] { OnLocalRotateComplete(); });
  rt::Log::WritePieces({F(rt::Time::Now()), "]====> Rotate to ", F(m_fBaseAngle), " in ", F(duration), "secs"});
}

void PlayerControl::OnLocalRotateComplete() { rt::Log::WritePieces({F(rt::Time::Now()), "]====> Rotate OK "}); }

// ---- road volumes and outcomes

void PlayerControl::OnTriggerEnter(rt::Collider& other) {
  if (!m_bStart) return;
  const std::string& tag = other.Tag();
  rt::Log::WritePieces({"Trigger: ", tag, ", ID: ", IntText(other.GetGameObject().InstanceId()).View()});
  if (tag == "Block_Pass") {
    PassBlock(1);
  } else if (tag == "EndLine") {
    PassEndLine(other);
  } else if (tag == "Barrier_Pass") {
    PassBarrier(other);
  } else if (tag == "Road_Pass") {
    PassRoad(other);
  } else if (tag == "Pillar_Pass") {
    PassPillar(other);
  } else if (tag == "Trigger_Jump") {
    Jump(kJumpSpeed);
  } else if (tag == "Trigger_Jump2") {
    Jump(kJump2Speed);
  } else if (tag == "Trigger_Gold") {
    PassGold(other);
  } else if (tag == "Trigger_Reborn") {
    PassReborn(other);
  } else if (tag == "EndPlant") {
    m_bEndRoad = true;
    FinishStage(other);
    rt::Destroy(other.GetGameObject());
    MyFollowCamera::Instance()->VictoryTween();
  }
}

bool PlayerControl::ActivateSibling(rt::Collider& other, const std::string& name) {
  rt::Transform* parent = other.GetGameObject().GetTransform().Parent();
  if (!parent) return false;
  for (int i = 0; i < parent->ChildCount(); ++i) {
    rt::GameObject& sibling = parent->GetChild(i).GetGameObject();
    if (sibling.Name() == name) {
      sibling.SetActive(true);
      return true;
    }
  }
  return false;
}

void PlayerControl::PassBlock(int nPass) {
  if (nPass <= 0)
    m_nPassBlock = GameLogic::Instance()->GetBlockCount();
  else
    m_nPassBlock += nPass;
  GameUI::Instance()->UpdateStageProgress(m_nPassBlock, kBlockBarSeconds);
}

void PlayerControl::PassEndLine(rt::Collider& other) {
  PassBlock(-1);
  ActivateSibling(other, "fireworks");
}

void PlayerControl::PassBarrier(rt::Collider& other) {
  if (ActivateSibling(other, "shines")) Sound("pass1");
}

void PlayerControl::PassRoad(rt::Collider& other) {
  int n = VolumeNumber(other.Name());
  if (n >= 0 && ActivateSibling(other, "shines" + std::to_string(n))) Sound("pass2");
}

void PlayerControl::PassPillar(rt::Collider& other) {
  int n = VolumeNumber(other.Name());
  if (n >= 0 && ActivateSibling(other, "pillars" + std::to_string(n))) Sound("pass3");
}

void PlayerControl::Sparkle() {
  if (!goldSparkle) return;
  if (!goldSparkle->ActiveSelf()) {
    goldSparkle->SetActive(true);  // enabling starts its bursts
    return;
  }
  // The active bursts under the sparkle, gathered first and then restarted.
  m_bursts.clear();
  auto gather = [this](const auto& self, const rt::GameObject& o) -> void {
    if (!o.ActiveInHierarchy()) return;
    for (const auto& c : o.Components())
      if (auto* burst = dynamic_cast<rt::ParticleBurst*>(c.get())) m_bursts.push_back(burst);
    const rt::Transform& t = o.GetTransform();
    for (int i = 0; i < t.ChildCount(); ++i) self(self, t.GetChild(i).GetGameObject());
  };
  gather(gather, *goldSparkle);
  for (rt::ParticleBurst* burst : m_bursts) burst->Restart();
}

void PlayerControl::PassGold(rt::Collider& other) {
  // The coin rises out of the character's volume, and a jump can carry the character up into
  // it again: once taken, its volume leaves the collision world so that it counts once.
  other.SetEnabled(false);
  ++m_nEatGold;
  GameData& data = *GameData::Instance();
  data.SetGold(data.Gold() + 1);
  GoldUI::Instance()->UpdateGold();
  Sound("gold");
  Sparkle();
  rt::Transform* piece = other.GetGameObject().GetTransform().Parent();
  if (!piece) return;
  rt::Ref<rt::GameObject> gold = rt::RefOf(piece->GetGameObject());
  rt::Tweens::LocalMoveY(*piece, piece->LocalPosition().y + kGoldRise, kGoldRiseSeconds, false)
      .SetLink(*gold)
      .OnComplete([gold] { rt::Destroy(gold); });
}

void PlayerControl::PassReborn(rt::Collider& other) {
  m_bPassReborn = true;
  if (!m_bCanReborn) return;
  rt::Vector3 at = other.GetGameObject().GetTransform().Position();
  m_rebornRec.vPos = {at.x, GetTransform().Position().y, at.z};
  m_rebornRec.fBaseAngle = m_fBaseAngle;
  m_rebornRec.fFollowPitch = m_fFollowPitch;
  m_rebornRec.nPassBlock = m_nPassBlock;
}

void PlayerControl::FinishStage(rt::Collider& other) {
  m_bStart = false;
  m_bSuccess = true;
  GameData::Instance()->Flush();
  DisableTrails();
  SpeedEffectsOff();
  ActivateSibling(other, "victory");
  Sound("success");
  StartRoutine(ToShowNext("win"));
}

rt::Routine PlayerControl::ToShowNext(std::string aniName) {
  co_await rt::EndOfFrame{};
  CrossFade(aniName);
  rt::Log::WritePieces({">>>>>>>>>>>  switch to ", aniName});
  co_await rt::Seconds{kVictoryScreenDelay};
  MainUI::Instance()->ShowNext();
}

void PlayerControl::Dead(const std::string& aniName) {
  if (!m_bStart) return;
  m_bStart = false;
  GameData::Instance()->Flush();
  DisableTrails();
  SpeedEffectsOff();
  if (GameData::Instance()->muteShake() != 1) {
    if (followObj) rt::Tweens::ShakePosition(followObj->GetTransform(), 0.36f, 0.18f, 25, 90, false);
    rt::Haptics::Play(rt::HapticPattern::HeavyImpact);
  }
  rt::Tweens::KillTarget(&GetTransform());
  Sound("fail");
  // A revive is offered once per stage, and only with a checkpoint of this run to go back to.
  StartRoutine(ToShowReBorn(aniName, m_bCanReborn && m_bPassReborn ? kShowReborn : kShowRetry));
}

rt::Routine PlayerControl::ToShowReBorn(std::string aniName, std::string showMode) {
  co_await rt::EndOfFrame{};
  CrossFade(aniName);
  rt::Log::WritePieces({">>>>>>>>>>>  switch to ", aniName});
  MainUI::Instance()->ShowRetry(showMode == kShowReborn);
}

// ---- stage start and revive

void PlayerControl::EndPreviousRun() {
  // A victory screen due in 3 s, a retry screen due at the frame's end or a revive countdown
  // belongs to the run being replaced; left alone it would open over, or start, the new one.
  StopAllRoutines();
  m_bStart = false;
}

void PlayerControl::ResetPosition() {
  EndPreviousRun();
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
  // A checkpoint passed in an earlier run is no checkpoint of this one: its record is gone.
  m_bCanReborn = true;
  m_bPassReborn = false;
  m_fBaseAngle = m_fFollowPitch = 0;
  m_nEatGold = 0;
  m_nPassBlock = 0;
  CrossFade("idle");
  Sound("start");
}

void PlayerControl::Go() {
  GameUI::Instance()->UpdateStageProgress(m_nPassBlock, 0);
  StartRoutine(CountdownStart(false));
}

rt::Routine PlayerControl::CountdownStart(bool bCountdown) {
  co_await rt::EndOfFrame{};
  if (bCountdown) {
    // Held by handle across the waits: a HUD gone meanwhile ends the countdown with an error.
    rt::Ref<GameUI> hud = GameUI::Instance();
    if (hud->CountdownStart()) {
      while (hud->CountdownNext()) {
        Sound("countdown");
        co_await rt::Seconds{1.0f};
      }
    }
    hud->HideCountdown();
  }
  m_bStart = true;
  CrossFade(m_runMode);
  rt::Log::WritePieces({">>>>>>>>>>>  switch to ", m_runMode});
}

void PlayerControl::RebornPosition() {
  EndPreviousRun();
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
  Sound("start");
  StartRoutine(CountdownStart(true));
}

}  // namespace game
