#pragma once
// The character: runs along the road by itself, opens and closes its feet with the
// pointer, follows slopes and curve runs, jumps, speeds up, and wins or dies.
// This first form readies and places the character for the stage flow; the run itself
// comes with the character's own work.

#include <string>
#include <vector>

#include "core/SingletonComponent.h"
#include "rt/Animation.h"
#include "rt/Render.h"
#include "rt/Routine.h"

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

  /// Records the start position and binds the camera; runs before the game flow starts.
  void Start() override;

  /// Gold pieces picked up in this run.
  int GetEatGold() const { return m_nEatGold; }
  /// Back at the start position and heading, idle, camera on it, trails cleared.
  void ResetPosition();
  /// Readies a fresh run, standing idle until Go.
  void StartRun();
  /// Starts the run (no countdown).
  void Go();
  /// Back at the checkpoint with its heading, pitch and progress.
  void RebornPosition();
  /// Readies the run after a revive and starts it after the countdown.
  void Reborn();
  /// Waits for the end of the frame, counts down when asked, then makes the run live.
  rt::Routine CountdownStart(bool bCountdown);

  /// Configured.
  rt::Ref<rt::GameObject> followObj;
  std::vector<rt::Ref<rt::GameObject>> speedFire;
  rt::Ref<rt::GameObject> speedLine;
  float m_speedUp = 1;
  float m_speedUpSecs = 3;

  /// The run is live (read by tests and the headless runner).
  bool IsRunning() const { return m_bStart; }

 private:
  void SpeedEffectsOff();
  // What a fresh run and a revive both clear: outcome, feet, jump, speed-up, turn, mode.
  void ResetRunState();
  void ResetTrails();
  // The camera takes its configured framing and follows the model holder again.
  void FollowWithCamera();
  void CrossFade(const std::string& clip);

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
};

}  // namespace game
