#pragma once
// The character: runs along the road by itself, opens and closes its feet with the
// pointer, follows slopes and curve runs, jumps, speeds up, and wins or dies.

#include <string>
#include <string_view>
#include <vector>

#include "core/SingletonComponent.h"
#include "rt/core/Routine.h"
#include "rt/motion/Animation.h"
#include "rt/render/Render.h"

namespace rt {
class ParticleBurst;
}

namespace rt {
class Collider;
}

namespace game {

/// Where a revive puts the character back.
class RebornRecord {
 public:
  rt::Vector3 vPos{0, 0, 0};
  float fBaseAngle = 0;
  float fFollowPitch = 0;
  int nPassBlock = 0;
  void Zero() { *this = RebornRecord{}; }
};

class PlayerControl : public SingletonComponent<PlayerControl> {
  RT_COMPONENT(PlayerControl)

 public:
  static void Describe(rt::TypeBuilder<PlayerControl>& b);

  /// Records the start position, binds the camera and puts on the saved skin; runs before
  /// the game flow starts.
  void Start() override;
  /// Animation hand-over and the end of a speed-up, whether or not a run is live.
  void Update() override;
  /// The run: move, pitch, vertical motion, side and ground probes, in this order.
  void LateUpdate() override;
  /// The character's own volume entered a road volume.
  void OnTriggerEnter(rt::Collider& other) override;

  /// Gold pieces picked up in this run.
  int GetEatGold() const { return m_nEatGold; }
  /// Replaces the model under followObj by the skin's template.
  void ChangeSkin(int tab, int idx);
  /// The model a holder shows (followObj, the shop's preview): its first child not already
  /// on its way out, so two changes in a frame replace the newer one; none when it has none.
  static rt::GameObject* ShownModel(const rt::Transform& holder);
  /// Back at the start position and heading, idle, camera on it, trails cleared; the run
  /// before it ends here, with its pending outcome screen or countdown.
  void ResetPosition();
  /// Readies a fresh run, standing idle until Go.
  void StartRun();
  /// Starts the run (no countdown).
  void Go();
  /// Waits for the end of the frame, counts down when asked, then makes the run live.
  rt::Routine CountdownStart(bool bCountdown);

  void UpdateMove();
  void UpdateJump();
  /// Leaves the ground upwards at fSpeed (a jump in the air starts over).
  void Jump(float fSpeed);
  /// Starts a fall from rest.
  void Falldown();
  /// The landing clip of the present foot state.
  void Damping();
  void OpenFoot();
  void CloseFoot();
  /// Starts or prolongs a speed-up.
  void DoSpeedUp();

  // Road probes and turning.
  void UpdatePitch();
  void UpdateWallRay();
  void RotatePitch(float fAngle);
  void RotateDir(int nInstanceID, float fAngle, int nDir);
  void OnLocalRotateComplete();

  // Road volumes and outcomes.
  void PassBlock(int nPass);
  void PassEndLine(rt::Collider& other);
  void PassBarrier(rt::Collider& other);
  void PassRoad(rt::Collider& other);
  void PassPillar(rt::Collider& other);
  void PassReborn(rt::Collider& other);
  void PassGold(rt::Collider& other);
  void FinishStage(rt::Collider& other);
  rt::Routine ToShowNext(std::string aniName);
  /// Ends the run once; later calls in the same run do nothing. The retry screen then
  /// offers the revive when a checkpoint of this run is recorded and the stage's one
  /// revive is not used yet.
  void Dead(const std::string& aniName);
  /// showMode "reborn" opens the retry screen with the revive offer, "retry" without.
  rt::Routine ToShowReBorn(std::string aniName, std::string showMode);
  /// Back at the checkpoint with its heading, pitch and progress; like ResetPosition it ends
  /// what the run before it left pending.
  void RebornPosition();
  /// Readies the run after a revive and starts it after the countdown.
  void Reborn();

  /// Configured.
  rt::Ref<rt::GameObject> followObj;
  std::vector<rt::Ref<rt::GameObject>> speedFire;
  rt::Ref<rt::GameObject> speedLine;
  /// Optional: a short sparkle on the character, shown afresh at each gold pickup.
  rt::Ref<rt::GameObject> goldSparkle;
  float m_speedUp = 1;
  float m_speedUpSecs = 3;
  /// Launch speeds of a jump pad ("Trigger_Jump") and a big one ("Trigger_Jump2").
  static constexpr float kJumpSpeed = 10;
  static constexpr float kJump2Speed = 20;

  // Read-only views for tests, the headless runner and its built-in player.
  bool IsRunning() const { return m_bStart; }
  bool HasWon() const { return m_bSuccess; }
  bool IsFootOpen() const { return m_bFootOpen; }
  bool IsJumping() const { return m_bJumping; }
  bool IsSpeedUp() const { return m_bSpeedup; }
  int GetPassBlock() const { return m_nPassBlock; }
  float GetBaseAngle() const { return m_fBaseAngle; }
  float GetFollowPitch() const { return m_fFollowPitch; }
  float GetRunSpeed() const { return m_runSpeed; }
  float GetGravity() const { return m_gravity; }
  const std::string& GetRunMode() const { return m_runMode; }
  const std::string& GetModeChange() const { return m_modeChange; }
  const RebornRecord& GetRebornRecord() const { return m_rebornRec; }
  const rt::Vector3& GetStartPos() const { return startPos; }

 private:
  void SpeedEffectsOff();
  // Shows the pickup sparkle from its start, on the character wherever it is.
  void Sparkle();
  // A stage start or revive: what the run before it still had pending is dropped.
  void EndPreviousRun();
  // What a fresh run and a revive both clear: outcome, feet, jump, speed-up, turn, mode.
  void ResetRunState();
  void ResetTrails();
  void DisableTrails();
  // The camera takes its configured framing and follows the model holder again.
  void FollowWithCamera();
  void CrossFade(std::string_view clip);
  // Starts a transition clip and remembers it for the hand-over.
  void StartModeChange(std::string_view clip, bool fade);
  // Lights the sibling effect `name` of the volume; false when there is none.
  bool ActivateSibling(rt::Collider& other, const std::string& name);

  float m_runSpeed = 7;
  float m_gravity = 20;
  bool m_speedDownJumping = true;
  rt::Ref<rt::SkinnedMeshRenderer> m_meshRenderer;
  rt::Ref<rt::Animation> m_animation;
  rt::Vector3 m_currentDirection{0, 0, 0};
  rt::Vector3 startPos{0, 0, 0};
  bool m_bStart = false;
  bool m_bEndRoad = false;
  bool m_bSuccess = false;
  float m_fBaseAngle = 0;
  float m_fFollowPitch = 0;
  bool m_bFootOpen = false;
  float m_fSpeedUp = 0;
  float m_fStopSpeedup = 0;
  bool m_bSpeedup = false;
  bool m_bJumping = false;
  float m_fJumpSpeed = 0;
  float m_fVerticalSpeed = 0;
  int m_nCameraHitID = 0;
  RebornRecord m_rebornRec;
  bool m_bCanReborn = true;
  bool m_bPassReborn = false;
  std::string m_runMode = "run";
  std::string m_modeChange;
  int m_nEatGold = 0;
  int m_nPassBlock = 0;
  // The sparkle's bursts of one pickup, in a list that keeps its room from coin to coin.
  static constexpr size_t kBurstRoom = 16;
  std::vector<rt::ParticleBurst*> m_bursts;
};

}  // namespace game
