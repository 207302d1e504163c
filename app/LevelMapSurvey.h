#pragma once
// The stage the builder built, read back the way the level check and the level maps need
// it: each entry's piece (where it lies, how it slopes, whether it has a surface or turns
// the character) and the tagged volumes on it, all in road order. Nothing here knows the
// level list's rules of layout: positions come from the built objects.

#include <array>
#include <string>
#include <vector>

#include "core/GameLogic.h"
#include "player/PlayerControl.h"
#include "rt/core/GameObject.h"
#include "rt/data/Json.h"
#include "rt/math/Math.h"

namespace app {

/// A tagged volume the character reacts to, on the piece it stands on (the pieces' own
/// progress volumes, "Block_Pass", are left out).
struct SurveyVolume {
  enum class Kind { Death, Speedup, Jump, BigJump, Gold, Checkpoint, EndLine, EndPlant, Other };
  Kind kind = Kind::Other;
  std::string tag;
  int entry = 0;            ///< the entry of its piece
  bool middle = true;       ///< across the road: a middle volume rather than one of a sides pair
  float s = 0;              ///< road distance of its centre from the first piece's start
  float halfDepth = 0;      ///< along the road
  rt::Vector3 centre{0, 0, 0};
  /// Its footprint seen from above, world corners in order round the box.
  std::array<rt::Vector3, 4> corners{};
};

/// One entry of the level as built; an entry with no template placed nothing.
struct SurveyPiece {
  int entry = 0;
  int type = 0;
  bool placed = false;
  bool solid = false;       ///< has a surface the ground probe meets (a gap has none)
  bool curve = false;       ///< its wall tells the character to turn
  bool ending = false;      ///< carries the end plant
  float s = 0;              ///< road distance of its start
  float length = 0;
  float pitch = 0;          ///< degrees; positive slopes down
  /// How much higher it starts than the previous piece ends; 0 after an empty stretch.
  float step = 0;
  rt::Vector3 start{0, 0, 0};  ///< centre of the surface at its start and its end
  rt::Vector3 end{0, 0, 0};
  /// Its surface seen from above: start left, start right, end right, end left.
  std::array<rt::Vector3, 4> outline{};
};

/// A built level: its pieces in entry order and its volumes in road order.
struct StageSurvey {
  int level = 0;
  std::string theme;
  float deadline = 0;
  bool hasDeadline = false;
  game::StageBuildReport report;
  std::vector<SurveyPiece> pieces;
  std::vector<SurveyVolume> volumes;

  /// The piece whose stretch of road holds road distance s, or nullptr off the road.
  const SurveyPiece* PieceAt(float s) const;
  /// Road distance of the first piece of each curve run.
  std::vector<float> CurveRunStarts() const;
};

/// Reads the stage just built under `root` from the level's `blocks` (which give each
/// entry's type) and the builder's report.
StageSurvey SurveyStage(const rt::GameObject& root, const rt::JsonList& blocks, const game::StageBuildReport& report);

/// The rules a level keeps so that a run survives, checked on its survey: one line per
/// broken rule, "level N, entry i: ..." or "level N: ...".
std::vector<std::string> CheckLevelRules(const StageSurvey& survey);

/// The character the rules measure the road against.
struct RunnerFigures {
  static constexpr float kRunSpeed = 7;
  static constexpr float kGravity = 20;
  static constexpr float kJumpSpeed = game::PlayerControl::kJumpSpeed;
  static constexpr float kBigJumpSpeed = game::PlayerControl::kJump2Speed;
  /// A speed-up doubles the speed for this long.
  static constexpr float kSpeedUpFactor = 2;
  static constexpr float kSpeedUpSeconds = 3;
};

}  // namespace app
