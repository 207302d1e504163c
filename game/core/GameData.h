#pragma once
// Gold, the current stage and the three mute switches, read from and written to the
// preferences store every time: nothing is cached, every write is saved at once (handed to
// the store's background writer when it has one; Flush waits for the disk and writes out
// the log's held lines).

#include "core/SingletonComponent.h"

namespace game {

class GameData : public SingletonComponent<GameData> {
  RT_COMPONENT(GameData)

 public:
  /// Gold collected and not spent ("gold", 0 when absent).
  int Gold() const;
  void SetGold(int value);
  /// Stage to play next, from 1; may exceed the level count ("cur_stage", 1).
  int CurStage() const;
  void SetCurStage(int value);
  /// 1 when music / sound effects / vibration are switched off ("muteMusic", ... 0).
  int muteMusic() const;
  void SetMuteMusic(int value);
  int muteSound() const;
  void SetMuteSound(int value);
  int muteShake() const;
  void SetMuteShake(int value);

  /// Saves the store.
  void SaveData();
  /// Waits until every saved value is on disk: the end of a stage, won or lost.
  void Flush();
  /// Does nothing: every read goes to the store.
  void LoadData() {}
  void Start() override {}
};

}  // namespace game
