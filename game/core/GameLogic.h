#pragma once
// The game's flow from stage to stage: the start-up sequence, starting and reviving a
// stage, and the stage builder that lays the road out from the level list.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/SingletonComponent.h"
#include "rt/core/Routine.h"
#include "rt/math/Math.h"

namespace game {

/// What one build met, entry by entry: the level tool's view of a stage.
struct StageBuildReport {
  /// A template that was asked for and not found; slot is -1 for the road piece itself.
  struct Missing {
    int entry = 0;
    int slot = -1;
    std::string path;
  };
  /// A run of curve pieces: the entry of its first piece, its type and its placed pieces.
  struct CurveRun {
    int entry = 0;
    int type = 0;
    int pieces = 0;
  };
  int level = 0;              ///< the level built, after mapping the stage number
  int entries = 0;            ///< entries walked, the end piece included
  int placed = 0;             ///< road pieces placed
  int barriers = 0;           ///< barriers placed
  int triggers = 0;           ///< triggers placed
  float length = 0;           ///< road walked, empty stretches included
  float lowest = 0;           ///< lowest height of a placed piece, start or end
  bool ended = false;         ///< the end piece was reached
  std::vector<Missing> missing;
  std::vector<CurveRun> curveRuns;
};

class GameLogic : public SingletonComponent<GameLogic> {
  RT_COMPONENT(GameLogic)

 public:
  static void Describe(rt::TypeBuilder<GameLogic>& b);

  /// The start-up sequence: tweens, level list, first stage, start screen, music.
  void Start() override;

  /// Starts the current stage from its beginning; the flag has no effect.
  void StartGame(bool bNext);
  /// Rebuilds the current stage and puts the character back at its checkpoint.
  void RebornGame();

  /// Counted pieces of the stage last built.
  int GetBlockCount() const { return _blockCount; }
  /// Fall-death height of the stage last built.
  float GetDeadLine() const { return _deadLine; }
  /// Pieces in the curve run that begins with that piece; 0 for any other identity.
  int GetTurnLength(int nInstanceID) const;

  /// Lays out stage nLevel under the road root (public for tests and the level tool).
  /// A fault in the level data throws ConfigError naming the level and the entry; what
  /// was placed until then stays.
  void BuildStage(int nLevel);
  /// Builds from now on hand their report over to `report` as they end, failed ones
  /// included (none: stop).
  void SetBuildReport(StageBuildReport* report) { m_report = report; }

 private:
  rt::Routine StartGame2(bool bReborn);
  void CleanStage();
  void ResetStage();

  int32_t _blockCount = 0;
  float _deadLine = 0;
  std::unordered_map<int32_t, int32_t> _dictTurn;
  StageBuildReport* m_report = nullptr;
};

}  // namespace game
